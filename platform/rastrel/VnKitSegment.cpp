// Distance transform, reconstruction by dilation, labelling and watershed of the float-plane
// primitives.
#include "VnKit.h"

#include "RastrelDetail.h"
#include "VnKitDetail.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace VnKit {

namespace {

constexpr qint64 kSegmentSlack = 64;

// aBuffer advanced to the next multiple of 64 bytes from its start.
uchar* segmentAligned(uchar* aBuffer, std::size_t anOffset)
{
    return aBuffer + (anOffset + 63) / 64 * 64;
}

// The lower envelope of the parabolas (x - q)^2 + f[q] of one row (Felzenszwalb and Huttenlocher),
// evaluated at every x: the squared distance to the nearest 0 of the whole region.
void segmentRowDistances(const double* aF, int aLength, int* aV, double* aZ, float* anOut)
{
    const double infinity = std::numeric_limits<double>::infinity();
    int k = 0;
    aV[0] = 0;
    aZ[0] = -infinity;
    aZ[1] = infinity;
    const auto crossing = [&](int q, int v) {
        return ((aF[q] + double(q) * q) - (aF[v] + double(v) * v)) / (2.0 * (q - v));
    };
    for (int q = 1; q < aLength; ++q) {
        // The first bound is minus infinity: k never drops below 0.
        double s = crossing(q, aV[k]);
        while (s <= aZ[k]) {
            --k;
            s = crossing(q, aV[k]);
        }
        ++k;
        aV[k] = q;
        aZ[k] = s;
        aZ[k + 1] = infinity;
    }
    k = 0;
    for (int x = 0; x < aLength; ++x) {
        while (aZ[k + 1] < x)
            ++k;
        const double d = double(x - aV[k]);
        anOut[x] = float(std::sqrt(d * d + aF[aV[k]]));
    }
}

} // namespace

qint64 distanceTransformBufferSize(const QSize& aRegion)
{
    if (!validRegion(aRegion))
        return 0;
    const qint64 w = aRegion.width();
    // One row's squared distances, parabola places and intersections.
    return 8 * w + 4 * w + 8 * (w + 1) + 3 * kSegmentSlack;
}

int distanceTransform(const uchar* aSource, int aSourceStep, float* aTarget, int aTargetStep, const QSize& aRegion,
                      uchar* aBuffer)
{
    if (!detail::planeFits(aSource, aSourceStep, aRegion, 1) ||
        !detail::planeFits(aTarget, aTargetStep, aRegion, int(sizeof(float))) || !aBuffer)
        return VnRastrel::StsBadArgument;
    const int w = aRegion.width(), h = aRegion.height();
    // Columns first: the distance to the nearest 0 above or below, in whole pixels (exact in a
    // float), "none" beyond any real one.
    const float none = float(w + h);
    bool anyZero = false;
    for (int y = 0; y < h; ++y) {
        const uchar* source = detail::rowOf(aSource, aSourceStep, y);
        float* target = detail::rowOf(aTarget, aTargetStep, y);
        const float* above = y > 0 ? detail::rowOf(aTarget, aTargetStep, y - 1) : nullptr;
        for (int x = 0; x < w; ++x) {
            if (source[x] == 0) {
                target[x] = 0.0f;
                anyZero = true;
            } else {
                target[x] = above ? std::min(above[x] + 1.0f, none) : none;
            }
        }
    }
    if (!anyZero) {
        for (int y = 0; y < h; ++y)
            std::fill_n(detail::rowOf(aTarget, aTargetStep, y), w, none);
        return VnRastrel::StsOk;
    }
    for (int y = h - 2; y >= 0; --y) {
        float* target = detail::rowOf(aTarget, aTargetStep, y);
        const float* below = detail::rowOf(aTarget, aTargetStep, y + 1);
        for (int x = 0; x < w; ++x)
            target[x] = std::min(target[x], below[x] + 1.0f);
    }
    // Then each row: the nearest of the columns' nearest zeros. A column without a 0 counts as
    // infinitely far; every row has a column with one.
    auto* squares = reinterpret_cast<double*>(segmentAligned(aBuffer, 0));
    auto* places = reinterpret_cast<int*>(segmentAligned(aBuffer, std::size_t(8 * w)));
    auto* bounds = reinterpret_cast<double*>(segmentAligned(aBuffer, std::size_t(8 * w + 64 + 4 * w)));
    const double far = 1.0e20;
    for (int y = 0; y < h; ++y) {
        float* target = detail::rowOf(aTarget, aTargetStep, y);
        for (int x = 0; x < w; ++x)
            squares[x] = target[x] >= none ? far : double(target[x]) * double(target[x]);
        segmentRowDistances(squares, w, places, bounds, target);
    }
    return VnRastrel::StsOk;
}

