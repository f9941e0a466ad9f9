// The built plug-in as the device director loads it: its key and the names of its cameras, what
// enumeration lists, which models open and what a failed activation leaves open, the driver
// operations, and the "DeltaPix" element of the settings file on every activation and
// deactivation.
#include "CameraDriverTestSupport.h"
#include "DpcamSimulation.h"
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
// Returns the process-wide simulated device world; SetUp and TearDown both reset it, so no camera,
// fault or buffer from one test reaches the next.
VnDeviceWorld& quorelWorld()
{
    return VnDeviceWorld::instance();
}

// Each test gets two fresh temporary folders: a program folder whose "drivers" subfolder holds a
// link to the built plug-in, so the director loads it from there, and a settings folder for
// "ScCameras.ini".
class QuorelPlugin : public ::testing::Test
{
protected:
    // The world is reset before anything else, and each ASSERT ends SetUp at once when a folder is
    // missing or the link cannot be made. The program folder and settings path are set before any
    // director exists, because the director reads them when it is created.
    void SetUp() override
    {
        quorelWorld().reset();
        ASSERT_TRUE(theProgram.isValid());
        ASSERT_TRUE(QDir(theProgram.path()).mkpath(QStringLiteral("drivers")));
        ASSERT_TRUE(QFile::link(QStringLiteral(QUOREL_PLUGIN),
                                QDir(theProgram.path()).filePath(QStringLiteral("drivers/libQuorel.so"))));
        VnAppSettings::theAppSettingsPath = theSettings.path();
        VnAppSettings::theDebugMessages = false;
        VnDeviceDirector::setProgramFolder(theProgram.path());
        // The default world is one dpcam camera with a 64x48 sensor. The first test expects it
        // listed as "Invenio 3SII (DPix)" at index 1, which is also camera()'s default name.
        configure(R"([{"name": "A", "sensor": [64, 48], "properties": {"model": 12688}}])");
    }
    // The director is released first, so a camera still active is deactivated and its handle
    // closed before the open handles are counted. Only after the final reset must no buffer be
    // out.
    void TearDown() override
    {
        VnDeviceDirector::release();
        VnDeviceDirector::setProgramFolder(QString());
        VnAppSettings::theDebugMessages = false;
        EXPECT_EQ(DpcamSimulation::openCameras(), 0);
        quorelWorld().reset();
        EXPECT_EQ(quorelWorld().buffersOut(), 0);
    }
    // Puts the given JSON list under "dpcam" in a world with a stepped clock and no noise. An
    // ASSERT inside a void helper returns only from the helper, so a rejected configuration fails
    // the test while the caller goes on.
    static void configure(const QByteArray& aCameras)
    {
        VnAppError error;
        ASSERT_TRUE(quorelWorld().configure(
            R"({"clock": "stepped", "noise": 0, "cameras": {"dpcam": )" + aCameras + "}}", error));
    }
    // Releases any earlier director before getInstance, so the instance returned enumerates the
    // world as it is configured at this moment; the tests call this after each configure for that
    // reason.
    static VnDeviceDirector* director()
    {
        VnDeviceDirector::release();
        return VnDeviceDirector::getInstance();
    }
    // Looks the name up on the current director without recreating it. A null is reported by
    // EXPECT_NE but still returned, so callers that dereference the result depend on the name
    // being listed.
    static VnPhotoDevice* camera(const QString& aName = QStringLiteral("Invenio 3SII (DPix)"))
    {
        VnPhotoDevice* device = VnDeviceDirector::getInstance()->getPhotoDevice(aName);
        EXPECT_NE(device, nullptr) << aName.toStdString();
        return device;
    }
    // Gives an empty string when the file is missing or cannot be opened, so a "contains" check on
    // an absent file simply comes out false.
    QString settingsText() const
    {
        QFile file(QDir(theSettings.path()).filePath(QStringLiteral("ScCameras.ini")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // WriteOnly truncates the file, so any earlier record is replaced. The QFile closes at the end
    // of scope, which puts the text on disk before the next activation reads it.
    void writeSettings(const QByteArray& aText) const
    {
        QFile file(QDir(theSettings.path()).filePath(QStringLiteral("ScCameras.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aText);
    }

    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
};
} // namespace

// Loads the plug-in directly from its build path, not through the link, and checks its one key and
// that the root object answers qt_metacast for "VnQuorel". It then checks, through a fresh
// director, that the SetUp camera is the only listed name.
TEST_F(QuorelPlugin, OneKeyAndTheCameraUnderItsModelName)
{
    QPluginLoader loader(QStringLiteral(QUOREL_PLUGIN));
    QObject* root = loader.instance();
    ASSERT_NE(root, nullptr) << loader.errorString().toStdString();
    auto* plugin = qobject_cast<VnPhotoDeviceDriverPluginInterface*>(root);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->keys(), QStringList{"DeltaPix Device Driver"});
    EXPECT_NE(root->qt_metacast("VnQuorel"), nullptr);
    EXPECT_EQ(director()->getPhotoDeviceNameList(), QStringList{"Invenio 3SII (DPix)"});
    EXPECT_EQ(camera()->getDeviceIndex(), 1) << "the camera's position";
}

// Each case reconfigures the world and builds a fresh director, and the names are sorted so their
// order does not matter. With debug on and no cameras, "Invenio test (DPix)" appears at index 0.
// Two cameras of model 792 give one name, whose index is 2. A refused model (177) and an unknown
// model (4711) are both still listed. A lastIndex of -1 skips the index check.
TEST_F(QuorelPlugin, EnumerationListsTheCamerasByModel)
{
    struct Case
    {
        const char* what;
        bool debug;
        QByteArray cameras;
        QStringList names;
        QString last; // a name, and the index it has
        int lastIndex;
    };
    const Case cases[] = {
        {"none", false, "[]", {}, QString(), -1},
        {"none, debug on", true, "[]", {"Invenio test (DPix)"}, QStringLiteral("Invenio test (DPix)"), 0},
        {"two of one model",
         false,
         R"([{"name": "A", "properties": {"model": 792}}, {"name": "B", "properties": {"model": 792}}])",
         {"Invenio 3S (DPix)"},
         QStringLiteral("Invenio 3S (DPix)"),
         2},
        {"refused and unknown models are listed",
         false,
         R"([{"name": "A", "properties": {"model": 177}}, {"name": "B", "properties": {"model": 4711}}])",
         {"DP 200 (DPix)", "Unknown (DPix)"},
         QStringLiteral("Unknown (DPix)"),
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnAppSettings::theDebugMessages = c.debug;
        configure(c.cameras);
        QStringList names = director()->getPhotoDeviceNameList();
        names.sort();
        EXPECT_EQ(names, c.names);
        if (c.lastIndex >= 0) {
            EXPECT_EQ(camera(c.last)->getDeviceIndex(), c.lastIndex);
        }
        // Enumeration may open cameras to read them, but it must leave no dpcam handle open
        // afterwards.
        EXPECT_EQ(DpcamSimulation::openCameras(), 0) << "enumeration closes what it opened";
    }
}

// Each accepted model opens at its own resolution; refused models and failing calls give false,
// and what stays open is closed by the next deactivation.
TEST_F(QuorelPlugin, ActivationOpensTheAcceptedModels)
{
    // One row per model code. accepted is what activateDevice(true) returns. size and code are the
    // image size and resolution reported after getResolutionTypes.
    struct Case
    {
        int model;
        bool accepted;
        QSize size; // after the resolution list was asked for
        int code;
    };
    const Case cases[] = {{792, true, {2048, 1536}, 8},
                          {1304, true, {2592, 1920}, 9},
                          {1424, true, {2592, 1920}, 9},
                          {12688, true, {2048, 1536}, 8},
                          {20880, true, {2592, 1936}, 10},
                          {160, false, {}, 0},
                          {177, false, {}, 0},
                          {20881, false, {}, 0},
                          {4711, false, {}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        configure(QStringLiteral(R"([{"name": "A", "sensor": [64, 48], "properties": {"model": %1}}])")
                      .arg(c.model)
                      .toUtf8());
        // Called only to recreate the director on the world configured just above; getInstance
        // then returns that instance.
        director();
        VnPhotoDevice* device = VnDeviceDirector::getInstance()->getPhotoDevice(
            VnDeviceDirector::getInstance()->getPhotoDeviceNameList().value(0));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->activateDevice(true), c.accepted);
        EXPECT_EQ(DpcamSimulation::openCameras(), c.accepted ? 1 : 0);
        if (c.accepted) {
            // The returned list is discarded; the call matters only because the size and
            // resolution checked next are the ones that hold after it.
            device->getResolutionTypes();
            EXPECT_EQ(device->getImageSize(), c.size);
            EXPECT_EQ(device->getResolution(), c.code);
        }
        // Deactivation reports success even for a refused model, and leaves no handle open in
        // either case.
        EXPECT_TRUE(device->activateDevice(false));
        EXPECT_EQ(DpcamSimulation::openCameras(), 0);
    }
}

// Each case makes one activation step fail. A failing "dpcam.open" leaves nothing open, while a
// failure at any later step leaves one handle, and releasing the director closes it.
TEST_F(QuorelPlugin, FailedActivationsAndTheHandleTheyLeave)
{
    struct Case
    {
        const char* fault;
        int leftOpen;
    };
    const Case cases[] = {{"dpcam.open", 0}, {"dpcam.id", 1}, {"dpcam.getformat", 1}, {"dpcam.setformat", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        director();
        VnPhotoDevice* device = camera();
        // The fault is armed before activation starts, so the named call fails during this
        // activateDevice.
        quorelWorld().injectFault(QString::fromLatin1(c.fault));
        EXPECT_FALSE(device->activateDevice(true));
        EXPECT_EQ(DpcamSimulation::openCameras(), c.leftOpen);
        // Release (the director's) closes a handle left open.
        VnDeviceDirector::release();
        EXPECT_EQ(DpcamSimulation::openCameras(), 0);
        EXPECT_FALSE(settingsText().contains(QStringLiteral("Invenio 3SII")))
            << "a camera that never opened stores nothing";
    }
}

// The cases run in table order and share one activated device, so each case sees what the earlier
// ones left. After setExpTime(50.0) succeeds, the refused values 6000.0 and 0.01 leave getExpTime
// at 50.0.
TEST_F(QuorelPlugin, OperationsThroughTheFacade)
{
    director();
    VnPhotoDevice* device = camera();
    ASSERT_TRUE(device->activateDevice(true));
    device->getResolutionTypes();
    CameraDriverTest::expectMicroscopeCameraDefaults(device);
    struct Case
    {
        const char* operation;
        std::function<QVariant()> call;
        QVariant expected;
    };
    const Case cases[] = {
        {"getResolution", [&] { return QVariant(device->getResolution()); }, 8},
        {"getImageSize", [&] { return QVariant(device->getImageSize()); }, QSize(2048, 1536)},
        {"setExpTime in range", [&] { return QVariant(device->setExpTime(50.0)); }, true},
        {"getExpTime", [&] { return QVariant(device->getExpTime()); }, 50.0},
        {"setExpTime above the range", [&] { return QVariant(device->setExpTime(6000.0)); }, false},
        {"getExpTime unchanged", [&] { return QVariant(device->getExpTime()); }, 50.0},
        {"setExpTime below the range", [&] { return QVariant(device->setExpTime(0.01)); }, false},
        {"startVideoRecording", [&] { return QVariant(device->startVideoRecording()); }, false},
        {"isError",
         [&] {
             // isError fills the string with a message. false here means the refused settings
             // above recorded no error.
             QString text;
             return QVariant(device->isError(text));
         },
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.operation;
    // The expected keys are in character order, not by size: "1024x768" < "2048x1536" < "512x384",
    // because '1' < '2' < '5'.
    EXPECT_EQ(device->getResolutionTypes().keys(), (QStringList{"1024x768", "2048x1536", "512x384"}));
    EXPECT_TRUE(device->activateDevice(false));
}

// The stored values reach the camera on activation; the record goes back on every deactivation,
// also the one that releasing the devices performs.
TEST_F(QuorelPlugin, TheDeltaPixElementIsReadAndWrittenOnEveryActivation)
{
    // Only Exp, Gain and Keep are stored for this model. After the device reads Exp=35 and the
    // exposure is changed to 12.5, deactivation must write back 35 and leave Gain and Keep in
    // place.
    writeSettings(R"(<ScCameras><DeltaPix><Model Name="Invenio 3SII"><Data Exp="35" Gain="3" Keep="1"/></Model>
</DeltaPix></ScCameras>)");
    director();
    VnPhotoDevice* device = camera();
    ASSERT_TRUE(device->activateDevice(true));
    EXPECT_DOUBLE_EQ(device->getExpTime(), 35.0);
    ASSERT_TRUE(device->setExpTime(12.5));
    ASSERT_TRUE(device->activateDevice(false));
    QString text = settingsText();
    EXPECT_TRUE(text.contains(QStringLiteral("Exp=\"35\""))) << "the record, not the camera" << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Gain=\"3\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("Keep=\"1\""))) << "attributes of others stay";

    // An empty root makes the next write-back create the DeltaPix element and the model's entry.
    // Here that write-back comes from releasing the director, not from an explicit deactivation,
    // and it adds AutoExp="0".
    writeSettings("<ScCameras/>");
    ASSERT_TRUE(device->activateDevice(true));
    // Releasing the devices (as a new list does) deactivates the open camera.
    VnDeviceDirector::release();
    text = settingsText();
    EXPECT_TRUE(text.contains(QStringLiteral("<DeltaPix>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Name=\"Invenio 3SII\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("AutoExp=\"0\"")));
}

// The debug device needs no camera; its settings are kept under its own name.
TEST_F(QuorelPlugin, TheTestDeviceOpensWithoutACamera)
{
    // With debug messages on and no dpcam cameras, the only listed device is the test device. It
    // activates without opening a handle, refuses setExpTime, reports 100.0, and offers four
    // resolutions.
    VnAppSettings::theDebugMessages = true;
    configure("[]");
    writeSettings("<ScCameras/>");
    director();
    VnPhotoDevice* device = camera(QStringLiteral("Invenio test (DPix)"));
    ASSERT_TRUE(device->activateDevice(true));
    EXPECT_EQ(DpcamSimulation::openCameras(), 0);
    EXPECT_FALSE(device->setExpTime(50.0));
    EXPECT_DOUBLE_EQ(device->getExpTime(), 100.0);
    EXPECT_EQ(device->getResolutionTypes().size(), 4) << "the Invenio 5S's list";
    ASSERT_TRUE(device->activateDevice(false));
    EXPECT_TRUE(settingsText().contains(QStringLiteral("Name=\"Invenio test\"")));
}
