/*
 * Keeps the user's settings in static members with built-in defaults and moves them to and from
 * one QSettings store through the single instance that getAppSettings returns. readSettings reads
 * each value with the member's current value as fallback, so a key the store lacks leaves that
 * member as it was. writeSettings stores the same keys under the same groups and flushes. The
 * calibration table lives between runs as one flattened text, built by setCalibrations and parsed
 * by getCalibrations. The path and geometry helpers are static and need no instance.
 */
#include "VnAppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

QString VnAppSettings::theAppSettingsPath;
std::atomic<bool> VnAppSettings::theDebugMessages{false};
QString VnAppSettings::theLangExt = QStringLiteral("en");
int VnAppSettings::theMWindowX = 350;
int VnAppSettings::theMWindowY = 64;
int VnAppSettings::theMWindowWidth = 675;
int VnAppSettings::theMWindowHeight = 606;
int VnAppSettings::theHelpX = 30;
int VnAppSettings::theHelpY = 30;
int VnAppSettings::theHelpWidth = 500;
int VnAppSettings::theHelpHeight = 700;
bool VnAppSettings::theDockWindowsLocked = false;
QByteArray VnAppSettings::theDockLayout;
// Empty until read: a new profile starts in the user's pictures (readSettings).
QString VnAppSettings::theLastImageDirectory;
QString VnAppSettings::theLastImageType = QStringLiteral("*.jpg");
QString VnAppSettings::theLastAviFile = QStringLiteral("ScCapture.avi");
QString VnAppSettings::theLastExcelFile = QStringLiteral("ScData.txt");
QColor VnAppSettings::theGridColor = QColor(0, 0, 255, 255);
QString VnAppSettings::theCalibrations;

const QString VnAppSettings::CALIBRATIONS = QStringLiteral("/Calibrations");
// Yields "/2.0", the group that holds the geometry and preferences keys, so a stored key reads
// "2.0/Geometry/MWx"; other numbers here would leave every value stored under the old group
// unread.
const QString VnAppSettings::PROGRAM_VERSION =
    QStringLiteral("/") + QString::number(2) + QStringLiteral(".") + QString::number(0);
const QString VnAppSettings::GEOMETRY = QStringLiteral("/Geometry");
const QString VnAppSettings::MW_X = QStringLiteral("/MWx");
const QString VnAppSettings::MW_Y = QStringLiteral("/MWy");
const QString VnAppSettings::MW_WIDTH = QStringLiteral("/MWwidth");
const QString VnAppSettings::MW_HEIGHT = QStringLiteral("/MWheight");
const QString VnAppSettings::HELP_X = QStringLiteral("/HWx");
const QString VnAppSettings::HELP_Y = QStringLiteral("/HWy");
const QString VnAppSettings::HELP_WIDTH = QStringLiteral("/HWwidth");
const QString VnAppSettings::HELP_HEIGHT = QStringLiteral("/HWheight");
const QString VnAppSettings::DOCK_LOCKED = QStringLiteral("/DockLock");
const QString VnAppSettings::DOCK_LAYOUT = QStringLiteral("/DockLayout");
const QString VnAppSettings::PREFERENCES = QStringLiteral("/Prefs");
const QString VnAppSettings::LAST_IMAGE_DIR = QStringLiteral("/LastImDir");
const QString VnAppSettings::LAST_IMAGE_TYPE = QStringLiteral("/ImgType");
const QString VnAppSettings::LAST_AVI_FILE = QStringLiteral("/LastAviFile");
const QString VnAppSettings::LAST_EXCEL_FILE = QStringLiteral("/LastExcelFile");
const QString VnAppSettings::GRID_COLOR = QStringLiteral("/GridColor");

VnAppSettings* getAppSettings()
{
    static VnAppSettings* theInstance = new VnAppSettings();
    return theInstance;
}

VnAppSettings::VnAppSettings()
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tavrel Software"),
                QStringLiteral("Tavrel"))
{
    // May create folders on disk, through settingsFolder, as a side effect of creating the
    // instance.
    theAppSettingsPath = getAppSettingsPath();
}

QString VnAppSettings::getAppSettingsPath()
{
    // Without an application object the program folder is unknown, so the current folder serves as
    // the fallback.
    const QString programDir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return settingsFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), programDir);
}

