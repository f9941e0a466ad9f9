#include "VnCalibData.h"

#include "VnAppError.h"

VnCalibData::VnCalibData(double aScale, const QString& aUnit, double aFrameWidth)
    : theScale(aScale), theUnit(aUnit), theFrameWidth(aFrameWidth)
{
}

bool VnCalibData::isStorable(const QString& aName, const QString& aUnit, const QString& anOperation)
{
    auto separated = [](const QString& aText) {
        return aText.contains(QLatin1Char(';')) || aText.contains(QLatin1Char('/'));
    };
    if (!separated(aName) && !separated(aUnit))
        return true;
    // Built to be logged.
    VnAppError(
        VnAppError::CatGeneral, 0, 0, nullptr, anOperation, QStringLiteral("VnCalibData"),
        QStringLiteral("Calibration \"%1\" with unit \"%2\" holds \";\" or \"/\" and is not kept.").arg(aName, aUnit));
    return false;
}
