/*
 * A dialog that edits an HTML report or template in a rich-text area. Load prepares a target from
 * a source: it reads the source, fills a template's slots for a new report, and makes the report's
 * folder and picture. It then either shows the result or writes it straight to the file. The
 * toolbar and the font combos set the format at the cursor, and the cursor's format flows back
 * into them. Save writes SfReportMarkers::toHtml of the document, and print lays a copy out page
 * by page. theModified follows the document's flag and decides whether closing asks first.
 */
#include "SfGuiReportEditor.h"

#include "SfDossielSettings.h"
#include "SfReportMarkers.h"
#include "SfReportNesting.h"
#include "SfReportText.h"
#include "VnComboText.h"
#include "VnMediaInfo.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnSafeFile.h"

#include <QAbstractTextDocumentLayout>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

// A disabled picture is added only for the Disabled mode; without one, Qt derives the disabled
// look from the normal picture.
QIcon reportEditorIcon(const QString& anImage, const QString& aDisabled = QString())
{
    QIcon icon(anImage);
    if (!aDisabled.isEmpty())
        icon.addFile(aDisabled, QSize(), QIcon::Disabled);
    return icon;
}

QUrl reportEditorBase(const QString& aFolder)
{
    // The folder's own URL ends in "/", so relative pictures resolve inside it.
    return QUrl::fromLocalFile(QDir(aFolder).absolutePath() + QLatin1Char('/'));
}

} // namespace

SfGuiReportEditor::SfGuiReportEditor(VnPhotoEditor* aPhotoEditor, QWidget* aParent, const char* aName, bool aModal,
                                     Qt::WindowFlags aFlags)
    : QDialog(aParent, aFlags), thePhotoEditor(aPhotoEditor)
{
    setupUi(this);
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    setModal(aModal);

    // Each row gives a button, its normal and disabled picture, and its slot. A null picture
    // leaves the button's icon alone, and the colour button gets its swatch from colorChanged.
    const struct
    {
        QToolButton* button;
        const char* image;
        const char* disabled;
        void (SfGuiReportEditor::*slot)();
    } buttons[] = {
        {theTbSave, ":/Save.svg", ":/Save_d.svg", &SfGuiReportEditor::fileSave},
        {theTbPrint, ":/Print.svg", ":/Print_d.svg", &SfGuiReportEditor::filePrint},
        {theTbUndo, ":/Undo.svg", ":/Undo_d.svg", &SfGuiReportEditor::editUndo},
        {theTbRedo, ":/Redo.svg", ":/Redo_d.svg", &SfGuiReportEditor::editRedo},
        {theTbCopy, ":/EditCopy.svg", nullptr, &SfGuiReportEditor::editCopy},
        {theTbCut, ":/EditCut.svg", nullptr, &SfGuiReportEditor::editCut},
        {theTbPaste, ":/EditPaste.svg", nullptr, &SfGuiReportEditor::editPaste},
        {theTbInsert, ":/InsertImage.svg", nullptr, &SfGuiReportEditor::slotInsertCurrentPicture},
        {theTbBold, ":/TextBold.svg", nullptr, &SfGuiReportEditor::textBold},
        {theTbItalic, ":/TextItalic.svg", nullptr, &SfGuiReportEditor::textItalic},
        {theTbUnderline, ":/TextUnder.svg", nullptr, &SfGuiReportEditor::textUnderline},
        {theTbColor, nullptr, nullptr, &SfGuiReportEditor::textColor},
    };
    for (const auto& entry : buttons) {
        if (entry.image)
            entry.button->setIcon(reportEditorIcon(QString::fromLatin1(entry.image),
                                                   entry.disabled ? QString::fromLatin1(entry.disabled) : QString()));
        entry.button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        connect(entry.button, &QToolButton::clicked, this, entry.slot);
    }
    const struct
    {
        QToolButton* button;
        const char* image;
    } alignments[] = {{theTbLeft, ":/TextLeft.svg"},
                      {theTbCenter, ":/TextCenter.svg"},
                      {theTbRight, ":/TextRight.svg"},
                      {theTbJustify, ":/TextJustify.svg"}};
    theBgParagraph = new QButtonGroup(this);
    theBgParagraph->setObjectName(QStringLiteral("theBgParagraph"));
    // Not exclusive, so the alignment buttons act as plain push buttons. Their ids, 1 to 4 in list
    // order, are what textAlign maps to an alignment.
    theBgParagraph->setExclusive(false);
    int id = 1;
    for (const auto& entry : alignments) {
        entry.button->setIcon(QIcon(QString::fromLatin1(entry.image)));
        theBgParagraph->addButton(entry.button, id++);
    }
    connect(theBgParagraph, &QButtonGroup::idClicked, this, &SfGuiReportEditor::textAlign);

    theCbFont->addItems(QFontDatabase::families());
    // findText gives -1 when the application font's family or size is not listed, and that leaves
    // the combo with no current item.
    theCbFont->setCurrentIndex(theCbFont->findText(QApplication::font().family()));
    for (const int size : QFontDatabase::standardSizes())
        theCbSize->addItem(QString::number(size));
    theCbSize->setCurrentIndex(theCbSize->findText(QString::number(QApplication::font().pointSize())));
    connect(theCbFont, &QComboBox::textActivated, this, &SfGuiReportEditor::textFamily);
    connect(theCbSize, &QComboBox::textActivated, this, &SfGuiReportEditor::textSize);

    // Shows a black swatch before any format change arrives.
    colorChanged(Qt::black);

    // Every change of the character format under the cursor refreshes the font combos, the style
    // buttons and the colour swatch.
    connect(theEditor, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat& aFormat) {
        fontChanged(aFormat.font());
        colorChanged(aFormat.foreground().color());
    });
    connect(theEditor, &QTextEdit::cursorPositionChanged, this,
            [this] { alignmentChanged(int(theEditor->alignment())); });
    connect(theEditor, &SfGuiTextEdit::signalInsertFeature, this, &SfGuiReportEditor::slotInsertFeature);
    connect(theEditor->document(), &QTextDocument::modificationChanged, this,
            &SfGuiReportEditor::slotModificationChanged);

    // Lines wrap at a fixed 720 pixels, whatever the widget's width.
    theEditor->setLineWrapMode(QTextEdit::FixedPixelWidth);
    theEditor->setLineWrapColumnOrWidth(720);
}

