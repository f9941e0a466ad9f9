/*
 * Ties the panel's XY-stage and focus-drive controls to one device each, chosen by name from the
 * device director. Choosing a device activates it and sizes the speed sliders, position boxes and
 * preview to the device's ranges and current position. It then connects the device's position and
 * move-finished reports; releasing undoes those connections and disables the controls. User input
 * (speed sliders, wrapping wheels, destination boxes, clicks on the previews, drags and wheel
 * turns on the canvas) becomes device moves, while device reports redraw the previews and set the
 * boxes with their signals blocked, so they do not echo back as moves. The stage also follows
 * calibration changes: its compensation angle, the travel shown and the travel per image pixel.
 */
#include "VnStageHandler.h"

#include "VnAutomationUnits.h"
#include "VnDeviceDirector.h"
#include "VnGuiAutomation.h"
#include "VnGuiStagePreview.h"
#include "VnGuiZPreview.h"
#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <cmath>

namespace {

// Destination boxes hold whole numbers, rounded from positions.
int stageHandlerRound(double aValue)
{
    // Rounds halves upward: 2.5 gives 3 and -2.5 gives -2.
    return int(std::floor(aValue + 0.5));
}

// Sets aBox without its valueChanged: only the user's own edits move the stage.
void stageHandlerShow(QSpinBox* aBox, int aValue)
{
    const QSignalBlocker blocker(aBox);
    aBox->setValue(aValue);
}

// The wait cursor for as long as a device is being switched.
struct StageHandlerWaitCursor
{
    StageHandlerWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~StageHandlerWaitCursor() { QApplication::restoreOverrideCursor(); }
    StageHandlerWaitCursor(const StageHandlerWaitCursor&) = delete;
    StageHandlerWaitCursor& operator=(const StageHandlerWaitCursor&) = delete;
};

// A wheel turn as a step: the change since aLast; a jump of more than three quarters of the
// wheel's range is the wheel going past its end, a small step the other way. The wheel wraps over
// all its positions (maximum - minimum + 1), so one notch past the maximum is one step, not none.
double stageHandlerWheelStep(const QAbstractSlider* aWheel, int aValue, int aLast)
{
    // Example: a wheel from 0 to 99 has range 100. Going from 99 to 0 gives -99, which is at most
    // -75, so the step becomes +1; going from 10 to 12 stays 2.
    const double range = double(aWheel->maximum()) - aWheel->minimum() + 1;
    double step = aValue - aLast;
    if (step >= 0.75 * range)
        step -= range;
    else if (step <= -0.75 * range)
        step += range;
    return step;
}

} // namespace

VnStageHandler::VnStageHandler(VnScEditor* aView, VnGuiAutomation* aPanel) : theView(aView), thePanel(aPanel)
{
    // These connections last as long as the handler. Each slot returns at once while no device is
    // held, so an idle control moves nothing.
    connect(thePanel->theCbStages, &QComboBox::textActivated, this, &VnStageHandler::slotStageSelected);
    connect(thePanel->theSlXSpeed, &QSlider::valueChanged, this, &VnStageHandler::slotXSpeedValueChanged);
    connect(thePanel->theSlYSpeed, &QSlider::valueChanged, this, &VnStageHandler::slotYSpeedValueChanged);
    connect(thePanel->theTwX, &QAbstractSlider::valueChanged, this, &VnStageHandler::slotXWheelValueChanged);
    connect(thePanel->theTwY, &QAbstractSlider::valueChanged, this, &VnStageHandler::slotYWheelValueChanged);
    connect(thePanel->theSbX, &QSpinBox::valueChanged, this, &VnStageHandler::slotDestXValueChanged);
    connect(thePanel->theSbY, &QSpinBox::valueChanged, this, &VnStageHandler::slotDestYValueChanged);
}

VnStageHandler::~VnStageHandler()
{
    if (theDevice) {
        // Drops every connection from the device to this handler at once, both position and move
        // reports.
        disconnect(theDevice, nullptr, this, nullptr);
        theDevice->activateDevice(false);
    }
}

