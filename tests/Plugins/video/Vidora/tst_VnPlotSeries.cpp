/*
 * Checks VnPlotSeries::spectrum and VnPlotSeries::values against key frames whose frame numbers
 * are extreme, reversed or out of order. Each spectrum case compares the returned status, the bar
 * count and the step, and checks that every bar is finite. The values case takes a slope across
 * the whole qint64 frame range.
 */
#include "VnPlotSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Builds the list in the order given, without sorting, so reversed and out-of-order frames reach
// the code under test as written.
QList<VnParamKeyframe> keys(std::initializer_list<std::pair<qint64, double>> aKeys)
{
    QList<VnParamKeyframe> list;
    for (const auto& key : aKeys)
        list << VnParamKeyframe(key.first, key.second);
    return list;
}

constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

} // namespace

// Key frames as a damaged object file can leave them: the spectrum refuses what it cannot
// resample, and nothing overflows on the way.
TEST(VnPlotSeries, SpectrumOfDamagedKeyFrames)
{
    struct Case
    {
        const char* name;
        QList<VnParamKeyframe> keyframes;
        VnPlotSeries::Spectrum result;
        qsizetype bars;
    };
    // Near the upper end, eleven frames give 5 bars and a step of 0.5 / 5 = 0.1; out of order, the
    // sixty-one frames 100 to 160 give 30 bars. Counting both ends, the one-too-many case spans
    // kMaxSpectrumFrames + 1 frames.
    const Case cases[] = {
        {"the whole 64-bit range", keys({{kMin, 1.0}, {kMax, 2.0}}), VnPlotSeries::Spectrum::TooManyFrames, 0},
        {"near the upper end", keys({{kMax - 10, 1.0}, {kMax, 2.0}}), VnPlotSeries::Spectrum::Ok, 5},
        {"last before first", keys({{10, 1.0}, {2, 2.0}}), VnPlotSeries::Spectrum::TooFewFrames, 0},
        {"one frame too many",
         keys({{0, 1.0}, {VnPlotSeries::kMaxSpectrumFrames, 2.0}}),
         VnPlotSeries::Spectrum::TooManyFrames,
         0},
        // The key frame out of order is passed over: frames 100 to 160 are resampled.
        {"out of order", keys({{100, 1.0}, {70, 9.0}, {160, 4.0}}), VnPlotSeries::Spectrum::Ok, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stale bar and the step of -1 show whether a refused spectrum empties the bars and
        // leaves the step untouched.
        QList<QPointF> bars{QPointF(1.0, 1.0)};
        double step = -1.0;
        EXPECT_EQ(VnPlotSeries::spectrum(c.keyframes, bars, step), c.result);
        EXPECT_EQ(bars.size(), c.bars);
        if (c.result == VnPlotSeries::Spectrum::Ok) {
            EXPECT_DOUBLE_EQ(step, 0.5 / double(c.bars));
            for (const QPointF& bar : bars)
                EXPECT_TRUE(std::isfinite(bar.y()));
        } else {
            EXPECT_EQ(step, -1.0);
        }
    }
}

TEST(VnPlotSeries, VelocityAcrossTheWholeFrameRangeStaysFinite)
{
    const QList<QPointF> points = VnPlotSeries::values(keys({{kMin, 0.0}, {kMax, 1.0}}), true, 1.0);
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0].y(), 0.0);
    EXPECT_GT(points[1].y(), 0.0);
    // From kMin to kMax is 2^64 - 1 frames, so a rise of 1 gives a slope of about 1 / 2^64, and
    // multiplying by 2^64 brings it back to 1.
    EXPECT_NEAR(points[1].y() * 1.8446744073709552e19, 1.0, 1e-9);
}
