#pragma once

#include <QSize>
#include <QtGlobal>

#include <cstddef>
#include <memory>

// The float-plane primitives of the deconvolution and object separation filters: planes of 32-bit
// floats (or 32-bit labels) with a row step, FFT and Lucy-Richardson deconvolution states, the
// exact Euclidean distance transform, plane arithmetic, reconstruction by dilation, labelling and
// the marker-controlled watershed.
//
// Conventions: every operation returns a VnRastrel::Status (0 for success) and checks its sizes
// before it touches memory; a region (QSize) is the part of each plane or image that takes part,
// starting at its first pixel; steps are in bytes. Operations that need work memory say how much
// through a ...BufferSize call and take a buffer of at least that size; the caller keeps it between
// frames. Nothing here keeps state between calls but the deconvolution states.
namespace VnKit {

// The largest number of pixels a region may have: every pixel index fits an int.
constexpr qint64 kMaxPixels = qint64(1) << 30;

// The label watershed gives the pixels between two segments.
constexpr qint32 kBorderLabel = -1;

// A plane of aWidth x aHeight values of type T, rows rounded up to a multiple of 32 bytes and
// aligned to 64 bytes. Move-only; a plane that could not be made is null.
template <typename T> class Plane
{
public:
    Plane() = default;
    Plane(int aWidth, int aHeight);
    Plane(Plane&& anOther) noexcept = default;
    Plane& operator=(Plane&& anOther) noexcept = default;

    bool isNull() const { return !theData; }
    int width() const { return theWidth; }
    int height() const { return theHeight; }
    QSize size() const { return QSize(theWidth, theHeight); }
    int step() const { return theStep; }
    T* data() { return theData.get(); }
    const T* data() const { return theData.get(); }
    T* row(int aY) { return reinterpret_cast<T*>(reinterpret_cast<char*>(data()) + std::ptrdiff_t(aY) * theStep); }
    const T* row(int aY) const
    {
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(data()) + std::ptrdiff_t(aY) * theStep);
    }

private:
    struct Free
    {
        void operator()(T* aData) const;
    };
    std::unique_ptr<T[], Free> theData;
    int theWidth = 0;
    int theHeight = 0;
    int theStep = 0;
};

using Plane8u = Plane<uchar>;
using Plane32f = Plane<float>;
using Plane32s = Plane<qint32>;

// Work memory of a given size, aligned to 64 bytes; grows only, so a buffer shared by several
// operations settles at the largest need and a steady stream allocates nothing.
class Buffer
{
public:
    // Makes the buffer at least aSize bytes; false (and the buffer empty) when memory runs out.
    bool reserve(std::size_t aSize);
    uchar* data() { return theData.get(); }
    std::size_t size() const { return theSize; }
    // How often the buffer was (re)allocated.
    int allocations() const { return theAllocations; }

private:
    struct Free
    {
        void operator()(uchar* aData) const;
    };
    std::unique_ptr<uchar[], Free> theData;
    std::size_t theSize = 0;
    int theAllocations = 0;
};

// Whether a region can be worked on: both sides positive and at most kMaxPixels pixels.
bool validRegion(const QSize& aRegion);

// --- Deconvolution -----------------------------------------------------------------------------

// A regularised inverse filter in the frequency domain: the spectrum of the plane divided by the
// spectrum of the kernel, where kernel magnitudes below the threshold are raised to it (their
// phase kept). The plane is padded by mirroring into a transform of 2^order along each side, or
// the next power of two that holds the side with a margin of a kernel width on both ends when
// 2^order does not: a plane taller or wider than the order gives is deconvolved whole, without
// wrap-around.
class DeconvFFT
{
public:
    // aKernel: aKernelSize x aKernelSize values (odd size, 1 .. 15), row after row, centred.
    // aOrder 1 .. 16; aThreshold > 0. Null for arguments out of these ranges.
    static std::unique_ptr<DeconvFFT> create(const float* aKernel, int aKernelSize, int anOrder, float aThreshold);
    ~DeconvFFT();