SfGuiReportEditor::~SfGuiReportEditor() = default;

// Records aCode in theError and returns false, so Load can return it directly. Load uses -1 for no
// target, -2 for the folder, -3 for the input and -4 for the output.
bool SfGuiReportEditor::loadFailed(int aCode, const QString& aMessage)
{
    // The record logs its own text (VnAppError::errMsg(true, true)) when it is set.
    theError.setError(VnAppError::CatGeneral, 200, aCode, nullptr, QStringLiteral("Load()"),
                      QStringLiteral("SfGuiReportEditor"), aMessage);
    return false;
}

// Today's date in the system locale's short form; it fills date slots and the date insert.
QString SfGuiReportEditor::todayText() const
{
    return QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
}

// The path of the media file the kernel data holds now; it fills the file-name slot.
QString SfGuiReportEditor::mediaPath() const
{
    return VnSFKernelData::getInstance()->getMediaInfo().getMediaFilePath();
}

// Returns false with theError set at the first step that fails. A new report is one that is not a
// template and whose source differs from its target.
bool SfGuiReportEditor::Load(const QString& aSource, const QString& aTarget, bool aWriteOnly)
{
    if (aTarget.isEmpty())
        return loadFailed(-1, QStringLiteral("No output file set"));
    const QFileInfo target(aTarget);
    // completeSuffix takes everything after the first dot, so "a.b.sctpl" gives "b.sctpl" and is
    // not taken as a template.
    theIsTemplate = target.completeSuffix() == TEMPLATE_EXTENSION;
    theFilePath = aTarget;
    // A template with no source starts empty; nothing is read, made or written.
    if (aSource.isEmpty() && theIsTemplate) {
        setWindowTitle(target.baseName());
        return true;
    }

    // Example: source "t.sctpl" with target "r.htm" makes a new report, while "r.htm" as both
    // source and target only edits it.
    const bool newReport = !theIsTemplate && aSource != aTarget;
    const QString folder = target.path();
    // The picture lies next to the target, named by SfReportText::pictureName from the target,
    // with ".jpg" added.
    const QString picture = folder + QLatin1Char('/') + SfReportText::pictureName(aTarget) + QStringLiteral(".jpg");

    // The text is read and made, with and without the report's picture, before anything is written:
    // a report that cannot be made leaves nothing behind.
    QString text;
    QString withPicture;
    if (!aSource.isEmpty()) {
        QString why;
        const auto unreadable = [&] {
            return loadFailed(-3, QStringLiteral("Cannot open input file: ") + aSource +
                                      (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
        };
        // why receives the reader's reason, which the message adds in brackets.
        if (!SfReportText::readFile(aSource, text, why))
            return unreadable();
        // Plain text becomes HTML that keeps its white space, so everything after works on HTML.
        if (!Qt::mightBeRichText(text))
            text = Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
        if (newReport) {
            const QString today = todayText();
            const QString media = mediaPath();
            // There are two filled copies. withPicture refers to the picture by its file name,
            // while text leaves that slot empty in case no picture can be exported.
            withPicture = text;
            if (!SfReportText::fillTemplate(withPicture, SfReportText::sourceReference(QFileInfo(picture).fileName()),
                                            today, media, why) ||
                !SfReportText::fillTemplate(text, QString(), today, media, why))
                return unreadable();
        }
        // What the area is to show must be one it can show in reasonable time.
        if (!aWriteOnly &&
            (!SfReportNesting::isShowable(text, why) || (newReport && !SfReportNesting::isShowable(withPicture, why))))
            return unreadable();
    }

    // These record only what this call creates, so a failed write removes those and leaves files
    // that already existed.
    bool madeFolder = false;
    bool madePicture = false;
    if (newReport) {
        if (!QFileInfo(folder).isDir()) {
            if (!QDir().mkdir(folder))
                return loadFailed(-2, QStringLiteral("Cannot create output folder: ") + folder);
            madeFolder = true;
            theModified = true;
        }
        // Without a picture the report is still made; its slots stay empty.
        madePicture = !QFileInfo::exists(picture);
        // madePicture stays true only when the picture was new and the export succeeded. The
        // picture-filled text is used only when there was a source.
        if (thePhotoEditor && thePhotoEditor->exportPhoto(picture)) {
            if (!aSource.isEmpty())
                text = withPicture;
        } else {
            madePicture = false;
        }
    }

    if (aSource.isEmpty() && !aWriteOnly) {
        // A new report without a template: its folder and picture exist, the area keeps its text,
        // which is not in the report's file yet.
        setWindowTitle(target.baseName());
        if (newReport)
            setModifiedState(true);
        return true;
    }
    if (aSource.isEmpty()) {
        // Written as an empty report, so that an outside editor opens a file that exists.
        text = QTextDocument().toHtml();
    }

    // The area shows the text, and nothing is written until a save.
    if (!aWriteOnly) {
        setContent(text, folder);
        theEditor->viewport()->setFocus();
        setWindowTitle(target.baseName());
        // A report just made from a template exists nowhere but here until it is saved.
        if (newReport)
            setModifiedState(true);
        return true;
    }

    // Write-only: the folder may still be missing, for example for a template target, so it is
    // made here.
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
    QString why;
    // On failure only what this call created is removed. rmdir removes the folder only while it is
    // empty.
    if (!writeFile(text, why)) {
        if (madePicture)
            QFile::remove(picture);
        if (madeFolder)
            QDir().rmdir(folder);
        return loadFailed(-4, QStringLiteral("Cannot open output file: ") + theFilePath);
    }
    return true;
}

// The base URL is set before the HTML so that relative picture names resolve inside aFolder.
// adoptMarkers then runs on the loaded document, and the fresh content counts as unmodified.
void SfGuiReportEditor::setContent(const QString& aHtml, const QString& aFolder)
{
    QTextDocument* document = theEditor->document();
    document->setBaseUrl(reportEditorBase(aFolder));
    theEditor->setHtml(aHtml);
    SfReportMarkers::adoptMarkers(document);
    setModifiedState(false);
}

// Keeps the document's flag and theModified in step. The document's modificationChanged also
// reaches theModified through slotModificationChanged.
void SfGuiReportEditor::setModifiedState(bool aModified)
{
    theEditor->document()->setModified(aModified);
    theModified = aModified;
}

// Writes the text as UTF-8 through VnSafeFile; aWhy gets the reason on failure.
bool SfGuiReportEditor::writeFile(const QString& aText, QString& aWhy) const
{
    return VnSafeFile::write(theFilePath, aText.toUtf8(), aWhy);
}

// Without a path it asks for one first, and fileSaveAs then comes back here. Only a successful
// write clears the modified state; a failure shows VnSafeFile's reason.
void SfGuiReportEditor::fileSave()
{
    if (theFilePath.isEmpty()) {
        fileSaveAs();
        return;
    }
    const QString folder = QFileInfo(theFilePath).absolutePath();
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
    QString why;
    if (!writeFile(SfReportMarkers::toHtml(*theEditor->document()), why)) {
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"),
                                 tr("Cannot save the report to %1: %2").arg(theFilePath, why));
        return;
    }
    setModifiedState(false);
}

// An empty name from a cancel, or a refused overwrite, leaves the path as it was.
void SfGuiReportEditor::fileSaveAs()
{
    const QString name =
        VnPrompt::get()->saveFileName(this, QString(), QString(), tr("HTML-Files (*.htm *.html);;All Files (*)"));
    if (name.isEmpty())
        return;
    if (QFileInfo::exists(name) &&
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"), tr("File exists. Overwrite?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    theFilePath = name;
    fileSave();
}

// A full-page high-resolution printer; printTo sets the margins itself.
void SfGuiReportEditor::filePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    QPrintDialog dialog(&printer, this);
    if (VnPrompt::get()->dialog(&dialog) != QDialog::Accepted)
        return;
    printTo(printer);
}

// Lays a copy of the document out at the printer's resolution and draws it one text-area-sized
// band at a time. Each page number goes under the band's bottom right.
void SfGuiReportEditor::printTo(QPrinter& aPrinter)
{
    QPainter painter;
    if (!painter.begin(&aPrinter) || !painter.device())
        return;
    // 2 cm on every side.
    const int margin = int(aPrinter.logicalDpiY() * 2 / 2.54);
    // Example: at 1200 dpi the margin is int(2400 / 2.54) = 944 device pixels, so the text area is
    // the page less 1888 pixels each way.
    const QRect view(margin, margin, aPrinter.width() - 2 * margin, aPrinter.height() - 2 * margin);
    // A page smaller than its margins prints nothing.
    if (view.width() <= 0 || view.height() <= 0)
        return;
    QFont font = theEditor->font();
    font.setPointSize(10);

    QTextDocument document;
    // Measuring with the printer's fonts makes the copy's layout match the printed output.
    document.documentLayout()->setPaintDevice(&aPrinter);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setBaseUrl(theEditor->document()->baseUrl());
    // The copy takes the editor's base URL and HTML, so pictures resolve the same way; text
    // without its own size gets 10 points.
    document.setHtml(theEditor->document()->toHtml());
    // The page width is the text area's, so document.size().height() is the whole text's height in
    // printer pixels.
    document.setPageSize(QSizeF(view.width(), view.height()));
    const qreal height = document.size().height();

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Link, Qt::blue);
    const QFontMetrics metrics(font, &aPrinter);
    int top = 0;
    // Example: a text 2.5 view heights tall prints three pages with top at 0, 1 and 2 heights.
    // After the third, top is 3 heights, which is not below the text height, so the loop ends. An
    // empty document still prints page 1.
    for (int page = 1;; ++page) {
        painter.save();
        // Moving the painter up by top and clipping to that band draws only this page's part.
        painter.translate(view.left(), view.top() - top);
        context.clip = QRectF(0, top, view.width(), view.height());
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        painter.restore();

        const QString number = QString::number(page);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The number is right-aligned to the text area and sits its ascent plus 5 pixels below it,
        // inside the bottom margin.
        painter.drawText(view.left() + view.width() - metrics.horizontalAdvance(number),
                         view.top() + view.height() + metrics.ascent() + 5, number);
        top += view.height();
        if (top >= height)
            break;
        // newPage comes only between pages, so no blank page trails the last.
        aPrinter.newPage();
    }
}

