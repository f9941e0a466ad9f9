/*
 * Checks the FFmpeg video input against lavfi's synthetic color source in place of a camera: a
 * frame must arrive 8 x 6, RGB32 and red, a held frame must keep its own buffer, and interrupt
 * must end reading. Opening an unknown format, or a missing V4L2 device, must fail with an error.
 */
#include "VnFFmpegVideoInput.h"

#include <QImage>

#include <gtest/gtest.h>

// The real backend's reading and conversion, with FFmpeg's lavfi sources standing in for a
// camera.
TEST(FFmpegVideoInput, FramesArriveAsThirtyTwoBitImages)
{
    if (!VnFFmpegVideoInput::hasInputFormat("lavfi"))
        GTEST_SKIP() << "FFmpeg without lavfi input";
    VnFFmpegVideoInput input("lavfi");
    VnAppError error;
    std::unique_ptr<VnVideoInputStream> stream = input.openDevice("color=c=red:size=8x6:rate=25", error);
    ASSERT_NE(stream, nullptr) << error.errMsg(true, true).toStdString();

    QImage frame;
    ASSERT_TRUE(stream->readFrame(frame));
    EXPECT_EQ(frame.size(), QSize(8, 6));
    EXPECT_EQ(frame.format(), QImage::Format_RGB32);
    const QColor pixel = frame.pixelColor(4, 3);
    EXPECT_GE(pixel.red(), 250) << "red arrives as red";
    EXPECT_LE(pixel.green(), 5);
    EXPECT_LE(pixel.blue(), 5);

    // A frame still held elsewhere is not overwritten by the next one.
    const QImage held = frame;
    ASSERT_TRUE(stream->readFrame(frame));
    // Different bit pointers show that the stream handed out a new buffer rather than writing into
    // the one still shared with held.
    EXPECT_NE(held.constBits(), frame.constBits());

    stream->interrupt();
    EXPECT_FALSE(stream->readFrame(frame));
}

TEST(FFmpegVideoInput, OpenFailuresAreReported)
{
    VnAppError error;
    EXPECT_EQ(VnFFmpegVideoInput("no-such-format").openDevice("anything", error), nullptr);
    EXPECT_TRUE(error.isError());

    if (!VnFFmpegVideoInput::hasInputFormat("video4linux2"))
        GTEST_SKIP() << "FFmpeg without V4L2 input";
    error.reset();
    EXPECT_EQ(VnFFmpegVideoInput().openDevice("/nonexistent/video9", error), nullptr);
    EXPECT_TRUE(error.isError());
    // Only the V4L2 failure is checked for the FFmpeg call that failed.
    EXPECT_EQ(error.getOperation(), "avformat_open_input()");
}
