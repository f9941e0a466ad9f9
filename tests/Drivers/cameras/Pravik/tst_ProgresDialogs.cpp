// The two dialogs through their real widgets: "Filter settings" (what each control sends to the
// camera, Reset, Cancel, the eyedropper on the image view) and "Output settings" (modes, the field
// placed on the preview, interval and frame rate, and the driver's flow around it).
#include "PravikTestSupport.h"

#include "VnImage.h"
#include "VnProgresDevice.h"
#include "VnSFKernelData.h"
#include "VnSfGuiProgresLevels.h"
#include "VnSfGuiProgresOutput.h"
#include "VnSfGuiProgresPreview.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTest>
#include <QTimer>

using namespace PravikTest;

namespace {
// Fixture for both dialogs: every test starts with the first configured camera active, and
// levels() opens the filter dialog through the driver as a user would.
class ProgresDialogs : public DriverTest
{
protected:
    // The base SetUp must run first, since it provides the driver and camera that activateFirst
    // works on.
    void SetUp() override
    {
        DriverTest::SetUp();
        activateFirst();
    }
    // A failed open is recorded but the call still returns whatever dialog the driver holds, so
    // callers that go on to use it either assert it is non-null or rely on this expectation.
    VnSfGuiProgresLevels* levels()
    {
        EXPECT_TRUE(theDriver->execFilterPropertyDialog(theCamera, nullptr));
        return theDriver->levelsDialog();
    }
};

// Counts the events that reach a widget past every filter installed after it.
class EventCounter : public QObject
{
public:
    int paints = 0;
    int presses = 0;

protected:
    // Returning false lets every event go on to the widget, so this counter only observes; it
    // counts paints and mouse presses and nothing else.
    bool eventFilter(QObject*, QEvent* anEvent) override
    {
        if (anEvent->type() == QEvent::Paint)
            ++paints;
        if (anEvent->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};
} // namespace

// The cases run in order on one open dialog, and each one builds on the state left by the one
// before it; for example, the automatic-exposure-off case only toggles because the case before it
// turned automatic exposure on.
TEST_F(ProgresDialogs, EachControlSendsItsValue)
{
    VnSfGuiProgresLevels* dialog = levels();
    ASSERT_NE(dialog, nullptr);
    using Values = MexJCamSimulation::Values;
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::function<void(const Values&)> check;
    };
    // The numbers show the coarse exposure slider in steps of 100 ms: 20 gives 2000 ms (2,000,000
    // µs), 57 ms gives slider 0, and 340 ms gives 3. Gamma is in tenths up to 10 and in whole
    // steps above it: 11 gives 2 and 14 gives 5.
    const Case cases[] = {
        {"rough 20 is 2000 ms", [&] { dialog->theSlExposure->setValue(20); },
         [&](const Values& aValues) {
             EXPECT_EQ(aValues.exposureUs, 2000000u);
             EXPECT_EQ(dialog->theSbExposure->value(), 2000);
         }},
        {"rough 0 is 1 ms", [&] { dialog->theSlExposure->setValue(0); },
         [&](const Values& aValues) {
             EXPECT_EQ(aValues.exposureUs, 1000u);
             EXPECT_EQ(dialog->theSbExposure->value(), 1);
             EXPECT_EQ(dialog->theTwExposure->value(), 1);
         }},
        {"the spin box in ms", [&] { dialog->theSbExposure->setValue(57); },
         [&](const Values& aValues) {
             EXPECT_EQ(aValues.exposureUs, 57000u);
             EXPECT_EQ(dialog->theSlExposure->value(), 0);
             EXPECT_EQ(dialog->theTwExposure->value(), 57);
         }},
        {"the wheel in ms", [&] { dialog->theTwExposure->setValue(340); },
         [&](const Values& aValues) {
             EXPECT_EQ(aValues.exposureUs, 340000u);
             EXPECT_EQ(dialog->theSlExposure->value(), 3);
         }},
        {"gain in hundredths", [&] { dialog->theSlGain->setValue(250); },
         [](const Values& aValues) { EXPECT_DOUBLE_EQ(aValues.gain, 2.5); }},
        {"gamma 2 is 0.2", [&] { dialog->theSlGamma->setValue(2); },
         [](const Values& aValues) {
             EXPECT_DOUBLE_EQ(aValues.gamma, 0.2);
             EXPECT_TRUE(aValues.gammaOn);
         }},
        {"gamma 10 is 1.0, off", [&] { dialog->theSlGamma->setValue(10); },
         [](const Values& aValues) {
             EXPECT_DOUBLE_EQ(aValues.gamma, 1.0);
             EXPECT_FALSE(aValues.gammaOn);
         }},
        {"gamma 11 is 2", [&] { dialog->theSlGamma->setValue(11); },
         [](const Values& aValues) { EXPECT_DOUBLE_EQ(aValues.gamma, 2.0); }},
        {"gamma 14 is 5", [&] { dialog->theSlGamma->setValue(14); },
         [](const Values& aValues) { EXPECT_DOUBLE_EQ(aValues.gamma, 5.0); }},
        {"saturation in tenths", [&] { dialog->theSlSaturation->setValue(-5); },
         [](const Values& aValues) {
             EXPECT_DOUBLE_EQ(aValues.saturation, -0.5);
             EXPECT_EQ(aValues.saturationMode, 2);
         }},
        {"saturation 0 is off", [&] { dialog->theSlSaturation->setValue(0); },
         [](const Values& aValues) { EXPECT_EQ(aValues.saturationMode, 0); }},
        {"white balance in hundredths", [&] { dialog->theSlRGain->setValue(150); },
         [](const Values& aValues) {
             EXPECT_DOUBLE_EQ(aValues.whiteBalance[0], 1.5);
             EXPECT_DOUBLE_EQ(aValues.whiteBalance[1], 1.0);
         }},
        {"automatic exposure on", [&] { dialog->theChBAutoExp->setChecked(true); },
         [&](const Values& aValues) {
             EXPECT_TRUE(aValues.autoExposure);
             EXPECT_DOUBLE_EQ(aValues.target, 0.5);
             EXPECT_FALSE(dialog->theSbExposure->isEnabled());
             EXPECT_FALSE(dialog->theSlExposure->isEnabled());
             EXPECT_FALSE(dialog->theTwExposure->isEnabled());
             EXPECT_TRUE(dialog->theSlTarget->isEnabled());
         }},
        {"target in tenths", [&] { dialog->theSlTarget->setValue(7); },
         [](const Values& aValues) { EXPECT_DOUBLE_EQ(aValues.target, 0.7); }},
        {"automatic exposure off reloads the exposure",
         [&] {
             // The exposure is changed on the camera behind the dialog's back. The spin box can
             // only show 123 if switching automatic exposure off reads the camera again, and 123
             // ms puts the coarse slider at 1.
             mexSetExposureTime(theDriver->getOpenId(), 123000); // what automatic exposure found
             dialog->theChBAutoExp->setChecked(false);
         },
         [&](const Values& aValues) {
             EXPECT_FALSE(aValues.autoExposure);
             EXPECT_EQ(dialog->theSbExposure->value(), 123);
             EXPECT_EQ(dialog->theSlExposure->value(), 1);
             EXPECT_TRUE(dialog->theSbExposure->isEnabled());
             EXPECT_FALSE(dialog->theSlTarget->isEnabled());
         }},
        {"automatic contrast is the record's bit 0", [&] { dialog->theChBAutoC->setChecked(true); },
         [&](const Values&) { EXPECT_EQ(theDriver->settings().postProcessing & 1, 1); }},
    };
    // SCOPED_TRACE tags every failure inside the case with its name, so one loop can report many
    // cases apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        c.check(cameraValues());
    }
}