void SfGuiReportEditor::editUndo()
{
    theEditor->undo();
}

void SfGuiReportEditor::editRedo()
{
    theEditor->redo();
}

void SfGuiReportEditor::editCut()
{
    theEditor->cut();
}

void SfGuiReportEditor::editCopy()
{
    theEditor->copy();
}

void SfGuiReportEditor::editPaste()
{
    theEditor->paste();
}

void SfGuiReportEditor::textBold()
{
    // Reads the button's checked state, which fontChanged keeps in step with the cursor.
    theEditor->setFontWeight(theTbBold->isChecked() ? QFont::Bold : QFont::Normal);
}

void SfGuiReportEditor::textUnderline()
{
    theEditor->setFontUnderline(theTbUnderline->isChecked());
}

void SfGuiReportEditor::textItalic()
{
    theEditor->setFontItalic(theTbItalic->isChecked());
}

void SfGuiReportEditor::textFamily(const QString& aFamily)
{
    theEditor->setFontFamily(aFamily);
    theEditor->viewport()->setFocus();
}

// Text that is not a positive whole number leaves the size alone; focus returns to the text either
// way.
void SfGuiReportEditor::textSize(const QString& aPointSize)
{
    bool ok = false;
    const int size = aPointSize.toInt(&ok, 10);
    if (ok && size > 0)
        theEditor->setFontPointSize(size);
    theEditor->viewport()->setFocus();
}

