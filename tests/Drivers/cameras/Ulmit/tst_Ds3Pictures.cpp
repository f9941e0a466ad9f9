// Pictures: taken from live view and from a held one, 8 and 16 bits, live view off afterwards; a
// fetch that fails is still answered; the error records; notice 3.
#include "UlmitTestSupport.h"

#include "SniCamSimulation.h"
#include "VnDs3Device.h"
#include "VnImage.h"
#include "VnLiveViewThread.h"

#include <QSignalSpy>
#include <QTest>

using namespace UlmitTest;

namespace {
// Fixture with the first camera open, collecting every picture the facade hands on, and its flag,
// in order of arrival.
class Ds3Pictures : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        activateFirst();
        // Connected after activateFirst, so theFacade exists.
        QObject::connect(theFacade.get(), &VnPhotoDevice::signalPhotoDeviceTransferComplete,
                         [this](VnImage* anImage, bool aKnown) {
                             // The vector takes each image into a unique_ptr; a null image is
                             // stored as nullptr, which is how a failed fetch shows.
                             pictures.emplace_back(anImage);
                             known.push_back(aKnown);
                         });
    }
    // Takes a picture and waits for it to be handed on.
    void take()
    {
        // Counts before asking, so the wait below only ends on a new picture.
        const size_t before = pictures.size();
        ASSERT_TRUE(theDriver->takePicture(theCamera, false));
        // One world step makes the camera deliver the requested picture.
        ASSERT_EQ(world().pump(1), 1);
        // Handed on asynchronously; waits up to 10 s for the count to grow.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pictures.size() > before; }, 10000));
    }

    std::vector<std::unique_ptr<VnImage>> pictures;
    // Same index as pictures: one flag per handed-on picture.
    std::vector<bool> known;
};
} // namespace

TEST_F(Ds3Pictures, APictureFromLiveViewLeavesLiveViewOff)
{
    startLive();
    deliver(2, 2);
    take();
    ASSERT_NE(pictures[0], nullptr);
    EXPECT_EQ(pictures[0]->getWidth(), 640);
    EXPECT_EQ(pictures[0]->getChannelNum(), 3);
    EXPECT_FALSE(theDriver->isLive());
    // After the picture the driver is in picture mode, not live.
    EXPECT_EQ(theDriver->getAcquisitionMode(), VnDs3Device::AcquirePicture);
    QCoreApplication::sendPostedEvents();
    // Posted events are flushed first, so a late frame could not hide; the step then produces
    // nothing.
    EXPECT_EQ(world().pump(1), 0) << "nothing streams afterwards";
}

TEST_F(Ds3Pictures, APictureFromAHeldLiveView)
{
    startLive();
    deliver(1, 1);
    // Held before the picture; taking it ends both live view and the hold.
    ASSERT_TRUE(theDriver->holdLiveVideo(theCamera, true));
    take();
    ASSERT_NE(pictures[0], nullptr);
    EXPECT_FALSE(theDriver->isLive());
    EXPECT_FALSE(theDriver->isHeld());
}

// A 16-bit picture of an even grey, tone-mapped: every sample becomes 255 / 2, whatever the level.
TEST_F(Ds3Pictures, SixteenBitToneMappedPicture)
{
    // A monochrome 12-bit camera on an even grey of 0.3.
    configure(
        R"([{"name": "DS-Ri2", "sensor": [64, 48], "colour": false, "bits": 12, "properties": {"type": 21, "id": 3}}])",
        R"({"kind": "solid", "colour": [0.3, 0.3, 0.3]})");
    activateFirst();
    QObject::connect(theFacade.get(), &VnPhotoDevice::signalPhotoDeviceTransferComplete,
                     [this](VnImage* anImage, bool) { pictures.emplace_back(anImage); });
    ASSERT_TRUE(theDriver->settings().setCaptureColorMode(SniCamGray16));
    theDriver->settings().postProcessing = Ds3Settings::ToneMapping;
    take();
    ASSERT_NE(pictures.back(), nullptr);
    EXPECT_EQ(cameraValue("CaptureColorMode"), SniCamGray16);
    uchar b = 0, g = 0, r = 0;
    ASSERT_TRUE(pictures.back()->getDataAt(20, 20, b, g, r, 1));
    EXPECT_EQ(int(g), 128);
    EXPECT_EQ(int(r), 128);

    // Without tone mapping the sample is linear: 0.3 × 0.85 × 255 ≈ 65, within 2.
    theDriver->settings().postProcessing = 0;
    take();
    ASSERT_TRUE(pictures.back()->getDataAt(20, 20, b, g, r, 1));
    EXPECT_NEAR(int(g), 0.3 * 0.85 * 255, 2) << "linear without tone mapping";
}

