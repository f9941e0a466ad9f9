/*
 * Image operations on the region of interest of VnImage pixels, built mostly on OpenCV: copies and
 * channel changes, painting, alpha blending, resizing, mirroring, value tables, Y'UV conversion,
 * histograms, means and Bezier subdivision. Most public methods first check their images with the
 * rastrel helpers (hasPixels, checkPair, colourChannels). They then run the OpenCV work inside
 * guarded and pass the status through failed, which logs any status other than StsOk through the
 * function set on the shared instance. Where no target is given, outputOf makes the work happen in
 * place. Several methods compare the output buffer address before and after the OpenCV call,
 * because a size or type mismatch would make OpenCV allocate a new buffer instead of writing the
 * image's own.
 */
#include "VnRastrel.h"

#include "RastrelDetail.h"

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using rastrel::checkPair;
using rastrel::colourChannels;
using rastrel::guarded;
using rastrel::hasPixels;
using rastrel::outputOf;
using rastrel::roiMat;

namespace {

// aValue holds one byte per channel of anImage.
cv::Scalar colourOf(const VnImage* anImage, const uchar* aValue)
{
    // Only the image's channels are filled; the remaining Scalar entries stay 0.
    cv::Scalar colour;
    for (int c = 0; c < anImage->getChannelNum(); ++c)
        colour[c] = aValue[c];
    return colour;
}

// Clamps an integer result to a byte, so 300 becomes 255 and -5 becomes 0.
uchar saturate(int aValue)
{
    return uchar(std::clamp(aValue, 0, 255));
}

// Fixed-point weights (scale 2^14) of the Y'UV conversions; Y's are shared with the grey value.
using rastrel::kHalf;
using rastrel::kShift;
// Each weight is its factor times 16384, rounded; for example 0.492 x 16384 = 8060.9, which gives
// 8061.
constexpr int kUb = 8061;                         // 0.492
constexpr int kVr = 14369;                        // 0.877
constexpr int kRv = 18678;                        // 1.140
constexpr int kGu = 6472, kGv = 9519;             // 0.395, 0.581
constexpr int kBu = 33292;                        // 2.032

#if CV_SIMD128
// The Y'UV conversions of 16 pixels at a time, in exactly the integer arithmetic of the per-pixel
// work below (32-bit lanes, arithmetic shifts, saturation to bytes), so that a frame gives the
// same bytes whichever path its pixels take; the deconvolution converts every frame both ways.
// The number of pixels done.
inline void yuvWiden(const cv::v_uint8x16& aBytes, cv::v_int32x4* aQuarters)
{
    // Zero extension keeps every value in 0 .. 255, so reinterpreting the 32-bit lanes as signed
    // changes nothing, and the four quarters keep the pixel order.
    cv::v_uint16x8 low, high;
    cv::v_expand(aBytes, low, high);
    cv::v_uint32x4 q0, q1, q2, q3;
    cv::v_expand(low, q0, q1);
    cv::v_expand(high, q2, q3);
    aQuarters[0] = cv::v_reinterpret_as_s32(q0);
    aQuarters[1] = cv::v_reinterpret_as_s32(q1);
    aQuarters[2] = cv::v_reinterpret_as_s32(q2);
    aQuarters[3] = cv::v_reinterpret_as_s32(q3);
}

// The signed pack to 16 bits followed by the unsigned pack to bytes clamps each lane to 0 .. 255,
// as saturate does for the per-pixel path, and restores the original pixel order.
inline cv::v_uint8x16 yuvNarrow(const cv::v_int32x4* aQuarters)
{
    return cv::v_pack_u(cv::v_pack(aQuarters[0], aQuarters[1]), cv::v_pack(aQuarters[2], aQuarters[3]));
}

template <int kChannels, bool kToYuv> int yuvLanes(const uchar* anIn, uchar* anOut, int aWidth)
{
    // Sixteen pixels per block, one byte lane per pixel and channel.
    constexpr int kLanes = cv::v_uint8x16::nlanes;
    const cv::v_int32x4 half = cv::v_setall_s32(kHalf);
    const cv::v_int32x4 offset = cv::v_setall_s32((128 << kShift) + kHalf);
    const cv::v_int32x4 middle = cv::v_setall_s32(128);
    // Only whole blocks are done here, so for a width of 37 the loop covers 32 pixels and returns
    // 32, leaving 5 for the per-pixel work; a width under 16 returns 0.
    int x = 0;
    for (; x <= aWidth - kLanes; x += kLanes) {
        cv::v_uint8x16 c0, c1, c2, c3;
        if constexpr (kChannels == 3)
            cv::v_load_deinterleave(anIn + 3 * x, c0, c1, c2);
        else
            cv::v_load_deinterleave(anIn + 4 * x, c0, c1, c2, c3);
        cv::v_int32x4 a[4], b[4], c[4], o0[4], o1[4], o2[4];
        yuvWiden(c0, a);
        yuvWiden(c1, b);
        yuvWiden(c2, c);
        for (int q = 0; q < 4; ++q) {
            if constexpr (kToYuv) {
                // The grey value uses the same three weights and the same rounding as
                // rastrel::greyOf in the per-pixel path.
                const cv::v_int32x4 y = (a[q] * cv::v_setall_s32(rastrel::kYr) + b[q] * cv::v_setall_s32(rastrel::kYg) +
                                         c[q] * cv::v_setall_s32(rastrel::kYb) + half) >>
                                        kShift;
                o0[q] = y;
                // Adding 128 << kShift before the shift puts the 128 bias inside the rounding,
                // exactly like the scalar expression in RGBtoYUV.
                o1[q] = ((c[q] - y) * cv::v_setall_s32(kUb) + offset) >> kShift;
                o2[q] = ((a[q] - y) * cv::v_setall_s32(kVr) + offset) >> kShift;
            } else {
                // Chroma is centred on 128 before the products, matching in[1] - 128 and in[2] -
                // 128 in YUVtoRGB.
                const cv::v_int32x4 u = b[q] - middle, v = c[q] - middle;
                o0[q] = a[q] + ((v * cv::v_setall_s32(kRv) + half) >> kShift);
                // The operands are in a different order from the scalar green expression, but the
                // sum before the shift is the same.
                o1[q] = a[q] + ((half - u * cv::v_setall_s32(kGu) - v * cv::v_setall_s32(kGv)) >> kShift);
                o2[q] = a[q] + ((u * cv::v_setall_s32(kBu) + half) >> kShift);
            }
        }
        // For four channels the untouched alpha lane c3 is stored back as it was loaded.
        if constexpr (kChannels == 3)
            cv::v_store_interleave(anOut + 3 * x, yuvNarrow(o0), yuvNarrow(o1), yuvNarrow(o2));
        else
            cv::v_store_interleave(anOut + 4 * x, yuvNarrow(o0), yuvNarrow(o1), yuvNarrow(o2), c3);
    }
    return x;
}
#endif

// Matches the row-start signature that convertColour takes. It picks the 3- or 4-channel block
// routine. Without 128-bit SIMD support it reports 0 pixels done, so every pixel goes through the
// per-pixel work.
template <bool kToYuv>
int yuvRowStart([[maybe_unused]] const uchar* anIn, [[maybe_unused]] uchar* anOut, [[maybe_unused]] int aWidth,
                [[maybe_unused]] int aChannels)
{
#if CV_SIMD128
    // Any channel count other than 3 takes the 4-channel routine; convertColour only calls this
    // after colourChannels has passed.
    return aChannels == 3 ? yuvLanes<3, kToYuv>(anIn, anOut, aWidth) : yuvLanes<4, kToYuv>(anIn, anOut, aWidth);
#else
    return 0;
#endif
}

// A per-pixel colour conversion of the region of a 3- or 4-channel image (alpha carried
// along) into aTarget, or in place; the status of the checks. aRowStart may do a row's first
// pixels faster and gives how many it did.
template <typename PixelWork>
int convertColour(VnImage* anImage, VnImage* aTarget, PixelWork aWork,
                  int (*aRowStart)(const uchar*, uchar*, int, int) = nullptr)
{
    // Without a separate target the image is converted in place. This works because both pixel
    // routines read all three inputs of a pixel before writing any output.
    VnImage* output = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, output, true))
        return status;
    if (!colourChannels(anImage))
        return VnRastrel::StsChannelMismatch;
    const cv::Mat source = roiMat(*anImage);
    cv::Mat target = roiMat(*output);
    const int channels = source.channels();
    for (int y = 0; y < source.rows; ++y) {
        const uchar* in = source.ptr<uchar>(y);
        uchar* out = target.ptr<uchar>(y);
        // The faster start and the per-pixel loop share the row: both pointers skip the pixels
        // already done, so each pixel is converted exactly once.
        const int started = aRowStart ? aRowStart(in, out, source.cols, channels) : 0;
        in += std::ptrdiff_t(started) * channels;
        out += std::ptrdiff_t(started) * channels;
        for (int x = started; x < source.cols; ++x, in += channels, out += channels) {
            aWork(in, out);
            // aWork writes only the first three bytes, so alpha is copied here.
            if (channels == 4)
                out[3] = in[3];
        }
    }
    return VnRastrel::StsOk;
}

} // namespace

