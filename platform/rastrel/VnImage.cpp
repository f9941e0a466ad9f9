/*
 * Holds 8-bit images of 1, 3 or 4 channels whose rows are padded to a byte step, plus a region of
 * interest kept inside the image. Buffers come from VnImageMemPool, or are adopted from outside
 * together with a release callback; releaseBuffer returns each buffer to whichever source it came
 * from. allocate is the one place that sizes the buffer, and it reuses the current buffer when the
 * byte count is unchanged. The setImage variants fill pixels from bytes, 16-bit or float input,
 * getBufferCopy variants export them, and the colour operations run OpenCV on header views from
 * the rastrel helpers.
 */
#include "VnImage.h"

#include "RastrelDetail.h"
#include "VnImageMemPool.h"

#include <QFile>

#include <FreeImage.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

bool validChannels(int aChannelNum)
{
    return aChannelNum == 1 || aChannelNum == 3 || aChannelNum == 4;
}

uchar clampByte(int aValue)
{
    return uchar(std::clamp(aValue, 0, 255));
}

VnAppError imageError(const char* anOperation, const QString& aMessage)
{
    return VnAppError(VnAppError::CatGeneral, 0, 0, nullptr, QString::fromLatin1(anOperation), "VnImage", aMessage);
}

} // namespace

int VnImage::stepFor(int aWidth, int aChannelNum, uint anAlignment)
{
    // Returns 0 for any invalid request. The alignment must be a power of two no larger than 64.
    // For example, width 10 with 3 channels at alignment 4 gives a 30-byte row rounded up to 32.
    if (aWidth <= 0 || aWidth > MaxSide || !validChannels(aChannelNum) || anAlignment == 0 || anAlignment > 64 ||
        !std::has_single_bit(anAlignment))
        return 0;
    const int row = aWidth * aChannelNum;
    const int align = int(anAlignment);
    return (row + align - 1) / align * align;
}

VnImage::VnImage() = default;

VnImage::VnImage(int aWidth, int aHeight, int aChannelNum, const uchar* aData, uint anAlignment)
{
    setImage(aWidth, aHeight, aChannelNum, aData, anAlignment);
}

// Delegates to copy assignment, which sizes this image with the source's own step.
VnImage::VnImage(const VnImage& anOther)
{
    *this = anOther;
}

VnImage& VnImage::operator=(const VnImage& anOther)
{
    if (this == &anOther)
        return *this;
    // Copying an empty image empties this one rather than failing.
    if (anOther.isNull()) {
        reset();
        return *this;
    }
    // The step is kept so the whole buffer, padding included, copies in one memcpy. If allocation
    // fails, allocate has changed nothing and this image keeps its former contents.
    if (!allocate(anOther.theWidth, anOther.theHeight, anOther.theChannelNum, anOther.theStep))
        return *this;
    std::memcpy(theData, anOther.theData, size_t(theStep) * size_t(theHeight));
    // Copied after allocate, because allocate resets the region when the dimensions change.
    theRoi = anOther.theRoi;
    return *this;
}

VnImage::VnImage(VnImage&& anOther) noexcept
{
    *this = std::move(anOther);
}

VnImage& VnImage::operator=(VnImage&& anOther) noexcept
{
    if (this != &anOther) {
        // The old buffer goes back to its source first. The moved-from image ends with no buffer,
        // no callback and no region, like a default image.
        releaseBuffer();
        theWidth = std::exchange(anOther.theWidth, 0);
        theHeight = std::exchange(anOther.theHeight, 0);
        theChannelNum = std::exchange(anOther.theChannelNum, 0);
        theStep = std::exchange(anOther.theStep, 0);
        theData = std::exchange(anOther.theData, nullptr);
        theBufferSize = std::exchange(anOther.theBufferSize, 0);
        theRelease = std::exchange(anOther.theRelease, nullptr);
        theOwner = std::exchange(anOther.theOwner, nullptr);
        theRoi = std::exchange(anOther.theRoi, QRect());
    }
    return *this;
}

VnImage::~VnImage()
{
    releaseBuffer();
}

void VnImage::releaseBuffer()
{
    // Adopted pixels are handed back through their callback with the owner pointer. All other
    // buffers return to the pool with the size they were acquired at.
    if (theRelease)
        theRelease(theOwner);
    else
        VnImageMemPool::instance().release(theData, theBufferSize);
    theData = nullptr;
    theBufferSize = 0;
    theRelease = nullptr;
    theOwner = nullptr;
}

