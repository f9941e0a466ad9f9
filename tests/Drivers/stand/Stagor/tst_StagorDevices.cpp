// The stand driver's shared holder and its four devices over the simulated stand: one stand for
// all, the microscope from the settings file, units and compensation, events to signals, the
// accessories present, shutters and the filter wheel.
#include "StagorTestSupport.h"

#include "ShutterMoveFinishedEvent.h"
#include "VnAppSettings.h"
#include "VnNTiCommandThread.h"
#include "VnNTiDriverPlugin.h"
#include "VnNTiFilterDevice.h"
#include "VnNTiShutterDevice.h"
#include "VnNTiXYDevice.h"
#include "VnNTiZDevice.h"
#include "VnNikonTi.h"
#include "XYMoveFinishedEvent.h"
#include "XYPositionEvent.h"
#include "ZMoveFinishedEvent.h"
#include "ZPositionEvent.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

using namespace StagorTest;

namespace {

// The fixture points VnAppSettings::theAppSettingsPath at a fresh temporary directory for each
// test, so the settings file the holder reads is always one written by the test itself, or none.
class StagorDevices : public StandWorld
{
protected:
    void SetUp() override
    {
        // Any later writeSettings needs an existing directory, so the test stops here if the
        // directory could not be created.
        ASSERT_TRUE(theSettings.isValid());
        theSavedSettingsPath = VnAppSettings::theAppSettingsPath;
        VnAppSettings::theAppSettingsPath = theSettings.path();
    }
    void TearDown() override
    {
        // The saved path is restored before the world is reset, so no later test reads from this
        // test's directory.
        VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
        StandWorld::TearDown();
    }
    void writeSettings(const QByteArray& aText)
    {
        // Truncate makes sure a shorter file fully replaces one left by an earlier case.
        QFile file(theSettings.filePath(QStringLiteral("ScCameras.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(aText);
    }
    static QByteArray deviceIdFile(const QByteArray& aDeviceId)
    {
        // deviceIdFile("2") gives <Cameras><Nikon_Instruments><Model Name="NikonTi"><Data
        // DeviceId="2"/></Model></Nikon_Instruments></Cameras>.
        return R"(<Cameras><Nikon_Instruments><Model Name="NikonTi"><Data DeviceId=")" + aDeviceId +
               R"("/></Model></Nikon_Instruments></Cameras>)";
    }
    // Needs a live holder. Once the last device is deleted, peekInstance returns null, so call
    // this only while some device exists.
    static VnNTiCommandThread* thread() { return VnNikonTi::peekInstance()->theCommandThread.get(); }

    VnNTiDriverPlugin thePlugin;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
};

// The devices keep their error record in the base, out of the public view; the tests read it
// through a pointer to that member.
struct ErrorRecord : VnAutoDevice
{
    // ErrorRecord inherits theError, so &ErrorRecord::theError has the type "pointer to a
    // VnAutoDevice member". Applying it to any VnAutoDevice therefore reads that device's
    // protected record. ErrorRecord is never instantiated.
    static const VnAppError& of(const VnAutoDevice& aDevice) { return aDevice.*(&ErrorRecord::theError); }
};

// The error record every refusal carries: codes 114 and 1, the device's where-label and driver name.
void expectError(VnAutoDevice& aDevice, const QString& aWhere, const QString& aMessage)
{
    // The where-label passed in is compared with getOperation, while getWhere must equal the
    // device's driver name.
    EXPECT_TRUE(aDevice.isError());
    const VnAppError& error = ErrorRecord::of(aDevice);
    EXPECT_EQ(error.getCategory(), VnAppError::CatGeneral);
    EXPECT_EQ(error.getCode(), 114);
    EXPECT_EQ(error.getSubCode(), 1);
    EXPECT_EQ(error.getOperation(), aWhere);
    EXPECT_EQ(error.getWhere(), aDevice.getDriverName());
    EXPECT_EQ(error.getMessage(), aMessage);
}

const VnAppError* causeOf(VnAutoDevice& aDevice)
{
    // The cause is null when a refusal has no cause, as for a missing accessory.
    return ErrorRecord::of(aDevice).getCause();
}

TEST_F(StagorDevices, FourDevicesShareOneStand)
{
    configure();
    LogLines log;
    // The count of sessions is read as a difference, since earlier tests leave the simulation's
    // counter running.
    const int sessions = VnStandSimulation::instance().sessionsOpened();
    VnXYDevice* xy = nullptr;
    VnFilterDevice* filter = nullptr;
    VnZDevice* z = nullptr;
    VnShutterDevice* shutters = nullptr;
    QString error;
    ASSERT_TRUE(thePlugin.createXYDevice(xy, error));
    ASSERT_TRUE(thePlugin.createFilterDevice(filter, error));
    ASSERT_TRUE(thePlugin.createZDevice(z, error));
    ASSERT_TRUE(thePlugin.createShutterDevice(shutters, error));
    EXPECT_EQ(thePlugin.keys(), QStringList({"Nikon Ti Device Driver (NTi)"}));
    // The holder's stand object and the command thread's own.
    EXPECT_EQ(VnStandSimulation::instance().sessionsOpened() - sessions, 2);
    // Only one "Found: " line is logged for the four devices, so the microscopes are enumerated
    // once for the shared holder.
    EXPECT_EQ(log.count(QStringLiteral("Found: ")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Found: 1 Nikon Ti microscopes")), 1);
    QStringList names;
    for (VnAutoDevice* device : std::initializer_list<VnAutoDevice*>{xy, filter, z, shutters})
        names << device->getDeviceName() + QStringLiteral(" (") + device->getDriverName() + QStringLiteral(")");
    EXPECT_EQ(names, QStringList({"XY Stage (NikonTi Demo)", "Exc. Filter Wheel (NikonTi Demo)",
                                  "Z Axis (NikonTi Demo)", "Shutters (NikonTi Demo)"}));
    VnNikonTi* holder = VnNikonTi::peekInstance();
    ASSERT_NE(holder, nullptr);
    // Deleting three of the four devices keeps the same holder alive. Only the last deletion
    // leaves peekInstance null.
    for (VnAutoDevice* device : std::initializer_list<VnAutoDevice*>{xy, filter, z}) {
        delete device;
        EXPECT_EQ(VnNikonTi::peekInstance(), holder);
    }
    // The last device is deleted only after the holder's command thread reports that it is
    // accepting commands.
    EXPECT_TRUE(eventually([&] { return holder->theCommandThread->isAccepting(); }));
    delete shutters;
    EXPECT_EQ(VnNikonTi::peekInstance(), nullptr);

    SCOPED_TRACE("a refused XY stage, then a filter wheel");
    // With the Y drive missing, the plugin's create returns false with an empty error text and
    // leaves no holder behind.
    configure(R"("properties": {"mounted": {"y": false}})");
    const int before = VnStandSimulation::instance().sessionsOpened();
    xy = nullptr;
    error.clear();
    EXPECT_FALSE(thePlugin.createXYDevice(xy, error));
    EXPECT_EQ(xy, nullptr);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(VnNikonTi::peekInstance(), nullptr);
    ASSERT_TRUE(thePlugin.createFilterDevice(filter, error));
    // Both the refused XY stage and the filter wheel open two sessions each, the holder's and the
    // thread's: 2 + 2 = 4. Since log has collected since the start of the test, the line has now
    // appeared three times.
    EXPECT_EQ(VnStandSimulation::instance().sessionsOpened() - before, 4);
    EXPECT_EQ(log.count(QStringLiteral("Found: 1 Nikon Ti microscopes")), 3);
    delete filter;
}

// The microscope comes from the settings file's "Nikon_Instruments"/"Model Name=NikonTi"/"Data
// DeviceId"; the holder selects it (and brings it online), and microscope 0 is the demonstration
// stand.
TEST_F(StagorDevices, DeviceIdFromTheSettingsFile)
{
    struct Case
    {
        const char* name;
        QByteArray file; // empty: no file
        quint32 id;
        const char* logged;
    } cases[] = {
        {"a microscope", deviceIdFile("2"), 2, nullptr},
        {"not a number", deviceIdFile("x2"), 0, nullptr},
        {"a negative number", deviceIdFile("-1"), 0, nullptr},
        {"no attribute", R"(<C><Nikon_Instruments><Model Name="NikonTi"><Data/></Model></Nikon_Instruments></C>)", 0,
         nullptr},
        {"the last matching element wins",
         R"(<C><Nikon_Instruments><Model Name="NikonTi"><Data DeviceId="1"/><Data DeviceId="3"/></Model>)"
         R"(<Model Name="NikonTi2"><Data DeviceId="2"/></Model></Nikon_Instruments>)"
         R"(<Nikon><Model Name="NikonTi"><Data DeviceId="2"/></Model></Nikon></C>)",
         3, nullptr},
        {"another model only",
         R"(<C><Nikon_Instruments><Model Name="NikonTi2"><Data DeviceId="2"/></Model></Nikon_Instruments></C>)", 0,
         nullptr},
        {"no file", QByteArray(), 0, "Cannot open 'ScCameras.ini' file."},
        {"a broken file", "<C><Nikon_Instruments>", 0, "Cannot read 'ScCameras.ini' file. DOM error in line "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Four microscopes make ids 0..3 valid. Each case configures afresh and removes the file
        // that the case before wrote.
        configure(R"("properties": {"microscopes": 4})");
        QFile::remove(theSettings.filePath(QStringLiteral("ScCameras.ini")));
        // The file is written before the wheel is built, because the holder reads the device id
        // when it is created.
        if (!c.file.isEmpty())
            writeSettings(c.file);
        LogLines log;
        auto wheel = std::make_unique<VnNTiFilterDevice>();
        ASSERT_FALSE(wheel->isError());
        // An id that is not a number ("x2"), a negative one, a missing attribute, or only another
        // model all fall back to 0. With several matches, the last Data inside
        // Nikon_Instruments/Model Name="NikonTi" wins: 1 then 3 gives 3. NikonTi2, and elements
        // outside Nikon_Instruments, are ignored.
        EXPECT_EQ(VnNikonTi::peekInstance()->theDeviceId, c.id);
        // Id 0 is the demonstration stand and shows as "NikonTi Demo"; any other id shows as
        // "NikonTi".
        EXPECT_EQ(wheel->getDriverName(), c.id == 0 ? QStringLiteral("NikonTi Demo") : QStringLiteral("NikonTi"));
        // Whichever id was chosen, that microscope must be online by the time the wheel exists.
        EXPECT_EQ(VnStandSimulation::instance().microscopes()->online(int(c.id)), 1);
        if (c.logged) {
            EXPECT_EQ(log.count(QLatin1String(c.logged)), 1) << log.lines().join('\n').toStdString();
        }
    }
}

TEST_F(StagorDevices, WithoutAStandObjectEveryDeviceIsRefused)
{
    configure();
    // The injected fault makes creating the stand object fail. Every case below, whether created
    // through the plugin or built directly, expects that failure.
    VnDeviceWorld::instance().injectFault(QStringLiteral("stand.create"), -1);
    struct Case
    {
        std::function<VnAutoDevice*()> make;
        std::function<bool(VnNTiDriverPlugin&)> create;
        const char* where;
    } cases[] = {
        {[] { return new VnNTiXYDevice(); },
         [](VnNTiDriverPlugin& aPlugin) {
             VnXYDevice* device = nullptr;
             QString error;
             return aPlugin.createXYDevice(device, error);
         },
         "VnNTiXYDevice::ctor()"},
        {[] { return new VnNTiZDevice(); },
         [](VnNTiDriverPlugin& aPlugin) {
             VnZDevice* device = nullptr;
             QString error;
             return aPlugin.createZDevice(device, error);
         },
         "VnNTiZDevice::ctor()"},
        {[] { return new VnNTiFilterDevice(); },
         [](VnNTiDriverPlugin& aPlugin) {
             VnFilterDevice* device = nullptr;
             QString error;
             return aPlugin.createFilterDevice(device, error);
         },
         "VnNTiFilterDevice::ctor()"},
        {[] { return new VnNTiShutterDevice(); },
         [](VnNTiDriverPlugin& aPlugin) {
             VnShutterDevice* device = nullptr;
             QString error;
             return aPlugin.createShutterDevice(device, error);
         },
         "VnNTiShutterDevice::ctor()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // The plugin's create is refused first. A device built directly must then carry the
        // refusal as its error, with the holder's own error as the cause.
        EXPECT_FALSE(c.create(thePlugin));
        std::unique_ptr<VnAutoDevice> device(c.make());
        expectError(*device, QLatin1String(c.where), QStringLiteral("No NikonTi object"));
        // Here the expected driver name is the plain "NikonTi", not the "NikonTi Demo" that a
        // working stand at microscope 0 shows.
        EXPECT_EQ(device->getDriverName(), QStringLiteral("NikonTi"));
        const VnAppError* cause = causeOf(*device);
        ASSERT_NE(cause, nullptr);
        EXPECT_EQ(cause->getMessage(), QStringLiteral("Failed to create NikonTi object."));
        EXPECT_EQ(cause->getOperation(), QStringLiteral("VnNikonTi::ctor()"));
        // While the refused device lives, a holder exists but has no command thread. Once the
        // devices are gone, no holder is left.
        EXPECT_EQ(VnNikonTi::peekInstance()->theCommandThread, nullptr);
    }
    EXPECT_EQ(VnNikonTi::peekInstance(), nullptr);
}

TEST_F(StagorDevices, MissingAccessoriesRefuseTheirDevice)
{
    struct Case
    {
        const char* mounted;
        std::function<VnAutoDevice*()> make;
        const char* where;
        const char* message;
    } cases[] = {
        {R"({"y": false})", [] { return new VnNTiXYDevice(); }, "VnNTiXYDevice::ctor()", "X or Y drive not present"},
        {R"({"x": false})", [] { return new VnNTiXYDevice(); }, "VnNTiXYDevice::ctor()", "X or Y drive not present"},
        {R"({"z": false})", [] { return new VnNTiZDevice(); }, "VnNTiZDevice::ctor()", "Z drive not present"},
        {R"({"filterWheel": false})", [] { return new VnNTiFilterDevice(); }, "VnNTiFilterDevice::ctor()",
         "Filter wheel not present"},
        {R"({"shutters": [false, false, false]})", [] { return new VnNTiShutterDevice(); },
         "VnNTiShutterDevice::ctor()", "No Shutter present"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mounted);
        // For the first case this gives "properties": {"mounted": {"y": false}}. A missing X or Y
        // drive refuses the XY stage with the same message.
        configure(QByteArray(R"("properties": {"mounted": )") + c.mounted + "}");
        std::unique_ptr<VnAutoDevice> device(c.make());
        expectError(*device, QLatin1String(c.where), QLatin1String(c.message));
        // Unlike a missing stand object, a missing accessory is refused without a cause.
        EXPECT_EQ(causeOf(*device), nullptr);
    }
}

// Device units to stage counts: f = 1000 / r counts per micrometre, through the compensation
// matrix for the stage; speeds pass without f.
TEST_F(StagorDevices, MovesQueueInCountsThroughTheCompensation)
{
    // With f = 1000 / r: at r 100, f is 10, so moveToXY(5,2) queues (50,20); at r 300, f is 3, so
    // (1,-2) queues (3,-6); at r 1000, f is 1. Turned by 90 degrees, (1,0) becomes (0,10). For Z
    // at r 25, f is 40, so 2 becomes 80 and -0.5 becomes -20. Speeds are only turned: moveX(2) at
    // 90 degrees queues (0,2).
    const double quarter = std::numbers::pi / 2.0;
    using Op = std::function<bool(VnNTiXYDevice&, VnNTiZDevice&)>;
    struct Case
    {
        const char* name;
        int xyResolution, zResolution;
        double angle;
        Op op;
        VnNTiCommand queued;
    } cases[] = {
        {"r 100", 100, 25, 0.0, [](auto& xy, auto&) { return xy.moveToXY(5.0, 2.0); }, {1, 50.0, 20.0}},
        {"r 100 turned by 90°",
         100,
         25,
         quarter,
         [](auto& xy, auto&) { return xy.moveToXY(1.0, 0.0); },
         {1, 0.0, 10.0}},
        {"r 300", 300, 25, 0.0, [](auto& xy, auto&) { return xy.moveRelXY(1.0, -2.0); }, {2, 3.0, -6.0}},
        {"r 1000", 1000, 25, 0.0, [](auto& xy, auto&) { return xy.moveToXY(7.0, 8.0); }, {1, 7.0, 8.0}},
        {"X speed", 100, 25, 0.0, [](auto& xy, auto&) { return xy.moveX(2.0); }, {3, 2.0, 0.0}},
        {"Y speed", 100, 25, 0.0, [](auto& xy, auto&) { return xy.moveY(-1.0); }, {3, 0.0, -1.0}},
        {"X speed turned by 90°", 100, 25, quarter, [](auto& xy, auto&) { return xy.moveX(2.0); }, {3, 0.0, 2.0}},
        {"XY speed", 100, 25, 0.0, [](auto& xy, auto&) { return xy.moveXY(1.0, 2.5); }, {3, 1.0, 2.5}},
        {"Z r 25", 100, 25, 0.0, [](auto&, auto& z) { return z.moveToZ(2.0); }, {4, 80.0, 0.0}},
        {"Z relative", 100, 25, 0.0, [](auto&, auto& z) { return z.moveRelZ(-0.5); }, {5, -20.0, 0.0}},
        {"Z r 300", 100, 300, 0.0, [](auto&, auto& z) { return z.moveToZ(1.0); }, {4, 3.0, 0.0}},
        {"Z speed", 100, 25, 0.0, [](auto&, auto& z) { return z.moveZ(-1.5); }, {6, -1.5, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(QStringLiteral(R"("properties": {"xyResolution": %1, "zResolution": %2})")
                      .arg(c.xyResolution)
                      .arg(c.zResolution)
                      .toUtf8());
        auto xy = std::make_unique<VnNTiXYDevice>();
        auto z = std::make_unique<VnNTiZDevice>();
        xy->setCompensationAngle(c.angle);
        ASSERT_TRUE(xy->activateDevice(true));
        ASSERT_TRUE(z->activateDevice(true));
        EXPECT_FALSE(xy->isError());
        // The closed gate holds the command thread inside its first command's wait. The command
        // the case queues therefore stays in the queue, where it can be read as the only entry.
        WaitGate gate;
        gate.close();
        ASSERT_TRUE(thread()->addCommand({VnNTiCommand::Shutter, 5, 0.0}));
        ASSERT_TRUE(gate.waitHeld());
        EXPECT_TRUE(c.op(*xy, *z));
        const QList<VnNTiCommand> queue = thread()->queuedCommands();
        ASSERT_EQ(queue.size(), 1);
        EXPECT_EQ(queue.first().type, c.queued.type);
        EXPECT_NEAR(queue.first().a, c.queued.a, 1e-9);
        EXPECT_NEAR(queue.first().b, c.queued.b, 1e-9);
        // Stop is requested while the thread is still held. Opening the gate then lets it finish
        // and exit before the next case configures a new world.
        thread()->requestStop();
        gate.release();
    }
}

// A resolution that gives no whole count per micrometre (0, or above 1000 nm) leaves 1 count per
// unit with an error; activation still succeeds.
TEST_F(StagorDevices, ResolutionWithoutAWholeCountPerUnit)
{
    struct Case
    {
        int resolution;
        int countsPerUnit;
        bool error;
    } cases[] = {{0, 1, true}, {2000, 1, true}, {1000, 1, false}, {333, 3, false}, {1, 1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        configure(
            QStringLiteral(R"("properties": {"xyResolution": %1, "zResolution": %1})").arg(c.resolution).toUtf8());
        VnNTiXYDevice xy;
        VnNTiZDevice z;
        EXPECT_TRUE(xy.activateDevice(true));
        EXPECT_TRUE(z.activateDevice(true));
        EXPECT_EQ(xy.getCountsPerUnit(), c.countsPerUnit);
        EXPECT_EQ(z.getCountsPerUnit(), c.countsPerUnit);
        EXPECT_EQ(xy.isError(), c.error);
        EXPECT_EQ(z.isError(), c.error);
    }
}

TEST_F(StagorDevices, EventsBecomeSignalsInDeviceUnits)
{
    configure();
    VnNTiXYDevice xy;
    VnNTiZDevice z;
    ASSERT_TRUE(xy.activateDevice(true)); // f = 10
    ASSERT_TRUE(z.activateDevice(true));  // f = 40
    QSignalSpy positions(&xy, &VnXYDevice::signalXYPosition);
    QSignalSpy finished(&xy, &VnXYDevice::signalXYMoveFinished);
    QSignalSpy zPositions(&z, &VnZDevice::signalZPosition);
    QSignalSpy zFinished(&z, &VnZDevice::signalZMoveFinished);

    // The default resolution gives f = 10 for XY, so 57 and 23 counts become 5.7 and 2.3 units.
    XYPositionEvent position(57, 23);
    QCoreApplication::sendEvent(&xy, &position);
    ASSERT_EQ(positions.size(), 1);
    EXPECT_DOUBLE_EQ(positions.at(0).at(0).toDouble(), 5.7);
    EXPECT_DOUBLE_EQ(positions.at(0).at(1).toDouble(), 2.3);
    double x = -1, y = -1;
    xy.getXYPosition(x, y);
    EXPECT_EQ(QPointF(x, y), QPointF(0, 0)); // positions change only when a move finishes

    // The angle is set after activation and still applies to incoming events. The counts (0,10)
    // divided by 10 give (0,1), which turned back by 90 degrees is (1,0), the reverse of the move
    // mapping.
    xy.setCompensationAngle(std::numbers::pi / 2.0);
    XYMoveFinishedEvent arrival(0, 10);
    QCoreApplication::sendEvent(&xy, &arrival);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_NEAR(finished.at(0).at(0).toDouble(), 1.0, 1e-12);
    EXPECT_NEAR(finished.at(0).at(1).toDouble(), 0.0, 1e-12);
    xy.getXYPosition(x, y);
    EXPECT_NEAR(x, 1.0, 1e-12);
    EXPECT_NEAR(y, 0.0, 1e-12);

    // With f = 40 for Z, 80 counts become 2.0 and -20 become -0.5. Only the finished move updates
    // what getZPosition reports.
    ZPositionEvent zPosition(80);
    ZMoveFinishedEvent zArrival(-20);
    QCoreApplication::sendEvent(&z, &zPosition);
    QCoreApplication::sendEvent(&z, &zArrival);
    ASSERT_EQ(zPositions.size(), 1);
    EXPECT_DOUBLE_EQ(zPositions.at(0).at(0).toDouble(), 2.0);
    ASSERT_EQ(zFinished.size(), 1);
    EXPECT_DOUBLE_EQ(zFinished.at(0).at(0).toDouble(), -0.5);
    double zNow = 0;
    z.getZPosition(zNow);
    EXPECT_DOUBLE_EQ(zNow, -0.5);

    // Events of the other kind are not theirs.
    QCoreApplication::sendEvent(&xy, &zArrival);
    QCoreApplication::sendEvent(&z, &arrival);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(zFinished.size(), 1);
}

TEST_F(StagorDevices, RangesSpeedsAndMovesBeforeActivation)
{
    configure(R"("properties": {"xLimits": [-1000, 1000], "yLimits": [-500, 250], "zLimits": [-100, 50],)"
              R"( "xySpeeds": [2, 4, 8], "zSpeeds": [1, 3]})");
    VnNTiXYDevice xy;
    VnNTiZDevice z;
    // Before activation there is no command thread, so moves are refused and the refusal names the
    // method.
    EXPECT_FALSE(xy.moveToXY(1, 1));
    expectError(xy, QStringLiteral("VnNTiXYDevice::moveToXY()"), QStringLiteral("No command thread"));
    EXPECT_FALSE(z.moveRelZ(1));
    expectError(z, QStringLiteral("VnNTiZDevice::moveRelZ()"), QStringLiteral("No command thread"));

    double r[4];
    xy.getXYRange(r[0], r[1], r[2], r[3]); // before activation: 1 count per unit
    EXPECT_EQ(std::vector<double>(r, r + 4), std::vector<double>({-10000, 10000, -5000, 2500}));
    ASSERT_TRUE(xy.activateDevice(true));
    ASSERT_TRUE(z.activateDevice(true));
    xy.getXYRange(r[0], r[1], r[2], r[3]);
    // The two readings differ by a factor of ten, which matches f = 10 for the default resolution
    // once the stage is activated.
    EXPECT_EQ(std::vector<double>(r, r + 4), std::vector<double>({-1000, 1000, -500, 250}));
    xy.getXYSpeedRange(r[0], r[1], r[2], r[3]);
    // Speeds pass without f, and the range spans the smallest and largest configured speed: [2, 4,
    // 8] gives 2..8 on both axes.
    EXPECT_EQ(std::vector<double>(r, r + 4), std::vector<double>({2, 8, 2, 8}));
    z.getZRange(r[0], r[1]);
    EXPECT_EQ(std::vector<double>(r, r + 2), std::vector<double>({-100, 50}));
    z.getZSpeedRange(r[0], r[1]);
    EXPECT_EQ(std::vector<double>(r, r + 2), std::vector<double>({1, 3}));

    // When the limit query fails, all four values come back as 0 and the device records an error.
    VnDeviceWorld::instance().injectFault(QStringLiteral("stand.upperBound"));
    xy.getXYRange(r[0], r[1], r[2], r[3]);
    EXPECT_EQ(std::vector<double>(r, r + 4), std::vector<double>(4, 0.0));
    EXPECT_TRUE(xy.isError());
}

// Shutters are numbered among those mounted; the device remembers what each reported.
TEST_F(StagorDevices, ShuttersNumberedAmongThoseMounted)
{
    // Only the second and third shutters are mounted, so the device sees two shutters, 0 and 1.
    configure(R"("shutterCount": 3, "properties": {"mounted": {"shutters": [false, true, true]}})");
    VnNTiShutterDevice shutters;
    ASSERT_FALSE(shutters.isError());
    int count = 0;
    EXPECT_TRUE(shutters.getNumOfShutters(count));
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(shutters.openShutter(0));
    expectError(shutters, QStringLiteral("VnNTiShutterDevice::openShutter"), QStringLiteral("No command thread"));

    WaitGate gate;
    gate.close();
    // A MoveToZ held at the gate keeps the thread busy, so the opens from activation and the close
    // below stay queued.
    ASSERT_TRUE(VnNikonTi::peekInstance()->theCommandThread->addCommand({VnNTiCommand::MoveToZ, 10, 0}));
    ASSERT_TRUE(gate.waitHeld());
    ASSERT_TRUE(shutters.activateDevice(true)); // opens both
    EXPECT_TRUE(shutters.closeShutter(1));
    const QList<VnNTiCommand> queue = thread()->queuedCommands();
    ASSERT_EQ(queue.size(), 3);
    // The pairs are compared from queue[2] down to queue[0]: (1,0), (2,0), then (2,1).
    EXPECT_EQ(QList<double>({queue[2].a, queue[2].b, queue[1].a, queue[1].b, queue[0].a, queue[0].b}),
              QList<double>({1, 0, 2, 0, 2, 1}));

    // Only 0 and 1 are valid numbers; 2 and -1 are refused for opening, closing and reading alike.
    EXPECT_FALSE(shutters.openShutter(2));
    expectError(shutters, QStringLiteral("VnNTiShutterDevice::openShutter"), QStringLiteral("Wrong shutter number"));
    EXPECT_FALSE(shutters.closeShutter(-1));
    expectError(shutters, QStringLiteral("VnNTiShutterDevice::closeShutter"), QStringLiteral("Wrong shutter number"));
    bool open = true;
    EXPECT_FALSE(shutters.getOpenClose(2, open));
    expectError(shutters, QStringLiteral("VnNTiShutterDevice::getOpenClose"), QStringLiteral("Wrong shutter number"));
    EXPECT_TRUE(shutters.getOpenClose(1, open));
    EXPECT_FALSE(open); // nothing reported yet

    QSignalSpy finished(&shutters, &VnShutterDevice::signalMoveFinished);
    ShutterMoveFinishedEvent opened(1, true);
    ShutterMoveFinishedEvent unknown(0, true);
    QCoreApplication::sendEvent(&shutters, &opened);
    QCoreApplication::sendEvent(&shutters, &unknown);
    ASSERT_EQ(finished.size(), 1);
    // The event for shutter 1 is reported as the device's shutter 0. The event for shutter 0,
    // which is not mounted, gives no signal and changes no state.
    EXPECT_EQ(finished.at(0), QVariantList({0, true}));
    EXPECT_TRUE(shutters.getOpenClose(0, open));
    EXPECT_TRUE(open);
    thread()->requestStop();
    gate.release();
}

// Activation opens every shutter, and every one of the opens is carried out.
TEST_F(StagorDevices, ActivationOpensEveryShutter)
{
    configure(R"("shutterCount": 3)");
    // All three shutters are closed first, so the opens must really change the stand. The stand
    // numbers its shutters from 1, while the device numbers them from 0.
    for (int i = 1; i <= 3; ++i)
        worldStand().setShutter(i, false);
    VnNTiShutterDevice shutters;
    ASSERT_FALSE(shutters.isError());
    QSignalSpy finished(&shutters, &VnShutterDevice::signalMoveFinished);
    ASSERT_TRUE(shutters.activateDevice(true));
    // The thread is not held here, so all three opens run. Their signals arrive in shutter order.
    ASSERT_TRUE(eventually([&] { return finished.size() == 3; }));
    EXPECT_EQ(finished.at(0), QVariantList({0, true}));
    EXPECT_EQ(finished.at(1), QVariantList({1, true}));
    EXPECT_EQ(finished.at(2), QVariantList({2, true}));
    for (int i = 0; i < 3; ++i) {
        bool open = false;
        EXPECT_TRUE(shutters.getOpenClose(i, open));
        EXPECT_TRUE(open);
        EXPECT_TRUE(worldStand().isShutterOpen(i + 1));
    }
}

TEST_F(StagorDevices, FilterWheelChecks)
{
    configure(R"("filterCount": 6, "filter": 2)");
    VnNTiFilterDevice wheel;
    ASSERT_FALSE(wheel.isError());
    int value = -1;
    EXPECT_TRUE(wheel.getNumOfFilterWheels(value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(wheel.getNumOfFilters(0, value));
    EXPECT_EQ(value, 6);
    // Reading with wheel index -1 is accepted and returns the configured filter 2.
    EXPECT_TRUE(wheel.getFilter(-1, value));
    EXPECT_EQ(value, 2);

    struct Case
    {
        int wheel, filter;
        const char* where; // null: accepted
        const char* message;
    } cases[] = {
        {0, 6, nullptr, nullptr},
        {0, 0, nullptr, nullptr}, // the wheel's own check lets 0 through, written as it is
        {-2, 3, nullptr, nullptr},
        {0, 7, "VnNTiFilterDevice::setFilter", "Wrong filter number"},
        {0, -1, "VnNTiFilterDevice::setFilter", "Wrong filter number"},
        {1, 3, "VnNTiFilterDevice::setFilter", "Only one filter wheel present"},
    };
    // An accepted case makes the new filter the current one. A refused case records the error and
    // leaves the filter from before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wheel " << c.wheel << ", filter " << c.filter);
        int before = -1;
        ASSERT_TRUE(wheel.getFilter(0, before));
        EXPECT_EQ(wheel.setFilter(c.wheel, c.filter), c.where == nullptr);
        if (c.where) {
            expectError(wheel, QLatin1String(c.where), QLatin1String(c.message));
        } else {
            EXPECT_FALSE(wheel.isError());
        }
        int now = -1;
        ASSERT_TRUE(wheel.getFilter(0, now));
        EXPECT_EQ(now, c.where ? before : c.filter);
    }
    // The last accepted case, wheel -2 with filter 3, left 3 on the stand; the refusals after it
    // did not change it.
    EXPECT_EQ(worldStand().getFilter(), 3);
    EXPECT_FALSE(wheel.getFilter(1, value));
    expectError(wheel, QStringLiteral("VnNTiFilterDevice::getFilter"), QStringLiteral("Only one filter wheel present"));
    EXPECT_FALSE(wheel.getNumOfFilters(1, value));
    expectError(wheel, QStringLiteral("VnNTiFilterDevice::getNumOfFilters"),
                QStringLiteral("Only one filter wheel present"));
    // Once the query for the highest filter fails, even a valid filter number is refused.
    VnDeviceWorld::instance().injectFault(QStringLiteral("stand.highest"));
    EXPECT_FALSE(wheel.setFilter(0, 1));
    EXPECT_TRUE(wheel.isError());
}

// A device let go (deactivated) or destroyed while its move runs hears nothing more of it; the
// others go on.
TEST_F(StagorDevices, DeviceLetGoHearsNothing)
{
    // The same run is done twice: once deactivating the XY stage and once destroying it, in both
    // cases while its move is held at the gate.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        configure();
        VnNTiZDevice z; // keeps the stand
        auto xy = std::make_unique<VnNTiXYDevice>();
        ASSERT_TRUE(xy->activateDevice(true));
        ASSERT_TRUE(z.activateDevice(true));
        QSignalSpy xyFinished(xy.get(), &VnXYDevice::signalXYMoveFinished);
        QSignalSpy xyPositions(xy.get(), &VnXYDevice::signalXYPosition);
        QSignalSpy zFinished(&z, &VnZDevice::signalZMoveFinished);
        WaitGate gate;
        gate.close();
        // The XY move is queued first and held in its wait. The Z move queued afterwards must
        // still be carried out once the gate opens.
        ASSERT_TRUE(xy->moveToXY(4000.0, 0.0));
        ASSERT_TRUE(gate.waitHeld());
        if (destroy) {
            xy.reset();
        } else {
            EXPECT_TRUE(xy->activateDevice(false));
        }
        ASSERT_TRUE(z.moveToZ(10.0));
        gate.release();
        // Because the Z move comes after the XY move, waiting for its finish gives any XY events a
        // chance to be delivered first.
        ASSERT_TRUE(eventually([&] { return zFinished.size() == 1; }));
        EXPECT_DOUBLE_EQ(zFinished.at(0).at(0).toDouble(), 10.0);
        // The XY spies are checked only in the deactivated round, since in the other round their
        // object is already gone.
        if (!destroy) {
            EXPECT_EQ(xyFinished.size(), 0);
            EXPECT_EQ(xyPositions.size(), 0);
        }
    }
}
} // namespace
