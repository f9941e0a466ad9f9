// The automation panel's camera part with the test camera driver: choosing a camera and its
// resolution, live view into the document, the frame rate, pictures, property dialogs and the
// camera held against the program's camera panel.
#include "AutomationTestSupport.h"
#include "CmdCalibrations.h"
#include "KernelFixtures.h"
#include "PreviewReadyEvent.h"
#include "VnCalibData.h"
#include "VnCameraHandler.h"
#include "VnDeviceDirector.h"
#include "VnImage.h"
#include "VnMediaInfo.h"
#include "VnPhotoDevice.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The camera entry as the panel lists it. It is the driver's camera at index 1, the index that
// cameraSetup, unplugCamera and the "activate 1" call log refer to.
const QString cameraTestVideo = QStringLiteral("Video Cam (TestCam)");
constexpr int cameraTestVideoIndex = 1;

// The live-view signals among those the signal centre emitted.
QStringList cameraLiveSignals(KernelFixtures::SignalRecorder& aRecorder)
{
    // takeNames empties the recorder, so each call sees only the signals emitted since the
    // previous call. The names include their arguments, as in "signalFrameReadyPlayout(0)", which
    // is why prefixes are matched.
    QStringList kept;
    for (const QString& name : aRecorder.takeNames())
        if (name.startsWith("signalFrameReadyPlayout") || name.startsWith("signalFrameReadyStop") ||
            name.startsWith("signalCurrentResChangedByCamera"))
            kept << name;
    return kept;
}

// Collects the combo box texts in order, so a test can compare the whole list, including a
// trailing "-" entry.
QStringList cameraItems(const QComboBox* aBox)
{
    QStringList items;
    for (int i = 0; i < aBox->count(); ++i)
        items << aBox->itemText(i);
    return items;
}

} // namespace

class CameraHandler : public AutomationPanelTest
{
protected:
    void SetUp() override
    {
        // The base class is set up before the kernel is reset and the view is attached, and the
        // start image is put in after that.
        AutomationPanelTest::SetUp();
        KernelFixtures::resetKernel();
        VnPhotoEditor::getInstance()->setScEditor(&theView);
        // The document shows its own image, saved, before live view: 8 x 6 pixels of (1, 2, 3).
        auto* start = new VnImage(8, 6, 3);
        start->fillColor(1, 2, 3, true);
        VnPhotoEditor::getInstance()->setCapturedPhoto(start, 1.0, QStringLiteral("Start"));
        // Marked as saved, a capture asks no question unless a test clears this state.
        VnSFKernelData::getInstance()->setSavedState(true);
    }
    void TearDown() override
    {
        AutomationPanelTest::TearDown();
        // Detaches the editor from theView, which is a fixture member and goes away with the
        // fixture.
        VnPhotoEditor::getInstance()->setScEditor(nullptr);
    }

