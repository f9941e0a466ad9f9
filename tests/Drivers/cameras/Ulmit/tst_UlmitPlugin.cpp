// The built plug-in as the device director loads it: its key, the cameras it lists, activation of
// every camera type, the driver operations, the settings file, new cameras while running, and what
// a new user sees when they pick the first camera and press Play.
#include "CameraDriverTestSupport.h"
#include "PreviewReadyEvent.h"
#include "SniCamSimulation.h"
#include "SpecimenCheck.h"
#include "VnAppSettings.h"
#include "VnDeviceDirector.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnPhotoDeviceDriverPluginInterface.h"
#include "VnThreadHandOff.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
// Shorthand for the single simulated world that every test in this file configures and resets.
VnDeviceWorld& world()
{
    return VnDeviceWorld::instance();
}

// SetUp puts a link to the built plug-in in a temporary program folder's "drivers" folder. It
// points the settings path and the director at temporary folders, then configures one DS-Fi2 of
// type 16 with id 1.
class UlmitPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The reset comes first, so no camera or fault from an earlier test is left in the shared
        // world.
        world().reset();
        ASSERT_TRUE(theProgram.isValid());
        ASSERT_TRUE(QDir(theProgram.path()).mkpath(QStringLiteral("drivers")));
        ASSERT_TRUE(QFile::link(QStringLiteral(ULMIT_PLUGIN),
                                QDir(theProgram.path()).filePath(QStringLiteral("drivers/libUlmit.so"))));
        VnAppSettings::theAppSettingsPath = theSettings.path();
        VnDeviceDirector::setProgramFolder(theProgram.path());
        configure(R"([{"name": "DS-Fi2", "sensor": [64, 48], "properties": {"type": 16, "id": 1}}])");
    }
    void TearDown() override
    {
        // The director is released before the world is reset. Only after both does the test
        // require that every frame buffer has been given back.
        VnDeviceDirector::release();
        VnDeviceDirector::setProgramFolder(QString());
        world().reset();
        EXPECT_EQ(world().buffersOut(), 0);
    }
    static void configure(const QByteArray& aCameras)
    {
        VnAppError error;
        // The caller's JSON array is spliced in as the "snicam" cameras of a world with a stepped
        // clock and zero noise.
        ASSERT_TRUE(
            world().configure(R"({"clock": "stepped", "noise": 0, "cameras": {"snicam": )" + aCameras + "}}", error));
    }
    // A director that loads the plug-in afresh.
    static VnDeviceDirector* director()
    {
        // Releasing and then getting the instance builds a new director, which loads the plug-in
        // again and sees the world as last configured.
        VnDeviceDirector::release();
        return VnDeviceDirector::getInstance();
    }
    // Devices are looked up by their listed name, which in these tests is the camera name followed
    // by " (U3)". EXPECT_NE is used because ASSERT cannot appear in a function that returns a
    // value, so callers can still receive null.
    static VnPhotoDevice* camera(const char* aName = "DS-Fi2 (U3)")
    {
        VnPhotoDevice* device = VnDeviceDirector::getInstance()->getPhotoDevice(QLatin1String(aName));
        EXPECT_NE(device, nullptr) << aName;
        return device;
    }

    // theProgram holds drivers/libUlmit.so, and theSettings holds ScCameras.ini.
    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
};

// Where the camera panel's live view gets its frames: the last one.
class LiveReceiver : public QWidget
{
public:
    QImage last;
    int count = 0;

protected:
    // Events of other types are ignored. The VnImage pointer in the event's data is taken into a
    // unique_ptr and the field is cleared, so that pointer is owned here alone. count rises even
    // when the image is null.
    void customEvent(QEvent* anEvent) override
    {
        if (anEvent->type() != PreviewReadyEvent::EventType)
            return;
        VnThreadHandOff::received(anEvent);
        auto* preview = static_cast<PreviewReadyEvent*>(anEvent);
        std::unique_ptr<VnImage> image(reinterpret_cast<VnImage*>(preview->data()->data));
        preview->data()->data = nullptr;
        if (image)
            last = image->getQImage();
        ++count;
    }
};

} // namespace

