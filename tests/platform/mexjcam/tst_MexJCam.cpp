// The simulated MexJCam: records of another kind and buffers too small are refused before a byte
// is written, the search counts what does not fit, live view fills its images in turn, snapshots
// come as planes blue, green, red with their largest sample, and no callback follows an abort.
#include "MexJCam.h"
#include "MexJCamSimulation.h"
#include "VnDeviceWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace {
// Every test shares the single simulated device world, so SetUp and TearDown reset it.
VnDeviceWorld& world()
{
    return VnDeviceWorld::instance();
}

// theCalls is read and written only while theCallsLock is held, both in recordCall and in the
// tests that inspect it.
std::mutex theCallsLock;
std::vector<MexImage*> theCalls;
std::atomic<int> theStatus{0};

// The acquisition callback: it stores the latest status and appends the delivered image's pointer,
// so tests can check the order of deliveries. It ignores the third argument.
int recordCall(int aStatus, MexImage* anImage, quint32)
{
    std::lock_guard lock(theCallsLock);
    theStatus = aStatus;
    theCalls.push_back(anImage);
    return 0;
}

class MexJCam : public ::testing::Test
{
protected:
    // Sets up one 6 x 4, 12-bit camera that looks at a noise-free solid red specimen under a
    // stepped clock. Tests then deliver frames by calling world().pump.
    void SetUp() override
    {
        world().reset();
        VnAppError error;
        ASSERT_TRUE(world().configure(
            R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "solid", "colour": [1, 0, 0]},
                "cameras": {"mexjcam": [{"name": "ProgRes C5", "sensor": [6, 4], "bits": 12}]}})",
            error));
        ASSERT_EQ(mexInit2(nullptr, 0, 2, nullptr), MexOk);
        // count goes in as the capacity of ids and comes back as the number of cameras found.
        int count = 4;
        MexCameraId ids[4] = {};
        ASSERT_EQ(mexFindCameras(&count, ids), MexOk);
        ASSERT_EQ(count, 1);
        theId = ids[0];
        ASSERT_EQ(mexOpenCamera(theId), MexOk);
        // Cleared only after the camera is open, so each test starts with an empty record of
        // callbacks.
        std::lock_guard lock(theCallsLock);
        theCalls.clear();
    }
    // After mexExit and a reset, buffersOut() must be zero, meaning no buffer is still counted as
    // handed out.
    void TearDown() override
    {
        mexExit();
        world().reset();
        EXPECT_EQ(world().buffersOut(), 0);
    }
    // Covers the whole 6 x 4 sensor with recordCall as the callback. Fields not set here keep the
    // defaults of MexAcqParams, and the damage cases change them one at a time.
    static MexAcqParams params(int aFormat, bool aLive)
    {
        MexAcqParams record;
        record.live = aLive ? 1 : 0;
        record.right = 6;
        record.bottom = 4;
        record.format = aFormat;
        record.callback = &recordCall;
        return record;
    }
    MexCameraId theId = 0;
};
} // namespace

TEST_F(MexJCam, TheSearchCountsMoreThanFits)
{
    VnAppError error;
    ASSERT_TRUE(world().configure(R"({"cameras": {"mexjcam": [{"name": "A"}, {"name": "B"}, {"name": "C"}]}})", error));
    int count = 2;
    // 77 sits beyond the capacity of 2 and must survive, although three cameras are found.
    MexCameraId ids[3] = {0, 0, 77};
    ASSERT_EQ(mexFindCameras(&count, ids), MexOk);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(ids[2], 77u) << "nothing written past the capacity";
    EXPECT_EQ(ids[0], (MexCameraId(1) << 32) + 1);
}

