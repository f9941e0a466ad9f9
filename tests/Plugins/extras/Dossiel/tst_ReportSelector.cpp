// The report selector: its folders and lists, the controls each action enables, names, overwriting,
// deleting, cancelling, and the outside editor.
#include "DossielTestSupport.h"
#include "SfDossielSettings.h"
#include "SfGuiReportSelector.h"
#include "VnAppSettings.h"
#include "VnPhotoEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>

#include <memory>

using namespace DossielTest;

namespace {

class ReportSelectorTest : public ReportTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first; reports and templates are built from theSettings, so both lie
        // under the test's own settings folder.
        ReportTest::SetUp();
        reports = theSettings + "/reports";
        templates = reports + "/templates";
    }
    void TearDown() override
    {
        // The selector is destroyed before the base TearDown runs, so the dialog and any editor it
        // opened go away while the base fixture's state is still in place.
        selector.reset();
        ReportTest::TearDown();
    }
    SfGuiReportSelector& make()
    {
        // Each call replaces the previous selector, so a later make() gets a fresh dialog that
        // reads the stored outside editor again, as the last test needs.
        selector = std::make_unique<SfGuiReportSelector>(nullptr, "report selector", true);
        selector->setPhotoEditor(VnPhotoEditor::getInstance());
        return *selector;
    }
    // Runs the dialog as the menu entry does: the list is refreshed, then aStep runs inside it.
    void run(const std::function<void()>& aStep)
    {
        // A zero delay posts aStep to run once exec() has started its event loop; with
        // selector.get() as context, the call is dropped if the selector is destroyed before then.
        QTimer::singleShot(0, selector.get(), [this, aStep] {
            aStep();
            // A step whose accept() was refused leaves the dialog open. The qualified
            // QDialog::reject() closes it so exec() returns, and it skips any reject override in
            // SfGuiReportSelector.
            if (selector->isVisible())
                selector->QDialog::reject();
        });
        selector->exec();
    }
    // A real mouse click makes the radio button emit its signals as it would for a user;
    // setChecked() alone would not cover the click path.
    void choose(QRadioButton* aButton) { QTest::mouseClick(aButton, Qt::LeftButton); }
    QStringList listed() const
    {
        // Texts come back in list order, so the "<empty>" row, when shown, is first.
        QStringList texts;
        for (int i = 0; i < selector->theLbTemplates->count(); ++i)
            texts << selector->theLbTemplates->item(i)->text();
        return texts;
    }
    void select(const QString& aText)
    {
        const auto items = selector->theLbTemplates->findItems(aText, Qt::MatchExactly);
        // A fatal assertion in a void helper returns only from the helper, so the calling step
        // goes on; it fails if the text is missing or listed twice.
        ASSERT_EQ(items.size(), 1) << aText.toStdString();
        selector->theLbTemplates->setCurrentItem(items.first());
    }
    // A script that records its folder and arguments, one a line, into aRecord.
    QString recordingEditor(const QString& aRecord)
    {
        const QString script = theSettings + "/editor.sh";
        // The script writes to a .part file and renames it when done, so the record appears whole
        // and waitForRecord never reads half of it.
        writeFile(script,
                  QStringLiteral("#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '%1.part'\n"
                                 "mv '%1.part' '%1'\n")
                      .arg(aRecord)
                      .toUtf8());
        // Owner-only read, write and execute rights are enough for the selector to start the
        // script directly.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }
    QStringList waitForRecord(const QString& aRecord)
    {
        // The outside program runs on its own; the test waits for what it wrote, not for a time.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(aRecord); }, 30000));
        // SkipEmptyParts drops the empty piece after the last newline, e.g. "folder\nFresh.htm\n"
        // gives the two entries folder and Fresh.htm.
        return QString::fromUtf8(readFile(aRecord)).split('\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<SfGuiReportSelector> selector;
    QString reports;
    QString templates;
};

TEST_F(ReportSelectorTest, FreshSettingsFolderGetsBothFoldersAnEmptyChoiceAndNoReports)
{
    make();
    // Both folders exist right after make(), before the dialog runs, so constructing the selector
    // creates them.
    EXPECT_TRUE(QFileInfo(reports).isDir());
    EXPECT_TRUE(QFileInfo(templates).isDir());
    EXPECT_EQ(selector->windowTitle(), "Report creation");
    run([&] {
        EXPECT_EQ(listed(), QStringList({"<empty>"}));
        EXPECT_TRUE(selector->theLbTemplates->item(0)->isSelected());
        EXPECT_EQ(selector->theTlListName->text(), "Templates:");
        choose(selector->theRbLoadRep);
        // In the report list "<empty>" is not offered, so with no report folders the list is
        // empty.
        EXPECT_TRUE(listed().isEmpty());
        EXPECT_EQ(selector->theTlListName->text(), "Reports:");
    });
}

TEST_F(ReportSelectorTest, ListsShowBaseNamesAndActOnTheEntryTheyListed)
{
    writeFile(templates + "/plain.sctpl", "<p>plain</p>");
    // "b.c.sctpl" and "b.sctpl" are both listed as "b" because the name is cut at the first dot;
    // notes.txt has the wrong suffix and is not listed.
    writeFile(templates + "/b.c.sctpl", "<p>dotted template</p>");
    writeFile(templates + "/b.sctpl", "<p>other template</p>");
    writeFile(templates + "/notes.txt", "x");
    // Folder A has no A.htm inside, so it must not be listed as a report.
    QDir().mkpath(reports + "/A");
    writeFile(reports + "/x.y/x.htm", "<p>dotted report</p>");
    writeFile(reports + "/R/R.htm", "<p>report R</p>");
    make();
    run([&] {
        QStringList names = listed();
        // "<empty>" stays first; the other names are sorted because their order depends on the
        // folder listing.
        EXPECT_EQ(names.takeFirst(), "<empty>");
        names.sort();
        EXPECT_EQ(names, QStringList({"b", "b", "plain"}));
        choose(selector->theRbLoadRep);
        names = listed();
        names.sort();
        EXPECT_EQ(names, QStringList({"R", "x"})) << "a folder without its report is no report";
        select("x");
        // Two entries could be shown as "x"-like names, and accepting must open x.y/x.htm, the
        // entry's own path, not one rebuilt from the shown text.
        selector->accept();
    });
    ASSERT_TRUE(selector->reportEditor());
    EXPECT_EQ(paragraphs(*selector->reportEditor()->theEditor->document()), QStringList({"dotted report"}));
    EXPECT_EQ(selector->reportEditor()->filePath(), reports + "/x.y/x.htm");
    EXPECT_TRUE(selector->reportEditor()->isVisible());
    EXPECT_EQ(selector->result(), QDialog::Accepted);
}

TEST_F(ReportSelectorTest, EachActionEnablesItsControls)
{
    make();
    // Each row gives an action, whether the outside editor is checked, and the expected enabled
    // state of the name field, delete button, checkbox, program field and browse button.
    const struct
    {
        // A pointer to member lets each row pick its radio button from whichever selector exists
        // when the step runs.
        QRadioButton* SfGuiReportSelector::*button;
        bool external;
        bool name;
        bool remove;
        bool check;
        bool program;
    } cases[] = {
        {&SfGuiReportSelector::theRbCreateRep, false, true, false, true, false},
        {&SfGuiReportSelector::theRbCreateRep, true, true, false, true, true},
        {&SfGuiReportSelector::theRbLoadRep, false, false, true, true, false},
        {&SfGuiReportSelector::theRbLoadRep, true, false, true, true, true},
        {&SfGuiReportSelector::theRbCreateTempl, true, true, true, false, false},
    };
    run([&] {
        // Before any choice is made, delete and the outside program controls are off.
        EXPECT_FALSE(selector->thePbDelete->isEnabled());
        EXPECT_FALSE(selector->theLeExtEditor->isEnabled());
        EXPECT_FALSE(selector->thePbBrowse->isEnabled());
        for (const auto& entry : cases) {
            SCOPED_TRACE((selector.get()->*entry.button)->text().toStdString() + (entry.external ? " external" : ""));
            // Typing a name before each switch checks that choosing an action clears it.
            selector->theLeName->setText("typed");
            selector->theChbExtEditor->setChecked(entry.external);
            choose(selector.get()->*entry.button);
            EXPECT_TRUE(selector->theLeName->text().isEmpty());
            EXPECT_EQ(selector->theLeName->isEnabled(), entry.name);
            EXPECT_EQ(selector->thePbDelete->isEnabled(), entry.remove);
            EXPECT_EQ(selector->theChbExtEditor->isEnabled(), entry.check);
            EXPECT_EQ(selector->theLeExtEditor->isEnabled(), entry.program);
            EXPECT_EQ(selector->thePbBrowse->isEnabled(), entry.program);
        }
    });
}

TEST_F(ReportSelectorTest, NamesThatAreEmptyOrLeaveTheFolderAreRefusedAndTheSelectorStaysOpen)
{
    // Each name is either empty, holds a path separator, is a dot path or holds a dot, holds a
    // tab, or matches the templates folder.
    const QStringList names = {"", "../x", "a/b", "a\\b", "x.y", ".", "..", "tab\tname", "templates"};
    make();
    run([&] {
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            // The list is cleared each round, so a size of one means exactly one warning per
            // refused name.
            prompt.theAsked.clear();
            selector->theLeName->setText(name);
            selector->accept();
            ASSERT_EQ(prompt.theAsked.size(), 1);
            EXPECT_TRUE(prompt.theAsked.first().startsWith("Warning|"));
            if (name.isEmpty()) {
                EXPECT_EQ(prompt.theAsked.first(), "Warning|Insert a name for the new report/template");
            }
            EXPECT_TRUE(selector->isVisible());
        }
        choose(selector->theRbCreateTempl);
        prompt.theAsked.clear();
        selector->theLeName->setText("x.y");
        selector->accept();
        EXPECT_EQ(prompt.theAsked.size(), 1) << "a template with a dot would be made as a report";
    });
    // Refused names created nothing: the settings folder still holds only reports, and reports
    // holds only templates.
    EXPECT_EQ(QDir(theSettings).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"reports"}));
    EXPECT_EQ(QDir(reports).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"templates"}));
    EXPECT_TRUE(QDir(templates).isEmpty());
}

