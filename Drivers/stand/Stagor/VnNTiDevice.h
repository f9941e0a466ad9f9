#pragma once

#include "VnAppError.h"

#include <QString>

class VnNikonTi;

// What the four devices of the stand driver share.
namespace VnNTiDevice {

inline QString driverName()
{
    return QStringLiteral("NikonTi");
}

// Every failure of the stand driver's devices: general category, codes 114 and 1, the driver's
// name as source.
void setError(VnAppError& anError, const VnAppError* aCause, const QString& aWhere, const QString& aDriverName,
              const QString& aMessage);

// The construction every device starts with: takes the holder into aHolder (always, so that the
// destructor gives it back) and names the driver ("NikonTi Demo" for microscope 0). False, with
// "No NikonTi object" and the holder's error as cause, when the holder has no stand object.
bool takeHolder(VnNikonTi*& aHolder, QString& aDriverName, VnAppError& anError, const QString& aWhere);

// The counts per device unit for a drive's resolution r (nanometres per count): 1000 / r, so
// that the unit is the micrometre. A resolution that cannot be read, or that gives no whole
// count per unit (0, negative, above 1000), leaves 1 with an error in anError.
int countsPerUnit(int aStatus, int aResolution, VnAppError& anError, const QString& aWhere, const QString& aDriverName);

} // namespace VnNTiDevice
