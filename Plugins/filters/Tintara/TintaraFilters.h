#pragma once

#include "SfFilterDescr.h"
#include "SfFilterTypes.h"

#include <QList>

// Tintara's filters: colour correction and colour threshold.
namespace Tintara {

// Parameter indexes of the colour correction, in descriptor order: the blue target comes after
// the two switches, and documents and presets rely on that order.
enum ColorParam
{
    ColorEnabled,
    ColorVGamma,
    ColorSGamma,
    ColorTargR,
    ColorTargG,
    ColorAutoC,
    ColorAutoS,
    ColorTargB
};

// Parameter indexes of the colour threshold, in descriptor order. Bounds and sources are on the
// scales of QtwColor: 0 .. 65535, hue 0 .. 92160.
enum ColorSelectParam
{
    SelectEnabled,
    SelectLSource,
    SelectSSource,
    SelectHSource,
    SelectDestColor,
    SelectLLo,
    SelectLHi,
    SelectSLo,
    SelectSHi,
    SelectHLo,
    SelectHHi,
    SelectSmooth,
    SelectOpen,
    SelectUseBkgr,
    SelectBkgrColor,
    SelectAThr,
    SelectModel,
    SelectGrSource,
    SelectRSource,
    SelectGSource,
    SelectBSource,
    SelectGrLo,
    SelectGrHi,
    SelectRLo,
    SelectRHi,
    SelectGLo,
    SelectGHi,
    SelectBLo,
    SelectBHi
};

// The colour models of the colour threshold.
enum ColorSelectModel
{
    SelectModelGrey,
    SelectModelRgb,
    SelectModelHsl
};

// Registers Tintara's images (filter icons and the colour panels' buttons); later calls do nothing.
void initResources();

// The descriptor row of one of Tintara's filter types (the images are registered first).
const SfFilterDescr& filterDescr(int aType);

// The plug-in's keys in the order of the filter library's plug-in call.
const QList<SfFilterFeature>& features();

} // namespace Tintara
