#pragma once

#include "VnParamKeyframeVector.h"

#include <QVariant>

// Reading a filter's values by index. Objects come from documents and presets, so a value may be
// missing or out of every sensible range: these reads never fail and never overflow.
namespace SfFilterValues {

// The value of parameter anIndex; an invalid QVariant when the vector has none there.
QVariant at(const VnParamKeyframeVector& aValues, uint anIndex);

// The value as an int: integers as they are, numbers with a fraction rounded to nearest with
// halves up (0.5 gives 1, -2.5 gives -2), clamped to the range of int; 0 for no number.
int roundedInt(const QVariant& aValue);

} // namespace SfFilterValues
