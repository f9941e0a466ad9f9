#include "AviReadBack.h"
#include "VnAviWriter.h"
#include "VnPushSource.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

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
    };
    const Case cases[] = {
        {"raw at 25 fps", "", 25.0, 7, 5, AV_CODEC_ID_RAWVIDEO, 0},
        {"raw at 12.5 fps", "", 12.5, 7, 5, AV_CODEC_ID_RAWVIDEO, 0},
        {"MJPEG at 25 fps", "mjpeg", 25.0, 48, 32, AV_CODEC_ID_MJPEG, 24},
        {"MJPEG at 12.5 fps", "mjpeg", 12.5, 48, 32, AV_CODEC_ID_MJPEG, 24},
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
        EXPECT_DOUBLE_EQ(file.rate, c.rate);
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