void VnStageHandler::releaseDevice()
{
    // Precondition: a device is held. Everything slotStageSelected connected is undone here,
    // including the calibration and canvas signals, so they act only while a stage is chosen and
    // reselecting does not connect them twice.
    disconnect(theDevice, nullptr, this, nullptr);
    disconnect(thePanel, &VnGuiAutomation::signalDisableAngleCompensation, this,
               &VnStageHandler::slotDisableAngleCompensation);
    VnSFSignalCenter* centre = VnSFSignalCenter::getInstance();
    disconnect(centre, &VnSFSignalCenter::signalCalibrationChanged, this,
               &VnStageHandler::slotCalibrationChangedInKernel);
    disconnect(centre, &VnSFSignalCenter::signalCalibrationCurrent, this,
               &VnStageHandler::slotCalibrationChangedInKernel);
    if (theView)
        disconnect(theView, &VnScEditor::signalCanvasWindowScrolledOff, this,
                   &VnStageHandler::slotCanvasWindowScrolledOff);
    thePanel->thePlXY->removeEventFilter(this);
    theDevice->activateDevice(false);
    theDevice = nullptr;
    // The wheels, speeds and boxes stay disabled until another stage is chosen; the mouse-control
    // button is left to updateMouseControl.
    for (QWidget* w : std::initializer_list<QWidget*>{thePanel->theSlXSpeed, thePanel->theSlYSpeed, thePanel->theTwX,
                                                      thePanel->theTwY, thePanel->theSbX, thePanel->theSbY})
        w->setEnabled(false);
}

void VnStageHandler::slotStageSelected(const QString& aStageName)
{
    // Held through both the release and the setup, since both talk to devices.
    const StageHandlerWaitCursor waiting;
    if (theDevice)
        releaseDevice();
    const auto& stages = VnDeviceDirector::getInstance()->getXYDeviceMap();
    // A missing name reads as a null device too, so both cases leave the controls disabled.
    if (aStageName == VnGuiAutomation::noneEntry() || !stages.value(aStageName))
        return;
    theDevice = stages.value(aStageName);
    theDevice->activateDevice(true);
    for (QWidget* w : std::initializer_list<QWidget*>{thePanel->theSlXSpeed, thePanel->theSlYSpeed, thePanel->theTwX,
                                                      thePanel->theTwY, thePanel->theSbX, thePanel->theSbY})
        w->setEnabled(true);
    thePanel->thePlXY->installEventFilter(this);

    double a = 0, b = 0, c = 0, d = 0;
    // Only the second and fourth values are used, as the largest X and Y speeds; each slider runs
    // symmetrically about 0.
    theDevice->getXYSpeedRange(a, b, c, d);
    thePanel->theSlXSpeed->setRange(int(-b), int(b));
    thePanel->theSlYSpeed->setRange(int(-d), int(d));
    thePanel->theSlXSpeed->setValue(0);
    thePanel->theSlYSpeed->setValue(0);

    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, x = 0, y = 0;
    theDevice->getXYRange(xMin, xMax, yMin, yMax);
    theDevice->getXYPosition(x, y);
    // Wheel steps for the new device are measured from 0.
    theLastXWheel = 0;
    theLastYWheel = 0;
    VnGuiStagePreview* preview = thePanel->thePlXY;
    preview->setRange(xMin, xMax, yMin, yMax);
    // Target and current position start equal, so the preview shows no pending move.
    preview->theTargetPosition = preview->theCurrentPosition = QPointF(x, y);
    preview->update();
    // The boxes start at the stage's own position; a value they clamp moves the stage there.
    thePanel->theSbX->setRange(int(xMin), int(xMax));
    thePanel->theSbY->setRange(int(yMin), int(yMax));
    thePanel->theSbY->setValue(stageHandlerRound(y));
    thePanel->theSbX->setValue(stageHandlerRound(x));

    connect(theDevice, &VnXYDevice::signalXYPosition, this, &VnStageHandler::slotXYPosition);
    connect(theDevice, &VnXYDevice::signalXYMoveFinished, this, &VnStageHandler::slotXYMoveFinished);
    connect(thePanel, &VnGuiAutomation::signalDisableAngleCompensation, this,
            &VnStageHandler::slotDisableAngleCompensation);
    VnSFSignalCenter* centre = VnSFSignalCenter::getInstance();
    // Both a changed calibration and the announcement of the current one recompute the
    // compensation and the frame width.
    connect(centre, &VnSFSignalCenter::signalCalibrationChanged, this, &VnStageHandler::slotCalibrationChangedInKernel);
    connect(centre, &VnSFSignalCenter::signalCalibrationCurrent, this, &VnStageHandler::slotCalibrationChangedInKernel);
    if (theView)
        connect(theView, &VnScEditor::signalCanvasWindowScrolledOff, this,
                &VnStageHandler::slotCanvasWindowScrolledOff);

    QString name;
    // Reads the current calibration once, so the per-pixel travel and mouse control are right
    // before any calibration signal arrives.
    const VnCalibData calibration = VnSFKernelData::getInstance()->getCurrentCalibData(name);
    theFrameWidth = VnAutomationUnits::frameWidthMicrometres(calibration);
    updateMouseControl(calibration);
}

