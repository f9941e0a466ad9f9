/*
 * Tests a simulated device world: one shared instance holds a specimen, a motorised stand with
 * filters and shutters, a clock, and cameras that render frames of the specimen through the stand.
 * The fixture resets that instance before and after each test so no configuration or stand
 * position leaks between tests. Its helpers configure the world from JSON, take the first camera
 * of the "test" sdk, and render into a buffer sized by the camera's layout. Tests that time motion
 * or streaming use the stepped clock and advance it by hand, so results do not depend on machine
 * load.
 */
#include "VnDeviceWorld.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Stops a stream at the end of a test's scope, also when an assertion leaves it early: the stream's
// thread must not call into the test's locals after they are gone.
struct StreamStop
{
    // A reference to the camera a test holds in a shared_ptr declared before this guard, so the
    // guard is destroyed first and stops the stream while the camera still exists.
    VnWorldCamera& theCamera;
    ~StreamStop() { theCamera.stopStream(); }
};

class DeviceWorld : public ::testing::Test
{
protected:
    // The world is a process-wide instance, so both resets are needed to start each test from
    // defaults and leave nothing behind.
    void SetUp() override { world().reset(); }
    void TearDown() override { world().reset(); }
    static VnDeviceWorld& world() { return VnDeviceWorld::instance(); }

    static void configure(const char* aJson)
    {
        VnAppError error;
        // ASSERT in a void helper returns only from the helper: the test is marked failed but
        // carries on.
        ASSERT_TRUE(world().configure(aJson, error)) << error.errMsg(true, false).toStdString();
    }
    static std::shared_ptr<VnWorldCamera> camera(const VnWorldCameraConfig& aConfig = VnWorldCameraConfig())
    {
        // The config is a fallback used when the configuration names no cameras for the sdk.
        // value(0) gives a null pointer if the list is empty.
        return world().cameras(QStringLiteral("test"), aConfig).value(0);
    }
    static std::vector<uchar> render(VnWorldCamera& aCamera, const VnRenderRequest& aRequest, qint64 anIndex = 0)
    {
        VnFrameLayout layout;
        // The buffer is sized to layout.size, which includes any row padding, so render gets
        // exactly the bytes the layout asks for.
        EXPECT_TRUE(VnWorldCamera::layout(aCamera.getConfig(), aRequest, layout));
        std::vector<uchar> frame(size_t(layout.size));
        VnAppError error;
        EXPECT_TRUE(aCamera.render(aRequest, anIndex, frame.data(), qint64(frame.size()), error));
        return frame;
    }
    // How much neighbouring pixels differ: high when sharp.
    static double sharpness(const std::vector<uchar>& aFrame, int aWidth, int aHeight, int aChannels)
    {
        // Sums squared differences to the right and lower neighbour over every channel, stopping
        // one short of the last row and column so both neighbours exist. A 2x1 grey frame {0, 10}
        // gives dx 10, dy unused, sum 100. Rows are assumed unpadded: step is width times
        // channels.
        double sum = 0.0;
        const int step = aWidth * aChannels;
        for (int y = 0; y + 1 < aHeight; ++y)
            for (int x = 0; x + 1 < aWidth; ++x)
                for (int c = 0; c < aChannels; ++c) {
                    const int at = y * step + x * aChannels + c;
                    const double dx = double(aFrame[at + aChannels]) - aFrame[at];
                    const double dy = double(aFrame[at + step]) - aFrame[at];
                    sum += dx * dx + dy * dy;
                }
        return sum;
    }
    static VnRenderRequest quiet()
    {
        VnRenderRequest request;
        // With no noise a frame depends only on the scene and the request, so exact comparisons
        // are possible.
        request.noise = 0.0;
        return request;
    }
};
} // namespace

TEST_F(DeviceWorld, IdenticalInputsGiveIdenticalFrames)
{
    auto first = camera();
    VnRenderRequest request;
    request.roi = QRect(100, 80, 64, 48);
    const std::vector<uchar> a = render(*first, request, 7);
    EXPECT_EQ(render(*first, request, 7), a) << "again";
    // After the reset the camera is a new object, yet index 7 gives the same frame: the result
    // does not depend on earlier renders.
    world().reset();
    EXPECT_EQ(render(*camera(), request, 7), a) << "in a new world with the same configuration";
    EXPECT_NE(render(*camera(), request, 8), a) << "the next frame's noise differs";
    request.noise = 0.0;
    EXPECT_EQ(render(*camera(), request, 8), render(*camera(), request, 9)) << "without noise, frames repeat";
}