// The first half changes almost every control and then cancels. The second half reopens the dialog
// and presses Reset, then OK.
TEST_F(ProgresDialogs, ResetAndCancel)
{
    VnSfGuiProgresLevels* dialog = levels();
    // Taken right after the dialog opens; Cancel must bring the camera back to these values.
    const MexJCamSimulation::Values before = cameraValues();
    dialog->theSlGain->setValue(300);
    dialog->theSlRGain->setValue(200);
    dialog->theChBAutoExp->setChecked(true);
    dialog->theSlTarget->setValue(8);
    dialog->theSlGamma->setValue(12);
    dialog->theSlSaturation->setValue(4);
    dialog->theChBAutoC->setChecked(true);
    theDriver->settings().mode = 3; // the output dialog shares the record
    QTest::mouseClick(dialog->thePbCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    const MexJCamSimulation::Values after = cameraValues();
    EXPECT_DOUBLE_EQ(after.gain, before.gain);
    EXPECT_DOUBLE_EQ(after.whiteBalance[0], before.whiteBalance[0]);
    EXPECT_EQ(after.autoExposure, before.autoExposure);
    EXPECT_DOUBLE_EQ(after.gamma, before.gamma);
    EXPECT_EQ(after.saturationMode, before.saturationMode);
    EXPECT_EQ(after.exposureUs, before.exposureUs);
    // Mode was 1 when the dialog opened, so Cancel writes back the whole record it read then, and
    // the change to 3 made outside the dialog is lost.
    EXPECT_EQ(theDriver->settings().mode, 1) << "the record is the one the dialog found";
    EXPECT_EQ(int(theDriver->settings().postProcessing), 0);

    // A fresh exec is needed because Cancel closed the dialog; the pointer is fetched again.
    dialog = levels();
    dialog->theSlGain->setValue(300);
    dialog->theSlBGain->setValue(400);
    dialog->theSlTarget->setValue(9);
    dialog->theSlGamma->setValue(3);
    dialog->theSbExposure->setValue(400);
    QTest::mouseClick(dialog->thePbReset, Qt::LeftButton);
    const MexJCamSimulation::Values reset = cameraValues();
    EXPECT_DOUBLE_EQ(reset.gain, 1.0);
    EXPECT_DOUBLE_EQ(reset.whiteBalance[2], 1.0);
    EXPECT_DOUBLE_EQ(reset.gamma, 1.0);
    // Reset exposure is 20 ms, which shows as 20 in the spin box and is 20,000 µs on the camera.
    EXPECT_EQ(reset.exposureUs, 20000u);
    EXPECT_FALSE(reset.autoExposure);
    // The target slider was set to 9 tenths just before Reset, and Reset leaves it at 0.9.
    EXPECT_DOUBLE_EQ(theDriver->settings().targetBrightness, 0.9) << "the target is not reset";
    EXPECT_EQ(dialog->theSlGain->value(), 100);
    EXPECT_EQ(dialog->theSbExposure->value(), 20);
    QTest::mouseClick(dialog->thePbOk, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(cameraValues().gain, 1.0) << "OK keeps what was set";
}

// configure replaces the simulated camera list, so the camera activated by SetUp has to be
// replaced by activating the first one again.
TEST_F(ProgresDialogs, AMonochromeCameraHasNoColourControls)
{
    configure(R"([{"name": "ProgRes MF", "colour": false, "sensor": [32, 24]}])");
    activateFirst();
    VnSfGuiProgresLevels* dialog = levels();
    // All four colour sliders are disabled, but gain, which applies to a grey camera too, stays
    // enabled.
    for (QSlider* slider : {dialog->theSlSaturation, dialog->theSlRGain, dialog->theSlGGain, dialog->theSlBGain})
        EXPECT_FALSE(slider->isEnabled());
    EXPECT_TRUE(dialog->theSlGain->isEnabled());
}

// The eyedropper on the image view: a pick reads the main image where the view shows it (the
// current viewport's region starts at the canvas origin), and the camera balances on that colour.
TEST_F(ProgresDialogs, EyedropperPicksTheColourTheViewShows)
{
    // Left half reads (200, 100, 50) in memory order, right half (50, 100, 200).
    std::vector<uchar> pixels(20 * 10 * 3);
    // A 20 by 10 image with three bytes per pixel, rows packed with no padding.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uchar* p = &pixels[size_t(y * 20 + x) * 3];
            p[0] = x < 10 ? 200 : 50;
            p[1] = 100;
            p[2] = x < 10 ? 50 : 200;
        }
    auto* image = new VnImage(20, 10, 3, pixels.data(), 1);
    VnSFKernelData::getInstance()->setImage(image);

    // No frame, no scroll bars and top-left alignment make scene coordinates equal viewport
    // pixels, so mapFromScene below hits the intended canvas point.
    QGraphicsScene scene(0, 0, 200, 200);
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.resize(200, 200);
    view.show();
    // The canvas view comes with live view.
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, true, &theReceiver, &view));
    VnSfGuiProgresLevels* dialog = levels();

    struct Case
    {
        const char* what;
        QRect viewport;
        QPoint canvas;
        double red, green, blue; // the gains the camera ends with, from neutral
        bool picked;
    };
    // The expected gains equal green divided by each channel when the first stored byte is taken
    // as blue: on the left, red 100/50 = 2.0 and blue 100/200 = 0.5. The viewport case moves
    // canvas (3, 5) onto image (13, 5), in the right half, so the gains swap. Canvas (12, 5) falls
    // outside a region only 10 wide, and (25, 5) falls outside a 20-wide image, so those gains
    // stay neutral.
    const Case cases[] = {
        {"whole image, left half", QRect(), QPoint(3, 5), 2.0, 1.0, 0.5, true},
        {"viewport over the right half", QRect(10, 0, 10, 10), QPoint(3, 5), 0.5, 1.0, 2.0, true},
        {"beside the viewport's region", QRect(10, 0, 10, 10), QPoint(12, 5), 1.0, 1.0, 1.0, false},
        {"beside the image", QRect(), QPoint(25, 5), 1.0, 1.0, 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a neutral balance, and the dialog reloads it so its sliders start
        // from 1.0 as well.
        theDriver->settings().setWhiteBalance(1.0, 1.0, 1.0);
        dialog->updateFromDevice();
        image->setQRoi(c.viewport);
        // The cursor is saved so the test can check that leaving the eyedropper puts it back.
        const Qt::CursorShape before = view.viewport()->cursor().shape();
        dialog->thePBAutoWB->setChecked(true);
        EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BitmapCursor);
        EventCounter counter;
        view.viewport()->installEventFilter(&counter);
        dialog->thePBAutoWB->setChecked(false); // the dialog's filter goes first once installed last
        dialog->thePBAutoWB->setChecked(true);
        // A paint sent straight to the viewport must be stopped by the dialog's filter before it
        // reaches the counter.
        QPaintEvent paint(QRect(0, 0, 10, 10));
        QCoreApplication::sendEvent(view.viewport(), &paint);
        EXPECT_EQ(counter.paints, 0) << "no repaint while picking";

        // Adding half a pixel aims at the centre of the canvas pixel, so rounding in the view
        // mapping cannot slip into the next pixel.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          view.mapFromScene(QPointF(c.canvas) + QPointF(0.5, 0.5)));
        // The dialog's filter takes the press, so it never reaches the counter.
        EXPECT_EQ(counter.presses, 0);
        const MexJCamSimulation::Values values = cameraValues();
        EXPECT_NEAR(values.whiteBalance[0], c.red, 1e-9);
        EXPECT_NEAR(values.whiteBalance[1], c.green, 1e-9);
        EXPECT_NEAR(values.whiteBalance[2], c.blue, 1e-9);
        // The sliders show what they can (1.0 to 8.0).
        EXPECT_EQ(dialog->theSlRGain->value(), std::max(100, int(c.red * 100)));
        EXPECT_EQ(dialog->theSlBGain->value(), std::max(100, int(c.blue * 100)));
        // A successful pick unchecks the button; a miss leaves the eyedropper armed.
        EXPECT_EQ(dialog->thePBAutoWB->isChecked(), !c.picked) << "a pick beside the image keeps the eyedropper";
        dialog->thePBAutoWB->setChecked(false);
        EXPECT_EQ(view.viewport()->cursor().shape(), before);
        view.viewport()->removeEventFilter(&counter);
    }
    // Live view is stopped and the kernel image cleared so later tests do not find this test's
    // view or image.
    dialog->hide();
    theDriver->setLiveVideo(theCamera, false, nullptr, nullptr);
    VnSFKernelData::getInstance()->setImage(nullptr);
}

