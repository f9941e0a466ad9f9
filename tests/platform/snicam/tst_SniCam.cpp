/*
 * Drives the camera library's C interface against the simulated device world. Cameras are
 * described in JSON, discovered, opened with an image callback, set by name and told to acquire
 * while the test pumps the world's clock. Collector gathers, under its mutex, what the image
 * callback sees, and Notices records what the notice callback is given. SetUp resets the world;
 * TearDown terminates the library, resets again and checks that no image buffer is still out.
 * Within a test the order is configure, discover and open, set values, then pump.
 */
#include "SniCam.h"
#include "SniCamSimulation.h"
#include "VnDeviceWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {
VnDeviceWorld& world()
{
    // One shared world, which every test configures, pumps and resets.
    return VnDeviceWorld::instance();
}

// What the image callback saw: descriptions and copies of the samples. Images are given back at
// once unless keep is set.
struct Collector
{
    // Guards the vectors below, which the callback fills while the test reads them.
    std::mutex lock;
    // The callback fetches and releases through this handle, so it must be set before the first
    // image arrives.
    SniCamHandle handle = 0;
    bool keep = false;
    std::vector<SniCamImageDescription> descriptions;
    std::vector<std::vector<uchar>> samples;
    // The status of each SniCamGetImageData call, one per description, so a failed fetch can be
    // checked afterwards.
    std::vector<int> fetchStatus;

    static int callback(qintptr aContext, const SniCamImageDescription* aDescription, SniCamImageId anImage)
    {
        auto* self = reinterpret_cast<Collector*>(aContext);
        const void* data = nullptr;
        // The fetch is made before the lock is taken, so the library call does not run under the
        // collector's mutex.
        const int status = SniCamGetImageData(self->handle, anImage, aDescription->dataSize, &data);
        std::lock_guard guard(self->lock);
        self->descriptions.push_back(*aDescription);
        self->fetchStatus.push_back(status);
        const auto* bytes = static_cast<const uchar*>(data);
        // When the fetch fails, data stays null and an empty sample vector is stored, which keeps
        // samples aligned with descriptions.
        self->samples.emplace_back(bytes, bytes ? bytes + aDescription->dataSize : bytes);
        if (!self->keep)
            SniCamReleaseImage(self->handle, &anImage);
        return 0;
    }
    size_t count()
    {
        std::lock_guard guard(lock);
        return descriptions.size();
    }
};

struct Notices
{
    std::vector<std::pair<qintptr, int>> received;
    // The argument order differs from the image callback: the value comes first and the context
    // last.
    static int callback(qintptr aValue, int aNotice, qintptr aContext)
    {
        reinterpret_cast<Notices*>(aContext)->received.emplace_back(aValue, aNotice);
        return 0;
    }
};

class SniCamTest : public ::testing::Test
{
protected:
    void SetUp() override { world().reset(); }
    void TearDown() override
    {
        SniCamTerminate();
        world().reset();
        EXPECT_EQ(world().buffersOut(), 0) << "every image given back";
    }

