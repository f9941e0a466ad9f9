/*
 * Sets up camera panel tests over a built driver plug-in. Before the panel is made, installDrivers
 * points the program's settings at a private temporary folder, configures the simulated world and
 * links the plug-in into the driver folder. Teardown restores the saved settings path and resets
 * the world.
 */
#include "DriverPanelSupport.h"

#include "VnAppSettings.h"
#include "VnDeviceWorld.h"

#include <QDir>
#include <QFile>

namespace CameraTest {

DriverPanelTest::DriverPanelTest(QString aPlugin, QString aLibrary, QByteArray aWorld)
    : thePlugin(std::move(aPlugin)), theLibrary(std::move(aLibrary)), theWorld(std::move(aWorld))
{
}

void DriverPanelTest::installDrivers()
{
    theSavedSettingsPath = VnAppSettings::theAppSettingsPath;
    VnAppSettings::theAppSettingsPath = theSettings.path();
    VnAppError error;
    ASSERT_TRUE(VnDeviceWorld::instance().configure(theWorld, error));
    ASSERT_TRUE(QFile::link(thePlugin, QDir(theFolder.path()).filePath(QStringLiteral("drivers/") + theLibrary)));
}

void DriverPanelTest::TearDown()
{
    // The panel is ended first, so the driver's leftovers are checked only after it has let go.
    PanelTest::TearDown();
    checkDriverLeftNothing();
    VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
    VnDeviceWorld::instance().reset();
    EXPECT_EQ(VnDeviceWorld::instance().buffersOut(), 0) << "every frame buffer went back";
}

} // namespace CameraTest
