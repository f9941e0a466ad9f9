// Pictures: grabbed on most models, a snapshot on the Invenio 5D (at full size for its two-by-two
// resolution, made smaller, with the format put back), the test device's picture, failures; and
// recording: the queue length by code, the measured rate, the order of stopping, the file read back.
#include "QuorelTestSupport.h"

#include "AviReadBack.h"
#include "DPixLiveViewThread.h"
#include "DPixModels.h"
#include "DpcamSimulation.h"
#include "VnDPixDevice.h"
#include "VnImage.h"
#include "VnPushSource.h"
#include "VnRecordingGraph.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstring>

using namespace QuorelTest;

namespace {
class DPixPictures : public DriverTest
{
protected:
    void listen()
    {
        QObject::connect(theFacade.get(), &VnPhotoDevice::signalPhotoDeviceTransferComplete,
                         [this](VnImage* anImage, bool) { pictures.emplace_back(anImage); });
    }
    // Takes a picture and waits for it to be handed on.
    void take(bool aBankFrame = true)
    {
        const size_t before = pictures.size();
        if (aBankFrame)
            exposeAhead();
        ASSERT_TRUE(theDriver->takePicture(theCamera, false));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.size() > before; }, 10000));
    }
    QString file(const QString& aName) const { return QDir(theSettingsFolder.path()).filePath(aName); }

    std::vector<std::unique_ptr<VnImage>> pictures;
};
} // namespace

// Red arrives red in pictures of every grabbing model, at the code's size.
TEST_F(DPixPictures, GrabbingModelsDeliverTheFrameOfTheirCode)
{
    struct Case
    {
        int model;
        int code;
        QSize size;
    };
    const Case cases[] = {{792, 1, {800, 600}}, {1304, 1, {800, 600}}, {12688, 5, {512, 384}}, {20880, 4, {640, 480}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        configure(camera(c.model), R"({"kind": "solid", "colour": [1, 0, 0]})");
        activate();
        listen();
        ASSERT_TRUE(theDriver->setResolution(theCamera, c.code));
        take();
        ASSERT_NE(pictures.back(), nullptr);
        EXPECT_EQ(QSize(pictures.back()->getWidth(), pictures.back()->getHeight()), c.size);
        const QColor pixel = pictures.back()->getQImage().pixelColor(5, 5);
        EXPECT_GT(pixel.red(), 150);
        EXPECT_LT(pixel.blue(), 20);
        theDriver->activateDevice(theCamera, false);
        theFacade.reset();
    }
}

// At 1296 x 960 the Invenio 5D takes its picture at 2592 x 1920 and makes it smaller; the format
// is the one of before afterwards. The snapshot runs at gain 1 with the exposure times the gain.
TEST_F(DPixPictures, TheInvenio5DSnapshotIsTakenAtFullSize)
{
    configure(camera(1424), R"({"kind": "solid", "colour": [0.5, 0.5, 0.5]})");
    activate();
    listen();
    ASSERT_TRUE(theDriver->setResolution(theCamera, 6));
    DpcamFrameFormat before{};
    ASSERT_TRUE(DpcamSimulation::currentFormat(theCamera, before));
    take(false);
    ASSERT_NE(pictures.back(), nullptr);
    EXPECT_EQ(QSize(pictures.back()->getWidth(), pictures.back()->getHeight()), QSize(1296, 960));
    DpcamFrameFormat after{};
    ASSERT_TRUE(DpcamSimulation::currentFormat(theCamera, after));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    EXPECT_EQ(theDriver->currentFormat().binningX, 3);

    // A live gain of 2 at half the exposure gives the same picture.
    const int level = pictures.back()->getQImage().pixelColor(10, 10).green();
    ASSERT_TRUE(DpcamSetProperty(theDriver->getCameraHandle(), DpcamGain, 2.0f, DpcamFlagManual));
    ASSERT_TRUE(
        DpcamSetProperty(theDriver->getCameraHandle(), DpcamExposure, property(DpcamExposure) / 2.0f, DpcamFlagManual));
    take(false);
    EXPECT_NEAR(pictures.back()->getQImage().pixelColor(10, 10).green(), level, 2);

    ASSERT_TRUE(theDriver->setResolution(theCamera, 9));
    take(false);
    EXPECT_EQ(pictures.back()->getWidth(), 2592) << "the full resolution needs no resize";
}

TEST_F(DPixPictures, FailedPicturesAreRefused)
{
    struct Case
    {
        int model;
        const char* fault;
        int result;
    };
    const Case cases[] = {{1424, "dpcam.snapshot", VnDPixDevice::SnapshotFailed},
                          {12688, "dpcam.bitmap", DpcamErrorFailed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        configure(camera(c.model));
        activate();
        listen();
        ASSERT_TRUE(theDriver->setResolution(theCamera, c.model == 1424 ? 6 : 5));
        const DpcamFrameFormat before = theDriver->currentFormat();
        world().injectFault(QString::fromLatin1(c.fault));
        EXPECT_FALSE(theDriver->takePicture(theCamera, false));
        EXPECT_EQ(theDriver->getLastResult(), c.result);
        QString text;
        EXPECT_TRUE(theDriver->isError(text));
        EXPECT_EQ(text, QStringLiteral("Undefined error."));
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(pictures.empty()) << "nothing is posted";
        EXPECT_EQ(std::memcmp(&before, &theDriver->currentFormat(), sizeof(before)), 0);
        theDriver->activateDevice(theCamera, false);
        theFacade.reset();
    }
}

// The test device's picture is 800 x 600 of one colour: (0, 0, 128) in memory order, dark red.
TEST_F(DPixPictures, TheTestDevicePicture)
{
    theDriver->setDebugMessages(true);
    theDriver->enumeratePhotoDevices();
    ASSERT_TRUE(theDriver->activateDevice(0, true));
    theCamera = 0;
    theFacade = std::make_unique<Facade>(theDriver, 0);
    listen();
    take(false);
    ASSERT_NE(pictures.back(), nullptr);
    const QImage picture = pictures.back()->getQImage();
    EXPECT_EQ(picture.size(), QSize(800, 600));
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(128, 0, 0));
    EXPECT_EQ(picture.pixelColor(799, 599), QColor(128, 0, 0));
    theDriver->setDebugMessages(false);
}

// A picture that nobody receives is freed with its event (the sanitizer's leak check sees it).
TEST_F(DPixPictures, AnUnreceivedPictureIsFreed)
{
    activate();
    ASSERT_TRUE(theDriver->setResolution(theCamera, 5));
    exposeAhead();
    ASSERT_TRUE(theDriver->takePicture(theCamera, false));
    QCoreApplication::sendPostedEvents();
}

namespace {
class DPixRecording : public DPixPictures
{
protected:
    void SetUp() override
    {
        DPixPictures::SetUp();
        configure(camera(12688), R"({"kind": "solid", "colour": [1, 0, 0]})");
        activate();
        ASSERT_TRUE(theDriver->setResolution(theCamera, 5));
    }
};
} // namespace

// Every frame is recorded; the file plays at the rate measured when the recording started.
TEST_F(DPixRecording, ArmedStartedStoppedAndReadBack)
{
    ASSERT_TRUE(theDriver->setExpTime(theCamera, 100.0));
    ASSERT_TRUE(theDriver->setRenderFile(file("clip.avi"), VnVideoCompressor()));
    startLive();
    deliver(5, 1); // the fifth frame is shown; the rate is measured
    ASSERT_TRUE(theDriver->startVideoRecording(theCamera));
    EXPECT_TRUE(theDriver->isRecording(theCamera));
    EXPECT_EQ(theDriver->recordingGraph()->getPushSource()->getQueueLength(), 10) << "code 5";
    EXPECT_DOUBLE_EQ(theDriver->recordingGraph()->getPushSource()->getFramesPerSecond(), 10.0);
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(world().pump(1), 1);
        // The writer takes the frames as they come: no frame is lost to a full source.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return theDriver->recordingGraph()->getPushSource()->queued() == 0; }, 10000));
    }
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
    EXPECT_FALSE(theDriver->isRecording(theCamera));
    EXPECT_TRUE(theDriver->liveViewThread()->isWaiting()) << "the thread is paused after the file was ended";
    EXPECT_TRUE(theDriver->isRecordingArmed()) << "the file stays prepared";

    const ReadBack clip = readBack(file("clip.avi"));
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.width, 512);
    EXPECT_EQ(clip.height, 384);
    EXPECT_DOUBLE_EQ(clip.rate, 10.0);
    EXPECT_NEAR(clip.frames, 12, 1);
    ASSERT_GE(clip.firstRgb.size(), 3);
    EXPECT_GT(uchar(clip.firstRgb[0]), 150) << "red stays red at the top left";
    EXPECT_LT(uchar(clip.firstRgb[2]), 20);

    startLive();
    EXPECT_TRUE(theDriver->startVideoRecording(theCamera)) << "a new run needs no new file";
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
}

