// The built plug-in as the device director loads it: its key, the heads it lists with and without
// debug messages, a controller that cannot be created, and the driver operations through the
// camera facade.
#include "CameraDriverTestSupport.h"
#include "U2ControllerSimulation.h"
#include "VnAppSettings.h"
#include "VnDeviceDirector.h"
#include "VnDeviceWorld.h"
#include "VnPhotoDevice.h"
#include "VnPhotoDeviceDriverPluginInterface.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {
// The device world is a process-wide singleton; SetUp and TearDown reset it so tests do not share
// heads or faults.
VnDeviceWorld& ulvetWorld()
{
    return VnDeviceWorld::instance();
}

// Loads the built plug-in the way the device director does. SetUp links the plug-in as
// drivers/libUlvet.so in a temporary program folder, points settings and the director there, turns
// debug messages off and configures one head. TearDown undoes these steps and checks that every
// buffer handed out was returned.
class UlvetPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ulvetWorld().reset();
        U2ControllerSimulation::reset();
        ASSERT_TRUE(theProgram.isValid());
        ASSERT_TRUE(QDir(theProgram.path()).mkpath(QStringLiteral("drivers")));
        // The director looks for drivers under the program folder's "drivers" subfolder, so the
        // built plug-in is linked there under that file name.
        ASSERT_TRUE(QFile::link(QStringLiteral(ULVET_PLUGIN),
                                QDir(theProgram.path()).filePath(QStringLiteral("drivers/libUlvet.so"))));
        VnAppSettings::theAppSettingsPath = theSettings.path();
        VnAppSettings::theDebugMessages = false;
        VnDeviceDirector::setProgramFolder(theProgram.path());
        configure(R"([{"name": "DS-Fi1", "sensor": [64, 48]}])");
    }
    void TearDown() override
    {
        VnDeviceDirector::release();
        VnDeviceDirector::setProgramFolder(QString());
        VnAppSettings::theDebugMessages = false;
        U2ControllerSimulation::reset();
        ulvetWorld().reset();
        EXPECT_EQ(ulvetWorld().buffersOut(), 0);
    }
    // Wraps the head list into a world configuration with a stepped clock and no noise, filed
    // under the "u2" camera kind.
    static void configure(const QByteArray& aHeads)
    {
        VnAppError error;
        ASSERT_TRUE(
            ulvetWorld().configure(R"({"clock": "stepped", "noise": 0, "cameras": {"u2": )" + aHeads + "}}", error));
    }
    // Releases the director first, so each call builds a new one that sees the current world
    // configuration and debug flag.
    static VnDeviceDirector* director()
    {
        VnDeviceDirector::release();
        return VnDeviceDirector::getInstance();
    }

    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
};
} // namespace

// The plug-in exposes one key, and the head is listed under its name plus " (U2)" with device
// index 1.
TEST_F(UlvetPlugin, OneKeyAndTheHeadUnderItsDisplayName)
{
    QPluginLoader loader(QStringLiteral(ULVET_PLUGIN));
    QObject* root = loader.instance();
    ASSERT_NE(root, nullptr) << loader.errorString().toStdString();
    auto* plugin = qobject_cast<VnPhotoDeviceDriverPluginInterface*>(root);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->keys(), QStringList{"DSU2 Device Driver"});
    EXPECT_NE(root->qt_metacast("VnDs2DriverPlugin"), nullptr);
    EXPECT_EQ(director()->getPhotoDeviceNameList(), QStringList{"DS-Fi1 (U2)"});
    EXPECT_EQ(VnDeviceDirector::getInstance()->getPhotoDevice(QStringLiteral("DS-Fi1 (U2)"))->getDeviceIndex(), 1);
}

// The test device appears only while debug messages are on. Heads with the same name are listed
// once, and an empty head list gives no devices. The check after the loop shows that, for
// duplicate names, the later head (index 2) is the one returned.
TEST_F(UlvetPlugin, DiscoveryOffersTheTestDeviceOnlyWhileDebugging)
{
    struct Case
    {
        const char* what;
        QByteArray heads;
        bool debug;
        QStringList names;
    };
    const QByteArray two = R"([{"name": "DS-Fi1"}, {"name": "DS-L2", "colour": false}])";
    const Case cases[] = {
        {"debug off", two, false, {"DS-Fi1 (U2)", "DS-L2 (U2)"}},
        {"debug on", two, true, {"DS-Fi1 (U2)", "DS-L2 (U2)", "U2 Test Device (U2)"}},
        {"same names", R"([{"name": "DS-Fi1"}, {"name": "DS-Fi1"}])", false, {"DS-Fi1 (U2)"}},
        {"no head", "[]", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.heads);
        VnAppSettings::theDebugMessages = c.debug;
        EXPECT_EQ(director()->getPhotoDeviceNameList(), c.names);
    }
    configure(R"([{"name": "DS-Fi1"}, {"name": "DS-Fi1"}])");
    VnAppSettings::theDebugMessages = false;
    EXPECT_EQ(director()->getPhotoDevice(QStringLiteral("DS-Fi1 (U2)"))->getDeviceIndex(), 2) << "the later one";
}

