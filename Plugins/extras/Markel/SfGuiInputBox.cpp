#include "SfGuiInputBox.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMouseEvent>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Text is measured in a frame far larger than any label, so that nothing is cut.
const QRect kInputBoxReference(0, 0, 1000, 1000);

// What the user does to the view. While the text is typed none of it reaches the view: keys, the
// wheel and moves would act on the image. The view's own housekeeping (resizing, painting, deletion)
// goes on, or the view would stop following the window.
bool isUserInput(QEvent::Type aType)
{
    switch (aType) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

} // namespace

SfGuiInputBox::SfGuiInputBox(QWidget* aWatched, QWidget* aParent, Qt::WindowFlags aFlags)
    : QWidget(aParent, aFlags), theWatched(aWatched)
{
    theLayout = new QGridLayout(this);
    theLayout->setObjectName(QStringLiteral("SfGuiInputBoxLayout"));
    theLayout->setContentsMargins(0, 0, 0, 0);
    theLayout->setSpacing(0);
    theTextEdit = new QTextEdit(this);
    theTextEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theTextEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theTextEdit->setWordWrapMode(QTextOption::NoWrap);
    theTextEdit->setAcceptRichText(false);
    theLayout->addWidget(theTextEdit, 0, 0);
    resize(QSize(120, 60).expandedTo(minimumSizeHint()));
    connect(theTextEdit, &QTextEdit::textChanged, this, &SfGuiInputBox::slotAdjustSize);
}

void SfGuiInputBox::setEditFont(const QFont& aFont)
{
    theTextEdit->setFont(aFont);
    slotAdjustSize();
}

void SfGuiInputBox::endEdit()
{
    if (theWatched)
        theWatched->removeEventFilter(this);
    hide();
}

void SfGuiInputBox::startEdit()
{
    if (theWatched)
        theWatched->installEventFilter(this);
    show();
    slotAdjustSize();
    theTextEdit->moveCursor(QTextCursor::Start);
    theTextEdit->setFocus(Qt::OtherFocusReason);
}

QString SfGuiInputBox::text() const
{
    return theTextEdit->toPlainText();
}

void SfGuiInputBox::setText(const QString& aText)
{
    theTextEdit->setPlainText(aText);
    // New text, an empty one above all, comes in the editor's default format: the colour chosen
    // for the label stays.
    applyTextColor();
    slotAdjustSize();
}

void SfGuiInputBox::setTextColor(const QColor& aColor)
{
    theTextColor = aColor;
    applyTextColor();
}

void SfGuiInputBox::applyTextColor()
{
    if (!theTextColor.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(theTextColor);
    // The text there is, and the blocks' format, which what is typed into an empty line takes
    // wherever the cursor is moved.
    QTextCursor all(theTextEdit->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(format);
    all.mergeBlockCharFormat(format);
    theTextEdit->setTextColor(theTextColor);
}

QRect SfGuiInputBox::textRect() const
{
    return QFontMetrics(theTextEdit->font()).boundingRect(kInputBoxReference, Qt::AlignLeft | Qt::AlignTop, text());
}

void SfGuiInputBox::slotAdjustSize()
{
    QString measured = text();
    // A last line that is still empty takes its place too, so that the cursor stays inside.
    if (measured.endsWith(QLatin1Char('\n')))
        measured += QLatin1Char(' ');
    const QRect r =
        QFontMetrics(theTextEdit->font()).boundingRect(kInputBoxReference, Qt::AlignLeft | Qt::AlignTop, measured);
    setFixedWidth(r.width() + 10);
    setFixedHeight(r.height() + 5);
    update();
}

bool SfGuiInputBox::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    if (aWatched != theWatched || !isUserInput(anEvent->type()))
        return false;
    if (anEvent->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(anEvent)->position().toPoint();
        if (!geometry().contains(at))
            emit signalEditFinished(text());
    }
    return true;
}
