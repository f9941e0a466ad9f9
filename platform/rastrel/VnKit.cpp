// Planes, work memory and plane arithmetic of the float-plane primitives.
#include "VnKit.h"

#include "VnKitDetail.h"
#include "VnRastrel.h"

#include <algorithm>
#include <limits>
#include <new>

namespace VnKit {

namespace {

// Plane and Buffer memory starts on a 64-byte boundary; kitFree must use the same alignment to
// release it.
constexpr std::size_t kKitAlignment = 64;
// Rows are padded to a multiple of this many bytes: 10 floats (40 bytes) get a step of 64.
constexpr int kKitRowRounding = 32;

// Returns null instead of throwing when memory is short; Plane and Buffer check for that.
void* kitAllocate(std::size_t aSize)
{
    // operator new with an alignment needs a size that is a multiple of nothing, but a zero
    // size would give a pointer that must not be used.
    return ::operator new(std::max<std::size_t>(aSize, 1), std::align_val_t(kKitAlignment), std::nothrow);
}

void kitFree(void* aData)
{
    ::operator delete(aData, std::align_val_t(kKitAlignment));
}

} // namespace

bool validRegion(const QSize& aRegion)
{
    // The product is taken in 64 bits: 65536 x 65536 would overflow an int, and as 2^32 it is
    // rejected here.
    return aRegion.width() > 0 && aRegion.height() > 0 && qint64(aRegion.width()) * aRegion.height() <= kMaxPixels;
}

template <typename T> void Plane<T>::Free::operator()(T* aData) const
{
    kitFree(aData);
}

template <typename T> Plane<T>::Plane(int aWidth, int aHeight)
{
    if (!validRegion(QSize(aWidth, aHeight)))
        return;
    // Rounds the row up in 64 bits, e.g. width 10 of float: (40 + 31) / 32 * 32 = 64 bytes.
    const qint64 step = (qint64(aWidth) * qint64(sizeof(T)) + kKitRowRounding - 1) / kKitRowRounding * kKitRowRounding;
    // theStep is an int, so a step beyond its range leaves the plane null.
    if (step > std::numeric_limits<int>::max())
        return;
    theData.reset(static_cast<T*>(kitAllocate(std::size_t(step) * std::size_t(aHeight))));
    if (!theData)
        return;
    // The geometry is set only after allocation succeeds, so a failed plane keeps zero sizes and
    // isNull() is true.
    theWidth = aWidth;
    theHeight = aHeight;
    theStep = int(step);
}

// The members are defined in this file, so only these three element types can be used.
template class Plane<uchar>;
template class Plane<float>;
template class Plane<qint32>;

void Buffer::Free::operator()(uchar* aData) const
{
    kitFree(aData);
}

bool Buffer::reserve(std::size_t aSize)
{
    if (theData && aSize <= theSize)
        return true;
    // The old buffer is freed before the new one is allocated, so both are never held at once; its
    // content is not kept.
    theData.reset();
    theSize = 0;
    theData.reset(static_cast<uchar*>(kitAllocate(aSize)));
    if (!theData)
        return false;
    theSize = aSize;
    ++theAllocations;
    return true;
}

int max(const float* aPlane, int aStep, const QSize& aRegion, float& aMax)
{
    if (!detail::planeFits(aPlane, aStep, aRegion, int(sizeof(float))))
        return VnRastrel::StsBadArgument;
    // The first pixel seeds the search; a NaN there stays the result, since std::max keeps its
    // first argument when a comparison is false.
    float found = aPlane[0];
    for (int y = 0; y < aRegion.height(); ++y) {
        const float* row = detail::rowOf(aPlane, aStep, y);
        for (int x = 0; x < aRegion.width(); ++x)
            found = std::max(found, row[x]);
    }
    aMax = found;
    return VnRastrel::StsOk;
}

int thresholdLTVal(float* aPlane, int aStep, const QSize& aRegion, float aThreshold, float aValue)
{
    if (!detail::planeFits(aPlane, aStep, aRegion, int(sizeof(float))))
        return VnRastrel::StsBadArgument;
    for (int y = 0; y < aRegion.height(); ++y) {
        float* row = detail::rowOf(aPlane, aStep, y);
        for (int x = 0; x < aRegion.width(); ++x)
            row[x] = row[x] < aThreshold ? aValue : row[x];
    }
    return VnRastrel::StsOk;
}

int subC(const float* aSource, int aSourceStep, float aValue, float* aTarget, int aTargetStep, const QSize& aRegion)
{
    if (!detail::planeFits(aSource, aSourceStep, aRegion, int(sizeof(float))) ||
        !detail::planeFits(aTarget, aTargetStep, aRegion, int(sizeof(float))))
        return VnRastrel::StsBadArgument;
    for (int y = 0; y < aRegion.height(); ++y) {
        const float* source = detail::rowOf(aSource, aSourceStep, y);
        float* target = detail::rowOf(aTarget, aTargetStep, y);
        // Each value is read before it is written at the same index, so aTarget may be aSource.
        for (int x = 0; x < aRegion.width(); ++x)
            target[x] = source[x] - aValue;
    }
    return VnRastrel::StsOk;
}

int sub(const float* aSource, int aSourceStep, float* aTarget, int aTargetStep, const QSize& aRegion)
{
    if (!detail::planeFits(aSource, aSourceStep, aRegion, int(sizeof(float))) ||
        !detail::planeFits(aTarget, aTargetStep, aRegion, int(sizeof(float))))
        return VnRastrel::StsBadArgument;
    for (int y = 0; y < aRegion.height(); ++y) {
        const float* source = detail::rowOf(aSource, aSourceStep, y);
        float* target = detail::rowOf(aTarget, aTargetStep, y);
        for (int x = 0; x < aRegion.width(); ++x)
            target[x] -= source[x];
    }
    return VnRastrel::StsOk;
}

} // namespace VnKit