TEST_F(MexJCam, RecordsAndBuffersAreCheckedFirst)
{
    // Four rows of 20 bytes: 18 data bytes (6 pixels x 3) and 2 bytes of padding. The fill value
    // 0xAB marks every byte never written.
    std::vector<uchar> buffer(4 * 20, 0xAB); // 6 x 3 bytes padded to 20 per row
    MexImage image;
    image.width = 6;
    image.height = 4;
    image.channels = 3;
    image.bytesPerSample = 1;
    image.data = buffer.data();
    image.bufferSize = quint32(buffer.size());
    // The same image is offered three times; only the first delivered frame is inspected.
    MexImage* images[3] = {&image, &image, &image};
    struct Case
    {
        const char* what;
        std::function<void(MexAcqParams&, MexImage&)> damage;
        int status;
    };
    const Case cases[] = {
        {"another kind", [](MexAcqParams& aParams, MexImage&) { aParams.kind = 0x56303033; }, MexErrorBadRecord},
        {"another size", [](MexAcqParams& aParams, MexImage&) { aParams.size = 96; }, MexErrorBadRecord},
        {"an image of another kind", [](MexAcqParams&, MexImage& anImage) { anImage.kind = 0; }, MexErrorBuffer},
        {"a buffer a byte short", [](MexAcqParams&, MexImage& anImage) { anImage.bufferSize -= 1; }, MexErrorBuffer},
        {"an image of another size", [](MexAcqParams&, MexImage& anImage) { anImage.width = 8; }, MexErrorBuffer},
        {"a rectangle off the sensor", [](MexAcqParams& aParams, MexImage&) { aParams.right = 7; }, MexErrorOutOfRange},
        {"a mode the camera lacks", [](MexAcqParams& aParams, MexImage&) { aParams.mode = 9; }, MexErrorBadMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MexAcqParams record = params(MexFormatLive, true);
        // A copy is damaged so that image stays valid for the final acquire. The copy still points
        // at buffer, so a refused call that wrote anything would show in buffer[0].
        MexImage copy = image;
        c.damage(record, copy);
        MexImage* damaged[3] = {&copy, &copy, &copy};
        // Each case damages one field and must get its own status.
        EXPECT_EQ(mexAcquire(theId, &record, damaged, 3), c.status);
        // A refused acquire must not leave an acquisition running.
        EXPECT_FALSE(MexJCamSimulation::isAcquiring(theId));
    }
    EXPECT_EQ(buffer[0], 0xAB) << "nothing written";
    MexAcqParams record = params(MexFormatLive, true);
    ASSERT_EQ(mexAcquire(theId, &record, images, 3), MexOk);
    // pump(1) returns 1, meaning one frame was delivered.
    ASSERT_EQ(world().pump(1), 1);
    // Pixels arrive blue, green, red. Against the red specimen, blue is 0 and red is high.
    EXPECT_EQ(buffer[0], 0) << "blue";
    EXPECT_GT(buffer[2], 150) << "red last";
    // Byte 18 is the first padding byte of row 0, which only a write ignoring the row layout would
    // touch.
    EXPECT_EQ(buffer[18], 0xAB) << "the row's padding untouched";
    EXPECT_EQ(mexAbortAcquisition(theId), MexOk);
}

TEST_F(MexJCam, LiveFillsItsImagesInTurnUntilAborted)
{
    std::vector<std::vector<uchar>> buffers(3, std::vector<uchar>(4 * 20));
    MexImage images[3];
    MexImage* pointers[3];
    for (int i = 0; i < 3; ++i) {
        images[i].width = 6;
        images[i].height = 4;
        images[i].channels = 3;
        images[i].bytesPerSample = 1;
        images[i].data = buffers[size_t(i)].data();
        images[i].bufferSize = 80;
        pointers[i] = &images[i];
    }
    MexAcqParams record = params(MexFormatLive, true);
    ASSERT_EQ(mexAcquire(theId, &record, pointers, 3), MexOk);
    // With four frames and three images, the fourth frame goes back into the first image.
    ASSERT_EQ(world().pump(4), 4);
    ASSERT_EQ(mexAbortAcquisition(theId), MexOk);
    // This extra pump after the abort is the chance for a stray callback, which the size check
    // below would count.
    world().pump(1, 50);
    std::lock_guard lock(theCallsLock);
    ASSERT_EQ(theCalls.size(), 4u) << "no callback after the abort";
    EXPECT_EQ(theCalls[0], &images[0]);
    EXPECT_EQ(theCalls[1], &images[1]);
    EXPECT_EQ(theCalls[2], &images[2]);
    EXPECT_EQ(theCalls[3], &images[0]);
}

TEST_F(MexJCam, SnapshotsComeAsPlanesWithTheirLargestSample)
{
    // The same snapshot, once with 8-bit and once with 16-bit samples.
    for (int format : {int(MexFormat8Bit), int(MexFormat16Bit)}) {
        SCOPED_TRACE(format);
        const int bytes = format == MexFormat16Bit ? 2 : 1;
        MexAcqParams record = params(format, false);
        MexAcqInfo info;
        // Asks for channel count and sample size before any buffer is handed over.
        ASSERT_EQ(mexGetAcquisitionInfo(theId, &record, &info), MexOk);
        EXPECT_EQ(info.channels, 3);
        EXPECT_EQ(info.bytesPerSample, bytes);
        // Three planes of 6 x 4 = 24 samples each.
        std::vector<uchar> buffer(size_t(6 * 4 * 3 * bytes));
        MexImage image;
        image.width = 6;
        image.height = 4;
        image.channels = 3;
        image.bytesPerSample = bytes;
        image.bufferSize = quint32(buffer.size());
        // Snapshots use planes, not data. Plane p starts at p x 24 samples, so with 2 bytes the
        // red plane starts at byte 96.
        for (int p = 0; p < 3; ++p)
            image.planes[p] = buffer.data() + p * 24 * bytes;
        MexImage* pointers[1] = {&image};
        ASSERT_EQ(mexAcquire(theId, &record, pointers, 1), MexOk);
        ASSERT_EQ(world().pump(1), 1);
        const auto sample = [&](int aPlane) {
            const uchar* at = buffer.data() + aPlane * 24 * bytes;
            // For 16 bits, the first sample of a plane is read in the machine's byte order.
            return bytes == 2 ? int(*reinterpret_cast<const quint16*>(at)) : int(*at);
        };
        EXPECT_EQ(sample(0), 0) << "blue first";
        EXPECT_GT(sample(2), bytes == 2 ? 3000 : 150) << "red last";
        EXPECT_EQ(image.maxSample, quint32(sample(2)));
        // The camera has 12 bits, so a 16-bit sample stays below 4096 and an 8-bit one below 256.
        EXPECT_LT(image.maxSample, bytes == 2 ? 4096u : 256u);
    }
}
