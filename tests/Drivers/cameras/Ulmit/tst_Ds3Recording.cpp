// Recording live view into an AVI file: prepared, started, ended with live view, read back as a
// player would; what is refused; an empty name unprepares.
#include "UlmitTestSupport.h"

#include "AviReadBack.h"
#include "FileSizeLimit.h"
#include "VnAppSettings.h"
#include "VnDs3Device.h"
#include "VnRecordingGraph.h"

#include <QDir>
#include <QFile>
#include <QTest>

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

// Why a recording did not start or did not complete stays with the driver for the user: the
// folder gone since the file was prepared, or a disk that fills up while frames are written (said
// at once, while the recording still runs). The clip that was there stays as it was.
TEST_F(Ds3Recording, WhyARecordingFailedIsKept)
{
    const QString gone = file("gone");
    ASSERT_TRUE(QDir().mkpath(gone));
    ASSERT_TRUE(theDriver->setRenderFile(QDir(gone).filePath("clip.avi"), VnVideoCompressor()));
    ASSERT_TRUE(QDir(gone).removeRecursively());
    startLive();
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera));
    EXPECT_TRUE(theDriver->getRecordingError(theCamera).startsWith("Cannot create"))
        << theDriver->getRecordingError(theCamera).toStdString();
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));

    const QString full = file("full.avi");
    {
        QFile old(full);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older clip");
    }
    ASSERT_TRUE(theDriver->setRenderFile(full, VnVideoCompressor()));
    EXPECT_TRUE(theDriver->getRecordingError(theCamera).isEmpty()) << "a prepared file starts afresh";
    startLive();
    ASSERT_TRUE(theDriver->startVideoRecording(theCamera));
    {
        FileSizeLimit limit(1 << 20); // one frame of 640 x 480 fits, the second does not
        ASSERT_TRUE(limit.isSet());
        ASSERT_EQ(world().pump(3), 3);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !theDriver->getRecordingError(theCamera).isEmpty(); }, 10000));
        EXPECT_TRUE(theDriver->isRecording(theCamera)) << "the recording runs until it is ended";
        ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    }
    // The panel unprepares the file as live view ends, before it tells the user.
    ASSERT_TRUE(theDriver->setRenderFile(QString(), VnVideoCompressor()));
    EXPECT_TRUE(theDriver->getRecordingError(theCamera).contains("File too large"))
        << theDriver->getRecordingError(theCamera).toStdString();
    QFile old(full);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "an older clip");
}

TEST(RecordingGraph, QueueLengthByFrameWidth)
{
    const std::pair<int, int> cases[] = {{1000, 10}, {1001, 6}, {2000, 6}, {2001, 4}, {2500, 4}, {2501, 2}};
    for (const auto& [width, length] : cases)
        EXPECT_EQ(VnRecordingGraph::queueLengthForWidth(width), length) << width;
}