void SfGuiReportEditor::textColor()
{
    const QColor color = VnPrompt::get()->color(theEditor->textColor(), this);
    // An invalid colour from the prompt, as on cancel, leaves the text colour unchanged and shows
    // a black swatch.
    if (!color.isValid()) {
        colorChanged(Qt::black);
        return;
    }
    theEditor->setTextColor(color);
    colorChanged(color);
}

// Ids follow the buttons' list order. Left and right are absolute, so they do not flip in
// right-to-left text; other ids do nothing.
void SfGuiReportEditor::textAlign(int anId)
{
    switch (anId) {
    case 1:
        theEditor->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    case 2:
        theEditor->setAlignment(Qt::AlignHCenter);
        break;
    case 3:
        theEditor->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        break;
    case 4:
        theEditor->setAlignment(Qt::AlignJustify);
        break;
    default:
        break;
    }
}

void SfGuiReportEditor::fontChanged(const QFont& aFont)
{
    VnComboText::setCurrentText(theCbFont, aFont.family());
    VnComboText::setCurrentText(theCbSize, QString::number(aFont.pointSize()));
    // Any weight above normal shows as bold, and any style but normal, oblique included, as
    // italic.
    theTbBold->setChecked(aFont.weight() > QFont::Normal);
    theTbItalic->setChecked(aFont.style() != QFont::StyleNormal);
    theTbUnderline->setChecked(aFont.underline());
}

