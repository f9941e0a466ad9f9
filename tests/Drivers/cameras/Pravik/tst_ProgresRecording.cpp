// Recording live view into an AVI file with Pravik's values, read back as a player would.
#include "PravikTestSupport.h"

#include "AviReadBack.h"
#include "VnLiveViewThread.h"
#include "VnProgresDevice.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace PravikTest;

namespace {
class ProgresRecording : public DriverTest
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

// Frames come every 40 ms; at the record's interval of 80 ms every second one is recorded, and the
// file plays at 12.5 frames per second. The recording ends with live view, and the next one needs
// a new file.
TEST_F(ProgresRecording, ArmedStartedAndEndedWithLiveView)
{
    theDriver->settings().recordingInterval = 80.0;
    startLive();
    ASSERT_TRUE(theDriver->setRenderFile(file("clip.avi"), VnVideoCompressor()));
    deliver(2, 2); // the recording learns the frame size from live view
    ASSERT_TRUE(theDriver->startVideoRecording(theCamera));
    EXPECT_TRUE(theDriver->isRecording(theCamera));
    // Frame by frame, each through the live-view thread before the next: no frame is dropped.
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(world().pump(1), 1);
        ASSERT_TRUE(QTest::qWaitFor([this] { return theDriver->liveViewThread()->queued() == 0; }, 10000));
    }
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    EXPECT_FALSE(theDriver->isRecording(theCamera));

    const ReadBack clip = readBack(file("clip.avi"));
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.width, 64);
    EXPECT_EQ(clip.height, 48);
    EXPECT_DOUBLE_EQ(clip.rate, 12.5);
    EXPECT_NEAR(clip.frames, 10, 1);
    EXPECT_FALSE(QFile::exists(file("ProgresCapture.grf"))) << "no description without debug messages";

    startLive();
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "a new recording needs a new file";
}

TEST_F(ProgresRecording, WhatIsRefusedAndTheDebugDescription)
{
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "no file prepared";
    ASSERT_TRUE(theDriver->setRenderFile(file("a.avi"), VnVideoCompressor()));
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "live view is off";
    EXPECT_FALSE(theDriver->setRenderFile(file("missing/folder/b.avi"), VnVideoCompressor()));

    theDriver->setDebugMessages(true);
    startLive();
    deliver(1, 1);
    ASSERT_TRUE(theDriver->setRenderFile(file("e.avi"), VnVideoCompressor()));
    deliver(1, 2);
    ASSERT_TRUE(theDriver->startVideoRecording(theCamera));
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    EXPECT_TRUE(QFile::exists(file("ProgresCapture.grf")));
    theDriver->setDebugMessages(false);
}
