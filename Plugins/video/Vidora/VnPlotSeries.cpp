#include "VnPlotSeries.h"

#include "VnRastrel.h"

#include <new>
#include <vector>

namespace VnPlotSeries {

namespace {

// A key frame without a value counts as 0 in a resampled signal.
double valueOf(const VnParamKeyframe& aKeyframe)
{
    return aKeyframe.isNull() ? 0.0 : aKeyframe.getValue().toDouble();
}

bool hasValue(const VnParamKeyframe& aKeyframe)
{
    return !aKeyframe.isNull() && !VnParamKeyframe::isNullValue(aKeyframe.getValue());
}

// aTo - aFrom without overflow, however far apart the frames are.
double frameSpan(qint64 aFrom, qint64 aTo)
{
    return aTo >= aFrom ? double(quint64(aTo) - quint64(aFrom)) : -double(quint64(aFrom) - quint64(aTo));
}

} // namespace

QList<QPair<qint64, double>> framedValues(const QList<VnParamKeyframe>& aKeyframes, bool aVelocity, double aTimeFactor)
{
    QList<QPair<qint64, double>> points;
    points.reserve(aKeyframes.size());
    for (qsizetype i = 0; i < aKeyframes.size(); ++i) {
        const VnParamKeyframe& keyframe = aKeyframes[i];
        if (!hasValue(keyframe))
            continue;
        const qint64 frame = keyframe.getFrame();
        double y = keyframe.getValue().toDouble();
        if (aVelocity) {
            if (i == 0) {
                y = 0.0;
            } else {
                const VnParamKeyframe& previous = aKeyframes[i - 1];
                // Frames of a damaged file may lie so far apart that their difference does not fit.
                y = (y - valueOf(previous)) / (frameSpan(previous.getFrame(), frame) * aTimeFactor);
            }
        }
        points.append({frame, y});
    }
    return points;
}

QList<QPointF> values(const QList<VnParamKeyframe>& aKeyframes, bool aVelocity, double aTimeFactor)
{
    QList<QPointF> points;
    const QList<QPair<qint64, double>> framed = framedValues(aKeyframes, aVelocity, aTimeFactor);
    points.reserve(framed.size());
    for (const auto& point : framed)
        points.append(QPointF(double(point.first) * aTimeFactor, point.second));
    return points;
}

Spectrum spectrum(const QList<VnParamKeyframe>& aKeyframes, QList<QPointF>& aBars, double& aBinStep)
{
    aBars.clear();
    if (aKeyframes.isEmpty() || aKeyframes.first().isNull() || aKeyframes.last().isNull())
        return Spectrum::TooFewFrames;
    const qint64 first = aKeyframes.first().getFrame();
    const qint64 last = aKeyframes.last().getFrame();
    if (last < first)
        return Spectrum::TooFewFrames;
    // Taken unsigned: frames near the ends of the range are further apart than a qint64 holds.
    if (quint64(last) - quint64(first) >= quint64(kMaxSpectrumFrames))
        return Spectrum::TooManyFrames;
    const int count = int(last - first + 1);
    const int bins = count / 2 + count % 2;
    if (bins < 2)
        return Spectrum::TooFewFrames;

    std::vector<double> samples;
    std::vector<double> magnitudes;
    try {
        samples.assign(size_t(count), 0.0);
        magnitudes.assign(size_t(bins), 0.0);
    } catch (const std::bad_alloc&) {
        return Spectrum::TooManyFrames;
    }
    qint64 previousFrame = first;
    double previousValue = valueOf(aKeyframes.first());
    samples[0] = previousValue;
    for (qsizetype i = 1; i < aKeyframes.size(); ++i) {
        const VnParamKeyframe& keyframe = aKeyframes[i];
        if (keyframe.isNull())
            continue;
        const qint64 frame = keyframe.getFrame();
        if (frame <= previousFrame || frame > last)
            continue;
        const double value = valueOf(keyframe);
        // Counted from the first key frame, which the range check keeps small, so that frames at
        // the very end of the 64-bit range do not overflow the loop.
        const qint64 from = previousFrame - first;
        const qint64 to = frame - first;
        const double span = double(to - from);
        for (qint64 at = from + 1; at <= to; ++at)
            samples[size_t(at)] = previousValue + (value - previousValue) * double(at - from) / span;
        previousFrame = frame;
        previousValue = value;
    }
    if (VnRastrel::getInstance()->dft(samples.data(), magnitudes.data(), count) != VnRastrel::StsOk)
        return Spectrum::TooManyFrames;

    aBinStep = 0.5 / double(bins - 1);
    aBars.reserve(bins - 1);
    for (int i = 1; i < bins; ++i)
        aBars.append(QPointF(i * aBinStep, magnitudes[size_t(i)]));
    return Spectrum::Ok;
}

} // namespace VnPlotSeries
