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
    deliver(20, 2); // recorded frames are not shown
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

// Live view slower than the interval asks: the file plays at the live rate.
TEST_F(ProgresRecording, SlowLiveViewSetsTheRate)
{
    configure(R"([{"name": "ProgRes C5", "sensor": [64, 48], "minInterval": 133.3333,
                   "properties": {"id": 4294967297}}])");
    activateFirst();
    theDriver->settings().recordingInterval = 100.0;
    startLive();
    deliver(22, 22); // the live rate is measured over 20 frames
    ASSERT_TRUE(theDriver->setRenderFile(file("slow.avi"), VnVideoCompressor()));
    deliver(1, 23);
    ASSERT_TRUE(theDriver->startVideoRecording(theCamera));
    deliver(6, 23);
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    const ReadBack clip = readBack(file("slow.avi"));
    ASSERT_TRUE(clip.opened);
    EXPECT_NEAR(clip.rate, 7.5, 0.05);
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
