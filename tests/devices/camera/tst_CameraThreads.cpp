/*
 * Tests how the test camera driver delivers live frames and pictures from its own thread.
 * FrameReceiver handles each posted PreviewReadyEvent and records its transfer size, declared
 * size, frame rate and first pixel. It sets the device's busy flag while it does so. Each test
 * pumps frames through the driver control and then runs the event loop to look at what arrived.
 * The count returned by pumpFrames shows how many frames were posted, so busy, held or stopped
 * live view must give zero.
 */
#include "DeviceFixtures.h"
#include "PreviewReadyEvent.h"
#include "VnDeviceDirector.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace DeviceFixtures;

namespace {
// A live-view receiver like the camera panel: it marks the driver busy while it handles a
// frame, takes over frames that are VnImages and leaves any other data to the event.
class FrameReceiver : public QWidget
{
public:
    explicit FrameReceiver(VnPhotoDevice* aDevice) : theDevice(aDevice) {}

    // What one delivered event carried; size is the TransferData kind (0 for a VnImage, 1 for a
    // QImage), not a byte count.
    struct Frame
    {
        unsigned size;
        QSize declared;
        float fps;
        QColor first;
    };
    QList<Frame> frames;

protected:
    void customEvent(QEvent* anEvent) override
    {
        if (anEvent->type() != PreviewReadyEvent::EventType)
            return;
        // The flag stays set until the frame is recorded, and is cleared again at the end of this
        // handler.
        theDevice->setPreviewIsProcessing(true);
        auto* event = static_cast<PreviewReadyEvent*>(anEvent);
        TransferData* data = event->data();
        Frame frame{data->size, QSize(event->width, event->height), event->fps, QColor()};
        // A size of 0 means the data is a VnImage that the receiver owns; clearing data->data
        // leaves the event without a pointer to the image the unique_ptr deletes.
        if (data->size == 0) {
            std::unique_ptr<VnImage> image(reinterpret_cast<VnImage*>(data->data));
            data->data = nullptr;
            frame.first = image->getQImage().pixelColor(0, 0);
        } else if (data->size == 1) {
            // A size of 1 means a QImage that the event still owns, so it is only read here, never
            // freed.
            frame.first = reinterpret_cast<QImage*>(data->data)->pixelColor(0, 0);
        }
        frames.append(frame);
        theDevice->setPreviewIsProcessing(false);
    }

private:
    VnPhotoDevice* theDevice;
};
} // namespace

using CameraThreads = DirectorTest;

TEST_F(CameraThreads, LiveFramesFromTheDriverThreadHonourTheBusyFlag)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    VnPhotoDevice* video = director->getPhotoDevice("Video Cam (TestCam)");
    VnTestCameraControl* control = cameraControl("TestCam");
    ASSERT_TRUE(video && control);
    FrameReceiver receiver(video);

    EXPECT_EQ(control->pumpFrames(2), 0) << "no frames before live view";
    ASSERT_TRUE(video->setLiveVideo(true, &receiver, nullptr));

    video->setPreviewIsProcessing(true);
    // With the flag set, none of the three frames is posted.
    EXPECT_EQ(control->pumpFrames(3), 0) << "frames are dropped while the receiver is busy";
    video->setPreviewIsProcessing(false);
    EXPECT_EQ(control->pumpFrames(2), 2);
    ASSERT_TRUE(video->holdLiveVideo(true));
    // While live view is held, frames are dropped the same way as when the receiver is busy.
    EXPECT_EQ(control->pumpFrames(2), 0);
    ASSERT_TRUE(video->holdLiveVideo(false));
    EXPECT_EQ(control->pumpFrames(1), 1);
    ASSERT_TRUE(video->setLiveVideo(false, nullptr, nullptr));
    EXPECT_EQ(control->pumpFrames(1), 0);

    // Frames are posted events, so none is handled until the loop runs: 0 + 2 + 0 + 1 + 0 = 3 were
    // posted, giving three records.
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.frames.size(), 3);
    for (const FrameReceiver::Frame& frame : receiver.frames) {
        // Video camera frames are VnImages (size 0), 5 x 3 at 25 fps.
        EXPECT_EQ(frame.size, 0u);
        EXPECT_EQ(frame.declared, QSize(5, 3));
        EXPECT_FLOAT_EQ(frame.fps, 25.0f);
        EXPECT_EQ(frame.first, QColor(255, 0, 0)) << "red arrives as red";
    }
}

TEST_F(CameraThreads, StillCameraFramesAreQtImagesFreedWithTheirEvent)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    VnPhotoDevice* still = director->getPhotoDevice("Still Cam (TestCam)");
    VnTestCameraControl* control = cameraControl("TestCam");
    ASSERT_TRUE(still && control);
    FrameReceiver receiver(still);
    ASSERT_TRUE(still->setLiveVideo(true, &receiver, nullptr));
    EXPECT_EQ(control->pumpFrames(2), 2);
    ASSERT_TRUE(still->setLiveVideo(false, nullptr, nullptr));
    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.frames.size(), 2);
    // The still camera posts QImages (size 1) instead.
    EXPECT_EQ(receiver.frames[0].size, 1u);
    EXPECT_EQ(receiver.frames[0].first, QColor(255, 0, 0));

    // A frame dropped unread is freed with its event, as the QImage it is.
    ASSERT_TRUE(still->setLiveVideo(true, &receiver, nullptr));
    EXPECT_EQ(control->pumpFrames(1), 1);
    // The queued event is deleted without ever reaching customEvent, so the record count stays at
    // 2.
    QCoreApplication::removePostedEvents(&receiver, PreviewReadyEvent::EventType);
    EXPECT_EQ(receiver.frames.size(), 2);
}

TEST_F(CameraThreads, EveryAcceptedPictureRequestIsAnswered)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    VnPhotoDevice* still = director->getPhotoDevice("Still Cam (TestCam)");
    VnTestCameraControl* control = cameraControl("TestCam");
    ASSERT_TRUE(still && control);
    QSignalSpy spy(still, &VnPhotoDevice::signalPhotoDeviceTransferComplete);

    struct Case
    {
        const char* what;
        VnTestCameraControl::PictureKind kind;
        bool picture;
        int channels;
    } cases[] = {{"ready image", VnTestCameraControl::PictureImage, true, 3},
                 {"encoded bytes", VnTestCameraControl::PictureEncoded, true, 3},
                 {"failure inside the driver", VnTestCameraControl::PictureFails, false, 0}};
    // Each picture kind is set before takePicture; the spy waits up to 10 s because the answer
    // comes from the driver thread. Exactly one emission is expected per request, and the bool is
    // true even when the driver fails, with a null image then.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        control->setPictureKind(c.kind);
        ASSERT_TRUE(still->takePicture(false));
        ASSERT_TRUE(spy.wait(10000));
        ASSERT_EQ(spy.count(), 1);
        const QList<QVariant> args = spy.takeFirst();
        // The receiver of the signal owns the image, so the unique_ptr frees it for each case.
        std::unique_ptr<VnImage> image(args[0].value<VnImage*>());
        EXPECT_TRUE(args[1].toBool());
        ASSERT_EQ(image != nullptr, c.picture);
        if (image) {
            EXPECT_EQ(image->getChannelNum(), c.channels);
            // The image and encoded kinds both decode to red at pixel (2, 1), so the encoded bytes
            // go through a real decoder.
            EXPECT_EQ(image->getQImage().pixelColor(2, 1), QColor(255, 0, 0));
        }
    }
}