TEST_F(UlmitPlugin, OneKeyAndTheCameraUnderItsWholeName)
{
    QPluginLoader loader(QStringLiteral(ULMIT_PLUGIN));
    QObject* root = loader.instance();
    ASSERT_NE(root, nullptr) << loader.errorString().toStdString();
    auto* plugin = qobject_cast<VnPhotoDeviceDriverPluginInterface*>(root);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->keys(), QStringList{"DSU3 Device Driver"});
    EXPECT_NE(root->qt_metacast("VnUlmit"), nullptr);
    EXPECT_EQ(director()->getPhotoDeviceNameList(), QStringList{"DS-Fi2 (U3)"});
    // The device index is the id 1 from the SetUp configuration.
    EXPECT_EQ(camera()->getDeviceIndex(), 1) << "the SniCam id";
}

TEST_F(UlmitPlugin, DiscoveryListsTheConnectedCameras)
{
    struct Case
    {
        const char* what;
        QByteArray cameras;
        QStringList names;
        int lastIndex;
    };
    // No cameras gives an empty list and skips the index check. Two cameras with the same name
    // appear once, with the later id 9 as the index.
    const Case cases[] = {
        {"none", "[]", {}, -1},
        {"two", R"([{"name": "DS-Fi2"}, {"name": "DS-Ri2", "colour": false}])", {"DS-Fi2 (U3)", "DS-Ri2 (U3)"}, 2},
        {"same-named",
         R"([{"name": "DS-Fi2", "properties": {"id": 4}}, {"name": "DS-Fi2", "properties": {"id": 9}}])",
         {"DS-Fi2 (U3)"},
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.cameras);
        EXPECT_EQ(director()->getPhotoDeviceNameList(), c.names);
        if (c.lastIndex >= 0) {
            EXPECT_EQ(camera(c.names.last().toLatin1())->getDeviceIndex(), c.lastIndex);
        }
    }
}