bool VnImage::adoptPixels(int aWidth, int aHeight, int aChannelNum, int aStep, uchar* aData, void (*aRelease)(void*),
                          void* anOwner)
{
    // Width and channel count are validated through stepFor at alignment 1. The caller's step may
    // be wider than the packed row but not narrower.
    if (!aData || !aRelease || stepFor(aWidth, aChannelNum, 1) == 0 || aHeight <= 0 || aHeight > MaxSide ||
        aStep < aWidth * aChannelNum)
        return false;
    releaseBuffer();
    theData = aData;
    // The recorded size comes from the caller's step, so a later allocate of the same byte count
    // reuses these pixels and keeps their release callback.
    theBufferSize = size_t(aStep) * size_t(aHeight);
    theRelease = aRelease;
    theOwner = anOwner;
    theWidth = aWidth;
    theHeight = aHeight;
    theChannelNum = aChannelNum;
    theStep = aStep;
    theRoi = QRect(0, 0, aWidth, aHeight);
    return true;
}

bool VnImage::allocate(int aWidth, int aHeight, int aChannelNum, int aStep)
{
    if (aWidth <= 0 || aHeight <= 0 || aHeight > MaxSide || aStep < aWidth * aChannelNum)
        return false;
    const size_t size = size_t(aStep) * size_t(aHeight);
    // Reuse depends only on the byte count. For example, 100×10×3 at step 300 and 300×10×1 at step
    // 300 both take 3000 bytes, so the same buffer is kept.
    if (size != theBufferSize || !theData) {
        // The new buffer is acquired before the old one is released, so a failed acquire leaves
        // the image untouched.
        uchar* buffer = VnImageMemPool::instance().acquire(size);
        if (!buffer)
            return false;
        releaseBuffer();
        theData = buffer;
        theBufferSize = size;
    }
    // Keeping the dimensions keeps the region of interest; new dimensions reset it to the whole
    // image.
    if (aWidth != theWidth || aHeight != theHeight)
        theRoi = QRect(0, 0, aWidth, aHeight);
    theWidth = aWidth;
    theHeight = aHeight;
    theChannelNum = aChannelNum;
    theStep = aStep;
    return true;
}

void VnImage::reset()
{
    releaseBuffer();
    theWidth = theHeight = theChannelNum = theStep = 0;
    theRoi = QRect();
}

bool VnImage::setImage(int aWidth, int aHeight, int aChannelNum, const uchar* aData, uint anAlignment)
{
    const int step = stepFor(aWidth, aChannelNum, anAlignment);
    if (step == 0 || aHeight <= 0)
        return false;
    // The source lies inside this image's own buffer, which allocate might release or reuse while
    // it copies.
    if (aData && theData && aData >= theData && aData < theData + theBufferSize) {
        // Our own pixels as the source: copy them out before the buffer can change.
        VnImage copy(aWidth, aHeight, aChannelNum, aData, anAlignment);
        if (copy.isNull())
            return false;
        const QRect roi = theRoi;
        const bool sameSize = aWidth == theWidth && aHeight == theHeight;
        *this = std::move(copy);
        // The old region survives only when the dimensions match, as it would through allocate.
        if (sameSize)
            theRoi = roi;
        return true;
    }
    if (!allocate(aWidth, aHeight, aChannelNum, step))
        return false;
    // With no source the pixels are left as the buffer held them.
    if (aData)
        std::memcpy(theData, aData, size_t(step) * size_t(aHeight));
    return true;
}

bool VnImage::setImage(uint aSize, const uchar* aData)
{
    // Overwrites the raw buffer, padding included, in the current shape. memmove tolerates a
    // source inside this same buffer.
    const size_t size = size_t(theStep) * size_t(theHeight);
    if (isNull() || !aData || size_t(aSize) < size)
        return false;
    std::memmove(theData, aData, size);
    return true;
}

