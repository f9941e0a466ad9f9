// The DS-U2 "Filter settings" and "Output settings" dialogs through their real widgets.
#include "UlvetTestSupport.h"

#include "DsDeviceEventHandler.h"
#include "U2ControllerSimulation.h"
#include "VnDs2Device.h"
#include "VnSfGuiDS2Preview.h"
#include "VnSfGuiDs2Levels.h"
#include "VnSfGuiDs2Output.h"

#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

using namespace UlvetTest;

namespace {
// Ds2Dialogs adds three helpers to DriverTest: one changes a head's value directly through the
// controller, one reads back the simulation's write log, and one lists the texts of a combo box.
class Ds2Dialogs : public DriverTest
{
protected:
    // Sets a head's value as another part of the program would.
    void setValue(const char* aProperty, int aValue)
    {
        // All three interfaces are fetched before the name is looked at, so every name below can
        // be reached. A failed fetch ends only this helper, because ASSERT_* inside a void
        // function returns from that function and not from the test.
        std::shared_ptr<U2ImageAdjust> adjust;
        std::shared_ptr<U2Capture> capture;
        std::shared_ptr<U2Exposure> exposure;
        U2Controller* controller = theDriver->controller();
        ASSERT_FALSE(u2Failed(controller->imageAdjust(adjust)));
        ASSERT_FALSE(u2Failed(controller->capture(capture)));
        ASSERT_FALSE(u2Failed(controller->exposure(exposure)));
        const QByteArray name(aProperty);
        // The status starts as a failure, so a property name not listed below fails the assertion
        // at the end instead of doing nothing.
        U2Status status = U2::Failed;
        if (name == "contrast")
            status = adjust->setContrast(aValue);
        else if (name == "gain")
            status = adjust->setGain(aValue);
        else if (name == "greenGain")
            status = adjust->setGreenGain(aValue);
        else if (name == "exposureMode")
            status = exposure->setMode(aValue);
        else if (name == "resolution")
            status = capture->setResolution(aValue);
        else if (name == "scanMode")
            status = controller->setScanMode(aValue);
        else if (name == "field")
            status = capture->setField(aValue);
        else if (name == "fieldOffsetX")
            status = capture->setFieldOffsetX(aValue);
        else if (name == "fieldOffsetY")
            status = capture->setFieldOffsetY(aValue);
        else if (name == "exposureGain")
            status = exposure->setGain(aValue);
        // The property name is streamed into the message so that a failing case shows which write
        // the controller refused.
        ASSERT_FALSE(u2Failed(status)) << aProperty;
    }
    // Keeps only the log entries that begin with "set." and drops that four-character prefix, so
    // "set.contrast" becomes "contrast". Tests note the size of this list before a step and
    // compare the part after it, so they see only the writes that step caused.
    QStringList setCalls() const
    {
        QStringList sets;
        for (const QString& call : U2ControllerSimulation::log())
            if (call.startsWith(QLatin1String("set.")))
                sets.append(call.mid(4));
        return sets;
    }
    // Returns the item texts in index order, which lets a whole box be compared against one
    // expected list.
    static QStringList items(const QComboBox* aCombo)
    {
        QStringList texts;
        for (int i = 0; i < aCombo->count(); ++i)
            texts.append(aCombo->itemText(i));
        return texts;
    }
};
} // namespace

// Contrast 80 lies above the slider's range and gain 10 below it, so the constructor shows 50 and
// 20. Green gain 120 fits and is kept, and blue gain shows 100 because it was never changed.
TEST_F(Ds2Dialogs, LevelsOpenWithTheCameraValuesClamped)
{
    activateFirst();
    setValue("contrast", 80);
    setValue("gain", 10);
    setValue("greenGain", 120);
    const QStringList before = setCalls();
    // The dialog reads the camera's values in its constructor, so every check below runs against
    // what construction alone did.
    VnSfGuiDs2Levels dialog(theDriver->controller(), nullptr, theClock);
    EXPECT_EQ(dialog.theSlContrast->value(), 50);
    EXPECT_EQ(dialog.theSlGain->value(), 20);
    EXPECT_EQ(dialog.theSlGGain->value(), 120);
    EXPECT_EQ(dialog.theSlBGain->value(), 100);
    // Only what the sliders had to change to show reached the camera: clamped values and values
    // other than the form's.
    EXPECT_EQ(setCalls().mid(before.size()), (QStringList{"contrast", "gain", "greenGain"}));
    // The clamped values reached the head itself, not only the sliders.
    EXPECT_EQ(headValue(QStringLiteral("contrast")), 50);
    EXPECT_EQ(headValue(QStringLiteral("gain")), 20);
    // initialValue keeps the unclamped 80 the camera reported, not the 50 the slider shows.
    EXPECT_EQ(dialog.initialValue(0), 80) << "the opening value as the camera told it";
}