// The function-local static is created once, even with concurrent first calls. A null aLog keeps
// whatever logger was stored before, so callers that only want the instance can pass nothing.
VnRastrel* VnRastrel::getInstance(void (*aLog)(const QString&))
{
    static VnRastrel theInstance;
    if (aLog)
        theInstance.theLog.store(aLog);
    return &theInstance;
}

// Returns aStatus unchanged so callers can wrap their returns in it; only a status other than
// StsOk produces a log line, naming the operation and the number.
int VnRastrel::failed(int aStatus, const char* anOperation) const
{
    if (aStatus != StsOk) {
        if (auto log = theLog.load())
            log(QString("VnRastrel::%1 failed with status %2.").arg(QLatin1String(anOperation)).arg(aStatus));
    }
    return aStatus;
}

// --- Copies and channels ---------------------------------------------------------------------

int VnRastrel::copy(const VnImage* aSource, VnImage* aTarget) const
{
    if (const int status = checkPair(aSource, aTarget, true))
        return failed(status, "copy()");
    // Copying an image onto itself would change nothing.
    if (aSource == aTarget)
        return StsOk;
    const QRect from = aSource->getQRoi();
    const QRect to = aTarget->getQRoi();
    const int channels = aSource->getChannelNum();
    // When both regions cover their whole images and the rows have the same step, the buffers
    // match byte for byte, so one copy of step x height bytes, row padding included, replaces the
    // row loop.
    if (aSource->isRoiWhole() && aTarget->isRoiWhole() && aSource->getStep() == aTarget->getStep()) {
        std::memcpy(aTarget->getData(), aSource->getData(), size_t(aSource->getStep()) * size_t(from.height()));
        return StsOk;
    }
    // Otherwise each row copies only width x channels bytes, starting at each region's own origin;
    // the offsets are computed in ptrdiff_t so large images do not overflow int.
    const size_t rowBytes = size_t(from.width()) * size_t(channels);
    for (int y = 0; y < from.height(); ++y)
        std::memcpy(aTarget->getData() + std::ptrdiff_t(to.y() + y) * aTarget->getStep() +
                        std::ptrdiff_t(to.x()) * channels,
                    aSource->getData() + std::ptrdiff_t(from.y() + y) * aSource->getStep() +
                        std::ptrdiff_t(from.x()) * channels,
                    rowBytes);
    return StsOk;
}

