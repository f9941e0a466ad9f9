#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class VnCalibData;
class VnGuiAutomation;
class VnScEditor;
class VnXYDevice;
class VnZDevice;

// The XY stage part of the automation panel: picks a stage and drives it from the Manual Ctrl tab
// (speed sliders, thumb wheels, destination boxes, clicks on the stage preview) and, while the
// picture is calibrated and live, by drags on the image view. It turns stage moves by the
// calibration's camera angle and keeps the destination ranges to what stays reachable then.
class VnStageHandler : public QObject
{
    Q_OBJECT

public:
    VnStageHandler(VnScEditor* aView, VnGuiAutomation* aPanel);
    ~VnStageHandler() override;

    VnXYDevice* device() const { return theDevice; }
    // The picture's width in micrometres, from the calibration in force.
    double frameWidth() const { return theFrameWidth; }

public slots:
    void slotStageSelected(const QString& aStageName);
    void slotXSpeedValueChanged(int aSpeed);
    void slotYSpeedValueChanged(int aSpeed);
    void slotXWheelValueChanged(int aValue);
    void slotYWheelValueChanged(int aValue);
    void slotDestXValueChanged(int xPos);
    void slotDestYValueChanged(int yPos);
    void slotXYPosition(double aX, double aY);
    void slotXYMoveFinished(double aX, double aY);
    void slotDisableAngleCompensation(bool aDisable, double anAngle);
    void slotCalibrationChangedInKernel(const QString& aName, const VnCalibData& aCalib);
    void slotCanvasWindowScrolledOff(QPoint aDelta);

protected:
    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

private:
    void releaseDevice();
    // The destination ranges reachable with the camera turned by anAngle; set without moving the
    // stage.
    void compensateRanges(double anAngle);
    void updateMouseControl(const VnCalibData& aCalib);

    VnScEditor* theView;
    VnGuiAutomation* thePanel;
    VnXYDevice* theDevice = nullptr;
    double theFrameWidth = 0.0;
    int theLastXWheel = 0;
    int theLastYWheel = 0;
};

// The Z (focus) part of the automation panel: picks a focus drive and drives it from the Manual
// Ctrl tab and, while the picture is calibrated and live, by the mouse wheel over the image view.
class VnZHandler : public QObject
{
    Q_OBJECT

public:
    VnZHandler(VnScEditor* aView, VnGuiAutomation* aPanel);
    ~VnZHandler() override;

    VnZDevice* device() const { return theDevice; }

public slots:
    void slotZSelected(const QString& aStageName);
    void slotCanvasWindowWheelEvent(int aDelta, bool& aHandled);
    void slotZSpeedValueChanged(int aSpeed);
    void slotZWheelValueChanged(int aValue);
    void slotDestZValueChanged(int zPos);
    void slotZPosition(double aZ);
    void slotZMoveFinished(double aZ);

protected:
    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

private:
    void releaseDevice();

    VnScEditor* theView;
    VnGuiAutomation* thePanel;
    VnZDevice* theDevice = nullptr;
    int theLastZWheel = 0;
};
