// The simulated dpcamapi: cameras by position, one opening each, frame formats and the frames they
// give per model, frames in blue-green-red order only when they fit the buffer and only after the
// exposure, properties with ranges and flag words, snapshots, the one-shot white balance, faults.
#include "DpcamApi.h"
#include "DpcamSimulation.h"
#include "VnDeviceWorld.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
// The process-wide device world that the simulated API reads; tests configure it and TearDown
// resets it.
VnDeviceWorld& dpcamTestWorld()
{
    return VnDeviceWorld::instance();
}

class Dpcam : public ::testing::Test
{
protected:
    // Tests that need other cameras or a specimen configure again, replacing this set.
    void SetUp() override { configure(R"([{"name": "A", "sensor": [64, 48], "properties": {"model": 12688}}])"); }
    void TearDown() override
    {
        // Only theHandle is closed here; a test must close any other handle itself, as no camera
        // may stay open.
        if (theHandle != 0)
            DpcamCameraClose(theHandle);
        EXPECT_EQ(DpcamSimulation::openCameras(), 0);
        dpcamTestWorld().reset();
        EXPECT_EQ(dpcamTestWorld().buffersOut(), 0);
    }
    static void configure(const QByteArray& aCameras, const QByteArray& aSpecimen = QByteArray())
    {
        VnAppError error;
        // With no specimen the key is left out of the JSON; with one, it goes before the cameras.
        const QByteArray specimen = aSpecimen.isEmpty() ? QByteArray() : ", \"specimen\": " + aSpecimen;
        // A stepped clock moves only when the test pumps it, and noise 0 keeps pixel values
        // predictable.
        ASSERT_TRUE(dpcamTestWorld().configure(
            R"({"clock": "stepped", "noise": 0)" + specimen + R"(, "cameras": {"dpcam": )" + aCameras + "}}", error));
    }
    // Opens the first camera at a small format: 512 x 384 (2048 x 1536 read with binning 4).
    void open()
    {
        theHandle = DpcamCameraOpen(1);
        ASSERT_NE(theHandle, 0);
        const DpcamFrameFormat format{0, 0, 2048, 1536, 2, 4, 0, 4, 0};
        ASSERT_TRUE(DpcamSetFormat(theHandle, &format, 30.0f));
    }
    DpcamHandle theHandle = 0;
};
} // namespace

TEST_F(Dpcam, CamerasByPositionOpenedOnceEach)
{
    configure(R"([{"name": "A"}, {"name": "B", "properties": {"model": 1424}}])");
    EXPECT_EQ(DpcamNumCameras(), 2);
    const DpcamHandle second = DpcamCameraOpen(2);
    ASSERT_NE(second, 0);
    quint32 model = 0;
    ASSERT_TRUE(DpcamGetCameraId(second, &model));
    EXPECT_EQ(model, 1424u);
    EXPECT_EQ(DpcamCameraOpen(2), 0) << "the camera is open already";
    EXPECT_EQ(DpcamGetLastError(), DpcamErrorBusy);
    // Positions start at 1, so 0, 3 and -1 name no camera.
    for (int position : {0, 3, -1}) {
        EXPECT_EQ(DpcamCameraOpen(position), 0) << position;
        EXPECT_EQ(DpcamGetLastError(), DpcamErrorNoCamera);
    }
    // Camera A sets no model, so it reports the default.
    theHandle = DpcamCameraOpen(1);
    ASSERT_TRUE(DpcamGetCameraId(theHandle, &model));
    EXPECT_EQ(model, 1304u) << "the default model, the Invenio 5S";
    EXPECT_TRUE(DpcamCameraClose(second));
    EXPECT_FALSE(DpcamGetCameraId(second, &model)) << "a closed handle";
    EXPECT_EQ(DpcamGetLastError(), DpcamErrorInvalidHandle);
}