// Moving the stage by d shows the same specimen d / pixel size pixels further on (the stage moves
// the slide under a fixed camera: content moves towards lower coordinates).
TEST_F(DeviceWorld, StageMoveShiftsTheImageByMoveOverPixelSize)
{
    // Each render follows its move at once, so the test relies on speed 0 making moves arrive
    // immediately.
    configure(R"({"stand": {"xySpeed": 0}})");
    // Binning 1: 10 and 5 micrometres at 0.5 per pixel give shifts of 20 and 10. Binning 2 makes a
    // pixel 1 micrometre, so -8 and 12 give -8 and 12.
    auto head = camera(); // 0.5 micrometres per pixel
    struct Case
    {
        int binning;
        double dx, dy;
        int shiftX, shiftY;
    };
    for (const Case& c : {Case{1, 10.0, 5.0, 20, 10}, Case{2, -8.0, 12.0, -8, 12}}) {
        SCOPED_TRACE(c.binning);
        VnRenderRequest request = quiet();
        request.roi = QRect(200, 200, 160, 120);
        request.binning = c.binning;
        const int width = 160 / c.binning;
        const int height = 120 / c.binning;
        world().stand().moveXY(0.0, 0.0);
        const std::vector<uchar> before = render(*head, request);
        world().stand().moveXY(c.dx, c.dy);
        const std::vector<uchar> after = render(*head, request);
        int compared = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Content moves towards lower coordinates, so after(x, y) must equal before(x +
                // shift, y + shift). Sources outside the frame are skipped.
                const int sx = x + c.shiftX;
                const int sy = y + c.shiftY;
                if (sx < 0 || sy < 0 || sx >= width || sy >= height)
                    continue;
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(after[(y * width + x) * 3 + ch], before[(sy * width + sx) * 3 + ch]) << x << "," << y;
                ++compared;
            }
        }
        // Keeps the check from passing with almost nothing compared. At 160 x 120 with shift (20,
        // 10), 140 x 110 = 15400 pixels are compared against a floor of 9600.
        EXPECT_GT(compared, width * height / 2);
        // Shows the specimen has structure; a uniform picture would match any shift.
        EXPECT_NE(before, after);
    }
}

TEST_F(DeviceWorld, SharpnessPeaksAtTheDepth)
{
    configure(R"({"specimen": {"depth": 5, "depthRange": 2}, "stand": {"zSpeed": 0}})");
    auto head = camera();
    VnRenderRequest request = quiet();
    // 40 pixels at 0.5 micrometres is 20 micrometres. The centre, 640 and 480, is the middle of
    // the default 1280 x 960 sensor.
    request.roi = QRect(620, 460, 40, 40); // 20 micrometres about the sensor's centre
    // The region's middle pixel, mapped to specimen coordinates, gives the local depth the sweep
    // is centred on.
    const QPointF centre = head->worldPosition(request, 20, 20);
    const double depth = world().specimen().depthAt(centre.x(), centre.y());
    ASSERT_NE(depth, 5.0) << "the focal plane wanders";
    double best = -1.0;
    double bestZ = 0.0;
    double previous = 0.0;
    // Sweeps 25 positions from depth - 6 to depth + 6 in 0.5 steps. The extra 0.01 keeps the last
    // step despite rounding in the repeated additions.
    for (double z = depth - 6.0; z <= depth + 6.01; z += 0.5) {
        world().stand().moveZ(z);
        const double s = sharpness(render(*head, request), 40, 40, 3);
        if (s > best) {
            best = s;
            bestZ = z;
        }
        // The first checked step is depth + 1.0, compared with depth + 0.5. Steps nearer the peak
        // may be equal or noisy.
        if (z > depth + 0.6) {
            EXPECT_LT(s, previous) << "sharpness falls away from the depth, z " << z;
        }
        previous = s;
    }
    // 0.51 allows the peak to fall one 0.5 step away from the depth.
    EXPECT_NEAR(bestZ, depth, 0.51);
}