    // The panel in its main window with the video camera chosen, its frame-rate clock the test's.
    VnGuiAutomation& panelWithCamera()
    {
        VnGuiAutomation& panel = makePanel(&theView, nullptr, &theWindow);
        // The frame-rate measurement reads theNow, so a test advances time by adding to it.
        panel.cameraHandler()->setClock([this] { return theNow; });
        chooseEntry(panel.theCbCameras, cameraTestVideo);
        EXPECT_EQ(panel.cameraHandler()->device(), VnDeviceDirector::getInstance()->getPhotoDevice(cameraTestVideo));
        return panel;
    }
    static VnTestCameraControl* camera() { return DeviceFixtures::cameraControl(QStringLiteral("TestCam")); }
    // What the video camera reports from now on (set before the director is built: the driver
    // exists once the director does).
    static void setup(const std::function<void(VnTestCameraSetup&)>& aChange)
    {
        // Building the director first makes the test driver exist before camera() is asked for it.
        VnDeviceDirector::getInstance();
        // Reads the current setup and writes it back, so only the fields the lambda sets change.
        VnTestCameraSetup values = camera()->cameraSetup(cameraTestVideoIndex);
        aChange(values);
        camera()->setCameraSetup(cameraTestVideoIndex, values);
    }
    // The driver posts aCount frames; the panel handles them.
    void pump(int aCount)
    {
        camera()->pumpFrames(aCount);
        // pumpFrames only posts frames. deliver hands them to the panel at once, so the document
        // holds the frame as soon as pump returns.
        deliver();
    }
    // Only the panel's PreviewReadyEvents are sent; other posted events stay queued.
    void deliver() { QCoreApplication::sendPostedEvents(thePanel.get(), PreviewReadyEvent::EventType); }
    static VnImage* documentImage() { return VnSFKernelData::getInstance()->getImage(); }
    // Recognises the start image by its size and its bottom-right pixel (7, 5), which was filled
    // with b 1, g 2, r 3 in SetUp.
    static bool isStartImage(const VnImage* anImage)
    {
        uchar b = 0, g = 0, r = 0;
        return anImage && anImage->getWidth() == 8 && anImage->getHeight() == 6 &&
               anImage->getDataAt(7, 5, b, g, r, 1) && b == 1 && g == 2 && r == 3;
    }
    static bool isRed(const VnImage* anImage, QSize aSize)
    {
        // A null image, a wrong size or a pixel that cannot be read all count as not red.
        if (!anImage || QSize(anImage->getWidth(), anImage->getHeight()) != aSize)
            return false;
        for (int y = 0; y < aSize.height(); ++y)
            for (int x = 0; x < aSize.width(); ++x) {
                uchar b = 0, g = 0, r = 0;
                if (!anImage->getDataAt(x, y, b, g, r, 1) || b != 0 || g != 0 || r != 255)
                    return false;
            }
        return true;
    }
    // The panel reports the frame rate in the main window's status bar.
    QString status() const { return theWindow.statusBar()->currentMessage(); }

    KernelFixtures::ScriptedPrompt thePrompt;
    QMainWindow theWindow;
    VnScEditor theView{VnPhotoEditor::getInstance()->getCanvas(), nullptr};
    // Milliseconds on the clock the handler was given in panelWithCamera.
    qint64 theNow = 1000;
};

