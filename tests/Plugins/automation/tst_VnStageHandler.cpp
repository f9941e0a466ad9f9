#include "AutomationTestSupport.h"
#include "MyQCanvas.h"
#include "VnCalibData.h"
#include "VnGuiStagePreview.h"
#include "VnGuiZPreview.h"
#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnStageHandler.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

const QString stageTestStage = QStringLiteral("XY Stage (TestStand)");
const QString stageTestDrive = QStringLiteral("Z Drive (TestStand)");

} // namespace

class StageHandler : public AutomationPanelTest
{
protected:
    VnGuiAutomation& panelWithStage()
    {
        VnGuiAutomation& panel = makePanel();
        chooseEntry(panel.theCbStages, stageTestStage);
        chooseEntry(panel.theCbZAxis, stageTestDrive);
        DeviceFixtures::standPlugin()->takeMoves();
        return panel;
    }
    static QStringList moves() { return DeviceFixtures::standPlugin()->takeMoves(); }
};

TEST_F(StageHandler, ChoosingDevicesSetsRangesAndEnablesTheControls)
{
    VnGuiAutomation& panel = panelWithStage();
    ASSERT_NE(panel.stageHandler()->device(), nullptr);
    ASSERT_NE(panel.zHandler()->device(), nullptr);
    EXPECT_EQ(panel.theSlXSpeed->minimum(), -10);
    EXPECT_EQ(panel.theSlYSpeed->maximum(), 10);
    EXPECT_EQ(panel.theSlZSpeed->maximum(), 1);
    EXPECT_EQ(panel.theSbX->minimum(), -1000);
    EXPECT_EQ(panel.theSbY->maximum(), 1000);
    EXPECT_EQ(panel.theSbZ->minimum(), 0);
    EXPECT_EQ(panel.theSbZ->maximum(), 100);
    EXPECT_EQ(panel.thePlXY->theRange, QRect(QPoint(-1000, -1000), QPoint(1000, 1000)));
    EXPECT_EQ(panel.thePlZ->theRange.bottom(), 100);
    EXPECT_EQ(panel.theTlZPos->text(), QStringLiteral("Z:0.00 um"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{panel.theSlXSpeed, panel.theSlYSpeed, panel.theTwX, panel.theTwY, panel.theSbX,
                                         panel.theSbY, panel.theSlZSpeed, panel.theTwZ, panel.theSbZ})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // The picture is not calibrated: no mouse control.
    EXPECT_FALSE(panel.theBgMouseCtrl->isEnabled());

    chooseEntry(panel.theCbStages, VnGuiAutomation::noneEntry());
    chooseEntry(panel.theCbZAxis, VnGuiAutomation::noneEntry());
    EXPECT_EQ(panel.stageHandler()->device(), nullptr);
    for (QWidget* w : std::initializer_list<QWidget*>{panel.theSlXSpeed, panel.theTwY, panel.theSbX, panel.theSlZSpeed,
                                                      panel.theTwZ, panel.theSbZ})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    panel.theTwX->setEnabled(true);
    panel.theTwX->setValue(4);
    EXPECT_TRUE(moves().isEmpty());
}

// Wheel turns become relative steps; past the wheel's end a turn is a small step, and a step the
// stage refused is added to the next one.
TEST_F(StageHandler, WheelTurnsUnwrapAndRetryRefusedSteps)
{
    VnGuiAutomation& panel = panelWithStage();
    struct Turn
    {
        QtwThumbWheel* wheel;
        int value;
        bool refused;
        const char* move;
    };
    const Turn turns[] = {
        {panel.theTwX, 5, false, "moveRelXY 5 0"}, {panel.theTwX, 99, false, "moveRelXY -6 0"},
        {panel.theTwX, 0, false, "moveRelXY 1 0"}, {panel.theTwX, 3, true, "moveRelXY 3 0"},
        {panel.theTwX, 4, false, "moveRelXY 4 0"}, {panel.theTwY, 98, false, "moveRelXY 0 -2"},
        {panel.theTwZ, 2, false, "moveRelZ 2"},    {panel.theTwZ, 97, true, "moveRelZ -5"},
        {panel.theTwZ, 96, false, "moveRelZ -6"},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.move);
        DeviceFixtures::standPlugin()->setRefusesMoves(t.refused);
        t.wheel->setValue(t.value);
        EXPECT_EQ(moves(), QStringList{QString::fromLatin1(t.move)});
    }
    DeviceFixtures::standPlugin()->setRefusesMoves(false);
}

