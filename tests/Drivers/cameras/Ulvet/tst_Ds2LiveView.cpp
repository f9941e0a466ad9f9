// DS-U2 live view, its pauses, canvas resizes, pictures and the controller's recording.
#include "UlvetTestSupport.h"

#include "AviReadBack.h"
#include "U2ControllerSimulation.h"
#include "VnDs2Device.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnWorldCamera.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace UlvetTest;

namespace {
// Fixture for the DS-U2 tests: each helper reads state that DriverTest sets up, namely the canvas
// widget, the settings folder and the simulated controller's call counts.
class Ds2Live : public DriverTest
{
protected:
    // The video windows on the canvas now.
    int videoWindows() const { return int(theCanvas.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size()); }
    // Reads the simulated controller's count for one named call such as "start", "stop" or
    // "snapshot"; cases call U2ControllerSimulation::reset() before comparing these counts.
    int calls(const char* aCall) const { return U2ControllerSimulation::calls(QLatin1String(aCall)); }
    // Recording files go into the per-test settings folder; for example "clip.avi" becomes that
    // folder's path joined with "clip.avi".
    QString clipPath(const QString& aName) const { return QDir(theSettingsFolder.path()).filePath(aName); }
};

// The camera facade the director would make.
class Ds2Facade : public VnPhotoDevice
{
public:
    // Binds the facade to the test's driver and index under the head name "DS-Fi1", so a test can
    // call facade methods such as setPreviewIsProcessing against the running driver.
    Ds2Facade(VnPhotoDeviceDriver* aDriver, int anIndex) : VnPhotoDevice(aDriver, anIndex, QStringLiteral("DS-Fi1")) {}
};

// One step of a StateTransitions case; the switch in that test turns each value into exactly one
// driver call or clock move.
enum Ds2Action
{
    LiveOn,
    LiveOff,
    // Stops live view with neither a receiver nor a canvas.
    LiveOffNoCanvas,
    Hold,
    Resume,
    // Reports a canvas resize to the driver, which begins a pause of live view.
    Resize,
    TimerDone, // the resize pause ran out
    Picture,
    RenderFile,
    RenderFileWithCompressor,
    Record
};
} // namespace

