#include "AviReadBack.h"
#include "FileSizeLimit.h"
#include "VnAviWriter.h"
#include "VnPushSource.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {
// A bottom-up BGR frame as a camera driver pushes it: a red block at the top left, blue elsewhere.
uchar* redTopLeftFrame(int aWidth, int aHeight, int aRedWidth, int aRedHeight)
{
    const int row = VnPushSource::rowSize(aWidth, 24);
    uchar* buffer = VnPushSource::allocBuffer(row * aHeight);
    std::memset(buffer, 0, size_t(row) * aHeight);
    for (int y = 0; y < aHeight; ++y) {
        uchar* pixels = buffer + qsizetype(aHeight - 1 - y) * row; // image row y, stored bottom-up
        for (int x = 0; x < aWidth; ++x) {
            const bool red = x < aRedWidth && y < aRedHeight;
            pixels[3 * x + 0] = red ? 0 : 255; // blue
            pixels[3 * x + 1] = 0;
            pixels[3 * x + 2] = red ? 255 : 0; // red
        }
    }
    return buffer;
}

QString filePath(const QString& aName)
{
    return QDir(TestSupport::home()).filePath(aName);
}

// Records aCount frames of aWidth x aHeight into aPath; the error of whichever step failed.
bool record(const QString& aPath, int aWidth, int aHeight, int aCount, const VnVideoCompressor& aCompressor,
            VnAppError& anError)
{
    VnPushSource source;
    if (source.setFormat(aWidth, aHeight, 25.0, 24, 10) != 0)
        return false;
    VnAviWriter writer;
    if (!writer.build(aPath, &source, aCompressor, anError) || !writer.run(anError))
        return false;
    for (int i = 0; i < aCount; ++i) {
        if (!source.waitForRoom(10000))
            break;
        uchar* frame = redTopLeftFrame(aWidth, aHeight, aWidth / 2, aHeight / 2);
        if (source.pushFrame(frame, source.frameSize()) != VnPushSource::Accepted)
            VnPushSource::freeBuffer(frame);
    }
    return writer.stop(anError);
}

