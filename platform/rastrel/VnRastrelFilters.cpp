// Grey and HLS conversions, neighbourhood filters and morphology of VnRastrel.
#include "VnRastrel.h"

#include "RastrelDetail.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define RASTREL_GREY_AVX2 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using rastrel::checkPair;
using rastrel::colourChannels;
using rastrel::guarded;
using rastrel::hasPixels;
using rastrel::outputOf;
using rastrel::roiMat;

namespace {

// Pixels outside the region take no part in a maximum or minimum, and the region never reads the
// image around it.
constexpr int kMorphBorder = cv::BORDER_CONSTANT | cv::BORDER_ISOLATED;
constexpr int kMeanBorder = cv::BORDER_REPLICATE | cv::BORDER_ISOLATED;

// An OpenCV call that writes into aTarget must keep its pixels where they are: a size or type
// it did not expect would make it allocate anew, silently writing elsewhere.
int keptInPlace(const cv::Mat& aTarget, const uchar* aBefore)
{
    return aTarget.data == aBefore ? int(VnRastrel::StsOk) : int(VnRastrel::StsFailure);
}

// A colour conversion of 3 channels between RGB and HLS with the alpha of a fourth carried along.
int convertHls(const VnImage* anImage, VnImage* aTarget, int aCode)
{
    const cv::Mat source = roiMat(*anImage);
    cv::Mat target = roiMat(*aTarget);
    const uchar* before = target.data;
    if (source.channels() == 3) {
        cv::cvtColor(source, target, aCode);
        return keptInPlace(target, before);
    }
    // OpenCV converts three channels only; the fourth stays as it is, or is copied.
    cv::Mat colour(source.size(), CV_8UC3);
    const int rgb[] = {0, 0, 1, 1, 2, 2};
    cv::mixChannels(&source, 1, &colour, 1, rgb, 3);
    cv::cvtColor(colour, colour, aCode);
    cv::mixChannels(&colour, 1, &target, 1, rgb, 3);
    if (anImage != aTarget) {
        const int alpha[] = {3, 3};
        cv::mixChannels(&source, 1, &target, 1, alpha, 1);
    }
    return keptInPlace(target, before);
}

// Runs aCount 3 x 3 passes of anOperation (cv::MORPH_ERODE or cv::MORPH_DILATE) from aSource into
// aTarget (which may be the same pixels).
void morphPasses(const cv::Mat& aSource, cv::Mat& aTarget, int anOperation, int aCount)
{
    // Beyond the region's larger side every further pass leaves the image as it is (each pixel
    // already holds the extreme of the whole region): the passes are cut there, which bounds the
    // work that a damaged count could ask for.
    const int passes = std::min(aCount, std::max(aSource.cols, aSource.rows));
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    if (anOperation == cv::MORPH_ERODE)
        cv::erode(aSource, aTarget, kernel, cv::Point(-1, -1), passes, kMorphBorder,
                  cv::morphologyDefaultBorderValue());
    else
        cv::dilate(aSource, aTarget, kernel, cv::Point(-1, -1), passes, kMorphBorder,
                   cv::morphologyDefaultBorderValue());
}

#ifdef RASTREL_GREY_AVX2
// The AVX2 grey below is built for processors the program may not run on: it is chosen at run time.
bool greyHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The weighted sums of eight pixels, four from aPixels and four from aPixels + aLaneOffset: each
// lane shuffles its pixels into 16-bit (red, green) and (blue, 1) pairs, so that one multiply-add
// against (Yr, Yg, Yb, half) gives the two halves of each sum in 32 bits, as exactly as the scalar
// formula; the horizontal add joins them in pixel order.
__attribute__((target("avx2"))) inline __m256i greyAvx2Eight(const uchar* aPixels, int aLaneOffset, __m256i aFirst,
                                                             __m256i aSecond)
{
    const __m256i weights =
        _mm256_setr_epi16(rastrel::kYr, rastrel::kYg, rastrel::kYb, rastrel::kHalf, rastrel::kYr, rastrel::kYg,
                          rastrel::kYb, rastrel::kHalf, rastrel::kYr, rastrel::kYg, rastrel::kYb, rastrel::kHalf,
                          rastrel::kYr, rastrel::kYg, rastrel::kYb, rastrel::kHalf);
    const __m256i one = _mm256_setr_epi16(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1);
    const __m256i pixels =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aPixels))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(aPixels + aLaneOffset)), 1);
    const __m256i low = _mm256_madd_epi16(_mm256_or_si256(_mm256_shuffle_epi8(pixels, aFirst), one), weights);
    const __m256i high = _mm256_madd_epi16(_mm256_or_si256(_mm256_shuffle_epi8(pixels, aSecond), one), weights);
    return _mm256_srli_epi32(_mm256_hadd_epi32(low, high), rastrel::kShift);
}