void SfGuiReportEditor::colorChanged(const QColor& aColor)
{
    // The colour button's icon is a 16 x 16 square of the colour.
    QPixmap swatch(16, 16);
    swatch.fill(aColor);
    theTbColor->setIcon(swatch);
}

void SfGuiReportEditor::alignmentChanged(int)
{
    // The alignment buttons are no toggles: nothing shows the current alignment.
}

// Follows the document's own flag, so undoing back to the saved state clears theModified.
void SfGuiReportEditor::slotModificationChanged(bool aModified)
{
    theModified = aModified;
}

// In a template, the date and the file name go in as placeholders; in a report, as today's date
// and the media path.
void SfGuiReportEditor::slotInsertFeature(int aFeature)
{
    switch (aFeature) {
    case SfGuiTextEdit::InsertCurrentImage:
        insertPicture(true);
        break;
    case SfGuiTextEdit::InsertJpegImage:
        insertPicture(false);
        break;
    case SfGuiTextEdit::InsertDate:
        theEditor->textCursor().insertText(theIsTemplate ? SfReportText::DatePlaceholder : todayText());
        break;
    case SfGuiTextEdit::InsertImageFileName:
        theEditor->textCursor().insertText(theIsTemplate ? SfReportText::NamePlaceholder : mediaPath());
        break;
    default:
        break;
    }
}