TEST_F(ReportSelectorTest, MakingUnderAnExistingNameAsksFirst)
{
    setRedImage();
    writeFile(reports + "/Old/Old.htm", "old report");
    writeFile(reports + "/Old/Old.jpg", "old picture");
    writeFile(templates + "/Kept.sctpl", "old template");
    const struct
    {
        QRadioButton* SfGuiReportSelector::*button;
        QString name;
        QString file;
        QByteArray old;
    } cases[] = {
        {&SfGuiReportSelector::theRbCreateRep, "Old", reports + "/Old/Old.jpg", "old picture"},
        {&SfGuiReportSelector::theRbCreateTempl, "Kept", templates + "/Kept.sctpl", "old template"},
    };
    make();
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name.toStdString());
        run([&] {
            choose(selector.get()->*entry.button);
            selector->theChbExtEditor->setChecked(true);
            selector->theLeName->setText(entry.name);
            prompt.theAsked.clear();
            // The answer is queued before accept(); No must leave the old file and keep the dialog
            // open.
            prompt.theAnswers = {QMessageBox::No};
            selector->accept();
            EXPECT_EQ(prompt.theAsked, QStringList({"Warning|File exists. Overwrite?"}));
            EXPECT_EQ(readFile(entry.file), entry.old);
            EXPECT_TRUE(selector->isVisible());
        });
    }
    // Yes makes the report anew: its picture and file are replaced.
    run([&] {
        choose(selector->theRbCreateRep);
        selector->theLeName->setText("Old");
        prompt.theAnswers = {QMessageBox::Yes};
        selector->accept();
        EXPECT_FALSE(selector->isVisible());
    });
    // Old.jpg held plain text before, so decoding as an image shows it was rewritten from the red
    // image set at the start.
    EXPECT_FALSE(QImage(reports + "/Old/Old.jpg").isNull());
    EXPECT_NE(readFile(reports + "/Old/Old.htm"), "old report");
}