int VnRastrel::copyChannel(const VnImage* aSource, int aSourceChannel, VnImage* aTarget, int aTargetChannel) const
{
    if (const int status = checkPair(aSource, aTarget, false))
        return failed(status, "copyChannel()");
    // Channel indices are checked against each image's own channel count.
    if (aSourceChannel < 0 || aSourceChannel >= aSource->getChannelNum() || aTargetChannel < 0 ||
        aTargetChannel >= aTarget->getChannelNum())
        return failed(StsBadArgument, "copyChannel()");
    // Copying a channel onto itself is a no-op.
    if (aSource == aTarget && aSourceChannel == aTargetChannel)
        return StsOk;
    return failed(guarded([&] {
                      const cv::Mat source = roiMat(*aSource);
                      cv::Mat target = roiMat(*aTarget);
                      const int pair[2] = {aSourceChannel, aTargetChannel};
                      // One source-to-target channel pair; the target's other channels keep their
                      // values.
                      cv::mixChannels(&source, 1, &target, 1, pair, 1);
                      return int(StsOk);
                  }),
                  "copyChannel()");
}

int VnRastrel::copyTo(const VnImage* aSource, VnImage* aTarget, int aX, int aY) const
{
    // Places the source region at (aX, aY) inside the target region and clips it there.
    if (!hasPixels(aSource) || !hasPixels(aTarget))
        return failed(StsNullImage, "copyTo()");
    // Source and target must be different images, since overlapping pixels would be read after
    // being overwritten.
    if (aSource == aTarget)
        return failed(StsBadArgument, "copyTo()");
    // A 4-channel source is alpha-blended onto any colour target; in every other case the channel
    // counts must be equal and the bytes are copied.
    const bool blend = aSource->getChannelNum() == 4 && colourChannels(aTarget);
    if (!blend && aSource->getChannelNum() != aTarget->getChannelNum())
        return failed(StsChannelMismatch, "copyTo()");
    const QSize size = aSource->getRoiSize();
    // For example, a 100 x 50 source at (-20, 10) in a 64 x 64 target gives placed = (0, 10, 64,
    // 50) and inSource = (20, 0, 64, 50), so only the visible part is touched. A placement
    // entirely outside the target does nothing and still succeeds.
    const QRect placed = QRect(QPoint(aX, aY), size).intersected(QRect(QPoint(0, 0), aTarget->getRoiSize()));
    if (placed.isEmpty())
        return StsOk;
    const cv::Rect inSource(placed.x() - aX, placed.y() - aY, placed.width(), placed.height());
    const cv::Rect inTarget(placed.x(), placed.y(), placed.width(), placed.height());
    const cv::Mat source = roiMat(*aSource)(inSource);
    cv::Mat target = roiMat(*aTarget)(inTarget);
    if (blend) {
        rastrel::alphaBlendRows(target, source, target);
    } else {
        const size_t rowBytes = size_t(placed.width()) * size_t(aSource->getChannelNum());
        for (int y = 0; y < placed.height(); ++y)
            std::memcpy(target.ptr<uchar>(y), source.ptr<uchar>(y), rowBytes);
    }
    return StsOk;
}