TEST_F(UlmitPlugin, ActivationOfEveryCameraType)
{
    struct Case
    {
        int type;
        int resolutions;
    };
    // Type 64 is unknown to the driver. It still activates, but with no resolutions, so
    // setResolution(0) must fail for it.
    const Case cases[] = {{16, 4}, {21, 5}, {22, 5}, {23, 3}, {32, 4}, {64, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        configure(QStringLiteral(R"([{"name": "Cam", "sensor": [64, 48], "properties": {"type": %1}}])")
                      .arg(c.type)
                      .toUtf8());
        // The call is made only to rebuild the director after configure; its return value is not
        // needed.
        director();
        VnPhotoDevice* device = camera("Cam (U3)");
        ASSERT_TRUE(device->activateDevice(true)) << "an unknown type is activated too";
        EXPECT_EQ(device->getResolutionTypes().size(), c.resolutions);
        EXPECT_EQ(device->setResolution(0), c.resolutions > 0);
        EXPECT_TRUE(device->activateDevice(false));
    }
}

TEST_F(UlmitPlugin, OperationsThroughTheFacade)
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
        {"getResolution", [&] { return QVariant(device->getResolution()); }, 2},
        {"getImageSize", [&] { return QVariant(device->getImageSize()); }, QSize(640, 480)},
        {"setExpTime", [&] { return QVariant(device->setExpTime(50.0)); }, true},
        {"getExpTime", [&] { return QVariant(device->getExpTime()); }, 50.0},
        {"startVideoRecording", [&] { return QVariant(device->startVideoRecording()); }, false},
        {"isError",
         [&] {
             QString text;
             return QVariant(device->isError(text));
         },
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.operation;
    // QMap keys come in ascending string order. This differs from the order behind getResolution's
    // 2, where 640x480 is third.
    EXPECT_EQ(device->getResolutionTypes().keys(), (QStringList{"1280x960", "2560x1920", "320x240", "640x480"}));
    EXPECT_TRUE(device->activateDevice(false));
}

// The settings file's element reaches the camera on activation; the camera's values go back on
// deactivation.
TEST_F(UlmitPlugin, SettingsFileReadOnActivationAndWrittenOnDeactivation)
{
    QFile file(QDir(theSettings.path()).filePath(QStringLiteral("ScCameras.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Keep="1" is an attribute the driver does not set. It must survive the write-back alongside
    // the values the driver updates.
    file.write(R"(<ScCameras><Nikon_Instruments><Model Name="U3_DS-Fi2"><Data Gain="60" Exp="3000" Keep="1"/></Model>
</Nikon_Instruments></ScCameras>)");
    file.close();
    director();
    VnPhotoDevice* device = camera();
    ASSERT_TRUE(device->activateDevice(true));
    int value = 0;
    ASSERT_TRUE(SniCamSimulation::value(1, QStringLiteral("Gain"), value));
    EXPECT_EQ(value, 60);
    ASSERT_TRUE(SniCamSimulation::value(1, QStringLiteral("Shutter"), value));
    EXPECT_EQ(value, 3000);

    ASSERT_TRUE(device->setExpTime(12.5));
    ASSERT_TRUE(device->activateDevice(false));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // 12.5 ms is written as 1250, at 100 units per millisecond. Gain 60 comes back unchanged from
    // the file.
    EXPECT_TRUE(text.contains(QStringLiteral("Exp=\"1250\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Gain=\"60\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("Keep=\"1\""))) << "attributes of others stay";
}

// A camera connected while one is open: the director lists the cameras afresh.
TEST_F(UlmitPlugin, ACameraConnectedWhileRunningIsListed)
{
    VnDeviceDirector* devices = director();
    ASSERT_TRUE(camera()->activateDevice(true));
    QSignalSpy rebuilt(devices, &VnDeviceDirector::signalNewPhotoDeviceConnected);
    VnWorldCameraConfig second = SniCamSimulation::defaultCamera();
    second.name = QStringLiteral("DS-Ri2");
    world().plugCamera(second);
    // The signal marks the director's rebuilt list. The test waits for it before reading the
    // names, for up to ten seconds.
    ASSERT_TRUE(rebuilt.wait(10000));
    EXPECT_EQ(devices->getPhotoDeviceNameList(), (QStringList{"DS-Fi2 (U3)", "DS-Ri2 (U3)"}));
    EXPECT_EQ(SniCamSimulation::openCameras(), 0) << "the open camera was released for the new list";
}

// Nothing configured but the clock: the first camera listed, Play, and the specimen shows, well
// exposed and sharper than with the focus moved either way.
TEST_F(UlmitPlugin, TheFirstCameraShowsTheSpecimenWellExposedAndInFocus)
{
    VnAppError error;
    // Only the clock is configured here, so the camera list comes from the world's defaults rather
    // than the fixture's DS-Fi2.
    ASSERT_TRUE(world().configure(R"({"clock": "stepped"})", error));
    const QStringList names = director()->getPhotoDeviceNameList();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_TRUE(names.first().endsWith(QStringLiteral(" (U3)"))) << names.first().toStdString();
    VnPhotoDevice* device = camera(names.first().toLatin1());
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(device->activateDevice(true));
    LiveReceiver receiver;
    QWidget canvas;
    ASSERT_TRUE(device->setLiveVideo(true, &receiver, &canvas));

    SpecimenCheck::expectWellExposedAndInFocus(
        [&receiver] {
            const int wanted = receiver.count + 1;
            EXPECT_EQ(world().pump(1), 1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.count >= wanted; }, 10000));
        },
        [&receiver] { return receiver.last; });

    EXPECT_TRUE(device->setLiveVideo(false, nullptr, nullptr));
    EXPECT_TRUE(device->activateDevice(false));
}
