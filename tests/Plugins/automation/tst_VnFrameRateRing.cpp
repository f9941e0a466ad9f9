/*
 * Drives VnFrameRateRing with a clock lambda that reads a local variable, so advancing that
 * variable sets each frame's interval exactly. The expected texts fix the format: a rate from the
 * driver shows two decimals, a measured rate a whole number.
 */
#include "VnFrameRateRing.h"

#include <gtest/gtest.h>

TEST(VnFrameRateRing, ReadsTheDriversRateOrTheMeanOfTenIntervals)
{
    qint64 now = 5000;
    VnFrameRateRing ring([&now] { return now; });
    struct Frame
    {
        qint64 interval;
        double driverRate;
        const char* text;
    };
    // Trace of the last row: the driver-rate row is not measured, so nine 40 ms intervals plus 440
    // ms give 800 / 10 = 80 ms, 12.5 frames per second, shown as 12.
    const Frame frames[] = {
        {40, -1, "FPS: 25"},
        {40, -1, "FPS: 25"},
        {0, 12.5, "FPS: 12.50"},
        {40, -1, "FPS: 25"},
        {40, -1, "FPS: 25"},
        {40, -1, "FPS: 25"},
        {40, -1, "FPS: 25"},
        {40, -1, "FPS: 25"},
        {40, -1, "FPS: 25"},
        {40, -1, "FPS: 25"},
        {40, -1, "FPS: 25"},
        // The eleventh measured frame takes the first slot: the mean stays over ten.
        {440, -1, "FPS: 12"},
    };
    int i = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(i++);
        now += f.interval;
        EXPECT_EQ(ring.frameArrived(f.driverRate).toStdString(), f.text);
    }
}

TEST(VnFrameRateRing, IntervalsOfNoTimeReadAThousand)
{
    qint64 now = 0;
    VnFrameRateRing ring([&now] { return now; });
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(ring.frameArrived(-1).toStdString(), "FPS: 1000");
    // Starting live view again forgets the old intervals.
    now += 100;
    ring.restart();
    now += 50;
    // Reads 20 for 50 ms rather than a rate for 150 ms, so restart also moves the interval's
    // starting point to the moment it was called.
    EXPECT_EQ(ring.frameArrived(-1).toStdString(), "FPS: 20");
}