    int order() const { return theOrder; }
    float threshold() const { return theThreshold; }
    // The transform's width and height for a region.
    QSize transformSize(const QSize& aRegion) const;
    // aRegion of aSource into aTarget (which may be the same plane). The kernel's spectrum and the
    // padded planes are made for the first region of a transform size and kept while it stays.
    int apply(const float* aSource, int aSourceStep, float* aTarget, int aTargetStep, const QSize& aRegion);

private:
    DeconvFFT() = default;
    struct Work;
    std::unique_ptr<Work> theWork;
    int theKernelSize = 0;
    int theOrder = 0;
    float theThreshold = 0.0f;
    std::unique_ptr<float[]> theKernel;
};

// Lucy-Richardson deconvolution: est0 = observed, then each iteration
// est = est x K * (observed / max(K * est, threshold)), * the correlation with the kernel with
// borders replicated.
class DeconvLR
{
public:
    // aKernel as for DeconvFFT; aMaxRegion: the largest region apply takes; aThreshold > 0.
    static std::unique_ptr<DeconvLR> create(const float* aKernel, int aKernelSize, const QSize& aMaxRegion,
                                            float aThreshold);
    ~DeconvLR();

    // anIterations >= 0 iterations over aRegion (no larger than the maximum region); aTarget may
    // not be aSource.
    int apply(const float* aSource, int aSourceStep, float* aTarget, int aTargetStep, const QSize& aRegion,
              int anIterations);

private:
    DeconvLR() = default;
    struct Work;
    std::unique_ptr<Work> theWork;
};

// --- Plane operations --------------------------------------------------------------------------

// The largest value of the region.
int max(const float* aPlane, int aStep, const QSize& aRegion, float& aMax);
// Every value below aThreshold becomes aValue.
int thresholdLTVal(float* aPlane, int aStep, const QSize& aRegion, float aThreshold, float aValue);
// aTarget = aSource - aValue (aTarget may be aSource).
int subC(const float* aSource, int aSourceStep, float aValue, float* aTarget, int aTargetStep, const QSize& aRegion);
// aTarget = aTarget - aSource.
int sub(const float* aSource, int aSourceStep, float* aTarget, int aTargetStep, const QSize& aRegion);

// --- Distance, reconstruction, labels, watershed -----------------------------------------------

// Exact Euclidean distance of each pixel of an 8-bit region to the nearest pixel of value 0 of
// the region (0 on such pixels). A region without a 0 gives every pixel width + height, beyond any
// distance inside it.
qint64 distanceTransformBufferSize(const QSize& aRegion);
int distanceTransform(const uchar* aSource, int aSourceStep, float* aTarget, int aTargetStep, const QSize& aRegion,
                      uchar* aBuffer);

// Morphological reconstruction by dilation, 8-connected: aMarker (first clipped to aMask) is
// dilated under aMask until nothing changes; the result replaces aMarker.
qint64 reconstructDilateBufferSize(const QSize& aRegion);
int reconstructDilate(const float* aMask, int aMaskStep, float* aMarker, int aMarkerStep, const QSize& aRegion,
                      uchar* aBuffer);

// Labels the 4-connected areas of non-zero pixels of an 8-bit region 1, 2, ... (0 elsewhere);
// aCount receives the number of areas.
int labelMarkers(const uchar* aSource, int aSourceStep, qint32* aLabels, int aLabelStep, const QSize& aRegion,
                 int& aCount);

// Marker-controlled watershed of an 8-bit relief (OpenCV's flooding by the relief's steps between
// neighbours): aMarkers holds the seeds (labels > 0, 0 for pixels to be flooded) and receives the
// segments, with kBorderLabel on the lines between segments, so that no two segments touch
// 4-connected. Pixels no seed reaches keep 0. The region's edge is no line.
qint64 watershedBufferSize(const QSize& aRegion);
int watershed(const uchar* aRelief, int aReliefStep, qint32* aMarkers, int aMarkerStep, const QSize& aRegion,
              uchar* aBuffer);

} // namespace VnKit
