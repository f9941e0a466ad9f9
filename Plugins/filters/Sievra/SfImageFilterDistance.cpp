/*
 * Splits touching objects. The grey frame goes through a distance transform, the top of each peak
 * becomes a marker, and a watershed over the inverted frame grows one region per marker. findDomes
 * and growRegions each hold theLock over the planes and buffers, which are kept between frames and
 * rebuilt when the region's size changes.
 */
#include "SfImageFilterDistance.h"

#include "SfFilterValues.h"
#include "SievraFilters.h"
#include "VnImage.h"
#include "VnRastrel.h"

#include <algorithm>
#include <memory>

using namespace Sievra;

namespace {

// The first label of an object; 1 is the background, which every pixel of value 0 belongs to.
constexpr qint32 kDistanceBackground = 1;

// The first byte of the region of interest, counting one byte per channel sample.
const uchar* distanceRegionData(const VnImage& anImage)
{
    const QRect region = anImage.getQRoi();
    return anImage.getData() + std::ptrdiff_t(region.y()) * anImage.getStep() +
           std::ptrdiff_t(region.x()) * anImage.getChannelNum();
}

} // namespace

SfImageFilterDistance::SfImageFilterDistance(int aFilterIndex)
    : SfImageFilterBase(ObjectSeparationFilterType, aFilterIndex)
{
}

SfImageFilterDistance::~SfImageFilterDistance() = default;

// Plane allocations plus those of both kept buffers, read under the lock.
int SfImageFilterDistance::allocations() const
{
    const QMutexLocker lock(&theLock);
    return thePlaneAllocations + theWorkBuffer.allocations() + theReconstructionBuffer.allocations();
}

VnImage* SfImageFilterDistance::process(VnImage* anImage, const VnParamKeyframeVector& aValues)
{
    const QRect region = anImage->getQRoi();
    if (anImage->isNull() || region.isEmpty())
        return anImage;
    VnRastrel* r = rastrel();
    if (anImage->getChannelNum() >= 3 && r->RGBtoGrayscale(anImage) != VnRastrel::StsOk)
        return anImage;
    const int type = SfFilterValues::at(aValues, DistanceType).toInt();
    // A stored "Det" below 1 counts as 1: no split, rather than a division by zero.
    const float share = float(std::max(1.0, SfFilterValues::at(aValues, DistanceDetails).toDouble()) / 3.0);

    auto markers = std::make_unique<VnImage>();
    // With "Det" 6 the share is 2, so a frame whose largest distance is 40 is cut at t = 20 and
    // each peak keeps at most its top 20 units as a marker.
    if (!findDomes(*anImage, share, *markers))
        return anImage;
    // The 3 x 3 maximum widens each marker by one pixel, so dome pixels lying close together can
    // join into one marker.
    r->maxFilter(markers.get(), 3);
    // The relief of the watershed; the grey frame comes back if the regions cannot be grown.
    r->invert(anImage);
    if (!growRegions(*anImage, *markers, type)) {
        r->invert(anImage);
        return anImage;
    }
    // For a partial region, the region-sized result is copied into the same region of a black
    // one-channel image of the whole frame.
    if (!anImage->isRoiWhole()) {
        auto whole = std::make_unique<VnImage>(anImage->getWidth(), anImage->getHeight(), 1, nullptr, 4);
        if (whole->isNull() || !whole->fillColor(0, 0, 0, true) || !whole->setQRoi(region) ||
            r->copy(markers.get(), whole.get()) != VnRastrel::StsOk) {
            r->invert(anImage);
            return anImage;
        }
        markers = std::move(whole);
    }
    // The input frame is deleted and the caller gets the marker image in its place: one channel,
    // 255 on the chosen pixels and 0 elsewhere.
    delete anImage;
    return markers.release();
}