// A new user sees a bright, unclipped, focused picture without setting anything.
TEST_F(DeviceWorld, DefaultsShowAWellExposedFocusedImage)
{
    auto head = camera();
    // The stand's moves take time on the world's clock: stepped, each move below has arrived when
    // its frame is rendered, however loaded the machine.
    world().clock().setMode(VnWorldClock::Stepped);
    // The camera's own request, unchanged, is what a new user gets.
    const VnRenderRequest request = head->getRequest();
    const std::vector<uchar> frame = render(*head, request);
    double sum = 0.0;
    int clipped = 0;
    for (uchar value : frame) {
        sum += value;
        clipped += value == 255;
    }
    const double mean = sum / double(frame.size());
    EXPECT_GT(mean, 80.0);
    EXPECT_LT(mean, 220.0);
    // Fewer than 1 % of the samples may sit at 255.
    EXPECT_LT(clipped, int(frame.size() / 100));
    const double focused = sharpness(frame, 1280, 960, 3);
    for (double dz : {-4.0, 4.0}) {
        // Both moves are relative to the configured z, so the second goes to +4, not from -4 to 0.
        world().stand().moveZ(world().stand().getConfig().z + dz);
        // The clock counts microseconds: this is 60 seconds, far longer than a 4-micrometre move
        // needs.
        world().clock().advance(60 * 1000000);
        EXPECT_LT(sharpness(render(*head, request), 1280, 960, 3), focused) << dz;
    }
}

// The sensor: exposure and gain scale the light, white balance and filters colour it, clipping,
// the dark frame with the light shutter closed, bit depths, regions, binning and row padding.
TEST_F(DeviceWorld, SensorRendersTheLightAsAsked)
{
    configure(R"({"specimen": {"kind": "solid", "colour": [0.5, 0.25, 1.0]},
                  "stand": {"filters": [[1, 1, 1], [0.5, 1, 1]]}})");
    VnWorldCameraConfig config;
    config.referenceExposureMs = 10.0;
    auto head = camera(config);
    struct Case
    {
        const char* name;
        std::function<void(VnRenderRequest&)> set;
        std::function<void()> stand;
        int width, height, step;
        // Reference case: red 0.5 x 0.85 x 255 = 108.4 gives 108, and blue 1.0 gives 216.75, so
        // 217.
        std::vector<int> first; // the first pixel's samples (for 16 bits, its values)
    };
    // Full scale 255 at 8 bits: transmission x 0.85 x exposure / 10 ms x gain x balance.
    const Case cases[] = {
        {"reference exposure", [](VnRenderRequest&) {}, [] {}, 1280, 960, 3840, {108, 54, 217}},
        {"double exposure clips blue",
         [](VnRenderRequest& r) { r.exposureMs = 20.0; },
         [] {},
         1280,
         960,
         3840,
         {217, 108, 255}},
        {"gain and white balance",
         [](VnRenderRequest& r) {
             // Red 0.5 x 0.85 x gain 0.5 x balance 2 = 0.425 gives 108. Green 0.25 x 0.85 x 0.5
             // gives 27.
             r.gain = 0.5;
             r.whiteBalance[0] = 2.0;
         },
         [] {},
         1280,
         960,
         3840,
         {108, 27, 108}},
        {"light shutter closed: black level only",
         [](VnRenderRequest& r) { r.blackLevel = 0.02; },
         [] { world().stand().setShutter(1, false); },
         1280,
         960,
         3840,
         {5, 5, 5}},
        {"filter in the light path",
         [](VnRenderRequest&) {},
         [] { world().stand().setFilter(2); },
         1280,
         960,
         3840,
         {54, 54, 217}},
        {"12 bits in two bytes", [](VnRenderRequest& r) { r.bits = 12; }, [] {}, 1280, 960, 7680, {1740, 870, 3481}},
        {"grey", [](VnRenderRequest& r) { r.channels = 1; }, [] {}, 1280, 960, 1280, {77}},
        {"region, binning 2, rows padded to 4 bytes",
         [](VnRenderRequest& r) {
             // Binning 2 turns 7 x 6 into 3 x 3. Three pixels of 3 bytes are 9, padded up to 12.
             r.roi = QRect(10, 20, 7, 6);
             r.binning = 2;
             r.rowAlignment = 4;
         },
         [] {},
         3,
         3,
         12,
         {108, 54, 217}},
        {"scaled to 100 x 50",
         [](VnRenderRequest& r) { r.outputSize = QSize(100, 50); },
         [] {},
         100,
         50,
         300,
         {108, 54, 217}},
    };
    // The 12-bit case has full scale 4095: 0.425 x 4095 = 1740. With a closed shutter, black level
    // 0.02 of 255 gives 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the configured stand, so a shutter closed or filter chosen by one case does not
        // reach the next.
        world().stand().configure(world().getConfig().stand);
        c.stand();
        VnRenderRequest request = quiet();
        request.exposureMs = 10.0;
        c.set(request);
        VnFrameLayout layout;
        ASSERT_TRUE(VnWorldCamera::layout(config, request, layout));
        EXPECT_EQ(layout.width, c.width);
        EXPECT_EQ(layout.height, c.height);
        EXPECT_EQ(layout.step, c.step);
        const std::vector<uchar> frame = render(*head, request);
        for (size_t i = 0; i < c.first.size(); ++i) {
            // Above 8 bits each sample is a 16-bit value in native byte order.
            const int value = request.bits > 8 ? int(reinterpret_cast<const quint16*>(frame.data())[i]) : frame[i];
            // A tolerance of 1 absorbs rounding: 216.75 may become 216 or 217.
            EXPECT_NEAR(value, c.first[i], 1) << "sample " << i;
        }
    }
    VnRenderRequest outside = quiet();
    // 1200 + 100 = 1300 passes the default sensor's 1280 columns.
    outside.roi = QRect(1200, 0, 100, 10);
    VnFrameLayout layout;
    EXPECT_FALSE(VnWorldCamera::layout(config, outside, layout)) << "a region beyond the sensor";
    std::vector<uchar> small(10);
    VnAppError error;
    EXPECT_FALSE(head->render(quiet(), 0, small.data(), 10, error)) << "a buffer too small";
}