// The grey values of the leading pixels of a row sixteen at a time; the count done. Every load
// stays inside the row: a three-channel lane reads four bytes past its own four pixels, so such a
// row leaves at least its last two pixels to the caller.
__attribute__((target("avx2"))) int greyAvx2Lead(const uchar* anIn, uchar* anOut, int aWidth, int aChannels)
{
    constexpr char z = char(0x80); // a zero byte: the high half of each 16-bit value
    const bool three = aChannels == 3;
    const __m256i first = three ? _mm256_setr_epi8(0, z, 1, z, 2, z, z, z, 3, z, 4, z, 5, z, z, z, 0, z, 1, z, 2, z, z,
                                                   z, 3, z, 4, z, 5, z, z, z)
                                : _mm256_setr_epi8(0, z, 1, z, 2, z, z, z, 4, z, 5, z, 6, z, z, z, 0, z, 1, z, 2, z, z,
                                                   z, 4, z, 5, z, 6, z, z, z);
    const __m256i second = three ? _mm256_setr_epi8(6, z, 7, z, 8, z, z, z, 9, z, 10, z, 11, z, z, z, 6, z, 7, z, 8, z,
                                                    z, z, 9, z, 10, z, 11, z, z, z)
                                 : _mm256_setr_epi8(8, z, 9, z, 10, z, z, z, 12, z, 13, z, 14, z, z, z, 8, z, 9, z, 10,
                                                    z, z, z, 12, z, 13, z, 14, z, z, z);
    const int laneOffset = 4 * aChannels;
    const int reach = three ? 18 : 16;
    int x = 0;
    for (; x + reach <= aWidth; x += 16) {
        const uchar* in = anIn + x * aChannels;
        // Packing works within each 128-bit half: the permutation puts the sixteen values in order.
        const __m256i words =
            _mm256_permute4x64_epi64(_mm256_packus_epi32(greyAvx2Eight(in, laneOffset, first, second),
                                                         greyAvx2Eight(in + 8 * aChannels, laneOffset, first, second)),
                                     0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(anOut + x),
                         _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1)));
    }
    return x;
}
#endif

// The grey values of aWidth pixels of aChannels (3 or 4) bytes each: exactly rastrel::greyOf, sixteen
// pixels at a time where the processor allows.
void greyRow(const uchar* anIn, uchar* anOut, int aWidth, int aChannels)
{
    int x = 0;
#ifdef RASTREL_GREY_AVX2
    if (greyHasAvx2())
        x = greyAvx2Lead(anIn, anOut, aWidth, aChannels);
#endif
#if CV_SIMD128
    using namespace cv;
    // Pairs (red, green) and (blue, 1) against (Yr, Yg) and (Yb, half): each dot product is one
    // weighted sum in 32 bits, exactly as the scalar formula.
    const v_int16x8 redGreen(rastrel::kYr, rastrel::kYg, rastrel::kYr, rastrel::kYg, rastrel::kYr, rastrel::kYg,
                             rastrel::kYr, rastrel::kYg);
    const v_int16x8 blueHalf(rastrel::kYb, rastrel::kHalf, rastrel::kYb, rastrel::kHalf, rastrel::kYb, rastrel::kHalf,
                             rastrel::kYb, rastrel::kHalf);
    const v_int16x8 one = v_setall_s16(1);
    const auto eight = [&](const v_uint16x8& aRed, const v_uint16x8& aGreen, const v_uint16x8& aBlue) {
        v_int16x8 rg0, rg1, b0, b1;
        v_zip(v_reinterpret_as_s16(aRed), v_reinterpret_as_s16(aGreen), rg0, rg1);
        v_zip(v_reinterpret_as_s16(aBlue), one, b0, b1);
        const v_int32x4 y0 = v_shr<rastrel::kShift>(v_dotprod(rg0, redGreen) + v_dotprod(b0, blueHalf));
        const v_int32x4 y1 = v_shr<rastrel::kShift>(v_dotprod(rg1, redGreen) + v_dotprod(b1, blueHalf));
        return v_pack_u(y0, y1);
    };
    for (; x <= aWidth - 16; x += 16) {
        v_uint8x16 r, g, b, a;
        if (aChannels == 3)
            v_load_deinterleave(anIn + x * 3, r, g, b);
        else
            v_load_deinterleave(anIn + x * 4, r, g, b, a);
        v_uint16x8 r0, r1, g0, g1, b0, b1;
        v_expand(r, r0, r1);
        v_expand(g, g0, g1);
        v_expand(b, b0, b1);
        v_store(anOut + x, v_pack(eight(r0, g0, b0), eight(r1, g1, b1)));
    }
#endif
    for (const uchar* in = anIn + x * aChannels; x < aWidth; ++x, in += aChannels)
        anOut[x] = uchar(rastrel::greyOf(in[0], in[1], in[2]));
}

