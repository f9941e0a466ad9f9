// The "Filter settings" and "Output settings" dialogs through their widgets.
#include "UlmitTestSupport.h"

#include "SniCam.h"
#include "SniCamSimulation.h"
#include "VnDs3Device.h"
#include "VnSfGuiDs3Levels.h"
#include "VnSfGuiDs3Output.h"
#include "VnSfGuiDs3Preview.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimer>

using namespace UlmitTest;

namespace {
// Fixture for both dialogs: every test starts with the first camera already activated, and the
// helpers open the filter dialog, imitate the camera's own changes, pick combo entries as a user
// would, and run the output dialog.
class Ds3Dialogs : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // activateFirst sets theCamera, which levels() and runOutput pass to the driver, so it has
        // to run before either of them.
        activateFirst();
    }
    VnSfGuiDs3Levels* levels()
    {
        // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions
        // returning void; the caller checks the returned pointer itself.
        EXPECT_TRUE(theDriver->execFilterPropertyDialog(theCamera, nullptr));
        return theDriver->levelsDialog();
    }
    // The camera's own change, as its automatic exposure makes it.
    static void cameraSets(const char16_t* aName, int aValue)
    {
        // Writes straight to the simulated camera, past the dialog and the driver, so the dialog
        // can only learn the value by polling; an ASSERT failing here returns from this helper
        // only, not from the test.
        ASSERT_EQ(SniCamSetValueByName(Ds3Settings::cameraHandle(), aName, aValue), SniCamOk);
        ASSERT_EQ(SniCamFlushSettings(Ds3Settings::cameraHandle()), SniCamOk);
    }
    // The user picks an entry of a combo box.
    static void choose(QComboBox* aBox, const QString& aText)
    {
        // findText gives -1 for an entry the box lacks, and the ASSERT then prints the missing
        // text.
        const int index = aBox->findText(aText);
        ASSERT_GE(index, 0) << aText.toStdString();
        aBox->setCurrentIndex(index);
        // Qt's setCurrentIndex alone never emits activated, which only user interaction raises, so
        // the helper emits it to reach the slots a real pick reaches.
        emit aBox->activated(index);
    }
    // Runs the output dialog; anAction gets it once it shows and closes it.
    bool runOutput(std::function<void(VnSfGuiDs3Output*)> anAction)
    {
        // Armed before the driver call, so it is waiting when the dialog appears during that call.
        whenModal<VnSfGuiDs3Output>(std::move(anAction));
        // The tests expect true here whether the action accepts, rejects or cancels the dialog.
        return theDriver->execCapturePropertyDialog(theCamera, nullptr);
    }
};

// A left-button drag made of three synthetic events: the press and the move carry LeftButton as
// held, and the release carries no held button.
void drag(QWidget* aWidget, QPoint aFrom, QPoint aTo)
{
    auto send = [aWidget](QEvent::Type aType, QPoint aAt, Qt::MouseButtons aButtons) {
        QMouseEvent event(aType, QPointF(aAt), aWidget->mapToGlobal(QPointF(aAt)), Qt::LeftButton, aButtons,
                          Qt::NoModifier);
        // sendEvent delivers at once, so by the time drag returns the widget has already reacted
        // to all three events.
        QCoreApplication::sendEvent(aWidget, &event);
    };
    send(QEvent::MouseButtonPress, aFrom, Qt::LeftButton);
    send(QEvent::MouseMove, aTo, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, aTo, Qt::NoButton);
}
} // namespace

// --- Filter settings -------------------------------------------------------------------------------

