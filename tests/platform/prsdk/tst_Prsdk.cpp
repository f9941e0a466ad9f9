// The simulated camera library PRSDK: what a driver relies on beyond what its own tests show.
#include "Prsdk.h"
#include "PrsdkSimulation.h"
#include "VnDeviceWorld.h"
#include "VnPtpData.h"

#include <QTest>

#include <atomic>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Each test starts from a reset device world with a stepped clock and no noise, and from a started
// SDK. TearDown destroys every handle listed in theCameras before PR_FinishSDK, so the check that
// no camera objects remain can only pass if each handle a test created is destroyed here or by the
// test itself.
class PrsdkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The world is reset before it is configured, so a camera or fault left by an earlier test
        // cannot carry over.
        VnDeviceWorld::instance().reset();
        VnAppError error;
        ASSERT_TRUE(VnDeviceWorld::instance().configure(R"({"clock": "stepped", "noise": 0})", error));
        ASSERT_EQ(PR_StartSDK(), PrsdkResult::Ok);
    }
    void TearDown() override
    {
        for (PrCameraHandle camera : theCameras)
            PR_DestroyCameraObject(camera);
        EXPECT_EQ(PR_FinishSDK(), PrsdkResult::Ok);
        EXPECT_EQ(PrsdkSimulation::cameraObjects(), 0);
        // Any transfer hold a test switched on is lifted before the world is reset for the next
        // test.
        PrsdkSimulation::holdTransfers(false);
        VnDeviceWorld::instance().reset();
    }
    // The first listed camera, connected and under release control.
    PrCameraHandle open()
    {
        // The 20480-byte buffer is far larger than one listing needs, and the call writes back the
        // size it used. Four leading bytes plus one record means exactly one camera, which is why
        // the first record is taken at list.data() + 4.
        std::vector<uchar> list(20480, 0);
        quint32 size = quint32(list.size());
        EXPECT_EQ(PR_GetDeviceList(&size, list.data()), PrsdkResult::Ok);
        EXPECT_EQ(size, 4 + PrsdkLayout::DeviceRecordSize);
        PrCameraHandle camera = 0;
        EXPECT_EQ(PR_CreateCameraObject(list.data() + 4, &camera), PrsdkResult::Ok);
        // The handle is recorded before connecting, so TearDown still destroys it if the connect
        // or release-control step fails.
        theCameras.append(camera);
        EXPECT_EQ(PR_ConnectCamera(camera), PrsdkResult::Ok);
        EXPECT_EQ(PR_InitiateReleaseControl(camera), PrsdkResult::Ok);
        return camera;
    }

    // These are the handles TearDown destroys. A test that destroys one itself must remove it from
    // this list first.
    QList<PrCameraHandle> theCameras;
};

// The event callback appends under the lock, and the test reads the list through taken(), which
// returns a copy made under the same lock.
struct PrsdkEvents
{
    std::mutex lock;
    QList<QPair<quint16, quint32>> events;
    static PrResult callback(PrCameraHandle, void* aContext, const void* aData)
    {
        auto* self = static_cast<PrsdkEvents*>(aContext);
        // Sixteen bytes of the event are read: six skipped, the 16-bit code at offset 6, four more
        // skipped, then the 32-bit parameter at offset 12.
        VnPtpData::Reader reader(static_cast<const uchar*>(aData), 16);
        reader.skip(6);
        const quint16 code = reader.get16();
        reader.skip(4);
        const quint32 parameter = reader.get32();
        std::lock_guard guard(self->lock);
        self->events.append({code, parameter});
        return 0;
    }
    QList<QPair<quint16, quint32>> taken()
    {
        std::lock_guard guard(lock);
        return events;
    }
};

TEST_F(PrsdkTest, CallsRefuseCamerasTheyDoNotKnowOrThatAreNotReady)
{
    // A 100-byte buffer is too small for the listing, and 0x4711 is a handle that was never
    // issued.
    std::vector<uchar> list(100, 0);
    quint32 size = quint32(list.size());
    EXPECT_EQ(PR_GetDeviceList(&size, list.data()), PrsdkResult::BufferTooSmall);
    EXPECT_EQ(PR_ConnectCamera(0x4711), PrsdkResult::InvalidHandle);
    const PrCameraHandle camera = open();
    uchar value[4] = {};
    // valueSize offers one byte where four are needed.
    quint32 valueSize = 1;
    EXPECT_EQ(PR_GetDevicePropValue(camera, 0xD003, &valueSize, value), PrsdkResult::BufferTooSmall)
        << "the battery needs four bytes";
    const quint8 small = 1;
    EXPECT_EQ(PR_SetDevicePropValue(camera, 0xD029, 1, &small), PrsdkResult::InvalidParameter) << "two bytes wide";
    ASSERT_EQ(PR_DisconnectCamera(camera), PrsdkResult::Ok);
    EXPECT_EQ(PR_RC_Release(camera), PrsdkResult::NotConnected);
    ASSERT_EQ(PR_DestroyCameraObject(camera), PrsdkResult::Ok);
    // The handle is already destroyed, so it is removed from the list to keep TearDown from
    // destroying it a second time.
    theCameras.clear();
    EXPECT_EQ(PR_ConnectCamera(camera), PrsdkResult::InvalidHandle) << "a destroyed object is refused";
}

