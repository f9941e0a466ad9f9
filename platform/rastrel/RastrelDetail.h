#pragma once
// Internals shared by the Rastrel sources: OpenCV headers over VnImage buffers and the few
// pixel loops that OpenCV has no single call for. Not part of the library's interface.

#include "VnImage.h"
#include "VnRastrel.h"

#include <QPolygon>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <cstddef>
#include <new>
#include <vector>

namespace rastrel {

// A cv::Mat header over the region of interest (or the whole image); no pixels are copied.
inline cv::Mat roiMat(const VnImage& anImage)
{
    const QRect roi = anImage.getQRoi();
    uchar* data = const_cast<uchar*>(anImage.getData()) + std::ptrdiff_t(roi.y()) * anImage.getStep() +
                  std::ptrdiff_t(roi.x()) * anImage.getChannelNum();
    return cv::Mat(roi.height(), roi.width(), CV_8UC(anImage.getChannelNum()), data, size_t(anImage.getStep()));
}

inline cv::Mat wholeMat(const VnImage& anImage)
{
    return cv::Mat(anImage.getHeight(), anImage.getWidth(), CV_8UC(anImage.getChannelNum()),
                   const_cast<uchar*>(anImage.getData()), size_t(anImage.getStep()));
}

// Pixels of one row: the image has pixels and a region of interest that is not empty.
inline bool hasPixels(const VnImage* anImage)
{
    return anImage && !anImage->isNull() && !anImage->getQRoi().isEmpty();
}

// The grey value (Y of Y'UV) in fixed point, scale 2^14: 0.299 R + 0.587 G + 0.114 B, rounded.
constexpr int kShift = 14;
constexpr int kHalf = 1 << (kShift - 1);
constexpr int kYr = 4899, kYg = 9617, kYb = 1868;

inline int greyOf(int aRed, int aGreen, int aBlue)
{
    return (kYr * aRed + kYg * aGreen + kYb * aBlue + kHalf) >> kShift;
}

inline bool colourChannels(const VnImage* anImage)
{
    return anImage->getChannelNum() == 3 || anImage->getChannelNum() == 4;
}

// The output of an operation that may work in place: aTarget, or anImage itself.
inline VnImage* outputOf(VnImage* anImage, VnImage* aTarget)
{
    return aTarget ? aTarget : anImage;
}

// Both images hold pixels, with regions of one size and (when asked) one channel count.
inline int checkPair(const VnImage* aFirst, const VnImage* aSecond, bool aSameChannels)
{
    if (!hasPixels(aFirst) || !hasPixels(aSecond))
        return VnRastrel::StsNullImage;
    if (aFirst->getRoiSize() != aSecond->getRoiSize())
        return VnRastrel::StsSizeMismatch;
    if (aSameChannels && aFirst->getChannelNum() != aSecond->getChannelNum())
        return VnRastrel::StsChannelMismatch;
    return VnRastrel::StsOk;
}

inline std::vector<cv::Point> cvPoints(const QPolygon& aPolygon)
{
    std::vector<cv::Point> points;
    points.reserve(size_t(aPolygon.size()));
    for (const QPoint& p : aPolygon)
        points.emplace_back(p.x(), p.y());
    return points;
}

// Below this many pixels a frame is done on the calling thread: waking the pool costs more.
constexpr int kParallelPixels = 1 << 16;

// Runs aWork(first row, end row) over the rows of aPixels, spread over OpenCV's thread pool for
// large frames like OpenCV's own calls.
template <typename RowWork> void forRows(const cv::Mat& aPixels, RowWork aWork)
{
#if defined(__SANITIZE_THREAD__)
    // OpenCV's pool is not instrumented, so ThreadSanitizer cannot see how it hands work to
    // its threads and would report every row; checked builds stay on the calling thread.
    aWork(0, aPixels.rows);
    return;
#endif
    if (aPixels.rows < 2 || aPixels.total() < size_t(kParallelPixels)) {
        aWork(0, aPixels.rows);
        return;
    }
    cv::parallel_for_(cv::Range(0, aPixels.rows), [&](const cv::Range& aRange) { aWork(aRange.start, aRange.end); });
}

// Fills aPolygon with aColour, edges included; an empty polygon fills nothing.
void fillPolygon(cv::Mat& aPixels, const QPolygon& aPolygon, const cv::Scalar& aColour);

// Runs OpenCV calls; no exception leaves the library.
template <typename Work> int guarded(Work aWork)
{
    try {
        return aWork();
    } catch (const cv::Exception&) {
        return VnRastrel::StsFailure;
    } catch (const std::bad_alloc&) {
        return VnRastrel::StsNoMemory;
    }
}

// Exchanges bytes 0 and 2 of every pixel (3 or 4 channels, a fourth copied); aSource may be
// the same pixels as aTarget. A VnRastrel status.
int swapRBRows(const cv::Mat& aSource, cv::Mat& aTarget);

// aTarget = aBase blended with the colour of anOverlay (4 channels) by its fourth channel:
// (base * (255 - a) + overlay * a) / 255, rounded to nearest. aBase and aTarget have 3 or
// 4 channels (the same count; a fourth keeps aBase's value) and may be the same pixels.
void alphaBlendRows(const cv::Mat& aBase, const cv::Mat& anOverlay, cv::Mat& aTarget);

// The integer division by 255 rounded to nearest, exact for 0 .. 255 * 255.
inline unsigned div255(unsigned aValue)
{
    aValue += 128;
    return (aValue + (aValue >> 8)) >> 8;
}

} // namespace rastrel
