#pragma once

#include "VnFilterDevice.h"
#include "VnNTiDevice.h"

// The stand's excitation filter wheel: one wheel (any wheel number of 0 or below names it), read
// and turned through the holder's stand object on the GUI thread. A new position is written as
// it is given and the call returns without waiting for the wheel.
class VnNTiFilterDevice : public VnNTiAccessory<VnFilterDevice>
{
    Q_OBJECT

public:
    VnNTiFilterDevice();

    bool activateDevice(bool on) override;

    bool getNumOfFilterWheels(int& aCount) override;
    bool getNumOfFilters(int aWheel, int& aCount) override;
    // Takes 0 up to the number of filters, both included.
    bool setFilter(int aWheel, int aFilter) override;
    bool getFilter(int aWheel, int& aFilter) override;

private:
    // A stand call that failed: the error for aWhere; false.
    bool failed(int aStatus, const QString& aWhere);
};
