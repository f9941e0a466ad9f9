/*
 * measure reduces an image to grey-level statistics. expectWellExposedAndInFocus moves the
 * simulated stand's focus, lets frames through the live view until the drive has settled, then
 * compares the statistics at focus with those 4 units to either side.
 */
#include "SpecimenCheck.h"

#include "VnDeviceWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace SpecimenCheck {

Exposure measure(const QImage& anImage)
{
    const QImage grey = anImage.convertToFormat(QImage::Format_Grayscale8);
    Exposure e;
    double sum = 0.0;
    double squares = 0.0;
    double white = 0.0;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        // The last row has no row below, so its vertical difference counts as 0, as does the
        // horizontal difference in the last column.
        const uchar* below = y + 1 < grey.height() ? grey.constScanLine(y + 1) : nullptr;
        for (int x = 0; x < grey.width(); ++x) {
            sum += row[x];
            squares += double(row[x]) * row[x];
            white += row[x] == 255;
            const double dx = x + 1 < grey.width() ? double(row[x + 1]) - row[x] : 0.0;
            const double dy = below ? double(below[x]) - row[x] : 0.0;
            e.sharpness += dx * dx + dy * dy;
        }
    }
    // n is at least 1 so an empty image gives zeros instead of a division by zero. The variance is
    // clamped at 0 before the square root because rounding can push it slightly negative.
    const double n = std::max(1.0, double(grey.width()) * grey.height());
    e.mean = sum / n;
    e.spread = std::sqrt(std::max(0.0, squares / n - e.mean * e.mean));
    e.clipped = white / n;
    return e;
}

void expectWellExposedAndInFocus(const std::function<void()>& aShowOne, const std::function<QImage()>& aShown)
{
    VnWorldStand& stand = VnDeviceWorld::instance().stand();
    const auto exposureAt = [&](double aZ) {
        stand.moveZ(aZ);
        // One frame at a time, each shown before the next (a busy live view would drop it), until
        // the focus drive has arrived and a whole frame was exposed there.
        for (int i = 0; i < 100 && stand.isZMoving(); ++i)
            aShowOne();
        aShowOne();
        return measure(aShown());
    };
    const double focus = stand.getConfig().z;
    const Exposure shown = exposureAt(focus);
    ASSERT_FALSE(aShown().isNull());
    EXPECT_GT(shown.mean, 60.0);
    EXPECT_LT(shown.mean, 220.0);
    EXPECT_LT(shown.clipped, 0.01);
    EXPECT_GT(shown.spread, 10.0) << "the specimen, not an even field";
    // Sharpness is a sum over every pixel, not a mean, so these comparisons rely on frames of one
    // size.
    for (double dz : {-4.0, 4.0})
        EXPECT_LT(exposureAt(focus + dz).sharpness, shown.sharpness) << dz;
}

} // namespace SpecimenCheck
