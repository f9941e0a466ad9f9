// The stand object over the simulated stand: its configuration, sessions bound to threads, drives
// on the world's clock, shutters that take their time, the device list and injected faults.
#include "VnDeviceWorld.h"
#include "VnStandObject.h"
#include "VnWorldStand.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class StandObject : public ::testing::Test
{
protected:
    // The world is reset after each test, so the next configuration starts from defaults.
    void TearDown() override { VnDeviceWorld::instance().reset(); }
    static void configure(const QByteArray& aJson)
    {
        VnAppError error;
        ASSERT_TRUE(VnDeviceWorld::instance().configure(aJson, error)) << error.errMsg(true, false).toStdString();
    }
    static std::unique_ptr<VnStandObject> open()
    {
        std::unique_ptr<VnStandObject> stand;
        // EXPECT, because the helper returns a value; on failure the pointer stays null.
        EXPECT_EQ(VnStandObject::create(stand), VnStandStatus::Ok);
        return stand;
    }
    static std::shared_ptr<VnStandDrive> drive(VnStandObject& aStand, VnStandAxis anAxis)
    {
        std::shared_ptr<VnStandDrive> drive;
        EXPECT_EQ(aStand.getDrive(anAxis, drive), VnStandStatus::Ok);
        return drive;
    }
    static int position(VnStandDrive& aDrive)
    {
        std::shared_ptr<VnStandParameter> parameter;
        int value = 0;
        EXPECT_EQ(aDrive.getPositionParameter(parameter), VnStandStatus::Ok);
        EXPECT_EQ(parameter->getValue(value), VnStandStatus::Ok);
        return value;
    }
    // The world clock counts microseconds. The conversion to qint64 happens first, so the
    // multiplication does not overflow int.
    static void advanceMs(int aMs) { VnDeviceWorld::instance().clock().advance(qint64(aMs) * 1000); }
};

