#pragma once

#include "VnParamKeyframe.h"

#include <QList>
#include <QPair>
#include <QPointF>

// The points the animation graph draws for one object from its key-framed values (frames ascending,
// as the tools give them).
namespace VnPlotSeries {

// A spectrum resamples the values on every frame between the first and the last key frame; key
// frames further apart than this (a damaged or hostile object file) give no spectrum instead of
// gigabytes of samples and seconds of work (over eleven hours of a clip at 25 frames per second).
constexpr qint64 kMaxSpectrumFrames = qint64(1) << 20;

// One point per key frame with a value, at x = frame x aTimeFactor: the value, or with aVelocity its
// change since the key frame before it in the list per time unit, (v - v_prev) / ((f - f_prev) x
// aTimeFactor); the first key frame's velocity is 0.
QList<QPointF> values(const QList<VnParamKeyframe>& aKeyframes, bool aVelocity, double aTimeFactor);
// The same values with their whole frames instead of x: what the text export writes per frame.
QList<QPair<qint64, double>> framedValues(const QList<VnParamKeyframe>& aKeyframes, bool aVelocity, double aTimeFactor);

enum class Spectrum
{
    Ok,
    TooFewFrames, // the key frames span fewer than 3 frames: no frequency besides 0
    TooManyFrames // more than kMaxSpectrumFrames
};

// The magnitude spectrum of the values resampled on every frame from the first key frame to the
// last (straight lines between key frames): M = N / 2 + N mod 2 bins of the N samples, of which
// bins 1 to M - 1 become bars at x = i x aBinStep with aBinStep = 0.5 / (M - 1). Key frames out of
// order or beyond the last one are passed over. On anything but Ok aBars is empty and aBinStep
// unchanged.
Spectrum spectrum(const QList<VnParamKeyframe>& aKeyframes, QList<QPointF>& aBars, double& aBinStep);

} // namespace VnPlotSeries