// Table-driven walk through live-view states. Each case starts from a fresh controller simulation
// and driver, runs its steps while checking each return value and the lock rule, then checks the
// final live, held and recording flags and the start and stop calls the controller saw.
TEST_F(Ds2Live, StateTransitions)
{
    struct Step
    {
        Ds2Action action;
        // The return value the step must give; steps that call nothing expect true.
        bool result;
    };
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool live, held, recording;
        // Totals over the whole case; for example "hold and resume" gives 2 starts and 1 stop,
        // because the hold stops the stream and the resume starts it again.
        int starts, stops;
    };
    // Read together, the rows show these rules. A second hold stops nothing more. A picture ends
    // live view. Setting a render file alone restarts nothing, but Record restarts the stream,
    // which is why "recording" counts 2 starts and 1 stop. A resize pause is not a user hold, so
    // isHeld() stays false. A user's hold, or a stop without a canvas, is not undone when the
    // resize pause ends.
    const Case cases[] = {
        {"on", {{LiveOn, true}}, true, false, false, 1, 0},
        {"on twice", {{LiveOn, true}, {LiveOn, true}}, true, false, false, 1, 0},
        {"on and off", {{LiveOn, true}, {LiveOff, true}}, false, false, false, 1, 1},
        {"off while stopped", {{LiveOff, true}}, false, false, false, 0, 0},
        {"hold and resume", {{LiveOn, true}, {Hold, true}, {Resume, true}}, true, false, false, 2, 1},
        {"hold twice", {{LiveOn, true}, {Hold, true}, {Hold, true}}, false, true, false, 1, 1},
        {"hold while stopped", {{Hold, true}}, false, false, false, 0, 0},
        {"resume while live", {{LiveOn, true}, {Resume, true}}, true, false, false, 1, 0},
        {"picture during live view", {{LiveOn, true}, {Picture, true}}, false, false, false, 1, 1},
        {"picture while held", {{LiveOn, true}, {Hold, true}, {Picture, true}}, false, true, false, 1, 1},
        {"recording", {{LiveOn, true}, {RenderFile, true}, {Record, true}}, true, false, true, 2, 1},
        {"recording ended",
         {{LiveOn, true}, {RenderFile, true}, {Record, true}, {LiveOff, true}},
         false,
         false,
         false,
         2,
         2},
        {"no hold with a render file", {{LiveOn, true}, {RenderFile, true}, {Hold, false}}, true, false, false, 1, 0},
        {"no recording without a render file", {{LiveOn, true}, {Record, false}}, true, false, false, 1, 0},
        {"no recording while stopped", {{RenderFile, true}, {Record, false}}, false, false, false, 0, 0},
        {"no compressor",
         {{LiveOn, true}, {RenderFileWithCompressor, false}, {Record, false}},
         true,
         false,
         false,
         1,
         0},
        {"resize pauses", {{LiveOn, true}, {Resize, true}}, false, false, false, 1, 1},
        {"resize pause ends", {{LiveOn, true}, {Resize, true}, {TimerDone, true}}, true, false, false, 2, 1},
        {"user's hold survives a resize",
         {{LiveOn, true}, {Hold, true}, {Resize, true}, {TimerDone, true}},
         false,
         true,
         false,
         1,
         1},
        {"a stopped live view stays stopped",
         {{LiveOn, true}, {LiveOffNoCanvas, true}, {Resize, true}, {TimerDone, true}},
         false,
         false,
         false,
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The simulation is reset before the driver is built, so call counts and locks from the
        // previous case never reach this one.
        U2ControllerSimulation::reset();
        theDriver = std::make_unique<VnDs2Device>(theClock);
        activateFirst();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(int(step.action));
            // Starts as true so that Resize and TimerDone, which return nothing, match their
            // expected value of true.
            bool result = true;
            switch (step.action) {
            case LiveOn:
                result = startLive();
                break;
            case LiveOff:
                result = theDriver->setLiveVideo(theIndex, false, &theReceiver, &theCanvas);
                break;
            case LiveOffNoCanvas:
                result = theDriver->setLiveVideo(theIndex, false, nullptr, nullptr);
                break;
            case Hold:
                result = theDriver->holdLiveVideo(theIndex, true);
                break;
            case Resume:
                result = theDriver->holdLiveVideo(theIndex, false);
                break;
            case Resize:
                // The size passed does not matter here; any resize during live view begins the
                // pause.
                theDriver->canvasWindowResized(1, 1);
                break;
            case TimerDone:
                // Advancing by exactly ResizeDelayMs ends the pause, so live view restarts unless
                // the user held it or it was stopped.
                theClock->advance(VnDs2Device::ResizeDelayMs);
                break;
            case Picture:
                result = theDriver->takePicture(theIndex, false);
                // Delivers the driver's posted events now, so the state after the picture is
                // checked within this step.
                QCoreApplication::sendPostedEvents(theDriver.get());
                break;
            case RenderFile:
                // A default VnVideoCompressor means no compressor, which the driver accepts.
                result = theDriver->setRenderFile(clipPath(QStringLiteral("clip.avi")), VnVideoCompressor());
                break;
            case RenderFileWithCompressor:
                // A named compressor is refused; the "no compressor" case expects false here and
                // then a refused Record.
                result = theDriver->setRenderFile(clipPath(QStringLiteral("clip.avi")),
                                                  VnVideoCompressor(QStringLiteral("MJPEG"), QStringLiteral("mjpeg")));
                break;
            case Record:
                result = theDriver->startVideoRecording(theIndex);
                break;
            }
            EXPECT_EQ(result, step.result);
            // The lock is held exactly while live view runs (recording included).
            EXPECT_EQ(U2ControllerSimulation::isLocked(), theDriver->isLive());
            // The driver's own lock flag must agree with the simulation's lock at every step, not
            // only at the end.
            EXPECT_EQ(theDriver->isLocked(), theDriver->isLive());
            EXPECT_LE(videoWindows(), 1);
        }
        EXPECT_EQ(theDriver->isLive(), c.live);
        EXPECT_EQ(theDriver->isHeld(), c.held);
        EXPECT_EQ(theDriver->isRecording(theIndex), c.recording);
        EXPECT_EQ(U2ControllerSimulation::isStreaming(QStringLiteral("DS-Fi1")), c.live);
        EXPECT_EQ(calls("start"), c.starts);
        EXPECT_EQ(calls("stop"), c.stops);
        // Clean-up for each case: stopping with the canvas removes the video window, and the empty
        // render file clears any recording target before the next case.
        theDriver->setLiveVideo(theIndex, false, nullptr, &theCanvas);
        theDriver->setRenderFile(QString(), VnVideoCompressor());
    }
}

