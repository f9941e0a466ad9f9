#include "VnCalibData.h"

VnCalibData::VnCalibData(double aScale, const QString& aUnit, double aFrameWidth)
    : theScale(aScale), theUnit(aUnit), theFrameWidth(aFrameWidth)
{
}
