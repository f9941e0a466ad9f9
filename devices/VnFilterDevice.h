/*
 * Filter-wheel accessory interface: calls report success as a bool, hand counts and positions back
 * through references, and ignore timer ticks.
 */
#pragma once

#include "VnAutoDevice.h"

// A set of filter wheels.
class VnFilterDevice : public VnAutoDevice
{
    Q_OBJECT

public:
    virtual bool getNumOfFilterWheels(int& aCount) = 0;
    virtual bool getNumOfFilters(int aWheel, int& aCount) = 0;
    virtual bool setFilter(int aWheel, int aFilter) = 0;
    virtual bool getFilter(int aWheel, int& aFilter) = 0;

public slots:
    void slotTimerElapsed() override {}

protected:
    VnFilterDevice();
};