TEST_F(ReportSelectorTest, DeleteAsksThenRemovesTheListedEntryOnly)
{
    writeFile(templates + "/b.c.sctpl", "dotted");
    writeFile(templates + "/b.sctpl", "plain");
    writeFile(reports + "/x.y/x.htm", "dotted report");
    writeFile(reports + "/x.y/x.jpg", "picture");
    writeFile(reports + "/x/x.htm", "report x");
    make();
    run([&] {
        choose(selector->theRbCreateTempl);
        select("<empty>");
        selector->thePbDelete->click();
        // Delete with "<empty>" selected asks nothing and removes nothing.
        EXPECT_TRUE(prompt.theAsked.isEmpty()) << "<empty> is nothing to delete";

        selector->theLbTemplates->setCurrentRow(
            selector->theLbTemplates->row(selector->theLbTemplates->findItems("b", Qt::MatchExactly).first()));
        // The file comes from EntryFileRole, so the check follows whichever of the two "b"
        // templates was selected, not a path rebuilt from the text.
        const QString file =
            selector->theLbTemplates->currentItem()->data(SfGuiReportSelector::EntryFileRole).toString();
        prompt.theAnswers = {QMessageBox::No};
        selector->thePbDelete->click();
        EXPECT_EQ(prompt.theAsked, QStringList({"Warning|b: Delete this report/template?"}));
        EXPECT_TRUE(QFileInfo::exists(file));
        prompt.theAnswers = {QMessageBox::Yes};
        selector->thePbDelete->click();
        EXPECT_FALSE(QFileInfo::exists(file));
        // Of the two templates, exactly one is left.
        EXPECT_EQ(QDir(templates).entryList(QDir::Files).size(), 1) << "only the listed template";

        choose(selector->theRbLoadRep);
        // Both reports are shown as "x", so the row is found by its folder data ending in x.y.
        for (int i = 0; i < selector->theLbTemplates->count(); ++i) {
            if (selector->theLbTemplates->item(i)
                    ->data(SfGuiReportSelector::EntryFolderRole)
                    .toString()
                    .endsWith("x.y"))
                selector->theLbTemplates->setCurrentRow(i);
        }
        prompt.theAnswers = {QMessageBox::Yes};
        selector->thePbDelete->click();
        // The whole folder is removed, picture included.
        EXPECT_FALSE(QFileInfo::exists(reports + "/x.y"));
        EXPECT_EQ(readFile(reports + "/x/x.htm"), "report x") << "the report named like the listed one stays";
        EXPECT_EQ(listed(), QStringList({"x"}));
    });
}