qint64 reconstructDilateBufferSize(const QSize& aRegion)
{
    if (!validRegion(aRegion))
        return 0;
    const qint64 pixels = qint64(aRegion.width()) * aRegion.height();
    // A ring of pixel indices and a flag per pixel: each pixel waits in the ring at most once.
    return pixels * 4 + pixels + 2 * kSegmentSlack;
}

int reconstructDilate(const float* aMask, int aMaskStep, float* aMarker, int aMarkerStep, const QSize& aRegion,
                      uchar* aBuffer)
{
    if (!detail::planeFits(aMask, aMaskStep, aRegion, int(sizeof(float))) ||
        !detail::planeFits(aMarker, aMarkerStep, aRegion, int(sizeof(float))) || !aBuffer)
        return VnRastrel::StsBadArgument;
    const int w = aRegion.width(), h = aRegion.height();
    const auto mask = [&](int x, int y) -> float { return detail::rowOf(aMask, aMaskStep, y)[x]; };
    const auto marker = [&](int x, int y) -> float& { return detail::rowOf(aMarker, aMarkerStep, y)[x]; };
    const std::size_t pixels = std::size_t(w) * std::size_t(h);
    auto* ring = reinterpret_cast<qint32*>(segmentAligned(aBuffer, 0));
    uchar* waiting = segmentAligned(aBuffer, pixels * 4);
    std::memset(waiting, 0, pixels);
    std::size_t head = 0, count = 0;
    const auto push = [&](int x, int y) {
        const std::size_t index = std::size_t(y) * std::size_t(w) + std::size_t(x);
        if (waiting[index])
            return;
        waiting[index] = 1;
        ring[(head + count) % pixels] = qint32(index);
        ++count;
    };

    // Forward: each pixel takes the largest of itself and its neighbours above and to the left,
    // within the mask; a marker above its mask is first brought down to it.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float value = marker(x, y);
            if (x > 0)
                value = std::max(value, marker(x - 1, y));
            if (y > 0) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (x + dx >= 0 && x + dx < w)
                        value = std::max(value, marker(x + dx, y - 1));
                }
            }
            marker(x, y) = std::min(value, mask(x, y));
        }
    }
    // Backward, the same from below and the right; pixels that can still raise a neighbour there
    // start the propagation.
    for (int y = h - 1; y >= 0; --y) {
        for (int x = w - 1; x >= 0; --x) {
            float value = marker(x, y);
            if (x + 1 < w)
                value = std::max(value, marker(x + 1, y));
            if (y + 1 < h) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (x + dx >= 0 && x + dx < w)
                        value = std::max(value, marker(x + dx, y + 1));
                }
            }
            value = std::min(value, mask(x, y));
            marker(x, y) = value;
            const auto raises = [&](int qx, int qy) {
                return qx >= 0 && qx < w && qy < h && marker(qx, qy) < value && marker(qx, qy) < mask(qx, qy);
            };
            if (raises(x + 1, y) || raises(x - 1, y + 1) || raises(x, y + 1) || raises(x + 1, y + 1))
                push(x, y);
        }
    }
    // Propagation: a value raised spreads on to every neighbour it can raise, in arrival order.
    while (count > 0) {
        const qint32 index = ring[head];
        head = (head + 1) % pixels;
        --count;
        waiting[index] = 0;
        const int x = int(index % w), y = int(index / w);
        const float value = marker(x, y);
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int qx = x + dx, qy = y + dy;
                if ((dx == 0 && dy == 0) || qx < 0 || qx >= w || qy < 0 || qy >= h)
                    continue;
                float& neighbour = marker(qx, qy);
                const float limit = mask(qx, qy);
                if (neighbour < value && neighbour != limit) {
                    neighbour = std::min(value, limit);
                    push(qx, qy);
                }
            }
        }
    }
    return VnRastrel::StsOk;
}

