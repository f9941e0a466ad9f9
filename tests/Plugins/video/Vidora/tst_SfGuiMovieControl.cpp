/*
 * Drives the clip player panel against a scripted player on a document fixture that has a kernel,
 * document, view and undo stack, using a manual clock for its timeouts. Clips and metadata files
 * enter through the signal centre's media-load request, the same path "Load Image" takes, and the
 * panel answers with calls on the player and with kernel commands. The scripted player logs each
 * call as text, which takeCalls hands back and then clears; its frame reports are posted events
 * that reach the panel only when deliver() sends them. Most tests therefore load a clip, act on a
 * button, the spin box, the slider or the undo stack, deliver the report, and then compare the
 * player's calls, the recorded commands and the shown frame. The metadata tests write files into
 * the test folder and check which clip, calibration, zoom and objects a load takes from them.
 */
#include "DocumentFixture.h"
#include "PlayerTestSupport.h"
#include "SfGuiMovieControl.h"
#include "ViewTestSupport.h"
#include "VnClipMetadata.h"
#include "VnImageMetadata.h"
#include "VnSFKernelCommands.h"

#include <QApplication>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QProgressDialog>
#include <QTimer>

#include <cmath>

using namespace DocTest;
using PlayerTest::ScriptedMovie;

namespace {

// The panel with a scripted player on the document fixture (kernel, document, view, undo stack).
class MovieControlTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The panel is given the fixture's window, the scripted player and the manual clock, so a
        // test can pass a timeout by advancing the clock.
        thePanel = std::make_unique<SfGuiMovieControl>(nullptr, theWindow.get(), &theMovie, theClock);
        // Connected to the undo stack, the panel records a "Change frame" each time the clip comes
        // to rest.
        thePanel->connectToKernel(&theStack);
        thePanel->setScEditor(theView);
        thePanel->show();
    }

    void TearDown() override
    {
        // The panel goes first, while the kernel, window and stack it points into still exist.
        thePanel.reset();
        DocumentTest::TearDown();
    }

    // An empty file in the test folder (the scripted player needs the file to exist).
    QString file(const QString& aName)
    {
        // Opening for writing creates the file, or empties one already there; the QFile closes it
        // when it goes out of scope.
        QFile touch(path(aName));
        EXPECT_TRUE(touch.open(QIODevice::WriteOnly));
        return path(aName);
    }

    QString writeMetadata(const QString& aName, const QByteArray& aText)
    {
        EXPECT_TRUE(ClipFixtures::writeText(path(aName), aText));
        return path(aName);
    }

    // Emits the media-load request as "Load Image" does; the handled flag.
    bool request(const QString& aPath, bool anActivate = true, VnAppError* anErr = nullptr)
    {
        // handled starts false, so the result is true only if some handler claimed the request.
        bool handled = false;
        VnAppError error;
        center()->emitSignalMediaLoadRequest(aPath, anActivate, handled, error);
        if (anErr)
            *anErr = error;
        return handled;
    }

    // A loaded, activated clip at rest at frame 0, with the calls of the load forgotten.
    void load()
    {
        ASSERT_TRUE(request(file("clip.avi")));
        // What the load leaves behind is one "Change frame" on the stack and the clip at rest at
        // frame 0.
        theMovie.takeCalls();
    }

    // A metadata document for "clip.avi" (written beside it) with two rectangles, "first" and
    // "second", in the form the image packet writes objects.
    QDomDocument objectsPacket()
    {
        // The clip file has to exist because the metadata names it when the packet is loaded.
        file("clip.avi");
        // The rectangles are placed in the document so that VnImageMetadata::code() writes them
        // into the packet.
        rectTool()->addObject(1, QRect(1, 1, 2, 2), Qt::red, true, "first");
        rectTool()->addObject(2, QRect(2, 2, 2, 2), Qt::blue, true, "second");
        QDomDocument packet;
        EXPECT_TRUE(packet.setContent(VnImageMetadata::code()));
        // A bare file name here is looked up beside the metadata file at load time.
        packet.documentElement().firstChildElement("Common").setAttribute("Media", "clip.avi");
        return packet;
    }

    // Delivers the player's posted reports.
    void deliver() { QCoreApplication::sendPostedEvents(&theMovie); }

    // Works only once the kernel holds an image; it reads which scripted frame that image shows.
    int mainImageFrame() const { return ScriptedMovie::frameShown(*kd()->getImage()); }

    QStringList commands() const
    {
        QStringList texts;
        for (int i = 0; i < theStack.count(); ++i)
            texts << theStack.command(i)->text();
        return texts;
    }

    // The time-code items on the canvas (text first, then halo); empty when there are none.
    QList<QGraphicsSimpleTextItem*> timeCodeItems() const
    {
        QList<QGraphicsSimpleTextItem*> found;
        for (QGraphicsItem* item : theDoc->getCanvas()->items()) {
            if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item))
                found << text;
        }
        // Sorted by descending z value, so the item drawn on top comes first.
        std::sort(found.begin(), found.end(), [](auto* a, auto* b) { return a->zValue() > b->zValue(); });
        return found;
    }

    ScriptedMovie theMovie;
    std::shared_ptr<ViewTest::ManualClock> theClock = std::make_shared<ViewTest::ManualClock>();
    std::unique_ptr<SfGuiMovieControl> thePanel;
};