    static void configure(const QByteArray& aJson)
    {
        VnAppError error;
        // An ASSERT in a void helper ends only this helper; the calling test carries on.
        ASSERT_TRUE(world().configure(aJson, error)) << error.errMsg(true, false).toStdString();
    }
    // A stepped world with one camera; no noise, so samples are exact.
    static void oneCamera(const QByteArray& aCamera, const QByteArray& aSpecimen = R"({"kind": "solid"})")
    {
        // A stepped clock and zero noise make frames and sample values repeatable. The specimen is
        // spliced in as raw JSON, so it must be a complete object.
        configure(R"({"clock": "stepped", "noise": 0, "specimen": )" + aSpecimen + R"(, "cameras": {"snicam": [)" +
                  aCamera + "]}}");
    }
    // Opens the first discovered camera with the collector as its image callback.
    SniCamHandle open(Collector& aCollector)
    {
        const SniCamCameraRecord* list = nullptr;
        int count = 0;
        // EXPECT rather than ASSERT, because the helper returns a value. On failure the handle
        // stays 0, which later calls reject as an invalid handle.
        EXPECT_EQ(SniCamDiscoverCameras(&list, &count), SniCamOk);
        EXPECT_GE(count, 1);
        SniCamHandle handle = 0;
        // Only the first record of the discovered list is opened.
        EXPECT_EQ(SniCamOpenCamera(list, &handle), SniCamOk);
        // Stored before the callback is installed, so even the first image finds the handle.
        aCollector.handle = handle;
        EXPECT_EQ(SniCamSetImageCallback(handle, &Collector::callback, qintptr(&aCollector)), SniCamOk);
        return handle;
    }
    static int value(SniCamHandle aHandle, const char16_t* aName)
    {
        // A sentinel that shows whether a successful get actually wrote its output.
        int v = -12345;
        EXPECT_EQ(SniCamGetValueByName(aHandle, aName, &v), SniCamOk);
        return v;
    }
    static void set(SniCamHandle aHandle, const char16_t* aName, int aValue)
    {
        ASSERT_EQ(SniCamSetValueByName(aHandle, aName, aValue), SniCamOk) << QString::fromUtf16(aName).toStdString();
    }
    // One image through a single acquisition.
    static void single(SniCamHandle aHandle)
    {
        set(aHandle, u"AcquireState", SniCamAcquireSingle);
        // On the stepped clock, a single step is enough for the single acquisition to reach the
        // callback.
        EXPECT_EQ(world().pump(1), 1);
    }
};
} // namespace

TEST_F(SniCamTest, DiscoveryRecordsHoldTheNameFromByteZeroAndTheIdAtByte392)
{
    configure(R"({"cameras": {"snicam": [{"name": "DS-Fi2", "properties": {"id": 42}}, {"name": "DS-Ri2"}]}})");
    const SniCamCameraRecord* list = nullptr;
    int count = 0;
    ASSERT_EQ(SniCamDiscoverCameras(&list, &count), SniCamOk);
    ASSERT_EQ(count, 2);
    const auto* bytes = reinterpret_cast<const uchar*>(list);
    const char16_t expected[] = u"DS-Fi2";
    // sizeof(expected) counts the terminator, so the zero at the end of the name is compared as
    // well.
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof(expected)), 0) << "zero-terminated UTF-16 from byte 0";
    qint32 id = 0;
    std::memcpy(&id, bytes + 392, 4);
    EXPECT_EQ(id, 42);
    // Records are 404 bytes apart, so the second record's id lies at 404 + 392. It holds 2, its
    // one-based place, since that camera has no id.
    std::memcpy(&id, bytes + 404 + 392, 4);
    EXPECT_EQ(id, 2) << "without an id, the place in the list";
    // Reading the name through the struct agrees with the raw bytes checked above.
    EXPECT_EQ(QString::fromUtf16(list[1].name), QStringLiteral("DS-Ri2"));
}

TEST_F(SniCamTest, WithoutConfigurationOneColourCameraOfType16)
{
    const SniCamCameraRecord* list = nullptr;
    int count = 0;
    ASSERT_EQ(SniCamDiscoverCameras(&list, &count), SniCamOk);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(QString::fromUtf16(list[0].name), QStringLiteral("DS-Fi2"));
    Collector collector;
    const SniCamHandle handle = open(collector);
    EXPECT_EQ(value(handle, u"CameraType"), 16);
    EXPECT_EQ(value(handle, u"CaptureColorMode"), SniCamColor8);

    // The world is reconfigured while the camera is still open, and the next discovery already
    // sees the empty list.
    configure(R"({"cameras": {"snicam": []}})");
    ASSERT_EQ(SniCamDiscoverCameras(&list, &count), SniCamOk);
    EXPECT_EQ(count, 0) << "an empty list means no camera";
}

TEST_F(SniCamTest, SetValuesTakeEffectOnFlush)
{
    oneCamera(R"({"name": "A", "properties": {"id": 1}})");
    Collector collector;
    const SniCamHandle handle = open(collector);
    // A baseline taken after opening, so the final check counts only the explicit flush.
    const int flushes = SniCamSimulation::flushCount(1);
    set(handle, u"Gain", 20);
    int applied = 0;
    ASSERT_TRUE(SniCamSimulation::value(1, QStringLiteral("Gain"), applied));
    EXPECT_EQ(applied, 10) << "not yet flushed";
    EXPECT_EQ(value(handle, u"Gain"), 20) << "reads give what was set";
    ASSERT_EQ(SniCamFlushSettings(handle), SniCamOk);
    ASSERT_TRUE(SniCamSimulation::value(1, QStringLiteral("Gain"), applied));
    EXPECT_EQ(applied, 20);
    // Each SniCamFlushSettings call adds exactly one flush.
    EXPECT_EQ(SniCamSimulation::flushCount(1), flushes + 1);
}

