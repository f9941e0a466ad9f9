// The built plug-in as the device director loads it: its key, the cameras it lists (with a failing
// one, two of one model, more than one search holds), a driver even when the camera library does
// not start, the driver operations, and activations that fail leaving no camera open.
#include "CameraDriverTestSupport.h"
#include "MexJCamSimulation.h"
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
VnDeviceWorld& world()
{
    return VnDeviceWorld::instance();
}

class PravikPlugin : public ::testing::Test
{
protected:
    // Links the built plug-in into a temporary drivers folder and configures one camera with id
    // 2^32 + 1. The director is not created here but on the first director() or getInstance call.
    void SetUp() override
    {
        world().reset();
        ASSERT_TRUE(theProgram.isValid());
        ASSERT_TRUE(QDir(theProgram.path()).mkpath(QStringLiteral("drivers")));
        ASSERT_TRUE(QFile::link(QStringLiteral(PRAVIK_PLUGIN),
                                QDir(theProgram.path()).filePath(QStringLiteral("drivers/libPravik.so"))));
        VnAppSettings::theAppSettingsPath = theSettings.path();
        VnDeviceDirector::setProgramFolder(theProgram.path());
        configure(R"([{"name": "ProgRes C5", "sensor": [64, 48], "properties": {"id": 4294967297}}])");
    }
    void TearDown() override
    {
        // The director is released before counting open cameras, so the driver has closed its
        // camera by then. Faults are cleared before the world reset.
        VnDeviceDirector::release();
        VnDeviceDirector::setProgramFolder(QString());
        EXPECT_EQ(MexJCamSimulation::openCameras(), 0);
        world().clearFaults();
        world().reset();
        EXPECT_EQ(world().buffersOut(), 0);
    }
    static void configure(const QByteArray& aCameras)
    {
        VnAppError error;
        ASSERT_TRUE(
            world().configure(R"({"clock": "stepped", "noise": 0, "cameras": {"mexjcam": )" + aCameras + "}}", error));
    }
    // A director that loads the plug-in afresh.
    static VnDeviceDirector* director()
    {
        VnDeviceDirector::release();
        return VnDeviceDirector::getInstance();
    }
    // Returns null when the name is not listed, after a non-fatal failure, so callers check the
    // pointer themselves.
    static VnPhotoDevice* camera(const QString& aName = QStringLiteral("ProgRes C5 (ProgRes)"))
    {
        VnPhotoDevice* device = VnDeviceDirector::getInstance()->getPhotoDevice(aName);
        EXPECT_NE(device, nullptr) << aName.toStdString();
        return device;
    }

    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
};
} // namespace

TEST_F(PravikPlugin, OneKeyAndTheCameraUnderItsDisplayName)
{
    // Loads the plug-in file directly, without the director, to check its single key and that its
    // root object is a VnPravik.
    QPluginLoader loader(QStringLiteral(PRAVIK_PLUGIN));
    QObject* root = loader.instance();
    ASSERT_NE(root, nullptr) << loader.errorString().toStdString();
    auto* plugin = qobject_cast<VnPhotoDeviceDriverPluginInterface*>(root);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->keys(), QStringList{"Jenoptik ProGres Device Driver"});
    EXPECT_NE(root->qt_metacast("VnPravik"), nullptr);
    EXPECT_EQ(director()->getPhotoDeviceNameList(), QStringList{"ProgRes C5 (ProgRes)"});
    // The id 4294967297 is 2^32 + 1, and its low half gives index 1.
    EXPECT_EQ(camera()->getDeviceIndex(), 1) << "the id's low half";
}

TEST_F(PravikPlugin, TheCamerasListed)
{
    // Builds a JSON list of twelve 16 x 12 cameras, "Cam 00" to "Cam 11", with a comma before
    // every entry but the first.
    QByteArray twelve = "[";
    for (int i = 0; i < 12; ++i)
        twelve += QStringLiteral(R"(%1{"name": "Cam %2", "sensor": [16, 12]})")
                      .arg(i ? "," : "")
                      .arg(i, 2, 10, QLatin1Char('0'))
                      .toUtf8();
    twelve += "]";
    struct Case
    {
        const char* what;
        QByteArray cameras;
        const char* fault;
        int listed;
        QString name;
        int index;
    };
    // Duplicate model: the first id is 21474836484 = 5 * 2^32 + 4, yet the single entry listed has
    // index 9, the later camera's. Of twelve cameras, ten are listed, the tenth being "Cam 09"
    // with index 10.
    const Case cases[] = {
        {"none", "[]", nullptr, 0, QString(), 0},
        {"a camera whose type cannot be read is left out",
         R"([{"name": "ProgRes CF"}, {"name": "ProgRes MF", "colour": false}])", "mexjcam.typeinfo", 1,
         QStringLiteral("ProgRes MF (ProgRes)"), 2},
        {"two of one model: the last",
         R"([{"name": "ProgRes C5", "properties": {"id": 21474836484}}, {"name": "ProgRes C5", "properties": {"id": 9}}])",
         nullptr, 1, QStringLiteral("ProgRes C5 (ProgRes)"), 9},
        {"more cameras than one search holds", twelve, nullptr, 10, QStringLiteral("Cam 09 (ProgRes)"), 10},
        {"the search fails", R"([{"name": "ProgRes C5"}])", "mexjcam.find", 0, QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.cameras);
        // The fault is injected after the release, so it hits the search of the director created
        // below.
        VnDeviceDirector::release();
        if (c.fault)
            world().injectFault(QString::fromLatin1(c.fault));
        const QStringList names = VnDeviceDirector::getInstance()->getPhotoDeviceNameList();
        EXPECT_EQ(names.size(), c.listed) << names.join(", ").toStdString();
        if (!c.name.isEmpty()) {
            VnPhotoDevice* device = camera(c.name);
            ASSERT_NE(device, nullptr);
            EXPECT_EQ(device->getDeviceIndex(), c.index);
        }
        // Faults are cleared after each case so one that was never triggered does not reach the
        // next.
        world().clearFaults();
    }
}