TEST_F(ReportSelectorTest, CancelClosesAnOpenEditorWithoutAQuestion)
{
    writeFile(reports + "/R/R.htm", "<p>report</p>");
    make();
    run([&] {
        choose(selector->theRbLoadRep);
        selector->accept();
    });
    // QPointer becomes null once the editor is deleted, which is how the test sees that Cancel
    // closed it.
    QPointer<SfGuiReportEditor> editor = selector->reportEditor();
    ASSERT_TRUE(editor);
    // Typing into the editor marks it modified, so Cancel closes an editor with unsaved changes
    // without asking and leaves the file unchanged.
    QTest::keyClicks(editor->theEditor, "unsaved");
    ASSERT_TRUE(editor->isModified());
    run([&] { selector->thePbCancel->click(); });
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(prompt.theAsked.isEmpty());
    EXPECT_EQ(readFile(reports + "/R/R.htm"), "<p>report</p>");
}

TEST_F(ReportSelectorTest, EmptyChoiceKeepsTheOpenEditorsTextAndTemplatesIgnoreTheOutsideEditor)
{
    make();
    run([&] {
        choose(selector->theRbCreateTempl);
        selector->theChbExtEditor->setChecked(true);
        selector->theLeName->setText("First");
        // The outside editor is checked for a template, yet the built-in editor still opens.
        selector->accept();
    });
    ASSERT_TRUE(selector->reportEditor());
    EXPECT_TRUE(selector->reportEditor()->isVisible()) << "the outside editor is not for templates";
    selector->reportEditor()->theEditor->setPlainText("typed text");
    run([&] {
        // The template action stays chosen from the previous run and "<empty>" is selected, so
        // only the title of the open editor changes while its text is kept.
        selector->theLeName->setText("Second");
        selector->accept();
    });
    EXPECT_EQ(selector->reportEditor()->theEditor->toPlainText(), "typed text");
    EXPECT_EQ(selector->reportEditor()->windowTitle(), "Second");
}