TEST_F(SniCamTest, RefusedValuesChangeNothing)
{
    oneCamera(R"({"name": "A", "sensor": [2560, 1920], "properties": {"type": 16}})");
    Collector collector;
    const SniCamHandle handle = open(collector);
    struct Case
    {
        const char16_t* name;
        int value;
        int status;
    };
    const Case cases[] = {
        {u"Gain", 5, SniCamErrorOutOfRange},
        {u"Shutter", 0, SniCamErrorOutOfRange},
        {u"CaptureColorMode", 2, SniCamErrorOutOfRange},
        {u"Format", 44, SniCamErrorOutOfRange},
        {u"Format", 700, SniCamErrorOutOfRange},
        {u"Format", 300032, SniCamErrorOutOfRange},
        {u"RoiLeft", 1281, SniCamErrorOutOfRange},
        {u"RoiTop", -1, SniCamErrorOutOfRange},
        {u"CameraType", 21, SniCamErrorReadOnly},
        {u"Sharpness", 1, SniCamErrorUnknownName},
        {u"AcquireState", 4, SniCamErrorOutOfRange},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString() + " = " + std::to_string(c.value));
        int before = 0;
        // For names the get refuses, only the status of the set is checked, as there is no earlier
        // value to compare.
        const bool known = SniCamGetValueByName(handle, c.name, &before) == SniCamOk;
        EXPECT_EQ(SniCamSetValueByName(handle, c.name, c.value), c.status);
        if (known) {
            // A refused set leaves the value read back as it was.
            EXPECT_EQ(value(handle, c.name), before);
        }
    }
    // 1280 is half of the 2560-wide sensor, so a half region starting there ends exactly at the
    // edge, while 1281 above overruns it by one.
    EXPECT_EQ(SniCamSetValueByName(handle, u"RoiLeft", 1280), SniCamOk) << "the half region fits";
    EXPECT_EQ(SniCamSetValueByName(0, u"Gain", 20), SniCamErrorInvalidHandle);
    EXPECT_EQ(SniCamSetValueByName(handle, nullptr, 20), SniCamErrorBadArgument);
}

// The frame size is the format's resolution, whatever the world camera's own sensor.
TEST_F(SniCamTest, FrameSizeFollowsTheFormat)
{
    struct Case
    {
        int type;
        int format;
        int width, height;
    };
    const Case cases[] = {{16, 100032, 640, 480},
                          {16, 31 + 400 + 100000, 320, 240},
                          {21, 100022, 640, 512},
                          {23, 100001, 400, 300},
                          {32, 43, 1280, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", format " + std::to_string(c.format));
        // Each case reconfigures the world and opens a camera afresh. The SniCamTerminate at the
        // end of the loop means the next case starts with no camera open.
        oneCamera(
            QStringLiteral(R"({"name": "A", "sensor": [320, 240], "properties": {"type": %1}})").arg(c.type).toUtf8());
        Collector collector;
        const SniCamHandle handle = open(collector);
        set(handle, u"Format", c.format);
        single(handle);
        // ASSERT, so descriptions[0] is never read from an empty vector.
        ASSERT_EQ(collector.count(), 1u);
        EXPECT_EQ(collector.descriptions[0].width, c.width);
        EXPECT_EQ(collector.descriptions[0].height, c.height);
        SniCamTerminate();
    }
}

