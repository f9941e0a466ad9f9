#pragma once

#include <QString>

#include <array>
#include <functional>

// The live view's frames-per-second read-out: the rate the driver measured when it gives one,
// else the mean of the last ten frame intervals. The clock is injectable so that tests run
// frames at any pace without waiting.
class VnFrameRateRing
{
public:
    // aClock gives milliseconds from any fixed origin; the steady clock by default.
    explicit VnFrameRateRing(std::function<qint64()> aClock = {});

    // Live view starts: the interval clock restarts and the ring is emptied.
    void restart();
    // One frame: "FPS: " with the driver's rate (two decimals) when aDriverRate is 0 or more, else
    // with 1000 / the mean interval in whole milliseconds (at least 1).
    QString frameArrived(double aDriverRate);

private:
    std::function<qint64()> theClock;
    qint64 theLastFrame = 0;
    std::array<int, 10> theIntervals{};
    int theIndex = 0;
    int theCount = 0;
};