// A measured rate of 0 (a live view just resumed) is no rate: the file plays at 30.
TEST_F(DPixRecording, NoMeasuredRateRecordsAtThirty)
{
    ASSERT_TRUE(theDriver->setRenderFile(file("fresh.avi"), VnVideoCompressor()));
    startLive();
    ASSERT_TRUE(theDriver->startVideoRecording(theCamera));
    EXPECT_DOUBLE_EQ(theDriver->recordingGraph()->getPushSource()->getFramesPerSecond(), 30.0);
    ASSERT_TRUE(theDriver->setLiveVideo(theCamera, false, nullptr, nullptr));
}

TEST_F(DPixRecording, QueueLengthByCode)
{
    const std::pair<int, int> cases[] = {{9, 2}, {10, 2}, {8, 4},  {2, 6},  {6, 6},
                                         {7, 6}, {1, 10}, {3, 10}, {4, 10}, {5, 10}};
    for (const auto& [code, length] : cases)
        EXPECT_EQ(DPixModels::queueLength(code), length) << code;
}

TEST_F(DPixRecording, WhatIsRefused)
{
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "no file prepared";
    ASSERT_TRUE(theDriver->setRenderFile(file("a.avi"), VnVideoCompressor()));
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "live view is off";
    EXPECT_FALSE(QFile::exists(file("a.avi"))) << "preparing leaves no file behind";
    EXPECT_FALSE(theDriver->setRenderFile(file("missing/folder/b.avi"), VnVideoCompressor()));
    startLive();
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "the failed file unprepared the old one";
    ASSERT_TRUE(theDriver->setRenderFile(file("c.avi"), VnVideoCompressor()));
    ASSERT_TRUE(theDriver->setRenderFile(QString(), VnVideoCompressor()));
    EXPECT_FALSE(theDriver->startVideoRecording(theCamera)) << "an empty name unprepares";
}

TEST_F(DPixRecording, DebugMessagesDescribeTheRecording)
{
    theDriver->setDebugMessages(true);
    ASSERT_TRUE(theDriver->setRenderFile(file("d.avi"), VnVideoCompressor()));
    EXPECT_TRUE(QFile::exists(file("DpixCapture.grf")));
    theDriver->setDebugMessages(false);
}