int VnRastrel::convertChannelNum(VnImage* anImage, int aChannelNum, VnImage* aTarget) const
{
    if (!hasPixels(anImage) || (aTarget && !hasPixels(aTarget)))
        return failed(StsNullImage, "convertChannelNum()");
    // Only 1, 3 and 4 channels are accepted.
    if (aChannelNum != 1 && aChannelNum != 3 && aChannelNum != 4)
        return failed(StsBadArgument, "convertChannelNum()");
    const int from = anImage->getChannelNum();
    const bool inPlace = !aTarget || aTarget == anImage;
    if (!inPlace) {
        if (aTarget->getRoiSize() != anImage->getRoiSize())
            return failed(StsSizeMismatch, "convertChannelNum()");
        if (aTarget->getChannelNum() != aChannelNum)
            return failed(StsChannelMismatch, "convertChannelNum()");
        // With a separate target and an equal channel count, the work is a plain copy.
        if (from == aChannelNum)
            return copy(anImage, aTarget);
    } else if (from == aChannelNum) {
        return StsOk;
    }
    int code = 0;
    // Every pairing of 1, 3 and 4 channels maps to one cvtColor code; the same counts never get
    // here. A source other than 1 or 3 channels takes the RGBA codes.
    if (from == 1)
        code = aChannelNum == 3 ? cv::COLOR_GRAY2RGB : cv::COLOR_GRAY2RGBA;
    else if (from == 3)
        code = aChannelNum == 4 ? cv::COLOR_RGB2RGBA : cv::COLOR_RGB2GRAY;
    else
        code = aChannelNum == 3 ? cv::COLOR_RGBA2RGB : cv::COLOR_RGBA2GRAY;
    // In place, the new pixels need a buffer of the new channel count, so a whole image is
    // allocated and converted, including the pixels outside the region.
    VnImage converted;
    if (inPlace) {
        converted.setImage(anImage->getWidth(), anImage->getHeight(), aChannelNum, nullptr, 4);
        if (converted.isNull())
            return failed(StsNoMemory, "convertChannelNum()");
    }
    VnImage* target = inPlace ? &converted : aTarget;
    const int status = guarded([&] {
        // The in-place conversion covers whole images, so the pixels outside the region change as
        // well; the region is restored afterwards.
        const cv::Mat source = inPlace ? rastrel::wholeMat(*anImage) : roiMat(*anImage);
        cv::Mat pixels = inPlace ? rastrel::wholeMat(converted) : roiMat(*target);
        const uchar* before = pixels.data;
        cv::cvtColor(source, pixels, code);
        // cvtColor would allocate anew on a size or type mismatch; ours must not move.
        return pixels.data == before ? int(StsOk) : int(StsFailure);
    });
    // anImage is replaced only on success; on failure it keeps its original pixels.
    if (status == StsOk && inPlace) {
        converted.setQRoi(anImage->getQRoi());
        *anImage = std::move(converted);
    }
    return failed(status, "convertChannelNum()");
}

int VnRastrel::swapRB(VnImage* anImage, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "swapRB()");
    // Swapping red and blue needs a colour image.
    if (!colourChannels(anImage))
        return failed(StsChannelMismatch, "swapRB()");
    cv::Mat out = roiMat(*target);
    return failed(rastrel::swapRBRows(roiMat(*anImage), out), "swapRB()");
}

int VnRastrel::grayToRGB(VnImage* anImage, VnImage* aTarget) const
{
    if (!hasPixels(anImage))
        return failed(StsNullImage, "grayToRGB()");
    const int from = anImage->getChannelNum();
    if (from != 1 && from != 3)
        return failed(StsChannelMismatch, "grayToRGB()");
    // In place, a 3-channel image is already RGB. A grey image is converted by VnImage itself, and
    // an error there is reported as StsNoMemory.
    if (!aTarget || aTarget == anImage)
        return failed(from == 3 || !anImage->grayToRGB().isError() ? StsOk : StsNoMemory, "grayToRGB()");
    if (const int status = checkPair(anImage, aTarget, false))
        return failed(status, "grayToRGB()");
    // A separate target must already be RGB; convertChannelNum then copies or expands into it.
    if (aTarget->getChannelNum() != 3)
        return failed(StsChannelMismatch, "grayToRGB()");
    return convertChannelNum(anImage, 3, aTarget);
}

// --- Painting ----------------------------------------------------------------------------------

int VnRastrel::fillColor(VnImage* anImage, const uchar* aValue) const
{
    if (!hasPixels(anImage))
        return failed(StsNullImage, "fillColor()");
    if (!aValue)
        return failed(StsBadArgument, "fillColor()");
    return failed(guarded([&] {
                      // Only the region is filled, one byte per channel from aValue.
                      roiMat(*anImage).setTo(colourOf(anImage, aValue));
                      return int(StsOk);
                  }),
                  "fillColor()");
}

int VnRastrel::paintPolygon(VnImage* anImage, const QPolygon& aPolygon, const uchar* aValue) const
{
    if (!hasPixels(anImage))
        return failed(StsNullImage, "paintPolygon()");
    if (!aValue)
        return failed(StsBadArgument, "paintPolygon()");
    // An empty polygon paints nothing but still succeeds.
    if (aPolygon.isEmpty())
        return StsOk;
    return failed(guarded([&] {
                      cv::Mat pixels = roiMat(*anImage);
                      // The polygon is drawn on the region's Mat, so its points are taken relative
                      // to the region's origin.
                      rastrel::fillPolygon(pixels, aPolygon, colourOf(anImage, aValue));
                      return int(StsOk);
                  }),
                  "paintPolygon()");
}

