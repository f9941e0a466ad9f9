/*
 * Builds a media description and derives its file path, name and format code from a file on disk.
 * The constructor stores the frame figures directly and passes its path through setMediaFilePath,
 * which fills path, name and format only for an existing regular file and otherwise leaves them as
 * they were, so an unusable path keeps the defaults of empty path and name and FF_OTHER.
 */
#include "VnMediaInfo.h"

#include <QFileInfo>
#include <QHash>

VnMediaInfo::VnMediaInfo() = default;

VnMediaInfo::VnMediaInfo(const QSize& aFrameSize, qint64 aFrameCount, double anFps, int aBitsPerPixel,
                         const QString& aPath, PixelFormat aPixelFormat)
    : theFrameSize(aFrameSize),
      theFrameCount(aFrameCount),
      theFps(anFps),
      theBitsPerPixel(aBitsPerPixel),
      thePixelFormat(aPixelFormat)
{
    setMediaFilePath(aPath);
}

void VnMediaInfo::setMediaFilePath(const QString& aPath)
{
    // An empty path, a missing file or a directory returns here and leaves path, name and format
    // code unchanged.
    if (aPath.isEmpty())
        return;
    QFileInfo info(aPath);
    if (!info.exists() || !info.isFile())
        return;
    theFilePath = info.absoluteFilePath();
    // completeBaseName drops only the last suffix: "clip.take1.avi" gives the name "clip.take1"
    // and the suffix "avi".
    theMediaName = info.completeBaseName();
    setFileFormat(info.suffix());
}

VnMediaInfo::MediaFileFormat VnMediaInfo::setFileFormat(const QString& anExtension)
{
    // Built once on first call; keys are lower case without the dot, and several extensions share
    // one code.
    static const QHash<QString, MediaFileFormat> formats = {
        {"jpg", FF_JPEG}, {"jpeg", FF_JPEG}, {"jp2", FF_JP2},   {"tif", FF_TIFF},   {"tiff", FF_TIFF},
        {"png", FF_PNG},  {"mng", FF_MNG},   {"bmp", FF_BMP},   {"exr", FF_EXR},    {"hdr", FF_HDR},
        {"pbm", FF_PBM},  {"pcd", FF_PCD},   {"pcx", FF_PCX},   {"pct", FF_PICT},   {"pict", FF_PICT},
        {"pic", FF_PICT}, {"ppm", FF_PPM},   {"psd", FF_PSD},   {"ras", FF_RAS},    {"raw", FF_RAW},
        {"cr2", FF_RAW},  {"sgi", FF_SGI},   {"rgb", FF_SGI},   {"tga", FF_TARGA},  {"targa", FF_TARGA},
        {"avi", FF_AVI},  {"mpg", FF_MPG},   {"mov", FF_MOV},
    };
    QString ext = anExtension.toLower();
    // So ".PNG" and "png" both become "png" and map to FF_PNG.
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    // An unknown or empty extension gives FF_OTHER, which is neither an image nor a movie.
    theFileFormat = formats.value(ext, FF_OTHER);
    return theFileFormat;
}

bool VnMediaInfo::isMediaFileExists() const
{
    return !theFilePath.isEmpty() && QFileInfo::exists(theFilePath);
}