// Every mode on a 5 x 3 sensor of a type the driver does not know (the whole sensor at its own
// size): 8-bit rows packed, 16-bit rows padded to 4 bytes, samples red, green, blue.
TEST_F(SniCamTest, ModesGiveTheirSampleLayoutAndRedStaysRed)
{
    struct Case
    {
        int mode;
        int channels;
        int bytesPerSample;
        int rowBytes;
        int significant;
    };
    // Row bytes on the 5-wide sensor: Gray8 5, Color8 5 * 3 = 15, Gray16 5 * 2 = 10 padded to 12,
    // Color16 5 * 3 * 2 = 30 padded to 32. The 16-bit modes report the configured 10 bits.
    const Case cases[] = {{SniCamGray8, 1, 1, 5, 8},
                          {SniCamColor8, 3, 1, 15, 8},
                          {SniCamGray16, 1, 2, 12, 10},
                          {SniCamColor16, 3, 2, 32, 10}};
    oneCamera(R"({"name": "A", "sensor": [5, 3], "bits": 10, "properties": {"type": 99}})",
              R"({"kind": "solid", "colour": [1, 0, 0]})");
    Collector collector;
    const SniCamHandle handle = open(collector);
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        set(handle, u"CaptureColorMode", c.mode);
        single(handle);
        // The guard lasts only to the end of the iteration. The next single() pumps with the lock
        // free, which the callback needs in order to store its image.
        std::lock_guard guard(collector.lock);
        const SniCamImageDescription& d = collector.descriptions.back();
        const std::vector<uchar>& data = collector.samples.back();
        EXPECT_EQ(d.captureColorMode, c.mode);
        EXPECT_EQ(d.channels, c.channels);
        EXPECT_EQ(d.significantBits, c.significant);
        EXPECT_EQ(d.width, 5);
        EXPECT_EQ(d.height, 3);
        ASSERT_EQ(d.dataSize, c.rowBytes * 3);
        ASSERT_EQ(data.size(), size_t(d.dataSize));
        auto sample = [&](int aRow, int anIndex) {
            const uchar* at = data.data() + aRow * c.rowBytes + anIndex * c.bytesPerSample;
            // 16-bit samples are read low byte first.
            return c.bytesPerSample == 1 ? int(*at) : int(at[0] | (at[1] << 8));
        };
        // Full scale is 255 for 8-bit samples and 2^10 - 1 = 1023 for the 10 significant bits.
        const int top = c.bytesPerSample == 1 ? 255 : 1023;
        if (c.channels == 3) {
            // Index 12 is the red sample of pixel 4, the last of five, at three samples per pixel.
            EXPECT_GT(sample(2, 12), top / 2) << "red, last pixel of the last row";
            EXPECT_EQ(sample(2, 13), 0) << "green";
            EXPECT_EQ(sample(2, 14), 0) << "blue";
        } else {
            // A pure red specimen still gives a grey value above zero that stays within full
            // scale.
            EXPECT_GT(sample(2, 4), 0);
            EXPECT_LE(sample(2, 4), top);
        }
    }
}

// "ROI 1/2" shows half the sensor's field from RoiLeft and RoiTop; the other sizings the whole.
TEST_F(SniCamTest, RoiHalfShowsHalfTheFieldFromItsCorner)
{
    oneCamera(R"({"name": "A", "sensor": [1600, 1200], "properties": {"type": 23}})", R"({"kind": "bars"})");
    Collector collector;
    const SniCamHandle handle = open(collector);
    // The eight bars across the sensor: white, yellow, cyan, green, magenta, red, blue, black.
    auto red = [&](int anX) {
        std::lock_guard guard(collector.lock);
        // Reads row 0 of the last image at three samples per pixel.
        return collector.samples.back()[size_t(anX) * 3];
    };
    auto green = [&](int anX) {
        std::lock_guard guard(collector.lock);
        return collector.samples.back()[size_t(anX) * 3 + 1];
    };
    set(handle, u"Format", 2 + 100000); // 800 x 600 of the whole field: bars 100 pixels wide
    single(handle);
    // With bars 100 pixels wide, pixel 50 lies in the first bar.
    EXPECT_GT(green(50), 150) << "white first";
    EXPECT_LT(red(750), 20) << "black last";

    set(handle, u"Format", 2 + 200); // 800 x 600 of half the field
    set(handle, u"RoiLeft", 800);
    single(handle);
    EXPECT_GT(red(100), 150) << "magenta";
    EXPECT_LT(green(100), 20) << "magenta";
    EXPECT_GT(red(300), 150) << "red";
    EXPECT_LT(red(500), 20) << "blue";
    EXPECT_LT(red(700), 20) << "black";
}