TEST_F(Dpcam, FramesOfAFormatPerModel)
{
    struct Case
    {
        quint32 model;
        DpcamFrameFormat format;
        QSize frame; // empty: refused
    };
    // The same format fields give different sizes per model: 3 for model 1424 and 2 for model 1304
    // both bring 2592 by 1920 to 1296 by 960, while for model 20880 a 2 halves and a 4 quarters.
    // An empty size means refused, as for a zero width or a zero in the sixth field.
    const Case cases[] = {
        {1424, {0, 0, 2592, 1920, 2, 3, 0, 3, 0}, {1296, 960}},
        {1304, {0, 0, 2592, 1920, 2, 2, 0, 2, 0}, {1296, 960}},
        {20880, {0, 0, 2560, 1920, 2, 2, 0, 2, 0}, {1280, 960}},
        {20880, {0, 0, 2560, 1920, 2, 4, 0, 4, 0}, {640, 480}},
        {792, {0, 0, 800, 600, 2, 1, 0, 1, 0}, {800, 600}},
        {792, {0, 0, 2048, 1536, 2, 5, 0, 5, 0}, {}},
        {792, {0, 0, 2592, 1920, 2, 1, 0, 1, 0}, {}},
        {792, {0, 0, 0, 600, 2, 1, 0, 1, 0}, {}},
        {792, {0, 0, 800, 600, 2, 0, 0, 1, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(DpcamSimulation::frameSize(c.model, c.format), c.frame);
    }
    open();
    const DpcamFrameFormat wide{0, 0, 4096, 1536, 2, 1, 0, 1, 0};
    // A format too wide for the sensor is refused outright.
    EXPECT_FALSE(DpcamSetFormat(theHandle, &wide, 30.0f)) << "wider than the sensor";
    EXPECT_EQ(DpcamGetLastError(), DpcamErrorRefused);
    // An offset that pushes the window off the sensor is moved back instead: 1500 + 800 passes
    // 2048, so x becomes 1248, and y becomes 1536 - 600 = 936.
    const DpcamFrameFormat outside{1500, 1200, 800, 600, 2, 1, 0, 1, 0};
    ASSERT_TRUE(DpcamSetFormat(theHandle, &outside, 30.0f));
    DpcamFrameFormat read{};
    float rate = 0.0f;
    ASSERT_TRUE(DpcamGetFormat(theHandle, &read, &rate));
    EXPECT_EQ(read.xOffset, 2048 - 800) << "moved back onto the sensor";
    EXPECT_EQ(read.yOffset, 1536 - 600);
    EXPECT_FLOAT_EQ(rate, 25.0f) << "the read-out's 40 ms";
}

// A frame comes once the exposure has passed on the world's clock, blue-green-red, and only into
// a buffer it fits; a larger buffer is fine.
TEST_F(Dpcam, BitmapsAfterTheExposureInBlueGreenRed)
{
    configure(R"([{"name": "A", "sensor": [64, 48], "properties": {"model": 12688}}])",
              R"({"kind": "solid", "colour": [1, 0, 0]})");
    open();
    // 512 by 384 pixels of three bytes each; 16 spare bytes of 7 catch any write past the frame.
    const qint64 size = 512 * 384 * 3;
    std::vector<uchar> buffer(size_t(size) + 16, 7);
    DpcamBitmapInfo info{};
    // A null buffer is refused at once, without waiting for a frame.
    EXPECT_EQ(DpcamGetBitmap(theHandle, &info, nullptr, size), DpcamErrorBadArgument);

    // GetBitmap blocks until the exposure has passed on the stepped clock, so it runs on its own
    // thread while this thread pumps.
    std::thread fetch(
        [&] { EXPECT_EQ(DpcamGetBitmap(theHandle, &info, buffer.data(), size - 1), DpcamErrorBufferTooSmall); });
    // The released call then finds the buffer one byte short and writes nothing.
    ASSERT_EQ(dpcamTestWorld().pump(1), 1) << "the call waited for the exposure";
    fetch.join();
    EXPECT_EQ(buffer[0], 7) << "nothing written into a buffer the frame does not fit";
    EXPECT_EQ(DpcamGetLastError(), DpcamErrorBadArgument) << "this thread's own last error, not the other's";

    // The next fetch runs on this thread, so the clock is advanced first; otherwise nothing could
    // pump while that fetch waits.
    dpcamTestWorld().pump(1, 0);
    ASSERT_EQ(DpcamGetBitmap(theHandle, &info, buffer.data(), qint64(buffer.size())), DpcamOk);
    EXPECT_EQ(info.width, 512);
    EXPECT_EQ(info.height, 384);
    // The specimen is solid red, so in blue-green-red order bytes 0 and 1 stay low and byte 2 is
    // high.
    EXPECT_LT(buffer[0], 20) << "blue first";
    EXPECT_LT(buffer[1], 20);
    EXPECT_GT(buffer[2], 150) << "red last";
    EXPECT_EQ(buffer[size_t(size)], 7) << "not a byte beyond the frame";
}

TEST_F(Dpcam, PropertiesWithRangesAndFlagWords)
{
    // Ranges are keyed by property number: the range under 20 is what exposure reports, and the
    // null under 3 leaves saturation with no range.
    configure(
        R"([{"name": "A", "sensor": [64, 48], "properties": {"model": 12688, "ranges": {"20": [1, 150], "3": null}}}])");
    open();
    float minimum = 0.0f, maximum = 0.0f, step = 0.0f;
    quint32 flags = 0;
    ASSERT_TRUE(DpcamPropertyRange(theHandle, DpcamExposure, &minimum, &maximum, &step, &flags));
    EXPECT_FLOAT_EQ(minimum, 1.0f);
    EXPECT_FLOAT_EQ(maximum, 150.0f);
    EXPECT_FALSE(DpcamPropertyRange(theHandle, DpcamSaturation, &minimum, &maximum, &step, &flags)) << "unknown";
    EXPECT_TRUE(DpcamSetProperty(theHandle, DpcamSaturation, 3.0f, DpcamFlagManual)) << "any value without a range";

    EXPECT_FALSE(DpcamSetProperty(theHandle, DpcamExposure, 151.0f, DpcamFlagManual));
    EXPECT_EQ(DpcamGetLastError(), DpcamErrorRefused);
    // Flag bits combine, and both come back as set.
    EXPECT_TRUE(DpcamSetProperty(theHandle, DpcamExposure, 100.0f, DpcamFlagAuto | DpcamFlagManual));
    float value = 0.0f;
    ASSERT_TRUE(DpcamGetProperty(theHandle, DpcamExposure, &value, &flags));
    EXPECT_FLOAT_EQ(value, 100.0f);
    EXPECT_EQ(flags, DpcamFlagAuto | DpcamFlagManual);
    EXPECT_FALSE(DpcamSetProperty(theHandle, DpcamReadoutMode, 0.0f, DpcamFlagManual)) << "read only";
    EXPECT_TRUE(DpcamGetProperty(theHandle, DpcamReadoutMode, &value, &flags));
    EXPECT_FALSE(DpcamGetProperty(theHandle, 99, &value, &flags));
    EXPECT_EQ(DpcamGetLastError(), DpcamErrorUnknownProperty);
}

// A snapshot uses its own record's format and values and needs no exposure of the stream.
TEST_F(Dpcam, SnapshotsWithTheirOwnValues)
{
    open();
    // Starts zeroed, then gets exposure, gain and channel gains; its 800 by 600 format is separate
    // from the stream's 512 by 384.
    DpcamSnapshotParams params{};
    params.exposure = 20.0f;
    params.gain = 1.0f;
    params.redGain = params.greenGain = params.secondGreenGain = params.blueGain = 1.0f;
    params.format = DpcamFrameFormat{0, 0, 800, 600, 2, 1, 0, 1, 0};
    std::vector<uchar> buffer(800 * 600 * 3);
    // One byte short of 800 x 600 x 3 is refused.
    EXPECT_FALSE(DpcamTakeSnapshot(theHandle, &params, buffer.data(), qint64(buffer.size()) - 1));
    EXPECT_EQ(DpcamGetLastError(), DpcamErrorBufferTooSmall);
    EXPECT_TRUE(DpcamTakeSnapshot(theHandle, &params, buffer.data(), qint64(buffer.size())));
    // A zero gain makes the record invalid.
    params.gain = 0.0f;
    EXPECT_FALSE(DpcamTakeSnapshot(theHandle, &params, buffer.data(), qint64(buffer.size())));
}

// Glass tinted blue-green: the balance lowers blue against green and raises red.
TEST_F(Dpcam, OneShotWhiteBalanceMakesTheBrightestPartsNeutral)
{
    configure(R"([{"name": "A", "sensor": [64, 48], "properties": {"model": 12688}}])",
              R"({"kind": "solid", "colour": [0.4, 0.8, 0.9]})");
    open();
    // Green stays at 1 and the others are scaled against it over the whole frame: red becomes 0.8
    // / 0.4 = 2 and blue 0.8 / 0.9, about 0.89.
    ASSERT_TRUE(DpcamOneShotAutoWhiteBalance(theHandle, 0, 0, 512, 384));
    float red = 0.0f, green = 0.0f, blue = 0.0f;
    quint32 flags = 0;
    DpcamGetProperty(theHandle, DpcamRedGain, &red, &flags);
    DpcamGetProperty(theHandle, DpcamGreenGain, &green, &flags);
    DpcamGetProperty(theHandle, DpcamBlueGain, &blue, &flags);
    EXPECT_FLOAT_EQ(green, 1.0f);
    EXPECT_NEAR(red, 2.0f, 0.1f);
    EXPECT_NEAR(blue, 0.8 / 0.9, 0.05f);
    // An x of 600 lies past the 512-wide frame.
    EXPECT_FALSE(DpcamOneShotAutoWhiteBalance(theHandle, 600, 0, 10, 10)) << "outside the frame";
}

TEST_F(Dpcam, InjectedFaults)
{
    struct Case
    {
        const char* fault;
        std::function<bool()> call;
    };
    open();
    DpcamFrameFormat format{};
    float rate = 0.0f;
    quint32 model = 0;
    std::vector<uchar> buffer(512 * 384 * 3);
    DpcamSnapshotParams params{};
    // Exposure and gain are nonzero, so the record is valid and only the fault can make the
    // snapshot fail.
    params.exposure = params.gain = 1.0f;
    params.format = DpcamFrameFormat{0, 0, 2048, 1536, 2, 4, 0, 4, 0};
    const Case cases[] = {
        {"dpcam.open", [] { return DpcamCameraOpen(1) != 0; }},
        {"dpcam.id", [&] { return DpcamGetCameraId(theHandle, &model) != 0; }},
        {"dpcam.getformat", [&] { return DpcamGetFormat(theHandle, &format, &rate) != 0; }},
        {"dpcam.setformat", [&] { return DpcamSetFormat(theHandle, &params.format, 30.0f) != 0; }},
        {"dpcam.bitmap",
         [&] {
             DpcamBitmapInfo info{};
             return DpcamGetBitmap(theHandle, &info, buffer.data(), qint64(buffer.size())) == DpcamOk;
         }},
        {"dpcam.snapshot",
         [&] { return DpcamTakeSnapshot(theHandle, &params, buffer.data(), qint64(buffer.size())) != 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each named fault is armed before its call; the call must fail and leave a last error
        // other than ok.
        dpcamTestWorld().injectFault(QString::fromLatin1(c.fault));
        EXPECT_FALSE(c.call());
        EXPECT_NE(DpcamGetLastError(), DpcamOk);
    }
}
