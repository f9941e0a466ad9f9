#pragma once

#include "VnAutoDevice.h"

// A set of shutters.
class VnShutterDevice : public VnAutoDevice
{
    Q_OBJECT

public:
    virtual bool getNumOfShutters(int& aCount) = 0;
    virtual bool openShutter(int aShutter) = 0;
    virtual bool closeShutter(int aShutter) = 0;
    virtual bool getOpenClose(int aShutter, bool& anOpen) = 0;

public slots:
    void slotTimerElapsed() override {}

signals:
    // A shutter has finished opening or closing.
    void signalMoveFinished(int aShutter, bool anOpen);

protected:
    VnShutterDevice();
};
