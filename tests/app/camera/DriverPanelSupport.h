#pragma once

// The camera panel over a real camera driver: the built plug-in alone in the program's driver
// folder, in a simulated world set up for the test, with the program's settings in a folder of
// the test's own.

#include "CameraPanelSupport.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace CameraTest {

class DriverPanelTest : public PanelTest
{
protected:
    // aPlugin: the built plug-in's path; aLibrary: its file name in the driver folder; aWorld: the
    // world's configuration.
    DriverPanelTest(QString aPlugin, QString aLibrary, QByteArray aWorld);

    void installDrivers() override;
    // Ends the panel, checks what the driver left (checkDriverLeftNothing), puts the settings
    // folder back and resets the world; every frame buffer the world lent must have come back.
    void TearDown() override;
    // What a driver's library must have given back once the panel is gone (nothing to check here).
    virtual void checkDriverLeftNothing() {}

private:
    QString thePlugin;
    QString theLibrary;
    QByteArray theWorld;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
};

} // namespace CameraTest