// If the controller cannot be created, the director lists no devices at all.
TEST_F(UlvetPlugin, ControllerThatCannotBeCreatedIsRefused)
{
    ulvetWorld().injectFault(QStringLiteral("u2.create"));
    EXPECT_TRUE(director()->getPhotoDeviceNameList().isEmpty());
}

// For several head types, the resolution map gives names with their positions in the head's list.
// Position 2 is a negative entry: it is left out of the map but still counted, so later positions
// keep their numbers. Setting position 2 or an out-of-range position fails. Picking a position
// only changes the stored size; no set.resolution call reaches the controller.
TEST_F(UlvetPlugin, ResolutionListByHeadSkipsNegativeEntriesButCountsThem)
{
    struct Case
    {
        int type;
        QMap<QString, int> names;
        QSize first;
        int pick; // a position
        QSize size;
    };
    const Case cases[] = {
        {0,
         {{"2560x1920", 1}, {"1280x960", 3}, {"640x480", 4}, {"320x240", 5}},
         QSize(2560, 1920),
         3,
         QSize(1280, 960)},
        {11,
         {{"2560x1920", 1}, {"1280x960", 3}, {"640x480", 4}, {"320x240", 5}},
         QSize(2560, 1920),
         4,
         QSize(640, 480)},
        {4,
         {{"1600x1200", 1}, {"800x600", 3}, {"800x560", 4}, {"400x300", 5}, {"400x280", 6}},
         QSize(1600, 1200),
         6,
         QSize(400, 280)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        U2ControllerSimulation::reset();
        configure(QStringLiteral(R"([{"name": "DS-Fi1", "sensor": [64, 48], "properties": {"type": %1}}])")
                      .arg(c.type)
                      .toUtf8());
        VnPhotoDevice* device = director()->getPhotoDevice(QStringLiteral("DS-Fi1 (U2)"));
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->activateDevice(true));
        EXPECT_EQ(device->getResolutionTypes(), c.names);
        // After activation, the image size is that of the first offered entry; for example, type 4
        // gives 1600 x 1200.
        EXPECT_EQ(device->getImageSize(), c.first) << "the first offered entry";
        EXPECT_FALSE(device->setResolution(2)) << "the negative entry";
        EXPECT_FALSE(device->setResolution(99));
        EXPECT_TRUE(device->setResolution(c.pick));
        EXPECT_EQ(device->getResolution(), c.pick);
        EXPECT_EQ(device->getImageSize(), c.size);
        EXPECT_EQ(U2ControllerSimulation::calls(QStringLiteral("set.resolution")), 0) << "nothing sent";
        EXPECT_TRUE(device->activateDevice(false));
    }
}

// setExpTime picks the entry nearest the asked milliseconds. A tie goes to the earlier entry: 750
// ms lies between 1000 and 500 ms, and the 1000 ms entry wins. A request that no entry is nearer
// to than 0 fails and leaves the previous setting, so the 0.1 ms case still reads value 10 and 1
// ms.
TEST_F(UlvetPlugin, ExposureTimeTakesTheNearestEntry)
{
    VnPhotoDevice* device = director()->getPhotoDevice(QStringLiteral("DS-Fi1 (U2)"));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->activateDevice(true));
    // The head's list: 2s, 1s, 0.5s, 4, 10, 30, 60, 125, 250, 500, Bulb (-1), 1000, " 2000".
    struct Case
    {
        double ms;
        bool set;
        int value;
        double readBack;
    };
    const Case cases[] = {
        {30.0, true, 5, 1000.0 / 30.0}, {35.0, true, 5, 1000.0 / 30.0}, {750.0, true, 1, 1000.0}, // equally near: first
        {5000.0, true, 0, 2000.0},      {0.8, true, 10, 1.0},           {0.1, false, 10, 1.0},    // none nearer than 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(device->setExpTime(c.ms), c.set);
        int value = -1;
        EXPECT_TRUE(U2ControllerSimulation::value(QStringLiteral("DS-Fi1"), QStringLiteral("exposureTime"), value));
        EXPECT_EQ(value, c.value);
        EXPECT_NEAR(device->getExpTime(), c.readBack, 1e-9);
    }
    EXPECT_TRUE(device->activateDevice(false));
}

// Through the facade, the head gives the common microscope-camera answers, a default exposure of
// 1000/30 ms and no error.
TEST_F(UlvetPlugin, OperationsThroughTheFacade)
{
    VnPhotoDevice* device = director()->getPhotoDevice(QStringLiteral("DS-Fi1 (U2)"));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->activateDevice(true));
    CameraDriverTest::expectMicroscopeCameraDefaults(device);
    struct Case
    {
        const char* operation;
        std::function<QVariant()> call;
        QVariant expected;
    };
    const Case cases[] = {
        {"getExpTime", [&] { return QVariant(device->getExpTime()); }, 1000.0 / 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        EXPECT_EQ(c.call(), c.expected);
    }
    QString text;
    EXPECT_FALSE(device->isError(text));
    EXPECT_TRUE(device->activateDevice(false));
}