TEST_F(DeviceWorld, PumpDeliversFramesOnTheLibrarysThread)
{
    configure(R"({"clock": "stepped"})");
    auto head = camera();
    std::mutex lock;
    std::vector<std::thread::id> threads;
    std::vector<qint64> times;
    VnAppError error;
    const StreamStop stop{*head};
    ASSERT_TRUE(head->startStream(
        [&](const VnWorldFrame& aFrame) {
            std::lock_guard guard(lock);
            threads.push_back(std::this_thread::get_id());
            times.push_back(aFrame.timeUs);
        },
        error));
    // pump returns the number of frames delivered.
    EXPECT_EQ(world().pump(3), 3);
    {
        std::lock_guard guard(lock);
        ASSERT_EQ(threads.size(), 3u) << "exactly the frames pumped, no more";
        for (std::thread::id id : threads)
            EXPECT_NE(id, std::this_thread::get_id());
        // 40000 microseconds per frame is 25 frames per second on the stepped clock.
        EXPECT_EQ(times[1] - times[0], 40000) << "the clock moves one frame interval per frame";
    }
    head->stopStream();
    EXPECT_EQ(world().pump(1), 0) << "nothing streams";
    // Callback frames hold no buffer once the callback returns.
    EXPECT_EQ(world().buffersOut(), 0);

    // A pulled stream: the caller's grab waits for the pump.
    ASSERT_TRUE(head->startStream(nullptr, error));
    VnWorldFrame frame;
    std::atomic<bool> grabbed{false};
    // grab without a limit blocks until a pump. It runs on its own thread because the pump runs on
    // this one.
    std::thread puller([&] { grabbed = head->grab(frame); });
    EXPECT_EQ(world().pump(1), 1);
    puller.join();
    EXPECT_TRUE(grabbed);
    EXPECT_EQ(world().buffersOut(), 1) << "the grabbed frame's buffer is out";
    // Replacing the grabbed frame releases the buffer it held.
    frame = VnWorldFrame();
    EXPECT_EQ(world().buffersOut(), 0);
    // A grab with a time limit gives up when no frame is pumped, and a later one still gets the
    // next frame.
    EXPECT_FALSE(head->grab(frame, 10));
    // The longer limit lets the pump on the test thread arrive in time.
    std::thread patient([&] { grabbed = head->grab(frame, 10000); });
    EXPECT_EQ(world().pump(1), 1);
    patient.join();
    EXPECT_TRUE(grabbed);
    frame = VnWorldFrame();
    head->stopStream();
}