// One row of a range threshold: 255 where aLow[c] <= value <= aHigh[c] in each of the first
// (up to three) channels, 0 elsewhere; a fourth channel is copied. An empty range has low 1 and
// high 0. Sixteen pixels at a time where the processor allows; anIn may be anOut.
void tresholdRow(const uchar* anIn, uchar* anOut, int aWidth, int aChannels, const uchar* aLow, const uchar* aHigh)
{
    int x = 0;
#if CV_SIMD128
    using namespace cv;
    const auto inside = [&](const v_uint8x16& aValues, int aChannel) {
        return (aValues >= v_setall_u8(aLow[aChannel])) & (aValues <= v_setall_u8(aHigh[aChannel]));
    };
    for (; x <= aWidth - 16; x += 16) {
        if (aChannels == 1) {
            v_store(anOut + x, inside(v_load(anIn + x), 0));
        } else if (aChannels == 3) {
            v_uint8x16 a, b, c;
            v_load_deinterleave(anIn + x * 3, a, b, c);
            v_store_interleave(anOut + x * 3, inside(a, 0), inside(b, 1), inside(c, 2));
        } else if (aChannels == 4) {
            v_uint8x16 a, b, c, d;
            v_load_deinterleave(anIn + x * 4, a, b, c, d);
            v_store_interleave(anOut + x * 4, inside(a, 0), inside(b, 1), inside(c, 2), d);
        } else {
            break;
        }
    }
#endif
    for (; x < aWidth; ++x) {
        for (int c = 0; c < aChannels; ++c) {
            const uchar v = anIn[x * aChannels + c];
            anOut[x * aChannels + c] = c == 3 ? v : (aLow[c] <= v && v <= aHigh[c] ? 255 : 0);
        }
    }
}

// aCount passes of anOperation from the region of anImage into aTarget's, then (unless aThen is
// -1) aCount passes of aThen over the result; the status.
int morphSequence(const VnImage* anImage, VnImage* aTarget, int aCount, int anOperation, int aThen = -1)
{
    return guarded([&] {
        cv::Mat out = roiMat(*aTarget);
        const uchar* before = out.data;
        morphPasses(roiMat(*anImage), out, anOperation, aCount);
        if (aThen >= 0)
            morphPasses(out, out, aThen, aCount);
        return keptInPlace(out, before);
    });
}

// |aCount| without overflow for the most negative int.
int passCount(int aCount)
{
    return aCount == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(aCount);
}

} // namespace

int VnRastrel::RGBtoGrayscale(VnImage* anImage, VnImage* aTarget) const
{
    if (!hasPixels(anImage) || (aTarget && !hasPixels(aTarget)))
        return failed(StsNullImage, "RGBtoGrayscale()");
    const bool inPlace = !aTarget || aTarget == anImage;
    if (!colourChannels(anImage) || (!inPlace && aTarget->getChannelNum() != 1))
        return failed(StsChannelMismatch, "RGBtoGrayscale()");
    if (!inPlace && aTarget->getRoiSize() != anImage->getRoiSize())
        return failed(StsSizeMismatch, "RGBtoGrayscale()");
    // In place the whole image changes its channel count, so its new pixels go to a new buffer.
    VnImage converted;
    if (inPlace) {
        converted.setImage(anImage->getWidth(), anImage->getHeight(), 1, nullptr, 4);
        if (converted.isNull())
            return failed(StsNoMemory, "RGBtoGrayscale()");
    }
    const cv::Mat source = inPlace ? rastrel::wholeMat(*anImage) : roiMat(*anImage);
    cv::Mat grey = inPlace ? rastrel::wholeMat(converted) : roiMat(*aTarget);
    // Our own loop: the toolkit's grey rounds some colours one unit off the Y of RGBtoYUV, and
    // the channel separation's lightness must be that very Y.
    for (int y = 0; y < source.rows; ++y)
        greyRow(source.ptr<uchar>(y), grey.ptr<uchar>(y), source.cols, source.channels());
    if (inPlace) {
        converted.setQRoi(anImage->getQRoi());
        *anImage = std::move(converted);
    }
    return StsOk;
}

