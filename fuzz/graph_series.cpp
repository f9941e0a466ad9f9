// The animation graph's series on arbitrary key frames, as a damaged or hostile object file can
// leave them: frames out of order, repeated, or near the ends of the 64-bit range, values that are
// missing or not finite. Points and spectra must come out within their bounds, never overflow and
// never allocate without limit.
//
// Input: the first key frame's frame (8 bytes), a flags byte (bit 0: velocity; bits 1-2: the time
// factor 1, 0.04, 40 or 0), then up to 4096 key frames of 9 bytes each: the frame's distance from
// the key frame before it (int8; -128 makes a key frame without a value, 127 jumps twice the
// spectrum's frame limit at once) and its value (double). A spectrum costs as many frames as it
// spans: small steps keep inputs cheap, while the jump still reaches spans beyond the limit and
// frames that wrap around the 64-bit range. Spans just below the limit, which take the spectrum of
// a million frames, are no other code than smaller ones; the jump's size keeps them out of reach of
// a few small steps back.
#include "VnParamKeyframe.h"
#include "VnPlotSeries.h"

#include <QList>
#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr size_t kHeader = 9;
constexpr size_t kRecord = 9;
constexpr size_t kMaxKeyframes = 4096;
constexpr int8_t kNoValue = INT8_MIN;
constexpr int8_t kJump = INT8_MAX;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < kHeader)
        return 0;
    qint64 base = 0;
    std::memcpy(&base, aData, sizeof(base));
    const uint8_t flags = aData[8];
    const bool velocity = (flags & 1) != 0;
    const double factors[] = {1.0, 0.04, 40.0, 0.0};
    const double factor = factors[(flags >> 1) & 3];

    QList<VnParamKeyframe> keyframes;
    quint64 frame = quint64(base);
    for (size_t at = kHeader; at + kRecord <= aSize && size_t(keyframes.size()) < kMaxKeyframes; at += kRecord) {
        const int8_t delta = int8_t(aData[at]);
        double value = 0.0;
        std::memcpy(&value, aData + at + 1, sizeof(value));
        if (!keyframes.isEmpty()) // wraps around as the file's numbers may
            frame += delta == kJump ? quint64(2 * VnPlotSeries::kMaxSpectrumFrames) : quint64(qint64(delta));
        if (delta == kNoValue)
            keyframes << VnParamKeyframe(qint64(frame), QVariant());
        else
            keyframes << VnParamKeyframe(qint64(frame), value);
    }

    const QList<QPointF> points = VnPlotSeries::values(keyframes, velocity, factor);
    if (points.size() > keyframes.size())
        __builtin_trap();

    QList<QPointF> bars{QPointF(1.0, 1.0)};
    double step = -1.0;
    const VnPlotSeries::Spectrum result = VnPlotSeries::spectrum(keyframes, bars, step);
    if (result == VnPlotSeries::Spectrum::Ok) {
        const qint64 count = keyframes.last().getFrame() - keyframes.first().getFrame() + 1;
        const qint64 bins = count / 2 + count % 2;
        if (count > VnPlotSeries::kMaxSpectrumFrames || bars.size() != bins - 1 || !(step > 0.0))
            __builtin_trap();
    } else if (!bars.isEmpty() || step != -1.0) {
        __builtin_trap();
    }
    return 0;
}