int VnRastrel::alphaCombine(VnImage* anImage, const VnImage* anOverlay, int aType, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    // The overlay is checked against the base image, and the output separately against the base
    // image.
    if (const int status = checkPair(anImage, anOverlay, false))
        return failed(status, "alphaCombine()");
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "alphaCombine()");
    if (aType != AlphaOver && aType != AlphaAtop)
        return failed(StsUnsupported, "alphaCombine()");
    // The overlay supplies the alpha and must have 4 channels; the base must be a colour image.
    if (anOverlay->getChannelNum() != 4 || !colourChannels(anImage))
        return failed(StsChannelMismatch, "alphaCombine()");
    // The overlay is read while the output is written; they must be different pixels.
    if (anOverlay == target || anOverlay == anImage)
        return failed(StsBadArgument, "alphaCombine()");
    cv::Mat out = roiMat(*target);
    // The blend reads the base and the overlay and writes the output, which may be the base
    // itself.
    rastrel::alphaBlendRows(roiMat(*anImage), roiMat(*anOverlay), out);
    return StsOk;
}

// --- Geometry ------------------------------------------------------------------------------------

int VnRastrel::resize(const VnImage* aSource, VnImage* aTarget, int aScaleType) const
{
    // Scales the whole source region to fill the target region, which must already have its final
    // size.
    if (!hasPixels(aSource) || !hasPixels(aTarget))
        return failed(StsNullImage, "resize()");
    if (aSource == aTarget)
        return failed(StsBadArgument, "resize()");
    if (aSource->getChannelNum() != aTarget->getChannelNum())
        return failed(StsChannelMismatch, "resize()");
    const QSize from = aSource->getRoiSize();
    const QSize to = aTarget->getRoiSize();
    // Equal size counts as shrinking, so an unscaled ScaleQuality copy uses area averaging.
    const bool shrinking = to.width() <= from.width() && to.height() <= from.height();
    int interpolation = 0;
    switch (aScaleType) {
    case ScaleSmooth:
        // Between full and half size every source pixel still reaches the result through the
        // bilinear weights, at a fraction of the cost of exact area averaging: this is what the
        // image view resamples every live frame with.
        interpolation = shrinking && (from.width() >= 2 * to.width() || from.height() >= 2 * to.height())
                            ? cv::INTER_AREA
                            : cv::INTER_LINEAR;
        // For example, 1920 x 1080 to 800 x 450 halves the width or more and uses area averaging,
        // while 1920 x 1080 to 1280 x 720 is bilinear.
        break;
    case ScaleNearest:
        interpolation = cv::INTER_NEAREST;
        break;
    case ScaleQuality:
        // Any growth in either direction counts as enlarging and uses bicubic interpolation.
        interpolation = shrinking ? cv::INTER_AREA : cv::INTER_CUBIC;
        break;
    default:
        return failed(StsUnsupported, "resize()");
    }
    return failed(guarded([&] {
                      cv::Mat target = roiMat(*aTarget);
                      const uchar* before = target.data;
                      cv::resize(roiMat(*aSource), target, target.size(), 0, 0, interpolation);
                      // Rejects the result if OpenCV had to allocate a new buffer instead of
                      // writing the target's pixels.
                      return target.data == before ? int(StsOk) : int(StsFailure);
                  }),
                  "resize()");
}

int VnRastrel::mirror(VnImage* anImage, int aDirection, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "mirror()");
    // The flip codes follow cv::flip: 1 around the vertical axis, 0 around the horizontal axis, -1
    // both.
    int flipCode = 0;
    switch (aDirection) {
    case MirrorLeftRight:
        flipCode = 1;
        break;
    case MirrorUpsideDown:
        flipCode = 0;
        break;
    case MirrorBoth:
        flipCode = -1;
        break;
    default:
        return failed(StsBadArgument, "mirror()");
    }
    if (target == anImage && aDirection == MirrorUpsideDown) {
        // Exchanging whole rows needs only one row of scratch space.
        cv::Mat pixels = roiMat(*anImage);
        const size_t rowBytes = size_t(pixels.cols) * size_t(pixels.channels());
        std::vector<uchar> scratch(rowBytes);
        // Rows meet in the middle; with an odd height the centre row stays where it is.
        for (int top = 0, bottom = pixels.rows - 1; top < bottom; ++top, --bottom) {
            std::memcpy(scratch.data(), pixels.ptr<uchar>(top), rowBytes);
            std::memcpy(pixels.ptr<uchar>(top), pixels.ptr<uchar>(bottom), rowBytes);
            std::memcpy(pixels.ptr<uchar>(bottom), scratch.data(), rowBytes);
        }
        return StsOk;
    }
    return failed(guarded([&] {
                      const cv::Mat source = roiMat(*anImage);
                      cv::Mat pixels = roiMat(*target);
                      // In place, the flip reads from a copy, so no pixel is read after it has
                      // been overwritten.
                      if (target == anImage)
                          cv::flip(source.clone(), pixels, flipCode);
                      else
                          cv::flip(source, pixels, flipCode);
                      return int(StsOk);
                  }),
                  "mirror()");
}