TEST_F(CameraHandler, ChoosingTheCameraActivatesItAndListsItsResolutions)
{
    // The map orders the entries by name, not by the order written: "a 5 x 3" lists first, and
    // code 1 shows "b 7 x 4". Two names for code 2 show the last, "b". Code -1 matches nothing, so
    // "-" is appended and shown.
    const struct Case
    {
        const char* what;
        QMap<QString, int> entries;
        int current;
        QStringList listed;
        QString shown;
    } cases[] = {
        {"the code in force, by the map's order",
         {{"b 7 x 4", 1}, {"a 5 x 3", 0}},
         1,
         {"a 5 x 3", "b 7 x 4"},
         "b 7 x 4"},
        {"two names of the code: the last", {{"a", 2}, {"b", 2}}, 2, {"a", "b"}, "b"},
        {"no code in force", {{"a 5 x 3", 0}}, -1, {"a 5 x 3", "-"}, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup([&](VnTestCameraSetup& s) {
            s.resolution.entries = c.entries;
            s.resolution.current = c.current;
        });
        VnGuiAutomation& panel = panelWithCamera();
        EXPECT_EQ(cameraItems(panel.theCbRes), c.listed);
        EXPECT_EQ(panel.theCbRes->currentText(), c.shown);
        EXPECT_TRUE(camera()->takeCalls().contains("activate 1 on"));
        EXPECT_FALSE(panel.theTbPlay->isChecked());

        // Choosing None deactivates the camera and empties the resolution list.
        chooseEntry(panel.theCbCameras, VnGuiAutomation::noneEntry());
        EXPECT_EQ(panel.cameraHandler()->device(), nullptr);
        EXPECT_TRUE(camera()->takeCalls().contains("activate 1 off"));
        EXPECT_EQ(panel.theCbRes->count(), 0);
        EXPECT_FALSE(panel.theTbPause->isEnabled());
        EXPECT_FALSE(panel.theTbCaptureVideo->isEnabled());
        // The property buttons stay usable and do nothing without a camera.
        EXPECT_TRUE(panel.theTbOutputProp->isEnabled());
        EXPECT_TRUE(panel.theTbFilterProp->isEnabled());
        panel.theTbOutputProp->click();
        EXPECT_TRUE(thePrompt.theAsked.isEmpty());
        // Each case builds a new panel after changing the setup.
        thePanel.reset();
    }
}

TEST_F(CameraHandler, ACameraThatCannotBeActivatedFallsBackToNone)
{
    // The camera refuses activation: the user is told, no device is held and the list returns to
    // None at index 0.
    setup([](VnTestCameraSetup& s) { s.activates = false; });
    VnGuiAutomation& panel = makePanel(&theView, nullptr, &theWindow);
    chooseEntry(panel.theCbCameras, cameraTestVideo);
    EXPECT_EQ(thePrompt.theAsked,
              QStringList{"Device activation failed|Cannot activate device. Check if it was properly installed."});
    EXPECT_EQ(panel.cameraHandler()->device(), nullptr);
    EXPECT_EQ(panel.theCbCameras->currentIndex(), 0);
}

// Live view on keeps the document's image, copies each frame into it (red stays red), and off
// gives the kept image back; sizes that differ are announced once each way.
TEST_F(CameraHandler, LiveViewShowsFramesAndGivesTheDocumentItsImageBack)
{
    // The start image is 8 x 6. A 5 x 3 frame brings one size change before the first playout, and
    // a second frame brings none. An 8 x 6 frame brings no change at all.
    const struct Case
    {
        const char* what;
        QSize size;
        QStringList onSignals;
    } cases[] = {
        {"another size",
         QSize(5, 3),
         {"signalCurrentResChangedByCamera(8x6,5x3)", "signalFrameReadyPlayout(0)", "signalFrameReadyPlayout(0)"}},
        {"the document's size", QSize(8, 6), {"signalFrameReadyPlayout(0)", "signalFrameReadyPlayout(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup([&](VnTestCameraSetup& s) { s.sizeByResolution = {{0, c.size}}; });
        VnGuiAutomation& panel = panelWithCamera();
        // The recorder is made after the panel, so only signals from live view onwards are
        // recorded.
        KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        ASSERT_TRUE(panel.cameraHandler()->isLive());
        EXPECT_TRUE(panel.theTbPause->isEnabled());
        EXPECT_TRUE(panel.theTbCaptureVideo->isEnabled());
        pump(1);
        pump(1);
        EXPECT_TRUE(isRed(documentImage(), c.size));
        EXPECT_EQ(cameraLiveSignals(recorder), c.onSignals);
        // Two decimals show a rate the driver reports, as 12.50 does below. A measured rate prints
        // none.
        EXPECT_EQ(status(), "FPS: 25.00");

        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        EXPECT_FALSE(panel.cameraHandler()->isLive());
        EXPECT_TRUE(isStartImage(documentImage()));
        // Ending live view always expects the change back to 8 x 6 from the case's size, followed
        // by the stop signal.
        const QString back =
            QStringLiteral("signalCurrentResChangedByCamera(%1x%2,8x6)").arg(c.size.width()).arg(c.size.height());
        EXPECT_EQ(cameraLiveSignals(recorder), (QStringList{back, "signalFrameReadyStop(0)"}));
        EXPECT_TRUE(status().isEmpty());
        EXPECT_FALSE(panel.theTbPause->isEnabled());
        EXPECT_FALSE(panel.theTbCaptureVideo->isEnabled());
        thePanel.reset();
    }
}

// 5 pixels of 3 bytes make 15 bytes, padded to 16, times 3 rows gives 48. With 47 bytes the frame
// is dropped: the start image stays, no playout is emitted and one line is logged.
TEST_F(CameraHandler, EveryWayAFrameTravelsArrivesAsTheSameRedPicture)
{
    // 5 x 3 raw pixels: rows of 15 bytes padded to 16, 48 bytes in all.
    const struct Case
    {
        const char* what;
        VnTestCameraSetup::FrameKind kind;
        int length;
        bool shown;
    } cases[] = {
        {"image of the image library", VnTestCameraSetup::FrameImage, -1, true},
        {"Qt image", VnTestCameraSetup::FrameQImage, -1, true},
        {"raw rows padded to 4 bytes", VnTestCameraSetup::FrameRaw, 48, true},
        {"raw rows one byte short", VnTestCameraSetup::FrameRaw, 47, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup([&](VnTestCameraSetup& s) {
            s.frameKind = c.kind;
            s.frameLength = c.length;
        });
        VnGuiAutomation& panel = panelWithCamera();
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        // Logging and recording start after play, so they cover only the frame's handling.
        DeviceFixtures::LogCapture log;
        KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());
        pump(1);
        EXPECT_EQ(isRed(documentImage(), QSize(5, 3)), c.shown);
        if (!c.shown) {
            EXPECT_TRUE(isStartImage(documentImage())) << "a short frame is dropped, not copied";
            EXPECT_FALSE(cameraLiveSignals(recorder).contains("signalFrameReadyPlayout(0)"));
            EXPECT_EQ(log.lines().size(), 1);
        }
        thePanel.reset();
    }
}

TEST_F(CameraHandler, FrameRateIsTheDriversOrTheMeanOfTheLastTenIntervals)
{
    setup([](VnTestCameraSetup& s) { s.fps = 12.5f; });
    VnGuiAutomation& panel = panelWithCamera();
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    pump(1);
    EXPECT_EQ(status(), "FPS: 12.50");
    thePanel.reset();

    setup([](VnTestCameraSetup& s) { s.fps = -1.0f; });
    VnGuiAutomation& measured = panelWithCamera();
    QTest::mouseClick(measured.theTbPlay, Qt::LeftButton);
    // With the driver reporting no rate the handler measures one. The first frame has a 0 ms
    // interval, counted as 1 ms, which gives 1000.
    pump(1);
    EXPECT_EQ(status(), "FPS: 1000") << "no time passed: a mean of 1 ms";
    // Ten frames 40 ms apart fill the ten-interval ring and push the 0 ms interval out. The mean
    // of 40 ms gives 1000 / 40 = 25.
    for (int i = 0; i < 10; ++i) {
        theNow += 40;
        pump(1);
    }
    EXPECT_EQ(status(), "FPS: 25") << "the first interval of 0 ms has left the ring";
}

TEST_F(CameraHandler, AResolutionChosenDuringLiveViewIsAnnouncedOnceItsFirstFrameArrives)
{
    setup([](VnTestCameraSetup& s) {
        s.resolution.entries = {{QStringLiteral("a 5 x 3"), 0}, {QStringLiteral("b 7 x 4"), 1}};
        s.sizeByResolution = {{0, QSize(5, 3)}, {1, QSize(7, 4)}};
    });
    VnGuiAutomation& panel = panelWithCamera();
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    pump(1);
    // The recorder starts after the first 5 x 3 frame, so the earlier 8 x 6 to 5 x 3 change is not
    // in it.
    KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());
    // Discards the calls made so far, so only the calls caused by the resolution choice are
    // compared.
    camera()->takeCalls();
    chooseEntry(panel.theCbRes, QStringLiteral("b 7 x 4"));
    QStringList asked;
    for (const QString& call : camera()->takeCalls())
        if (call.startsWith("setLiveVideo") || call.startsWith("setResolution"))
            asked << call;
    EXPECT_EQ(asked, (QStringList{"setLiveVideo 1 off", "setResolution 1 1", "setLiveVideo 1 on"}))
        << "live view restarts at the new resolution";
    // The new size is announced with the first 7 x 4 frame, before its playout and not when the
    // resolution is chosen.
    pump(2);
    EXPECT_TRUE(isRed(documentImage(), QSize(7, 4)));
    EXPECT_EQ(cameraLiveSignals(recorder), (QStringList{"signalCurrentResChangedByCamera(5x3,7x4)",
                                                        "signalFrameReadyPlayout(0)", "signalFrameReadyPlayout(0)"}));
}

TEST_F(CameraHandler, AResolutionTheCameraDoesNotTakeIsCorrectedToTheOneInForce)
{
    // adjusted maps the requested code to the code the camera actually sets. Empty, "b" is taken.
    // 1 to 0 shows "a". 1 to 7, which the list lacks, appends and shows "-".
    const struct Case
    {
        const char* what;
        QMap<int, int> adjusted;
        QString shown;
        QStringList listed;
    } cases[] = {
        {"taken", {}, "b", {"a", "b"}},
        {"another code of the list", {{1, 0}}, "a", {"a", "b"}},
        {"a code the list lacks", {{1, 7}}, "-", {"a", "b", "-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setup([&](VnTestCameraSetup& s) {
            s.resolution.entries = {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 1}};
            s.resolution.adjusted = c.adjusted;
        });
        VnGuiAutomation& panel = panelWithCamera();
        chooseEntry(panel.theCbRes, QStringLiteral("b"));
        EXPECT_EQ(panel.theCbRes->currentText(), c.shown);
        EXPECT_EQ(cameraItems(panel.theCbRes), c.listed);
        thePanel.reset();
    }
}

TEST_F(CameraHandler, FramesAfterLiveViewEndedAreDropped)
{
    const struct Case
    {
        const char* what;
        // Each case ends live view in its own way after three frames have been posted but not yet
        // delivered.
        std::function<void(VnGuiAutomation&)> end;
    } cases[] = {
        {"play switched off", [](VnGuiAutomation& p) { QTest::mouseClick(p.theTbPlay, Qt::LeftButton); }},
        {"camera deselected", [](VnGuiAutomation& p) { chooseEntry(p.theCbCameras, VnGuiAutomation::noneEntry()); }},
        {"other media opened",
         [](VnGuiAutomation&) {
             bool cleaned = false;
             VnSFSignalCenter::getInstance()->emitSignalNewMediaReady(VnMediaInfo(), cleaned);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnGuiAutomation& panel = panelWithCamera();
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        // The frames are only posted here, so they reach the panel after live view has ended.
        ASSERT_EQ(camera()->pumpFrames(3), 3);
        c.end(panel);
        EXPECT_FALSE(panel.theTbPlay->isChecked());
        EXPECT_FALSE(panel.cameraHandler()->isLive());
        KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());
        deliver(); // a frame image not freed would show as a leak
        EXPECT_TRUE(isStartImage(documentImage()));
        EXPECT_TRUE(cameraLiveSignals(recorder).isEmpty());
        thePanel.reset();
    }
}

TEST_F(CameraHandler, PauseHoldsLiveViewAndARefusedPauseIsUndone)
{
    // holds decides whether the camera accepts the pause. When it does, pause stays checked, the
    // resolution list and output settings lock, and one stop signal is emitted. When it refuses,
    // the pause button is unchecked again and nothing locks.
    for (const bool holds : {true, false}) {
        SCOPED_TRACE(holds);
        setup([&](VnTestCameraSetup& s) { s.holds = holds; });
        VnGuiAutomation& panel = panelWithCamera();
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        QSignalSpy stopped(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyStop);
        QTest::mouseClick(panel.theTbPause, Qt::LeftButton);
        EXPECT_EQ(panel.theTbPause->isChecked(), holds);
        EXPECT_EQ(panel.theCbRes->isEnabled(), !holds);
        EXPECT_EQ(panel.theTbOutputProp->isEnabled(), !holds);
        EXPECT_EQ(stopped.count(), holds ? 1 : 0);
        // Live view off lets go of the pause.
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        EXPECT_FALSE(panel.theTbPause->isChecked());
        EXPECT_TRUE(panel.theCbRes->isEnabled());
        thePanel.reset();
    }
}

TEST_F(CameraHandler, PicturesGoIntoTheDocumentAfterTheUnsavedImageQuestion)
{
    // Unsaved work asks first. No leaves live view on and sends no takePicture. Yes or a saved
    // image takes the picture, which ends live view.
    const struct Case
    {
        const char* what;
        bool saved;
        QList<QMessageBox::StandardButton> answers;
        bool taken;
    } cases[] = {
        {"saved: no question", true, {}, true},
        {"unsaved, Yes", false, {QMessageBox::Yes}, true},
        {"unsaved, No", false, {QMessageBox::No}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnGuiAutomation& panel = panelWithCamera();
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        VnSFKernelData::getInstance()->setSavedState(c.saved);
        // Answers, questions and call log are reset, so only this capture's question and calls are
        // counted.
        thePrompt.theAsked.clear();
        thePrompt.theAnswers = c.answers;
        camera()->takeCalls();
        QSignalSpy arrived(panel.cameraHandler()->device(), &VnPhotoDevice::signalPhotoDeviceTransferComplete);
        QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
        EXPECT_EQ(thePrompt.theAsked.size(), c.saved ? 0 : 1);
        if (!c.saved) {
            EXPECT_EQ(thePrompt.theAsked.value(0), "Warning|Current image hasn't been saved. Capture new anyway?");
        }
        EXPECT_EQ(camera()->takeCalls().contains("takePicture 1 direct"), c.taken);
        EXPECT_EQ(panel.theTbPlay->isChecked(), !c.taken) << "a picture ends live view";
        if (c.taken) {
            // The picture arrives asynchronously. The document then holds the 5 x 3 red image
            // under a media name built from the camera name.
            ASSERT_TRUE(arrived.wait(10000));
            EXPECT_TRUE(isRed(documentImage(), QSize(5, 3)));
            EXPECT_EQ(VnSFKernelData::getInstance()->getMediaInfo().getMediaName(),
                      "Captured from Video Cam (TestCam)");
            EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor went with the picture";
        }
        thePanel.reset();
        // Saved again, so the next case begins in a known state.
        VnSFKernelData::getInstance()->setSavedState(true);
    }
}

TEST_F(CameraHandler, APictureThatFailsIsReportedAndChangesNothing)
{
    // A camera that refuses and a picture that cannot be read give the same message. Data that
    // cannot be decoded gives its own.
    const struct Case
    {
        const char* what;
        std::function<void()> arrange;
        QString asked;
    } cases[] = {
        {"refused at once",
         [] {
             setup([](VnTestCameraSetup& s) { s.takesPictures = false; });
             camera()->setPictureKind(VnTestCameraControl::PictureImage);
         },
         "Take picture failed|Take picture failed. Cannot read image."},
        {"nothing read",
         [] {
             setup([](VnTestCameraSetup& s) { s.takesPictures = true; });
             camera()->setPictureKind(VnTestCameraControl::PictureFails);
         },
         "Take picture failed|Take picture failed. Cannot read image."},
        {"undecodable",
         [] {
             setup([](VnTestCameraSetup& s) { s.takesPictures = true; });
             camera()->setPictureKind(VnTestCameraControl::PictureGarbage);
         },
         "Decode failed|Image format unsupported. Cannot decode image."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        VnGuiAutomation& panel = panelWithCamera();
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !thePrompt.theAsked.isEmpty(); }, 10000));
        EXPECT_EQ(thePrompt.theAsked, QStringList{c.asked});
        EXPECT_TRUE(isStartImage(documentImage()));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        thePanel.reset();
        thePrompt.theAsked.clear();
        // The driver's picture kind outlives the panel, so it is set back for the next case.
        camera()->setPictureKind(VnTestCameraControl::PictureImage);
    }
}

TEST_F(CameraHandler, PropertyDialogsTheCameraLacksAreRefused)
{
    // bit is the case's flag in the setup's dialogs mask: output 4, filter 2, input 1. Without the
    // flag the click is refused with the message shown, and with it no question is asked.
    const struct Case
    {
        const char* what;
        QToolButton* VnGuiAutomation::*button;
        int bit;
        QString asked;
    } cases[] = {
        {"output", &VnGuiAutomation::theTbOutputProp, 4,
         "Output settings failed|This camera does not provide output settings."},
        {"filter", &VnGuiAutomation::theTbFilterProp, 2,
         "Filter settings failed|This camera does not provide filter settings."},
        {"input", &VnGuiAutomation::theTbCrossbProp, 1,
         "Input settings failed|This camera does not provide input settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool provided : {false, true}) {
            setup([&](VnTestCameraSetup& s) { s.dialogs = provided ? c.bit : 0; });
            VnGuiAutomation& panel = panelWithCamera();
            thePrompt.theAsked.clear();
            (panel.*c.button)->setEnabled(true);
            QTest::mouseClick(panel.*c.button, Qt::LeftButton);
            EXPECT_EQ(thePrompt.theAsked, provided ? QStringList() : QStringList{c.asked});
            thePanel.reset();
        }
    }

    // The output dialog may switch the resolution: the list follows it.
    setup([](VnTestCameraSetup& s) {
        s.resolution.entries = {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 1}};
        s.dialogs = 4;
        // The output dialog leaves the camera at code 1, and the list then shows "b".
        s.outputDialogResolution = 1;
    });
    VnGuiAutomation& panel = panelWithCamera();
    QTest::mouseClick(panel.theTbOutputProp, Qt::LeftButton);
    EXPECT_EQ(panel.theCbRes->currentText(), "b");
}

