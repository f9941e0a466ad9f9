#pragma once

#include <QtGlobal>

// Sample primitives over plain buffers, for camera data that arrives with more than 8 bits per
// sample. Each works on aHeight rows of aValues samples (width x channels), rows aStep bytes apart
// (steps may differ between source and target), and computes exactly what its comment says, so
// that a picture converted today matches one converted by any other implementation of the same
// rule. All return false, touching nothing, for sizes or steps that do not fit.
namespace VnPrimitives {

// Every sample shifted left by aShift (0 .. 16); bits shifted past 16 are lost.
bool shiftLeft16u(quint16* aData, int aStep, int aValues, int aHeight, int aShift);

// 16 to 8 bits over the full range: v x 255 / 65535, rounded to nearest (never a tie).
bool scale16uTo8u(const quint16* aSource, int aSourceStep, uchar* aTarget, int aTargetStep, int aValues, int aHeight);

// 16-bit samples as floats of the same value.
bool convert16uTo32f(const quint16* aSource, int aSourceStep, float* aTarget, int aTargetStep, int aValues,
                     int aHeight);

// Mean tone mapping to 8 bits: with m the mean of all samples, each becomes v x 255 / (2 m),
// rounded half up and clamped to 0 .. 255, so the mean lands in the middle of the range. A frame
// whose mean is not positive (all black) stays black: every sample becomes 0.
bool toneMapMean32fTo8u(const float* aSource, int aSourceStep, uchar* aTarget, int aTargetStep, int aValues,
                        int aHeight);

// CIE 1976 L*u*v* of linear RGB (BT.709 primaries, D65 white: u'n 0.19784, v'n 0.46834), three
// interleaved channels red, green, blue. L* 0 .. 100, u* -134 .. 220 and v* -140 .. 122 are spread
// linearly over the whole sample range (0 .. 65535 or 0 .. 255), rounded and saturated; linear
// 16-to-8-bit scaling of such samples therefore keeps their meaning. aPixels per row.
bool rgb16uToLuv16u(const quint16* aSource, int aSourceStep, quint16* aTarget, int aTargetStep, int aPixels,
                    int aHeight);
// The inverse, from 8-bit L*u*v* to 8-bit linear RGB (rounded, clamped to 0 .. 255).
bool luv8uToRgb8u(const uchar* aSource, int aSourceStep, uchar* aTarget, int aTargetStep, int aPixels, int aHeight);

} // namespace VnPrimitives