void VnStageHandler::updateMouseControl(const VnCalibData& aCalib)
{
    // Mouse control of the stage needs both a calibration and a checked play button; the canvas
    // slots below also check this enabled state.
    thePanel->theBgMouseCtrl->setEnabled(VnAutomationUnits::isCalibrated(aCalib) && thePanel->theTbPlay->isChecked());
}

void VnStageHandler::slotCalibrationChangedInKernel(const QString&, const VnCalibData& aCalib)
{
    // Calibration changes are ignored while no stage is held; the next selection reads the current
    // calibration instead.
    if (!theDevice)
        return;
    // The calibration's third value is the camera's angle against the stage.
    theDevice->setCompensationAngle(aCalib.theFrameWidth);
    compensateRanges(aCalib.theFrameWidth);
    theFrameWidth = VnAutomationUnits::frameWidthMicrometres(aCalib);
    updateMouseControl(aCalib);
}

void VnStageHandler::slotDisableAngleCompensation(bool aDisable, double anAngle)
{
    if (!theDevice)
        return;
    // Disabling compensation is the same as an angle of 0.
    const double angle = aDisable ? 0.0 : anAngle;
    theDevice->setCompensationAngle(angle);
    compensateRanges(angle);
}

void VnStageHandler::compensateRanges(double anAngle)
{
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    theDevice->getXYRange(xMin, xMax, yMin, yMax);
    // The preview and boxes take the travel as compensated for the angle, and the current position
    // is read again.
    const QRectF travel = VnAutomationUnits::compensatedTravel(xMin, xMax, yMin, yMax, anAngle);
    const double left = travel.left(), right = travel.right(), top = travel.top(), bottom = travel.bottom();
    VnGuiStagePreview* preview = thePanel->thePlXY;
    preview->setRange(left, right, top, bottom);
    double x = 0, y = 0;
    theDevice->getXYPosition(x, y);
    preview->theTargetPosition = preview->theCurrentPosition = QPointF(x, y);
    preview->update();
    // Re-ranging may clamp a box's value; that must not move the stage.
    const QSignalBlocker blockX(thePanel->theSbX);
    const QSignalBlocker blockY(thePanel->theSbY);
    thePanel->theSbX->setRange(int(left), int(right));
    thePanel->theSbY->setRange(int(top), int(bottom));
    thePanel->theSbY->setValue(stageHandlerRound(y));
    thePanel->theSbX->setValue(stageHandlerRound(x));
}

void VnStageHandler::slotXSpeedValueChanged(int aSpeed)
{
    if (!theDevice)
        return;
    VnGuiStagePreview* preview = thePanel->thePlXY;
    // A nonzero speed aims the preview's target at the travel edge in the direction of motion,
    // e.g. -50 at the left edge. A speed of 0 leaves the target where it is.
    if (aSpeed != 0) {
        preview->theTargetPosition =
            QPointF(aSpeed < 0 ? preview->theRange.left() : preview->theRange.right(), preview->theCurrentPosition.y());
        preview->update();
    }
    theDevice->moveX(aSpeed);
}