TEST_F(Ds3Dialogs, RoughExposureSetsTheCameraAndTheOthersFollow)
{
    VnSfGuiDs3Levels* dialog = levels();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Not modal, so levels() returns while the dialog stays on screen and the test can drive its
    // widgets.
    EXPECT_FALSE(dialog->isModal());
    struct Case
    {
        int rough;
        int ms;
    };
    // Rough slider to milliseconds: 5 gives 500, 0 gives 1 rather than 0, and 20 gives 2000; the
    // camera's Shutter is 100 times that, e.g. 5 gives 50000.
    for (const Case& c : {Case{5, 500}, Case{0, 1}, Case{20, 2000}}) {
        SCOPED_TRACE(c.rough);
        dialog->theSlExposure->setValue(c.rough);
        EXPECT_EQ(cameraValue("Shutter"), c.ms * 100);
        EXPECT_EQ(dialog->theSbExposure->value(), c.ms);
        EXPECT_EQ(dialog->theTwExposure->value(), c.ms);
    }
    // The fine spin box at 730 ms sets Shutter 73000 and moves the rough slider to 7, i.e. 730 /
    // 100 rounded down.
    dialog->theSbExposure->setValue(730);
    EXPECT_EQ(cameraValue("Shutter"), 73000);
    EXPECT_EQ(dialog->theSlExposure->value(), 7);
    EXPECT_EQ(dialog->theTwExposure->value(), 730);
}

TEST_F(Ds3Dialogs, AutomaticExposurePollsTheCameraUntilSwitchedOff)
{
    VnSfGuiDs3Levels* dialog = levels();
    // The bias is moved to 10 before automatic exposure starts; after switching it off the slider
    // shows the camera's 7 instead.
    dialog->theSlBias->setValue(10);
    // Switching it on sets ExposureMode 0, starts polling, disables the manual exposure and
    // enables the bias.
    QTest::mouseClick(dialog->theChBAutoExp, Qt::LeftButton);
    ASSERT_TRUE(dialog->theChBAutoExp->isChecked());
    EXPECT_EQ(cameraValue("ExposureMode"), 0);
    EXPECT_TRUE(dialog->isPolling());
    EXPECT_FALSE(dialog->theSbExposure->isEnabled());
    EXPECT_TRUE(dialog->theSlBias->isEnabled());

    cameraSets(u"Shutter", 45000);
    cameraSets(u"Gain", 30);
    // 999 ms on the manual clock is short of the poll, so the spin box still shows the 20 ms it
    // started with.
    theClock->advance(999);
    EXPECT_EQ(dialog->theSbExposure->value(), 20) << "not yet a second";
    // At 1000 ms the poll reads Shutter 45000 as 450 ms, rough slider 4, and Gain 30.
    theClock->advance(1);
    EXPECT_EQ(dialog->theSbExposure->value(), 450);
    EXPECT_EQ(dialog->theSlExposure->value(), 4);
    EXPECT_EQ(dialog->theSlGain->value(), 30);
    cameraSets(u"Shutter", 60000);
    // Another full second gives another poll, which picks up 60000 as 600.
    theClock->advance(1000);
    EXPECT_EQ(dialog->theTwExposure->value(), 600) << "every second";

    // Switching off sets ExposureMode 4, enables the manual controls, disables the bias and stops
    // polling.
    QTest::mouseClick(dialog->theChBAutoExp, Qt::LeftButton);
    EXPECT_EQ(cameraValue("ExposureMode"), 4);
    EXPECT_EQ(cameraValue("ExposureBias"), 7);
    EXPECT_EQ(dialog->theSlBias->value(), 7);
    EXPECT_TRUE(dialog->theSbExposure->isEnabled());
    EXPECT_TRUE(dialog->theSlExposure->isEnabled());
    EXPECT_FALSE(dialog->theSlBias->isEnabled());
    EXPECT_FALSE(dialog->isPolling());
}

TEST_F(Ds3Dialogs, ShownWithAutomaticExposureOnItDoesNotPollYet)
{
    // Automatic exposure is on in the record before the dialog opens: the box shows checked and
    // the manual exposure is disabled, but only a click starts polling.
    ASSERT_TRUE(theDriver->settings().setAutoExposure(true));
    VnSfGuiDs3Levels* dialog = levels();
    EXPECT_TRUE(dialog->theChBAutoExp->isChecked());
    EXPECT_FALSE(dialog->isPolling());
    EXPECT_FALSE(dialog->theSbExposure->isEnabled());
}