TEST_F(PrsdkTest, AReleaseIsAnsweredByItsEventAndDownloadedInChunks)
{
    // The release and download run twice, once with the size header and once without. Each pass
    // opens a new camera that stays in theCameras until TearDown.
    for (const bool header : {true, false}) {
        SCOPED_TRACE(header ? "size announced" : "no header block");
        const PrCameraHandle camera = open();
        PrsdkEvents events;
        ASSERT_EQ(PR_SetEventCallBack(camera, &events, PrsdkEvents::callback), PrsdkResult::Ok);
        ASSERT_EQ(PR_RC_Release(camera), PrsdkResult::Ok);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !events.taken().isEmpty(); }, 5000));
        const auto [code, object] = events.taken().first();
        ASSERT_EQ(code, PrsdkLayout::EventReleasedData);

        // The fault is injected after the release event has arrived, so it only affects the
        // download that follows.
        if (!header)
            VnDeviceWorld::instance().injectFault(QStringLiteral("prsdk.noheader"));
        struct Download
        {
            QList<quint32> messages;
            quint32 announced = 0;
            QByteArray bytes;
            quint32 longest = 0;
        } download;
        const auto step = [](PrCameraHandle, PrObjectHandle, void* aContext, const void* aProgress) -> PrResult {
            auto* d = static_cast<Download*>(aContext);
            const auto* p = static_cast<const PrProgress*>(aProgress);
            d->messages.append(p->message);
            if (p->message == PrProgress::Start && p->data)
                d->announced = VnPtpData::Reader(static_cast<const uchar*>(p->data) + 20, 4).get32();
            if (p->message == PrProgress::Data) {
                // Chunks must be contiguous: with 2048-byte chunks, the second must start at
                // offset 2048, the third at 4096, and so on.
                EXPECT_EQ(p->offset, quint32(d->bytes.size()));
                d->bytes.append(static_cast<const char*>(p->data), int(p->length));
                d->longest = std::max(d->longest, p->length);
            }
            return 0;
        };
        // Since longest must equal 2048, the download needs at least one chunk of exactly the
        // requested size and none larger.
        ASSERT_EQ(PR_RC_GetReleasedData(camera, object, 0xC008, 2048, &download, step), PrsdkResult::Ok);
        EXPECT_EQ(download.bytes, PrsdkSimulation::lastPicture(QStringLiteral("Canon PowerShot G7")));
        EXPECT_EQ(download.announced, header ? quint32(download.bytes.size()) : 0u);
        EXPECT_EQ(download.longest, 2048u);
        EXPECT_EQ(download.messages.first(), quint32(PrProgress::Start));
        EXPECT_EQ(download.messages.last(), quint32(PrProgress::End));
        EXPECT_EQ(PR_RC_GetReleasedData(camera, object, 0xC008, 2048, &download, step), PrsdkResult::NoSuchObject)
            << "a picture is fetched once";
        ASSERT_EQ(PR_ClearEventCallBack(camera), PrsdkResult::Ok);
        // Clearing the callback must leave no event callbacks registered, so the next pass starts
        // with none.
        EXPECT_EQ(PrsdkSimulation::eventCallbacks(), 0);
    }
}

TEST_F(PrsdkTest, TheViewfinderGivesAFramePerPumpUntilItIsTerminated)
{
    const PrCameraHandle camera = open();
    // The frame lambda cannot capture anything, because it is passed as a plain callback, so the
    // counter is static. It is zeroed explicitly because a static keeps its value if the test runs
    // again.
    static std::atomic<int> frames{0};
    frames = 0;
    const auto frame = [](PrCameraHandle, void*, quint32 aSize, const void* aData) -> PrResult {
        // Every delivered frame must decode as a JPEG image.
        EXPECT_FALSE(QImage::fromData(static_cast<const uchar*>(aData), int(aSize), "JPEG").isNull());
        ++frames;
        return 0;
    };
    ASSERT_EQ(PR_RC_StartViewFinder(camera, nullptr, frame), PrsdkResult::Ok);
    EXPECT_EQ(PR_RC_StartViewFinder(camera, nullptr, frame), PrsdkResult::GeneralError) << "one at a time";
    // pump(2) must report two steps, and each step must deliver one frame.
    ASSERT_EQ(VnDeviceWorld::instance().pump(2), 2);
    EXPECT_EQ(frames.load(), 2);
    ASSERT_EQ(PR_RC_TermViewFinder(camera), PrsdkResult::Ok);
    EXPECT_FALSE(PrsdkSimulation::viewFinderRunning(QStringLiteral("Canon PowerShot G7")));
    // After termination, a pump step with a 100 argument must deliver nothing, so the frame count
    // stays at 2.
    EXPECT_EQ(VnDeviceWorld::instance().pump(1, 100), 0);
    EXPECT_EQ(frames.load(), 2);
}

} // namespace
