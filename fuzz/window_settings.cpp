// The stored settings other than the calibrations, as a damaged or hostile settings file may hold
// them: the main and help windows' geometry, the dock lock, the last folders and files, and the
// dock layout. Each of the first lines of the input is one stored value (every value of the file
// is text), a line "x y w h" then gives a screen area, and the rest of the input is the layout's
// bytes, stored as the program stores them (Base64). The settings are read, both geometries are
// fitted to the screen area and to the real screen, and the layout is checked and, when sound,
// restored on a window with the program's docks and tool bars.
#include "FuzzSupport.h"
#include "TavrelDocks.h"
#include "VnAppSettings.h"
#include "VnDockLayout.h"

#include <QGuiApplication>
#include <QList>
#include <QMainWindow>
#include <QMargins>
#include <QScreen>
#include <QSettings>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// The same store the settings object reads; in one process both see each change at once, and
// without an event loop nothing is written to disk while inputs run.
QSettings& store()
{
    static QSettings* settings = new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                                               QStringLiteral("Tavrel Software"), QStringLiteral("Tavrel"));
    return *settings;
}

const char* const kKeys[] = {
    "2.0/Geometry/MWx",        "2.0/Geometry/MWy",    "2.0/Geometry/MWwidth", "2.0/Geometry/MWheight",
    "2.0/Geometry/HWx",        "2.0/Geometry/HWy",    "2.0/Geometry/HWwidth", "2.0/Geometry/HWheight",
    "2.0/Geometry/DockLock",   "2.0/Prefs/LastImDir", "2.0/Prefs/ImgType",    "2.0/Prefs/LastAviFile",
    "2.0/Prefs/LastExcelFile",
};

// The program is not built in the fuzzing tree: a window with the docks and tool bars of Tavrel's
// main window and its plug-ins, under their names, stands in for it.
QMainWindow& window()
{
    static QMainWindow* main = [] {
        auto* made = new QMainWindow;
        KernelFixtures::addTavrelDocks(*made);
        return made;
    }();
    return *main;
}

// Every fitted place lies inside its area, frame included, whenever the area has room for it.
void checkFitted(int aX, int aY, int aWidth, int aHeight, const QRect& anArea, const QMargins& aFrame)
{
    const QRect fitted = VnAppSettings::fittedGeometry(aX, aY, aWidth, aHeight, anArea, aFrame);
    const QRect room = anArea.marginsRemoved(aFrame);
    if (fitted.width() < 1 || fitted.height() < 1)
        std::abort();
    if (room.width() > 1 && room.height() > 1 && !room.contains(fitted))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    store();
    window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QByteArray input(reinterpret_cast<const char*>(aData), qsizetype(aSize));
    qsizetype start = 0;
    QList<QByteArray> lines;
    const qsizetype valueLines = qsizetype(std::size(kKeys)) + 1;
    while (lines.size() < valueLines) {
        const qsizetype end = input.indexOf('\n', start);
        if (end < 0)
            break;
        lines << input.mid(start, end - start);
        start = end + 1;
    }
    const QByteArray layout = lines.size() == valueLines ? input.mid(start) : QByteArray();

    // A line that is not there is a key the file does not hold.
    store().clear();
    for (qsizetype i = 0; i < qsizetype(std::size(kKeys)); ++i) {
        if (i < lines.size())
            store().setValue(QLatin1String(kKeys[i]), QString::fromUtf8(lines.at(i)));
    }
    if (!layout.isEmpty())
        store().setValue(QStringLiteral("2.0/Geometry/DockLayout"), QString::fromLatin1(layout.toBase64()));
    VnAppSettings::theMWindowX = 350;
    VnAppSettings::theMWindowY = 64;
    VnAppSettings::theMWindowWidth = 675;
    VnAppSettings::theMWindowHeight = 606;
    VnAppSettings::theHelpX = VnAppSettings::theHelpY = 30;
    VnAppSettings::theHelpWidth = 500;
    VnAppSettings::theHelpHeight = 700;
    VnAppSettings::theDockLayout.clear();
    VnAppSettings::theLastImageDirectory.clear();
    VnAppSettings::theLastAviFile = QStringLiteral("ScCapture.avi");
    getAppSettings()->readSettings();

    // Screens are of sane sizes; only what the file holds is anything at all.
    const QList<QByteArray> area = lines.value(valueLines - 1).split(' ');
    const auto coordinate = [&area](int anIndex, int aLow) {
        return std::clamp(area.value(anIndex).toInt(), aLow, 100000);
    };
    const QRect given(coordinate(0, -100000), coordinate(1, -100000), coordinate(2, 0), coordinate(3, 0));
    const QMargins frame(4, 28, 4, 4);
    for (const QRect& screen : {given, QGuiApplication::primaryScreen()->availableGeometry()}) {
        checkFitted(VnAppSettings::theMWindowX, VnAppSettings::theMWindowY, VnAppSettings::theMWindowWidth,
                    VnAppSettings::theMWindowHeight, screen, frame);
        checkFitted(VnAppSettings::theHelpX, VnAppSettings::theHelpY, VnAppSettings::theHelpWidth,
                    VnAppSettings::theHelpHeight, screen, QMargins());
    }
    // As the main window does: only a layout it could have written reaches the toolkit.
    if (VnDockLayout::isSound(VnAppSettings::theDockLayout, 0))
        window().restoreState(VnAppSettings::theDockLayout, 0);
    return 0;
}
