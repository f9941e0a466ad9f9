/*
 * Tests VnClipReader on small clips that ClipFixtures writes into a temporary folder made fresh
 * for each test. Each ClipCase gives the file name, the recipe handed to ClipFixtures::write and
 * the container name the reader must report. The first two tests open a clip, check what info()
 * describes, then read frames in order or jump to frame numbers. ClipFixtures::frameOf then checks
 * that the pixels show the frame the reader names. The other tests pass files that are no playable
 * clip, or a reader that was never opened, and expect a refusal with an error set.
 */
#include "ClipFixtures.h"
#include "VnClipReader.h"
#include "VnImage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

namespace {

// One fixture clip: the file it is written to, how it is encoded, and the demuxer name that
// info().theFormatName must equal.
struct ClipCase
{
    const char* theName;
    // Positional fields start with the codec, then width, height, frame count, and rate numerator
    // and denominator. Cases that give only a codec must still come out 64 x 48 with 20 frames,
    // since the first test expects exactly that.
    ClipFixtures::Clip theClip;
    const char* theFormat;
};

// One clip of each container the reader takes, in an intra-only and a long-GOP kind.
const ClipCase kIntraClips[] = {
    {"intra.avi", {"mpeg4"}, "avi"},
    {"intra.mpg", {"mpeg1video"}, "mpeg"},
    {"intra.mov", {"mjpeg", 64, 48, 20, 30000, 1001}, "mov,mp4,m4a,3gp,3g2,mj2"},
    {"intra.mkv", {"ffv1"}, "matroska,webm"},
};
// The seventh value, 12, gives the key-frame spacing that the seek test relies on.
const ClipCase kLongGopClips[] = {
    {"gop.avi", {"mpeg4", 64, 48, 20, 25, 1, 12}, "avi"},
    {"gop.mpg", {"mpeg1video", 64, 48, 20, 25, 1, 12}, "mpeg"},
    {"gop.mov", {"mpeg4", 64, 48, 20, 30000, 1001, 12}, "mov,mp4,m4a,3gp,3g2,mj2"},
    {"gop.mkv", {"mpeg4", 64, 48, 20, 25, 1, 12, 2}, "matroska,webm"},
};

class ClipReaderTest : public ::testing::Test
{
protected:
    // If the folder cannot be made, the test stops here rather than writing clips to a path that
    // does not exist.
    void SetUp() override { ASSERT_TRUE(theDir.isValid()); }

    QString path(const QString& aName) const { return QDir(theDir.path()).filePath(aName); }

    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
    // returning void. The path is returned even when writing failed, so the open() that follows
    // reports the failure with its own message.
    QString write(const ClipCase& aCase)
    {
        const QString file = path(QString::fromLatin1(aCase.theName));
        const QString failure = ClipFixtures::write(file, aCase.theClip);
        EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
        return file;
    }

