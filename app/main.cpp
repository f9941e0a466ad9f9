#include "VnAppSettings.h"
#include "VnCameraSettingsFile.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    getAppSettings();
    // The camera drivers keep their settings in this file but never create it.
    VnCameraSettingsFile::installInitialFile(VnCameraSettingsFile::defaultPath());
    // Until the main window exists the program only proves that it starts and ends cleanly.
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