// Three resizes 100 ms apart on the stepped clock. Each resize restarts the pause timer, so the
// stream is stopped once and started again only ResizeDelayMs after the last resize.
TEST_F(Ds2Live, BurstOfResizesPausesLiveViewOnce)
{
    activateFirst();
    ASSERT_TRUE(startLive());
    for (int i = 0; i < 3; ++i) {
        // The widths are 320, 330 and 340; the final canvas is therefore 340 x 240, which the
        // window geometry check relies on.
        theCanvas.resize(320 + 10 * i, 240);
        theDriver->canvasWindowResized(theCanvas.width(), theCanvas.height());
        theClock->advance(100);
        EXPECT_TRUE(theDriver->isHeldForResize());
    }
    EXPECT_EQ(calls("stop"), 1);
    EXPECT_EQ(calls("start"), 1);
    EXPECT_EQ(theDriver->videoWindow()->geometry(), QRect(0, 0, 340, 240)) << "the window follows the canvas";
    // The last resize came at 200 ms and the clock now reads 300 ms, so advancing by ResizeDelayMs
    // − 101 leaves the clock 1 ms short of the pause's end.
    theClock->advance(VnDs2Device::ResizeDelayMs - 101);
    EXPECT_FALSE(theDriver->isLive()) << "499 ms after the last resize";
    // One more millisecond reaches ResizeDelayMs after the last resize, and live view starts
    // again.
    theClock->advance(1);
    EXPECT_TRUE(theDriver->isLive());
    EXPECT_FALSE(theDriver->isHeldForResize());
    EXPECT_EQ(calls("start"), 2);
    EXPECT_EQ(calls("stop"), 1);
}

TEST_F(Ds2Live, VideoWindowIsOneTransparentChildOfTheCanvas)
{
    activateFirst();
    // With no canvas ever given, starting fails before any call reaches the controller.
    EXPECT_FALSE(theDriver->setLiveVideo(theIndex, true, &theReceiver, nullptr)) << "no canvas yet";
    EXPECT_EQ(calls("start"), 0);
    ASSERT_TRUE(startLive());
    // Once startLive() has supplied a canvas, the driver keeps it, so stop and start with a null
    // canvas both succeed.
    ASSERT_TRUE(theDriver->setLiveVideo(theIndex, false, &theReceiver, nullptr));
    ASSERT_TRUE(theDriver->setLiveVideo(theIndex, true, &theReceiver, nullptr)) << "the canvas given before";
    EXPECT_EQ(videoWindows(), 1);
    QWidget* window = theDriver->videoWindow();
    ASSERT_NE(window, nullptr);
    // The window is a plain child widget rather than a native window, and it lets mouse events
    // through to the canvas beneath it.
    EXPECT_FALSE(window->testAttribute(Qt::WA_NativeWindow));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(window->geometry(), QRect(0, 0, 320, 240));
    // Stopping with the canvas given removes the window, so the child count drops back to 0.
    ASSERT_TRUE(theDriver->setLiveVideo(theIndex, false, &theReceiver, &theCanvas));
    EXPECT_EQ(videoWindows(), 0);
}