// The program's camera panel gives way while the automation panel lives; a scan (or any other
// component) takes the camera from this part in turn and gives it back.
TEST_F(CameraHandler, ExclusiveCameraAccessIsHeldHandedOverAndTakenBack)
{
    // The spy is made before the panel, so it sees the claim the panel makes when its camera is
    // chosen.
    QSignalSpy access(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalExclusiveCameraAccess);
    VnGuiAutomation& panel = panelWithCamera();
    // The handler's address is the token the claim and release carry.
    void* const handler = panel.cameraHandler();
    ASSERT_EQ(access.count(), 1);
    EXPECT_EQ(access[0][0].value<void*>(), handler);
    EXPECT_TRUE(access[0][1].toBool());

    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    int other = 0, stranger = 0;
    // Another component claims the camera: live view ends, the document gets its image back, and
    // the panel's camera controls are disabled.
    VnSFSignalCenter::getInstance()->emitSignalExclusiveCameraAccess(&other, true);
    EXPECT_FALSE(panel.cameraHandler()->isLive());
    EXPECT_TRUE(isStartImage(documentImage()));
    QList<QWidget*> given = {panel.theTbPlay,       panel.theTbPause,      panel.theTbCaptureVideo,
                             panel.theTbOutputProp, panel.theTbFilterProp, panel.theCbCameras};
    for (QWidget* w : given)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(panel.theTbPlay->isChecked());

    // Only the holder can give it back; a second taker is not this part's business.
    VnSFSignalCenter::getInstance()->emitSignalExclusiveCameraAccess(&stranger, true);
    VnSFSignalCenter::getInstance()->emitSignalExclusiveCameraAccess(&stranger, false);
    EXPECT_FALSE(panel.theTbPlay->isEnabled());
    // Only the release from the holder that took the camera restores the controls. Pause stays
    // disabled because live view is off.
    VnSFSignalCenter::getInstance()->emitSignalExclusiveCameraAccess(&other, false);
    for (QWidget* w : given)
        EXPECT_EQ(w->isEnabled(), w != panel.theTbPause) << w->objectName().toStdString();

    // Back in charge: the picture signal reaches this part again.
    QTest::mouseClick(panel.theTbCaptureVideo, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([] { return isRed(documentImage(), QSize(5, 3)); }, 10000));

    // Destroying the panel sends exactly one release, carrying the same handler address.
    access.clear();
    thePanel.reset();
    ASSERT_EQ(access.count(), 1);
    EXPECT_EQ(access[0][0].value<void*>(), handler);
    EXPECT_FALSE(access[0][1].toBool());
}

