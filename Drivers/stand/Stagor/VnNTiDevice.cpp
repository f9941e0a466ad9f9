/*
 * Fills the stand devices' error records and turns a drive's resolution into whole counts per
 * device unit, falling back to 1 when it cannot.
 */
#include "VnNTiDevice.h"

void VnNTiDevice::setError(VnAppError& anError, const VnAppError* aCause, const QString& aWhere,
                           const QString& aDriverName, const QString& aMessage)
{
    anError.setError(VnAppError::CatGeneral, 114, 1, aCause, aWhere, aDriverName, aMessage);
}

int VnNTiDevice::countsPerUnit(int aStatus, int aResolution, VnAppError& anError, const QString& aWhere,
                               const QString& aDriverName)
{
    if (aStatus != VnStandStatus::Ok) {
        setError(anError, nullptr, aWhere, aDriverName,
                 QStringLiteral("Cannot read the drive's resolution: %1.").arg(VnStandStatus::text(aStatus)));
        return 1;
    }
    // Above 1000 the integer division would give 0, and f = 0 is later divided by.
    if (aResolution <= 0 || aResolution > 1000) {
        setError(anError, nullptr, aWhere, aDriverName,
                 QStringLiteral("Drive resolution %1 gives no whole count per unit; 1 is used.").arg(aResolution));
        return 1;
    }
    // Truncating division: r = 100 gives 10, r = 3 gives 333, r = 1000 gives 1.
    return 1000 / aResolution;
}