int labelMarkers(const uchar* aSource, int aSourceStep, qint32* aLabels, int aLabelStep, const QSize& aRegion,
                 int& aCount)
{
    if (!detail::planeFits(aSource, aSourceStep, aRegion, 1) ||
        !detail::planeFits(aLabels, aLabelStep, aRegion, int(sizeof(qint32))))
        return VnRastrel::StsBadArgument;
    return rastrel::guarded([&] {
        const cv::Mat source(aRegion.height(), aRegion.width(), CV_8U, const_cast<uchar*>(aSource),
                             std::size_t(aSourceStep));
        cv::Mat labels(aRegion.height(), aRegion.width(), CV_32S, aLabels, std::size_t(aLabelStep));
        const int areas = cv::connectedComponents(source, labels, 4, CV_32S);
        if (labels.data != reinterpret_cast<uchar*>(aLabels))
            return int(VnRastrel::StsFailure);
        aCount = areas - 1;
        return int(VnRastrel::StsOk);
    });
}

namespace {

// The watershed's planes inside the work buffer: the relief in three channels and the markers,
// both with a frame of one pixel that OpenCV claims as a line of its own.
struct SegmentWatershedPlanes
{
    int theImageStep = 0;
    int theMarkerStep = 0;
    std::size_t theImageBytes = 0;
    std::size_t theMarkerBytes = 0;
};

SegmentWatershedPlanes segmentWatershedPlanes(const QSize& aRegion)
{
    SegmentWatershedPlanes planes;
    const qint64 columns = qint64(aRegion.width()) + 2, rows = qint64(aRegion.height()) + 2;
    planes.theImageStep = int((columns * 3 + 3) / 4 * 4);
    planes.theMarkerStep = int(columns * 4);
    planes.theImageBytes = std::size_t(planes.theImageStep) * std::size_t(rows);
    planes.theMarkerBytes = std::size_t(planes.theMarkerStep) * std::size_t(rows);
    return planes;
}

} // namespace

qint64 watershedBufferSize(const QSize& aRegion)
{
    if (!validRegion(aRegion))
        return 0;
    const SegmentWatershedPlanes planes = segmentWatershedPlanes(aRegion);
    return qint64(planes.theImageBytes) + qint64(planes.theMarkerBytes) + 2 * kSegmentSlack;
}

int watershed(const uchar* aRelief, int aReliefStep, qint32* aMarkers, int aMarkerStep, const QSize& aRegion,
              uchar* aBuffer)
{
    if (!detail::planeFits(aRelief, aReliefStep, aRegion, 1) ||
        !detail::planeFits(aMarkers, aMarkerStep, aRegion, int(sizeof(qint32))) || !aBuffer)
        return VnRastrel::StsBadArgument;
    const SegmentWatershedPlanes planes = segmentWatershedPlanes(aRegion);
    return rastrel::guarded([&] {
        const int w = aRegion.width(), h = aRegion.height();
        uchar* imageBytes = segmentAligned(aBuffer, 0);
        uchar* markerBytes = segmentAligned(aBuffer, planes.theImageBytes);
        cv::Mat image(h + 2, w + 2, CV_8UC3, imageBytes, std::size_t(planes.theImageStep));
        cv::Mat markers(h + 2, w + 2, CV_32S, markerBytes, std::size_t(planes.theMarkerStep));
        // The frame is never flooded: its relief is never read and its markers become lines.
        image.setTo(cv::Scalar::all(0));
        markers.setTo(cv::Scalar::all(0));
        const cv::Rect inner(1, 1, w, h);
        cv::Mat innerImage = image(inner);
        cv::cvtColor(cv::Mat(h, w, CV_8U, const_cast<uchar*>(aRelief), std::size_t(aReliefStep)), innerImage,
                     cv::COLOR_GRAY2BGR);
        cv::Mat labels(h, w, CV_32S, aMarkers, std::size_t(aMarkerStep));
        labels.copyTo(markers(inner));
        if (innerImage.data != image.data + planes.theImageStep + 3)
            return int(VnRastrel::StsFailure);
        cv::watershed(image, markers);
        markers(inner).copyTo(labels);
        return int(VnRastrel::StsOk);
    });
}

} // namespace VnKit
