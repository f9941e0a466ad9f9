#pragma once

#include <QtGlobal>

// The type name under which frame numbers travel in signals. Connections by signature across
// the libraries and plug-ins depend on this exact name.
typedef qint64 Int64;

// How processed frames are shown.
enum PreviewStyle
{
    PreviewPlain = 0,     // the raw image
    PreviewSegmented = 1, // the processed image
    PreviewOverlay = 2    // the processed image's first channel as a coloured layer over the raw one
};

// Object type ids of the kernel's own objects and filters.
namespace VnKernelTypeIds {
constexpr int AnimationPath = 1200;
constexpr int Mask = 1201;
constexpr int Viewport = 1202;
constexpr int MaskFilter = 2008;
} // namespace VnKernelTypeIds
