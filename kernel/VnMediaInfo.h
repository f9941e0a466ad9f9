/*
 * Describes the open media: its frame size, count and rate, bits per pixel, file path and name, a
 * format code and a four-character pixel code. isImage and isMovie judge only the format code's
 * range, and that code comes either from a file extension through setMediaFilePath and the string
 * setFileFormat, or is set directly. A default description is one 1x1 frame at 1 fps, 24 bits, no
 * file, FF_OTHER and RGB2.
 */
#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

// Description of the open media: a still image, a clip or another file.
class VnMediaInfo
{
public:
    // File format codes: below 50 a still image, 50 to 99 a clip, 100 anything else.
    enum MediaFileFormat : int
    {
        FF_JPEG = 1,
        FF_JP2 = 2,
        FF_TIFF = 3,
        FF_PNG = 4,
        FF_MNG = 5,
        FF_BMP = 6,
        FF_EXR = 7,
        FF_HDR = 8,
        FF_PBM = 9,
        FF_PCD = 10,
        FF_PCX = 11,
        FF_PICT = 12,
        FF_PPM = 13,
        FF_PSD = 14,
        FF_RAS = 15,
        FF_RAW = 16,
        // The codes need not be consecutive (17 and 19 are skipped); only the ranges matter to
        // isImage and isMovie.
        FF_SGI = 18,
        FF_TARGA = 20,
        FF_AVI = 51,
        FF_MPG = 52,
        FF_MOV = 53,
        // 100 is the first value that both isImage and isMovie reject.
        FF_OTHER = 100
    };

    // A four-character code of the pixel layout, first character in the lowest byte.
    using PixelFormat = quint32;
    // Packs 'R' 0x52 into bits 0 to 7, 'G' 0x47 into 8 to 15, 'B' 0x42 into 16 to 23 and '2' 0x32
    // into 24 to 31: 0x32424752.
    static constexpr PixelFormat PF_RGB2 = quint32('R') | quint32('G') << 8 | quint32('B') << 16 | quint32('2') << 24;

    VnMediaInfo();
    VnMediaInfo(const QSize& aFrameSize, qint64 aFrameCount, double anFps, int aBitsPerPixel, const QString& aPath,
                PixelFormat aPixelFormat);

    void setMediaFilePath(const QString& aPath);
    // Looks the extension up, stores the code and returns it; the overload below stores a code
    // without any lookup.
    MediaFileFormat setFileFormat(const QString& anExtension);
    void setFileFormat(MediaFileFormat aFormat) { theFileFormat = aFormat; }
    MediaFileFormat getFileFormat() const { return theFileFormat; }

    // FF_TIFF 3 is an image, FF_AVI 51 a movie, FF_OTHER 100 neither.
    bool isImage() const { return theFileFormat < 50; }
    bool isMovie() const { return theFileFormat >= 50 && theFileFormat < 100; }
    bool isMediaFileExists() const;

    QSize getFrameSize() const { return theFrameSize; }
    qint64 getFrameCount() const { return theFrameCount; }
    void setFrameCount(qint64 aCount) { theFrameCount = aCount; }
    double getFps() const { return theFps; }
    int getBPP() const { return theBitsPerPixel; }
    void setBPP(int aBits) { theBitsPerPixel = aBits; }
    const QString& getMediaFilePath() const { return theFilePath; }
    const QString& getMediaName() const { return theMediaName; }
    void setMediaName(const QString& aName) { theMediaName = aName; }
    PixelFormat getPixelFormat() const { return thePixelFormat; }
    void setPixelFormat(const PixelFormat& aFormat) { thePixelFormat = aFormat; }

private:
    // One 1x1 frame, so a size is never empty before real media is described.
    QSize theFrameSize{1, 1};
    qint64 theFrameCount = 0;
    double theFps = 1.0;
    int theBitsPerPixel = 24;
    QString theFilePath;
    QString theMediaName;
    MediaFileFormat theFileFormat = FF_OTHER;
    PixelFormat thePixelFormat = PF_RGB2;
};
