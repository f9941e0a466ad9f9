#pragma once

#include "SfFilterDescr.h"
#include "SfFilterTypes.h"

#include <QList>

// Sievra's filters: the descriptor row of every filter type it makes and its feature table.
namespace Sievra {

// Parameter indexes, in the order of each type's descriptor.
enum SepParam
{
    SepEnabled,
    SepChannel,
    SepInvert
};
enum BlurParam
{
    BlurEnabled,
    BlurEnhance,
    BlurSize
};
enum AdaptParam
{
    AdaptEnabled,
    AdaptSize,
    AdaptMin
};
// Dilation and erosion, opening and closing.
enum MorphParam
{
    MorphEnabled,
    MorphCount
};

enum DegaussParam
{
    DegaussEnabled,
    DegaussAmount, // "Threshold"
    DegaussMethod
};
// "Method" codes of the deconvolution.
enum DegaussMethodCode
{
    MethodFFT = 0,
    MethodLR = 1
};
enum DistanceParam
{
    DistanceEnabled,
    DistanceType,
    DistanceDetails // "Det"
};
// "Type" codes of the object separation.
enum DistanceTypeCode
{
    TypeFilled = 0,
    TypeBorders = 1
};

// "Channel" codes of the channel separation; 0 is none.
enum ChannelCode
{
    ChannelNone = 0,
    ChannelRed = 1,
    ChannelGreen = 2,
    ChannelBlue = 3,
    ChannelHue = 4,
    ChannelLightness = 5,
    ChannelSaturation = 6
};

// The descriptor rows; filterDescr gives the row of one type (the plug-in's images are registered
// before the first row is handed out, so the manipulators find their icons).
const QList<SfFilterDescr>& filterTable();
const SfFilterDescr& filterDescr(int aType);

// The plug-in's keys in the order of the filter library's plug-in call.
const QList<SfFilterFeature>& features();

} // namespace Sievra