// --- Output settings ------------------------------------------------------------------------------

TEST_F(ProgresDialogs, OutputFieldModesAndRates)
{
    // A 1600 by 1200 sensor, so the preview and region numbers below scale cleanly.
    configure(R"([{"name": "ProgRes C5", "sensor": [1600, 1200], "properties": {"id": 4294967297}}])");
    activateFirst();
    // A 50,000 µs (50 ms) exposure limits the dialog to 1000 / 50 = 20 frames per second and an
    // interval of at least 50 ms.
    theDriver->settings().setExposure(50000);
    // The dialog is built directly on the open camera id, without going through the driver's exec
    // flow.
    VnSfGuiProgresOutput dialog(theDriver->getOpenId());
    dialog.setPreviewImage(QImage());
    EXPECT_EQ(dialog.theSbFps->maximum(), 20) << "no faster than a 50 ms exposure allows";
    EXPECT_EQ(dialog.theSbInterval->minimum(), 50);
    // Item 1 is the sensor halved: 1600 / 2 by 1200 / 2.
    EXPECT_EQ(dialog.theCbResolution->count(), 3);
    EXPECT_EQ(dialog.theCbResolution->itemText(1), QStringLiteral("800x600"));
    EXPECT_EQ(dialog.theCbField->count(), 4);
    EXPECT_TRUE(dialog.theCbField->isEnabled());

    // A half field in mode 1, its rectangle placed at (40, 30) on the preview.
    dialog.theCbField->setCurrentIndex(1);
    // QComboBox emits activated only for user choices, not for setCurrentIndex, so it is emitted
    // by hand to run the dialog's handler.
    emit dialog.theCbField->activated(1);
    // The preview is at one tenth of the sensor: a half field of 800 by 600 shows as 80 by 60, and
    // (40, 30) on the preview becomes (400, 300) on the sensor.
    EXPECT_EQ(dialog.preview()->getRect(), QRect(0, 0, 80, 60));
    dialog.preview()->setRect(QRect(40, 30, 80, 60), 0);
    // An interval of 100 ms gives 10 fps. A rate of 0 then gives an interval of 1000 ms, which
    // apply stores.
    dialog.theSbInterval->setValue(100);
    EXPECT_EQ(dialog.theSbFps->value(), 10);
    dialog.theSbFps->setValue(0);
    EXPECT_EQ(dialog.theSbInterval->value(), 1000);
    dialog.theRb8Bit->setChecked(true);
    EXPECT_FALSE(dialog.theChBToneMap->isEnabled());
    dialog.apply();
    ProgresSettings& record = theDriver->settings();
    EXPECT_EQ(record.mode, 1);
    EXPECT_EQ(QRect(QPoint(record.regionLeft, record.regionTop), QPoint(record.regionRight, record.regionBottom)),
              QRect(QPoint(400, 300), QPoint(1200, 900)));
    EXPECT_EQ(record.snapshotFormat, 4);
    EXPECT_DOUBLE_EQ(record.recordingInterval, 1000.0);
    // The image size the driver reports is the region just stored, 1200 - 400 by 900 - 300.
    EXPECT_EQ(theDriver->getImageSize(theCamera), QSize(800, 600));

    // A third at the far corner: rounded up to whole groups of four, it still lies on the sensor.
    dialog.theCbField->setCurrentIndex(2);
    emit dialog.theCbField->activated(2);
    // Placed at (200, 200), far past the preview, so apply has to pull the field back onto the
    // sensor. A third of 1600 is 533.3; whole groups of four round that up to 134 × 4 = 536, while
    // 1200 / 3 is exactly 400.
    dialog.preview()->setRect(QRect(200, 200, 53, 40), 0);
    dialog.apply();
    EXPECT_LE(record.regionRight, 1600);
    EXPECT_LE(record.regionBottom, 1200);
    EXPECT_EQ(record.regionRight - record.regionLeft, 536);
    EXPECT_EQ(theDriver->getImageSize(theCamera), QSize(536, 400));

    // Another mode: the field goes back to the whole sensor and cannot be chosen.
    dialog.theCbResolution->setCurrentIndex(2);
    // Mode 3 forces the field back to the whole sensor and locks the field combo.
    emit dialog.theCbResolution->activated(2);
    EXPECT_EQ(dialog.theCbField->currentIndex(), 0);
    EXPECT_FALSE(dialog.theCbField->isEnabled());
    dialog.apply();
    EXPECT_EQ(record.mode, 3);
    EXPECT_EQ(QRect(QPoint(record.regionLeft, record.regionTop), QPoint(record.regionRight, record.regionBottom)),
              QRect(QPoint(0, 0), QPoint(1600, 1200)));

    // A stored half field shows as such again.
    record.mode = 1;
    record.regionLeft = 400;
    record.regionTop = 300;
    record.regionRight = 1200;
    record.regionBottom = 900;
    dialog.updateFromCamera();
    EXPECT_EQ(dialog.theCbField->currentIndex(), 1);
    EXPECT_EQ(dialog.theCbResolution->currentIndex(), 0);
}

