/*
 * Tests the live video preview against a fake capture backend. FakeDevices is the state the test
 * and the fake streams share under one mutex: frames waiting to be read, the count of open
 * streams, how often each device id was opened and the id that fails. FakeBackend lists three
 * devices, two under one name, and opens FakeStreams whose readFrame() blocks on the condition
 * variable until a frame or an interrupt arrives, so the test can feed or stop the preview's
 * reader thread. Each test gets a fresh preview and a 64 by 48 window to show it in.
 */
#include "VnVideoInputBackend.h"
#include "VnVideoView.h"
#include "VnWDMVideo.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace {
// Synthetic video-input devices: the test hands frames to whatever stream is open.
struct FakeDevices
{
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<QImage> frames;
    int openStreams = 0;
    QMap<QString, int> opened; // device id -> times opened
    // Opening this id still counts in opened, but fails with a busy error and yields no stream.
    QString failingId;

    void push(const QImage& aFrame)
    {
        {
            std::lock_guard lock(mutex);
            frames.push_back(aFrame);
        }
        // Notifying after the lock is released lets a woken reader take the mutex at once.
        wake.notify_all();
    }
    int streams()
    {
        std::lock_guard lock(mutex);
        return openStreams;
    }
};

class FakeStream : public VnVideoInputStream
{
public:
    explicit FakeStream(FakeDevices& aDevices) : theDevices(aDevices) {}
    ~FakeStream() override
    {
        std::lock_guard lock(theDevices.mutex);
        // openStreams counts live streams: raised by each successful open, lowered when a stream
        // is destroyed.
        --theDevices.openStreams;
    }
    bool readFrame(QImage& aFrame) override
    {
        std::unique_lock lock(theDevices.mutex);
        // The predicate guards against spurious wake-ups; an interrupt wins over frames still
        // queued.
        theDevices.wake.wait(lock, [this] { return theInterrupted || !theDevices.frames.empty(); });
        if (theInterrupted)
            return false;
        // Each frame goes to one reader only, oldest first.
        aFrame = theDevices.frames.front();
        theDevices.frames.pop_front();
        return true;
    }
    void interrupt() override
    {
        {
            std::lock_guard lock(theDevices.mutex);
            theInterrupted = true;
        }
        theDevices.wake.notify_all();
    }

private:
    FakeDevices& theDevices;
    bool theInterrupted = false;
};

class FakeBackend : public VnVideoInputBackend
{
public:
    explicit FakeBackend(FakeDevices& aDevices) : theDevices(aDevices) {}
    QList<Device> listDevices() override
    {
        // Two of the three devices share the name Capture Card, so the name-keyed enumeration ends
        // up with two entries.
        return {{"Capture Card", "/dev/video0"}, {"Microscope", "/dev/video1"}, {"Capture Card", "/dev/video2"}};
    }
    std::unique_ptr<VnVideoInputStream> openDevice(const QString& anId, VnAppError& anErr) override
    {
        std::lock_guard lock(theDevices.mutex);
        theDevices.opened[anId] += 1;
        if (anId == theDevices.failingId) {
            anErr.setError(VnAppError::CatGeneral, 0, -5, nullptr, "openDevice()", "FakeBackend", "busy");
            return nullptr;
        }
        ++theDevices.openStreams;
        return std::make_unique<FakeStream>(theDevices);
    }

private:
    FakeDevices& theDevices;
};

class VideoPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theWindow.resize(64, 48);
        theVideo = std::make_unique<VnWDMVideo>(std::make_unique<FakeBackend>(theDevices));
    }
    // The preview puts its view as a child of the window; this is null while no view exists.
    VnVideoView* view() { return theWindow.findChild<VnVideoView*>(); }

    // Declared before theVideo so they are destroyed after it: open streams refer to theDevices
    // until the preview closes them.
    FakeDevices theDevices;
    QWidget theWindow;
    std::unique_ptr<VnWDMVideo> theVideo;
};
} // namespace

TEST_F(VideoPreview, DevicesByNameAndIndex)
{
    const QMap<QString, int> devices = theVideo->enumerateVideoDevices();
    EXPECT_EQ(devices, (QMap<QString, int>{{"Capture Card", 2}, {"Microscope", 1}}));
}

TEST_F(VideoPreview, UnknownIndexChangesNothing)
{
    EXPECT_FALSE(theVideo->setLiveVideo(0, true, &theWindow)) << "nothing enumerated yet";
    theVideo->enumerateVideoDevices();
    // Three devices were listed, so only indices 0 to 2 exist.
    EXPECT_FALSE(theVideo->setLiveVideo(3, true, &theWindow));
    EXPECT_FALSE(theVideo->setLiveVideo(-1, false, &theWindow));
    EXPECT_FALSE(theVideo->isRunning());
    EXPECT_TRUE(theDevices.opened.isEmpty());
    EXPECT_EQ(view(), nullptr);

    // After release no device is known, so even index 0 is refused.
    theVideo->releaseVideoDevices();
    EXPECT_FALSE(theVideo->setLiveVideo(0, true, &theWindow));
}