int VnRastrel::RGBtoHLS(VnImage* anImage, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "RGBtoHLS()");
    if (!colourChannels(anImage))
        return failed(StsChannelMismatch, "RGBtoHLS()");
    return failed(guarded([&] { return convertHls(anImage, target, cv::COLOR_RGB2HLS_FULL); }), "RGBtoHLS()");
}

int VnRastrel::HLStoRGB(VnImage* anImage, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "HLStoRGB()");
    if (!colourChannels(anImage))
        return failed(StsChannelMismatch, "HLStoRGB()");
    return failed(guarded([&] { return convertHls(anImage, target, cv::COLOR_HLS2RGB_FULL); }), "HLStoRGB()");
}

int VnRastrel::maxFilter(VnImage* anImage, int aSize, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "maxFilter()");
    if (aSize > kMaxWindow)
        return failed(StsBadArgument, "maxFilter()");
    if (aSize <= 1)
        return copy(anImage, target);
    return failed(guarded([&] {
                      cv::Mat out = roiMat(*target);
                      const uchar* before = out.data;
                      const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(aSize, aSize));
                      cv::dilate(roiMat(*anImage), out, kernel, cv::Point(-1, -1), 1, kMorphBorder,
                                 cv::morphologyDefaultBorderValue());
                      return keptInPlace(out, before);
                  }),
                  "maxFilter()");
}

int VnRastrel::blur(VnImage* anImage, int aSize, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "blur()");
    if (aSize > kMaxWindow)
        return failed(StsBadArgument, "blur()");
    if (aSize <= 1)
        return copy(anImage, target);
    return failed(guarded([&] {
                      const cv::Mat source = roiMat(*anImage);
                      cv::Mat out = roiMat(*target);
                      const uchar* before = out.data;
                      const cv::Size window(aSize, aSize);
                      if (aSize % 2 == 1) {
                          // An odd window's mean is never a tie, and OpenCV rounds the others exactly.
                          cv::blur(source, out, window, cv::Point(-1, -1), kMeanBorder);
                          return keptInPlace(out, before);
                      }
                      // OpenCV's even windows round some halves down and others off by one
                      // (fixed-point scales): the sums are divided here, halves up.
                      cv::Mat sums;
                      cv::boxFilter(source, sums, CV_32S, window, cv::Point(-1, -1), false, kMeanBorder);
                      const int area = aSize * aSize;
                      const int values = out.cols * out.channels();
                      for (int y = 0; y < out.rows; ++y) {
                          const int* in = sums.ptr<int>(y);
                          uchar* row = out.ptr<uchar>(y);
                          for (int i = 0; i < values; ++i)
                              row[i] = uchar((in[i] + area / 2) / area);
                      }
                      return keptInPlace(out, before);
                  }),
                  "blur()");
}

int VnRastrel::dilate_erode(VnImage* anImage, int aCount, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "dilate_erode()");
    if (aCount == 0)
        return copy(anImage, target);
    return failed(morphSequence(anImage, target, passCount(aCount), aCount < 0 ? cv::MORPH_DILATE : cv::MORPH_ERODE),
                  "dilate_erode()");
}

int VnRastrel::open(VnImage* anImage, int aCount, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "open()");
    if (aCount <= 0)
        return copy(anImage, target);
    return failed(morphSequence(anImage, target, aCount, cv::MORPH_ERODE, cv::MORPH_DILATE), "open()");
}

int VnRastrel::close(VnImage* anImage, int aCount, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "close()");
    if (aCount <= 0)
        return copy(anImage, target);
    return failed(morphSequence(anImage, target, aCount, cv::MORPH_DILATE, cv::MORPH_ERODE), "close()");
}

int VnRastrel::adaptTreshold(VnImage* anImage, VnImage* aTarget, int aSize, double aMin) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "adaptTreshold()");
    if (anImage->getChannelNum() != 1)
        return failed(StsChannelMismatch, "adaptTreshold()");
    if (aSize > kMaxWindow || std::isnan(aMin))
        return failed(StsBadArgument, "adaptTreshold()");
    // Sizes come from animation and stored values, which can be even or small.
    const int size = aSize < 3 ? 3 : (aSize | 1);
    // A pixel differs from a mean by at most 255 either way: any minimum beyond that gives the
    // same answer, and the library's integer offset must not overflow.
    const double minimum = std::clamp(aMin, -256.0, 256.0);
    return failed(guarded([&] {
                      cv::Mat out = roiMat(*target);
                      const uchar* before = out.data;
                      // OpenCV keeps pixel - mean > -ceil(delta), which for an integer difference
                      // is pixel - mean > minimum.
                      cv::adaptiveThreshold(roiMat(*anImage), out, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY,
                                            size, -minimum);
                      return keptInPlace(out, before);
                  }),
                  "adaptTreshold()");
}

