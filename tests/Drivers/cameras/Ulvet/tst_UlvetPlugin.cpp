// The built plug-in as the device director loads it: its key, the heads it lists with and without
// debug messages, a controller that cannot be created, and the driver operations through the
// camera facade.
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
VnDeviceWorld& ulvetWorld()
{
    return VnDeviceWorld::instance();
}

class UlvetPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ulvetWorld().reset();
        U2ControllerSimulation::reset();
        ASSERT_TRUE(theProgram.isValid());
        ASSERT_TRUE(QDir(theProgram.path()).mkpath(QStringLiteral("drivers")));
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
    static void configure(const QByteArray& aHeads)
    {
        VnAppError error;
        ASSERT_TRUE(
            ulvetWorld().configure(R"({"clock": "stepped", "noise": 0, "cameras": {"u2": )" + aHeads + "}}", error));
    }
    static VnDeviceDirector* director()
    {
        VnDeviceDirector::release();
        return VnDeviceDirector::getInstance();
    }

    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
};
} // namespace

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

TEST_F(UlvetPlugin, ControllerThatCannotBeCreatedIsRefused)
{
    ulvetWorld().injectFault(QStringLiteral("u2.create"));
    EXPECT_TRUE(director()->getPhotoDeviceNameList().isEmpty());
}

TEST_F(UlvetPlugin, OperationsThroughTheFacade)
{
    VnPhotoDevice* device = director()->getPhotoDevice(QStringLiteral("DS-Fi1 (U2)"));
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->activateDevice(true));
    struct Case
    {
        const char* operation;
        std::function<QVariant()> call;
        QVariant expected;
    };
    const Case cases[] = {
        {"getDevicePossibilities", [&] { return QVariant(device->getDevicePossibilities()); }, 2113},
        {"setFlashMode", [&] { return QVariant(device->setFlashMode(1)); }, false},
        {"setFocusMode", [&] { return QVariant(device->setFocusMode(1)); }, false},
        {"setISO", [&] { return QVariant(device->setISO(100)); }, false},
        {"setQualityMode", [&] { return QVariant(device->setQualityMode(1)); }, false},
        {"setZoom", [&] { return QVariant(device->setZoom(2)); }, false},
        {"switchLCD", [&] { return QVariant(device->switchLCD(true)); }, false},
        {"switchVideo", [&] { return QVariant(device->switchVideo(true)); }, false},
        {"isLCDOn", [&] { return QVariant(device->isLCDOn()); }, false},
        {"execCrossbarPropertyDialog", [&] { return QVariant(device->execCrossbarPropertyDialog(nullptr)); }, false},
        {"getFlashMode", [&] { return QVariant(device->getFlashMode()); }, -1},
        {"getFocusMode", [&] { return QVariant(device->getFocusMode()); }, -1},
        {"getISO", [&] { return QVariant(device->getISO()); }, -1},
        {"getQualityMode", [&] { return QVariant(device->getQualityMode()); }, -1},
        {"getBatteryStatus", [&] { return QVariant(device->getBatteryStatus()); }, -1},
        {"getZoom", [&] { return QVariant(device->getZoom()); }, 10},
        {"getZoomRange", [&] { return QVariant(device->getZoomRange()); }, 10},
        {"getFlashModes", [&] { return QVariant(int(device->getFlashModes().size())); }, 0},
        {"getISOValues", [&] { return QVariant(int(device->getISOValues().size())); }, 0},
        {"isVideoDevice", [&] { return QVariant(device->isVideoDevice()); }, true},
        {"isRecording", [&] { return QVariant(device->isRecording()); }, false},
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