// The speed sliders move while held and stop when released; the target goes to the travel's end.
TEST_F(StageHandler, SpeedSlidersMoveWhileHeldAndStopOnRelease)
{
    VnGuiAutomation& panel = panelWithStage();
    panel.theSlXSpeed->setSliderDown(true);
    panel.theSlXSpeed->setValue(7);
    EXPECT_EQ(panel.thePlXY->theTargetPosition.x(), 1000.0);
    panel.theSlXSpeed->setSliderDown(false);
    EXPECT_EQ(panel.theSlXSpeed->value(), 0);
    panel.theSlYSpeed->setValue(-3);
    EXPECT_EQ(panel.thePlXY->theTargetPosition.y(), -1000.0);
    panel.theSlZSpeed->setValue(1);
    EXPECT_EQ(panel.thePlZ->theTargetPosition, 100.0);
    EXPECT_EQ(moves(), (QStringList{"moveX 7", "moveX 0", "moveY -3", "moveZ 1"}));
}

// A press on a preview sends the device to the point under it; the boxes show it without a second
// move.
TEST_F(StageHandler, PressOnAPreviewMovesThere)
{
    VnGuiAutomation& panel = panelWithStage();
    // 185 x 150 pixels for 2000 x 2000 units: 0.075 pixel a unit, the travel centred.
    QTest::mouseClick(panel.thePlXY, Qt::LeftButton, {}, QPoint(130, 30));
    EXPECT_EQ(moves(), QStringList{"moveToXY 500 -600"});
    EXPECT_EQ(panel.theSbX->value(), 500);
    EXPECT_EQ(panel.theSbY->value(), -600);
    EXPECT_EQ(panel.thePlXY->theTargetPosition, QPointF(500, -600));
    // 20 x 120 pixels for 100 units.
    QTest::mouseClick(panel.thePlZ, Qt::LeftButton, {}, QPoint(10, 30));
    EXPECT_EQ(moves(), QStringList{"moveToZ 25"});
    EXPECT_EQ(panel.theSbZ->value(), 25);
}

// Under a turned camera the destination ranges shrink to a rectangle whose corners the stage
// still reaches; setting them never moves the stage, and the wizard's request to pause the
// compensation puts the stage's own ranges back.
TEST_F(StageHandler, CalibrationAngleShrinksRangesWithoutMovingTheStage)
{
    VnGuiAutomation& panel = panelWithStage();
    VnXYDevice* stage = panel.stageHandler()->device();
    QSignalSpy finished(stage, &VnXYDevice::signalXYMoveFinished);
    panel.theSbX->setValue(900);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(moves(), QStringList{"moveToXY 900 0"});

    for (double angle : {0.0, 0.1, 0.3, -0.3, 1.2, std::numbers::pi / 4}) {
        SCOPED_TRACE(angle);
        VnSFSignalCenter::getInstance()->emitSignalCalibrationCurrent(QStringLiteral("turned"),
                                                                      VnCalibData(4000.0, QStringLiteral("µm"), angle));
        EXPECT_DOUBLE_EQ(stage->getCompensationAngle(), angle);
        const double halfW = panel.theSbX->maximum();
        const double halfH = panel.theSbY->maximum();
        ASSERT_GT(halfW, 0);
        ASSERT_GT(halfH, 0);
        EXPECT_EQ(panel.theSbX->minimum(), -halfW);
        EXPECT_LE(halfW, 1000.0);
        if (std::abs(angle - std::numbers::pi / 4) < 1e-9) {
            // No inscribed rectangle there: the stage's own travel.
            EXPECT_EQ(halfW, 1000.0);
            EXPECT_EQ(halfH, 1000.0);
        } else {
            const double c = std::cos(angle);
            const double s = std::sin(angle);
            EXPECT_LE(std::abs(c * halfW) + std::abs(s * halfH), 1000.5 + 1e-6);
            EXPECT_LE(std::abs(s * halfW) + std::abs(c * halfH), 1000.5 + 1e-6);
        }
        EXPECT_TRUE(moves().isEmpty());
    }
    EXPECT_DOUBLE_EQ(panel.stageHandler()->frameWidth(), 4000.0);

    emit panel.signalDisableAngleCompensation(true, 0.7);
    EXPECT_EQ(stage->getCompensationAngle(), 0.0);
    EXPECT_EQ(panel.theSbX->maximum(), 1000);
    emit panel.signalDisableAngleCompensation(false, 0.2);
    EXPECT_DOUBLE_EQ(stage->getCompensationAngle(), 0.2);
    EXPECT_TRUE(moves().isEmpty());
}