int VnRastrel::RGBtoHSV(VnImage* anImage, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "RGBtoHSV()");
    if (!colourChannels(anImage))
        return failed(StsChannelMismatch, "RGBtoHSV()");
    return failed(guarded([&] { return convertHls(anImage, target, cv::COLOR_RGB2HSV_FULL); }), "RGBtoHSV()");
}

int VnRastrel::treshold(VnImage* anImage, const int* aLow, const int* aHigh, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "treshold()");
    if (!aLow || !aHigh)
        return failed(StsBadArgument, "treshold()");
    const int channels = anImage->getChannelNum();
    // Bounds in bytes; a range that holds no byte becomes the empty range 1 .. 0.
    uchar low[4] = {1, 1, 1, 1}, high[4] = {0, 0, 0, 0};
    for (int c = 0; c < std::min(channels, 3); ++c) {
        if (aLow[c] <= aHigh[c] && aLow[c] <= 255 && aHigh[c] >= 0) {
            low[c] = uchar(std::max(aLow[c], 0));
            high[c] = uchar(std::min(aHigh[c], 255));
        }
    }
    return failed(guarded([&] {
                      const cv::Mat source = roiMat(*anImage);
                      cv::Mat out = roiMat(*target);
                      for (int y = 0; y < source.rows; ++y)
                          tresholdRow(source.ptr<uchar>(y), out.ptr<uchar>(y), source.cols, channels, low, high);
                      return int(StsOk);
                  }),
                  "treshold()");
}

int VnRastrel::tresholdAuto(VnImage* anImage, int* aLevels, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "tresholdAuto()");
    const int channels = anImage->getChannelNum();
    const int used = std::min(channels, 3);
    int levels[3] = {0, 0, 0};
    const int status = guarded([&] {
        const cv::Mat source = roiMat(*anImage);
        cv::Mat out = roiMat(*target);
        if (channels == 1) {
            // A grey image is its own plane: no copies out and back.
            const uchar* before = out.data;
            levels[0] = int(cv::threshold(source, out, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
            return keptInPlace(out, before);
        }
        cv::Mat plane(source.size(), CV_8UC1);
        for (int c = 0; c < used; ++c) {
            cv::extractChannel(source, plane, c);
            levels[c] = int(cv::threshold(plane, plane, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
            const int pair[] = {0, c};
            cv::mixChannels(&plane, 1, &out, 1, pair, 1);
        }
        if (channels == 4 && anImage != target) {
            const int alpha[] = {3, 3};
            cv::mixChannels(&source, 1, &out, 1, alpha, 1);
        }
        return int(StsOk);
    });
    if (status != StsOk)
        return failed(status, "tresholdAuto()");
    if (aLevels) {
        for (int c = 0; c < 3; ++c)
            aLevels[c] = levels[c < used ? c : 0];
    }
    return StsOk;
}

namespace {

// Both logic operations: the result goes to aTarget, or replaces the second operand.
template <typename Operation>
int logicOf(const VnImage* aFirst, VnImage* aSecond, VnImage* aTarget, Operation anOperation)
{
    VnImage* target = outputOf(aSecond, aTarget);
    if (const int status = checkPair(aFirst, aSecond, true))
        return status;
    if (const int status = checkPair(aSecond, target, true))
        return status;
    return guarded([&] {
        cv::Mat out = roiMat(*target);
        const uchar* before = out.data;
        anOperation(roiMat(*aFirst), roiMat(*aSecond), out);
        return keptInPlace(out, before);
    });
}

} // namespace

int VnRastrel::orLgc(const VnImage* aFirst, VnImage* aSecond, VnImage* aTarget) const
{
    return failed(logicOf(aFirst, aSecond, aTarget,
                          [](const cv::Mat& a, const cv::Mat& b, cv::Mat& out) { cv::bitwise_or(a, b, out); }),
                  "orLgc()");
}

int VnRastrel::andLgc(const VnImage* aFirst, VnImage* aSecond, VnImage* aTarget) const
{
    return failed(logicOf(aFirst, aSecond, aTarget,
                          [](const cv::Mat& a, const cv::Mat& b, cv::Mat& out) { cv::bitwise_and(a, b, out); }),
                  "andLgc()");
}