TEST_F(DeviceWorld, FaultsAndHotPlug)
{
    // A count of 2 fires twice and then stops. -1 keeps firing until clearFaults.
    world().injectFault(QStringLiteral("test.open"), 2);
    world().injectFault(QStringLiteral("test.fetch"), -1);
    EXPECT_TRUE(world().takeFault(QStringLiteral("test.open")));
    EXPECT_TRUE(world().takeFault(QStringLiteral("test.open")));
    EXPECT_FALSE(world().takeFault(QStringLiteral("test.open")));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(world().takeFault(QStringLiteral("test.fetch")));
    world().clearFaults();
    EXPECT_FALSE(world().takeFault(QStringLiteral("test.fetch")));

    // An sdk listed with no cameras gives an empty list. An unlisted sdk gets the fallback config.
    configure(R"({"clock": "stepped", "cameras": {"test": [{"name": "A"}, {"name": "B"}], "none": []}})");
    EXPECT_EQ(world().cameras(QStringLiteral("test"), VnWorldCameraConfig()).size(), 2);
    EXPECT_TRUE(world().cameras(QStringLiteral("none"), VnWorldCameraConfig()).isEmpty());
    VnWorldCameraConfig fallback;
    fallback.name = QStringLiteral("Default");
    EXPECT_EQ(world().cameras(QStringLiteral("other"), fallback).value(0)->getConfig().name, QStringLiteral("Default"));

    std::vector<std::pair<QString, bool>> heard;
    // The returned id is what removePlugListener takes.
    const int listener = world().addPlugListener(
        QStringLiteral("test"), [&](const QString& aName, bool aPlugged) { heard.emplace_back(aName, aPlugged); });
    auto a = world().cameras(QStringLiteral("test"), VnWorldCameraConfig()).value(0);
    VnAppError error;
    ASSERT_TRUE(a->startStream([](const VnWorldFrame&) {}, error));
    // Unplugging a streaming camera ends its stream and refuses a new start until it is plugged
    // again.
    EXPECT_TRUE(world().unplugCamera(QStringLiteral("test"), QStringLiteral("A")));
    EXPECT_FALSE(a->isStreaming()) << "unplugging ends the stream";
    EXPECT_FALSE(a->startStream([](const VnWorldFrame&) {}, error));
    EXPECT_EQ(world().cameras(QStringLiteral("test"), VnWorldCameraConfig()).size(), 1);
    VnWorldCameraConfig again;
    again.sdk = QStringLiteral("test");
    again.name = QStringLiteral("A");
    // plugCamera finds the earlier object by sdk and name and returns the same pointer.
    EXPECT_EQ(world().plugCamera(again), a) << "the same camera comes back";
    EXPECT_EQ(world().cameras(QStringLiteral("test"), VnWorldCameraConfig()).size(), 2);
    // With the listener removed, B's unplug is not heard, so only A's two events are expected.
    world().removePlugListener(listener);
    world().unplugCamera(QStringLiteral("test"), QStringLiteral("B"));
    const std::vector<std::pair<QString, bool>> expected = {{"A", false}, {"A", true}};
    EXPECT_EQ(heard, expected);
}

TEST_F(DeviceWorld, ConfigurationIsCheckedBeforeItIsUsed)
{
    // A valid configuration first: noise 0.01 marks the state each rejected configuration must
    // leave untouched.
    configure(R"({"noise": 0.01})");
    const char* bad[] = {
        "not json",
        "[1, 2]",
        R"({"clock": "fast"})",
        R"({"noise": -1})",
        R"({"noise": "a lot"})",
        R"({"specimen": {"kind": "glass"}})",
        R"({"stand": {"filter": 7}})",
        R"({"stand": {"filterCount": 2, "filters": [[1,1,1],[1,1,1],[1,1,1]]}})",
        R"({"stand": {"shutterCount": 1.5}})",
        R"({"cameras": {"x": [{"name": ""}]}})",
        R"({"cameras": {"x": [{"name": "a", "sensor": [100000, 10]}]}})",
        R"({"cameras": {"x": [{"name": "a", "bits": 20}]}})",
        R"({"cameras": {"x": {"name": "a"}}})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        VnAppError error;
        EXPECT_FALSE(world().configure(json, error));
        EXPECT_TRUE(error.isError());
        EXPECT_DOUBLE_EQ(world().getNoise(), 0.01) << "the world stays as it was";
    }
}

