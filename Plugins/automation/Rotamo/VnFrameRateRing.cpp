/*
 * Turns frame arrivals into an "FPS" text. A rate given by the driver is shown directly; otherwise
 * the text shows the mean of the recent intervals between frames, timed by a replaceable
 * millisecond clock.
 */
#include "VnFrameRateRing.h"

#include <QElapsedTimer>

#include <algorithm>
#include <numeric>

VnFrameRateRing::VnFrameRateRing(std::function<qint64()> aClock) : theClock(std::move(aClock))
{
    // The default clock counts milliseconds on one function-static QElapsedTimer, started on its
    // first call.
    if (!theClock)
        theClock = [] {
            static QElapsedTimer since = [] {
                QElapsedTimer timer;
                timer.start();
                return timer;
            }();
            return since.elapsed();
        };
    restart();
}

void VnFrameRateRing::restart()
{
    theLastFrame = theClock();
    theIndex = 0;
    theCount = 0;
}

QString VnFrameRateRing::frameArrived(double aDriverRate)
{
    if (aDriverRate >= 0)
        return QStringLiteral("FPS: %1").arg(aDriverRate, 0, 'f', 2);
    const qint64 now = theClock();
    // Intervals are clamped to 0 through 1000000 ms. Example: intervals 40, 40 and 50 give a mean
    // of 43 and the text "FPS: 23".
    theIntervals[theIndex] = int(std::clamp<qint64>(now - theLastFrame, 0, 1000000));
    theCount = std::min(theCount + 1, int(theIntervals.size()));
    const qint64 sum = std::accumulate(theIntervals.begin(), theIntervals.begin() + theCount, qint64(0));
    // theCount is at least 1 here. The mean is raised to at least 1 ms, so frames within the same
    // millisecond cannot make the division by zero.
    const qint64 mean = std::max<qint64>(sum / theCount, 1);
    theIndex = (theIndex + 1) % int(theIntervals.size());
    theLastFrame = now;
    return QStringLiteral("FPS: %1").arg(1000 / mean);
}
