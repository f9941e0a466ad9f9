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

} // namespace

QList<QPointF> values(const QList<VnParamKeyframe>& aKeyframes, bool aVelocity, double aTimeFactor)
{
    QList<QPointF> points;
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
                y = (y - valueOf(previous)) / (double(frame - previous.getFrame()) * aTimeFactor);
            }
        }
        points.append(QPointF(double(frame) * aTimeFactor, y));
    }
    return points;
}

Spectrum spectrum(const QList<VnParamKeyframe>& aKeyframes, QList<QPointF>& aBars, double& aBinStep)
{
    aBars.clear();
    if (aKeyframes.isEmpty() || aKeyframes.first().isNull() || aKeyframes.last().isNull())
        return Spectrum::TooFewFrames;
    const qint64 first = aKeyframes.first().getFrame();
    const qint64 last = aKeyframes.last().getFrame();
    // Differences of frames near the ends of the range would overflow.
    if (last < first || last - first >= kMaxSpectrumFrames)
        return last < first ? Spectrum::TooFewFrames : Spectrum::TooManyFrames;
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
        const double span = double(frame - previousFrame);
        for (qint64 f = previousFrame + 1; f <= frame; ++f)
            samples[size_t(f - first)] = previousValue + (value - previousValue) * double(f - previousFrame) / span;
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