QString VnAppSettings::userFolder(QStandardPaths::StandardLocation aLocation)
{
    const QString folder = QStandardPaths::writableLocation(aLocation);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

QRect VnAppSettings::fittedGeometry(int aX, int aY, int aWidth, int aHeight, const QRect& anAvailable,
                                    const QMargins& aFrame)
{
    // In 64 bits: stored values near the ends of int must not wrap around.
    const auto fit = [](qint64 aPos, qint64 aSize, qint64 aStart, qint64 anExtent, qint64 aFrameBefore,
                        qint64 aFrameAfter, qint64& aFittedSize) {
        // Worked example: an area at x 0 that is 1920 wide, a frame of 4 and 4, a stored x of 500
        // and a width of 2000. The room is 1912 and the width shrinks to 1912. The first start is
        // 4, and the latest start is 4 + 1912 - 1912 = 4, so x becomes 4. An area no wider than
        // its frame still gives a room of 1, and a zero or negative size becomes 1.
        const qint64 room = std::max<qint64>(1, anExtent - aFrameBefore - aFrameAfter);
        aFittedSize = std::clamp<qint64>(aSize, 1, room);
        const qint64 first = aStart + aFrameBefore;
        return std::max(first, std::min(aPos, first + room - aFittedSize));
    };
    qint64 width = 0;
    qint64 height = 0;
    const qint64 x = fit(aX, aWidth, anAvailable.x(), anAvailable.width(), aFrame.left(), aFrame.right(), width);
    const qint64 y = fit(aY, aHeight, anAvailable.y(), anAvailable.height(), aFrame.top(), aFrame.bottom(), height);
    return QRect(int(x), int(y), int(width), int(height));
}

QString VnAppSettings::settingsFolder(const QString& aDataRoot, const QString& aProgramDir)
{
    if (aDataRoot.isEmpty())
        return aProgramDir;
    QString path = aDataRoot + QStringLiteral("/Tavrel Software");
    // An existing folder is reused as it is; if the first level cannot be made, the program folder
    // comes back without the second level being tried.
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        return aProgramDir;
    path += QStringLiteral("/Tavrel");
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return path;
    return aProgramDir;
}

void VnAppSettings::readSettings()
{
    // Read before any group opens, so this key sits at the top of the store, outside the version
    // group.
    theCalibrations = value(CALIBRATIONS, theCalibrations).toString();

    beginGroup(PROGRAM_VERSION);
    beginGroup(GEOMETRY);
    // Text that is no integer converts to 0 by QVariant's rules; fittedGeometry is what copes with
    // such positions and sizes.
    theMWindowX = value(MW_X, theMWindowX).toInt();
    theMWindowY = value(MW_Y, theMWindowY).toInt();
    theMWindowWidth = value(MW_WIDTH, theMWindowWidth).toInt();
    theMWindowHeight = value(MW_HEIGHT, theMWindowHeight).toInt();
    theHelpX = value(HELP_X, theHelpX).toInt();
    theHelpY = value(HELP_Y, theHelpY).toInt();
    theHelpWidth = value(HELP_WIDTH, theHelpWidth).toInt();
    theHelpHeight = value(HELP_HEIGHT, theHelpHeight).toInt();
    // By QVariant's rules, any stored text other than an empty one, "0" or "false" reads as
    // locked.
    theDockWindowsLocked = value(DOCK_LOCKED, theDockWindowsLocked).toBool();
    // The layout is stored as Base64 text; a missing key keeps the current layout.
    theDockLayout =
        QByteArray::fromBase64(value(DOCK_LAYOUT, QString::fromLatin1(theDockLayout.toBase64())).toByteArray());
    endGroup();

    beginGroup(PREFERENCES);
    theLastImageDirectory = value(LAST_IMAGE_DIR, theLastImageDirectory).toString();
    theLastImageType = value(LAST_IMAGE_TYPE, theLastImageType).toString();
    theLastAviFile = value(LAST_AVI_FILE, theLastAviFile).toString();
    theLastExcelFile = value(LAST_EXCEL_FILE, theLastExcelFile).toString();
    // A new profile has no last folder, and older ones hold the ".\" of another platform: the
    // first file dialogs start among the user's pictures.
    if (theLastImageDirectory.isEmpty() || theLastImageDirectory == QLatin1String(".\\"))
        theLastImageDirectory = userFolder(QStandardPaths::PicturesLocation);
    // A bare capture file name would land in whatever folder the program was started from.
    if (!theLastAviFile.isEmpty() && QFileInfo(theLastAviFile).isRelative())
        theLastAviFile = QDir(userFolder(QStandardPaths::MoviesLocation)).filePath(theLastAviFile);
    // The colour is stored as a number. The default QColor(0, 0, 255, 255) is ARGB 0xff0000ff,
    // stored as 4278190335.0. Going through qint64 and then quint32 keeps the low 32 bits, so -1.0
    // reads back as 0xffffffff.
    const double argb = value(GRID_COLOR, double(theGridColor.rgba())).toDouble();
    // A damaged store may hold any number; one that no 64-bit integer can take (or no number at
    // all) keeps the current colour.
    if (std::isfinite(argb) && std::abs(argb) < 9223372036854775808.0)
        theGridColor = QColor::fromRgba(QRgb(quint32(qint64(argb))));
    // The two calls close the preferences group and then the version group; the pairs must stay
    // balanced, or later keys of this object would resolve under a leftover prefix.
    endGroup();
    endGroup();
}

void VnAppSettings::writeSettings()
{
    setValue(CALIBRATIONS, theCalibrations);

    beginGroup(PROGRAM_VERSION);
    beginGroup(GEOMETRY);
    setValue(MW_X, theMWindowX);
    setValue(MW_Y, theMWindowY);
    setValue(MW_WIDTH, theMWindowWidth);
    setValue(MW_HEIGHT, theMWindowHeight);
    setValue(HELP_X, theHelpX);
    setValue(HELP_Y, theHelpY);
    setValue(HELP_WIDTH, theHelpWidth);
    setValue(HELP_HEIGHT, theHelpHeight);
    setValue(DOCK_LOCKED, theDockWindowsLocked);
    setValue(DOCK_LAYOUT, QString::fromLatin1(theDockLayout.toBase64()));
    endGroup();

    beginGroup(PREFERENCES);
    setValue(LAST_IMAGE_DIR, theLastImageDirectory);
    setValue(LAST_IMAGE_TYPE, theLastImageType);
    setValue(LAST_AVI_FILE, theLastAviFile);
    setValue(LAST_EXCEL_FILE, theLastExcelFile);
    setValue(GRID_COLOR, double(theGridColor.rgba()));
    endGroup();
    endGroup();
    // Writes to the store now instead of at QSettings' own later moment.
    sync();
}

void VnAppSettings::setCalibrations(const QMap<QString, VnCalibData>& aCalibrations)
{
    QString text;
    for (auto it = aCalibrations.cbegin(); it != aCalibrations.cend(); ++it) {
        // Refused entries are dropped here after isStorable has logged them.
        if (!VnCalibData::isStorable(it.key(), it.value().theUnit, QStringLiteral("setCalibrations()")))
            continue;
        // Each entry reads name;unit;scale;frame width/, with the numbers at six significant
        // digits, in key order. A calibration "10x" with scale 2.5, unit "mm" and frame width 1024
        // gives "10x;mm;2.5;1024/"; a scale of 0.1234567 is kept as 0.123457.
        text += it.key() + QLatin1Char(';') + it.value().theUnit + QLatin1Char(';') +
                QString::number(it.value().theScale, 'g', 6) + QLatin1Char(';') +
                QString::number(it.value().theFrameWidth, 'g', 6) + QLatin1Char('/');
    }
    theCalibrations = text;
}

QMap<QString, VnCalibData> VnAppSettings::getCalibrations()
{
    QMap<QString, VnCalibData> table;
    // "10x;mm;2.5;1024/" splits into "10x;mm;2.5;1024" and "". Empty text splits into one empty
    // string, so the list is not empty when last() runs, and an empty table results.
    QStringList entries = theCalibrations.split(QLatin1Char('/'));
    // Every entry ends with "/", so the text after the last separator is no entry.
    if (entries.last().isEmpty())
        entries.removeLast();
    for (const QString& entry : std::as_const(entries)) {
        const QStringList fields = entry.split(QLatin1Char(';'));
        // Missing fields read as empty text and 0. A repeated name replaces the earlier entry. The
        // constructor takes scale before unit, the reverse of the stored order.
        table.insert(fields.value(0),
                     VnCalibData(fields.value(2).toDouble(), fields.value(1), fields.value(3).toDouble()));
    }
    return table;
}
