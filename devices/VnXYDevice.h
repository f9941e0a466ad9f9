#pragma once

#include "VnAutoDevice.h"

#include <QTransform>

// An XY stage. The compensation angle turns the stage's axes onto the camera's (found by the
// automation's stage calibration); the driver maps reported positions through the inverse of
// the compensation matrix before it emits them.
class VnXYDevice : public VnAutoDevice
{
    Q_OBJECT

public:
    // anAngle in radians; the matrix becomes the rotation (cos a, sin a, -sin a, cos a, 0, 0).
    void setCompensationAngle(double anAngle);
    double getCompensationAngle() const { return theCompensationAngle; }

    virtual void getXYRange(double& aXMin, double& aXMax, double& aYMin, double& aYMax) = 0;
    // Speed limits in the same order as the travel limits.
    virtual void getXYSpeedRange(double& aXMin, double& aXMax, double& aYMin, double& aYMax) = 0;
    // The last known position.
    virtual void getXYPosition(double& aX, double& aY) = 0;
    virtual bool moveToXY(double aX, double aY) = 0;
    virtual bool moveRelXY(double aDx, double aDy) = 0;
    // Continuous moves at a speed; 0 stops.
    virtual bool moveX(double aSpeed) = 0;
    virtual bool moveY(double aSpeed) = 0;
    virtual bool moveXY(double aXSpeed, double aYSpeed) = 0;
    virtual bool resetDevice() = 0;

public slots:
    void slotTimerElapsed() override {}

signals:
    void signalXYPosition(double aX, double aY);
    void signalXYMoveFinished(double aX, double aY);

protected:
    VnXYDevice();

    double theCompensationAngle = 0.0;
    QTransform theCompensationMatrix;
};
