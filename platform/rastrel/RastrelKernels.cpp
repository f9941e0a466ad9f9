// Per-frame pixel loops. The alpha blend has no single OpenCV call: it is written with
// OpenCV's universal intrinsics and spread over OpenCV's thread pool like OpenCV's own calls,
// so that it keeps pace with them (measured in bench/bench_rastrel.cpp).
#include "RastrelDetail.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace rastrel {

namespace {

#if CV_SIMD128
// One colour channel of 16 pixels: (base * keep + overlay * alpha) / 255, rounded.
inline cv::v_uint8x16 blendLanes(const cv::v_uint8x16& aBase, const cv::v_uint8x16& anOverlay,
                                 const cv::v_uint16x8& aKeepLow, const cv::v_uint16x8& aKeepHigh,
                                 const cv::v_uint16x8& anAlphaLow, const cv::v_uint16x8& anAlphaHigh)
{
    const cv::v_uint16x8 half = cv::v_setall_u16(128);
    cv::v_uint16x8 baseLow, baseHigh, overLow, overHigh;
    cv::v_expand(aBase, baseLow, baseHigh);
    cv::v_expand(anOverlay, overLow, overHigh);
    // At most 255 * 255 + 128: no 16-bit lane overflows.
    cv::v_uint16x8 low = cv::v_mul_wrap(baseLow, aKeepLow) + cv::v_mul_wrap(overLow, anAlphaLow) + half;
    cv::v_uint16x8 high = cv::v_mul_wrap(baseHigh, aKeepHigh) + cv::v_mul_wrap(overHigh, anAlphaHigh) + half;
    low = (low + (low >> 8)) >> 8;
    high = (high + (high >> 8)) >> 8;
    return cv::v_pack(low, high);
}
#endif

// aBase may equal aTarget; anOverlay is other pixels.
template <int kChannels> void blendRow(const uchar* aBase, const uchar* anOverlay, uchar* aTarget, int aWidth)
{
    int x = 0;
#if CV_SIMD128
    constexpr int kLanes = cv::v_uint8x16::nlanes;
    const cv::v_uint16x8 full = cv::v_setall_u16(255);
    for (; x <= aWidth - kLanes; x += kLanes) {
        cv::v_uint8x16 b0, b1, b2, b3, o0, o1, o2, alpha;
        if constexpr (kChannels == 3)
            cv::v_load_deinterleave(aBase + 3 * x, b0, b1, b2);
        else
            cv::v_load_deinterleave(aBase + 4 * x, b0, b1, b2, b3);
        cv::v_load_deinterleave(anOverlay + 4 * x, o0, o1, o2, alpha);
        cv::v_uint16x8 alphaLow, alphaHigh;
        cv::v_expand(alpha, alphaLow, alphaHigh);
        const cv::v_uint16x8 keepLow = full - alphaLow;
        const cv::v_uint16x8 keepHigh = full - alphaHigh;
        const cv::v_uint8x16 r0 = blendLanes(b0, o0, keepLow, keepHigh, alphaLow, alphaHigh);
        const cv::v_uint8x16 r1 = blendLanes(b1, o1, keepLow, keepHigh, alphaLow, alphaHigh);
        const cv::v_uint8x16 r2 = blendLanes(b2, o2, keepLow, keepHigh, alphaLow, alphaHigh);
        if constexpr (kChannels == 3)
            cv::v_store_interleave(aTarget + 3 * x, r0, r1, r2);
        else
            cv::v_store_interleave(aTarget + 4 * x, r0, r1, r2, b3);
    }
#endif
    for (; x < aWidth; ++x) {
        const unsigned a = anOverlay[4 * x + 3];
        const unsigned keep = 255u - a;
        for (int c = 0; c < 3; ++c)
            aTarget[kChannels * x + c] = uchar(div255(aBase[kChannels * x + c] * keep + anOverlay[4 * x + c] * a));
        if constexpr (kChannels == 4)
            aTarget[kChannels * x + 3] = aBase[kChannels * x + 3];
    }
}

} // namespace

int swapRBRows(const cv::Mat& aSource, cv::Mat& aTarget)
{
    return guarded([&] {
        // OpenCV's own exchange, on two headers even in place: given one object twice,
        // cvtColor would first copy the whole frame; its kernel reads every block before
        // it writes it, so the same pixels on both sides are safe.
        const cv::Mat source = aSource;
        cv::Mat target = aTarget;
        const uchar* before = target.data;
        cv::cvtColor(source, target, source.channels() == 3 ? cv::COLOR_RGB2BGR : cv::COLOR_RGBA2BGRA);
        return target.data == before ? int(VnRastrel::StsOk) : int(VnRastrel::StsFailure);
    });
}

void fillPolygon(cv::Mat& aPixels, const QPolygon& aPolygon, const cv::Scalar& aColour)
{
    if (aPolygon.isEmpty())
        return;
    const std::vector<cv::Point> points = cvPoints(aPolygon);
    const cv::Point* first = points.data();
    const int count = int(points.size());
    cv::fillPoly(aPixels, &first, &count, 1, aColour, cv::LINE_8);
}

void alphaBlendRows(const cv::Mat& aBase, const cv::Mat& anOverlay, cv::Mat& aTarget)
{
    const bool three = aBase.channels() == 3;
    forRows(aBase, [&](int aFirst, int anEnd) {
        for (int y = aFirst; y < anEnd; ++y) {
            if (three)
                blendRow<3>(aBase.ptr<uchar>(y), anOverlay.ptr<uchar>(y), aTarget.ptr<uchar>(y), aBase.cols);
            else
                blendRow<4>(aBase.ptr<uchar>(y), anOverlay.ptr<uchar>(y), aTarget.ptr<uchar>(y), aBase.cols);
        }
    });
}

} // namespace rastrel