TEST_F(DeviceWorld, StandMovesTakeTimeOnTheClock)
{
    // Speeds are per second on the microsecond clock.
    configure(R"({"clock": "stepped", "stand": {"xySpeed": 100, "zSpeed": 10}})");
    VnWorldStand& stand = world().stand();
    stand.moveXY(100.0, -50.0);
    stand.moveZ(5.0);
    EXPECT_TRUE(stand.isXYMoving());
    // Half a second: x has covered 50 of 100 and y 25 of 50, so the axes arrive together. z needs
    // 5 / 10 = 0.5 s and is already there.
    world().clock().advance(500000);
    EXPECT_DOUBLE_EQ(stand.getXY().x(), 50.0);
    EXPECT_DOUBLE_EQ(stand.getXY().y(), -25.0);
    EXPECT_DOUBLE_EQ(stand.getZ(), 5.0);
    EXPECT_FALSE(stand.isZMoving());
    world().clock().advance(500000);
    EXPECT_FALSE(stand.isXYMoving());
    EXPECT_EQ(stand.getXY(), QPointF(100.0, -50.0));
    // The stand refuses these indices and reports it.
    EXPECT_FALSE(stand.setFilter(7));
    EXPECT_FALSE(stand.setShutter(3, false));
}

// A motorised stand drives its axes one by one: an axis sent alone moves at its own speed while
// the other goes on along its move.
TEST_F(DeviceWorld, OneAxisMovesAloneAtItsSpeed)
{
    configure(R"({"clock": "stepped", "stand": {"xySpeed": 100, "zSpeed": 10}})");
    VnWorldStand& stand = world().stand();
    stand.moveXY(0.0, 100.0);
    world().clock().advance(500000);
    // y continues from 50 at 100 per second and reaches 100 after 0.5 s more. x covers 25 in that
    // time, 50 per second, and reaches 40 after 0.8 s.
    stand.moveX(40.0, 0.5);
    stand.moveZ(5.0, 2.0);
    world().clock().advance(100000);
    EXPECT_DOUBLE_EQ(stand.getZ(), 2.0);
    world().clock().advance(400000);
    EXPECT_EQ(stand.getXY(), QPointF(25.0, 100.0));
    EXPECT_TRUE(stand.isXYMoving());
    world().clock().advance(300000);
    EXPECT_EQ(stand.getXY(), QPointF(40.0, 100.0));
    EXPECT_FALSE(stand.isXYMoving());
    EXPECT_FALSE(stand.isZMoving());
}

// A crawl (a tiny configured speed, or a stand's slowest speed over the whole travel) still has
// an arrival in time: the stage barely moves, and nothing overflows.
TEST_F(DeviceWorld, CrawlingMovesStayInTime)
{
    // 1e6 at 1e-9 per second is 1e21 microseconds, beyond a 64-bit count. The z move at 5 /
    // 2147483647 per second is similar.
    configure(R"({"clock": "stepped", "stand": {"xySpeed": 1e-9, "zSpeed": 5}})");
    VnWorldStand& stand = world().stand();
    stand.moveXY(1e6, -1e6);
    stand.moveZ(1e6, 1.0 / 2147483647.0);
    world().clock().advance(1000000);
    EXPECT_TRUE(stand.isXYMoving());
    EXPECT_TRUE(stand.isZMoving());
    // After one second the stage has barely moved, with no jump and no wrap to a negative
    // position.
    EXPECT_GE(stand.getXY().x(), 0.0);
    EXPECT_LT(stand.getXY().x(), 1.0);
    EXPECT_GE(stand.getZ(), 0.0);
    EXPECT_LT(stand.getZ(), 1.0);
}

// Frames render while another thread moves the stand and switches the light (ThreadSanitizer).
TEST_F(DeviceWorld, StreamsWhileTheStandMoves)
{
    configure(R"({"clock": "stepped", "stand": {"xySpeed": 1000}})");
    VnWorldCameraConfig small;
    // A 64 x 48 sensor keeps the 20 renders cheap, so the threads overlap many times.
    small.sensorWidth = 64;
    small.sensorHeight = 48;
    auto head = camera(small);
    std::atomic<int> frames{0};
    VnAppError error;
    const StreamStop stop{*head};
    ASSERT_TRUE(head->startStream([&](const VnWorldFrame&) { ++frames; }, error));
    std::atomic<bool> done{false};
    std::thread mover([&] {
        // The loop changes position, shutter and filter every pass until the pump has finished.
        for (int i = 0; !done; ++i) {
            world().stand().moveXY(i % 7, i % 5);
            world().stand().moveZ(i % 3);
            world().stand().setShutter(1, i % 2);
            world().stand().setFilter(1 + i % 6);
        }
    });
    EXPECT_EQ(world().pump(20), 20);
    // Set only after the pump, so every frame renders while the stand is changing.
    done = true;
    mover.join();
    head->stopStream();
    // Each pumped frame reached the callback exactly once.
    EXPECT_EQ(frames, 20);
}
