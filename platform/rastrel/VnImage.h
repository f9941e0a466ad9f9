#pragma once

#include "VnAppError.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

// The image buffer in which every frame travels: 8-bit pixels with 1, 3 or 4 interleaved
// channels, rows top-down with a fixed step (bytes per row), and a region of interest.
//
// Byte order is a convention of the user, not of the image: document images hold blue,
// green, red (as FreeImage loads them), frames inside the filter pipeline red, green, blue.
// getQImage() reads three channels as blue, green, red and four as blue, green, red, alpha.
//
// The image always owns its pixels (its own buffer, or one it took over with adoptPixels); copies
// are deep and independent. The region of interest
// is a rectangle inside the image, in image coordinates; every VnRastrel operation sees only
// that region. It is the whole image after construction and after any change of size.
class VnImage
{
public:
    // The longest side an image can have; larger sizes give null images.
    static constexpr int MaxSide = 1 << 16;

    VnImage();
    // Allocates aWidth x aHeight pixels of aChannelNum channels with rows aligned to
    // anAlignment bytes. With aData, copies the pixels from it, whose rows are aligned the
    // same way; without, the content is unspecified. Invalid arguments give a null image.
    VnImage(int aWidth, int aHeight, int aChannelNum, const uchar* aData = nullptr, uint anAlignment = 4);
    VnImage(const VnImage& anOther);
    VnImage& operator=(const VnImage& anOther);
    VnImage(VnImage&& anOther) noexcept;
    VnImage& operator=(VnImage&& anOther) noexcept;
    ~VnImage();

    // Like the constructor. The buffer is reused when its byte size does not change, and the region
    // of interest survives when width and height stay the same (a viewport stays on a live
    // stream). False, with the image unchanged, for invalid arguments.
    bool setImage(int aWidth, int aHeight, int aChannelNum, const uchar* aData, uint anAlignment = 4);
    // Takes over aHeight rows of aStep bytes at aData, top-down, that another library allocated,
    // without copying them: a decoded picture becomes an image without a second buffer of its size.
    // aRelease(anOwner) frees them once the image no longer needs them (reset, a change of size,
    // destruction); until then they are the image's alone. False, with the image unchanged and
    // aRelease not called, for invalid arguments.
    bool adoptPixels(int aWidth, int aHeight, int aChannelNum, int aStep, uchar* aData, void (*aRelease)(void*),
                     void* anOwner);
    // Copies getStep() x getHeight() bytes of a raw buffer into the pixels, keeping the
    // geometry. False when the image holds no pixels or aSize is shorter than that.
    bool setImage(uint aSize, const uchar* aData);
    // From 16-bit components, rows aligned to 4 bytes unless aDataStep gives the bytes from one
    // row to the next. The values are brought to 8 bits by the number of bits they use:
    // aSignificantBits when given (8 to 16), otherwise the bits needed by the largest value, at
    // least 8, so that 12-bit camera data fills the range.
    bool setImage16(int aWidth, int aHeight, int aChannelNum, const ushort* aData, int aSignificantBits = 0,
                    int aDataStep = 0);
    // From floats: aMin maps to 0 and aMax to 255, rounded and clamped; an empty range
    // (aMax <= aMin) gives 0 everywhere. aFloatStep is the float rows' step in bytes, 0 for
    // rows of exactly aWidth x aChannelNum floats. Rows of the image are aligned to 4 bytes.
    bool setImage32f(int aWidth, int aHeight, int aChannelNum, const float* aData, float aMin, float aMax,
                     int aFloatStep = 0);

    // Copies the pixel rows as held (getStep() bytes each, padding included) into aBuffer.
    // False when the image holds no pixels or aSize is below getStep() x getHeight().
    bool getBufferCopy(uchar* aBuffer, uint aSize) const;
    // The pixels as floats, 0 giving aMin and 255 giving aMax; aFloatStep as in setImage32f.
    bool getBufferCopy32f(float* aBuffer, float aMin, float aMax, int aFloatStep = 0) const;

    // Frees the pixels; the image becomes null.
    void reset();
    bool isNull() const { return theData == nullptr; }

    int getWidth() const { return theWidth; }
    int getHeight() const { return theHeight; }
    int getChannelNum() const { return theChannelNum; }
    int getStep() const { return theStep; }
    uchar* getData() { return theData; }
    const uchar* getData() const { return theData; }

    // The region of interest. A null rectangle selects the whole image; any other is clipped
    // to the image (and may become empty). setQRoi returns false when clipping was needed.
    bool setQRoi(const QRect& aRect);
    bool setInnerRoi(int aX, int aY, int aWidth, int aHeight);
    QRect getQRoi() const { return theRoi; }
    QSize getRoiSize() const { return theRoi.size(); }
    bool isRoiWhole() const;

    // The first three channels of pixel (aX, aY) in image coordinates, averaged over the
    // aSize x aSize square around it (clipped to the image; below 2, the pixel alone). A grey
    // image gives its value three times. False, with the bytes untouched, outside the image.
    bool getDataAt(int aX, int aY, uchar& aC0, uchar& aC1, uchar& aC2, int aSize) const;

    // Sets the first three channels of every pixel in the region of interest (or of the whole
    // image with aWholeImage) to aC0, aC1, aC2 in memory order; a grey image takes aC0. A
    // fourth channel keeps its values. Values are clamped to 0..255.
    bool fillColor(int aC0, int aC1, int aC2, bool aWholeImage);

    // A deep copy of aRect (image coordinates, clipped; the null rectangle is the whole image,
    // whatever the region of interest) as grey, BGR888 or ARGB32 by the channel count.
    QImage getQImage(const QRect& aRect = QRect()) const;

    // Exchanges channels 0 and 2 of the whole image in place; grey images stay as they are.
    bool swapRB();
    // In place to three channels: grayToRGB only from one channel (three is left as it is),
    // convertToRGB from one or four. The record tells what failed.
    VnAppError grayToRGB();
    VnAppError convertToRGB();

    // FreeImage's format for a file name (by its extension), as the FREE_IMAGE_FORMAT value;
    // FIF_UNKNOWN (-1) when FreeImage does not know it.
    static int findImageFormat(const QString& aPath);
    // The image memory pool, shared by all images: up to aBytes of released pixel buffers
    // are kept for reuse.
    static void setUseMemPool(bool aUse, qint64 aBytes);

    // Row step for a width, channel count and alignment; 0 when they are invalid.
    static int stepFor(int aWidth, int aChannelNum, uint anAlignment);

private:
    // Gives the image a buffer for the geometry (reusing the current one when it is as
    // large); the pixel content is unspecified.
    bool allocate(int aWidth, int aHeight, int aChannelNum, int aStep);
    void releaseBuffer();
    VnAppError toThreeChannels(const char* anOperation, bool aFromAlpha);

    int theWidth = 0;
    int theHeight = 0;
    int theChannelNum = 0;
    int theStep = 0;
    uchar* theData = nullptr;
    size_t theBufferSize = 0;
    // Frees an adopted buffer (with its owner); null for a buffer of the memory pool.
    void (*theRelease)(void*) = nullptr;
    void* theOwner = nullptr;
    QRect theRoi;
};