bool VnImage::setImage16(int aWidth, int aHeight, int aChannelNum, const ushort* aData, int aSignificantBits,
                         int aDataStep)
{
    const int step = stepFor(aWidth, aChannelNum, 4);
    const int values = aWidth * aChannelNum;
    if (step == 0 || aHeight <= 0 || !aData ||
        (aSignificantBits != 0 && (aSignificantBits < 8 || aSignificantBits > 16)) ||
        (aDataStep != 0 && (aDataStep < values * 2 || aDataStep % 2 != 0)))
        return false;
    // In components; rows aligned to 4 bytes hold an even number of them.
    const int sourceStep = aDataStep != 0 ? aDataStep / 2 : (values + 1) / 2 * 2;
    int bits = aSignificantBits;
    // With no bit count given, the largest sample decides it, with a floor of 8. For example, a
    // largest value of 4095 gives 12 bits, a shift of 4, and 4095 maps to 255.
    if (bits == 0) {
        ushort largest = 0;
        for (int y = 0; y < aHeight; ++y) {
            const ushort* row = aData + std::ptrdiff_t(y) * sourceStep;
            for (int i = 0; i < values; ++i)
                largest = std::max(largest, row[i]);
        }
        bits = std::max(8, int(std::bit_width(unsigned(largest))));
    }
    if (!allocate(aWidth, aHeight, aChannelNum, step))
        return false;
    const int shift = bits - 8;
    for (int y = 0; y < aHeight; ++y) {
        const ushort* source = aData + std::ptrdiff_t(y) * sourceStep;
        uchar* target = theData + std::ptrdiff_t(y) * theStep;
        for (int i = 0; i < values; ++i)
            target[i] = uchar(std::min(unsigned(source[i]) >> shift, 255u));
    }
    return true;
}

bool VnImage::setImage32f(int aWidth, int aHeight, int aChannelNum, const float* aData, float aMin, float aMax,
                          int aFloatStep)
{
    const int step = stepFor(aWidth, aChannelNum, 4);
    const int values = aWidth * aChannelNum;
    // The float step is in bytes and must hold whole floats, at least one packed row.
    const int floatStep = aFloatStep == 0 ? values * int(sizeof(float)) : aFloatStep;
    if (step == 0 || aHeight <= 0 || !aData || floatStep < values * int(sizeof(float)) ||
        floatStep % int(sizeof(float)) != 0)
        return false;
    if (!allocate(aWidth, aHeight, aChannelNum, step))
        return false;
    // A range where max is not above min, or that holds NaN, counts as empty and yields black
    // rows.
    const bool empty = !(aMax > aMin);
    const float scale = empty ? 0.0f : 255.0f / (aMax - aMin);
    for (int y = 0; y < aHeight; ++y) {
        const float* source = aData + std::ptrdiff_t(y) * (floatStep / int(sizeof(float)));
        uchar* target = theData + std::ptrdiff_t(y) * theStep;
        if (empty) {
            std::memset(target, 0, size_t(values));
            continue;
        }
        for (int i = 0; i < values; ++i) {
            // Adding 0.5 before truncating rounds positive values to nearest. For example, with
            // min 0 and max 1, a value of 0.5 gives 127.5 + 0.5 = 128.
            const float v = (source[i] - aMin) * scale + 0.5f;
            // Also turns NaN into 0.
            target[i] = v >= 255.0f ? uchar(255) : (v > 0.0f ? uchar(v) : uchar(0));
        }
    }
    return true;
}

bool VnImage::getBufferCopy(uchar* aBuffer, uint aSize) const
{
    // The caller's buffer must hold the whole padded buffer, step × height bytes, which is copied
    // as it is.
    const size_t size = size_t(theStep) * size_t(theHeight);
    if (isNull() || !aBuffer || size_t(aSize) < size)
        return false;
    std::memcpy(aBuffer, theData, size);
    return true;
}

bool VnImage::getBufferCopy32f(float* aBuffer, float aMin, float aMax, int aFloatStep) const
{
    const int values = theWidth * theChannelNum;
    const int floatStep = aFloatStep == 0 ? values * int(sizeof(float)) : aFloatStep;
    if (isNull() || !aBuffer || floatStep < values * int(sizeof(float)) || floatStep % int(sizeof(float)) != 0)
        return false;
    // The byte values themselves: a plain conversion the compiler vectorises, exactly what the
    // table below gives for this range (deconvolution asks for it on every frame).
    if (aMin == 0.0f && aMax == 255.0f) {
        for (int y = 0; y < theHeight; ++y) {
            const uchar* source = theData + std::ptrdiff_t(y) * theStep;
            float* target = aBuffer + std::ptrdiff_t(y) * (floatStep / int(sizeof(float)));
            for (int i = 0; i < values; ++i)
                target[i] = float(source[i]);
        }
        return true;
    }
    float table[256];
    // A linear map from 0 to aMin and from 255 to aMax. For example, with -1..1, byte 128 maps to
    // about 0.0039.
    for (int v = 0; v < 256; ++v)
        table[v] = aMin + (aMax - aMin) * float(v) / 255.0f;
    for (int y = 0; y < theHeight; ++y) {
        const uchar* source = theData + std::ptrdiff_t(y) * theStep;
        float* target = aBuffer + std::ptrdiff_t(y) * (floatStep / int(sizeof(float)));
        for (int i = 0; i < values; ++i)
            target[i] = table[source[i]];
    }
    return true;
}

