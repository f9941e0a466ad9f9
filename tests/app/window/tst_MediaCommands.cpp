/*
 * Tests the window's Load Image command: how the file dialog's filter is built from the extensions
 * that media components offer, and what each outcome of a load does to the document.
 * FailingClipLoader answers the signal center's extension and load requests, so an "avi" group
 * appears in the dialog and every avi load fails. The MediaCommands fixture makes a window and
 * seeds the undo stack with one no-op step, so a successful load shows up as an emptied stack. The
 * fake prompt records each file dialog as "title|folder|filter" and each question as "title|text",
 * and gives back answers the test queues beforehand.
 */
#include "AppTestSupport.h"
#include "SfGuiMainWindow.h"
#include "VnAppSettings.h"
#include "VnMainWidget.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QUndoStack>

namespace {

using AppTest::ProgramTest;

// The first section lists every extension of every group in key order, each followed by a space.
// Then each group gets its own ";;Name (*.a *.b)" section. An empty map still yields the first
// section, with nothing inside the brackets.
TEST(LoadFilter, listsEveryExtensionUnderAllTypesThenEachGroup)
{
    const struct
    {
        QMap<QString, QStringList> theGroups;
        QString theFilter;
    } cases[] = {
        {{}, "All types ();;"},
        {{{"Images", {"jpeg", "tiff"}}, {"Video", {"avi"}}},
         "All types (*.jpeg *.tiff *.avi );;Images (*.jpeg *.tiff);;Video (*.avi)"},
        // Keys in the map's own order: capitals first.
        {{{"video", {"mkv"}}, {"Images", {"png"}}}, "All types (*.png *.mkv );;Images (*.png);;video (*.mkv)"},
    };
    for (const auto& c : cases) {
        // Tags any failure with the expected filter, which tells the cases apart.
        SCOPED_TRACE(c.theFilter.toStdString());
        EXPECT_EQ(SfGuiMainWindow::loadFilter(c.theGroups), c.theFilter);
    }
}

// A media component of the tests: offers "Video" (avi) and fails every avi it is asked to open.
class FailingClipLoader : public QObject
{
public:
    // Both connections use this object as context, so they end when the loader is destroyed. The
    // map is filled through a reference, so "avi" is added next to whatever other components put
    // in.
    FailingClipLoader()
    {
        VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
        connect(center, &VnSFSignalCenter::signalGetLoadExtensions, this,
                [](QMap<QString, QStringList>& aMap) { aMap[QStringLiteral("Video")] << QStringLiteral("avi"); });
        connect(center, &VnSFSignalCenter::signalMediaLoadRequest, this,
                [this](const QString& aName, bool, bool& isHandled, VnAppError& anError) {
                    theRequests << aName;
                    // A request already claimed by an earlier handler, or one for another
                    // extension, is left untouched.
                    if (isHandled || !aName.endsWith(QStringLiteral(".avi")))
                        return;
                    // Claims the request and fails it. Its message text is what the load's error
                    // message ends with in the tests below.
                    isHandled = true;
                    anError.setError(VnAppError::CatGeneral, 0, -1, nullptr, QStringLiteral("open"),
                                     QStringLiteral("FailingClipLoader"), QStringLiteral("File open error."));
                });
    }
    // Names as the window passed them, which are in native separators.
    QStringList theRequests;
};

// Changes nothing when done or undone. It only gives the undo stack a count to watch.
class TestStep : public QUndoCommand
{
public:
    void redo() override {}
    void undo() override {}
};

class MediaCommands : public ProgramTest
{
protected:
    // The Calibration tool must be registered before makeWindow, because the window creates its
    // built-in tools while it is being built. "/start" is a marker that shows whether a load moved
    // the last folder. The single TestStep makes the undo count 1, so only a successful load
    // brings it to 0. The tool log is cleared after construction, so "resetObjectsPos" can only
    // come from a load.
    void SetUp() override
    {
        ProgramTest::SetUp();
        AppTest::registerTestTools({SfToolRole::Calibration});
        theWindow = makeWindow();
        VnMainWidget::set(theWindow.get());
        theFolder = AppTest::testFolder();
        VnAppSettings::theLastImageDirectory = QStringLiteral("/start");
        theWindow->getUndoStack()->push(new TestStep);
        AppTest::toolLog().clear();
    }

    void load() { theWindow->findChild<QAction*>(QStringLiteral("theLoadPhotoAction"))->trigger(); }

    // Creates aName in the test folder holding aBytes (empty by default) and returns its full
    // path. A failed open is reported but does not stop the test.
    QString file(const QString& aName, const QByteArray& aBytes = QByteArray())
    {
        const QString path = QDir(theFolder).filePath(aName);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(aBytes);
        return path;
    }