TEST_F(MovieControlTest, NamesItsFileKinds)
{
    struct Case
    {
        const char* theName;
        QMap<QString, QStringList> theBefore;
        QMap<QString, QStringList> theAfter;
    };
    const QStringList clips = {"avi", "mpg", "mkv", "mov"};
    const Case cases[] = {
        {"empty", {}, {{"Video", clips}, {"Video metadata", {"tdmx"}}}},
        {"video listed by another",
         {{"Video", {"wmv"}}},
         {{"Video", QStringList{"wmv"} + clips}, {"Video metadata", {"tdmx"}}}},
        {"metadata replaced", {{"Video metadata", {"xyz", "abc"}}}, {{"Video", clips}, {"Video metadata", {"tdmx"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        QMap<QString, QStringList> map = c.theBefore;
        // The slot merges into the map: it adds its clip kinds to a Video list that is already
        // there and replaces any Video metadata list, as the three cases show.
        thePanel->slotGetLoadExtensions(map);
        EXPECT_EQ(map, c.theAfter);
    }
    // Through the signal centre the document's images come along.
    QMap<QString, QStringList> all;
    // Through the signal centre every handler fills the same map, so the document's own Images
    // kind appears beside the panel's.
    center()->emitSignalGetLoadExtensions(all);
    EXPECT_EQ(all.value("Video"), clips);
    EXPECT_TRUE(all.contains("Images"));
}

TEST_F(MovieControlTest, AnswersRequestsForClipsOnly)
{
    struct Case
    {
        const char* theFile;
        bool theAlreadyHandled;
        bool theActivate;
        bool theHandled;
        QStringList theCalls;
    };
    const Case cases[] = {
        {"taken.avi", true, true, true, {}},
        {"UPPER.AVI", false, true, true, {"setMovieFile(UPPER.AVI,false)", "activateMovie()"}},
        {"Mixed.MkV", false, true, true, {"deactivateMovie()", "setMovieFile(Mixed.MkV,false)", "activateMovie()"}},
        {"other.wmv", false, true, false, {}},
        {"quiet.mov", false, false, true, {"deactivateMovie()", "setMovieFile(quiet.mov,false)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theFile);
        KernelFixtures::SignalRecorder recorder(center());
        // Starting with handled set to true stands for another component having already taken the
        // request.
        bool handled = c.theAlreadyHandled;
        // A record with content shows whether the panel overwrote it.
        VnAppError error(VnAppError::CatGeneral, 7, 7, nullptr, "before()", "test", "kept");
        center()->emitSignalMediaLoadRequest(file(c.theFile), c.theActivate, handled, error);
        EXPECT_EQ(handled, c.theHandled);
        // Extensions are matched regardless of case. The first clip opens with no deactivate call
        // because nothing is open yet; each later one closes the previous clip first. ".wmv" is
        // refused outright, and with activation off no activateMovie() call follows.
        EXPECT_EQ(theMovie.takeCalls(), c.theCalls);
        // A request that another component took, or that is not for a clip, leaves its error record
        // alone (the document's reason for refusing an image).
        EXPECT_EQ(error.isError(), !c.theHandled || c.theAlreadyHandled);
        const QStringList emitted = recorder.takeBareNames();
        const bool announced = emitted.contains("signalNewMediaReady") || emitted.contains("signalMediaLoaded");
        // "quiet.mov" is loaded without activation, so neither announcement goes out.
        EXPECT_EQ(announced, c.theHandled && !c.theAlreadyHandled && c.theActivate);
        if (c.theHandled && !c.theAlreadyHandled) {
            EXPECT_TRUE(thePanel->isEnabled());
        }
    }
}

TEST_F(MovieControlTest, LoadingAClipAnnouncesItAndRestsAtFrameZero)
{
    // What the previous media left: an image, a frame, unsaved changes, a disabled panel.
    install(makeImage(5, 5, Qt::white));
    // Applied with redo() rather than pushed, so the frame changes while the stack stays empty.
    CmdChangeFrame(7).redo();
    kd()->setSavedState(false);
    thePanel->setEnabled(false);

    KernelFixtures::SignalRecorder recorder(center());
    ASSERT_TRUE(request(file("clip.avi")));
    const QStringList interesting = {"signalNewMediaReady",  "signalFrameChanged",      "signalFrameArrived",
                                     "signalFrameReadyStop", "signalFrameReadyPlayout", "signalMediaLoaded"};
    QStringList seen;
    for (const QString& name : recorder.takeNames()) {
        const QString bare = name.section(QLatin1Char('('), 0, 0);
        // Frame signals keep their argument so the frame they carry is checked; the other signals
        // are compared by bare name.
        if (interesting.contains(bare))
            seen << (bare.startsWith("signalFrame") ? name : bare);
    }
    EXPECT_EQ(seen, QStringList({"signalNewMediaReady", "signalFrameChanged(0)", "signalFrameArrived(0)",
                                 "signalFrameReadyStop(0)", "signalMediaLoaded"}));
    EXPECT_EQ(kd()->getMediaInfo().getMediaFilePath(), path("clip.avi"));
    EXPECT_EQ(kd()->getMediaInfo().getFrameCount(), 20);
    EXPECT_EQ(kd()->getCurrentFrame(), 0u);
    EXPECT_EQ(mainImageFrame(), 0);
    // A freshly loaded clip counts as saved, even though the previous media had unsaved changes.
    EXPECT_TRUE(kd()->isSavedState());
    // The load records exactly one frame change; the later tests count their commands starting
    // from it.
    EXPECT_EQ(commands(), QStringList({"Change frame"}));
    // The canvas takes on the scripted clip's 8×6 frame size.
    EXPECT_EQ(theDoc->getCanvas()->size(), QSize(8, 6));
    // The 20 frames run from 0 to 19, so both controls top out at 19.
    EXPECT_EQ(thePanel->theSlFramePos->maximum(), 19);
    EXPECT_EQ(thePanel->theSbFrame->maximum(), 19);
    EXPECT_TRUE(thePanel->isEnabled());
    ASSERT_EQ(timeCodeItems().size(), 2);
    EXPECT_FALSE(timeCodeItems()[0]->isVisible()) << "the time code waits for its switch";

    // Other media closes the clip and disables the panel.
    install(makeImage(5, 5, Qt::white));
    // Installing an image closes the clip, disables the panel, removes the time-code items and
    // resets the slider range.
    EXPECT_FALSE(thePanel->isEnabled());
    EXPECT_TRUE(theMovie.takeCalls().contains("deactivateMovie()"));
    EXPECT_TRUE(timeCodeItems().isEmpty());
    EXPECT_EQ(thePanel->theSlFramePos->maximum(), 0);
}

TEST_F(MovieControlTest, AFailedOpenReportsThePlayersRecord)
{
    load();
    // theCodes maps a player method to the code it returns; a nonzero code makes that call fail.
    theMovie.theCodes["setMovieFile"] = 1;
    VnAppError error;
    // The request still counts as handled, and the player's sub-code 1 comes back in the error
    // record.
    EXPECT_TRUE(request(file("broken.avi"), true, &error));
    EXPECT_EQ(error.getSubCode(), 1);
    EXPECT_EQ(error.getMessage(), "DirectShow error");
    EXPECT_EQ(theMovie.takeCalls(), QStringList({"deactivateMovie()", "setMovieFile(broken.avi,false)"}))
        << "the previous clip is closed first";
}

TEST_F(MovieControlTest, AClipKeepsTheFilterChainMetadataClearsIt)
{
    file("clip.avi");
    ASSERT_TRUE(filterManipulator(kFilterTypeA)->createFilter(0));
    ASSERT_TRUE(request(path("clip.avi")));
    // Opening a clip keeps the filter made before it, while loading metadata clears the chain.
    EXPECT_EQ(chain().size(), 1);
    const QString metadata =
        writeMetadata("clip.tdmx", "<Tavrel_data><Common Media=\"" + path("clip.avi").toUtf8() + "\"/></Tavrel_data>");
    ASSERT_TRUE(request(metadata));
    EXPECT_TRUE(chain().isEmpty());
}

TEST_F(MovieControlTest, OneFrameChangePerStopNoneWhilePlaying)
{
    load();
    QSignalSpy playout(center(), &VnSFSignalCenter::signalFrameReadyPlayout);
    QSignalSpy stopped(center(), &VnSFSignalCenter::signalFrameReadyStop);
    QSignalSpy started(center(), &VnSFSignalCenter::signalPlayoutStarted);
    QTest::mouseClick(thePanel->theTBPlay, Qt::LeftButton);
    EXPECT_EQ(theMovie.takeCalls(), QStringList({"playFwd()"}));
    ASSERT_EQ(started.count(), 1);
    // Each delivered playback frame is shown and announced as playout, but nothing goes on the
    // undo stack.
    for (int frame = 1; frame <= 5; ++frame)
        theMovie.deliver(frame);
    EXPECT_EQ(playout.count(), 5);
    EXPECT_EQ(mainImageFrame(), 5);
    EXPECT_EQ(commands(), QStringList({"Change frame"})) << "nothing recorded while playing";
    EXPECT_EQ(thePanel->theSlFramePos->value(), 5) << "the plain preview follows the player";

    QTest::mouseClick(thePanel->theTBStop, Qt::LeftButton);
    // The stop report arrives as a posted event; only when it is delivered is the one "Change
    // frame" for frame 5 recorded.
    deliver();
    EXPECT_EQ(commands(), QStringList({"Change frame", "Change frame"}));
    EXPECT_EQ(kd()->getCurrentFrame(), 5u);
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.first().first().toLongLong(), 5);
}

TEST_F(MovieControlTest, UndoAndRedoSeekWithoutRecording)
{
    load();
    QTest::mouseClick(thePanel->theTBEnd, Qt::LeftButton);
    deliver();
    ASSERT_EQ(commands().size(), 2);
    ASSERT_EQ(kd()->getCurrentFrame(), 19u);
    theMovie.takeCalls();

    QSignalSpy stopped(center(), &VnSFSignalCenter::signalFrameReadyStop);
    theStack.undo();
    // Undo seeks the player straight away, and the report it brings back must not push a command:
    // the count stays at 2 and the index moves to 1.
    EXPECT_EQ(theMovie.takeCalls(), QStringList({"goToFrame(0)"}));
    deliver();
    EXPECT_EQ(theStack.count(), 2);
    EXPECT_EQ(theStack.index(), 1);
    EXPECT_EQ(mainImageFrame(), 0);
    theStack.redo();
    deliver();
    EXPECT_EQ(theStack.count(), 2);
    EXPECT_EQ(mainImageFrame(), 19);
    ASSERT_EQ(stopped.count(), 2);
    EXPECT_EQ(stopped.last().first().toLongLong(), 19);
}

TEST_F(MovieControlTest, AChangeToTheRestingFrameIsAppliedAtOnce)
{
    load();
    // A spin box value seeks the player, and the delivered report leaves the clip resting at frame
    // 7.
    thePanel->theSbFrame->setValue(7);
    deliver();
    ASSERT_EQ(theMovie.getPosition(), 7);
    theMovie.takeCalls();

    // Another component (a tracking run) moves the kernel to the frame the clip rests on.
    QSignalSpy stopped(center(), &VnSFSignalCenter::signalFrameReadyStop);
    QSignalSpy playout(center(), &VnSFSignalCenter::signalFrameReadyPlayout);
    // A change to the frame the clip already rests on is applied at once with a stop signal, since
    // a seek there would bring no report.
    theStack.push(new CmdChangeFrame(7));
    EXPECT_TRUE(theMovie.takeCalls().isEmpty()) << "no seek: the player would not report it";
    EXPECT_EQ(stopped.count(), 1);
    // The next playback frame is shown as one, not taken for the awaited report.
    const int recorded = theStack.count();
    QTest::mouseClick(thePanel->theTBPlay, Qt::LeftButton);
    // Frame 8 arrives during playback; it must count as playout, not as the report of the frame
    // change.
    theMovie.deliver(8);
    EXPECT_EQ(playout.count(), 1);
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(theStack.count(), recorded);

    // A seek that fails reports nothing; the next report is recorded as a stop again.
    theMovie.theCodes["goToFrame"] = 9;
    theStack.push(new CmdChangeFrame(3));
    theMovie.theCodes.clear();
    QTest::mouseClick(thePanel->theTBStop, Qt::LeftButton);
    deliver();
    EXPECT_EQ(theStack.count(), recorded + 2);
}

TEST_F(MovieControlTest, TheSliderFollowsThePreviewStyle)
{
    struct Case
    {
        PreviewStyle theStyle;
        int theAtReport; // slider and spin box when the player reports frame 9
    };
    // With the segmented preview the processed frame moves them, else the player's report.
    const Case cases[] = {{PreviewPlain, 9}, {PreviewOverlay, 9}, {PreviewSegmented, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.theStyle));
        load();
        ASSERT_EQ(thePanel->theSlFramePos->value(), 0);
        CmdChangePreviewSettings(c.theStyle, Qt::red).redo();
        // The test seeks the player directly, bypassing the panel, so the only call logged is this
        // one.
        ASSERT_EQ(theMovie.goToFrame(9), 0);
        deliver();
        EXPECT_EQ(thePanel->theSlFramePos->value(), c.theAtReport);
        EXPECT_EQ(thePanel->theSbFrame->value(), c.theAtReport);
        center()->emitSignalProcessedFrameReady(9);
        EXPECT_EQ(thePanel->theSlFramePos->value(), 9);
        EXPECT_EQ(thePanel->theSbFrame->value(), 9);
        EXPECT_EQ(theMovie.takeCalls(), QStringList({"goToFrame(9)"})) << "showing the position seeks nothing";
        // Back to the plain preview, so the next case's load starts from the same style.
        CmdChangePreviewSettings(PreviewPlain, Qt::red).redo();
    }
}

TEST_F(MovieControlTest, TimeCodes)
{
    struct Case
    {
        qint64 theFrame;
        double theFps;
        const char* theText;
    };
    // At 25 fps, frame 161 is 6 whole seconds plus 11 frames, and 91528 frames are 3661 seconds
    // plus 3 frames. At 30000/1001 fps, frame 1800 is 60.06 seconds: one minute, plus 1.8 frames
    // that show as 1. A zero, negative or NaN rate gives dashes.
    const Case cases[] = {
        {161, 25.0, "00:00:06:11"},
        {0, 25.0, "00:00:00:00"},
        {25 * 3600 + 25 * 61 + 3, 25.0, "01:01:01:03"},
        {161, 30000.0 / 1001.0, "00:00:05:11"},
        {1800, 30000.0 / 1001.0, "00:01:00:01"},
        {161, 0.0, "--:--:--:--"},
        {161, -25.0, "--:--:--:--"},
        {161, std::nan(""), "--:--:--:--"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theText);
        EXPECT_EQ(SfGuiMovieControl::timeCode(c.theFrame, c.theFps), QLatin1String(c.theText));
    }
}

TEST_F(MovieControlTest, TheTimeCodeShowsOnlyWithItsSwitch)
{
    // A rate of 0 makes the time code show dashes.
    theMovie.theFps = 0.0;
    load();
    const QList<QGraphicsSimpleTextItem*> items = timeCodeItems();
    ASSERT_EQ(items.size(), 2);
    // The text is black over a white copy that serves as its halo.
    EXPECT_EQ(items[0]->brush().color(), QColor(Qt::black));
    EXPECT_EQ(items[1]->brush().color(), QColor(Qt::white));
    QTest::mouseClick(thePanel->theTbTCode, Qt::LeftButton);
    ASSERT_TRUE(thePanel->theTbTCode->isChecked());
    EXPECT_TRUE(items[0]->isVisible() && items[1]->isVisible());
    thePanel->theSbFrame->setValue(4);
    deliver();
    EXPECT_EQ(items[0]->text(), "--:--:--:--") << "a clip without a rate";
    EXPECT_EQ(items[1]->text(), items[0]->text());
    // Lower right corner of the image, the white copy one pixel up and left.
    const QRectF text = items[0]->sceneBoundingRect();
    // The text's right and bottom edges lie at 8 − 9 and 6 − 9, that is, 9 units in from the right
    // and bottom of the 8×6 image.
    EXPECT_DOUBLE_EQ(text.right(), 8 - 9);
    EXPECT_DOUBLE_EQ(text.bottom(), 6 - 9);
    EXPECT_EQ(items[1]->sceneBoundingRect().topLeft(), text.topLeft() - QPointF(1, 1));
    QTest::mouseClick(thePanel->theTbTCode, Qt::LeftButton);
    EXPECT_FALSE(items[0]->isVisible());

    // The switch is turned on again so the check below shows that the new clip is what turns it
    // off.
    QTest::mouseClick(thePanel->theTbTCode, Qt::LeftButton);
    ASSERT_TRUE(request(file("next.avi")));
    EXPECT_FALSE(thePanel->theTbTCode->isChecked()) << "a new clip unchecks the switch";
    ASSERT_EQ(timeCodeItems().size(), 2);
    EXPECT_FALSE(timeCodeItems()[0]->isVisible());
}

TEST_F(MovieControlTest, PlayAtTheEndRewindsFirst)
{
    load();
    QTest::mouseClick(thePanel->theTBEnd, Qt::LeftButton);
    deliver();
    theMovie.takeCalls();
    const int recorded = theStack.count();
    QTest::mouseClick(thePanel->theTBPlay, Qt::LeftButton);
    // At the last frame, Play first rewinds to the start and then plays.
    EXPECT_EQ(theMovie.takeCalls(), QStringList({"goToStart()", "playFwd()"}));
    // No deliver() is needed here: the panel waits for the rewind's report on its own and records
    // it before playing.
    EXPECT_EQ(theStack.count(), recorded + 1) << "the rewind comes to rest before the play";
    EXPECT_EQ(kd()->getCurrentFrame(), 0u);
}

TEST_F(MovieControlTest, ARewindThatFailsOrNeverArrivesEndsThePlay)
{
    struct Case
    {
        const char* theName;
        int theCode;
        bool theReports;
    };
    const Case cases[] = {{"refused", 9, true}, {"no report", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        load();
        QTest::mouseClick(thePanel->theTBEnd, Qt::LeftButton);
        deliver();
        theMovie.takeCalls();
        // In the first case the rewind is refused with code 9; in the second it succeeds but never
        // reports.
        theMovie.theCodes["goToStart"] = c.theCode;
        theMovie.theReports = c.theReports;
        // The time-out passes while the panel waits.
        QTimer::singleShot(0, [&] { theClock->advance(SfGuiMovieControl::kRewindTimeoutMs); });
        QTest::mouseClick(thePanel->theTBPlay, Qt::LeftButton);
        EXPECT_EQ(theMovie.takeCalls(), QStringList({"goToStart()"}));
        // Whether the rewind failed or timed out, playFwd is never called.
        EXPECT_FALSE(theMovie.isPlaying());
        theMovie.theCodes.clear();
        theMovie.theReports = true;
        // The player is restored and pending events are drained, so the next case starts from
        // rest.
        QCoreApplication::processEvents();
    }
}

TEST_F(MovieControlTest, ControlsDriveThePlayer)
{
    load();
    struct Case
    {
        const char* theName;
        std::function<void()> theAction;
        QStringList theCalls;
    };
    const Case cases[] = {
        {"forward", [&] { QTest::mouseClick(thePanel->theTBStepFwd, Qt::LeftButton); }, {"stepFwd()"}},
        {"back", [&] { QTest::mouseClick(thePanel->theTBStepBack, Qt::LeftButton); }, {"stepBack()"}},
        {"start", [&] { QTest::mouseClick(thePanel->theTBStart, Qt::LeftButton); }, {"goToStart()"}},
        {"stop", [&] { QTest::mouseClick(thePanel->theTBStop, Qt::LeftButton); }, {"stop()"}},
        {"spin box", [&] { thePanel->theSbFrame->setValue(12); }, {"goToFrame(12)"}},
        {"slider", [&] { thePanel->theSlFramePos->setValue(3); }, {"goToFrame(3)"}},
        {"press on the image", [&] { center()->emitSignalCanvasEditorPresssed(); }, {"stop()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        c.theAction();
        EXPECT_EQ(theMovie.takeCalls(), c.theCalls);
        // Delivering each report lets the next action start from a clip at rest.
        deliver();
    }
    // The buttons show the kernel's images.
    EXPECT_FALSE(thePanel->theTBPlay->icon().pixmap(16, 16, QIcon::Normal).isNull());
    EXPECT_FALSE(thePanel->theTBPlay->icon().pixmap(16, 16, QIcon::Disabled).isNull());
}

// --- clip metadata files ---------------------------------------------------------------------------

TEST_F(MovieControlTest, MetadataNamesItsClip)
{
    const QString elsewhere = file("elsewhere.avi");
    QDir().mkpath(path("meta"));
    struct Case
    {
        const char* theName;
        QByteArray theText;
        QString theClip;
    };
    // A Media path that exists is taken as it stands. A missing path, including one written with
    // backslashes, gives way to its file name beside the metadata folder. With no Common element
    // or unreadable XML, the result is the folder with an empty name.
    const Case cases[] = {
        {"existing anywhere", "<d><Common Media=\"" + elsewhere.toUtf8() + "\"/></d>", elsewhere},
        {"missing, by name beside", "<d><Common Media=\"/gone/clips/cells.avi\"/></d>", path("meta") + "/cells.avi"},
        {"written on Windows", "<d><Common Media=\"C:\\clips\\cells.avi\"/></d>", path("meta") + "/cells.avi"},
        {"no Common", "<d><Objects/></d>", path("meta") + "/"},
        {"not XML", "<d><Common Media=", path("meta") + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        QDomDocument document;
        // The result of parse is ignored, so a failed parse still hands on a document to
        // findClipPath.
        VnClipMetadata::parse(QString::fromUtf8(c.theText), document);
        EXPECT_EQ(thePanel->findClipPath(document, path("meta")), c.theClip);
    }
}

TEST_F(MovieControlTest, MetadataThatCannotBeReadIsReported)
{
    // Zoom 3 acts as a marker: any metadata that got read would replace it.
    kd()->setCurrentZoom(3.0);
    // A folder named like a metadata file cannot be opened as one, so it gives the same error as a
    // missing file.
    QDir().mkpath(path("folder.tdmx"));
    struct Case
    {
        QString theFile;
        const char* theMessage;
        QStringList theCalls;
    };
    const Case cases[] = {
        {path("missing.tdmx"), "File open error.", {}},
        {path("folder.tdmx"), "File open error.", {}},
        // Not well-formed: no clip can be found, the player's record tells.
        {writeMetadata("bad.tdmx", "<Tavrel_data><Common Media=\"x.avi\" Zoom=\"2\"></Tavrel_data>"),
         "File not found",
         {"setMovieFile(,false)"}},
        // Nested beyond reason: read as not well-formed.
        {writeMetadata("deep.tdmx", QByteArray("<a>").repeated(200) + QByteArray("</a>").repeated(200)),
         "File not found",
         {"setMovieFile(,false)"}},
        // Larger than any clip's key frames need, or naming a calibration no calibration can have:
        // refused before a clip is opened.
        {writeMetadata("large.tdmx", "<Tavrel_data><Common Media=\"x.avi\" Zoom=\"2\"/></Tavrel_data>" +
                                         QByteArray(VnClipMetadata::kMaxFileSize, ' ')),
         "File too large.",
         {}},
        {writeMetadata("name.tdmx", "<Tavrel_data><Common Media=\"x.avi\" Zoom=\"2\" Calibration=\"" +
                                        QByteArray(VnCalibData::kMaxTextLength + 1, 'n') +
                                        "\" Unit=\"um\" CalibFrW=\"645\"/></Tavrel_data>"),
         "Calibration name or unit too long.",
         {}},
        {writeMetadata("unit.tdmx", "<Tavrel_data><Common Media=\"x.avi\" Calibration=\"10x\" Unit=\"" +
                                        QByteArray(VnCalibData::kMaxTextLength + 1, 'u') +
                                        "\" CalibFrW=\"645\"/></Tavrel_data>"),
         "Calibration name or unit too long.",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theFile.toStdString());
        VnAppError error;
        EXPECT_TRUE(request(c.theFile, true, &error));
        EXPECT_EQ(error.getMessage(), QLatin1String(c.theMessage));
        EXPECT_EQ(theMovie.takeCalls(), c.theCalls);
        if (QLatin1String(c.theMessage) == QLatin1String("File open error.")) {
            // An open error comes from the panel itself, not from the player: general category,
            // code 0, sub-code −1, and the load request named as the operation.
            EXPECT_EQ(error.getCategory(), VnAppError::CatGeneral);
            EXPECT_EQ(error.getCode(), 0);
            EXPECT_EQ(error.getSubCode(), -1);
            EXPECT_EQ(error.getOperation(), "slotMediaLoadRequest()");
            EXPECT_TRUE(error.errMsg(true, false).contains("SfGuiMoveControl"));
        }
        EXPECT_DOUBLE_EQ(kd()->getCurrentZoom(), 3.0) << "nothing of the metadata is read";
    }
}

TEST_F(MovieControlTest, MetadataChoosesTheCalibration)
{
    struct Case
    {
        const char* theName;
        QByteArray theCommon;
        QString theCurrent;
        double theScale;      // of the current calibration
        int theCalibrations;  // stored afterwards
        QStringList theStack; // commands pushed
    };
    const Case cases[] = {
        {"same name, unit and scale to a thousandth",
         "<Common Calibration=\"10x\" Unit=\"um\" CalibFrW=\"645.0009\"/>",
         "10x",
         645.0,
         2,
         {"Select calibration"}},
        // The kernel keeps a stored calibration when one of the same name is created.
        // The clip's own calibration beside the user's of that name, never the user's in its place.
        {"same name, other scale",
         "<Common Calibration=\"10x\" Unit=\"um\" CalibFrW=\"500\"/>",
         "10x (2)",
         500.0,
         3,
         {"Create calibration", "Select calibration"}},
        {"new name",
         "<Common Calibration=\"40x\" Unit=\"um\" CalibFrW=\"160\"/>",
         "40x",
         160.0,
         3,
         {"Create calibration", "Select calibration"}},
        {"scale 0", "<Common Calibration=\"40x\" Unit=\"um\" CalibFrW=\"0\"/>", "", 0.0, 2, {}},
        // Scales that would make every measurement NaN are no scale.
        {"scale not a number", "<Common Calibration=\"40x\" Unit=\"um\" CalibFrW=\"nan\"/>", "", 0.0, 2, {}},
        {"scale infinite", "<Common Calibration=\"40x\" Unit=\"um\" CalibFrW=\"-inf\"/>", "", 0.0, 2, {}},
        {"scale negative", "<Common Calibration=\"40x\" Unit=\"um\" CalibFrW=\"-645\"/>", "", 0.0, 2, {}},
        {"scale too large", "<Common Calibration=\"40x\" Unit=\"um\" CalibFrW=\"1e308\"/>", "", 0.0, 2, {}},
        {"empty unit", "<Common Calibration=\"40x\" Unit=\"\" CalibFrW=\"160\"/>", "", 0.0, 2, {}},
        {"no Common", "", "", 0.0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        // Each case starts from an empty stack, no current calibration, and exactly "10x" (645 um)
        // and "20x" (322.5 um), created directly so that nothing is recorded.
        theStack.clear();
        CmdCurrentCalibration(QString()).redo();
        for (const QString& name : kd()->getCalibrations().keys())
            CmdRemoveCalibration(name).redo();
        CmdCreateCalibration("10x", VnCalibData(645.0, "um", 0.0)).redo();
        CmdCreateCalibration("20x", VnCalibData(322.5, "um", 0.0)).redo();
        QDomDocument document;
        ASSERT_TRUE(
            VnClipMetadata::parse("<Tavrel_data>" + QString::fromUtf8(c.theCommon) + "</Tavrel_data>", document));
        thePanel->loadMetadataDocument(document);
        // The name is passed by reference to getCurrentCalibData.
        QString name = QLatin1String("");
        const VnCalibData current = kd()->getCurrentCalibData(name);
        // 645.0009 lies within a thousandth of 645, so the stored "10x" is selected. 500 differs,
        // so a new calibration is created beside it as "10x (2)". A zero, NaN, infinite, negative
        // or huge scale, an empty unit or a missing Common element leaves no calibration selected
        // and pushes nothing.
        EXPECT_EQ(kd()->getCurrentCalibName(), c.theCurrent);
        if (!c.theCurrent.isEmpty()) {
            EXPECT_DOUBLE_EQ(current.theScale, c.theScale);
        }
        EXPECT_EQ(kd()->getCalibrations().size(), c.theCalibrations);
        EXPECT_EQ(commands(), c.theStack);
    }
}

TEST_F(MovieControlTest, MetadataZoomIsChecked)
{
    struct Case
    {
        const char* theText;
        double theZoom;
    };
    // The values accepted here run from 0.05 to 32; zero, negatives, infinities, NaN, 1e9, 1e−300,
    // text and an empty string all fall back to 1.0.
    const Case cases[] = {{"2.5", 2.5}, {"32", 32.0}, {"0.05", 0.05}, {"0", 1.0}, {"-2", 1.0},    {"inf", 1.0},
                          {"nan", 1.0}, {"1e9", 1.0}, {"abc", 1.0},   {"", 1.0},  {"1e-300", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theText);
        EXPECT_DOUBLE_EQ(VnImageMetadata::checkedZoom(QLatin1String(c.theText)), c.theZoom);
    }
    // Through a load.
    file("clip.avi");
    kd()->setCurrentZoom(2.0);
    // The metadata's NaN zoom replaces the 2.0 set before the load with the fallback of 1.0.
    ASSERT_TRUE(
        request(writeMetadata("zoom.tdmx", "<Tavrel_data><Common Media=\"clip.avi\" Zoom=\"nan\"/></Tavrel_data>")));
    EXPECT_DOUBLE_EQ(kd()->getCurrentZoom(), 1.0);
}

TEST_F(MovieControlTest, MetadataObjectsComeInDocumentOrderWithProgress)
{
    // Among the objects a comment, and a family of a type no tool registered.
    QDomDocument packet = objectsPacket();
    QDomElement root = packet.documentElement();
    QDomElement family = root.firstChildElement("Objects").firstChildElement();
    // The rectangle family is found by its Type attribute.
    while (family.attribute("Type").toInt() != kRectType)
        family = family.nextSiblingElement();
    ASSERT_FALSE(family.isNull());
    // The comment goes right after the family's first object.
    family.insertAfter(packet.createComment("a note"), family.firstChildElement());
    // A family with one object of a type that no tool registered.
    QDomElement unknown = packet.createElement("Family");
    unknown.setAttribute("Type", "4321");
    unknown.appendChild(packet.createElement("Object"));
    root.firstChildElement("Objects").appendChild(unknown);
    const QString metadata = writeMetadata("objects.tdmx", packet.toByteArray());
    theStack.clear();
    theDoc->makeCleanState();
    // No rectangles remain before the load, so the two counted afterwards come from the file.
    ASSERT_EQ(rectTool()->itemCount(), 0);

    QStringList created;
    QMetaObject::Connection watch = QObject::connect(
        center(), &VnSFSignalCenter::signalObjectCreated, [&](int, int, const VnKernelObjectData* aData) {
            QString label;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QProgressDialog*>(widget);
                    dialog && dialog->labelText().endsWith(" objects"))
                    label = dialog->labelText();
            }
            const QString name =
                kd()->getDataDescriptor(kRectType)->getValue(aData->getDefaultKeyframes(), "name").toString();
            created << name + " | " + label;
        });
    ASSERT_TRUE(request(metadata));
    QObject::disconnect(watch);
    // The count covers four entries: the first rectangle, the comment, the second rectangle and
    // the unknown object. The second rectangle is therefore the third, and neither the comment nor
    // the unknown family creates anything.
    EXPECT_EQ(created, QStringList({"first | Loading 1 of 4 objects", "second | Loading 3 of 4 objects"}));
    EXPECT_EQ(rectTool()->itemCount(), 2);
}

TEST_F(MovieControlTest, MetadataProgressShowsOnlyWhenReadingTakesLong)
{
    const QString metadata = writeMetadata("slow.tdmx", objectsPacket().toByteArray());

    auto shownDialog = [] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
                return true;
        }
        return false;
    };
    QList<bool> shown;
    QMetaObject::Connection watch =
        QObject::connect(center(), &VnSFSignalCenter::signalObjectCreated, [&](int, int, const VnKernelObjectData*) {
            shown << shownDialog();
            // Reading the first object takes the whole delay.
            if (shown.size() == 1)
                theClock->advance(SfGuiMovieControl::kProgressDelayMs);
        });
    ASSERT_TRUE(request(metadata));
    QObject::disconnect(watch);
    // The dialog is hidden at the first object and shown at the second.
    EXPECT_EQ(shown, QList<bool>({false, true}));
    EXPECT_FALSE(shownDialog()) << "the dialog goes when the load is done";
}

} // namespace