TEST_F(SniCamTest, AcquireStatesStreamGiveOneAndStop)
{
    oneCamera(R"({"name": "A", "sensor": [8, 6], "properties": {"type": 99}})");
    Collector collector;
    const SniCamHandle handle = open(collector);
    set(handle, u"AcquireState", SniCamAcquireLive);
    // pump's result agrees with the number of images the collector received, three steps giving
    // three images in live view.
    EXPECT_EQ(world().pump(3), 3);
    EXPECT_EQ(collector.count(), 3u) << "live view streams";

    set(handle, u"AcquireState", SniCamAcquireSingle);
    world().pump(3);
    EXPECT_EQ(collector.count(), 4u) << "a single acquisition gives one image";

    set(handle, u"AcquireState", SniCamAcquireLive);
    world().pump(1);
    set(handle, u"AcquireState", SniCamAcquireAbort);
    // Counted after the abort has returned, so images delivered before the abort are not held
    // against it.
    const size_t stopped = collector.count();
    EXPECT_EQ(world().pump(2), 0);
    EXPECT_EQ(collector.count(), stopped) << "no image after the abort returned";
}

TEST_F(SniCamTest, ImagesStayUntilReleasedOrTheCameraCloses)
{
    oneCamera(R"({"name": "A", "sensor": [8, 6], "properties": {"type": 99}})");
    Collector collector;
    collector.keep = true;
    const SniCamHandle handle = open(collector);
    single(handle);
    single(handle);
    EXPECT_EQ(SniCamSimulation::imagesHeld(), 2);
    const SniCamImageId unknown = 987654;
    // An id the library never handed out is refused with SniCamErrorNoImage.
    EXPECT_EQ(SniCamReleaseImage(handle, &unknown), SniCamErrorNoImage);
    // Closing the camera takes back the two images the test still held, which keeps TearDown's
    // buffer check at zero.
    EXPECT_EQ(SniCamCloseCamera(handle), SniCamOk);
    EXPECT_EQ(SniCamSimulation::imagesHeld(), 0);
    EXPECT_EQ(world().buffersOut(), 0);
}

TEST_F(SniCamTest, InjectedFaultsFailTheirCall)
{
    oneCamera(R"({"name": "A", "sensor": [8, 6], "properties": {"type": 99}})");
    const SniCamCameraRecord* list = nullptr;
    int count = -7;
    // An injected fault fails only the next matching call, as the successful retry below shows.
    world().injectFault(QStringLiteral("snicam.discover"));
    EXPECT_NE(SniCamDiscoverCameras(&list, &count), SniCamOk);
    EXPECT_EQ(count, -7) << "a failed discovery leaves its outputs alone";
    EXPECT_EQ(list, nullptr);

    ASSERT_EQ(SniCamDiscoverCameras(&list, &count), SniCamOk);
    SniCamHandle handle = 0;
    world().injectFault(QStringLiteral("snicam.open"));
    EXPECT_NE(SniCamOpenCamera(list, &handle), SniCamOk);
    Collector collector;
    handle = open(collector);
    // A second open of a camera that is already open fails.
    EXPECT_EQ(SniCamOpenCamera(list, &handle), SniCamErrorFailed) << "one opening per camera";

    int type = 0;
    world().injectFault(QStringLiteral("snicam.get.CameraType"));
    EXPECT_NE(SniCamGetValueByName(handle, u"CameraType", &type), SniCamOk);
    EXPECT_EQ(value(handle, u"CameraType"), 99) << "once";

    world().injectFault(QStringLiteral("snicam.fetch"));
    single(handle);
    ASSERT_EQ(collector.count(), 1u);
    // The fetch fails inside the callback, but the callback still releases the image.
    EXPECT_NE(collector.fetchStatus[0], SniCamOk);
    EXPECT_EQ(SniCamSimulation::imagesHeld(), 0) << "the callback gave it back";

    // Setting the acquire state succeeds with this fault in place, but no image ever arrives.
    world().injectFault(QStringLiteral("snicam.grab"));
    set(handle, u"AcquireState", SniCamAcquireSingle);
    world().pump(2);
    EXPECT_EQ(collector.count(), 1u) << "a grab that never comes";
}