// Frame delivery for several head kinds and settings. Each case configures the simulated heads and
// optionally writes ScCameras.ini. It may prepare a recording file and may inject a fault during
// delivery. It then checks how many frames arrive, whether they are compressed, and their size.
TEST_F(Ds2Live, FramesOfEveryKindOfHead)
{
    struct Case
    {
        const char* what;
        QByteArray heads;
        QByteArray settings; // "ScCameras.ini"
        const char* fault;
        bool renderFile;
        size_t frames;
        bool compressed;
        QSize size;
    };
    // Settings text that turns on MJPEG for the DSU2 model; it is written into ScCameras.ini only
    // in the "compressed while a recording is prepared" case.
    const QByteArray mjpeg =
        "<C><Nikon_Instruments><Model Name=\"DSU2\"><Data MJPEG=\"1\"/></Model></Nikon_Instruments></C>";
    const QByteArray colour = R"([{"name": "DS-Fi1", "sensor": [64, 48], "properties": {"type": 0}}])";
    const QByteArray jpeg = R"([{"name": "DS-Fi1", "sensor": [64, 48], "properties": {"type": 0, "mjpeg": true}}])";
    // Compressed frames arrive only when the head sends MJPEG, the settings expect it and a render
    // file is set; a head that sends MJPEG without those settings yields 0 frames. The frame size
    // follows the head type, not the sensor entry: type 0 gives 640 x 480 and type 7 gives 800 x
    // 600.
    const Case cases[] = {
        {"colour", colour, QByteArray(), nullptr, false, 2, false, QSize(640, 480)},
        {"mono", R"([{"name": "DS-Fi1", "sensor": [64, 48], "colour": false, "properties": {"type": 7}}])",
         QByteArray(), nullptr, false, 2, false, QSize(800, 600)},
        {"compressed while a recording is prepared", jpeg, mjpeg, nullptr, true, 2, true, QSize(640, 480)},
        {"raw while a recording is prepared", colour, QByteArray(), nullptr, true, 2, false, QSize(640, 480)},
        {"compressed frames the settings do not expect", jpeg, QByteArray(), nullptr, true, 0, false, QSize()},
        {"wrong length", colour, QByteArray(), "u2.length", false, 0, false, QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        U2ControllerSimulation::reset();
        configure(c.heads);
        // Removes the settings file so that an earlier case's settings do not carry over to this
        // one.
        QFile::remove(theSettingsFolder.filePath(QStringLiteral("ScCameras.ini")));
        if (!c.settings.isEmpty())
            writeSettingsFile(c.settings);
        theDriver = std::make_unique<VnDs2Device>(theClock);
        theReceiver.frames.clear();
        activateFirst();
        if (c.renderFile) {
            ASSERT_TRUE(theDriver->setRenderFile(clipPath(QStringLiteral("frames.avi")), VnVideoCompressor()));
        }
        ASSERT_TRUE(startLive());
        // The fault is injected only after live view has started, so starting is unaffected; it is
        // cleared right after delivery.
        if (c.fault)
            world().injectFault(QLatin1String(c.fault), -1);
        deliver(2);
        world().clearFaults();
        ASSERT_EQ(theReceiver.frames.size(), c.frames);
        for (const Receiver::Frame& frame : theReceiver.frames) {
            EXPECT_EQ(frame.compressed, c.compressed);
            EXPECT_EQ(frame.image.size(), c.size);
            // Samples the centre pixel; for the mono head, its red, green and blue must be equal.
            const QRgb pixel = frame.image.pixel(c.size.width() / 2, c.size.height() / 2);
            if (QByteArray(c.what) == "mono") {
                EXPECT_TRUE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
            }
        }
        // Stops live view and clears the render file so the next case starts from nothing.
        ASSERT_TRUE(theDriver->setLiveVideo(theIndex, false, nullptr, &theCanvas));
        theDriver->setRenderFile(QString(), VnVideoCompressor());
    }
}

// While the facade reports that the preview is still being processed, the driver skips the frame
// fetch entirely. Proof: an injected fetch fault would otherwise be logged from onFrameReady().
// After the flag is cleared, the next delivered frame arrives.
TEST_F(Ds2Live, BusyReceiverCostsNoFetch)
{
    activateFirst();
    ASSERT_TRUE(startLive());
    Ds2Facade facade(theDriver.get(), theIndex);
    facade.setPreviewIsProcessing(true);
    // A fetch would fail and be logged; a busy receiver's frame is not fetched at all.
    LogCapture log;
    world().injectFault(QStringLiteral("u2.frame"), -1);
    deliver(2);
    world().clearFaults();
    EXPECT_TRUE(theReceiver.frames.empty());
    EXPECT_FALSE(log.contains(QStringLiteral("onFrameReady()")));
    facade.setPreviewIsProcessing(false);
    deliver(1);
    EXPECT_EQ(theReceiver.frames.size(), 1u);
}

// Checks that the shown frame is exactly what the simulated camera renders for the same request,
// top row first, so the driver neither flips rows nor swaps colour channels. It does this for a
// solid red specimen and for the default specimen.
TEST_F(Ds2Live, RedArrivesRedAndTheSpecimenUpright)
{
    struct Case
    {
        const char* what;
        QByteArray specimen;
    };
    const Case cases[] = {{"red", R"({"kind": "solid", "colour": [1, 0, 0]})"}, {"tissue", QByteArray()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        U2ControllerSimulation::reset();
        configure(R"([{"name": "DS-Fi1", "sensor": [64, 48], "properties": {"type": 0}}])", c.specimen);
        theDriver = std::make_unique<VnDs2Device>(theClock);
        theReceiver.frames.clear();
        activateFirst();
        ASSERT_TRUE(startLive());
        deliver(1);
        ASSERT_EQ(theReceiver.frames.size(), 1u);
        const QImage& shown = theReceiver.frames.front().image;
        // What the world camera sees, top row first.
        auto camera = world().knownCameras(QStringLiteral("u2")).value(0);
        ASSERT_TRUE(camera);
        const VnRenderRequest request = camera->getRequest();
        VnFrameLayout layout;
        ASSERT_TRUE(VnWorldCamera::layout(camera->getConfig(), request, layout));
        // Sized from the layout, so render() writes exactly layout.size bytes.
        std::vector<uchar> truth(size_t(layout.size));
        VnAppError error;
        ASSERT_TRUE(camera->render(request, 0, truth.data(), layout.size, error));
        // layout.step gives the bytes per row; copy() gives the expected image its own pixels,
        // independent of the truth buffer.
        const QImage expected(truth.data(), layout.width, layout.height, layout.step, QImage::Format_RGB888);
        EXPECT_EQ(shown, expected.copy());
        if (QByteArray(c.what) == "red") {
            // For solid red, a sample pixel must be strongly red with green and blue at 0.
            const QRgb pixel = shown.pixel(10, 10);
            EXPECT_GT(qRed(pixel), 150);
            EXPECT_EQ(qGreen(pixel), 0);
            EXPECT_EQ(qBlue(pixel), 0);
        }
        ASSERT_TRUE(theDriver->setLiveVideo(theIndex, false, nullptr, &theCanvas));
    }
}

// Every picture control of the head acts on the live frames at once, and its neutral value gives
// the frame back as it was.
TEST_F(Ds2Live, PictureControlsChangeTheFrameAndTheirNeutralValuesDoNot)
{
    // One control under test: the value that must change the frame, the value that must restore
    // it, and the exposure mode set before live view starts.
    struct Case
    {
        const char* property;
        int value, neutral;
        int exposureMode; // 0 automatic, 1 time by hand, 2 manual
    };
    const Case cases[] = {{"contrast", 30, 0, 2},     {"saturation", -40, 0, 2}, {"hue", 20, 0, 2},
                          {"exposureBias", 10, 7, 0}, {"exposureBias", 4, 7, 1}, {"scanMode", 8, 0, 2},
                          {"redGain", 150, 100, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " in exposure mode " + std::to_string(c.exposureMode));
        U2ControllerSimulation::reset();
        // A 1600 x 1200 head at its 800 x 600 resolution over the tissue section.
        configure(R"([{"name": "DS-Fi1", "sensor": [800, 600], "properties": {"type": 4}}])");
        theDriver = std::make_unique<VnDs2Device>(theClock);
        theReceiver.frames.clear();
        activateFirst();
        U2Controller* controller = theDriver->controller();
        std::shared_ptr<U2ImageAdjust> adjust;
        std::shared_ptr<U2Exposure> exposure;
        ASSERT_FALSE(u2Failed(controller->imageAdjust(adjust)));
        ASSERT_FALSE(u2Failed(controller->exposure(exposure)));
        // Sends one named setting to the controller's adjust, exposure or scan-mode interface; any
        // name not listed falls through to setScanMode.
        const auto set = [&](const QByteArray& aProperty, int aValue) {
            const U2Status status = aProperty == "contrast"       ? adjust->setContrast(aValue)
                                    : aProperty == "saturation"   ? adjust->setSaturation(aValue)
                                    : aProperty == "hue"          ? adjust->setHue(aValue)
                                    : aProperty == "exposureBias" ? exposure->setBias(aValue)
                                    : aProperty == "exposureMode" ? exposure->setMode(aValue)
                                    : aProperty == "redGain"      ? adjust->setRedGain(aValue)
                                                                  : controller->setScanMode(aValue);
            EXPECT_FALSE(u2Failed(status)) << aProperty.constData();
        };
        set("exposureMode", c.exposureMode);
        ASSERT_TRUE(startLive());
        deliver(1);
        set(c.property, c.value);
        deliver(1);
        set(c.property, c.neutral);
        deliver(1);
        // Three frames: before the change, with the changed value, and after the neutral value is
        // set back.
        ASSERT_EQ(theReceiver.frames.size(), 3u);
        EXPECT_NE(theReceiver.frames[1].image, theReceiver.frames[0].image) << "the control changes the frame";
        EXPECT_EQ(theReceiver.frames[2].image, theReceiver.frames[0].image) << "its neutral value changes nothing";
        ASSERT_TRUE(theDriver->setLiveVideo(theIndex, false, nullptr, &theCanvas));
    }
}

// Taking a picture in several situations: during live view, while stopped, while held by the user,
// and with resolution changes forbidden by the settings. Each case records the head's resolution,
// field and scan mode first, and checks afterwards that the picture left them unchanged.
TEST_F(Ds2Live, Pictures)
{
    struct Case
    {
        const char* what;
        QByteArray settings;
        bool live, userHold;
        QSize size;
        int snapshots;
    };
    // Settings text that forbids resolution changes for the DSU2 model; with it, the picture stays
    // at 640 x 480 despite position 3 being picked.
    const QByteArray noRes =
        "<C><Nikon_Instruments><Model Name=\"DSU2\"><Data CanRes=\"0\"/></Model></Nikon_Instruments></C>";
    const Case cases[] = {
        {"during live view", QByteArray(), true, false, QSize(1280, 960), 1},
        {"stopped", QByteArray(), false, false, QSize(1280, 960), 1},
        {"held by the user: the shown frame", QByteArray(), true, true, QSize(640, 480), 0},
        {"resolution changes forbidden", noRes, false, false, QSize(640, 480), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        U2ControllerSimulation::reset();
        QFile::remove(theSettingsFolder.filePath(QStringLiteral("ScCameras.ini")));
        if (!c.settings.isEmpty())
            writeSettingsFile(c.settings);
        theDriver = std::make_unique<VnDs2Device>(theClock);
        activateFirst();
        // Loads the resolution list before setResolution, which picks an entry by its position in
        // that list.
        theDriver->getResolutionTypes(theIndex);
        theDriver->setResolution(theIndex, 3); // 1280 x 960 where allowed
        if (c.live) {
            ASSERT_TRUE(startLive());
            deliver(1);
        }
        // A user hold makes the picture the frame already shown, 640 x 480, so no snapshot call
        // reaches the controller.
        if (c.userHold) {
            ASSERT_TRUE(theDriver->holdLiveVideo(theIndex, true));
        }
        const int resolution = headValue(QStringLiteral("resolution"));
        const int field = headValue(QStringLiteral("field"));
        const int scanMode = headValue(QStringLiteral("scanMode"));

        QSignalSpy spy(theDriver.get(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
        std::unique_ptr<VnImage> picture;
        QObject::connect(theDriver.get(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete,
                         [&picture](const unsigned char* aData, unsigned int) {
                             picture.reset(reinterpret_cast<VnImage*>(const_cast<unsigned char*>(aData)));
                         });
        ASSERT_TRUE(theDriver->takePicture(theIndex, false));
        QCoreApplication::sendPostedEvents(theDriver.get());
        // Disconnects so the lambda, which captures the local picture, cannot run after this case
        // ends.
        QObject::disconnect(theDriver.get(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete, nullptr, nullptr);
        ASSERT_EQ(spy.count(), 1);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->getChannelNum(), 3);
        EXPECT_EQ(QSize(picture->getWidth(), picture->getHeight()), c.size);
        EXPECT_EQ(calls("snapshot"), c.snapshots);
        // Afterwards live view stays stopped and the controller lock is released, whatever the
        // state before the picture.
        EXPECT_FALSE(theDriver->isLive()) << "a picture does not restart live view";
        EXPECT_FALSE(U2ControllerSimulation::isLocked());
        EXPECT_EQ(headValue(QStringLiteral("resolution")), resolution);
        EXPECT_EQ(headValue(QStringLiteral("field")), field);
        EXPECT_EQ(headValue(QStringLiteral("scanMode")), scanMode);
    }
}

// When the controller's snapshot fails, takePicture returns false, no transfer signal is sent and
// the failure is logged. The head keeps the resolution, field and scan mode that setResolution(1)
// left, and the driver reports an error.
TEST_F(Ds2Live, FailedSnapshotLeavesTheCameraAsItWas)
{
    activateFirst();
    theDriver->getResolutionTypes(theIndex);
    ASSERT_TRUE(theDriver->setResolution(theIndex, 1));
    LogCapture log;
    world().injectFault(QStringLiteral("u2.snapshot"));
    QSignalSpy spy(theDriver.get(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
    EXPECT_FALSE(theDriver->takePicture(theIndex, false));
    QCoreApplication::sendPostedEvents(theDriver.get());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("Exception from Snapshot()Unspecified error")));
    EXPECT_EQ(headValue(QStringLiteral("resolution")), 52);
    EXPECT_EQ(headValue(QStringLiteral("field")), 1);
    EXPECT_EQ(headValue(QStringLiteral("scanMode")), 0);
    QString text;
    EXPECT_TRUE(theDriver->isError(text));
}

// A failed frame fetch still reports success and sends exactly one transfer signal, carrying a
// null image pointer.
TEST_F(Ds2Live, FailedFetchStillAnswersThePicture)
{
    activateFirst();
    world().injectFault(QStringLiteral("u2.frame"));
    QSignalSpy spy(theDriver.get(), &VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
    EXPECT_TRUE(theDriver->takePicture(theIndex, false));
    QCoreApplication::sendPostedEvents(theDriver.get());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<const unsigned char*>(), nullptr);
}

// Records under each given file name, including one with spaces and non-ASCII letters. Setting the
// render file during live view hands the exact path to the controller. Stopping live view ends the
// recording, and the AVI read back must be 640 x 480 with at least 4 frames.
TEST_F(Ds2Live, ControllerRecordsTheClipUnderTheGivenName)
{
    const QStringList names = {QStringLiteral("clip.avi"), QStringLiteral("Präparat Ölimmersion.avi")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        U2ControllerSimulation::reset();
        theDriver = std::make_unique<VnDs2Device>(theClock);
        activateFirst();
        const QString path = clipPath(name);
        ASSERT_TRUE(startLive());
        ASSERT_TRUE(theDriver->setRenderFile(path, VnVideoCompressor()));
        EXPECT_EQ(U2ControllerSimulation::recordingFile(QStringLiteral("DS-Fi1")), path);
        ASSERT_TRUE(theDriver->startVideoRecording(theIndex));
        deliver(4);
        ASSERT_TRUE(theDriver->setLiveVideo(theIndex, false, &theReceiver, &theCanvas));
        EXPECT_FALSE(theDriver->isRecording(theIndex));
        ASSERT_TRUE(QFileInfo::exists(path));
        // Reads the AVI back from disk, after live view has stopped and closed the recording.
        const ReadBack clip = readBack(path);
        ASSERT_TRUE(clip.opened);
        EXPECT_EQ(clip.width, 640);
        EXPECT_EQ(clip.height, 480);
        EXPECT_GE(clip.frames, 4);
        theDriver->setRenderFile(QString(), VnVideoCompressor());
    }
}

// Another client holding the controller lock makes startLive() fail with an access-denied log
// entry and no lock taken. Once that client unlocks, live view starts and holds the lock, so the
// other client's lock attempt times out.
TEST_F(Ds2Live, AnotherClientsLockKeepsLiveViewOut)
{
    activateFirst();
    std::unique_ptr<U2Controller> other;
    ASSERT_FALSE(u2Failed(u2CreateController(other)));
    // A timeout of 0.0 takes the lock right away, since nothing else holds it yet.
    ASSERT_FALSE(u2Failed(other->lock(0.0)));
    LogCapture log;
    EXPECT_FALSE(startLive());
    EXPECT_FALSE(theDriver->isLocked());
    EXPECT_TRUE(log.contains(QStringLiteral("Exception Access is denied.")));
    ASSERT_FALSE(u2Failed(other->unlock()));
    EXPECT_TRUE(startLive());
    EXPECT_TRUE(theDriver->isLocked());
    EXPECT_EQ(other->lock(0.0), U2::Timeout) << "live view holds the controller";
    ASSERT_TRUE(theDriver->setLiveVideo(theIndex, false, nullptr, &theCanvas));
}
