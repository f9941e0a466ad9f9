#pragma once

#include "VnCalibData.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QMargins>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <atomic>

// The user's settings between runs, in Qt's native store of "Tavrel Software"/"Tavrel",
// exposed as static members that the program, the device library and the plug-ins read and
// write directly. readSettings and writeSettings move them to and from the store.
class VnAppSettings : private QSettings
{
public:
    void readSettings();
    void writeSettings();

    // Rebuilds the flattened calibration table; writeSettings stores it.
    static void setCalibrations(const QMap<QString, VnCalibData>& aCalibrations);
    static QMap<QString, VnCalibData> getCalibrations();

    // The settings folder under aDataRoot ("<root>/Tavrel Software/Tavrel"), created when
    // missing; aProgramDir when it cannot be created.
    static QString settingsFolder(const QString& aDataRoot, const QString& aProgramDir);

    // The user's own folder of aLocation (pictures, videos) when it exists, else the home folder.
    static QString userFolder(QStandardPaths::StandardLocation aLocation);

    // A stored window geometry (position and size without the frame aFrame) made to fit the screen
    // area anAvailable, frame included: shrunk to the area first, then moved into it. The stored
    // values may come from another screen, or be anything at all.
    static QRect fittedGeometry(int aX, int aY, int aWidth, int aHeight, const QRect& anAvailable,
                                const QMargins& aFrame = QMargins());

    static QString theAppSettingsPath;
    // Read by worker threads while the program may switch it.
    static std::atomic<bool> theDebugMessages;
    static QString theLangExt;
    static int theMWindowX, theMWindowY, theMWindowWidth, theMWindowHeight;
    static int theHelpX, theHelpY, theHelpWidth, theHelpHeight;
    static bool theDockWindowsLocked;
    static QByteArray theDockLayout;
    static QString theLastImageDirectory;
    static QString theLastImageType;
    static QString theLastAviFile;
    static QString theLastExcelFile;
    static QColor theGridColor;

private:
    friend VnAppSettings* getAppSettings();
    VnAppSettings();
    VnAppSettings(const VnAppSettings&) = delete;
    VnAppSettings& operator=(const VnAppSettings&) = delete;

    static QString getAppSettingsPath();

    static QString theCalibrations;

    static const QString CALIBRATIONS;
    static const QString PROGRAM_VERSION;
    static const QString GEOMETRY;
    static const QString MW_X, MW_Y, MW_WIDTH, MW_HEIGHT;
    static const QString HELP_X, HELP_Y, HELP_WIDTH, HELP_HEIGHT;
    static const QString DOCK_LOCKED, DOCK_LAYOUT;
    static const QString PREFERENCES;
    static const QString LAST_IMAGE_DIR, LAST_IMAGE_TYPE, LAST_AVI_FILE, LAST_EXCEL_FILE;
    static const QString GRID_COLOR;
};

// The one settings instance, created on first call and kept to the end of the process.
VnAppSettings* getAppSettings();