// --- Values and colour ---------------------------------------------------------------------------

int VnRastrel::invert(VnImage* anImage, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "invert()");
    return failed(guarded([&] {
                      const cv::Mat source = roiMat(*anImage);
                      cv::Mat pixels = roiMat(*target);
                      // XOR with 255 inverts the colour bytes, and XOR with 0 leaves alpha as it
                      // was.
                      if (anImage->getChannelNum() == 4)
                          cv::bitwise_xor(source, cv::Scalar(255, 255, 255, 0), pixels);
                      else
                          cv::bitwise_not(source, pixels);
                      return int(StsOk);
                  }),
                  "invert()");
}

int VnRastrel::minMax(const VnImage* anImage, int* aMin, int* aMax) const
{
    if (!hasPixels(anImage))
        return failed(StsNullImage, "minMax()");
    if (!aMin || !aMax)
        return failed(StsBadArgument, "minMax()");
    const cv::Mat pixels = roiMat(*anImage);
    const int channels = pixels.channels();
    // At most three channels are reported, so alpha is never part of the result.
    const int used = std::min(channels, 3);
    // A row is read kLanes bytes at a time, lane k always holding channel k % channels: a plain
    // loop over the lanes that the compiler turns into vector minimum and maximum. 48 bytes are
    // whole pixels of 1, 2, 3 or 4 channels.
    constexpr int kLanes = 48;
    // Lane k always holds channel k % channels only if 48 is a multiple of the channel count;
    // otherwise the whole row is read byte by byte.
    const bool laned = kLanes % channels == 0;
    uchar laneLow[kLanes], laneHigh[kLanes];
    std::fill(laneLow, laneLow + kLanes, uchar(255));
    std::fill(laneHigh, laneHigh + kLanes, uchar(0));
    uchar low[4] = {255, 255, 255, 255};
    uchar high[4] = {0, 0, 0, 0};
    const int bytes = pixels.cols * channels;
    for (int y = 0; y < pixels.rows; ++y) {
        const uchar* row = pixels.ptr<uchar>(y);
        // For 3 channels and a width of 20, a row has 60 bytes: one 48-byte block, then 12 bytes
        // read singly. The singles keep the channel of at % channels because each block is a whole
        // number of pixels.
        int at = 0;
        for (; laned && at + kLanes <= bytes; at += kLanes) {
            // A copy of the block: the compiler then knows the lanes are not the pixels.
            uchar block[kLanes];
            std::memcpy(block, row + at, kLanes);
            for (int k = 0; k < kLanes; ++k) {
                laneLow[k] = std::min(laneLow[k], block[k]);
                laneHigh[k] = std::max(laneHigh[k], block[k]);
            }
        }
        for (; at < bytes; ++at) {
            const int c = at % channels;
            low[c] = std::min(low[c], row[at]);
            high[c] = std::max(high[c], row[at]);
        }
    }
    // Folds each lane into the channel it held.
    for (int k = 0; laned && k < kLanes; ++k) {
        low[k % channels] = std::min(low[k % channels], laneLow[k]);
        high[k % channels] = std::max(high[k % channels], laneHigh[k]);
    }
    // A grey image reports its one channel in all three slots, because used - 1 is 0.
    for (int c = 0; c < 3; ++c) {
        aMin[c] = low[std::min(c, used - 1)];
        aMax[c] = high[std::min(c, used - 1)];
    }
    return StsOk;
}

int VnRastrel::mulC(VnImage* anImage, const uint* aFactors, bool aWithAlpha, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "mulC()");
    if (!aFactors)
        return failed(StsBadArgument, "mulC()");
    // aFactors needs one entry per channel; the alpha entry is read only when aWithAlpha is set.
    const int channels = anImage->getChannelNum();
    return failed(guarded([&] {
                      // One table per channel: 256 products instead of one per pixel.
                      cv::Mat table(1, 256, CV_8UC(channels));
                      uchar* entry = table.ptr<uchar>(0);
                      for (int v = 0; v < 256; ++v) {
                          for (int c = 0; c < channels; ++c) {
                              if (c == 3 && !aWithAlpha) {
                                  *entry++ = uchar(v);
                                  continue;
                              }
                              // Factors are in units of 1/255 and rounded to nearest, so 255 keeps
                              // v and 510 doubles it: 100 x 510 = 51000, plus 127, divided by 255
                              // gives 200. The 64-bit product cannot overflow for any uint factor.
                              const uint64_t product = uint64_t(v) * aFactors[c];
                              *entry++ = uchar(std::min<uint64_t>((product + 127) / 255, 255));
                          }
                      }
                      cv::Mat out = roiMat(*target);
                      cv::LUT(roiMat(*anImage), table, out);
                      return int(StsOk);
                  }),
                  "mulC()");
}