TEST_F(ReportSelectorTest, OutsideEditorStartsOnTheFileInItsFolderWithNothingTheNameCouldChange)
{
    setRedImage();
    writeFile(templates + "/Weekly.sctpl", "<p><img id=TEMPLATE_IMG src=></p><p>#DATE</p>");
    writeFile(reports + "/Old one/Old one.htm", "<p>old</p>");
    const QString record = theSettings + "/record.txt";
    const QString program = recordingEditor(record);
    const struct
    {
        const char* name;
        QRadioButton* SfGuiReportSelector::*button;
        QString item;
        QString typed;
        QString folder;
        QString argument;
    } cases[] = {
        {"from a template", &SfGuiReportSelector::theRbCreateRep, "Weekly", "Fresh", reports + "/Fresh", "Fresh.htm"},
        {"from nothing", &SfGuiReportSelector::theRbCreateRep, "<empty>", "Blank", reports + "/Blank", "Blank.htm"},
        {"an existing report", &SfGuiReportSelector::theRbLoadRep, "Old one", "", reports + "/Old one", "Old one.htm"},
        {"a name like an option", &SfGuiReportSelector::theRbCreateRep, "Weekly", "-rf", reports + "/-rf", "./-rf.htm"},
        {"quotes and a semicolon", &SfGuiReportSelector::theRbCreateRep, "Weekly", "a'; touch x #",
         reports + "/a'; touch x #", "a'; touch x #.htm"},
    };
    make();
    run([&] {
        // The answer is queued before Browse is clicked; the prompt hands it back as the chosen
        // file.
        prompt.theFileAnswers << program;
        selector->theChbExtEditor->setChecked(true);
        selector->thePbBrowse->click();
    });
    EXPECT_EQ(prompt.theFileDialogs.last(), "||All files (*)");
    // The field shows only the file name, while the setting keeps the full path.
    EXPECT_EQ(selector->theLeExtEditor->text(), "editor.sh");
    EXPECT_EQ(SfDossielSettings::theExternalEditor, program);
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The record is removed before each case, so waiting for it sees only this case's output.
        QFile::remove(record);
        run([&] {
            choose(selector.get()->*entry.button);
            select(entry.item);
            selector->theLeName->setText(entry.typed);
            selector->accept();
            EXPECT_FALSE(selector->isVisible());
        });
        // The first recorded line is the working folder, the second the single argument.
        EXPECT_EQ(waitForRecord(record), QStringList({entry.folder, entry.argument}));
        // remove("./") turns the argument into the file name on disk, e.g. "./-rf.htm" into
        // "-rf.htm", and it edits a copy, not entry.argument.
        EXPECT_TRUE(QFileInfo::exists(entry.folder + '/' + QString(entry.argument).remove("./")));
        EXPECT_FALSE(QFileInfo::exists(entry.folder + "/x")) << "no shell ran the name";
        EXPECT_FALSE(selector->reportEditor() && selector->reportEditor()->isVisible());
    }
    // The new report names its picture relative to its own folder, so the outside program, started
    // there, finds it.
    EXPECT_TRUE(QString::fromUtf8(readFile(reports + "/Fresh/Fresh.htm")).contains("src=\"Fresh.jpg\""));
    // A stray x in the settings or reports folder would also show a command run from the name.
    EXPECT_FALSE(QFileInfo::exists(theSettings + "/x"));
    EXPECT_FALSE(QFileInfo::exists(reports + "/x"));
}

TEST_F(ReportSelectorTest, OutsideEditorIsLoggedWhileDebugMessagesAreOn)
{
    writeFile(reports + "/R/R.htm", "<p>r</p>");
    make();
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        // The flag is switched per round and logged lines are cleared, so each round sees only its
        // own lines.
        VnAppSettings::theDebugMessages = debug;
        loggedLines().clear();
        run([&] {
            choose(selector->theRbLoadRep);
            selector->theChbExtEditor->setChecked(true);
            selector->accept();
        });
        // No program was browsed in this test, so the logged editor is the empty string.
        EXPECT_EQ(loggedLines(),
                  debug ? QStringList({"Open '" + reports + "/R/R.htm' In external editor: ''"}) : QStringList());
    }
}

TEST_F(ReportSelectorTest, BrowseRefusesFilesThatAreNoProgram)
{
    writeFile(theSettings + "/notes.txt", "text");
    make();
    selector->theChbExtEditor->setChecked(true);
    prompt.theFileAnswers << theSettings + "/notes.txt";
    // Browse works on the dialog without exec(); the queued text file is offered as the program.
    selector->thePbBrowse->click();
    ASSERT_EQ(prompt.theAsked.size(), 1);
    EXPECT_TRUE(prompt.theAsked.first().startsWith("Warning|notes.txt"));
    // A refused file leaves both the selector's path and the stored setting empty.
    EXPECT_TRUE(selector->externalEditorPath().isEmpty());
    EXPECT_TRUE(SfDossielSettings::theExternalEditor.isEmpty());
}

TEST_F(ReportSelectorTest, OutsideEditorPathIsKeptUnderThePluginsGroupOfTheApplicationsStore)
{
    make();
    EXPECT_TRUE(selector->theLeExtEditor->text().isEmpty()) << "first run";
    const QString program = recordingEditor(theSettings + "/unused");
    prompt.theFileAnswers << program;
    selector->theChbExtEditor->setChecked(true);
    selector->thePbBrowse->click();
    // The selector is destroyed before the store is read.
    selector.reset();

    // The store is opened with the application's organisation and name, and the path is found
    // under the "Dossiel 2.0" group.
    QSettings store(QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel"));
    EXPECT_EQ(store.value("Dossiel 2.0/ExternalEditor").toString(), program);
    // Clearing the shared setting forces the next make() to read the path back from the store.
    SfDossielSettings::theExternalEditor.clear();
    make();
    EXPECT_EQ(selector->externalEditorPath(), program);
    EXPECT_EQ(selector->theLeExtEditor->text(), "editor.sh");
}

} // namespace