    std::unique_ptr<SfGuiMainWindow> theWindow;
    QString theFolder;
    FailingClipLoader theClips;
};

TEST_F(MediaCommands, theDialogOffersEveryComponentsExtensionsFromTheLastFolder)
{
    // The first case is cancelled because no file answer is queued.
    load();
    ASSERT_EQ(prompt.theFileDialogs.size(), 1);
    const QStringList dialog = prompt.theFileDialogs.first().split(QLatin1Char('|'));
    EXPECT_EQ(dialog.at(0), QStringLiteral("Choose a media file"));
    EXPECT_EQ(dialog.at(1), QStringLiteral("/start"));
    // Index 2 is the filter. It ends with the test loader's group because "Video" sorts after
    // "Images" and after every other group present.
    EXPECT_TRUE(dialog.at(2).startsWith(QStringLiteral("All types (*.")));
    EXPECT_TRUE(dialog.at(2).contains(QStringLiteral(";;Images (*.")));
    EXPECT_TRUE(dialog.at(2).endsWith(QStringLiteral(";;Video (*.avi)")));
}

TEST_F(MediaCommands, eachOutcomeIsReportedAndTheLastFolderFollowsTheFileUsed)
{
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString image = QDir(theFolder).filePath(QStringLiteral("five by three.png"));
    ASSERT_TRUE(picture.save(image));
    // The undo stack is not refilled between cases, so the "loaded" case is placed last: every
    // earlier case still sees the TestStep from SetUp.
    const struct
    {
        const char* theName;
        QString theChosen; // empty: the dialog is cancelled
        QString theMessage;
        QString theTitle;
        QString theLastFolder;
        bool theReset; // undo emptied, saved, calibration objects reset
    } cases[] = {
        {"cancelled", QString(), QString(), "Tavrel", "/start", false},
        {"nobody opens it", file("notes.xyz", "text"), "Load failed|No module supports this format.", "Tavrel",
         theFolder, false},
        {"the image reader fails", file("broken.png", "not a picture"),
         "Load failed|Cannot load media. Controler reported: \nFile read error", "Tavrel", theFolder, false},
        {"its component fails", file("clip.avi"),
         "Load failed|Cannot load media. Controler reported: \nFile open error.", "Tavrel", theFolder, false},
        {"loaded", image, QString(), "Tavrel [five by three.png]", theFolder, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        VnAppSettings::theLastImageDirectory = QStringLiteral("/start");
        prompt.theAsked.clear();
        // Leaving the answers empty makes the fake cancel the dialog.
        if (!c.theChosen.isEmpty())
            prompt.theFileAnswers = {c.theChosen};
        AppTest::toolLog().clear();
        // A saved document skips the "Load anyway?" question, so theAsked holds only the outcome's
        // own message.
        VnSFKernelData::getInstance()->setSavedState(true);
        load();
        EXPECT_EQ(prompt.theAsked, c.theMessage.isEmpty() ? QStringList() : QStringList{c.theMessage});
        EXPECT_EQ(theWindow->windowTitle(), c.theTitle);
        EXPECT_EQ(VnAppSettings::theLastImageDirectory, c.theLastFolder);
        // 1 means the TestStep from SetUp is still there; 0 means the load emptied the undo stack.
        EXPECT_EQ(theWindow->getUndoStack()->count(), c.theReset ? 0 : 1);
        EXPECT_EQ(AppTest::toolLog().contains(QStringLiteral("resetObjectsPos")), c.theReset);
        if (c.theReset) {
            EXPECT_TRUE(VnSFKernelData::getInstance()->isSavedState());
            EXPECT_EQ(VnSFKernelData::getInstance()->getCurrentImageSize(), QSize(5, 3));
            // Nothing to save: closing asks nothing.
            prompt.theAsked.clear();
            // close() only asks a question when there are unsaved changes, so an empty theAsked
            // proves the loaded image counts as saved.
            theWindow->show();
            EXPECT_TRUE(theWindow->close());
            EXPECT_TRUE(prompt.theAsked.isEmpty());
        }
        // Whatever the outcome the document holds an image, which can be saved and exported.
        for (const char* name : {"theSavePhotoAction", "theExportPhotoAction"})
            EXPECT_TRUE(theWindow->findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
        EXPECT_FALSE(theWindow->findChild<QAction*>(QStringLiteral("thePrintAction"))->isEnabled());
    }
}

// With unsaved changes, answering No ends the command before any dialog opens, so no component
// gets a request. Yes then lets the dialog and the load go ahead.
TEST_F(MediaCommands, unsavedChangesAskFirstAndNoOpensNoDialog)
{
    VnSFKernelData::getInstance()->setSavedState(false);
    prompt.theAnswers = {QMessageBox::No};
    load();
    EXPECT_EQ(prompt.theAsked, QStringList{QStringLiteral("Warning|Current image hasn't been saved. Load anyway?")});
    EXPECT_TRUE(prompt.theFileDialogs.isEmpty());
    EXPECT_TRUE(theClips.theRequests.isEmpty());

    prompt.theAnswers = {QMessageBox::Yes};
    prompt.theFileAnswers = {file("clip.avi")};
    load();
    EXPECT_EQ(prompt.theFileDialogs.size(), 1);
    // The component gets the chosen path converted to native separators.
    EXPECT_EQ(theClips.theRequests, QStringList{QDir::toNativeSeparators(QDir(theFolder).filePath("clip.avi"))});
}

} // namespace
