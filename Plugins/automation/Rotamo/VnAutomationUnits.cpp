#include "VnAutomationUnits.h"

#include "VnCalibData.h"

double VnAutomationUnits::micrometresPer(const QString& aUnit)
{
    if (aUnit == QStringLiteral("10²µm"))
        return 100.0;
    if (aUnit == QStringLiteral("mm"))
        return 1000.0;
    if (aUnit == QStringLiteral("cm"))
        return 10000.0;
    return 1.0;
}

double VnAutomationUnits::frameWidthMicrometres(const VnCalibData& aCalibration)
{
    return aCalibration.theScale * micrometresPer(aCalibration.theUnit);
}

bool VnAutomationUnits::isCalibrated(const VnCalibData& aCalibration)
{
    return aCalibration.theUnit != pixels();
}