TEST_F(CameraHandler, TheCameraListIsReadAgainWithVideoCamerasOnlyWhenCamerasComeAndGo)
{
    VnGuiAutomation& panel = panelWithCamera();
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    pump(1);
    // Only the video camera joins the list, which goes from 2 to 3 entries. The list is updated
    // through the event loop, hence the wait.
    camera()->plugCamera(QStringLiteral("Still Two"));
    camera()->plugCamera(QStringLiteral("Video Two"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.theCbCameras->count() == 3; }, 10000));
    EXPECT_EQ(cameraItems(panel.theCbCameras),
              (QStringList{VnGuiAutomation::noneEntry(), cameraTestVideo, "Video Two (TestCam)"}));
    EXPECT_EQ(panel.cameraHandler()->device(), nullptr) << "a change of cameras starts at None";
    EXPECT_TRUE(isStartImage(documentImage()));

    // The camera in live view goes away: the document gets its own image back.
    chooseEntry(panel.theCbCameras, cameraTestVideo);
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    pump(1);
    ASSERT_TRUE(isRed(documentImage(), QSize(5, 3)));
    // Unplugging the camera that is in live view drops the device and ends live view, restores the
    // start image and removes the camera from the list.
    camera()->unplugCamera(cameraTestVideoIndex);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.cameraHandler()->device() == nullptr; }, 10000));
    EXPECT_FALSE(panel.cameraHandler()->isLive());
    EXPECT_TRUE(isStartImage(documentImage()));
    EXPECT_EQ(cameraItems(panel.theCbCameras), (QStringList{VnGuiAutomation::noneEntry(), "Video Two (TestCam)"}));
}

