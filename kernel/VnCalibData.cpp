/*
 * Holds one calibration and guards what enters or leaves the stored table. isStorable refuses a
 * name or unit that is too long or holds the table's separators, logging each refusal.
 * checkedScale maps any scale outside (0, kMaxScale] to 0.0.
 */
#include "VnCalibData.h"

#include "VnAppError.h"

#include <cmath>

VnCalibData::VnCalibData(double aScale, const QString& aUnit, double aFrameWidth)
    : theScale(aScale), theUnit(aUnit), theFrameWidth(aFrameWidth)
{
}

bool VnCalibData::isStorable(const QString& aName, const QString& aUnit, const QString& anOperation)
{
    // Length is checked first, so an overlong name that also holds a separator gets only the
    // length message.
    if (aName.size() > kMaxTextLength || aUnit.size() > kMaxTextLength) {
        // Built to be logged; the texts themselves are too long for a log line.
        VnAppError(VnAppError::CatGeneral, 0, 0, nullptr, anOperation, QStringLiteral("VnCalibData"),
                   QStringLiteral("Calibration \"%1...\" has a name or unit longer than %2 characters and is not kept.")
                       .arg(aName.left(40))
                       .arg(kMaxTextLength));
        return false;
    }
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

double VnCalibData::checkedScale(double aScale)
{
    // NaN fails isfinite. For example, -3 and 1e13 give 0.0, while 1e12 is kept.
    return std::isfinite(aScale) && aScale > 0.0 && aScale <= kMaxScale ? aScale : 0.0;
}