int VnRastrel::add(VnImage* aFirst, const VnImage* aSecond, VnImage* aTarget) const
{
    VnImage* target = outputOf(aFirst, aTarget);
    if (const int status = checkPair(aFirst, aSecond, true))
        return failed(status, "add()");
    if (const int status = checkPair(aFirst, target, true))
        return failed(status, "add()");
    return failed(guarded([&] {
                      cv::Mat out = roiMat(*target);
                      const uchar* before = out.data;
                      // With 8-bit samples cv::add saturates, so 200 + 100 gives 255.
                      cv::add(roiMat(*aFirst), roiMat(*aSecond), out);
                      return out.data == before ? int(StsOk) : int(StsFailure);
                  }),
                  "add()");
}

// Stretches aLow .. aHigh of each colour channel linearly onto 0 .. 255, rounded half up and
// saturated.
int VnRastrel::contrast(VnImage* anImage, const int* aLow, const int* aHigh, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "contrast()");
    if (!aLow || !aHigh)
        return failed(StsBadArgument, "contrast()");
    const int channels = anImage->getChannelNum();
    const int used = std::min(channels, 3);
    return failed(guarded([&] {
                      // One table of all channels side by side, as the toolkit's table lookup takes it.
                      cv::Mat table(1, 256, CV_8UC(channels));
                      uchar* entries = table.ptr<uchar>(0);
                      for (int v = 0; v < 256; ++v) {
                          for (int c = 0; c < channels; ++c) {
                              // Alpha, and any channel with aHigh no greater than aLow, map to
                              // themselves. Because of the short-circuit, the limits are read only
                              // for the first min(channels, 3) channels.
                              if (c >= used || aHigh[c] <= aLow[c])
                                  *entries++ = uchar(v);
                              else
                                  *entries++ =
                                      saturate(int(std::floor((v - aLow[c]) * 255.0 / (aHigh[c] - aLow[c]) + 0.5)));
                          }
                      }
                      cv::Mat out = roiMat(*target);
                      const uchar* before = out.data;
                      cv::LUT(roiMat(*anImage), table, out);
                      return out.data == before ? int(StsOk) : int(StsFailure);
                  }),
                  "contrast()");
}

int VnRastrel::RGBtoYUV(VnImage* anImage, VnImage* aTarget) const
{
    const auto toYUV = [](const uchar* in, uchar* out) {
        const int r = in[0], g = in[1], b = in[2];
        const int y = rastrel::greyOf(r, g, b);
        out[0] = uchar(y);
        // U is 0.492 (B - Y) and V is 0.877 (R - Y), both with a bias of 128, computed in fixed
        // point, rounded and saturated to bytes.
        out[1] = saturate(((b - y) * kUb + (128 << kShift) + kHalf) >> kShift);
        out[2] = saturate(((r - y) * kVr + (128 << kShift) + kHalf) >> kShift);
    };
    return failed(convertColour(anImage, aTarget, toYUV, &yuvRowStart<true>), "RGBtoYUV()");
}

int VnRastrel::YUVtoRGB(VnImage* anImage, VnImage* aTarget) const
{
    const auto toRGB = [](const uchar* in, uchar* out) {
        // Chroma is taken back out of its 128 bias before applying the inverse weights.
        const int y = in[0], u = in[1] - 128, v = in[2] - 128;
        out[0] = saturate(y + ((kRv * v + kHalf) >> kShift));
        out[1] = saturate(y + ((-kGu * u - kGv * v + kHalf) >> kShift));
        out[2] = saturate(y + ((kBu * u + kHalf) >> kShift));
    };
    return failed(convertColour(anImage, aTarget, toRGB, &yuvRowStart<false>), "YUVtoRGB()");
}

// --- Statistics ----------------------------------------------------------------------------------

namespace {

int countHistogram(uint* aCounts, double* aMean, const cv::Mat& anImage, const cv::Mat* aMask, int aBinNum)
{
    // The 256 exact value counts are gathered first and folded into the bins afterwards, so
    // aBinNum never affects the mean.
    std::fill(aCounts, aCounts + aBinNum, 0u);
    uint values[256] = {};
    for (int y = 0; y < anImage.rows; ++y) {
        const uchar* row = anImage.ptr<uchar>(y);
        if (aMask) {
            const uchar* mask = aMask->ptr<uchar>(y);
            for (int x = 0; x < anImage.cols; ++x)
                if (mask[x])
                    ++values[row[x]];
        } else {
            for (int x = 0; x < anImage.cols; ++x)
                ++values[row[x]];
        }
    }
    double sum = 0.0;
    double count = 0.0;
    for (int v = 0; v < 256; ++v) {
        // Values fall into bin v x aBinNum / 256; with 10 bins, 25 goes to bin 0, 26 to bin 1 and
        // 255 to bin 9.
        aCounts[v * aBinNum / 256] += values[v];
        sum += double(v) * values[v];
        count += values[v];
    }
    // The mean is taken over the counted pixels only, and is 0 when the mask selects none.
    if (aMean)
        *aMean = count > 0.0 ? sum / count : 0.0;
    return VnRastrel::StsOk;
}

} // namespace

