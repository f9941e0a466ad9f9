// Recording live view into an AVI file: prepared, started, ended with live view, read back as a
// player would; what is refused; an empty name unprepares.
#include "UlmitTestSupport.h"

#include "AviReadBack.h"
#include "VnAppSettings.h"
#include "VnDs3Device.h"
#include "VnRecordingGraph.h"

#include <QDir>
#include <QFile>

using namespace UlmitTest;

namespace {
class Ds3Recording : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        activateFirst();
    }
    QString file(const QString& aName) const { return QDir(theSettingsFolder.path()).filePath(aName); }
};
} // namespace

// Frames come every 40 ms; at an interval of 80 ms every second one is recorded, and the file
// plays at 12.5 frames per second.
TEST_F(Ds3Recording, ArmedStartedAndEndedWithLiveView)
{
    theDriver->settings().recordingInterval = 80.0;
    startLive();
    ASSERT_TRUE(theDriver->setRenderFile(file("clip.avi"), VnVideoCompressor()));
    deliver(2, 2); // the recording learns the frame size from live view
    ASSERT_TRUE(theDriver->startVideoRecording(theCamera));
    EXPECT_TRUE(theDriver->isRecording(theCamera));
    ASSERT_EQ(world().pump(20), 20);
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    EXPECT_FALSE(theDriver->isRecording(theCamera));

    const ReadBack clip = readBack(file("clip.avi"));
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.width, 640);
    EXPECT_EQ(clip.height, 480);
    EXPECT_DOUBLE_EQ(clip.rate, 12.5);
    EXPECT_NEAR(clip.frames, 10, 1);
    EXPECT_FALSE(QFile::exists(file("Ds3Capture.grf"))) << "no description without debug messages";

    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "a new recording needs a new file";
}

TEST_F(Ds3Recording, WhatIsRefused)
{
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "no file prepared";
    ASSERT_TRUE(theDriver->setRenderFile(file("a.avi"), VnVideoCompressor()));
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "live view is off";
    EXPECT_FALSE(QFile::exists(file("a.avi"))) << "preparing leaves no file behind";

    EXPECT_FALSE(theDriver->setRenderFile(file("missing/folder/b.avi"), VnVideoCompressor()));
    QString text;
    EXPECT_TRUE(theDriver->isError(text));
    startLive();
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "the failed file unprepared the old one";

    EXPECT_FALSE(theDriver->setRenderFile(file("c.avi"), VnVideoCompressor("Nothing", "no-such-encoder")));
}

TEST_F(Ds3Recording, AnEmptyNameUnprepares)
{
    startLive();
    deliver(1, 1);
    ASSERT_TRUE(theDriver->setRenderFile(file("d.avi"), VnVideoCompressor()));
    ASSERT_TRUE(theDriver->setRenderFile(QString(), VnVideoCompressor()));
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera));
}

// With debug messages on, each build describes the recording in the settings folder.
TEST_F(Ds3Recording, DebugMessagesDescribeTheRecording)
{
    theDriver->setDebugMessages(true);
    startLive();
    deliver(1, 1);
    ASSERT_TRUE(theDriver->setRenderFile(file("e.avi"), VnVideoCompressor()));
    deliver(1, 2);
    ASSERT_TRUE(theDriver->startVideoRecording(theCamera));
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    EXPECT_TRUE(QFile::exists(file("Ds3Capture.grf")));
    theDriver->setDebugMessages(false);
}

// Live view just switched on has shown no frame yet: a recording started now takes the size of the
// camera's format, which every live frame has, instead of not starting for want of a size.
TEST_F(Ds3Recording, StartedBeforeTheFirstLiveFrame)
{
    ASSERT_TRUE(theDriver->setRenderFile(file("early.avi"), VnVideoCompressor()));
    startLive();
    ASSERT_TRUE(theDriver->startVideoRecording(theCamera));
    ASSERT_EQ(world().pump(4), 4);
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));

    const ReadBack clip = readBack(file("early.avi"));
    EXPECT_EQ(clip.width, 640);
    EXPECT_EQ(clip.height, 480);
    EXPECT_NEAR(clip.frames, 4, 1);
}

TEST(RecordingGraph, QueueLengthByFrameWidth)
{
    const std::pair<int, int> cases[] = {{1000, 10}, {1001, 6}, {2000, 6}, {2001, 4}, {2500, 4}, {2501, 2}};
    for (const auto& [width, length] : cases)
        EXPECT_EQ(VnRecordingGraph::queueLengthForWidth(width), length) << width;
}
