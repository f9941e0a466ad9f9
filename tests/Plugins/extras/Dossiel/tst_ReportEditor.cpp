// The report editor: making reports and templates, keeping the image markers, placing pictures,
// saving, closing, the colour swatch and printing.
#include "DossielTestSupport.h"
#include "SfGuiReportEditor.h"
#include "SfReportNesting.h"
#include "SfReportText.h"
#include "TestSupport.h"
#include "VnAppError.h"
#include "VnPhotoEditor.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QPdfDocument>
#include <QPointer>
#include <QPrinter>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <memory>

using namespace DossielTest;

namespace {

// A template paragraph with one picture slot: an image marked TEMPLATE_IMG whose source is empty,
// which Load fills with the report's picture name.
const QString slot = QStringLiteral("<p><img id=TEMPLATE_IMG src=></p>");

class ReportEditorTest : public ReportTest
{
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // Made after ReportTest::SetUp, so the editor starts from the reset kernel and this test's
        // own settings folder.
        editor = std::make_unique<SfGuiReportEditor>(VnPhotoEditor::getInstance(), nullptr, "report editor");
        reports = theSettings + QStringLiteral("/reports");
        templates = reports + QStringLiteral("/templates");
        QDir().mkpath(templates);
    }
    // A report lives in a folder of its own name, e.g. "R" → reports/R/R.htm; templates lie
    // directly in the templates folder, e.g. "T" → templates/T.sctpl.
    QString report(const QString& aName) const { return reports + '/' + aName + '/' + aName + ".htm"; }
    QString templ(const QString& aName) const { return templates + '/' + aName + ".sctpl"; }
    QTextDocument& document() const { return *editor->theEditor->document(); }
    // Puts the cursor on paragraph aBlock at anIndex.
    void placeCursor(int aBlock, int anIndex)
    {
        QTextCursor cursor(document().findBlockByNumber(aBlock));
        // The position is absolute in the document: the block's start plus the offset within it.
        cursor.setPosition(cursor.block().position() + anIndex);
        editor->theEditor->setTextCursor(cursor);
    }

    std::unique_ptr<SfGuiReportEditor> editor;
    QString reports;
    QString templates;
};

TEST_F(ReportEditorTest, ReportFromTemplateGetsThePictureInEverySlotTheDateAndTheMediaPath)
{
    setRedImage();
    const QString media = theSettings + QStringLiteral("/section 1.tif");
    writeFile(media, "x");
    setMediaPath(media);
    writeFile(templ("Two"), (slot + "<p>Made #DATE of #NAME</p>" + slot).toUtf8());

    // The last argument false loads into the editing area as well, rather than only writing the
    // file.
    ASSERT_TRUE(editor->Load(templ("Two"), report("My report"), false));

    // Both slots get the same picture name, the report name with its space turned into "_" plus
    // ".jpg": "My report" → "My_report.jpg".
    EXPECT_EQ(markedSources(document(), "TEMPLATE_IMG"), QStringList({"My_report.jpg", "My_report.jpg"}));
    EXPECT_TRUE(paragraphs(document()).contains("Made " + today() + " of " + media));
    const QImage picture(reports + "/My report/My_report.jpg");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(40, 30));
    const QColor centre = picture.pixelColor(20, 15);
    // JPEG is lossy, so the red is checked with a tolerance rather than as exactly 255, 0, 0.
    EXPECT_GT(centre.red(), 240);
    EXPECT_LT(centre.green() + centre.blue(), 30);
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("My report"));
    EXPECT_EQ(editor->filePath(), report("My report"));
    EXPECT_FALSE(editor->isTemplate());
    EXPECT_TRUE(editor->isModified()) << "the report exists nowhere else yet";
    EXPECT_FALSE(QFileInfo::exists(report("My report"))) << "written only when saved";
    // The picture resolves in the report's folder.
    const QVariant image = document().resource(QTextDocument::ImageResource, QUrl("My_report.jpg"));
    EXPECT_TRUE(image.isValid());
}