int VnRastrel::createHistogram(uint* aCounts, double* aMean, const VnImage* anImage, const VnImage* aMask,
                               int aSampleHint, int aBinNum) const
{
    // The hint is accepted but not used; every pixel of the region is counted.
    Q_UNUSED(aSampleHint);
    if (!hasPixels(anImage) || (aMask && !hasPixels(aMask)))
        return failed(StsNullImage, "createHistogram()");
    if (!aCounts || aBinNum < 1 || aBinNum > 256)
        return failed(StsBadArgument, "createHistogram()");
    if (anImage->getChannelNum() != 1 || (aMask && aMask->getChannelNum() != 1))
        return failed(StsChannelMismatch, "createHistogram()");
    // The mask must match the image's region pixel for pixel; any nonzero mask byte selects a
    // pixel.
    if (aMask && aMask->getRoiSize() != anImage->getRoiSize())
        return failed(StsSizeMismatch, "createHistogram()");
    const cv::Mat mask = aMask ? roiMat(*aMask) : cv::Mat();
    return countHistogram(aCounts, aMean, roiMat(*anImage), aMask ? &mask : nullptr, aBinNum);
}

int VnRastrel::createHistogram(uint* aCounts, double* aMean, const VnImage* anImage, const VnSCSequence& anOutline,
                               int aSampleHint, int aBinNum) const
{
    Q_UNUSED(aSampleHint);
    if (!hasPixels(anImage))
        return failed(StsNullImage, "createHistogram()");
    if (!aCounts || aBinNum < 1 || aBinNum > 256)
        return failed(StsBadArgument, "createHistogram()");
    if (anImage->getChannelNum() != 1)
        return failed(StsChannelMismatch, "createHistogram()");
    return failed(guarded([&] {
                      const cv::Mat pixels = roiMat(*anImage);
                      cv::Mat mask = cv::Mat::zeros(pixels.size(), CV_8UC1);
                      // The outline is drawn into a mask the size of the region, so its points are
                      // read relative to the region's origin.
                      rastrel::fillPolygon(mask, anOutline.getPointArray(true), cv::Scalar(255));
                      return countHistogram(aCounts, aMean, pixels, &mask, aBinNum);
                  }),
                  "createHistogram()");
}

int VnRastrel::meanInOutline(double* aMeans, const VnImage* anImage, const VnSCSequence& anOutline) const
{
    if (!hasPixels(anImage))
        return failed(StsNullImage, "meanInOutline()");
    if (!aMeans)
        return failed(StsBadArgument, "meanInOutline()");
    return failed(guarded([&] {
                      const cv::Mat pixels = roiMat(*anImage);
                      cv::Mat mask = cv::Mat::zeros(pixels.size(), CV_8UC1);
                      rastrel::fillPolygon(mask, anOutline.getPointArray(true), cv::Scalar(255));
                      // An empty mask gives zeros.
                      const cv::Scalar mean = cv::mean(pixels, mask);
                      // aMeans must hold one entry per channel of the image.
                      for (int c = 0; c < anImage->getChannelNum(); ++c)
                          aMeans[c] = mean[c];
                      return int(StsOk);
                  }),
                  "meanInOutline()");
}

// --- Curves ----------------------------------------------------------------------------------

QPolygon VnRastrel::divideBezierCurve(const QPolygon& aPoints, int aDivisions, bool aClosed)
{
    // The points come in threes per node: incoming control point, anchor, outgoing control point.
    // Points beyond the last full three are ignored.
    const int nodes = int(aPoints.size() / 3);
    if (nodes == 0)
        return QPolygon();
    // Fewer than one division is treated as one, which leaves only the anchors.
    const int pieces = std::max(aDivisions, 1);
    // Rounds halves toward positive infinity, so -2.5 becomes -2, unlike std::round.
    auto roundHalfUp = [](double aValue) { return int(std::floor(aValue + 0.5)); };
    QPolygon result;
    result.reserve(1 + qsizetype(nodes) * pieces);
    // The result starts at the first anchor; each segment then adds pieces points, the last one
    // being the next anchor.
    result << aPoints[1];
    // A closed curve with more than one node gets an extra segment back to node 0. For example, 2
    // nodes with 4 divisions give 5 points when open and 9 when closed, the last being the first
    // anchor again.
    const int segments = aClosed && nodes > 1 ? nodes : nodes - 1;
    for (int s = 0; s < segments; ++s) {
        const int next = (s + 1) % nodes;
        const QPointF p0 = aPoints[3 * s + 1], p1 = aPoints[3 * s + 2];
        const QPointF p2 = aPoints[3 * next], p3 = aPoints[3 * next + 1];
        for (int k = 1; k <= pieces; ++k) {
            const double t = double(k) / pieces, u = 1.0 - t;
            // The cubic Bernstein form from the anchor, through its outgoing control point and the
            // next node's incoming control point, to the next anchor.
            const QPointF p = u * u * u * p0 + 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t * p3;
            result << QPoint(roundHalfUp(p.x()), roundHalfUp(p.y()));
        }
    }
    return result;
}