bool VnImage::setQRoi(const QRect& aRect)
{
    const QRect whole(0, 0, theWidth, theHeight);
    // A null rectangle selects the whole image.
    if (aRect.isNull()) {
        theRoi = whole;
        return true;
    }
    const QRect clipped = aRect.intersected(whole);
    // An empty intersection keeps its place (clamped into the image) so that callers that
    // read the origin back stay in range.
    if (clipped.isEmpty())
        theRoi = QRect(std::clamp(aRect.x(), 0, theWidth), std::clamp(aRect.y(), 0, theHeight), 0, 0);
    else
        theRoi = clipped;
    // True only when the requested rectangle lay wholly inside the image. For example, on a 10×10
    // image, (8,8,4,4) becomes (8,8,2,2) and returns false; (20,5,3,3) becomes an empty region at
    // (10,5).
    return clipped == aRect;
}

bool VnImage::setInnerRoi(int aX, int aY, int aWidth, int aHeight)
{
    // A non-positive size gives an empty region at the clamped origin and reports failure.
    if (aWidth <= 0 || aHeight <= 0) {
        theRoi = QRect(std::clamp(aX, 0, theWidth), std::clamp(aY, 0, theHeight), 0, 0);
        return false;
    }
    return setQRoi(QRect(aX, aY, aWidth, aHeight));
}

bool VnImage::isRoiWhole() const
{
    return theRoi == QRect(0, 0, theWidth, theHeight);
}

bool VnImage::getDataAt(int aX, int aY, uchar& aC0, uchar& aC1, uchar& aC2, int aSize) const
{
    if (isNull() || aX < 0 || aY < 0 || aX >= theWidth || aY >= theHeight)
        return false;
    // A square of aSize pixels around the point; an even size reaches one pixel further right and
    // down. For example, size 4 at x = 10 covers 8..11. The square is clipped at the image edges,
    // and only the pixels inside are averaged.
    const int size = std::max(aSize, 1);
    const int x0 = std::max(aX - size / 2, 0);
    const int y0 = std::max(aY - size / 2, 0);
    const int x1 = std::min(aX - size / 2 + size, theWidth);
    const int y1 = std::min(aY - size / 2 + size, theHeight);
    unsigned sum[3] = {0, 0, 0};
    const int used = std::min(theChannelNum, 3);
    for (int y = y0; y < y1; ++y) {
        const uchar* pixel = theData + std::ptrdiff_t(y) * theStep + std::ptrdiff_t(x0) * theChannelNum;
        for (int x = x0; x < x1; ++x, pixel += theChannelNum)
            for (int c = 0; c < used; ++c)
                sum[c] += pixel[c];
    }
    // At least 1, because the point itself lies inside the image.
    const unsigned count = unsigned((x1 - x0) * (y1 - y0));
    uchar mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = uchar((sum[std::min(c, used - 1)] + count / 2) / count);
    aC0 = mean[0];
    aC1 = mean[1];
    aC2 = mean[2];
    return true;
}

bool VnImage::fillColor(int aC0, int aC1, int aC2, bool aWholeImage)
{
    if (isNull())
        return false;
    // Either the whole image or the current region; an empty region fills nothing and still
    // succeeds.
    const QRect area = aWholeImage ? QRect(0, 0, theWidth, theHeight) : theRoi;
    if (area.isEmpty())
        return true;
    const uchar colour[3] = {clampByte(aC0), clampByte(aC1), clampByte(aC2)};
    const int used = std::min(theChannelNum, 3);
    uchar* first = theData + std::ptrdiff_t(area.y()) * theStep + std::ptrdiff_t(area.x()) * theChannelNum;
    const size_t rowBytes = size_t(area.width()) * size_t(theChannelNum);
    if (theChannelNum == 4) {
        // Whole pixels at a time, the fourth byte kept through a mask: a loop the compiler widens.
        const uchar bits[4] = {colour[0], colour[1], colour[2], 0};
        const uchar keep[4] = {0, 0, 0, 0xFF};
        quint32 colourBits = 0, alphaMask = 0;
        std::memcpy(&colourBits, bits, 4);
        std::memcpy(&alphaMask, keep, 4);
        for (int y = 0; y < area.height(); ++y) {
            uchar* row = first + std::ptrdiff_t(y) * theStep;
            for (int x = 0; x < area.width(); ++x) {
                quint32 pixel;
                std::memcpy(&pixel, row + 4 * x, 4);
                pixel = (pixel & alphaMask) | colourBits;
                std::memcpy(row + 4 * x, &pixel, 4);
            }
        }
        return true;
    }
    // One row is built, the others copied from it.
    if (theChannelNum == 1) {
        std::memset(first, colour[0], rowBytes);
    } else {
        for (uchar* pixel = first; pixel < first + rowBytes; pixel += theChannelNum)
            for (int c = 0; c < used; ++c)
                pixel[c] = colour[c];
    }
    // Each later row copies only its pixel bytes from the first row, never the padding.
    for (int y = 1; y < area.height(); ++y)
        std::memcpy(first + std::ptrdiff_t(y) * theStep, first, rowBytes);
    return true;
}