TEST_F(VideoPreview, OnOffRules)
{
    theVideo->enumerateVideoDevices();

    // Off while stopped does nothing (it must not start the picture).
    EXPECT_TRUE(theVideo->setLiveVideo(1, false, &theWindow));
    EXPECT_FALSE(theVideo->isRunning());
    EXPECT_TRUE(theDevices.opened.isEmpty());

    EXPECT_TRUE(theVideo->setLiveVideo(1, true, &theWindow));
    EXPECT_TRUE(theVideo->isRunning());
    ASSERT_NE(view(), nullptr);
    // The view fills the whole window it is shown in.
    EXPECT_EQ(view()->geometry(), QRect(0, 0, 64, 48));
    EXPECT_EQ(theDevices.streams(), 1);

    // On while running leaves the device alone.
    EXPECT_TRUE(theVideo->setLiveVideo(1, true, &theWindow));
    // Still opened once: the repeated switch-on did not reopen the device.
    EXPECT_EQ(theDevices.opened.value("/dev/video1"), 1);

    EXPECT_TRUE(theVideo->setLiveVideo(1, false, &theWindow));
    EXPECT_FALSE(theVideo->isRunning());
    EXPECT_EQ(theDevices.streams(), 0);
    EXPECT_EQ(view(), nullptr);

    EXPECT_TRUE(theVideo->setLiveVideo(1, false, &theWindow));
    EXPECT_FALSE(theVideo->isRunning());
    EXPECT_EQ(theDevices.opened.value("/dev/video1"), 1);
}

TEST_F(VideoPreview, AnotherDeviceReplacesTheCurrentOne)
{
    theVideo->enumerateVideoDevices();
    ASSERT_TRUE(theVideo->setLiveVideo(0, true, &theWindow));
    ASSERT_TRUE(theVideo->setLiveVideo(1, true, &theWindow));
    EXPECT_TRUE(theVideo->isRunning());
    EXPECT_EQ(theDevices.opened.value("/dev/video0"), 1);
    EXPECT_EQ(theDevices.opened.value("/dev/video1"), 1);
    EXPECT_EQ(theDevices.streams(), 1) << "the first device was closed";
    EXPECT_EQ(theWindow.findChildren<VnVideoView*>().size(), 1);

    // Switching another device off ends the picture of the current one as well.
    EXPECT_TRUE(theVideo->setLiveVideo(2, false, &theWindow));
    EXPECT_FALSE(theVideo->isRunning());
    EXPECT_EQ(theDevices.streams(), 0);
}

TEST_F(VideoPreview, FailuresLeaveItStopped)
{
    theVideo->enumerateVideoDevices();
    theDevices.failingId = "/dev/video0";
    EXPECT_FALSE(theVideo->setLiveVideo(0, true, &theWindow));
    EXPECT_FALSE(theVideo->isRunning());
    // The backend's busy error is kept as the preview's last error.
    EXPECT_TRUE(theVideo->getLastError().isError());
    EXPECT_EQ(view(), nullptr);

    EXPECT_FALSE(theVideo->setLiveVideo(1, true, nullptr)) << "no window to show it in";
    EXPECT_FALSE(theVideo->isRunning());
    // Neither failure leaves a stream open.
    EXPECT_EQ(theDevices.streams(), 0);
}

TEST_F(VideoPreview, FramesFromTheReaderThreadAreShown)
{
    theWindow.show();
    theVideo->enumerateVideoDevices();
    ASSERT_TRUE(theVideo->setLiveVideo(1, true, &theWindow));
    ASSERT_NE(view(), nullptr);

    QImage red(8, 6, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    theDevices.push(red);
    // qWaitFor runs the event loop, which lets the frame posted from the reader thread reach the
    // view; it gives up after ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view()->getFrame().isNull(); }, 10000));
    EXPECT_EQ(view()->getFrame().pixelColor(3, 2), QColor(255, 0, 0));
    const QImage shown = view()->grab().toImage();
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(255, 0, 0)) << "red arrives as red";

    QImage blue(8, 6, QImage::Format_RGB32);
    blue.fill(QColor(0, 0, 255));
    theDevices.push(blue);
    // The second frame replaces the first in the view.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view()->getFrame().pixelColor(0, 0) == QColor(0, 0, 255); }, 10000));

    // Destroyed while its reader waits for the next frame.
    theVideo.reset();
    // No further frame is pushed, so the reader's readFrame() can only return through interrupt();
    // the stream must be gone once reset() returns.
    EXPECT_EQ(theDevices.streams(), 0);
    EXPECT_EQ(view(), nullptr);
}