void VnStageHandler::slotYSpeedValueChanged(int aSpeed)
{
    if (!theDevice)
        return;
    VnGuiStagePreview* preview = thePanel->thePlXY;
    if (aSpeed != 0) {
        // For a nonzero speed, below 1 means negative, so this matches the X test.
        preview->theTargetPosition =
            QPointF(preview->theCurrentPosition.x(), aSpeed < 1 ? preview->theRange.top() : preview->theRange.bottom());
        preview->update();
    }
    theDevice->moveY(aSpeed);
}

void VnStageHandler::slotXWheelValueChanged(int aValue)
{
    if (!theDevice)
        return;
    const double step = stageHandlerWheelStep(thePanel->theTwX, aValue, theLastXWheel);
    VnGuiStagePreview* preview = thePanel->thePlXY;
    // The target and box show where the step will end, counted from the stage's last reported
    // position rather than from the previous target.
    preview->theTargetPosition = QPointF(preview->theCurrentPosition.x() + step, preview->theCurrentPosition.y());
    preview->update();
    // Shown with signals blocked; otherwise the box's valueChanged would also send an absolute
    // move.
    stageHandlerShow(thePanel->theSbX, stageHandlerRound(preview->theCurrentPosition.x() + step));
    // A refused step stays owed: the next turn is measured from the last value the stage took.
    if (theDevice->moveRelXY(step, 0))
        theLastXWheel = aValue;
}

void VnStageHandler::slotYWheelValueChanged(int aValue)
{
    if (!theDevice)
        return;
    const double step = stageHandlerWheelStep(thePanel->theTwY, aValue, theLastYWheel);
    VnGuiStagePreview* preview = thePanel->thePlXY;
    preview->theTargetPosition = QPointF(preview->theCurrentPosition.x(), preview->theCurrentPosition.y() + step);
    preview->update();
    stageHandlerShow(thePanel->theSbY, stageHandlerRound(preview->theCurrentPosition.y() + step));
    if (theDevice->moveRelXY(0, step))
        theLastYWheel = aValue;
}

void VnStageHandler::slotDestXValueChanged(int xPos)
{
    if (!theDevice)
        return;
    VnGuiStagePreview* preview = thePanel->thePlXY;
    // Only the edited axis changes and the other keeps the previous target, so one box edit moves
    // along one axis.
    preview->theTargetPosition.setX(xPos);
    preview->update();
    theDevice->moveToXY(xPos, preview->theTargetPosition.y());
}

void VnStageHandler::slotDestYValueChanged(int yPos)
{
    if (!theDevice)
        return;
    VnGuiStagePreview* preview = thePanel->thePlXY;
    preview->theTargetPosition.setY(yPos);
    preview->update();
    stageHandlerShow(thePanel->theSbY, yPos);
    theDevice->moveToXY(preview->theTargetPosition.x(), yPos);
}

void VnStageHandler::slotXYPosition(double aX, double aY)
{
    // Only the current marker follows the moving stage; the boxes and target are set when the move
    // finishes.
    thePanel->thePlXY->theCurrentPosition = QPointF(aX, aY);
    thePanel->thePlXY->update();
}

void VnStageHandler::slotXYMoveFinished(double aX, double aY)
{
    // The boxes are set blocked, so the reported end position does not start another move.
    stageHandlerShow(thePanel->theSbX, stageHandlerRound(aX));
    stageHandlerShow(thePanel->theSbY, stageHandlerRound(aY));
    thePanel->thePlXY->theTargetPosition = QPointF(aX, aY);
    thePanel->thePlXY->update();
}

void VnStageHandler::slotCanvasWindowScrolledOff(QPoint aDelta)
{
    // Drags move the stage only while mouse control is both checked and enabled, which needs a
    // calibration and play on.
    if (!theDevice || !thePanel->theBgMouseCtrl->isChecked() || !thePanel->theBgMouseCtrl->isEnabled())
        return;
    const VnImage* image = VnSFKernelData::getInstance()->getImage();
    if (!image || image->getWidth() <= 0)
        return;
    // The drag is in image pixels; the calibration says how much travel one pixel is.
    const double perPixel = theFrameWidth / image->getWidth();
    // Example: a 640-micrometre frame over a 1280-pixel image is 0.5 per pixel, so a drag of (10,
    // -4) moves by (5, -2).
    theDevice->moveRelXY(perPixel * aDelta.x(), perPixel * aDelta.y());
}