// Mouse control works only on a calibrated, live picture: a drag's overshoot moves the stage by
// the calibrated length of its pixels, the mouse wheel moves the focus by a power of two a notch.
TEST_F(StageHandler, MouseControlNeedsACalibratedLivePicture)
{
    VnGuiAutomation& panel = panelWithStage();
    VnSFKernelData::getInstance()->setImage(new VnImage(200, 100, 3));
    VnSFSignalCenter* centre = VnSFSignalCenter::getInstance();
    panel.theBgMouseCtrl->setChecked(true);

    centre->emitSignalCalibrationCurrent(QStringLiteral("c"), VnCalibData(4.0, QStringLiteral("mm"), 0.0));
    EXPECT_FALSE(panel.theBgMouseCtrl->isEnabled()) << "live view is off";
    panel.theTbPlay->setChecked(true);
    centre->emitSignalCalibrationCurrent(QString(), VnCalibData());
    EXPECT_FALSE(panel.theBgMouseCtrl->isEnabled()) << "not calibrated";
    bool handled = false;
    panel.zHandler()->slotCanvasWindowWheelEvent(120, handled);
    EXPECT_FALSE(handled);
    panel.stageHandler()->slotCanvasWindowScrolledOff(QPoint(10, 0));
    EXPECT_TRUE(moves().isEmpty());

    centre->emitSignalCalibrationCurrent(QStringLiteral("c"), VnCalibData(4.0, QStringLiteral("mm"), 0.0));
    ASSERT_TRUE(panel.theBgMouseCtrl->isEnabled());
    // 4 mm over 200 pixels: 20 µm a pixel.
    panel.stageHandler()->slotCanvasWindowScrolledOff(QPoint(10, -3));
    struct Notch
    {
        int sensitivity;
        int delta;
        const char* move;
    };
    const Notch notches[] = {{3, 120, "moveRelZ 8"}, {0, -60, "moveRelZ -0.5"}, {10, 240, "moveRelZ 2048"}};
    QStringList expected{"moveRelXY 200 -60"};
    for (const Notch& n : notches) {
        panel.theSlZSensitivity->setValue(n.sensitivity);
        handled = false;
        panel.zHandler()->slotCanvasWindowWheelEvent(n.delta, handled);
        EXPECT_TRUE(handled);
        expected << QString::fromLatin1(n.move);
    }
    EXPECT_EQ(moves(), expected);
    panel.theTbPlay->setChecked(false);
}

// The same through the image view as the user works it: a pan drag past the canvas's edge moves
// the stage, the wheel over the picture moves the focus instead of zooming.
TEST_F(StageHandler, DragsAndWheelTurnsOnTheImageViewReachTheStageAndFocus)
{
    MyQCanvas canvas(1000, 800);
    VnScEditor view(&canvas, nullptr);
    view.setFrameStyle(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    VnGuiAutomation& panel = makePanel(&view);
    chooseEntry(panel.theCbStages, stageTestStage);
    chooseEntry(panel.theCbZAxis, stageTestDrive);
    VnSFKernelData::getInstance()->setImage(new VnImage(200, 100, 3));
    panel.theBgMouseCtrl->setChecked(true);
    panel.theTbPlay->setChecked(true);
    // 4 mm over 200 pixels: 20 µm a pixel.
    VnSFSignalCenter::getInstance()->emitSignalCalibrationCurrent(QStringLiteral("c"),
                                                                  VnCalibData(4.0, QStringLiteral("mm"), 0.0));
    ASSERT_TRUE(panel.theBgMouseCtrl->isEnabled());
    panel.theSlZSensitivity->setValue(3);
    moves();

    const QTransform zoom = view.transform();
    QWheelEvent wheel(QPointF(200, 150), QPointF(view.viewport()->mapToGlobal(QPoint(200, 150))), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
    EXPECT_EQ(view.transform(), zoom) << "the wheel went to the focus, not the zoom";

    // Control and Space switch the view to panning; a drag of 20 pixels to the right with the view
    // at the canvas's left edge goes 20 pixels past it.
    QKeyEvent pan(QEvent::ShortcutOverride, Qt::Key_Space, Qt::ControlModifier);
    QApplication::sendEvent(&view, &pan);
    ASSERT_TRUE(view.isPanMode());
    view.setContentsPos(0, 0);
    auto mouse = [&](QEvent::Type aType, QPoint aGlobal) {
        QMouseEvent event(aType, QPointF(200, 150), QPointF(aGlobal),
                          aType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    };
    mouse(QEvent::MouseButtonPress, QPoint(500, 500));
    mouse(QEvent::MouseMove, QPoint(520, 500));
    mouse(QEvent::MouseButtonRelease, QPoint(520, 500));
    EXPECT_EQ(moves(), (QStringList{"moveRelZ 8", "moveRelXY -400 0"}));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    panel.theTbPlay->setChecked(false);
}
