// The Canon PS driver's cameras: enumeration with its failures, activation and the settings file,
// capabilities, error status, and cameras that go.
#include "PrsdkSimulation.h"
#include "ShotraTestSupport.h"
#include "VnDeviceWorld.h"
#include "VnPtpData.h"

#include <QSignalSpy>

namespace {

using namespace ShotraTest;

// Uses DriverTest's fixture unchanged.
class CnDriver : public DriverTest
{
};

TEST_F(CnDriver, EnumerationListsTheCamerasItCanNameAndDropsTheOthers)
{
    struct Case
    {
        const char* name;
        QByteArray cameras;
        QStringList faults;
        // Name to index. Indices follow the position in the device list and keep gaps: A640 at 0
        // and S3 at 2 once the middle camera is skipped.
        QMap<QString, int> expected;
        QString message; // a line the log must hold; empty: nothing logged
        int objects;     // camera objects alive afterwards
        // Whether isError reports a failure after the enumeration.
        bool isError;
    };
    const QString g7 = QStringLiteral("Canon PowerShot G7");
    const QString a640 = QStringLiteral("Canon PowerShot A640");
    const QString s3 = QStringLiteral("Canon PowerShot S3 IS");
    const QByteArray three = R"([{"name": "Canon PowerShot A640"}, {"name": "Canon PowerShot G7"},
                                 {"name": "Canon PowerShot S3 IS"}])";
    const Case cases[] = {
        {"no camera", "[]", {}, {}, QString(), 0, false},
        {"two of one model",
         R"([{"name": "Canon PowerShot G7"}, {"name": "Canon PowerShot G7"}])",
         {},
         {{g7, 1}},
         QString(),
         2,
         false},
        {"a camera without a name leaves a gap",
         three,
         {QStringLiteral("prsdk.emptyname.Canon PowerShot G7")},
         {{a640, 0}, {s3, 2}},
         QStringLiteral("Retrieving name failed with device 1"),
         2,
         false},
        {"the second of three does not connect",
         three,
         {QStringLiteral("prsdk.ConnectCamera.Canon PowerShot G7")},
         {{a640, 0}},
         QStringLiteral("PR_ConnectCamera failed with device 1"),
         1,
         true},
        {"the second of three gives no device information",
         three,
         {QStringLiteral("prsdk.GetDeviceInfo.Canon PowerShot G7")},
         {{a640, 0}},
         QStringLiteral("PR_GetDeviceInfo failed with device 1"),
         1,
         true},
        {"a count beyond the records delivered",
         "",
         {QStringLiteral("prsdk.listcount")},
         {{g7, 0}},
         QString(),
         1,
         false},
        {"no device list",
         "",
         {QStringLiteral("prsdk.GetDeviceList")},
         {},
         QStringLiteral("PR_GetDeviceList failed."),
         0,
         true},
        {"the library does not start",
         "",
         {QStringLiteral("prsdk.StartSDK")},
         {},
         QStringLiteral("PR_StartSdk failed."),
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure(c.cameras);
        for (const QString& fault : c.faults)
            VnDeviceWorld::instance().injectFault(fault);
        const int linesBefore = int(log().size());
        EXPECT_EQ(enumerate(), c.expected);
        const QStringList lines = log().mid(linesBefore);
        if (c.message.isEmpty())
            EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_TRUE(lines.join(QLatin1Char('\n')).contains(c.message))
                << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(PrsdkSimulation::cameraObjects(), c.objects) << "cameras that took no index are destroyed";
        // Enumeration leaves every listed camera disconnected.
        EXPECT_EQ(PrsdkSimulation::connections(), 0) << "listed cameras wait disconnected";
        QString text;
        EXPECT_EQ(driver().isError(text), c.isError);
        // Released and cleared inside the loop, so each case starts from an empty library.
        driver().releasePhotoDevices();
        EXPECT_EQ(PrsdkSimulation::cameraObjects(), 0);
        EXPECT_EQ(PrsdkSimulation::eventCallbacks(), 0);
        VnDeviceWorld::instance().clearFaults();
    }
}