bool VnStageHandler::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    VnGuiStagePreview* preview = thePanel->thePlXY;
    // Everything except a press on the enabled preview with a device held goes on to the default
    // handling.
    if (aWatched != preview || anEvent->type() != QEvent::MouseButtonPress || !preview->isEnabled() || !theDevice)
        return QObject::eventFilter(aWatched, anEvent);
    // The press point becomes whole stage coordinates. The boxes show it without moving the stage
    // themselves, and returning true keeps the press from the preview.
    const QPoint at = preview->toStage(static_cast<QMouseEvent*>(anEvent)->position());
    preview->theTargetPosition = at;
    preview->update();
    stageHandlerShow(thePanel->theSbX, at.x());
    stageHandlerShow(thePanel->theSbY, at.y());
    theDevice->moveToXY(at.x(), at.y());
    return true;
}

// ---- focus

VnZHandler::VnZHandler(VnScEditor* aView, VnGuiAutomation* aPanel) : theView(aView), thePanel(aPanel)
{
    // As with the stage, these connections stay for the handler's life and the slots return while
    // no drive is held.
    connect(thePanel->theCbZAxis, &QComboBox::textActivated, this, &VnZHandler::slotZSelected);
    connect(thePanel->theSlZSpeed, &QSlider::valueChanged, this, &VnZHandler::slotZSpeedValueChanged);
    connect(thePanel->theTwZ, &QAbstractSlider::valueChanged, this, &VnZHandler::slotZWheelValueChanged);
    connect(thePanel->theSbZ, &QSpinBox::valueChanged, this, &VnZHandler::slotDestZValueChanged);
}

VnZHandler::~VnZHandler()
{
    if (theDevice) {
        disconnect(theDevice, nullptr, this, nullptr);
        theDevice->activateDevice(false);
    }
}

void VnZHandler::releaseDevice()
{
    // Precondition: a drive is held. This also disconnects the canvas wheel, so wheel turns on the
    // canvas no longer move a drive.
    disconnect(theDevice, nullptr, this, nullptr);
    if (theView)
        disconnect(theView, &VnScEditor::signalCanvasWindowWheelEvent, this, &VnZHandler::slotCanvasWindowWheelEvent);
    thePanel->thePlZ->removeEventFilter(this);
    theDevice->activateDevice(false);
    theDevice = nullptr;
    for (QWidget* w : std::initializer_list<QWidget*>{thePanel->theSlZSpeed, thePanel->theTwZ, thePanel->theSbZ})
        w->setEnabled(false);
}

void VnZHandler::slotZSelected(const QString& aStageName)
{
    if (theDevice)
        releaseDevice();
    const auto& drives = VnDeviceDirector::getInstance()->getZDeviceMap();
    if (aStageName == VnGuiAutomation::noneEntry() || !drives.value(aStageName))
        return;
    theDevice = drives.value(aStageName);
    theDevice->activateDevice(true);
    for (QWidget* w : std::initializer_list<QWidget*>{thePanel->theSlZSpeed, thePanel->theTwZ, thePanel->theSbZ})
        w->setEnabled(true);
    thePanel->thePlZ->installEventFilter(this);

    double speedMin = 0, speedMax = 0;
    theDevice->getZSpeedRange(speedMin, speedMax);
    // The speed slider runs symmetrically about 0, using only the largest speed.
    thePanel->theSlZSpeed->setRange(int(-speedMax), int(speedMax));
    thePanel->theSlZSpeed->setValue(0);

    double zMin = 0, zMax = 0, z = 0;
    theDevice->getZRange(zMin, zMax);
    theLastZWheel = 0;
    VnGuiZPreview* preview = thePanel->thePlZ;
    preview->setRange(zMin, zMax);
    theDevice->getZPosition(z);
    preview->theCurrentPosition = preview->theTargetPosition = z;
    preview->update();
    thePanel->theSbZ->setRange(int(zMin), int(zMax));
    // The box's own valueChanged is connected and a device is now held, so a value that changes
    // here sends a move to the rounded position.
    thePanel->theSbZ->setValue(stageHandlerRound(z));
    thePanel->theTlZPos->setText(QStringLiteral("Z:%1 um").arg(0.0, 0, 'f', 2));

    connect(theDevice, &VnZDevice::signalZPosition, this, &VnZHandler::slotZPosition);
    connect(theDevice, &VnZDevice::signalZMoveFinished, this, &VnZHandler::slotZMoveFinished);
    if (theView)
        connect(theView, &VnScEditor::signalCanvasWindowWheelEvent, this, &VnZHandler::slotCanvasWindowWheelEvent);
}

