/*
 * Declares the interface a focus-drive driver implements: limits and position handed back through
 * reference arguments, absolute, relative and continuous moves, and signals for position and
 * finished moves. The timer slot does nothing at this level.
 */
#pragma once

#include "VnAutoDevice.h"

// A focus drive.
class VnZDevice : public VnAutoDevice
{
    Q_OBJECT

public:
    virtual void getZRange(double& aMin, double& aMax) = 0;
    virtual void getZSpeedRange(double& aMin, double& aMax) = 0;
    virtual void getZPosition(double& aZ) = 0;
    virtual bool moveToZ(double aZ) = 0;
    virtual bool moveRelZ(double aDz) = 0;
    // Continuous move at a speed; 0 stops.
    virtual bool moveZ(double aSpeed) = 0;
    virtual bool resetDevice() = 0;

public slots:
    void slotTimerElapsed() override {}

signals:
    void signalZPosition(double aZ);
    void signalZMoveFinished(double aZ);

protected:
    VnZDevice();
};