// Cancel puts back every value the dialog found: the camera's and the record's.
TEST_F(Ds3Dialogs, CancelRestoresCameraAndRecord)
{
    // The record holds gain 40 before the dialog opens, so Cancel must go back to 40 rather than
    // the default 10.
    ASSERT_TRUE(theDriver->settings().setGain(40));
    VnSfGuiDs3Levels* dialog = levels();
    dialog->theSlGain->setValue(200);
    dialog->theSlBrightness->setValue(-30);
    dialog->theSlSaturation->setValue(20);
    dialog->theSlHue->setValue(10);
    // Each change reaches the camera at once, e.g. slider 30 gives WhiteBalanceRed 3000 (×100).
    dialog->theSlWbRed->setValue(30);
    dialog->theSlExposure->setValue(9);
    QTest::mouseClick(dialog->theChBAutoC, Qt::LeftButton);
    // Written to the record directly, not through a widget; Cancel still puts back the 40 the
    // dialog found.
    theDriver->settings().recordingInterval = 500.0;
    EXPECT_EQ(cameraValue("Gain"), 200);
    EXPECT_EQ(cameraValue("WhiteBalanceRed"), 3000);
    EXPECT_EQ(theDriver->settings().postProcessing.load(), Ds3Settings::AutoContrast);

    QTest::mouseClick(dialog->thePbCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    const std::pair<const char*, int> camera[] = {{"Gain", 40},       {"Brightness", 0}, {"Saturation", 0},
                                                  {"Hue", 0},         {"Shutter", 2000}, {"WhiteBalanceRed", 400},
                                                  {"ExposureMode", 4}};
    for (const auto& [name, value] : camera)
        EXPECT_EQ(cameraValue(name), value) << name;
    const Ds3Settings& record = theDriver->settings();
    EXPECT_EQ(record.gain, 40);
    EXPECT_EQ(record.postProcessing.load(), 0);
    EXPECT_EQ(record.recordingInterval.load(), 40.0);

    // Shown again, the dialog takes the record as it is now.
    dialog = levels();
    // The gain slider shows the 40 Cancel restored to the record.
    EXPECT_EQ(dialog->theSlGain->value(), 40);
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(Ds3Dialogs, ResetGoesToTheDefaults)
{
    VnSfGuiDs3Levels* dialog = levels();
    dialog->theSlBrightness->setValue(25);
    dialog->theSlGain->setValue(300);
    dialog->theSlExposure->setValue(15);
    QTest::mouseClick(dialog->theChBAutoC, Qt::LeftButton);
    // Reset after changing brightness, gain, exposure and auto contrast: white balance 400 and 800
    // (sliders 4 and 8), Shutter 2000 (20 ms), gain 10, brightness 0, auto contrast off.
    QTest::mouseClick(dialog->thePbReset, Qt::LeftButton);
    EXPECT_EQ(cameraValue("WhiteBalanceRed"), 400) << "not the record's first 2000";
    EXPECT_EQ(cameraValue("WhiteBalanceBlue"), 800);
    EXPECT_EQ(cameraValue("Shutter"), 2000);
    EXPECT_EQ(cameraValue("Gain"), 10);
    EXPECT_EQ(cameraValue("Brightness"), 0);
    EXPECT_EQ(dialog->theSlWbRed->value(), 4);
    EXPECT_EQ(dialog->theSlWbBlue->value(), 8);
    EXPECT_EQ(dialog->theSbExposure->value(), 20);
    EXPECT_FALSE(dialog->theChBAutoC->isChecked());
}

// After Reset the live picture of clear glass is grey: the balance Reset writes is the camera's
// neutral one.
TEST_F(Ds3Dialogs, ResetShowsClearGlassGrey)
{
    // A colour camera of type 16 on an even grey of 0.6 in every channel, so a neutral balance
    // gives equal channels.
    configure(R"([{"name": "DS-Fi2", "sensor": [64, 48], "properties": {"type": 16, "id": 1}}])",
              R"({"kind": "solid", "colour": [0.6, 0.6, 0.6]})");
    activateFirst();
    VnSfGuiDs3Levels* dialog = levels();
    // Red balance is moved away first, so a grey result can only come from what Reset writes.
    dialog->theSlWbRed->setValue(30);
    QTest::mouseClick(dialog->thePbReset, Qt::LeftButton);
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    startLive();
    deliver(1, 1);
    // Pixel (10, 10) of the 64 x 48 frame: green above 60 shows it is not dark, and red and blue
    // within 2 of green show it is grey.
    const QColor glass = theReceiver.frames[0].image.pixelColor(10, 10);
    EXPECT_GT(glass.green(), 60);
    EXPECT_NEAR(glass.red(), glass.green(), 2);
    EXPECT_NEAR(glass.blue(), glass.green(), 2);
}

TEST_F(Ds3Dialogs, AMonochromeCameraHasNoColourControls)
{
    // "colour": false makes the camera monochrome: the four colour sliders are disabled, while
    // auto white balance and gain stay enabled.
    configure(R"([{"name": "DS-Ri2", "sensor": [64, 48], "colour": false, "properties": {"type": 21, "id": 1}}])");
    activateFirst();
    VnSfGuiDs3Levels* dialog = levels();
    for (QSlider* slider : {dialog->theSlSaturation, dialog->theSlHue, dialog->theSlWbRed, dialog->theSlWbBlue})
        EXPECT_FALSE(slider->isEnabled()) << slider->objectName().toStdString();
    EXPECT_TRUE(dialog->thePBAutoWB->isEnabled());
    EXPECT_TRUE(dialog->theSlGain->isEnabled());
}

TEST_F(Ds3Dialogs, AutoWhiteBalanceShowsWhatTheCameraFound)
{
    // An unequal colour (1, 0.5, 0.25) so the automatic balance has something to correct.
    configure(R"([{"name": "DS-Fi2", "sensor": [64, 48], "properties": {"type": 16, "id": 1}}])",
              R"({"kind": "solid", "colour": [1, 0.5, 0.25]})");
    activateFirst();
    VnSfGuiDs3Levels* dialog = levels();
    QTest::mouseClick(dialog->thePBAutoWB, Qt::LeftButton);
    // The red slider shows the camera's red divided by 100, the blue slider 16, and the record
    // takes the camera's blue.
    EXPECT_EQ(dialog->theSlWbRed->value(), cameraValue("WhiteBalanceRed") / 100);
    EXPECT_EQ(dialog->theSlWbBlue->value(), 16);
    EXPECT_EQ(theDriver->settings().whiteBalanceBlue, cameraValue("WhiteBalanceBlue"));
}

// --- Output settings -------------------------------------------------------------------------------

// The dialog shows the camera's full-sensor picture; Cancel leaves camera and record as they were
// and live view running again.
TEST_F(Ds3Dialogs, OutputDialogWithAPictureAndCancel)
{
    startLive();
    deliver(1, 1);
    // The record's region starts at 320; Cancel must leave the camera's RoiLeft there.
    ASSERT_TRUE(theDriver->settings().setRoi(320, 240));
    // Runs once the event loop turns inside the driver's wait and pumps one world step, which
    // delivers the full-sensor grab.
    QTimer::singleShot(0, [] { world().pump(1); }); // the picture comes while the driver waits
    bool shown = false;
    EXPECT_TRUE(runOutput([&](VnSfGuiDs3Output* aDialog) {
        shown = true;
        EXPECT_EQ(cameraValue("Format"), 100032) << "the grab's format set back";
        EXPECT_FALSE(aDialog->preview()->pixmap().isNull());
        EXPECT_EQ(aDialog->preview()->objectName(), QStringLiteral("Ds3Preview"));
        // Four resolutions, 640x480 current, 8 bits, tone mapping disabled for 8 bits, and
        // interval 40 ms shown as 25 fps (1000 / 40).
        EXPECT_EQ(aDialog->theCbResolution->count(), 4);
        EXPECT_EQ(aDialog->theCbResolution->currentText(), QStringLiteral("640x480"));
        EXPECT_EQ(aDialog->theCbSize->currentText(), QStringLiteral("None"));
        EXPECT_EQ(aDialog->theCbScale->currentText(), QStringLiteral("Downscaling"));
        EXPECT_TRUE(aDialog->theRb8Bit->isChecked());
        EXPECT_FALSE(aDialog->theChBToneMap->isEnabled());
        EXPECT_EQ(aDialog->theSbInterval->value(), 40);
        EXPECT_EQ(aDialog->theSbFps->value(), 25);
        // Resolution and bit depth are changed before Cancel, so the checks after it show that
        // none of this stuck.
        choose(aDialog->theCbResolution, QStringLiteral("1280x960"));
        aDialog->theRb16Bit->setChecked(true);
        QTest::mouseClick(aDialog->thePbCancel, Qt::LeftButton);
    }));
    EXPECT_TRUE(shown);
    EXPECT_EQ(cameraValue("Format", false), 100032);
    EXPECT_EQ(theDriver->getCurrentFormat(), 100032);
    EXPECT_EQ(cameraValue("RoiLeft"), 320);
    EXPECT_EQ(cameraValue("CaptureColorMode", false), SniCamColor8);
    EXPECT_EQ(theDriver->settings().captureColorMode, SniCamColor8);
    EXPECT_TRUE(theDriver->isLive()) << "live view runs again";
    // Live view runs again: one more frame brings the receiver to 2.
    deliver(1, 2);
}

TEST_F(Ds3Dialogs, OutputDialogKeepsAHeldLiveViewHeld)
{
    startLive();
    // Held before the dialog; afterwards it is still held and not live, so the dialog does not
    // resume a held view.
    ASSERT_TRUE(theDriver->holdLiveVideo(theCamera, true));
    QTimer::singleShot(0, [] { world().pump(1); });
    EXPECT_TRUE(runOutput([](VnSfGuiDs3Output* aDialog) { aDialog->reject(); }));
    EXPECT_TRUE(theDriver->isHeld());
    EXPECT_FALSE(theDriver->isLive());
}

// A picture that does not come within the wait: the dialog opens without it, the camera is told to
// give up (so nothing arrives later as something else), and a second call meanwhile is refused.
TEST_F(Ds3Dialogs, OutputDialogWithoutAPicture)
{
    // Starts true so the refused second call shows as false.
    bool again = true;
    // Fires inside the first call's wait: a second dialog call, which must be refused, then
    // GrabWaitMs on the manual clock so the wait ends with no picture, since nothing pumps the
    // world.
    QTimer::singleShot(0, [&] {
        again = theDriver->execCapturePropertyDialog(theCamera, nullptr);
        theClock->advance(VnDs3Device::GrabWaitMs);
    });
    EXPECT_TRUE(runOutput([](VnSfGuiDs3Output* aDialog) {
        EXPECT_TRUE(aDialog->preview()->pixmap().isNull());
        EXPECT_EQ(aDialog->theCbResolution->count(), 4) << "everything else works";
        aDialog->accept();
    }));
    EXPECT_FALSE(again) << "re-entry refused";
    // No step delivers anything after the wait; flushing posted events then shows the simulation
    // holds no image.
    EXPECT_EQ(world().pump(1), 0) << "the late picture was called off";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(SniCamSimulation::imagesHeld(), 0);

    // The grab is accepted but never delivered, so only the clock ends the wait.
    world().injectFault(QStringLiteral("snicam.grab")); // accepted, never delivered
    QTimer::singleShot(0, [&] { theClock->advance(VnDs3Device::GrabWaitMs); });
    EXPECT_TRUE(runOutput([](VnSfGuiDs3Output* aDialog) {
        EXPECT_TRUE(aDialog->preview()->pixmap().isNull());
        aDialog->reject();
    }));
}

// OK on a monochrome camera of type 21: the region dragged to (40, 30) of the preview starts at
// (320, 256) on its 1280 x 1024 sensor, 16 bits with tone mapping, the interval.
TEST_F(Ds3Dialogs, OutputDialogAppliesTheChoices)
{
    // A monochrome camera of type 21 for the region, 16-bit and tone-mapping choices.
    configure(R"([{"name": "DS-Ri2", "sensor": [128, 96], "colour": false, "properties": {"type": 21, "id": 1}}])");
    activateFirst();
    QTimer::singleShot(0, [] { world().pump(1); });
    EXPECT_TRUE(runOutput([](VnSfGuiDs3Output* aDialog) {
        // ROI 1/2 selects 640x480 with no scaling, and the preview rectangle is 80 x 60 at the
        // origin.
        choose(aDialog->theCbSize, QStringLiteral("ROI 1/2"));
        EXPECT_EQ(aDialog->theCbResolution->currentText(), QStringLiteral("640x480")) << "the first with ROI 1/2";
        EXPECT_EQ(aDialog->theCbScale->currentText(), QStringLiteral("None"));
        EXPECT_EQ(aDialog->preview()->getRect(), QRect(0, 0, 80, 60));
        // Dragging by (40, 30) moves the rectangle's top left from (0, 0) to (40, 30), which OK
        // turns into RoiLeft 320 and RoiTop 256.
        drag(aDialog->preview(), QPoint(10, 10), QPoint(50, 40));
        EXPECT_EQ(aDialog->preview()->getRect().topLeft(), QPoint(40, 30));
        // 16 bits enables tone mapping, which stays disabled at 8 bits.
        aDialog->theRb16Bit->setChecked(true);
        EXPECT_TRUE(aDialog->theChBToneMap->isEnabled());
        aDialog->theChBToneMap->setChecked(true);
        aDialog->theSbInterval->setValue(200);
        QTest::mouseClick(aDialog->thePbOk, Qt::LeftButton);
    }));
    // OK writes the format to the driver and the camera, and colour mode, tone mapping and the 200
    // ms interval to the record.
    EXPECT_EQ(theDriver->getCurrentFormat(), 232);
    EXPECT_EQ(cameraValue("Format"), 232);
    EXPECT_EQ(cameraValue("RoiLeft"), 320);
    EXPECT_EQ(cameraValue("RoiTop"), 256);
    const Ds3Settings& record = theDriver->settings();
    EXPECT_EQ(record.captureColorMode, SniCamGray16);
    EXPECT_EQ(record.postProcessing.load(), Ds3Settings::ToneMapping);
    EXPECT_EQ(record.recordingInterval.load(), 200.0);
}

// The format boxes always show a combination the camera offers.
TEST_F(Ds3Dialogs, FormatBoxesFollowEachOther)
{
    // Built directly without running it, so the boxes can be driven one call at a time; it is
    // given an empty preview image.
    VnSfGuiDs3Output dialog(theDriver);
    dialog.setPreviewImage(QImage());
    choose(dialog.theCbSize, QStringLiteral("None"));
    choose(dialog.theCbScale, QStringLiteral("None"));
    // With no size and no scaling the resolution is 2560x1920.
    EXPECT_EQ(dialog.theCbResolution->currentText(), QStringLiteral("2560x1920"));
    // Picking 320x240 pulls size to Binning 4x4 and scale to Downscaling.
    choose(dialog.theCbResolution, QStringLiteral("320x240"));
    EXPECT_EQ(dialog.theCbSize->currentText(), QStringLiteral("Binning 4x4"));
    EXPECT_EQ(dialog.theCbScale->currentText(), QStringLiteral("Downscaling"));
    choose(dialog.theCbSize, QStringLiteral("Binning 2x2"));
    EXPECT_EQ(dialog.theCbResolution->currentText(), QStringLiteral("1280x960")) << "33+300 comes first";
    EXPECT_EQ(dialog.theCbScale->currentText(), QStringLiteral("None"));
}

TEST_F(Ds3Dialogs, IntervalAndFrameRateFollowEachOtherWithinTheExposure)
{
    // Default exposure: 40 ms ↔ 25 fps, 0 fps ↔ 1000 ms, 8 fps ↔ 125 ms (1000 / 8).
    VnSfGuiDs3Output free(theDriver);
    free.setPreviewImage(QImage());
    free.theSbInterval->setValue(40);
    EXPECT_EQ(free.theSbFps->value(), 25);
    free.theSbFps->setValue(0);
    EXPECT_EQ(free.theSbInterval->value(), 1000);
    free.theSbFps->setValue(8);
    EXPECT_EQ(free.theSbInterval->value(), 125);

    // A 200 ms exposure makes 200 the interval's minimum and value, and caps the rate at 1000 /
    // 200 = 5 fps.
    ASSERT_TRUE(theDriver->setExpTime(theCamera, 200.0));
    VnSfGuiDs3Output limited(theDriver);
    limited.setPreviewImage(QImage());
    EXPECT_EQ(limited.theSbInterval->minimum(), 200);
    EXPECT_EQ(limited.theSbInterval->value(), 200);
    EXPECT_EQ(limited.theSbFps->maximum(), 5);
    // QSpinBox clamps 100 up to its minimum of 200.
    limited.theSbInterval->setValue(100);
    EXPECT_EQ(limited.theSbInterval->value(), 200) << "not below the exposure";
}