// Mouse control of the stage needs a calibrated picture and live view.
TEST_F(CameraHandler, LiveViewEnablesMouseControlOnlyForACalibratedPicture)
{
    // The calibration is made current through undo commands on a local stack. The stack is cleared
    // after the panel is gone.
    for (const bool calibrated : {false, true}) {
        SCOPED_TRACE(calibrated);
        QUndoStack stack;
        if (calibrated) {
            stack.push(new CmdCreateCalibration(QStringLiteral("10x"), VnCalibData(100.0, QStringLiteral("µm"), 0.0)));
            stack.push(new CmdCurrentCalibration(QStringLiteral("10x")));
        }
        VnGuiAutomation& panel = panelWithCamera();
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        // Mouse control needs both a current calibration and live view, and it turns off again
        // when live view stops.
        EXPECT_EQ(panel.theBgMouseCtrl->isEnabled(), calibrated);
        QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        EXPECT_FALSE(panel.theBgMouseCtrl->isEnabled());
        thePanel.reset();
        stack.clear();
    }
}

// Only live frames reach the camera part: other events posted to the panel leave the document alone.
TEST_F(CameraHandler, OtherCustomEventsToThePanelHaveNoEffect)
{
    VnGuiAutomation& panel = panelWithCamera();
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());
    // QEvent::User and the type just below PreviewReadyEvent::EventType are both sent straight to
    // the panel. Neither may touch the document or emit a live-view signal.
    for (const int type : {int(QEvent::User), int(PreviewReadyEvent::EventType) - 1}) {
        QEvent other{QEvent::Type(type)};
        QCoreApplication::sendEvent(&panel, &other);
    }
    EXPECT_TRUE(isStartImage(documentImage()));
    EXPECT_TRUE(cameraLiveSignals(recorder).isEmpty());
}