QImage VnImage::getQImage(const QRect& aRect) const
{
    if (isNull())
        return QImage();
    const QRect whole(0, 0, theWidth, theHeight);
    const QRect area = aRect.isNull() ? whole : aRect.intersected(whole);
    if (area.isEmpty())
        return QImage();
    // Byte order B,G,R,A in memory is what Format_ARGB32 uses on little-endian machines, so rows
    // copy unchanged there.
    QImage::Format format = QImage::Format_Grayscale8;
    if (theChannelNum == 3)
        format = QImage::Format_BGR888;
    else if (theChannelNum == 4)
        format = QImage::Format_ARGB32;
    QImage result(area.width(), area.height(), format);
    if (result.isNull())
        return result;
    const size_t rowBytes = size_t(area.width()) * size_t(theChannelNum);
    for (int y = 0; y < area.height(); ++y) {
        const uchar* source =
            theData + std::ptrdiff_t(area.y() + y) * theStep + std::ptrdiff_t(area.x()) * theChannelNum;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // Only the pixel bytes are copied; QImage pads its scan lines by its own rule.
        std::memcpy(result.scanLine(y), source, rowBytes);
#else
        // On big-endian machines four-channel pixels are rebuilt as QRgb from their B, G, R, A
        // bytes.
        if (theChannelNum == 4) {
            QRgb* target = reinterpret_cast<QRgb*>(result.scanLine(y));
            for (int x = 0; x < area.width(); ++x, source += 4)
                target[x] = qRgba(source[2], source[1], source[0], source[3]);
        } else {
            std::memcpy(result.scanLine(y), source, rowBytes);
        }
#endif
    }
    return result;
}

bool VnImage::swapRB()
{
    if (isNull())
        return false;
    // One channel has nothing to exchange, so it counts as success.
    if (theChannelNum < 3)
        return true;
    cv::Mat pixels = rastrel::wholeMat(*this);
    // Source and target are the same pixels; swapRBRows is written to work in place.
    return rastrel::swapRBRows(pixels, pixels) == VnRastrel::StsOk;
}

VnAppError VnImage::toThreeChannels(const char* anOperation, bool aFromAlpha)
{
    if (isNull())
        return imageError(anOperation, "The image holds no pixels.");
    if (theChannelNum == 3)
        return VnAppError();
    // Four-channel input is converted only when dropping the fourth channel was asked for.
    if (theChannelNum == 4 && !aFromAlpha)
        return imageError(anOperation, "The image is not a grey image.");
    VnImage converted(theWidth, theHeight, 3);
    if (converted.isNull())
        return imageError(anOperation, "Out of memory.");
    try {
        cv::Mat target = rastrel::wholeMat(converted);
        // The target header already has the right size and type, so cvtColor writes straight into
        // the converted image's buffer.
        cv::cvtColor(rastrel::wholeMat(*this), target, theChannelNum == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
    } catch (const cv::Exception& anException) {
        return imageError(anOperation, QString::fromStdString(anException.msg));
    }
    // The dimensions are unchanged, so the region carries over.
    converted.theRoi = theRoi;
    *this = std::move(converted);
    return VnAppError();
}

VnAppError VnImage::grayToRGB()
{
    return toThreeChannels("grayToRGB()", false);
}

VnAppError VnImage::convertToRGB()
{
    return toThreeChannels("convertToRGB()", true);
}

int VnImage::findImageFormat(const QString& aPath)
{
    if (aPath.isEmpty())
        return FIF_UNKNOWN;
    // The name is passed in the local 8-bit file-name encoding; FreeImage judges the format from
    // the file name alone.
    return int(FreeImage_GetFIFFromFilename(QFile::encodeName(aPath).constData()));
}

void VnImage::setUseMemPool(bool aUse, qint64 aBytes)
{
    // The pool is shared by the whole process, so this setting affects every image that acquires
    // or releases a buffer afterwards.
    VnImageMemPool::instance().setEnabled(aUse, aBytes);
}