TEST_F(CnDriver, TheSettingsFileGivesTheZoomFactorOfModelsByTheirNamesStart)
{
    struct Case
    {
        const char* name;
        QByteArray models;
        double expected;
    };
    const Case cases[] = {
        {"a prefix of the name", R"(<Model Name="Canon Power"><Data Zoom="6.0"/></Model>)", 6.0},
        {"the last match wins",
         R"(<Model Name="Canon"><Data Zoom="4.0"/></Model><Model Name="Canon PowerShot G7"><Data Zoom="5.0"/></Model>)",
         5.0},
        {"an empty name matches no camera", R"(<Model Name=""><Data Zoom="6.0"/></Model>)", 3.0},
        {"another model", R"(<Model Name="Canon PowerShot A"><Data Zoom="6.0"/></Model>)", 3.0},
        {"no number", R"(<Model Name="Canon"><Data Zoom="abc"/></Model>)", 3.0},
        {"no Zoom attribute", R"(<Model Name="Canon"><Data/></Model>)", 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings("<ScCameras><Canon>" + c.models + "</Canon></ScCameras>");
        // A new driver for each case, built after that case's settings file is written.
        TestDriver fresh(theClock);
        ASSERT_EQ(fresh.enumeratePhotoDevices().value(kCamera, -1), 0);
        ASSERT_TRUE(fresh.activateDevice(0, true));
        EXPECT_DOUBLE_EQ(fresh.getZoomFactor(), c.expected);
        fresh.releasePhotoDevices();
    }
}

TEST_F(CnDriver, ActivationConnectsUnderReleaseControlAndSetsTheCapabilities)
{
    // The flags before any enumeration. Activation changes them from 0x1E to 0x3F, and only a
    // release restores 0x1E.
    EXPECT_EQ(driver().getDevicePossibilities(0), 0x1E);
    ASSERT_EQ(enumerate().size(), 1);
    EXPECT_FALSE(driver().activateDevice(1, true)) << "no camera at index 1";
    ASSERT_TRUE(driver().activateDevice(0, true));
    EXPECT_EQ(PrsdkSimulation::connections(), 1);
    EXPECT_EQ(driver().getDevicePossibilities(0), 0x3F);
    ASSERT_TRUE(driver().activateDevice(0, false));
    EXPECT_EQ(PrsdkSimulation::connections(), 0);
    EXPECT_EQ(driver().getDevicePossibilities(0), 0x3F) << "the flags stay until the cameras are released";
    driver().releasePhotoDevices();
    EXPECT_EQ(driver().getDevicePossibilities(0), 0x1E);
    // After a release, the simulated library is no longer started.
    EXPECT_FALSE(PrsdkSimulation::started()) << "every release finishes the library";
}

TEST_F(CnDriver, IsErrorReportsTheLastFailureOfTheLibrary)
{
    QString text;
    EXPECT_FALSE(driver().isError(text)) << "a new driver";
    ASSERT_EQ(enumerate().size(), 1);
    EXPECT_FALSE(driver().isError(text));
    // The fault makes activation fail, and isError then reports a fixed text.
    VnDeviceWorld::instance().injectFault(QStringLiteral("prsdk.InitiateReleaseControl"));
    EXPECT_FALSE(driver().activateDevice(0, true));
    EXPECT_TRUE(logged(QStringLiteral("Device:Canon PowerShot G7 PR_InitiateReleaseControl failed.")));
    ASSERT_TRUE(driver().isError(text));
    EXPECT_EQ(text, QStringLiteral("Canon PR error."));
    // The fault applied to one attempt only; this activation succeeds and clears the error.
    EXPECT_TRUE(driver().activateDevice(0, true));
    EXPECT_FALSE(driver().isError(text)) << "a later success replaces it";
}

TEST_F(CnDriver, ACameraThatGoesIsReportedByItsIndex)
{
    configure(R"([{"name": "Canon PowerShot A640"}, {"name": "Canon PowerShot G7"}])");
    ASSERT_EQ(enumerate().size(), 2);
    QSignalSpy gone(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceDisconnected);
    ASSERT_TRUE(VnDeviceWorld::instance().unplugCamera(PrsdkSimulation::Library, kCamera));
    ASSERT_TRUE(deliverUntil([&] { return gone.count() > 0; }));
    // The unplugged camera was second in the list, so the signal carries index 1.
    EXPECT_EQ(gone[0][0].toInt(), 1);

    // A disconnection for a camera the driver does not hold says nothing.
    gone.clear();
    // A container of length 16 delivered under a handle the driver does not hold. sendPostedEvents
    // delivers any posted event at once, before the count is checked.
    const QByteArray container = VnPtpData::Writer().put32(16).put16(4).put16(0xD001).put32(0).put32(0).bytes();
    VnCnPSDevice::cameraEventCallback(0xDEAD, &driver(), container.constData());
    QCoreApplication::sendPostedEvents(&driver());
    EXPECT_EQ(gone.count(), 0);
}

TEST_F(CnDriver, EventContainersAreReadOnlyAsFarAsTheyReach)
{
    ASSERT_EQ(enumerate().size(), 1);
    QSignalSpy gone(&driver(), &VnPhotoDeviceDriver::signalPhotoDeviceDisconnected);
    // Containers whose length leaves out the event code.
    for (quint32 length : {0u, 4u, 6u}) {
        SCOPED_TRACE(length);
        const QByteArray container = VnPtpData::Writer().put32(length).put16(4).put16(0xD001).bytes();
        VnCnPSDevice::cameraEventCallback(0x1000, &driver(), container.constData());
    }
    QCoreApplication::sendPostedEvents(&driver());
    EXPECT_EQ(gone.count(), 0);
}

} // namespace
