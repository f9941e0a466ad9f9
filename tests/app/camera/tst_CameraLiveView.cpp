// The camera panel's live view: frames into the kernel image and onto the panel's canvas, the
// frame rate, the frames it must drop, pause and the end of live view by other media.
#include "CameraPanelSupport.h"

#include "PreviewReadyEvent.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"

#include <QCoreApplication>
#include <QDir>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QTest>

using namespace CameraTest;

namespace {

using CameraLiveView = PanelTest;

// The live-view signals among those the signal centre emitted.
QStringList liveSignals(KernelFixtures::SignalRecorder& aRecorder)
{
    // The tests rely on each call returning only the names emitted since the previous call. The
    // end-of-live-view check below expects just the stop and the size change.
    QStringList kept;
    // Names are matched by prefix, so the arguments in parentheses stay part of each kept entry.
    // Every other signal the centre emits is left out.
    for (const QString& name : aRecorder.takeNames()) {
        if (name.startsWith("signalFrameReadyPlayout") || name.startsWith("signalFrameReadyStop") ||
            name.startsWith("signalCurrentResChangedByCamera"))
            kept << name;
    }
    return kept;
}

TEST_F(CameraLiveView, VideoFramesReplaceTheKernelImageUntilLiveViewEnds)
{
    // In the first case the camera frame is 5 x 3 against an 8 x 6 document. So a size change, old
    // then new, comes before the first playout and only once across two frames. In the second case
    // the sizes match and nothing is announced.
    const struct Case
    {
        const char* what;
        QSize size;
        QStringList onSignals;
    } cases[] = {
        {"another size: announced once, before the first playout",
         QSize(5, 3),
         {"signalCurrentResChangedByCamera(8x6,5x3)", "signalFrameReadyPlayout(0)", "signalFrameReadyPlayout(0)"}},
        {"the document's size", QSize(8, 6), {"signalFrameReadyPlayout(0)", "signalFrameReadyPlayout(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makePanel();
        SfGuiDeviceControler& panel = *thePanel;
        // Resolution code 0, the camera's current one in this setup, delivers frames of the case's
        // size.
        setup(kVideoIndex, [&](VnTestCameraSetup& s) { s.sizeByResolution = {{0, c.size}}; });
        select(kVideo);
        KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());

        // The first click on play switches live view on. While it runs, pause and video capture
        // are usable and the capture settings are locked.
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        ASSERT_TRUE(panel.isLiveVideoOn());
        EXPECT_TRUE(panel.theTbPause->isEnabled());
        EXPECT_TRUE(panel.theTbCaptureVideo->isEnabled());
        EXPECT_FALSE(panel.theGbCapSettings->isEnabled());
        // Each pump brings one frame, so two pumps give the two playouts listed in each case.
        pump(1);
        pump(1);
        EXPECT_TRUE(isRed(kernelImage(), c.size)) << "red arrives as red";
        EXPECT_EQ(liveSignals(recorder), c.onSignals);
        // A rate the driver reports is shown with two decimals. Measured rates in the frame-rate
        // test below are shown without them.
        EXPECT_EQ(theStatus->currentMessage(), "FPS: 25.00");

        // A second click on play toggles live view off. The image shown before live view returns,
        // and the controls flip back.
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        EXPECT_FALSE(panel.isLiveVideoOn());
        EXPECT_TRUE(isStartImage(kernelImage()));
        // The return announcement is sent even in the matching-size case, where it reads
        // (8x6,8x6). This happens although no announcement was sent when live view started.
        const QString back =
            QStringLiteral("signalCurrentResChangedByCamera(%1x%2,8x6)").arg(c.size.width()).arg(c.size.height());
        // The stop signal must come before the size goes back.
        EXPECT_EQ(liveSignals(recorder), (QStringList{"signalFrameReadyStop(0)", back}));
        EXPECT_TRUE(theStatus->currentMessage().isEmpty());
        EXPECT_FALSE(panel.theTbPause->isEnabled());
        EXPECT_FALSE(panel.theTbCaptureVideo->isEnabled());
        EXPECT_TRUE(panel.theGbCapSettings->isEnabled());
        // The panel is rebuilt for each case so that no live state carries over.
        thePanel.reset();
    }
}

TEST_F(CameraLiveView, EveryWayAFrameTravelsArrivesAsTheSameRedPicture)
{
    // All three ways of delivering a frame must give the same red 5 x 3 picture. The raw and
    // image-library forms end with 3 channels and the Qt image with 4.
    const struct Case
    {
        const char* what;
        VnTestCameraSetup::FrameKind kind;
        int channels;
    } cases[] = {
        {"image of the image library", VnTestCameraSetup::FrameImage, 3},
        {"Qt image", VnTestCameraSetup::FrameQImage, 4},
        {"raw rows padded to 4 bytes", VnTestCameraSetup::FrameRaw, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makePanel();
        setup(kVideoIndex, [&](VnTestCameraSetup& s) { s.frameKind = c.kind; });
        select(kVideo);
        QTest::mouseClick(thePanel->theTbPlay, Qt::LeftButton);
        pump(1);
        EXPECT_TRUE(isRed(kernelImage(), QSize(5, 3)));
        EXPECT_EQ(kernelImage()->getChannelNum(), c.channels);
        thePanel.reset();
    }
}

TEST_F(CameraLiveView, AnImageFrameKeepsTheRegionOfInterestOfTheKernelImage)
{
    makePanel();
    select(kVideo);
    QTest::mouseClick(thePanel->theTbPlay, Qt::LeftButton);
    pump(1);
    // The region of interest is set between two frames. The next frame must replace the pixels but
    // leave the region at (1, 1, 3, 2).
    kernelImage()->setQRoi(QRect(1, 1, 3, 2));
    pump(1);
    EXPECT_EQ(kernelImage()->getQRoi(), QRect(1, 1, 3, 2));
}

// A rate of 0 or more comes from the driver and is shown as given. With -1, the rate is measured
// from the clock over at most the last ten frame intervals.
TEST_F(CameraLiveView, FrameRateIsTheDriversOrTheMeanOfTheLastTenIntervals)
{
    const struct Case
    {
        float fps;
        const char* shown;
    } given[] = {{12.5f, "FPS: 12.50"}, {0.0f, "FPS: 0.00"}};
    for (const Case& c : given) {
        SCOPED_TRACE(c.shown);
        makePanel();
        setup(kVideoIndex, [&](VnTestCameraSetup& s) { s.fps = c.fps; });
        select(kVideo);
        QTest::mouseClick(thePanel->theTbPlay, Qt::LeftButton);
        pump(1);
        EXPECT_EQ(theStatus->currentMessage(), c.shown);
        thePanel.reset();
    }

    // Measured: the first interval counts from switching on.
    makePanel();
    setup(kVideoIndex, [](VnTestCameraSetup& s) { s.fps = -1.0f; });
    select(kVideo);
    QTest::mouseClick(thePanel->theTbPlay, Qt::LeftButton);
    pump(1);
    // The first frame arrives at the same clock time as switching on. The interval is 0 ms, and
    // the mean of 0 is taken as 1 ms, giving 1000 frames per second.
    EXPECT_EQ(theStatus->currentMessage(), "FPS: 1000") << "a mean of 0 ms counts as 1 ms";
    theClock->advance(100);
    pump(1);
    // The intervals so far are 0 and 100 ms. Their mean is 50 ms, and 1000 / 50 = 20.
    EXPECT_EQ(theStatus->currentMessage(), "FPS: 20") << "(0 + 100) / 2";
    for (int i = 0; i < 8; ++i) {
        theClock->advance(100);
        pump(1);
    }
    // Ten intervals are now held: 0 plus nine of 100 ms. Their mean is 90 ms, and 1000 / 90 is
    // shown as 11.
    EXPECT_EQ(theStatus->currentMessage(), "FPS: 11") << "(0 + 9 x 100) / 10";
    theClock->advance(100);
    pump(1);
    // The window keeps ten intervals, so the 0 ms one drops out. Ten intervals of 100 ms give 10.
    EXPECT_EQ(theStatus->currentMessage(), "FPS: 10") << "the eleventh interval replaces the first";
}

// Frames already posted when live view ends must be discarded when they arrive. They must not
// reach the kernel image or emit any live signal.
TEST_F(CameraLiveView, FramesArrivingAfterLiveViewEndedAreDropped)
{
    const struct Case
    {
        const char* what;
        std::function<void(SfGuiDeviceControler&)> end;
    } cases[] = {
        {"play switched off", [](SfGuiDeviceControler& p) { QTest::mouseClick(p.theTbPlay, Qt::LeftButton); }},
        {"device deselected", [](SfGuiDeviceControler& p) { p.slotDeviceSelected("No device"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makePanel();
        select(kVideo);
        QTest::mouseClick(thePanel->theTbPlay, Qt::LeftButton);
        // Three frames are posted but not yet delivered when live view is ended.
        ASSERT_EQ(camera()->pumpFrames(3), 3);
        c.end(*thePanel);
        // The recorder starts after live view has ended, so it sees only what the late deliveries
        // emit.
        KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());
        deliver(); // under AddressSanitizer a frame that is not freed shows as a leak
        EXPECT_TRUE(isStartImage(kernelImage()));
        EXPECT_TRUE(liveSignals(recorder).isEmpty());
        thePanel.reset();
    }
}

// The posted frames are never delivered here. Destroying the panel must still leave the start
// image in the kernel.
TEST_F(CameraLiveView, FramesStillOnTheirWayAreFreedWithThePanel)
{
    makePanel();
    select(kVideo);
    QTest::mouseClick(thePanel->theTbPlay, Qt::LeftButton);
    ASSERT_EQ(camera()->pumpFrames(2), 2);
    // The program ends with live view on: the frames posted last are never delivered. Under
    // AddressSanitizer a frame that is not freed shows as a leak.
    thePanel.reset();
    EXPECT_TRUE(isStartImage(kernelImage()));
}

// A raw frame is used only if its buffer holds at least the 48 bytes the copy reads. Lengths 10
// and 47 are dropped with one log line each. At 48 and 60 the frame is shown, and any extra bytes
// are ignored.
TEST_F(CameraLiveView, RawFramesShorterThanTheCopyReadsAreDroppedAndLogged)
{
    // 5 x 3 pixels: rows of 15 bytes padded to 16, 48 bytes in all.
    const struct Case
    {
        int length;
        bool shown;
    } cases[] = {{10, false}, {47, false}, {48, true}, {60, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        makePanel();
        setup(kVideoIndex, [&](VnTestCameraSetup& s) {
            s.frameKind = VnTestCameraSetup::FrameRaw;
            s.frameLength = c.length;
        });
        select(kVideo);
        QTest::mouseClick(thePanel->theTbPlay, Qt::LeftButton);
        // The log is cleared after play is clicked, so only what the frame itself causes is
        // checked.
        AppTest::loggedTexts().clear();
        KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());
        pump(1);
        if (c.shown) {
            EXPECT_TRUE(isRed(kernelImage(), QSize(5, 3)));
            EXPECT_EQ(liveSignals(recorder).count("signalFrameReadyPlayout(0)"), 1);
            EXPECT_TRUE(AppTest::loggedTexts().isEmpty());
        } else {
            EXPECT_TRUE(isStartImage(kernelImage()));
            EXPECT_TRUE(liveSignals(recorder).filter("signalFrameReadyPlayout").isEmpty());
            // Every logged text must match the drop message, and the next check makes it exactly
            // one.
            EXPECT_EQ(AppTest::loggedTexts().filter(
                          QStringLiteral("Live frame dropped: 5 x 3 pixels need 48 bytes, the buffer holds %1.")
                              .arg(c.length)),
                      AppTest::loggedTexts());
            EXPECT_EQ(AppTest::loggedTexts().size(), 1);
        }
        thePanel.reset();
    }
}

// Two frames are posted. The first frame's playout flushes the panel's pending preview events, so
// the second arrives while the first is still being handled and must be dropped.
TEST_F(CameraLiveView, AFrameArrivingWhileOneIsHandledIsDropped)
{
    makePanel();
    select(kVideo);
    QTest::mouseClick(thePanel->theTbPlay, Qt::LeftButton);
    // Painting a frame lets posted events run; here the playout does it at once.
    int playouts = 0;
    SfGuiDeviceControler* panel = thePanel.get();
    // This runs on every playout, standing in for painting that lets posted events run. It also
    // counts the playouts.
    QObject::connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout, panel, [&] {
        ++playouts;
        QCoreApplication::sendPostedEvents(panel, PreviewReadyEvent::EventType);
    });
    ASSERT_EQ(camera()->pumpFrames(2), 2);
    deliver();
    EXPECT_EQ(playouts, 1) << "the second frame was not handled inside the first";
    // A later frame still gets through, so the busy state was cleared after the first frame.
    pump(1);
    EXPECT_EQ(playouts, 2) << "the driver is not left busy";
}

// Each preview is scaled to the 320 x 240 canvas, whatever its source size or shape, including the
// wider 640 x 360. The pixel at (300, 200) shows that the preview covers the whole canvas.
TEST_F(CameraLiveView, StillCameraPreviewsFillTheCanvas)
{
    const struct Case
    {
        const char* what;
        VnTestCameraSetup::FrameKind kind;
        QSize size;
    } cases[] = {
        {"a small Qt image", VnTestCameraSetup::FrameQImage, QSize(5, 3)},
        {"encoded, larger and wider", VnTestCameraSetup::FrameEncoded, QSize(640, 360)},
        {"encoded, the canvas size", VnTestCameraSetup::FrameEncoded, QSize(320, 240)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makePanel();
        setup(kStillIndex, [&](VnTestCameraSetup& s) {
            s.possibilities = 0x01 | 0x04;
            s.frameKind = c.kind;
            s.sizeByResolution = {{0, c.size}};
        });
        select(kStill);
        pump(2);
        QGraphicsPixmapItem* sprite = thePanel->previewSprite();
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->pixmap().size(), QSize(320, 240));
        EXPECT_EQ(sprite->pixmap().toImage().pixelColor(300, 200), QColor(255, 0, 0));
        // The preview sits at depth -100, beneath any other canvas item, and replaces the previous
        // one rather than stacking.
        EXPECT_EQ(sprite->zValue(), -100);
        EXPECT_EQ(thePanel->previewCanvas()->items().size(), 1) << "one preview at a time";

        // Another preview choice ends the cable preview and clears the canvas.
        click(thePanel->theRbLCD);
        // On failure, the message shows whether the radio button was enabled at all.
        EXPECT_TRUE(thePanel->theRbLCD->isChecked()) << thePanel->theRbLCD->isEnabled();
        EXPECT_EQ(thePanel->previewSprite(), nullptr);
        thePanel.reset();
    }
}

// A buffer that cannot be decoded gives no preview. It is logged only when debug messages are on.
// The log quotes at most 20 bytes of the buffer, cut at the first zero byte, so "PNG\0cut" is
// quoted as "PNG".
TEST_F(CameraLiveView, AnUndecodablePreviewIsSkippedAndLoggedOnlyWithDebugMessages)
{
    const struct Case
    {
        QByteArray bytes;
        QString start; // at most 20 bytes, up to a zero byte
    } cases[] = {{"Not a picture, just bytes", "Not a picture, just "}, {QByteArray("PNG\0cut", 7), "PNG"}};
    for (const Case& c : cases) {
        for (bool debug : {false, true}) {
            SCOPED_TRACE(c.start.toStdString() + (debug ? " with debug messages" : ""));
            // This is a global setting and is reset after the loop, so later tests start with
            // debug messages off.
            VnAppSettings::theDebugMessages = debug;
            makePanel();
            setup(kStillIndex, [&](VnTestCameraSetup& s) {
                s.frameKind = VnTestCameraSetup::FrameBytes;
                s.frameBytes = c.bytes;
            });
            select(kStill);
            AppTest::loggedTexts().clear();
            pump(1);
            EXPECT_EQ(thePanel->previewSprite(), nullptr);
            EXPECT_EQ(AppTest::loggedTexts(),
                      debug ? QStringList{"Preview buffer error. Starting with: " + c.start} : QStringList());
            thePanel.reset();
        }
    }
    VnAppSettings::theDebugMessages = false;
}

// Pause goes to the device. If the device holds, the button stays checked, three controls lock and
// a stop signal is sent. If it refuses, the button unchecks and nothing else changes.
TEST_F(CameraLiveView, PauseAcceptedOrRefusedByTheDevice)
{
    for (bool holds : {true, false}) {
        SCOPED_TRACE(holds);
        makePanel();
        SfGuiDeviceControler& panel = *thePanel;
        setup(kVideoIndex, [&](VnTestCameraSetup& s) { s.holds = holds; });
        select(kVideo);
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());
        // Calls made while setting up live view are discarded, so only the pause request is
        // compared.
        camera()->takeCalls();

        QTest::mouseClick(panel.theTbPause, Qt::LeftButton);
        EXPECT_EQ(camera()->takeCalls(), QStringList{"holdLiveVideo 1 on"});
        EXPECT_EQ(panel.theTbPause->isChecked(), holds);
        for (QWidget* control :
             std::initializer_list<QWidget*>{panel.thePbFilterProp, panel.thePbOutputProp, panel.theCbVideoRes})
            EXPECT_EQ(control->isEnabled(), !holds);
        EXPECT_EQ(liveSignals(recorder), holds ? QStringList{"signalFrameReadyStop(0)"} : QStringList());
        if (!holds) {
            thePanel.reset();
            continue;
        }
        // Resuming re-enables the locked controls and sends no signal.
        QTest::mouseClick(panel.theTbPause, Qt::LeftButton);
        EXPECT_FALSE(panel.theTbPause->isChecked());
        EXPECT_TRUE(panel.thePbFilterProp->isEnabled() && panel.thePbOutputProp->isEnabled() &&
                    panel.theCbVideoRes->isEnabled());
        EXPECT_TRUE(liveSignals(recorder).isEmpty());
        // Switching live view off also ends the pause.
        QTest::mouseClick(panel.theTbPause, Qt::LeftButton);
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        EXPECT_FALSE(panel.theTbPause->isChecked());
        EXPECT_FALSE(panel.theTbPause->isEnabled());
        thePanel.reset();
    }
}

// A media load request for an image file switches live view off through the device. The kernel
// ends up holding the loaded 4 x 4 picture. So the image saved before live view must be restored
// before the new one is installed, not after.
TEST_F(CameraLiveView, LoadingAnImageFileEndsLiveViewBeforeTheImageIsInstalled)
{
    makePanel();
    select(kVideo);
    QTest::mouseClick(thePanel->theTbPlay, Qt::LeftButton);
    pump(1);
    const QString file = QDir(AppTest::testFolder()).filePath("slide.png");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(file));
    camera()->takeCalls();

    bool handled = false;
    VnAppError error;
    // The request reports through its out-parameters. handled must come back set for the panel to
    // have taken the file.
    VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(file, true, handled, error);
    ASSERT_TRUE(handled);
    EXPECT_FALSE(thePanel->isLiveVideoOn());
    EXPECT_FALSE(thePanel->theTbPlay->isChecked());
    EXPECT_EQ(camera()->takeCalls(), QStringList{"setLiveVideo 1 off"});
    ASSERT_NE(kernelImage(), nullptr);
    EXPECT_EQ(QSize(kernelImage()->getWidth(), kernelImage()->getHeight()), QSize(4, 4))
        << "the saved image went back before the new one came";
}

TEST_F(CameraLiveView, TheImageViewsSizeGoesToTheCurrentDevice)
{
    makePanel();
    // This first resize happens before any device is selected. It is not expected among the calls
    // checked below.
    emit theView->signalCanvasWindowResized(300, 200);
    select(kStill);
    camera()->takeCalls();
    // Once the still camera is selected, each new canvas size is passed on to it as one call.
    emit theView->signalCanvasWindowResized(640, 480);
    EXPECT_EQ(camera()->takeCalls(), QStringList{"canvasWindowResized 640 480"});
}

} // namespace