    QTemporaryDir theDir;
};

TEST_F(ClipReaderTest, DescribesAndReadsEveryFrameInOrder)
{
    for (const ClipCase& c : kIntraClips) {
        SCOPED_TRACE(c.theName);
        VnClipReader reader;
        VnAppError error;
        ASSERT_TRUE(reader.open(write(c), error)) << error.errMsg(true, true).toStdString();
        const VnClipReader::Info& info = reader.info();
        EXPECT_EQ(info.theFrameSize, QSize(64, 48));
        EXPECT_EQ(info.theFrameCount, 20);
        // The rate must equal the exact ratio. For the mov case that is 30000 / 1001, about 29.97.
        EXPECT_DOUBLE_EQ(info.theFps, double(c.theClip.theRateNum) / c.theClip.theRateDen);
        // FFmpeg reports a demuxer's full comma-separated name list, so the expected string is the
        // whole list, not one extension.
        EXPECT_EQ(info.theFormatName, QLatin1String(c.theFormat));

        VnImage image;
        // Starting at -1 means a read that never sets the number fails the check below.
        qint64 number = -1;
        for (int i = 0; i < 20; ++i) {
            ASSERT_TRUE(reader.readFrame(image, number, error)) << i;
            EXPECT_EQ(number, i);
            // Checks the decoded content against the reported number, so a skipped or repeated
            // frame is caught even when the counter looks right.
            EXPECT_EQ(ClipFixtures::frameOf(image), i);
            EXPECT_EQ(image.getChannelNum(), 3);
        }
        // After the loop, image holds frame 19. The top-left pixel must be red and the pixel near
        // the bottom-right corner must not, which catches flipped or shifted rows.
        EXPECT_TRUE(ClipFixtures::isRedAt(image, 2, 2)) << "red stays red, top left";
        EXPECT_FALSE(ClipFixtures::isRedAt(image, 61, 45));
        // Reading past the last frame returns false but leaves error unset. Callers tell the end
        // of a clip from a failure by checking isError().
        EXPECT_FALSE(reader.readFrame(image, number, error));
        EXPECT_FALSE(error.isError()) << "the end of a clip is no failure";
    }
}

TEST_F(ClipReaderTest, SeeksAreExactInsideGroupsOfPictures)
{
    // Back and forth across key frames (every 12th), to the next frame, to the start and end.
    const int targets[] = {17, 5, 13, 14, 0, 19, 12, 11, 1, 18};
    for (const ClipCase& c : kLongGopClips) {
        SCOPED_TRACE(c.theName);
        VnClipReader reader;
        VnAppError error;
        ASSERT_TRUE(reader.open(write(c), error)) << error.errMsg(true, true).toStdString();
        EXPECT_EQ(reader.info().theFrameCount, 20);
        VnImage image;
        // Frame 17 then 5 goes backwards over the key frame at 12, and 13 to 14 steps to the next
        // frame. Frame 12 lands on a key frame, and 11 is the frame just before one. Frames 0 and
        // 19 are the ends.
        for (int target : targets) {
            qint64 got = -1;
            ASSERT_TRUE(reader.readFrameAt(target, image, got, error)) << target;
            EXPECT_EQ(got, target);
            EXPECT_EQ(ClipFixtures::frameOf(image), target);
        }
        // Beyond the end the reader rests on the last frame.
        qint64 got = -1;
        // With 20 frames, frame 40 does not exist. The read still succeeds and reports 19.
        ASSERT_TRUE(reader.readFrameAt(40, image, got, error));
        EXPECT_EQ(got, 19);
        EXPECT_EQ(ClipFixtures::frameOf(image), 19);
    }
}

TEST_F(ClipReaderTest, FramesOfAnyWidthArriveWhole)
{
    // Widths that are no multiple of 16 take the padded conversion (from YUV, where it matters;
    // losslessly coded, so that the smallest frames show no codec ringing).
    const QSize sizes[] = {{8, 6}, {30, 22}, {64, 48}, {50, 34}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        // An ffv1 clip of the given size with only 3 frames at 25/1. The container name is not
        // checked in this test.
        ClipCase c{"size.mkv", {"ffv1", size.width(), size.height(), 3, 25, 1, 1, 0, "yuv420p"}, "matroska"};
        VnClipReader reader;
        VnAppError error;
        ASSERT_TRUE(reader.open(write(c), error)) << error.errMsg(true, true).toStdString();
        EXPECT_EQ(reader.info().theFrameSize, size);
        VnImage image;
        qint64 number = -1;
        // Frame 2 is the last of the three frames, so this seek also reaches the clip's end.
        ASSERT_TRUE(reader.readFrameAt(2, image, number, error));
        EXPECT_EQ(image.getWidth(), size.width());
        EXPECT_EQ(image.getHeight(), size.height());
        EXPECT_EQ(ClipFixtures::frameOf(image), 2);
        // The very first pixel must be red even at 8 x 6. This fails if padding has shifted the
        // rows.
        EXPECT_TRUE(ClipFixtures::isRedAt(image, 0, 0));
    }
}

TEST_F(ClipReaderTest, RefusesWhatIsNoClip)
{
    // The truncated file is a copy of the intra AVI cut to its first 300 bytes.
    const QString clip = write(kIntraClips[0]);
    QFile(clip).copy(path("truncated.avi"));
    QFile truncated(path("truncated.avi"));
    truncated.resize(300);
    ASSERT_TRUE(ClipFixtures::writeAudioOnly(path("sound.mkv")).isEmpty());
    // A playlist and a concat list that name a real clip: following them would open it.
    ASSERT_TRUE(ClipFixtures::writeText(path("list.avi"), "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n" +
                                                              QFile::encodeName(clip) + "\n#EXT-X-ENDLIST\n"));
    ASSERT_TRUE(
        ClipFixtures::writeText(path("concat.mkv"), "ffconcat version 1.0\nfile '" + QFile::encodeName(clip) + "'\n"));
    ASSERT_TRUE(ClipFixtures::writeText(path("empty.avi"), QByteArray()));
    ASSERT_TRUE(ClipFixtures::writeText(path("noise.mov"), QByteArray(4000, '\x5a')));

    struct Case
    {
        const char* theFile;
        // 0 means the test checks only that the sub-code is negative, not its exact value.
        int theCode; // 0: any FFmpeg error
        const char* theOperation;
    };
    // An empty name resolves to the temporary folder itself. The playlist and concat list must
    // fail already in avformat_open_input with EINVAL, although the clip they name exists.
    const Case cases[] = {
        {"missing.avi", AVERROR(ENOENT), "open()"},
        {"", AVERROR(ENOENT), "open()"}, // the folder itself
        {"sound.mkv", AVERROR_STREAM_NOT_FOUND, "findVideoStream()"},
        {"list.avi", AVERROR(EINVAL), "avformat_open_input()"},
        {"concat.mkv", AVERROR(EINVAL), "avformat_open_input()"},
        {"empty.avi", 0, nullptr},
        {"noise.mov", 0, nullptr},
        {"truncated.avi", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theFile);
        VnClipReader reader;
        VnAppError error;
        EXPECT_FALSE(reader.open(path(QString::fromLatin1(c.theFile)), error));
        // A refused open leaves the reader closed.
        EXPECT_FALSE(reader.isOpen());
        EXPECT_TRUE(error.isError());
        // Sub-codes are FFmpeg AVERROR values, which are negative.
        EXPECT_LT(error.getSubCode(), 0);
        EXPECT_FALSE(error.getMessage().isEmpty());
        if (c.theCode != 0) {
            EXPECT_EQ(error.getSubCode(), c.theCode);
        }
        if (c.theOperation) {
            EXPECT_EQ(error.getOperation(), QLatin1String(c.theOperation));
        }
    }
}

// Found by fuzzing: a Matroska file of a kilobyte whose MPEG-4 stream makes the decoder allocate and
// clear tens of megabytes for every packet. Refused, in a second rather than minutes.
TEST_F(ClipReaderTest, RefusesAStreamOfOversizedPictures)
{
    VnClipReader reader;
    VnAppError error;
    // The test asks only for a refusal with an error set. The time limit in the comment above is
    // not measured here.
    EXPECT_FALSE(reader.open(QStringLiteral(TAVREL_CLIP_DATA "/oversized-pictures.mkv"), error));
    EXPECT_TRUE(error.isError());
}

TEST_F(ClipReaderTest, ClosedReaderRefusesToRead)
{
    VnClipReader reader;
    VnImage image;
    qint64 number = -1;
    VnAppError error;
    EXPECT_FALSE(reader.readFrame(image, number, error));
    EXPECT_TRUE(error.isError());
    // reset() clears the first error, so the check after seek() sees only the seek's own error.
    error.reset();
    EXPECT_FALSE(reader.seek(3, error));
    EXPECT_TRUE(error.isError());
}

} // namespace
