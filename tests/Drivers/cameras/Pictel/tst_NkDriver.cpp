// The driver: which devices become cameras, per-model settings, capabilities, the events of
// cameras that come and go, and the status text.
#include "PictelTestSupport.h"
#include "VnAppSettings.h"
#include "VnDeviceWorld.h"

#include <QSignalSpy>
#include <QTest>

using namespace PictelTest;

namespace {

using NkDriver = DriverTest;

// Searches every captured log line for the text.
bool logHas(const QString& aText)
{
    for (const QString& line : DriverTest::log())
        if (line.contains(aText))
            return true;
    return false;
}

TEST_F(NkDriver, OnlyCamerasThatNameNikonGetAnIndex)
{
    // The scanner is skipped silently, the other and none probes are logged but get no index, and
    // the three remaining cameras are indexed 0 to 2 in order.
    configure(R"([{"name": "Flatbed", "properties": {"type": 1}},
                  {"name": "Other", "properties": {"probe": "other"}},
                  {"name": "None", "properties": {"probe": "none"}},
                  {"name": "A", "properties": {"probe": "extensions"}},
                  {"name": "B", "properties": {"probe": "extensions2"}},
                  {"name": "C", "properties": {"probe": "maker"}}])");
    EXPECT_EQ(enumerate(), (QMap<QString, int>{{"A", 0}, {"B", 1}, {"C", 2}}));
    EXPECT_TRUE(logHas(QStringLiteral("WIA camera: Other found.")));
    EXPECT_TRUE(logHas(QStringLiteral("WIA camera: None found.")));
    EXPECT_FALSE(logHas(QStringLiteral("Flatbed"))) << "a scanner is skipped without a word";
    for (const char* name : {"A", "B", "C"})
        EXPECT_TRUE(logHas(QStringLiteral("Nikon camera: %1 found.").arg(QLatin1String(name))));
    QString text;
    EXPECT_FALSE(driver().isError(text));
}

TEST_F(NkDriver, TheDebugListingHoldsEveryCommandTheCameraHas)
{
    // Debug messages are on only for this enumeration and are turned off again so later tests are
    // not affected.
    VnAppSettings::theDebugMessages = true;
    enumerate();
    VnAppSettings::theDebugMessages = false;
    int commands = 0, events = 0;
    for (const QString& line : log()) {
        commands += line.startsWith(QStringLiteral("Command name: ")) ? 1 : 0;
        events += line.startsWith(QStringLiteral("Event name: ")) ? 1 : 0;
    }
    EXPECT_TRUE(log().contains(QStringLiteral("Available WIA commands and events")));
    // The listing holds 34 commands and 3 events.
    EXPECT_EQ(commands, 34) << "more than a table of 30 would hold";
    EXPECT_EQ(events, 3);
}

TEST_F(NkDriver, CamerasOfOneNameKeepTheirIndicesAndEnumeratingAgainGivesTheSame)
{
    // Two cameras of one name leave one key holding the later index, 1, while index 0 still
    // reaches the first camera.
    configure(R"([{"name": "P6000"}, {"name": "P6000"}])");
    EXPECT_EQ(enumerate(), (QMap<QString, int>{{"P6000", 1}}));
    EXPECT_NE(driver().getWiaDeviceItemExtras(0), nullptr) << "the first camera keeps index 0";
    EXPECT_EQ(VnPtpSimulation::subscriptions(), 3) << "one per camera and one for arrivals";
    EXPECT_EQ(enumerate(), (QMap<QString, int>{{"P6000", 1}}));
    EXPECT_EQ(VnPtpSimulation::subscriptions(), 3) << "the first enumeration's were revoked";
    driver().releasePhotoDevices();
    // Release revokes the per-camera subscriptions and leaves the one for arrivals.
    EXPECT_EQ(VnPtpSimulation::subscriptions(), 1);
    EXPECT_EQ(driver().getWiaDeviceItemExtras(0), nullptr);
    EXPECT_FALSE(driver().activateDevice(0, true));
}

TEST_F(NkDriver, AFailingDeviceEndsTheWalkAndIsReported)
{
    configure(R"([{"name": "A"}, {"name": "B"}, {"name": "C"}])");
    // The first camera's channel cannot be had: the walk ends there.
    VnDeviceWorld::instance().injectFault(QStringLiteral("ptp.channel"));
    EXPECT_EQ(enumerate(), (QMap<QString, int>{}));
    QString text;
    EXPECT_TRUE(driver().isError(text));
    EXPECT_EQ(text, QStringLiteral("Undefined error."));
    VnDeviceWorld::instance().injectFault(QStringLiteral("ptp.next"));
    EXPECT_EQ(enumerate(), (QMap<QString, int>{}));
    // With neither fault in effect, the third enumeration finds all three cameras and clears the
    // error.
    EXPECT_EQ(enumerate(), (QMap<QString, int>{{"A", 0}, {"B", 1}, {"C", 2}}));
    EXPECT_FALSE(driver().isError(text));
}