TEST_F(SniCamTest, PluggingACameraSendsNotice3ToOpenCameras)
{
    oneCamera(R"({"name": "A", "sensor": [8, 6], "properties": {"id": 5}})");
    Collector collector;
    const SniCamHandle handle = open(collector);
    Notices notices;
    ASSERT_EQ(SniCamSetNoticeCallback(handle, &Notices::callback, qintptr(&notices)), SniCamOk);
    // A copy of the default camera, renamed and given id 6, so it can be told apart from the open
    // camera's id 5.
    VnWorldCameraConfig second = SniCamSimulation::defaultCamera();
    second.name = QStringLiteral("B");
    second.properties.insert(QStringLiteral("id"), 6);
    world().plugCamera(second);
    world().unplugCamera(SniCamSimulation::Library, QStringLiteral("B"));
    // Plugging and unplugging each send the notice with the id of the camera that changed, 6, not
    // the id of the open camera.
    const std::vector<std::pair<qintptr, int>> expected = {{6, SniCamNoticeCamerasChanged},
                                                           {6, SniCamNoticeCamerasChanged}};
    EXPECT_EQ(notices.received, expected);
}

// Automatic exposure moves the shutter towards the bias's brightness; a high bias lengthens it.
TEST_F(SniCamTest, AutomaticExposureFollowsTheBias)
{
    oneCamera(R"({"name": "A", "sensor": [64, 48], "referenceExposure": 20, "properties": {"type": 99, "id": 1}})",
              R"({"kind": "solid", "colour": [0.3, 0.3, 0.3]})");
    Collector collector;
    const SniCamHandle handle = open(collector);
    set(handle, u"ExposureMode", 0);
    set(handle, u"ExposureBias", 13);
    set(handle, u"AcquireState", SniCamAcquireLive);
    // Twelve live frames give the automatic exposure time to settle.
    world().pump(12);
    const int longer = value(handle, u"Shutter");
    EXPECT_GT(longer, 2000);
    set(handle, u"ExposureBias", 0);
    // The flush applies the bias change before the next frames are pumped.
    ASSERT_EQ(SniCamFlushSettings(handle), SniCamOk);
    world().pump(12);
    EXPECT_LT(value(handle, u"Shutter"), longer);
    std::lock_guard guard(collector.lock);
    // The first byte of the last frame. With a solid specimen and no noise, every pixel is alike.
    const std::vector<uchar>& last = collector.samples.back();
    // Bias 0 aims at a mean of 18 % of full scale.
    EXPECT_NEAR(last[0], 0.18 * 255, 12);
}

// The one-shot white balance makes the brightest parts neutral.
TEST_F(SniCamTest, OneShotWhiteBalanceNeutralisesTheLight)
{
    oneCamera(R"({"name": "A", "sensor": [64, 48], "properties": {"type": 99}})",
              R"({"kind": "solid", "colour": [1, 0.5, 0.25]})");
    Collector collector;
    const SniCamHandle handle = open(collector);
    SniCamFeatureList* features = nullptr;
    ASSERT_EQ(SniCamGetFeatures(handle, &features), SniCamOk);
    const int id = SniCamGetFeatureIdByName(features, u"WhiteBalance");
    ASSERT_GE(id, 0);
    // An unknown feature name gives -1 rather than an error status.
    EXPECT_EQ(SniCamGetFeatureIdByName(features, u"Focus"), -1);
    // State 3 is refused, whereas the one-push state below is accepted and balances at once.
    EXPECT_EQ(SniCamSetState(handle, id, 3), SniCamErrorOutOfRange);
    ASSERT_EQ(SniCamSetState(handle, id, SniCamFeatureOnePush), SniCamOk);
    // The red gain ends below the blue gain, as the specimen's red is four times its blue. Both
    // tolerances are 2 % of the expected value.
    EXPECT_NEAR(value(handle, u"WhiteBalanceRed"), 200, 4);
    EXPECT_NEAR(value(handle, u"WhiteBalanceBlue"), 1600, 32);
}