// The driver's flow: live view stops for the dialog's preview snapshot and runs again after,
// whether the dialog is accepted or not; Cancel changes nothing.
TEST_F(ProgresDialogs, OutputDialogAroundLiveView)
{
    // One delivered frame proves live view is running before the dialog interrupts it.
    startLive();
    deliver(1, 1);
    // Kept so the Cancel round can check that the interval did not change.
    const int interval = int(theDriver->settings().recordingInterval);
    // The Cancel round runs first, so the OK round starts from the unchanged interval.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        // The zero-delay timer fires only once the driver is waiting in its event loop, and pumps
        // the one frame that serves as the preview snapshot.
        QTimer::singleShot(0, [] { world().pump(1); }); // the preview snapshot comes while the driver waits
        bool previewShown = false;
        // The hook runs once the dialog is shown modally: it records whether a preview pixmap
        // arrived, changes the interval, then clicks OK or Cancel.
        whenModal<VnSfGuiProgresOutput>([&](VnSfGuiProgresOutput* aDialog) {
            previewShown = !aDialog->preview()->pixmap().isNull();
            aDialog->theSbInterval->setValue(120);
            QTest::mouseClick(accept ? aDialog->thePbOk : aDialog->thePbCancel, Qt::LeftButton);
        });
        EXPECT_TRUE(theDriver->execCapturePropertyDialog(theCamera, nullptr));
        EXPECT_TRUE(previewShown);
        EXPECT_EQ(int(theDriver->settings().recordingInterval), accept ? 120 : interval);
        EXPECT_TRUE(theDriver->isLive());
        // One more frame must reach the receiver to show live view really came back.
        const size_t before = theReceiver.frames.size();
        deliver(1, before + 1);
    }
}

// No preview in time: the dialog opens with an empty one, and nothing arrives later.
TEST_F(ProgresDialogs, OutputDialogWithoutPreview)
{
    // Starts true so the test proves the hook ran and found an empty preview.
    bool previewShown = true;
    whenModal<VnSfGuiProgresOutput>([&](VnSfGuiProgresOutput* aDialog) {
        previewShown = !aDialog->preview()->pixmap().isNull();
        aDialog->reject();
    });
    // Moving the simulated clock past PreviewWaitMs makes the driver stop waiting and open the
    // dialog without a preview.
    QTimer::singleShot(0, [this] { theClock->advance(VnProgresDevice::PreviewWaitMs + 1); });
    EXPECT_TRUE(theDriver->execCapturePropertyDialog(theCamera, nullptr));
    EXPECT_FALSE(previewShown);
    // The snapshot request that timed out must not leave an acquisition running.
    EXPECT_FALSE(MexJCamSimulation::isAcquiring(theDriver->getOpenId()));
}