void SfGuiReportEditor::slotInsertCurrentPicture()
{
    insertPicture(true);
}

// Inserts a marked picture in a paragraph of its own at the cursor. The current picture is marked
// as the template image, unnamed in a template and named as the report's picture in a report. A
// chosen JPEG is marked as inserted and shown 640 pixels wide.
void SfGuiReportEditor::insertPicture(bool aCurrent)
{
    QTextImageFormat image;
    if (aCurrent) {
        image.setProperty(SfReportMarkers::markerProperty(), SfReportText::TemplateImageId);
        image.setName(theIsTemplate ? QString()
                                    : SfReportText::sourceReference(SfReportText::pictureName(theFilePath) +
                                                                    QStringLiteral(".jpg")));
    } else {
        const QString file =
            VnPrompt::get()->openFileName(this, tr("Choose a file to open"), theFilePath, tr("Images (*.jpg)"));
        // Cancelling the choice inserts nothing but still marks the report modified.
        if (file.isEmpty()) {
            setModifiedState(true);
            return;
        }
        image.setProperty(SfReportMarkers::markerProperty(), SfReportText::InsertedImageId);
        image.setName(SfReportText::sourceReference(file));
        image.setWidth(640);
    }
    // The base becomes the report file itself; relative names then resolve in its folder, as with
    // setContent's folder URL.
    if (!theFilePath.isEmpty())
        theEditor->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(theFilePath).absoluteFilePath()));

    QTextCursor cursor = theEditor->textCursor();
    cursor.clearSelection();
    // One edit block, so a single undo removes the split, the new paragraph and the picture.
    cursor.beginEditBlock();
    const QTextBlock block = cursor.block();
    const int index = cursor.positionInBlock();
    QTextBlock before = block;
    // Picks the block that the picture goes before. At the end of a block that has a next one,
    // that next block; mid-block, the second half of a split; at a block's start, the block
    // itself. Example: with the cursor after "ab" in "abcd", the block splits into "ab" and "cd"
    // and the picture goes between them.
    if (block.next().isValid() && index == block.length() - 1) {
        before = block.next();
    } else if (index != 0) {
        cursor.insertBlock();
        before = cursor.block();
    }
    // The paragraph's text moves on into a new block with its own format; the old block, now
    // empty and before it, becomes the picture's plain paragraph.
    cursor.setPosition(before.position());
    cursor.insertBlock(before.blockFormat(), before.charFormat());
    cursor.movePosition(QTextCursor::PreviousBlock);
    cursor.setBlockFormat(QTextBlockFormat());
    cursor.setBlockCharFormat(QTextCharFormat());
    cursor.insertImage(image);
    cursor.endEditBlock();
    setModifiedState(true);
}

void SfGuiReportEditor::closeEvent(QCloseEvent* anEvent)
{
    // Asks only while theModified is set; any answer but Yes keeps the dialog open.
    if (theModified &&
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"),
                                 tr("Current report hasn't been saved. exit anyway?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        anEvent->ignore();
        return;
    }
    anEvent->accept();
}
