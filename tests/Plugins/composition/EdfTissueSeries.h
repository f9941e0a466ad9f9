#pragma once
// A focus series of the device world's tissue, shared by the focus composer's tests and benchmark:
// a stretch of the slide whose focal plane tilts across the field by tens of micrometres, photographed
// at K focus positions from its shallowest to its deepest point, and its all-in-focus rendering.
#include "VnImage.h"
#include "VnWorldSpecimen.h"

#include <QPoint>

#include <algorithm>
#include <vector>

namespace EdfTest {

struct Series
{
    std::vector<VnImage> slices;
    VnImage sharp; // the all-in-focus rendering, in the first slice's frame
};

inline VnImage toPicture(const std::vector<quint16>& aSamples, int aWidth, int aHeight)
{
    VnImage image(aWidth, aHeight, 3, nullptr, 4);
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth * 3; ++x)
            image.getData()[y * image.getStep() + x] =
                uchar((unsigned(aSamples[size_t(y) * size_t(aWidth) * 3 + size_t(x)]) * 255u + 32767u) / 65535u);
    return image;
}

// aSlices slices of aWidth x aHeight pixels of aStep micrometres; slice i is seen shifted by
// aShifts[i] pixels (content moves by +shift).
inline Series tissueSeries(int aWidth, int aHeight, int aSlices, const std::vector<QPoint>& aShifts, double aStep = 0.8)
{
    VnWorldSpecimenConfig config;
    config.depthRange = 60.0;
    config.defocusBlur = 0.12;
    const VnWorldSpecimen specimen(config);
    VnWorldField field;
    field.width = aWidth;
    field.height = aHeight;
    field.stepX = field.stepY = aStep;
    field.originX = 3600.0;
    field.originY = 1600.0;
    double low = 1e9, high = -1e9;
    for (int y = 0; y < aHeight; y += 4)
        for (int x = 0; x < aWidth; x += 4) {
            const double d = specimen.depthAt(field.originX + x * field.stepX, field.originY + y * field.stepY);
            low = std::min(low, d);
            high = std::max(high, d);
        }
    Series series;
    std::vector<quint16> samples(size_t(aWidth) * size_t(aHeight) * 3);
    for (int i = 0; i < aSlices; ++i) {
        VnWorldField slice = field;
        slice.z = low + (high - low) * i / std::max(1, aSlices - 1);
        const QPoint shift = i < int(aShifts.size()) ? aShifts[size_t(i)] : QPoint();
        slice.originX -= shift.x() * field.stepX;
        slice.originY -= shift.y() * field.stepY;
        specimen.render(slice, samples.data(), aWidth * 3);
        series.slices.push_back(toPicture(samples, aWidth, aHeight));
    }
    VnWorldSpecimenConfig sharpConfig = config;
    sharpConfig.defocusBlur = 0.0;
    VnWorldField sharpField = field;
    const QPoint first = aShifts.empty() ? QPoint() : aShifts.front();
    sharpField.originX -= first.x() * field.stepX;
    sharpField.originY -= first.y() * field.stepY;
    VnWorldSpecimen(sharpConfig).render(sharpField, samples.data(), aWidth * 3);
    series.sharp = toPicture(samples, aWidth, aHeight);
    return series;
}

} // namespace EdfTest