// Each slider must write to its own head property and to no other.
TEST_F(Ds2Dialogs, LevelsSlidersWriteTheirOwnProperty)
{
    activateFirst();
    VnSfGuiDs2Levels dialog(theDriver->controller(), nullptr, theClock);
    struct Case
    {
        QSlider* slider;
        const char* property;
        int value;
    };
    const Case cases[] = {{dialog.theSlContrast, "contrast", -20},
                          {dialog.theSlSaturation, "saturation", 30},
                          {dialog.theSlHue, "hue", 5},
                          {dialog.theSlGain, "gain", 200},
                          {dialog.theSlRGain, "redGain", 60},
                          {dialog.theSlGGain, "greenGain", 70},
                          {dialog.theSlBGain, "blueGain", 140}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // Focus is given before the value changes, the way a user's edit would do it.
        c.slider->setFocus();
        c.slider->setValue(c.value);
        EXPECT_EQ(headValue(QLatin1String(c.property)), c.value);
    }
}

// OK keeps the edited contrast of -30 with one write. Cancel writes -30 first, then writes all
// seven initial values back in slider order, which brings contrast back to 0.
TEST_F(Ds2Dialogs, LevelsOkKeepsAndCancelRestoresInOrder)
{
    struct Case
    {
        const char* button;
        int contrast;
        QStringList writes;
    };
    const Case cases[] = {
        {"thePbOk", -30, {"contrast"}},
        {"thePbCancel", 0, {"contrast", "contrast", "saturation", "hue", "gain", "redGain", "greenGain", "blueGain"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The simulation is reset and a new driver is built for each case, so the log and the head
        // values start from the same state every time.
        U2ControllerSimulation::reset();
        theDriver = std::make_unique<VnDs2Device>(theClock);
        activateFirst();
        const int before = int(setCalls().size());
        // The action has to be armed before execFilterPropertyDialog is called, because exec()
        // blocks and the action can only run from inside its event loop.
        whenModal<VnSfGuiDs2Levels>([&c](VnSfGuiDs2Levels* aDialog) {
            aDialog->theSlContrast->setValue(-30);
            QTest::mouseClick(aDialog->findChild<QPushButton*>(QLatin1String(c.button)), Qt::LeftButton);
        });
        EXPECT_TRUE(theDriver->execFilterPropertyDialog(theIndex, &theCanvas));
        EXPECT_EQ(headValue(QStringLiteral("contrast")), c.contrast);
        // The writes are compared from the remembered size onward, so the activation's own writes
        // do not count.
        EXPECT_EQ(setCalls().mid(before), c.writes);
    }
}

// The values set before construction decide which entries are current. The combo boxes must hold
// only the listed entries in that order.
TEST_F(Ds2Dialogs, OutputOffersOnlyEntriesThatMayBeShown)
{
    activateFirst();
    setValue("resolution", 65);
    setValue("field", 2);
    VnSfGuiDs2Output dialog(theDriver->controller(), nullptr);
    EXPECT_EQ(items(dialog.theCbResolution), (QStringList{"2560x1920", "1280x960", "640x480", "320x240"}));
    EXPECT_EQ(items(dialog.theCbField), (QStringList{"Full", "1/2", "1/4"})) << "no text starting with a blank";
    EXPECT_EQ(items(dialog.theCbScanMode), (QStringList{"Quality", "Fast", "Focus", "Line", "Monitor", "Draft"}));
    EXPECT_EQ(dialog.theCbResolution->currentText(), QStringLiteral("1280x960"));
    EXPECT_EQ(dialog.theCbField->currentText(), QStringLiteral("1/2"));
    // The time box opens on "30", and it holds neither "Bulb" nor the text with a leading blank.
    EXPECT_EQ(dialog.theCbTime->currentText(), QStringLiteral("30"));
    EXPECT_EQ(dialog.theCbTime->findText(QStringLiteral("Bulb")), -1);
    EXPECT_EQ(dialog.theCbTime->findText(QStringLiteral(" 2000")), -1);
    // The preview is found by its object name and is the same widget that previewLabel() returns.
    // No child named thePlDummy may exist.
    EXPECT_EQ(dialog.findChild<VnSfGuiDS2Preview*>(QStringLiteral("theDS2Preview")), dialog.previewLabel());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("thePlDummy")), nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Output settings"));
}

// Modes 0 and 3 enable only bias, mode 1 enables time and bias, and mode 2 enables time and gain
// but not bias. Resolution, scan mode, field and mode stay enabled in every case.
TEST_F(Ds2Dialogs, OutputEnablesControlsByExposureMode)
{
    activateFirst();
    struct Case
    {
        int mode;
        bool time, gain, bias;
    };
    const Case cases[] = {
        {0, false, false, true}, {1, true, false, true}, {2, true, true, false}, {3, false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        setValue("exposureMode", c.mode);
        // A new dialog is built for each mode, because the enabled state is set from the mode read
        // at construction.
        VnSfGuiDs2Output dialog(theDriver->controller(), nullptr);
        EXPECT_EQ(dialog.theCbTime->isEnabled(), c.time);
        EXPECT_EQ(dialog.theSbGain->isEnabled(), c.gain);
        EXPECT_EQ(dialog.theSbBias->isEnabled(), c.bias);
        EXPECT_TRUE(dialog.theCbResolution->isEnabled() && dialog.theCbScanMode->isEnabled() &&
                    dialog.theCbField->isEnabled() && dialog.theCbMode->isEnabled());
    }
}

// Each case sets up a head of the given type, writes the capture values, and gives the dialog a
// 40x30 snapshot with the sensor size from the type comment. For the quarter-resolution case,
// scaling 2560x1920 down to the 160x120 preview divides by 16. The offsets 1280 and 960 become 80
// and 60, and a quarter field of 640x480 becomes 40x30.
TEST_F(Ds2Dialogs, OutputPreviewValidityAndFieldRectangle)
{
    struct Case
    {
        const char* what;
        int type; // 0: 2560 x 1920, 4: 1600 x 1200
        int resolution, scanMode, field, offsetX, offsetY;
        bool valid;
        QSize pixmap;
        QRect rect;
        int dragMode;
    };
    const Case cases[] = {
        {"narrow resolution in a full scan", 4, 514, 1, 1, 0, 0, false, QSize(), QRect(), 0},
        {"narrow resolution in line scan", 4, 514, 3, 1, 0, 0, true, QSize(160, 120), QRect(0, 30, 160, 60), 1},
        {"line scan with a quarter field", 4, 517, 3, 4, 400, 0, true, QSize(320, 240), QRect(40, 45, 40, 30), 1},
        {"line scan needs a narrow resolution", 4, 513, 3, 1, 0, 0, false, QSize(), QRect(), 0},
        {"quarter field at a quarter resolution", 0, 52, 0, 4, 1280, 960, true, QSize(160, 120), QRect(80, 60, 40, 30),
         0},
        {"full field, full resolution", 0, 70, 0, 1, 640, 480, true, QSize(160, 120), QRect(0, 0, 160, 120), 0},
        {"field too large for the scan", 0, 70, 1, 1, 0, 0, false, QSize(), QRect(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        U2ControllerSimulation::reset();
        // %1 takes the case's type. The dialog gets the sensor size from setPreviewImage, not from
        // the 64x48 sensor in the JSON.
        configure(QStringLiteral(R"([{"name": "DS-Fi1", "sensor": [64, 48], "properties": {"type": %1}}])")
                      .arg(c.type)
                      .toUtf8());
        // The driver is built after configure so that it discovers the head just configured.
        theDriver = std::make_unique<VnDs2Device>(theClock);
        activateFirst();
        setValue("resolution", c.resolution);
        setValue("scanMode", c.scanMode);
        setValue("field", c.field);
        setValue("fieldOffsetX", c.offsetX);
        setValue("fieldOffsetY", c.offsetY);
        VnSfGuiDs2Output dialog(theDriver->controller(), nullptr);
        const bool wide = c.type == 0;
        QImage snapshot(40, 30, QImage::Format_RGB888);
        snapshot.fill(Qt::green);
        dialog.setPreviewImage(snapshot, wide ? 2560 : 1600, wide ? 1920 : 1200);
        VnSfGuiDS2Preview* preview = dialog.previewLabel();
        // A null pixmap means the dialog turned down this combination. Those cases skip the
        // geometry checks.
        EXPECT_EQ(!preview->pixmap().isNull(), c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(preview->pixmap().size(), c.pixmap);
        EXPECT_EQ(preview->getRect(), c.rect);
        EXPECT_EQ(preview->getDragMode(), c.dragMode);
    }
}

// apply writes the enabled controls in a fixed order. Bias is missing from the list because mode 2
// disables it. The 40x30 rectangle at (40,30) on the 160x120 preview scales by 2560/160 = 16,
// giving offsets 640 and 480.
TEST_F(Ds2Dialogs, OutputApplyWritesOnlyEnabledControls)
{
    activateFirst();
    setValue("exposureMode", 2); // bias disabled
    setValue("exposureGain", 5);
    VnSfGuiDs2Output dialog(theDriver->controller(), nullptr);
    dialog.setPreviewImage(QImage(), 2560, 1920);
    dialog.theCbResolution->setCurrentIndex(dialog.theCbResolution->findText(QStringLiteral("640x480")));
    dialog.theCbField->setCurrentIndex(dialog.theCbField->findText(QStringLiteral("1/4")));
    // The preview is rebuilt for the new resolution and field before the rectangle is placed on
    // it.
    dialog.slotPreparePreviewPixmap();
    dialog.previewLabel()->setRect(QRect(40, 30, 40, 30), 0);
    dialog.theSbGain->setValue(9);
    const int before = int(setCalls().size());
    dialog.apply();
    EXPECT_EQ(setCalls().mid(before), (QStringList{"resolution", "scanMode", "field", "exposureMode", "exposureTime",
                                                   "exposureGain", "fieldOffsetX", "fieldOffsetY"}));
    EXPECT_EQ(headValue(QStringLiteral("resolution")), 52);
    EXPECT_EQ(headValue(QStringLiteral("field")), 4);
    EXPECT_EQ(headValue(QStringLiteral("exposureGain")), 9);
    EXPECT_EQ(headValue(QStringLiteral("fieldOffsetX")), 640);
    EXPECT_EQ(headValue(QStringLiteral("fieldOffsetY")), 480);
    // apply gives up the lock it took for its writes.
    EXPECT_FALSE(U2ControllerSimulation::isLocked());

    // Another client holding the lock keeps every value out.
    std::unique_ptr<U2Controller> other;
    // A second controller takes the lock, so the next apply's writes are refused and the gain
    // stays at 9.
    ASSERT_FALSE(u2Failed(u2CreateController(other)));
    ASSERT_FALSE(u2Failed(other->lock(0.0)));
    dialog.theSbGain->setValue(3);
    dialog.apply();
    EXPECT_EQ(headValue(QStringLiteral("exposureGain")), 9);
}

// With live view running, the driver takes one snapshot for the preview and restores the
// snapshot's scan mode, resolution and field. Live view then resumes and holds the lock again.
// Cancel leaves resolution 52 and a 640x480 sink frame, while OK applies 1280x960.
TEST_F(Ds2Dialogs, OutputThroughTheDriver)
{
    struct Case
    {
        const char* button;
        QSize sinkFrame;
        int resolution;
    };
    const Case cases[] = {{"thePbCancel", QSize(640, 480), 52}, {"thePbOk", QSize(1280, 960), 65}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        U2ControllerSimulation::reset();
        theDriver = std::make_unique<VnDs2Device>(theClock);
        activateFirst();
        ASSERT_TRUE(startLive());
        const int before = int(setCalls().size());
        bool previewShown = false;
        // The pixmap is read inside the callback, because the dialog exists only while exec()
        // runs.
        whenModal<VnSfGuiDs2Output>([&c, &previewShown](VnSfGuiDs2Output* aDialog) {
            previewShown = !aDialog->previewLabel()->pixmap().isNull();
            aDialog->theCbResolution->setCurrentIndex(aDialog->theCbResolution->findText(QStringLiteral("1280x960")));
            QTest::mouseClick(aDialog->findChild<QPushButton*>(QLatin1String(c.button)), Qt::LeftButton);
        });
        EXPECT_TRUE(theDriver->execCapturePropertyDialog(theIndex, &theCanvas));
        EXPECT_TRUE(previewShown) << "the sensor's snapshot";
        EXPECT_EQ(U2ControllerSimulation::calls(QStringLiteral("snapshot")), 1);
        EXPECT_TRUE(theDriver->isLive()) << "live view runs again";
        EXPECT_TRUE(U2ControllerSimulation::isLocked());
        EXPECT_EQ(headValue(QStringLiteral("resolution")), c.resolution);
        EXPECT_EQ(headValue(QStringLiteral("scanMode")), 0) << "the snapshot's changes set back";
        EXPECT_EQ(headValue(QStringLiteral("field")), 1);
        const QStringList writes = setCalls().mid(before);
        // The snapshot's three changes and their three restorations; OK adds the dialog's writes.
        EXPECT_EQ(writes.mid(0, 6),
                  (QStringList{"scanMode", "resolution", "field", "scanMode", "resolution", "field"}));
        // Writes beyond the six snapshot writes show up only when OK was clicked.
        EXPECT_EQ(writes.size() > 6, QByteArray(c.button) == "thePbOk");
        EXPECT_EQ(QSize(theDriver->deviceSink()->getFrameWidth(), theDriver->deviceSink()->getFrameHeight()),
                  c.sinkFrame);
        // Live view is stopped so that the next case starts from a stopped driver.
        theDriver->setLiveVideo(theIndex, false, nullptr, &theCanvas);
    }
}

// Each fault is active only while the two dialogs are built. A fault in reading image adjustment
// leaves the contrast slider at 0, and a fault in the value list or capture leaves the resolution
// box empty. The head's contrast must stay 30 in every case.
TEST_F(Ds2Dialogs, ReadsThatFailLeaveTheDialogsValues)
{
    activateFirst();
    setValue("contrast", 30);
    struct Case
    {
        const char* fault;
        int contrast;    // the levels dialog's contrast slider
        int resolutions; // entries of the output dialog's resolution box
    };
    const Case cases[] = {{"u2.imageAdjust", 0, 4}, {"u2.get.contrast", 0, 4}, {"u2.value", 0, 4},
                          {"u2.valueList", 30, 0},  {"u2.capture", 30, 0},     {nullptr, 30, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault ? c.fault : "none");
        if (c.fault)
            world().injectFault(QLatin1String(c.fault), -1);
        VnSfGuiDs2Levels levels(theDriver->controller(), nullptr, theClock);
        VnSfGuiDs2Output output(theDriver->controller(), nullptr);
        // Faults are cleared before the checks so that headValue reads the head normally.
        world().clearFaults();
        EXPECT_EQ(levels.theSlContrast->value(), c.contrast);
        EXPECT_EQ(output.theCbResolution->count(), c.resolutions);
        EXPECT_EQ(headValue(QStringLiteral("contrast")), 30) << "nothing written for a value not read";
    }
}

// The dialog's timer runs on the manual clock. Before TimerIntervalMs has passed, no frame
// arrives. The first round of events handles the controller's frame event and a second round
// delivers the frame it posted.
TEST_F(Ds2Dialogs, LevelsLetTheEventsThroughOnTheirClock)
{
    activateFirst();
    ASSERT_TRUE(startLive());
    VnSfGuiDs2Levels dialog(theDriver->controller(), nullptr, theClock);
    // The streaming head produces one frame, which stays queued until the dialog's timer lets
    // events through.
    world().pump(1);
    EXPECT_TRUE(theReceiver.frames.empty());
    theClock->advance(VnSfGuiDs2Levels::TimerIntervalMs - 1);
    EXPECT_TRUE(theReceiver.frames.empty());
    // One round of events for the controller's frame event, the next for the frame it posted.
    theClock->advance(1);
    theClock->advance(VnSfGuiDs2Levels::TimerIntervalMs);
    EXPECT_EQ(theReceiver.frames.size(), 1u) << "the frame event and the frame went through";
    ASSERT_TRUE(theDriver->setLiveVideo(theIndex, false, nullptr, &theCanvas));
}

// With a render file prepared, the output dialog's OK does not pause live view, and both the
// driver and the simulation keep live view's lock. Cleanup stops live view and clears the render
// file.
TEST_F(Ds2Dialogs, OutputAppliedDuringAPreparedRecordingKeepsLiveViewsLock)
{
    activateFirst();
    ASSERT_TRUE(startLive());
    ASSERT_TRUE(theDriver->setRenderFile(theSettingsFolder.filePath(QStringLiteral("clip.avi")), VnVideoCompressor()));
    whenModal<VnSfGuiDs2Output>([](VnSfGuiDs2Output* aDialog) {
        QTest::mouseClick(aDialog->findChild<QPushButton*>(QStringLiteral("thePbOk")), Qt::LeftButton);
    });
    EXPECT_TRUE(theDriver->execCapturePropertyDialog(theIndex, &theCanvas));
    EXPECT_TRUE(theDriver->isLive()) << "a prepared recording does not pause";
    EXPECT_TRUE(theDriver->isLocked());
    EXPECT_TRUE(U2ControllerSimulation::isLocked());
    ASSERT_TRUE(theDriver->setLiveVideo(theIndex, false, nullptr, &theCanvas));
    theDriver->setRenderFile(QString(), VnVideoCompressor());
}