TEST_F(NkDriver, ModelSettingsSetTheCapabilities)
{
    const struct Case
    {
        const char* what;
        QByteArray models;
        int bits;
        int moduleType;
    } cases[] = {
        {"no settings", "", 0x3F, 1},
        {"the first word of the name", R"(<Model Name="COOLPIX"><Data CanLive="0"/></Model>)", 0x3E, 1},
        {"a word for a digit", R"(<Model Name="COOLPIX"><Data CanLive="no"/></Model>)", 0x3F, 1},
        {"an empty name", R"(<Model Name=""><Data CanLive="0" CanZoom="0"/></Model>)", 0x3F, 1},
        {"another model", R"(<Model Name="COOLPIX S"><Data CanLive="0"/></Model>)", 0x3F, 1},
        {"every flag", R"(<Model Name="COOLPIX P"><Data CanLive="0" CanVideo="0" CanLcd="0" CanBattery="0"
                          CanSdramCap="0" CanZoom="0" ModuleType="4"/></Model>)",
         0x00, 4},
        {"the later match wins",
         R"(<Model Name="COOLPIX"><Data CanZoom="0" ModuleType="3"/></Model>
            <Model Name="COOLPIX P6000"><Data CanZoom="1"/><Data CanBattery="0"/></Model>)",
         0x37, 1},
        {"a module type that is no number", R"(<Model Name="COOLPIX"><Data ModuleType="x4"/></Model>)", 0x3F, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The Canon section also names COOLPIX with CanLive="0", and no case expects it to apply.
        writeSettings("<ScCameras><Canon><Model Name=\"COOLPIX\"><Data CanLive=\"0\"/></Model></Canon><Nikon>" +
                      c.models + "</Nikon></ScCameras>");
        ASSERT_EQ(enumerate().value(QStringLiteral("COOLPIX P6000"), -1), 0);
        ASSERT_TRUE(driver().activateDevice(0, true));
        EXPECT_EQ(driver().getDevicePossibilities(0), c.bits);
        EXPECT_EQ(driver().getModuleType(), c.moduleType);
        ASSERT_TRUE(driver().activateDevice(0, false));
        // Deactivation brings back every capability, 0x3F.
        EXPECT_EQ(driver().getDevicePossibilities(0), 0x3F) << "every capability back after deactivation";
    }
}

TEST_F(NkDriver, ADamagedSettingsFileIsLoggedAndActivationStillSucceeds)
{
    // The file is cut off unclosed; activation still succeeds with every capability and the parse
    // error is logged.
    writeSettings("<ScCameras><Nikon><Model Name=\"COOLPIX\"><Data CanLive=\"0\">");
    enumerate();
    clearLog();
    EXPECT_TRUE(driver().activateDevice(0, true));
    EXPECT_EQ(driver().getDevicePossibilities(0), 0x3F);
    EXPECT_TRUE(logHas(QStringLiteral("Cannot read 'ScCameras.ini' file. DOM error in line ")));
}

TEST_F(NkDriver, CamerasThatComeAndGoAreSignalled)
{
    configure(R"([{"name": "A"}, {"name": "B"}])");
    enumerate();
    QSignalSpy gone(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceDisconnected);
    QSignalSpy came(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceConnected);

    ASSERT_TRUE(VnDeviceWorld::instance().unplugCamera(VnPtpSimulation::Library, QStringLiteral("B")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() == 1; }, 5000));
    // The signal carries the unplugged camera's index, 1 for B.
    EXPECT_EQ(gone[0][0].toInt(), 1);
    EXPECT_EQ(enumerate(), (QMap<QString, int>{{"A", 0}}));

    VnWorldCameraConfig b = VnPtpSimulation::defaultCamera();
    b.name = QStringLiteral("B");
    VnDeviceWorld::instance().plugCamera(b);
    // The arrival is signalled through the subscription for arrivals, though B has no index at
    // that moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return came.count() == 1; }, 5000)) << "heard although B had no index";
    EXPECT_EQ(enumerate(), (QMap<QString, int>{{"A", 0}, {"B", 1}}));

    // A disconnect of a device the driver does not hold says nothing.
    VnNkEventCallback callback(&driver());
    callback.imageEventCallback(VnPtpEvent::DeviceDisconnected, QStringLiteral("no such device"));
    deliver();
    EXPECT_EQ(gone.count(), 1);
}

TEST_F(NkDriver, TheStatusTextNamesTheFailure)
{
    // A session fault while the driver is built leaves it reporting an error, whose text is
    // "Undefined error.".
    VnDeviceWorld::instance().injectFault(QStringLiteral("ptp.session"));
    auto failing = std::make_unique<VnNkDevice>(theClock);
    QString text;
    EXPECT_TRUE(failing->isError(text));
    EXPECT_EQ(text, QStringLiteral("Undefined error."));
    failing.reset();

    // Without a device manager the driver is accepted and finds nothing.
    VnDeviceWorld::instance().injectFault(QStringLiteral("ptp.manager"));
    EXPECT_FALSE(driver().isError(text));
    EXPECT_TRUE(enumerate().isEmpty());
}

} // namespace
