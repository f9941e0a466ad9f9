#pragma once

#include "SfFilterDescr.h"

#include <QList>

// Tintara's filters: colour correction and colour threshold.
namespace Tintara {

// Registers Tintara's images (filter icons and the colour panels' buttons); later calls do nothing.
void initResources();

// The plug-in's keys in the order of the filter library's plug-in call.
const QList<SfFilterFeature>& features();

} // namespace Tintara
