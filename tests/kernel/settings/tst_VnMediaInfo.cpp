/*
 * Checks the media descriptor and the calibration record. A table ties file extensions to format
 * codes, and each code decides whether the descriptor counts as an image or a movie. Further tests
 * pin the defaults of an empty descriptor and show that only a path naming an existing file is
 * taken on. The last test covers the default and the value equality of the calibration record.
 */
#include "TestSupport.h"
#include "VnCalibData.h"
#include "VnMediaInfo.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(MediaInfo, FileFormatFromExtension)
{
    // One row per extension: the text handed to setFileFormat and the code expected back.
    struct Case {
        const char* ext;
        int code;
    } cases[] = {
        {"jpg", 1},  {"JPEG", 1}, {".jp2", 2},  {".TIFF", 3}, {"tif", 3},  {"png", 4},   {"mng", 5},   {"bmp", 6},
        {"exr", 7},  {"hdr", 8},  {"pbm", 9},   {"pcd", 10},  {"pcx", 11}, {"pct", 12},  {"pict", 12}, {"pic", 12},
        {"ppm", 13}, {"psd", 14}, {"ras", 15},  {"raw", 16},  {"CR2", 16}, {"sgi", 18},  {"rgb", 18},  {"tga", 20},
        {"targa", 20}, {"Avi", 51}, {"mpg", 52}, {"mov", 53}, {"mkv", 100}, {"", 100},    {"..jpg", 100}, {"gif", 100},
    };
    // Codes below 50 are images, 50 to 99 are movies and 100 is neither. Letter case and one
    // leading dot are ignored, so "JPEG" and ".TIFF" map like "jpg" and "tif". An empty string,
    // "..jpg" and an extension with no mapping all give 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        VnMediaInfo info;
        // setFileFormat returns the code it stored, so the getter must agree with it.
        EXPECT_EQ(info.setFileFormat(QString::fromLatin1(c.ext)), c.code);
        EXPECT_EQ(info.getFileFormat(), c.code);
        EXPECT_EQ(info.isImage(), c.code < 50);
        EXPECT_EQ(info.isMovie(), c.code >= 50 && c.code < 100);
    }
}

TEST(MediaInfo, DefaultsDescribeNoMedia)
{
    VnMediaInfo info;
    // With no media, size, rate and depth keep small defaults, and format 100 makes both isImage
    // and isMovie false.
    EXPECT_EQ(info.getFrameSize(), QSize(1, 1));
    EXPECT_EQ(info.getFrameCount(), 0);
    EXPECT_DOUBLE_EQ(info.getFps(), 1.0);
    EXPECT_EQ(info.getBPP(), 24);
    EXPECT_TRUE(info.getMediaFilePath().isNull());
    EXPECT_EQ(info.getFileFormat(), 100);
    EXPECT_EQ(info.getPixelFormat(), VnMediaInfo::PF_RGB2);
    EXPECT_FALSE(info.isImage());
    EXPECT_FALSE(info.isMovie());
    EXPECT_FALSE(info.isMediaFileExists());
    // A format below 1 set by hand still counts as an image.
    info.setFileFormat(VnMediaInfo::MediaFileFormat(0));
    EXPECT_TRUE(info.isImage());
}

TEST(MediaInfo, FilePathOnlyForExistingFiles)
{
    // The name has two dots; the format comes from the last suffix ("AVI", code 51) and the media
    // name keeps everything before it.
    const QString path = QDir(TestSupport::home()).filePath("work/clip.take1.AVI");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    VnMediaInfo clip(QSize(640, 480), 250, 25.0, 24, path, VnMediaInfo::PF_RGB2);
    // The stored path is made absolute, whatever form was passed in.
    EXPECT_EQ(clip.getMediaFilePath(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(clip.getMediaName(), "clip.take1");
    EXPECT_EQ(clip.getFileFormat(), 51);
    EXPECT_TRUE(clip.isMovie());
    EXPECT_TRUE(clip.isMediaFileExists());
    EXPECT_EQ(clip.getFrameCount(), 250);

    // A path that names no file changes nothing.
    clip.setMediaFilePath(QDir(TestSupport::home()).filePath("missing.png"));
    EXPECT_EQ(clip.getFileFormat(), 51);
    EXPECT_EQ(clip.getMediaName(), "clip.take1");
    // An empty path is ignored like a missing one.
    clip.setMediaFilePath(QString());
    EXPECT_EQ(clip.getFileFormat(), 51);

    // Built with no path or a missing file, the descriptor stays at format 100.
    for (const QString& none : {QString(), QDir(TestSupport::home()).filePath("missing.png")}) {
        VnMediaInfo info(QSize(5, 3), 1, 1.0, 24, none, VnMediaInfo::PF_RGB2);
        EXPECT_EQ(info.getFileFormat(), 100);
        EXPECT_FALSE(info.isImage());
        EXPECT_FALSE(info.isMovie());
        EXPECT_FALSE(info.isMediaFileExists());
    }

    // The file vanishing after it was set is noticed.
    QFile::remove(path);
    EXPECT_FALSE(clip.isMediaFileExists());
}

TEST(CalibData, DefaultIsUncalibrated)
{
    const VnCalibData calib;
    EXPECT_EQ(calib.theScale, 0.0);
    EXPECT_EQ(calib.theUnit, "pix");
    EXPECT_EQ(calib.theFrameWidth, 0.0);
    // Two records built from equal scale, unit and frame width compare equal, including a
    // non-ASCII unit.
    EXPECT_EQ(VnCalibData(0.645, "µm", 1280), VnCalibData(0.645, "µm", 1280));
}