TEST_F(StandObject, ConfigurationIsCheckedBeforeItIsUsed)
{
    struct Case
    {
        const char* properties;
        bool valid;
    } cases[] = {
        {R"({"microscopes": 3, "xyResolution": 50, "xLimits": [-10, 20], "xySpeeds": [1, 6],)"
         R"( "mounted": {"z": false, "shutters": [true, false, true]}, "shutterDelay": 0})",
         true},
        {R"({"microscopes": 17})", false},
        {R"({"microscopes": 1.5})", false},
        {R"({"xyResolution": "100"})", false},
        {R"({"zResolution": -1})", false},
        {R"({"xLimits": [20, -10]})", false},
        {R"({"yLimits": [0, 2000000]})", false},
        {R"({"zLimits": [0]})", false},
        {R"({"xySpeeds": []})", false},
        {R"({"zSpeeds": [1, 0]})", false},
        {R"({"xySpeeds": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33]})",
         false},
        {R"({"mounted": {"x": 1}})", false},
        {R"({"mounted": {"shutters": [true, true]}})", false},
        {R"({"mounted": []})", false},
        {R"({"shutterDelay": 60001})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        VnWorldConfig world;
        VnAppError error;
        ASSERT_TRUE(VnDeviceWorld::parseConfig(
            QByteArray(R"({"stand": {"shutterCount": 1, "properties": )") + c.properties + "}}", world, error));
        VnStandConfig config;
        // read fails and sets the error on any property that breaks its rules. Invalid values
        // include an out-of-range count, a fraction, a string, reversed or too-wide limits, and
        // empty, zero or overlong speed lists.
        EXPECT_EQ(VnStandConfig::read(world.stand.properties, world.stand.shutterCount, config, error), c.valid);
        EXPECT_EQ(error.isError(), !c.valid);
        if (c.valid) {
            EXPECT_EQ(config.microscopes, 3);
            EXPECT_EQ(config.xyResolution, 50);
            EXPECT_EQ(config.xLimits[1], 20.0);
            EXPECT_EQ(config.xySpeeds, QList<int>({1, 6}));
            EXPECT_FALSE(config.zMounted);
            EXPECT_FALSE(config.shutterMounted[1]);
            EXPECT_TRUE(config.shutterMounted[2]);
        } else {
            // Nothing of a damaged configuration is taken; the shutters mounted follow the world's.
            EXPECT_EQ(config.microscopes, VnStandConfig().microscopes);
            EXPECT_EQ(config.xySpeeds, VnStandConfig().xySpeeds);
            EXPECT_EQ(QList<bool>({config.shutterMounted[0], config.shutterMounted[1], config.shutterMounted[2]}),
                      QList<bool>({true, false, false}));
        }
    }
}

// A stand object belongs to the thread that made it; other threads make their own.
TEST_F(StandObject, SessionsBelongToTheirThread)
{
    configure(R"({"clock": "stepped"})");
    auto stand = open();
    std::shared_ptr<VnStandDrive> x = drive(*stand, VnStandAxis::X);
    int status = VnStandStatus::Ok;
    int ownStatus = VnStandStatus::Failed;
    std::thread other([&] {
        // A drive taken from the main thread's stand object refuses to work from this thread.
        status = x->putTarget(100);
        std::unique_ptr<VnStandObject> own;
        // A stand object made on the worker thread drives normally there.
        if (VnStandObject::create(own) == VnStandStatus::Ok) {
            std::shared_ptr<VnStandDrive> drive;
            own->getDrive(VnStandAxis::X, drive);
            ownStatus = drive->putTarget(100);
        }
    });
    // Joined before the statuses, which the lambda wrote by reference, are read.
    other.join();
    EXPECT_EQ(status, VnStandStatus::WrongThread);
    EXPECT_EQ(ownStatus, VnStandStatus::Ok);
}

// Drives count in their resolution, stay within their travel and move on the world's clock at
// their speed: speed 1 is the full configured speed, n a 1/n of it.
TEST_F(StandObject, DrivesMoveInCountsOnTheWorldsClock)
{
    configure(R"({"clock": "stepped", "stand": {"xySpeed": 100, "zSpeed": 10,)"
              R"( "properties": {"xLimits": [-50, 50], "zResolution": 0}}})");
    auto stand = open();
    auto x = drive(*stand, VnStandAxis::X);
    auto y = drive(*stand, VnStandAxis::Y);
    auto z = drive(*stand, VnStandAxis::Z);
    VnWorldStand& world = VnDeviceWorld::instance().stand();

    ASSERT_EQ(x->putTarget(2000), VnStandStatus::Ok); // 200 µm at 100 nm per count
    ASSERT_EQ(y->putSpeed(2), VnStandStatus::Ok);
    ASSERT_EQ(y->putTarget(-100), VnStandStatus::Ok);
    // Worked: x at 100 µm/s covers 10 µm, or 100 counts, in 100 ms. y at speed 2 moves at 50 µm/s
    // and covers 5 µm, or 50 counts.
    advanceMs(100);
    EXPECT_EQ(position(*x), 100); // 10 µm of 50: the travel ends at 500 counts
    EXPECT_EQ(position(*y), -50); // half speed
    advanceMs(1000);
    // The 2000-count target lies beyond the +50 µm limit, so x stops at 500 counts.
    EXPECT_EQ(position(*x), 500);
    EXPECT_EQ(position(*y), -100);
    // The world holds micrometres: 500 counts of 100 nm is 50 µm, and y's -100 counts are -10 µm.
    EXPECT_EQ(world.getXY(), QPointF(50.0, -10.0));

    // A resolution of 0 is reported as it is; the drive then counts nanometres.
    std::shared_ptr<VnStandParameter> resolution;
    int value = -1;
    ASSERT_EQ(z->getResolution(resolution), VnStandStatus::Ok);
    ASSERT_EQ(resolution->getValue(value), VnStandStatus::Ok);
    EXPECT_EQ(value, 0);
    // 1500 nm at 10 µm/s takes 150 ms, so a second is ample, and the world ends at 1.5 µm.
    ASSERT_EQ(z->putTarget(1500), VnStandStatus::Ok);
    advanceMs(1000);
    EXPECT_DOUBLE_EQ(world.getZ(), 1.5);
    // Speed n is 1/n of the full speed, so 0 has no meaning and is refused.
    EXPECT_EQ(z->putSpeed(0), VnStandStatus::BadValue);

    // The stand's wait moves a stepped clock on by itself.
    std::shared_ptr<VnStandSystem> system;
    ASSERT_EQ(stand->getSystem(system), VnStandStatus::Ok);
    qint64 before = 0, after = 0;
    int out = -1;
    system->getTime(before);
    EXPECT_EQ(system->wait(200, out), VnStandStatus::Ok);
    system->getTime(after);
    // A 200 ms wait moves the microsecond clock by 200000.
    EXPECT_EQ(after - before, 200000);
}

TEST_F(StandObject, ShuttersReportAfterTheirDelay)
{
    configure(R"({"clock": "stepped", "stand": {"shutterCount": 2, "properties": {"shutterDelay": 30}}})");
    auto stand = open();
    std::shared_ptr<VnStandShutter> shutter;
    std::shared_ptr<VnStandParameter> state;
    ASSERT_EQ(stand->getShutter(0, shutter), VnStandStatus::Ok);
    ASSERT_EQ(shutter->getStateParameter(state), VnStandStatus::Ok);
    int open = -1;
    const auto read = [&] {
        EXPECT_EQ(state->getValue(open), VnStandStatus::Ok);
        return open;
    };
    // The shutter starts open.
    EXPECT_EQ(read(), 1);
    ASSERT_EQ(shutter->close(), VnStandStatus::Ok);
    EXPECT_FALSE(VnDeviceWorld::instance().stand().isLightOn()); // stand shutter 0 is the light path
    // At 29 of the 30 ms delay the state still reads open. It turns only once the full delay has
    // passed.
    advanceMs(29);
    EXPECT_EQ(read(), 1);
    advanceMs(1);
    EXPECT_EQ(read(), 0);

    // With this fault in place the open is accepted, but the state still reads closed a second
    // later.
    VnDeviceWorld::instance().injectFault(QStringLiteral("stand.shutterSilent"), -1);
    ASSERT_EQ(shutter->open(), VnStandStatus::Ok);
    advanceMs(1000);
    EXPECT_EQ(read(), 0);

    std::shared_ptr<VnStandShutter> third;
    bool mounted = true;
    // Slot 2 exists, but only two shutters are mounted in the world. Slot 3 is past the end of the
    // list.
    ASSERT_EQ(stand->getShutter(2, third), VnStandStatus::Ok);
    EXPECT_EQ(third->getMounted(mounted), VnStandStatus::Ok);
    EXPECT_FALSE(mounted);
    EXPECT_EQ(third->open(), VnStandStatus::NotMounted);
    EXPECT_EQ(stand->getShutter(3, third), VnStandStatus::NoEntry);
}

// The device list selects the microscope: 0 is the world's stand, the others are stands of their own.
TEST_F(StandObject, SelectedMicroscopeIsTheOneDriven)
{
    // With xySpeed 0 the move is checked below without advancing the clock.
    configure(R"({"clock": "stepped", "stand": {"xySpeed": 0, "properties": {"microscopes": 2}}})");
    auto stand = open();
    std::shared_ptr<VnStandDeviceList> list;
    int count = 0;
    ASSERT_EQ(stand->getDeviceList(list), VnStandStatus::Ok);
    ASSERT_EQ(list->getCount(count), VnStandStatus::Ok);
    EXPECT_EQ(count, 2);
    VnStandDeviceEntry entry;
    // The two entries are numbered 0 and 1.
    EXPECT_EQ(list->getItem(2, entry), VnStandStatus::NoEntry);
    // An entry that is not in the list cannot be selected.
    EXPECT_EQ(stand->putSelectedDevice(VnStandDeviceEntry{5}), VnStandStatus::NoEntry);
    ASSERT_EQ(list->getItem(1, entry), VnStandStatus::Ok);
    ASSERT_EQ(stand->putSelectedDevice(entry), VnStandStatus::Ok);
    ASSERT_EQ(drive(*stand, VnStandAxis::X)->putTarget(300), VnStandStatus::Ok);
    EXPECT_EQ(VnStandSimulation::instance().microscopes()->stand(1).getXY(), QPointF(30.0, 0.0));
    // The world's own stand, microscope 0, is left where it was.
    EXPECT_EQ(VnDeviceWorld::instance().stand().getXY(), QPointF(0.0, 0.0));
}

// Each call can be made to fail once; an accessory answers only its own properties, and none
// while it is not mounted.
TEST_F(StandObject, CallsFailWhereTheStandSaysSo)
{
    configure(R"({"stand": {"properties": {"mounted": {"filterWheel": false}}}})");
    auto stand = open();
    auto x = drive(*stand, VnStandAxis::X);
    VnDeviceWorld::instance().injectFault(QStringLiteral("stand.target"));
    // The first target after the injected fault fails, and the retry succeeds.
    EXPECT_EQ(x->putTarget(10), VnStandStatus::Failed);
    EXPECT_EQ(x->putTarget(10), VnStandStatus::Ok);

    int value = 0;
    // A drive does not answer getPosition directly; its position is read through the position
    // parameter.
    EXPECT_EQ(x->getPosition(value), VnStandStatus::NotSupported);
    std::shared_ptr<VnStandAccessory> wheel;
    ASSERT_EQ(stand->getFilterWheel(wheel), VnStandStatus::Ok);
    // The filter wheel is configured as not mounted, so it refuses the read but still reports its
    // mounted state.
    EXPECT_EQ(wheel->getPosition(value), VnStandStatus::NotMounted);
    bool mounted = true;
    EXPECT_EQ(wheel->getMounted(mounted), VnStandStatus::Ok);
    EXPECT_FALSE(mounted);

    VnDeviceWorld::instance().injectFault(QStringLiteral("stand.create"));
    std::unique_ptr<VnStandObject> none;
    EXPECT_EQ(VnStandObject::create(none), VnStandStatus::Failed);
    // A failed create leaves the output pointer null.
    EXPECT_EQ(none, nullptr);
}
} // namespace
