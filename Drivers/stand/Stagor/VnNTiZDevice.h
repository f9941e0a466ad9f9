#pragma once

#include "VnNTiDevice.h"
#include "VnZDevice.h"

// The stand's focus drive. Device units are micrometres: f = 1000 / r counts per unit, r being
// the Z drive's resolution in nanometres per count. Moves only queue on the command thread; its
// events become signalZPosition and signalZMoveFinished here, on the GUI thread.
class VnNTiZDevice : public VnNTiAccessory<VnZDevice>
{
    Q_OBJECT

public:
    VnNTiZDevice();

    bool activateDevice(bool on) override;

    void getZRange(double& aMin, double& aMax) override;
    void getZSpeedRange(double& aMin, double& aMax) override;
    // Where the last move ended; the stand is not asked.
    void getZPosition(double& aZ) override;
    bool moveToZ(double aZ) override;
    bool moveRelZ(double aDz) override;
    bool moveZ(double aSpeed) override;
    bool resetDevice() override;

    int getCountsPerUnit() const { return theCountsPerUnit; }

protected:
    void customEvent(QEvent* anEvent) override;

private:
    bool queueMove(qint32 aType, double aValue, const QString& aWhere);

    int theCountsPerUnit = 1;
    double theLastZ = 0.0;
};