TEST_F(ReportEditorTest, LoadMakesTemplatesReportsAndCopiesAsTheTargetAsks)
{
    // Each case loads one source into a fresh editor; a target ending ".sctpl" goes into the
    // templates folder, any other into a report folder named after the case.
    const struct
    {
        const char* name;
        QByteArray source; // empty: no source file
        QString target;
        bool image;
        // Plain text keeps one paragraph: runs of spaces become no-break spaces (U+00A0) and the
        // newline a line separator (U+2028), #DATE is still replaced and "<3" stays text rather
        // than markup.
        QStringList paragraphs;
        // A target with one further dot before ".sctpl", such as "week.2.sctpl", is made as a
        // report, so #DATE is replaced there.
        bool isTemplate;
    } cases[] = {
        {"template without markers", "<p>On #DATE</p><p>#NAME</p>", "R", true, {"On " + today(), ""}, false},
        {"plain text",
         "Plain  #DATE\n  indented <3",
         "R",
         true,
         {"Plain" + QString(2, QChar(0xA0)) + today() + QChar(0x2028) + QString(2, QChar(0xA0)) + "indented" +
          QChar(0xA0) + "<3"},
         false},
        {"no current image", slot.toUtf8(), "R", false, {"[img ]"}, false},
        {"template copied as it is", (slot + "<p>#DATE</p>").toUtf8(), "T.sctpl", true, {"[img ]", "#DATE"}, true},
        {"template with a further dot is made as a report", "<p>#DATE</p>", "week.2.sctpl", true, {today()}, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // A fresh editor per case, so nothing from the previous Load carries over.
        editor = std::make_unique<SfGuiReportEditor>(VnPhotoEditor::getInstance(), nullptr, "report editor");
        if (entry.image)
            setRedImage();
        else
            dropImage();
        writeFile(templ("source"), entry.source);
        const QString target = entry.target.endsWith(".sctpl") ? templates + '/' + entry.target
                                                               : reports + "/" + entry.name + "/" + entry.target;
        ASSERT_TRUE(editor->Load(templ("source"), target, false));
        EXPECT_EQ(paragraphs(document()), entry.paragraphs);
        EXPECT_EQ(editor->isTemplate(), entry.isTemplate);
        // The picture is written next to the target under SfReportText::pictureName only for
        // reports made while an image exists; a template never gets one.
        EXPECT_EQ(QFileInfo::exists(QFileInfo(target).path() + '/' + SfReportText::pictureName(target) + ".jpg"),
                  entry.image && !entry.isTemplate);
        // A successful load logs nothing; the log is printed on failure to show what went wrong.
        EXPECT_TRUE(loggedLines().isEmpty()) << loggedLines().join('\n').toStdString();
    }
}

TEST_F(ReportEditorTest, WithoutSourceTheAreaKeepsItsTextAndOnlyTheFileChanges)
{
    setRedImage();
    editor->theEditor->setPlainText("kept");
    // With an empty source the area keeps its text and only target, title and kind change: the
    // title is the file's name without ".sctpl".
    ASSERT_TRUE(editor->Load(QString(), templ("Fresh"), false));
    EXPECT_EQ(editor->theEditor->toPlainText(), "kept");
    EXPECT_EQ(editor->windowTitle(), "Fresh");
    EXPECT_TRUE(editor->isTemplate());

    ASSERT_TRUE(editor->Load(QString(), report("Empty"), false));
    EXPECT_EQ(editor->theEditor->toPlainText(), "kept");
    EXPECT_EQ(editor->filePath(), report("Empty"));
    // A report target gets its picture written into its folder even when there is no source.
    EXPECT_TRUE(QFileInfo::exists(reports + "/Empty/Empty.jpg"));
    // Modified because the area's text is not yet in the report's file.
    EXPECT_TRUE(editor->isModified()) << "the text is not in the report's file yet";
    EXPECT_TRUE(document().isModified());
}

TEST_F(ReportEditorTest, WriteOnlyWritesTheFilledReportAndLeavesTheAreaAlone)
{
    setRedImage();
    writeFile(templ("source"), (slot + "<p>#DATE</p>").toUtf8());
    editor->theEditor->setPlainText("kept");
    // true makes the load write-only: the filled report goes to disk while the area keeps "kept".
    ASSERT_TRUE(editor->Load(templ("source"), report("Out"), true));
    EXPECT_EQ(editor->theEditor->toPlainText(), "kept");
    const QString written = QString::fromUtf8(readFile(report("Out")));
    // The written slot carries the picture name in quotes and a width of 640.
    EXPECT_TRUE(written.contains("<img id=TEMPLATE_IMG src=\"Out.jpg\" width=640>")) << written.toStdString();
    EXPECT_TRUE(written.contains(today()));

    // With no template an empty report is written, so that an outside editor finds a file.
    ASSERT_TRUE(editor->Load(QString(), report("Blank"), true));
    // Even with no template a file is written, holding an empty HTML document.
    EXPECT_TRUE(QString::fromUtf8(readFile(report("Blank"))).contains("<html>"));
}

TEST_F(ReportEditorTest, EachFailureIsLoggedWithItsCodeAndLeavesTheAreaAlone)
{
    // Each later case hits one of these: a plain file where a folder must be made, a folder where
    // the output file must go, a source one byte over the size limit, and a source nested one
    // level beyond the depth limit.
    writeFile(theSettings + "/a file", "x");
    QDir().mkpath(reports + "/Folder/Folder.htm");
    writeFile(templ("ok"), "<p>x</p>");
    writeFile(templ("huge"), QByteArray(SfReportText::MaxFileBytes + 1, 'a'));
    writeFile(templ("deep"), QByteArray("<div>").repeated(SfReportNesting::MaxDepth + 1));
    const struct
    {
        const char* name;
        QString source;
        QString target;
        bool writeOnly;
        int code;
        QString message;
    } cases[] = {
        {"no target", templ("ok"), "", false, -1, "No output file set"},
        {"folder cannot be made", templ("ok"), theSettings + "/a file/R/R.htm", false, -2,
         "Cannot create output folder: " + theSettings + "/a file/R"},
        {"missing source", templ("none"), report("R"), false, -3, "Cannot open input file: " + templ("none")},
        {"source too large", templ("huge"), report("R"), false, -3, "Cannot open input file: " + templ("huge")},
        {"source nested too deep to show", templ("deep"), templ("copy"), false, -3,
         "Cannot open input file: " + templ("deep") + " (elements nested deeper than"},
        {"output cannot be written", templ("ok"), reports + "/Folder/Folder.htm", true, -4,
         "Cannot open output file: " + reports + "/Folder/Folder.htm"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        editor->theEditor->setPlainText("kept");
        loggedLines().clear();
        // Sub-codes mark the step that failed: -1 no target, -2 the folder, -3 the input, -4 the
        // output.
        EXPECT_FALSE(editor->Load(entry.source, entry.target, entry.writeOnly));
        EXPECT_EQ(editor->lastError().getSubCode(), entry.code);
        EXPECT_TRUE(editor->lastError().getMessage().startsWith(entry.message))
            << editor->lastError().getMessage().toStdString();
        ASSERT_EQ(loggedLines().size(), 1);
        // The single logged line equals the error's errMsg(true, true), and that text names the
        // method with "code 200/" followed by the sub-code.
        EXPECT_EQ(loggedLines().first(), editor->lastError().errMsg(true, true));
        EXPECT_TRUE(
            loggedLines().first().contains(QStringLiteral("SfGuiReportEditor::Load(), code 200/%1").arg(entry.code)));
        EXPECT_EQ(editor->theEditor->toPlainText(), "kept");
        // Failures go only to the log; the prompt records nothing.
        EXPECT_TRUE(prompt.theAsked.isEmpty()) << "nothing is shown";
    }
}

TEST_F(ReportEditorTest, AReportThatCannotBeMadeLeavesNothingBehind)
{
    setRedImage();
    writeFile(templ("ok"), "<p>x</p>");
    // Twelve nested table, row and cell levels, which the case below expects to be refused as
    // nested too deep to show.
    writeFile(templ("deep"), QByteArray("<table><tr><td>").repeated(12));
    QDir().mkpath(reports + "/Folder/Folder.htm");
    // A name the folder can take but the report's file and picture cannot: 255 bytes at most.
    const QString longName(252, 'n');
    const struct
    {
        const char* name;
        QString source;
        QString target;
        bool writeOnly;
        QString folder;     // of the report
        bool folderExisted; // before
    } cases[] = {
        {"template missing", templ("none"), report("R"), false, reports + "/R", false},
        {"template nested too deep to show", templ("deep"), report("R"), false, reports + "/R", false},
        {"report cannot be written into its folder", templ("ok"), reports + "/Folder/Folder.htm", true,
         reports + "/Folder", true},
        {"report cannot be written into a new folder", templ("ok"), report(longName), true, reports + '/' + longName,
         false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_FALSE(editor->Load(entry.source, entry.target, entry.writeOnly));
        // A folder made for the report is removed again if it did not exist before; one that
        // existed is kept but holds no file.
        EXPECT_EQ(QFileInfo(entry.folder).isDir(), entry.folderExisted);
        const QStringList left = QDir(entry.folder).entryList(QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    }
}

TEST_F(ReportEditorTest, MarkersSurviveSavingAndLoadingTwiceSoTheTemplateStillGetsItsPicture)
{
    setRedImage();
    const QString jpeg = theSettings + "/chosen #1.jpg";
    writeFile(jpeg, "not looked at");
    // The inserted picture's src is its sourceReference, HTML-escaped into the attribute; the file
    // name has a space and "#", which must come back unchanged.
    writeFile(templ("Base"), (slot + "<p>Text</p><p><img id=INSERTED_IMG src=\"" +
                              SfReportText::sourceReference(jpeg).toHtmlEscaped() + "\" width=640></p>")
                                 .toUtf8());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Source and target are the same template, so it loads as a template and saving rewrites
        // it; two rounds show the markers survive reading back the editor's own output.
        ASSERT_TRUE(editor->Load(templ("Base"), templ("Base"), false));
        editor->fileSave();
        const QString saved = QString::fromUtf8(readFile(templ("Base")));
        // The slot is saved with its source empty again, so later reports still get their own
        // picture in it.
        EXPECT_TRUE(saved.contains("<img id=TEMPLATE_IMG src=>")) << saved.toStdString();
        EXPECT_TRUE(
            saved.contains(" id=INSERTED_IMG src=\"" + SfReportText::sourceReference(jpeg).toHtmlEscaped() + "\""))
            << saved.toStdString();
    }
    // A report made from the saved template fills the slot with its own picture name yet keeps the
    // inserted picture's source.
    ASSERT_TRUE(editor->Load(templ("Base"), report("Made"), false));
    EXPECT_EQ(markedSources(document(), "TEMPLATE_IMG"), QStringList({"Made.jpg"}));
    EXPECT_EQ(markedSources(document(), "INSERTED_IMG"), QStringList({SfReportText::sourceReference(jpeg)}));
    editor->fileSave();
    // Reloading the saved report onto itself keeps the filled name rather than treating the slot
    // as empty.
    ASSERT_TRUE(editor->Load(report("Made"), report("Made"), false));
    EXPECT_EQ(markedSources(document(), "TEMPLATE_IMG"), QStringList({"Made.jpg"}));
}

TEST_F(ReportEditorTest, PicturesArePlacedBeforeAfterOrBetweenTheHalvesOfTheCursorsParagraph)
{
    // At a paragraph's start the picture goes before it, at its end after it, and in the middle
    // the paragraph is split; at the end of the last paragraph an empty paragraph follows the
    // picture.
    const struct
    {
        const char* name;
        int block;
        int index;
        QStringList paragraphs;
    } cases[] = {
        {"start of a paragraph", 1, 0, {"ab", "[img ]", "cd"}},
        {"start of the first", 0, 0, {"[img ]", "ab", "cd"}},
        {"end of a paragraph that is not the last", 0, 2, {"ab", "[img ]", "cd"}},
        {"middle", 0, 1, {"a", "[img ]", "b", "cd"}},
        {"end of the last", 1, 2, {"ab", "cd", "[img ]", ""}},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // No source and a template target: the area is a template, so the inserted slot's source
        // stays empty, as checked below.
        ASSERT_TRUE(editor->Load(QString(), templ("Place"), false));
        editor->theEditor->setHtml("<p>ab</p><p align=center>cd</p>");
        placeCursor(entry.block, entry.index);
        editor->slotInsertCurrentPicture();
        EXPECT_EQ(paragraphs(document()), entry.paragraphs);
        EXPECT_EQ(markedSources(document(), "TEMPLATE_IMG"), QStringList({""}));
        EXPECT_TRUE(editor->isModified());
        const QTextBlock centred = document().findBlockByNumber(entry.paragraphs.indexOf("cd"));
        // Whatever split or insertion happened, "cd" keeps its centred alignment.
        EXPECT_EQ(centred.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // A single undo removes the whole insertion, so it is made as one edit block.
        editor->theEditor->undo();
        EXPECT_EQ(paragraphs(document()), QStringList({"ab", "cd"})) << "one undo step";
    }
}

TEST_F(ReportEditorTest, PictureSourcesFollowWhatIsEdited)
{
    setRedImage();
    ASSERT_TRUE(editor->Load(QString(), report("Rep one"), false));
    editor->theEditor->setHtml("<p>x</p>");
    editor->slotInsertCurrentPicture();
    // In a report the inserted current picture takes the report's picture name, "Rep one" →
    // "Rep_one.jpg", and resolves as a resource.
    EXPECT_EQ(markedSources(document(), "TEMPLATE_IMG"), QStringList({"Rep_one.jpg"}));
    EXPECT_TRUE(document().resource(QTextDocument::ImageResource, QUrl("Rep_one.jpg")).isValid());

    // A chosen JPEG: asked for in the report's place, 640 wide.
    prompt.theFileAnswers << theSettings + "/pic?.jpg";
    editor->slotInsertFeature(1);
    // The prompt records a file dialog as "title|starting path|filter"; the start here is the
    // report's own path.
    EXPECT_EQ(prompt.theFileDialogs.last(), "Choose a file to open|" + report("Rep one") + "|Images (*.jpg)");
    EXPECT_EQ(markedSources(document(), "INSERTED_IMG"), QStringList({theSettings + "/pic%3F.jpg"}));

    // Cancelled: nothing changes but the report counts as changed.
    const QStringList before = paragraphs(document());
    // Saving first clears the modified state, so the effect of the cancelled insertion can be
    // seen.
    editor->fileSave();
    ASSERT_FALSE(editor->isModified());
    // No file answer is queued now, so the file dialog comes back cancelled.
    editor->slotInsertFeature(1);
    EXPECT_EQ(paragraphs(document()), before);
    EXPECT_TRUE(editor->isModified());
}

TEST_F(ReportEditorTest, DateAndFileNameAreInsertedAsPlaceholdersInTemplatesAndAsValuesInReports)
{
    const QString media = theSettings + "/m.tif";
    writeFile(media, "x");
    setMediaPath(media);
    // Feature 2 inserts the date and feature 3 the media's path: placeholders in a template,
    // values in a report, replacing the selection.
    const struct
    {
        QString target;
        int feature;
        QString text;
    } cases[] = {
        {templ("T"), 2, "#DATE"},
        {templ("T"), 3, "#NAME"},
        {report("R"), 2, today()},
        {report("R"), 3, media},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.text.toStdString());
        ASSERT_TRUE(editor->Load(QString(), entry.target, false));
        editor->theEditor->setPlainText("[selected]");
        editor->theEditor->selectAll();
        // Through the area's own menu.
        prompt.theMenuChoice = entry.feature == 2 ? "Insert current date" : "Insert current image file name";
        // A real context-menu event sent to the viewport goes through the area's own menu; the
        // prompt's menu() picks the entry by its text.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), editor->theEditor->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(editor->theEditor->viewport(), &event);
        EXPECT_EQ(editor->theEditor->toPlainText(), entry.text);
    }
    // The prompt keeps the entries of the last menu shown: these four, in this order.
    EXPECT_EQ(prompt.theMenuEntries, QStringList({"Insert current image", "Insert .jpg image...", "Insert current date",
                                                  "Insert current image file name"}));
}

TEST_F(ReportEditorTest, SaveWritesTheFileAndClearsBothModifiedStatesSoLaterEditsCountAgain)
{
    ASSERT_TRUE(editor->Load(QString(), templ("Saved"), false));
    QTest::keyClicks(editor->theEditor, "first");
    ASSERT_TRUE(editor->isModified());
    // The save button clears both the editor's and the document's modified state.
    editor->theTbSave->click();
    EXPECT_FALSE(editor->isModified());
    EXPECT_FALSE(document().isModified());
    EXPECT_TRUE(QString::fromUtf8(readFile(templ("Saved"))).contains("first"));
    QTest::keyClicks(editor->theEditor, " second");
    EXPECT_TRUE(editor->isModified()) << "an edit after saving";
}

TEST_F(ReportEditorTest, FailedSaveWarnsKeepsTheOldFileAndStaysModified)
{
    // A folder at the target's path makes the file impossible to write.
    QDir().mkpath(templates + "/Blocked.sctpl");
    ASSERT_TRUE(editor->Load(QString(), templates + "/Blocked.sctpl", false));
    QTest::keyClicks(editor->theEditor, "text");
    editor->fileSave();
    // The prompt records each message as "title|text"; exactly one warning is shown.
    ASSERT_EQ(prompt.theAsked.size(), 1);
    EXPECT_TRUE(
        prompt.theAsked.first().startsWith("Warning|Cannot save the report to " + templates + "/Blocked.sctpl"));
    EXPECT_TRUE(editor->isModified());
    EXPECT_TRUE(QFileInfo(templates + "/Blocked.sctpl").isDir());
}

TEST_F(ReportEditorTest, SaveOnAFullDiskWarnsWithTheCauseAndKeepsTheOldFile)
{
    ASSERT_TRUE(editor->Load(QString(), templ("Full"), false));
    QTest::keyClicks(editor->theEditor, "first");
    editor->theTbSave->click();
    const QByteArray old = readFile(templ("Full"));
    ASSERT_FALSE(old.isEmpty());
    QTest::keyClicks(editor->theEditor, " and a second sentence that makes the file longer");
    prompt.theAsked.clear();
    {
        // The limit object lives only for this block; it caps file size at the old file's size, so
        // the longer text fails with "File too large".
        const TestSupport::FileSizeLimit limit(rlim_t(old.size()));
        editor->fileSave();
    }
    ASSERT_EQ(prompt.theAsked.size(), 1);
    EXPECT_TRUE(prompt.theAsked.first().contains("File too large")) << prompt.theAsked.first().toStdString();
    // The old file is unchanged, so a failed save does not leave a half-written file in its place.
    EXPECT_EQ(readFile(templ("Full")), old);
    EXPECT_TRUE(editor->isModified());
}

TEST_F(ReportEditorTest, SaveWithoutAFileAsksForOneAndKeepsKindAndTitle)
{
    editor->theEditor->setPlainText("unnamed");
    editor->fileSave();
    // With no path a save dialog opens with empty title and start and an HTML filter; no answer is
    // queued, so it is cancelled.
    EXPECT_EQ(prompt.theFileDialogs, QStringList({"||HTML-Files (*.htm *.html);;All Files (*)"}));
    EXPECT_TRUE(QDir(theSettings).entryList(QDir::Files).isEmpty()) << "cancelled: nothing written";

    prompt.theFileAnswers << theSettings + "/named.html";
    editor->fileSave();
    EXPECT_TRUE(QString::fromUtf8(readFile(theSettings + "/named.html")).contains("unnamed"));
    EXPECT_EQ(editor->filePath(), theSettings + "/named.html");
    // A file chosen this way leaves the generic title and keeps the editor a report.
    EXPECT_EQ(editor->windowTitle(), "Report Editor");
    EXPECT_FALSE(editor->isTemplate());
}

// Saving under the name of an existing file asks first; No keeps that file and the report's own.
TEST_F(ReportEditorTest, SaveAsOverAnExistingFileAsksAndNoKeepsIt)
{
    const QString taken = theSettings + "/taken.html";
    writeFile(taken, "old");
    editor->theEditor->setPlainText("new");
    // No first, then Yes, against the same existing file.
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        prompt.theAsked.clear();
        prompt.theAnswers << answer;
        prompt.theFileAnswers << taken;
        editor->fileSave();
        EXPECT_EQ(prompt.theAsked, QStringList("Warning|File exists. Overwrite?"));
        if (answer == QMessageBox::No) {
            EXPECT_EQ(readFile(taken), "old");
            // After No the path stays empty, so the next save asks for a file again.
            EXPECT_TRUE(editor->filePath().isEmpty());
        }
    }
    EXPECT_TRUE(QString::fromUtf8(readFile(taken)).contains("new"));
    EXPECT_EQ(editor->filePath(), taken);
}

TEST_F(ReportEditorTest, ClosingUnsavedWorkAsksAndNoKeepsTheEditorOpen)
{
    const struct
    {
        const char* name;
        bool modified;
        QList<QMessageBox::StandardButton> answers;
        bool closed;
    } cases[] = {
        {"saved", false, {}, true},
        {"unsaved, No", true, {QMessageBox::No}, false},
        {"unsaved, Yes", true, {QMessageBox::Yes}, true},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        prompt.theAsked.clear();
        QPointer<SfGuiReportEditor> window =
            new SfGuiReportEditor(VnPhotoEditor::getInstance(), nullptr, "report editor");
        // With WA_DeleteOnClose and a QPointer, the pointer turns null only when the close was
        // accepted and the deferred delete has run.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        // Setting the text does not count as a change; only the typed "more" makes the report
        // unsaved, as the "saved" case shows.
        window->theEditor->setPlainText("text");
        if (entry.modified)
            QTest::keyClicks(window->theEditor, "more");
        prompt.theAnswers = entry.answers;
        window->close();
        // Runs the deferred delete that an accepted close posts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(window.isNull(), entry.closed);
        EXPECT_EQ(prompt.theAsked, entry.modified
                                       ? QStringList({"Warning|Current report hasn't been saved. exit anyway?"})
                                       : QStringList());
        if (window) {
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(window->theEditor->toPlainText().contains("more"));
            // A refused close leaves the window alive, so it is deleted here.
            delete window;
        }
    }
}

TEST_F(ReportEditorTest, CancelledColourTurnsTheSwatchBlackAndKeepsTheTextColour)
{
    // Reads the centre pixel of the colour button's icon drawn at 16 by 16.
    const auto swatch = [this] { return editor->theTbColor->icon().pixmap(16, 16).toImage().pixelColor(8, 8); };
    EXPECT_EQ(swatch(), QColor(Qt::black));
    prompt.theColors << QColor(Qt::red);
    editor->theTbColor->click();
    EXPECT_EQ(editor->theEditor->textColor(), QColor(Qt::red));
    EXPECT_EQ(swatch(), QColor(Qt::red));
    // No colour is left in the queue, so this dialog counts as cancelled: the text stays red while
    // the swatch shows black.
    editor->theTbColor->click();
    EXPECT_EQ(editor->theEditor->textColor(), QColor(Qt::red));
    EXPECT_EQ(swatch(), QColor(Qt::black));
}

TEST_F(ReportEditorTest, CancelledPrintDialogPrintsNothing)
{
    editor->theEditor->setPlainText("text");
    // dialog() records the print dialog and answers Rejected, so printing stops there.
    prompt.theDialogAnswer = QDialog::Rejected;
    editor->theTbPrint->click();
    EXPECT_EQ(prompt.theDialogs.size(), 1);
}

TEST_F(ReportEditorTest, LongTextIsPrintedOnNumberedPagesWithTheNumberBelowTheTextAtTheRight)
{
    QString text;
    // 160 lines, enough to fill at least two A4 pages.
    for (int i = 0; i < 160; ++i)
        text += QStringLiteral("Line %1 of the report\n").arg(i);
    editor->theEditor->setPlainText(text);
    const QString pdf = theSettings + "/printed.pdf";
    {
        QPrinter printer(QPrinter::HighResolution);
        // A full-page printer puts page coordinates at the paper's edge, so the margins below are
        // measured from there.
        printer.setFullPage(true);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        editor->printTo(printer);
    }
    QPdfDocument document;
    ASSERT_EQ(document.load(pdf), QPdfDocument::Error::None);
    ASSERT_GE(document.pageCount(), 2);
    // Two centimetres in points: 72 points per inch × 2 / 2.54 ≈ 56.7.
    const qreal margin = 72.0 * 2 / 2.54;
    QString all;
    for (int page = 0; page < document.pageCount(); ++page) {
        SCOPED_TRACE(page);
        const QSizeF size = document.pagePointSize(page);
        const QString pageText = document.getAllText(page).text();
        all += pageText;
        const QString number = QString::number(page + 1);
        const qsizetype at = pageText.lastIndexOf(number);
        ASSERT_GE(at, 0) << pageText.toStdString();
        const QRectF box = document.getSelectionAtIndex(page, int(at), int(number.size())).boundingRectangle();
        // The number sits in the bottom margin with its right edge at the right margin, within 4
        // points.
        EXPECT_GT(box.top(), size.height() - margin - 1) << "below the printed area";
        EXPECT_NEAR(box.right(), size.width() - margin, 4.0) << "ends at its right edge";
        // The page's first four characters start at the left margin and below the top margin.
        const QRectF first = document.getSelectionAtIndex(page, 0, 4).boundingRectangle();
        EXPECT_NEAR(first.left(), margin, 4.0);
        EXPECT_GT(first.top(), margin - 4.0);
    }
    EXPECT_TRUE(all.contains("Line 0 of the report"));
    EXPECT_TRUE(all.contains("Line 159 of the report"));
}

} // namespace

namespace {

TEST_F(ReportEditorTest, ButtonsShowTheImagesOfTheKernelAndThePlugin)
{
    // Each picture the buttons use must load from the resources of the kernel or the plug-in.
    for (const char* image :
         {":/TextBold.svg", ":/TextItalic.svg", ":/TextUnder.svg", ":/TextLeft.svg", ":/TextCenter.svg",
          ":/TextRight.svg", ":/TextJustify.svg", ":/EditCopy.svg", ":/EditCut.svg", ":/EditPaste.svg",
          ":/InsertImage.svg", ":/Save.svg", ":/Save_d.svg", ":/Print.svg", ":/Print_d.svg", ":/Undo.svg",
          ":/Undo_d.svg", ":/Redo.svg", ":/Redo_d.svg"}) {
        SCOPED_TRACE(image);
        EXPECT_FALSE(QIcon(image).pixmap(32, 32).isNull());
    }
    // Right after construction every tool button has an icon and is enabled.
    for (QToolButton* button : editor->findChildren<QToolButton*>()) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_TRUE(button->isEnabled());
    }
}

TEST_F(ReportEditorTest, FormatButtonsFollowTheCursorAndSetTheFormat)
{
    // Positions fall inside each word: 2 in "bold", 7 in "italic", 14 in "under", and 21 just
    // after "big", where the cursor takes the format of the character before it.
    editor->theEditor->setHtml("<p><b>bold</b> <i>italic</i> <u>under</u> <span style='font-size:14pt'>big</span></p>");
    const struct
    {
        int position;
        bool bold;
        bool italic;
        bool underline;
        QString size;
    } cases[] = {{2, true, false, false, ""},
                 {7, false, true, false, ""},
                 {14, false, false, true, ""},
                 {21, false, false, false, "14"}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.position);
        QTextCursor cursor(&document());
        cursor.setPosition(entry.position);
        editor->theEditor->setTextCursor(cursor);
        EXPECT_EQ(editor->theTbBold->isChecked(), entry.bold);
        EXPECT_EQ(editor->theTbItalic->isChecked(), entry.italic);
        EXPECT_EQ(editor->theTbUnderline->isChecked(), entry.underline);
        // The size box is checked only where a size was set.
        if (!entry.size.isEmpty()) {
            EXPECT_EQ(editor->theCbSize->currentText(), entry.size);
        }
    }
    editor->theEditor->selectAll();
    editor->theTbBold->click();
    editor->theTbUnderline->click();
    EXPECT_EQ(editor->theEditor->fontWeight(), QFont::Bold);
    EXPECT_TRUE(editor->theEditor->fontUnderline());

    const struct
    {
        int id;
        // textAlign maps 1 to left, 2 to centre, 3 to right and 4 to justify, left and right as
        // absolute; 9 is no known id and the alignment stays justify.
        Qt::Alignment alignment;
    } alignments[] = {{3, Qt::AlignRight | Qt::AlignAbsolute},
                      {2, Qt::AlignHCenter},
                      {4, Qt::AlignJustify},
                      {9, Qt::AlignJustify},
                      {1, Qt::AlignLeft | Qt::AlignAbsolute}};
    for (const auto& entry : alignments) {
        SCOPED_TRACE(entry.id);
        editor->textAlign(entry.id);
        EXPECT_EQ(editor->theEditor->alignment() & Qt::AlignHorizontal_Mask, entry.alignment);
    }
    // The centre button gives the same alignment as id 2.
    editor->theTbCenter->click();
    EXPECT_EQ(editor->theEditor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

} // namespace