// The driver base promises an answer to every picture that was asked for: a fetch that fails is
// answered without an image.
TEST_F(Ds3Pictures, AFailedFetchIsAnsweredEmpty)
{
    // Opened before the fault so the record lands in it.
    LogCapture log;
    world().injectFault(QStringLiteral("snicam.fetch"));
    take();
    // The picture arrives as nullptr with its flag true, and no image is left held in the
    // simulation.
    EXPECT_EQ(pictures[0], nullptr);
    EXPECT_TRUE(known[0]);
    EXPECT_TRUE(log.contains("SniCamGetImageData() failed. SniError="));
    EXPECT_EQ(SniCamSimulation::imagesHeld(), 0);
}

TEST_F(Ds3Pictures, ARefusedPictureReportsTheError)
{
    world().injectFault(QStringLiteral("snicam.set.AcquireState"));
    // The AcquireState fault refuses the picture and leaves the error "Undefined error.".
    EXPECT_FALSE(theDriver->takePicture(theCamera, false));
    QString text;
    EXPECT_TRUE(theDriver->isError(text));
    EXPECT_EQ(text, QStringLiteral("Undefined error."));
    EXPECT_TRUE(theDriver->takePicture(theCamera, false));
    EXPECT_FALSE(theDriver->isError(text)) << "cleared by the next success";
    ASSERT_EQ(world().pump(1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pictures.empty(); }, 10000));
}

// The error records name the camera, the call and the library's status.
TEST_F(Ds3Pictures, ErrorRecordsOfDiscoveryAndOpening)
{
    // The camera is closed first, so discovery runs with none open.
    ASSERT_TRUE(theDriver->activateDevice(theCamera, false));
    LogCapture log;
    world().injectFault(QStringLiteral("snicam.discover"));
    EXPECT_TRUE(theDriver->enumeratePhotoDevices().isEmpty()) << "a failed discovery lists no camera";
    EXPECT_TRUE(log.contains("SniCamDiscoverCameras() failed."));
    EXPECT_TRUE(log.contains("enumeratePhotoDevices()"));

    // The fault applied only once: the next discovery lists the single camera.
    ASSERT_EQ(theDriver->enumeratePhotoDevices().size(), 1);
    world().injectFault(QStringLiteral("snicam.open"));
    EXPECT_FALSE(theDriver->activateDevice(theCamera, true));
    // Opening fails before the name is read, so the record says "unknown".
    EXPECT_TRUE(log.contains("Device: unknown SniCamOpenCamera() failed."));
    world().injectFault(QStringLiteral("snicam.get.CameraType"));
    EXPECT_FALSE(theDriver->activateDevice(theCamera, true));
    EXPECT_TRUE(log.contains("SniCamGetValueByName() 'CameraType' failed."));
    // A failed type read still closes the camera: none open, no active camera, and the filter
    // dialog is refused.
    EXPECT_EQ(SniCamSimulation::openCameras(), 0) << "no camera left open";
    EXPECT_EQ(theDriver->getActiveCamera(), -1);
    EXPECT_FALSE(theDriver->execFilterPropertyDialog(theCamera, nullptr)) << "no camera open";
    // Without faults the same camera activates again.
    EXPECT_TRUE(theDriver->activateDevice(theCamera, true));
}

// Notice 3 (a camera came or went) stops the live-view thread and asks for a new discovery.
TEST_F(Ds3Pictures, Notice3AsksForANewDiscovery)
{
    startLive();
    deliver(1, 1);
    QSignalSpy connected(theDriver, &VnPhotoDeviceDriver::signalPhotoDeviceConnected);
    VnWorldCameraConfig second = SniCamSimulation::defaultCamera();
    second.name = QStringLiteral("DS-Fi3");
    world().plugCamera(second);
    ASSERT_TRUE(connected.wait(10000));
    EXPECT_FALSE(theDriver->liveViewThread()->isRunning());
    theDriver->releasePhotoDevices();
    EXPECT_EQ(theDriver->enumeratePhotoDevices().size(), 2);
}
