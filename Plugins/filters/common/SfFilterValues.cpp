/*
 * Reads a filter's parameter values by index with bounds and null checks, and converts a value to
 * an int by rounding and saturating instead of overflowing.
 */
#include "SfFilterValues.h"

#include <cmath>
#include <limits>

namespace SfFilterValues {

QVariant at(const VnParamKeyframeVector& aValues, uint anIndex)
{
    if (anIndex >= aValues.getSize() || aValues[anIndex].isNull())
        return QVariant();
    return aValues[anIndex].getValue();
}

int roundedInt(const QVariant& aValue)
{
    bool ok = false;
    const double value = aValue.toDouble(&ok);
    if (!ok || std::isnan(value))
        return 0;
    // Adding 0.5 and then flooring sends halves upward: 1.5 gives 2 and -1.5 gives floor(-1.0) =
    // -1.
    const double rounded = std::floor(value + 0.5);
    if (rounded <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (rounded >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(rounded);
}

} // namespace SfFilterValues
