#pragma once

#include "VnNTiDevice.h"
#include "VnXYDevice.h"

// The stand's motorised XY stage. Device units are micrometres: f = 1000 / r stage counts per
// unit, r being the X drive's resolution in nanometres per count (both axes use it). Between the
// system and the stage stands the compensation matrix M: counts = M.map(f·x, f·y), reported
// positions = M⁻¹.map(counts / f). Moves only queue on the command thread and return at once; its
// events become signalXYPosition and signalXYMoveFinished here, on the GUI thread.
class VnNTiXYDevice : public VnNTiAccessory<VnXYDevice>
{
    Q_OBJECT

public:
    VnNTiXYDevice();

    bool activateDevice(bool on) override;

    void getXYRange(double& aXMin, double& aXMax, double& aYMin, double& aYMax) override;
    void getXYSpeedRange(double& aX1, double& aX2, double& aY1, double& aY2) override;
    // Where the last move ended; the stand is not asked.
    void getXYPosition(double& aX, double& aY) override;
    bool moveToXY(double aX, double aY) override;
    bool moveRelXY(double aDx, double aDy) override;
    bool moveX(double aSpeed) override;
    bool moveY(double aSpeed) override;
    bool moveXY(double aXSpeed, double aYSpeed) override;
    bool resetDevice() override;

    int getCountsPerUnit() const { return theCountsPerUnit; }

protected:
    void customEvent(QEvent* anEvent) override;

private:
    bool queueMove(qint32 aType, const QPointF& aValues, const QString& aWhere);

    int theCountsPerUnit = 1;
    double theLastX = 0.0;
    double theLastY = 0.0;
};