QByteArray contentsOf(const QString& aPath)
{
    QFile file(aPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The files in aFolder besides the named ones.
QStringList filesBeside(const QString& aFolder, const QStringList& aKnown)
{
    QStringList others = QDir(aFolder).entryList(QDir::Files | QDir::Hidden);
    for (const QString& known : aKnown)
        others.removeAll(known);
    return others;
}
} // namespace

// What is pushed is what a player shows: every frame, its size, the set rate (also a fractional
// one), the chosen codec, and red where red was, at the top left.
TEST(AviWriter, FilesReadBackAsRecorded)
{
    struct Case
    {
        const char* name;
        const char* encoder; // empty: uncompressed
        double rate;
        int width, height; // odd widths pad their rows
        AVCodecID codec;
        int tolerance;
        double rateTolerance = 0.0; // 0: the rate exactly
    };
    const Case cases[] = {
        {"raw at 25 fps", "", 25.0, 7, 5, AV_CODEC_ID_RAWVIDEO, 0},
        {"raw at 12.5 fps", "", 12.5, 7, 5, AV_CODEC_ID_RAWVIDEO, 0},
        {"MJPEG at 25 fps", "mjpeg", 25.0, 48, 32, AV_CODEC_ID_MJPEG, 24},
        {"MJPEG at 12.5 fps", "mjpeg", 12.5, 48, 32, AV_CODEC_ID_MJPEG, 24},
        // A rate as a camera's live view measures it: 20 frames in 802 ms, as a float.
        {"MPEG-4 at a measured rate", "mpeg4", double(float(20 * 1000.0 / 802)), 48, 32, AV_CODEC_ID_MPEG4, 24, 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = filePath(QStringLiteral("%1.avi").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        const VnVideoCompressor compressor =
            *c.encoder ? VnVideoCompressor(QStringLiteral("test"), QString::fromLatin1(c.encoder))
                       : VnVideoCompressor();
        VnPushSource source;
        ASSERT_EQ(source.setFormat(c.width, c.height, c.rate, 24, 10), 0);
        VnAviWriter writer;
        VnAppError error;
        ASSERT_TRUE(writer.build(path, &source, compressor, error)) << error.errMsg(true, true).toStdString();
        ASSERT_TRUE(writer.run(error)) << error.errMsg(true, true).toStdString();
        const int redWidth = c.width / 2;
        const int redHeight = c.height / 2;
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(source.waitForRoom(10000));
            uchar* frame = redTopLeftFrame(c.width, c.height, redWidth, redHeight);
            ASSERT_EQ(source.pushFrame(frame, source.frameSize()), VnPushSource::Accepted);
        }
        ASSERT_TRUE(writer.stop(error)) << error.errMsg(true, true).toStdString();
        EXPECT_EQ(writer.framesWritten(), 3);

        const ReadBack file = readBack(path);
        ASSERT_TRUE(file.opened);
        EXPECT_EQ(file.codec, c.codec);
        EXPECT_EQ(file.width, c.width);
        EXPECT_EQ(file.height, c.height);
        EXPECT_NEAR(file.rate, c.rate, c.rateTolerance);
        EXPECT_EQ(file.frames, 3);
        ASSERT_EQ(file.firstRgb.size(), c.width * c.height * 3);
        auto pixel = [&](int anX, int aY, int aChannel) {
            return int(uchar(file.firstRgb[(aY * c.width + anX) * 3 + aChannel]));
        };
        EXPECT_NEAR(pixel(0, 0, 0), 255, c.tolerance) << "red at the top left";
        EXPECT_NEAR(pixel(0, 0, 2), 0, c.tolerance);
        EXPECT_NEAR(pixel(c.width - 1, c.height - 1, 0), 0, c.tolerance) << "blue at the bottom right";
        EXPECT_NEAR(pixel(c.width - 1, c.height - 1, 2), 255, c.tolerance);
    }
}

// A recording armed before any frame was seen is checked with a 0 x 0 format; it can only run
// once the size is known, and nothing is pushed into a writer that does not run.
TEST(AviWriter, UnknownSizeBuildsButDoesNotRun)
{
    const QString path = filePath(QStringLiteral("armed.avi"));
    VnPushSource source;
    ASSERT_EQ(source.setFormat(0, 0, 25.0, 24, 10), 0);
    VnAviWriter writer;
    VnAppError error;
    EXPECT_TRUE(writer.build(path, &source, VnVideoCompressor(), error));
    EXPECT_FALSE(QFile::exists(path)) << "the check leaves no file behind";
    EXPECT_FALSE(writer.run(error));
    EXPECT_TRUE(error.isError());
    EXPECT_FALSE(writer.isRunning());
    uchar* frame = VnPushSource::allocBuffer(4);
    EXPECT_EQ(source.pushFrame(frame, 4), VnPushSource::NotRunning);
    VnPushSource::freeBuffer(frame);

    // The size becomes known, a new build runs.
    ASSERT_EQ(source.setFormat(4, 2, 25.0, 24, 10), 0);
    ASSERT_TRUE(writer.build(path, &source, VnVideoCompressor(), error));
    ASSERT_TRUE(writer.run(error));
    EXPECT_EQ(source.setFormat(8, 2, 25.0, 24, 10), -1) << "no format change under a running writer";
    ASSERT_TRUE(source.waitForRoom(10000));
    EXPECT_EQ(source.pushFrame(redTopLeftFrame(4, 2, 2, 1), source.frameSize()), VnPushSource::Accepted);
    EXPECT_TRUE(writer.stop(error));

    // Nothing is built where no file can be made, nor with a compressor this system lacks.
    EXPECT_FALSE(writer.build(filePath(QStringLiteral("missing/folder/x.avi")), &source, VnVideoCompressor(), error));
    EXPECT_FALSE(writer.build(path, &source, VnVideoCompressor(QStringLiteral("x"), QStringLiteral("no-such")), error));
}

// The producer never waits: a full queue, a buffer of the wrong size and a push after the end are
// refused at once and the buffer stays with the caller; what the source took it frees.
TEST(PushSource, RefusalsReturnAtOnceAndLeaveTheBufferToTheCaller)
{
    VnPushSource source;
    EXPECT_EQ(source.setFormat(5, 3, 25.0, 16, 2), -1);
    EXPECT_EQ(source.setFormat(5, 3, 0.0, 24, 2), -1);
    EXPECT_EQ(source.setFormat(5, 3, 1.0 / 200000, 24, 2), -1) << "slower than the clip's time base can say";
    EXPECT_EQ(source.setFormat(5, 0, 25.0, 24, 2), -1);
    EXPECT_EQ(source.setFormat(5, 3, 25.0, 24, 0), -1);
    ASSERT_EQ(source.setFormat(5, 3, 25.0, 24, 2), 0);
    EXPECT_EQ(source.frameSize(), 16 * 3) << "rows of 15 bytes are padded to 16";
    source.start(); // a writer that does not take anything yet

    auto frame = [&] { return VnPushSource::allocBuffer(source.frameSize()); };
    EXPECT_EQ(source.pushFrame(frame(), 48), VnPushSource::Accepted);
    EXPECT_EQ(source.pushFrame(frame(), 48), VnPushSource::Accepted);
    struct Case
    {
        const char* name;
        int size;
        int expected;
    };
    const Case cases[] = {{"queue full", 48, VnPushSource::QueueFull},
                          {"too short", 45, VnPushSource::WrongSize},
                          {"too long", 49, VnPushSource::WrongSize}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uchar* buffer = frame();
        EXPECT_EQ(source.pushFrame(buffer, c.size), c.expected);
        VnPushSource::freeBuffer(buffer);
    }
    EXPECT_FALSE(source.waitForRoom(0));

    uchar* taken = source.takeFrame();
    ASSERT_NE(taken, nullptr);
    VnPushSource::freeBuffer(taken);
    EXPECT_TRUE(source.waitForRoom(0));

    EXPECT_EQ(source.pushFrame(nullptr, 0), VnPushSource::Accepted) << "the end of the stream";
    uchar* late = frame();
    EXPECT_EQ(source.pushFrame(late, 48), VnPushSource::Ended);
    VnPushSource::freeBuffer(late);
    uchar* last = source.takeFrame();
    EXPECT_NE(last, nullptr) << "frames queued before the end are still written";
    VnPushSource::freeBuffer(last);
    EXPECT_EQ(source.takeFrame(), nullptr);
    // A frame still queued when the source closes is freed by it (AddressSanitizer checks).
    source.start();
    EXPECT_EQ(source.pushFrame(frame(), 48), VnPushSource::Accepted);
    source.close();
}

// A disk that fills up during a recording, wherever the writing stops (the first frames, the middle,
// the index and the final flush at the end), fails the recording with its reason; the clip that
// was there before stays as it was, and no part of the new one is left behind.
TEST(AviWriter, AFullDiskFailsTheRecordingAndKeepsTheOldClip)
{
    const QString folder = QDir(TestSupport::home()).filePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("clip.avi"));
    const QString complete = QDir(TestSupport::home()).filePath(QStringLiteral("complete.avi"));
    VnAppError error;
    ASSERT_TRUE(record(complete, 64, 48, 5, VnVideoCompressor(), error));
    const qint64 full = QFileInfo(complete).size();
    const qint64 frame = VnPushSource::rowSize(64, 24) * 48;
    ASSERT_GT(full, 5 * frame);

    const struct Case
    {
        const char* where;
        qint64 limit;
    } cases[] = {
        {"the first frame", 1024},
        {"the middle", full - 3 * frame},
        {"the index at the end", full - 16},
    };
    const QByteArray old("an older clip that must survive");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(old), old.size());
        }
        bool recorded = true;
        error.reset();
        {
            FileSizeLimit limit(rlim_t(c.limit));
            ASSERT_TRUE(limit.isSet());
            recorded = record(target, 64, 48, 5, VnVideoCompressor(), error);
        }
        EXPECT_FALSE(recorded);
        EXPECT_TRUE(error.isError());
        EXPECT_TRUE(error.getMessage().contains(target)) << error.getMessage().toStdString();
        EXPECT_EQ(contentsOf(target), old) << "the old clip is untouched";
        EXPECT_EQ(filesBeside(folder, {QStringLiteral("clip.avi")}), QStringList()) << "nothing of the new one stays";
    }
}