void VnZHandler::slotCanvasWindowWheelEvent(int aDelta, bool& aHandled)
{
    // Wheel turns are left to the canvas unless mouse control is checked and enabled; aHandled is
    // set only when a move is sent.
    if (!theDevice || !thePanel->theBgMouseCtrl->isChecked() || !thePanel->theBgMouseCtrl->isEnabled())
        return;
    // One notch (120) is one step, scaled by a power of two the user picks.
    const double factor = std::ldexp(1.0, thePanel->theSlZSensitivity->value());
    theDevice->moveRelZ(aDelta / 120.0 * factor);
    aHandled = true;
}

void VnZHandler::slotZSpeedValueChanged(int aSpeed)
{
    if (!theDevice)
        return;
    VnGuiZPreview* preview = thePanel->thePlZ;
    if (aSpeed != 0) {
        // A negative speed aims at the top of the range and a positive one at the bottom; 0 leaves
        // the target.
        preview->theTargetPosition = aSpeed < 1 ? preview->theRange.top() : preview->theRange.bottom();
        preview->update();
    }
    theDevice->moveZ(aSpeed);
}

void VnZHandler::slotZWheelValueChanged(int aValue)
{
    if (!theDevice)
        return;
    const double step = stageHandlerWheelStep(thePanel->theTwZ, aValue, theLastZWheel);
    VnGuiZPreview* preview = thePanel->thePlZ;
    // As for X and Y, a refused step keeps the last wheel value, so the next turn includes it.
    preview->theTargetPosition = preview->theCurrentPosition + step;
    preview->update();
    if (theDevice->moveRelZ(step))
        theLastZWheel = aValue;
}

void VnZHandler::slotDestZValueChanged(int zPos)
{
    if (!theDevice)
        return;
    thePanel->thePlZ->theTargetPosition = zPos;
    thePanel->thePlZ->update();
    theDevice->moveToZ(zPos);
}

void VnZHandler::slotZPosition(double aZ)
{
    thePanel->thePlZ->theCurrentPosition = aZ;
    thePanel->thePlZ->update();
    // Shows the reported position with two decimals.
    thePanel->theTlZPos->setText(QStringLiteral("Z:%1 um").arg(aZ, 0, 'f', 2));
}

void VnZHandler::slotZMoveFinished(double aZ)
{
    stageHandlerShow(thePanel->theSbZ, stageHandlerRound(aZ));
    // The box is set blocked so it sends no move, and the target marker now matches the reported
    // end.
    thePanel->thePlZ->theTargetPosition = aZ;
    thePanel->thePlZ->update();
}

bool VnZHandler::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    VnGuiZPreview* preview = thePanel->thePlZ;
    if (aWatched != preview || anEvent->type() != QEvent::MouseButtonPress || !preview->isEnabled() || !theDevice)
        return QObject::eventFilter(aWatched, anEvent);
    // The press becomes a whole Z value, shown in the blocked box and sent as the move; returning
    // true consumes the press.
    const int z = preview->toStage(static_cast<QMouseEvent*>(anEvent)->position());
    preview->theTargetPosition = z;
    preview->update();
    stageHandlerShow(thePanel->theSbZ, z);
    theDevice->moveToZ(z);
    return true;
}