// A library that does not start still gives a driver (its failure is logged); it lists nothing
// until the program starts again.
TEST_F(PravikPlugin, AFailedLibraryStartStillGivesADriver)
{
    world().injectFault(QStringLiteral("mexjcam.init"));
    VnDeviceDirector* devices = director();
    EXPECT_TRUE(devices->getPhotoDeviceNameList().isEmpty());
    EXPECT_FALSE(MexJCamSimulation::isInitialised());
    // The refresh goes through the driver that failed to start, and it still lists nothing.
    devices->refreshPhotoDevices(QStringLiteral("ProgRes"));
    EXPECT_TRUE(devices->getPhotoDeviceNameList().isEmpty()) << "the driver is there and answers";
    EXPECT_EQ(director()->getPhotoDeviceNameList(), QStringList{"ProgRes C5 (ProgRes)"}) << "a new start works";
}

// The cases run in table order on one activated device, and each depends on the state the ones
// before it left. Code 77 is accepted and read back, but its size query fails with "Undefined
// error.". Mode 2 then gives 32 x 24, and a working call clears the error again.
TEST_F(PravikPlugin, OperationsThroughTheFacade)
{
    director();
    VnPhotoDevice* device = camera();
    ASSERT_TRUE(device->activateDevice(true));
    CameraDriverTest::expectMicroscopeCameraDefaults(device);
    struct Case
    {
        const char* operation;
        std::function<QVariant()> call;
        QVariant expected;
    };
    const Case cases[] = {
        {"getResolution", [&] { return QVariant(device->getResolution()); }, 1},
        {"getImageSize", [&] { return QVariant(device->getImageSize()); }, QSize(64, 48)},
        {"setResolution takes any code", [&] { return QVariant(device->setResolution(77)); }, true},
        {"getResolution gives it back", [&] { return QVariant(device->getResolution()); }, 77},
        {"getImageSize of a mode the camera lacks", [&] { return QVariant(device->getImageSize()); }, QSize(0, 0)},
        {"isError after the failed size query",
         [&] {
             QString text;
             return QVariant(device->isError(text) ? text : QString());
         },
         QStringLiteral("Undefined error.")},
        {"setResolution", [&] { return QVariant(device->setResolution(2)); }, true},
        {"getImageSize of mode 2", [&] { return QVariant(device->getImageSize()); }, QSize(32, 24)},
        {"setExpTime", [&] { return QVariant(device->setExpTime(50.0)); }, true},
        {"getExpTime", [&] { return QVariant(device->getExpTime()); }, 50.0},
        {"startVideoRecording", [&] { return QVariant(device->startVideoRecording()); }, false},
        {"isError once a call works again",
         [&] {
             QString text;
             return QVariant(device->isError(text) ? text : QString());
         },
         QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.operation;
    const QMap<QString, int> modes = device->getResolutionTypes();
    // The modes halve the 64 x 48 sensor per step, numbered from 1.
    EXPECT_EQ(modes, (QMap<QString, int>{{"64x48", 1}, {"32x24", 2}, {"16x12", 3}}));
    EXPECT_TRUE(device->activateDevice(false));
}

TEST_F(PravikPlugin, FailedActivationsLeaveNothingOpen)
{
    // For each fault the activation must fail with nothing open and an error reported. The next
    // activation must then work, and deactivation must close the camera again.
    for (const char* fault : {"mexjcam.open", "mexjcam.typeinfo"}) {
        SCOPED_TRACE(fault);
        // A fresh director on each pass, so the previous pass's device state does not carry over.
        director();
        VnPhotoDevice* device = camera();
        ASSERT_NE(device, nullptr);
        world().injectFault(QString::fromLatin1(fault));
        EXPECT_FALSE(device->activateDevice(true));
        EXPECT_EQ(MexJCamSimulation::openCameras(), 0);
        QString text;
        EXPECT_TRUE(device->isError(text));
        EXPECT_TRUE(device->activateDevice(true)) << "the next try works";
        EXPECT_EQ(MexJCamSimulation::openCameras(), 1);
        EXPECT_TRUE(device->activateDevice(false));
        EXPECT_EQ(MexJCamSimulation::openCameras(), 0);
    }
}

#ifdef ULMIT_PLUGIN
// As in the program: the drivers folder holds every driver, and each lists its own cameras.
TEST_F(PravikPlugin, BesideTheOtherCameraDriver)
{
    // Links the second driver beside this one and configures a camera for each library.
    ASSERT_TRUE(QFile::link(QStringLiteral(ULMIT_PLUGIN),
                            QDir(theProgram.path()).filePath(QStringLiteral("drivers/libUlmit.so"))));
    VnAppError error;
    ASSERT_TRUE(world().configure(R"({"clock": "stepped", "noise": 0, "cameras": {
        "mexjcam": [{"name": "ProgRes C5", "sensor": [64, 48]}],
        "snicam": [{"name": "DS-Fi2", "sensor": [64, 48], "properties": {"type": 16, "id": 1}}]}})",
                                  error));
    QStringList names = director()->getPhotoDeviceNameList();
    // Sorted so the check does not depend on the order in which the two drivers list their
    // cameras.
    names.sort();
    EXPECT_EQ(names, (QStringList{"DS-Fi2 (U3)", "ProgRes C5 (ProgRes)"}));
    VnPhotoDevice* device = camera();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->activateDevice(true));
    EXPECT_TRUE(device->activateDevice(false));
}
#endif
