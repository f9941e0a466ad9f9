#pragma once

#include "VnNTiDevice.h"
#include "VnShutterDevice.h"

#include <QMap>

// The stand's shutters, numbered from 0 in the order of the stand's shutter ids 0, 1 and 2 among
// those mounted (a stand with shutters 1 and 2 has index 0 for id 1 and index 1 for id 2).
// Commands queue on the command thread; each shutter's state is the one reported when its last
// command finished. Activation opens every shutter.
class VnNTiShutterDevice : public VnNTiAccessory<VnShutterDevice>
{
    Q_OBJECT

public:
    VnNTiShutterDevice();

    bool activateDevice(bool on) override;

    bool getNumOfShutters(int& aCount) override;
    bool openShutter(int aShutter) override;
    bool closeShutter(int aShutter) override;
    // The state last reported (false before the first report); the stand is not asked.
    bool getOpenClose(int aShutter, bool& anOpen) override;

protected:
    void customEvent(QEvent* anEvent) override;

private:
    bool queueShutter(int aShutter, bool anOpen, const QString& aWhere);

    QMap<int, int> theShutterIds;     // device index -> stand shutter id
    QMap<int, bool> theShutterStates; // device index -> last reported state (true: open)
};