bool SfImageFilterDistance::findDomes(const VnImage& aGrey, float aShare, VnImage& aMarkers)
{
    const QSize size = aGrey.getQRoi().size();
    const QMutexLocker lock(&theLock);
    // One work buffer serves both the distance transform here and the watershed in growRegions;
    // each reserves the size it needs.
    if (!theWorkBuffer.reserve(std::size_t(VnKit::distanceTransformBufferSize(size))))
        return false;
    // A new region size drops both planes; the loop below allocates any plane that is null and
    // counts each allocation.
    if (size != theKeptSize) {
        theKeptSize = size;
        thePlane1 = VnKit::Plane32f();
        thePlane2 = VnKit::Plane32f();
    }
    for (VnKit::Plane32f* plane : {&thePlane1, &thePlane2}) {
        if (plane->isNull()) {
            *plane = VnKit::Plane32f(size.width(), size.height());
            ++thePlaneAllocations;
        }
    }
    if (thePlane1.isNull() || thePlane2.isNull()) {
        // A failed allocation resets the kept size, so the next frame starts over.
        theKeptSize = QSize(0, 0);
        return false;
    }
    float* p1 = thePlane1.data();
    float* p2 = thePlane2.data();
    const int step = thePlane1.step();
    if (VnKit::distanceTransform(distanceRegionData(aGrey), aGrey.getStep(), p1, step, size, theWorkBuffer.data()) !=
        VnRastrel::StsOk)
        return false;
    // The part of each peak of height up to t = highest / share: cut below t, lower by t,
    // reconstruct under the cut plane and take the difference.
    float highest = 0.0f;
    VnKit::max(p1, step, size, highest);
    const float t = highest / aShare;
    VnKit::thresholdLTVal(p1, step, size, t, 0.0f);
    VnKit::subC(p1, step, t, p2, step, size);
    if (!theReconstructionBuffer.reserve(std::size_t(VnKit::reconstructDilateBufferSize(size))) ||
        VnKit::reconstructDilate(p1, step, p2, step, size, theReconstructionBuffer.data()) != VnRastrel::StsOk)
        return false;
    VnKit::sub(p2, step, p1, step, size);
    float domes = 0.0f;
    VnKit::max(p1, step, size, domes);
    // The domes become the 8-bit marker image over the range 0 to the highest dome.
    return aMarkers.setImage32f(size.width(), size.height(), 1, p1, 0.0f, domes, step);
}

bool SfImageFilterDistance::growRegions(const VnImage& anInverted, VnImage& aMarkers, int aType)
{
    const QSize size = anInverted.getQRoi().size();
    const QMutexLocker lock(&theLock);
    if (!theWorkBuffer.reserve(std::size_t(VnKit::watershedBufferSize(size))))
        return false;
    if (theLabels.size() != size) {
        theLabels = VnKit::Plane32s(size.width(), size.height());
        ++thePlaneAllocations;
    }
    if (theLabels.isNull())
        return false;
    int count = 0;
    if (VnKit::labelMarkers(aMarkers.getData(), aMarkers.getStep(), theLabels.data(), theLabels.step(), size, count) !=
        VnRastrel::StsOk)
        return false;
    // Labels in 32 bits: a frame of thousands of cells keeps one label per cell. The background is
    // kept apart from them, taken from the frame's pixels of value 0 alone.
    const uchar* relief = distanceRegionData(anInverted);
    for (int y = 0; y < size.height(); ++y) {
        const uchar* inverted = relief + std::ptrdiff_t(y) * anInverted.getStep();
        qint32* labels = theLabels.row(y);
        // For example, a marker labelled 1 becomes 2. A pixel that was 0 in the grey frame (255
        // once inverted) becomes the background label 1. Pixels with no label stay 0 for the
        // watershed.
        for (int x = 0; x < size.width(); ++x) {
            if (inverted[x] == 255)
                labels[x] = kDistanceBackground;
            else if (labels[x] > 0)
                labels[x] += kDistanceBackground;
        }
    }
    if (VnKit::watershed(relief, anInverted.getStep(), theLabels.data(), theLabels.step(), size,
                         theWorkBuffer.data()) != VnRastrel::StsOk)
        return false;
    // "Filled" sets every pixel above the background label to 255; any other type sets only the
    // watershed's border label to 255.
    for (int y = 0; y < size.height(); ++y) {
        const qint32* labels = theLabels.row(y);
        uchar* out = aMarkers.getData() + std::ptrdiff_t(y) * aMarkers.getStep();
        for (int x = 0; x < size.width(); ++x) {
            if (aType != TypeFilled)
                out[x] = labels[x] == VnKit::kBorderLabel ? 255 : 0;
            else
                out[x] = labels[x] > kDistanceBackground ? 255 : 0;
        }
    }
    return true;
}