// The clip that was there stays until the new one is complete: while recording it is untouched, a
// recording without a usable frame leaves it as it was, and a complete one replaces it with the
// old one's access rights. Nothing else stays in the folder.
TEST(AviWriter, ARecordingTakesTheClipsPlaceOnlyWhenComplete)
{
    const QString folder = QDir(TestSupport::home()).filePath(QStringLiteral("replace"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("clip.avi"));
    const QByteArray old("the clip recorded before");
    const struct Case
    {
        const char* what;
        int frames;
        int pushedSize;     // 0: the source's frame size
        const char* reason; // empty: the recording replaces the clip
    } cases[] = {
        {"three frames", 3, 0, ""},
        {"no frame", 0, 0, "No frame was recorded"},
        {"frames of another size", 3, 12, "not of the recording's size (8 x 6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(old), old.size());
        }
        ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
        VnPushSource source;
        ASSERT_EQ(source.setFormat(8, 6, 25.0, 24, 10), 0);
        VnAviWriter writer;
        VnAppError error;
        ASSERT_TRUE(writer.build(target, &source, VnVideoCompressor(), error));
        ASSERT_TRUE(writer.run(error));
        for (int i = 0; i < c.frames; ++i) {
            ASSERT_TRUE(source.waitForRoom(10000));
            uchar* frame = redTopLeftFrame(8, 6, 4, 3);
            if (source.pushFrame(frame, c.pushedSize ? c.pushedSize : source.frameSize()) != VnPushSource::Accepted)
                VnPushSource::freeBuffer(frame);
        }
        EXPECT_EQ(writer.hasFailed(), c.pushedSize != 0) << "frames that do not fit end the recording early";
        EXPECT_EQ(contentsOf(target), old) << "untouched while recording";

        const bool recorded = writer.stop(error);
        EXPECT_EQ(filesBeside(folder, {QStringLiteral("clip.avi")}), QStringList());
        if (!*c.reason) {
            EXPECT_TRUE(recorded) << error.getMessage().toStdString();
            const ReadBack clip = readBack(target);
            EXPECT_EQ(clip.frames, 3);
            EXPECT_EQ(QFile::permissions(target) & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
                      QFile::Permissions())
                << "the old clip's access rights";
        } else {
            EXPECT_FALSE(recorded);
            EXPECT_TRUE(error.getMessage().contains(QLatin1String(c.reason))) << error.getMessage().toStdString();
            EXPECT_EQ(contentsOf(target), old);
        }
    }
}

// A recording that never ended (the program killed while it wrote, or while its file took the
// target's place) leaves a file of its own beside the target; the next recording to that target
// removes it, and nothing else: files of other targets, or that merely look alike, stay.
TEST(AviWriter, TheNextRecordingRemovesWhatAnUnendedOneLeft)
{
    const QString folder = QDir(TestSupport::home()).filePath(QStringLiteral("stale"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("clip.avi"));
    const QStringList stale = {QStringLiteral("clip.avi.tavrel-AbcdEf"), QStringLiteral("clip.avi.tavrel-ZZZZZZ")};
    const QStringList others = {QStringLiteral("clip.avi.tavrel-notes.txt"), QStringLiteral("clip.avi.tavrel-AbcdE"),
                                QStringLiteral("clip.avi.tavrel-Ab-2Cd"), QStringLiteral("other.avi.tavrel-AbcdEf"),
                                QStringLiteral("xclip.avi.tavrel-AbcdEf")};
    for (const QString& name : stale + others) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
    }
    VnAppError error;
    ASSERT_TRUE(record(target, 8, 6, 2, VnVideoCompressor(), error)) << error.getMessage().toStdString();
    QStringList left = filesBeside(folder, {QStringLiteral("clip.avi")});
    left.sort();
    QStringList expected = others;
    expected.sort();
    EXPECT_EQ(left, expected);
}

// Offered compressors are the ones that open here for the camera's frame size: encoders made for
// other sizes refuse it, and the refusal names the size and the encoder's reason.
TEST(VideoCompressor, OnlyCompressorsThatOpenForTheFrameSizeCanRecord)
{
    const struct Case
    {
        const char* encoder;
        QSize size;
        bool records;
    } cases[] = {
        {"mjpeg", QSize(640, 480), true}, {"mpeg4", QSize(640, 480), true},    {"h263", QSize(640, 480), false},
        {"h263", QSize(352, 288), true},  {"dvvideo", QSize(640, 480), false}, {"dvvideo", QSize(720, 576), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.encoder) + " " + std::to_string(c.size.width()));
        const VnVideoCompressor compressor(QStringLiteral("test"), QString::fromLatin1(c.encoder));
        EXPECT_EQ(compressor.canRecord(c.size), c.records);
        EXPECT_EQ(compressor.canRecord(c.size), c.records) << "asked again";
        const QString refusal = VnAviWriter::encoderRefusal(compressor, c.size.width(), c.size.height(), 25.0, 24);
        if (c.records)
            EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
        else
            EXPECT_TRUE(refusal.startsWith(
                QStringLiteral("The video compressor 'test' refused %1 x %2 at 25 frames per second: ")
                    .arg(c.size.width())
                    .arg(c.size.height())))
                << refusal.toStdString();
    }
    EXPECT_TRUE(VnAviWriter::encoderRefusal(VnVideoCompressor(QStringLiteral("MPEG-1"), QStringLiteral("mpeg1video")),
                                            640, 480, 12.5, 24)
                    .startsWith(QStringLiteral("The video compressor 'MPEG-1' refused 640 x 480 at 12.5 frames per "
                                               "second: ")))
        << "MPEG-1 takes only the television rates";
    EXPECT_TRUE(VnVideoCompressor().canRecord(QSize(5, 3))) << "uncompressed frames of any size";
    EXPECT_FALSE(VnVideoCompressor(QStringLiteral("x"), QStringLiteral("no-such")).canRecord(QSize(640, 480)));

    // The writer checks the same when it is built for a known frame size.
    VnPushSource source;
    ASSERT_EQ(source.setFormat(640, 480, 25.0, 24, 10), 0);
    VnAviWriter writer;
    VnAppError error;
    EXPECT_FALSE(writer.build(filePath(QStringLiteral("h263.avi")), &source,
                              VnVideoCompressor(QStringLiteral("H.263"), QStringLiteral("h263")), error));
    EXPECT_TRUE(error.getMessage().startsWith(
        QStringLiteral("The video compressor 'H.263' refused 640 x 480 at 25 frames per second: ")))
        << error.getMessage().toStdString();
}

// The list holds no encoder that would hang a recording: the SVT-AV1 encoder of this system never
// returns from being closed without a frame.
TEST(VideoCompressor, TheListLeavesOutEncodersThatHangWithoutFrames)
{
    for (const VnVideoCompressor& compressor : VnVideoCompressor::listAviCompressors())
        EXPECT_NE(compressor.getEncoderName(), QStringLiteral("libsvtav1"));
}
