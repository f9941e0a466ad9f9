/*
 * Tests how VnAppSettings reads its static fields from the per-user native QSettings store and
 * writes them back. Most tests empty that store with clearStore, put values in the store or in the
 * fields, call readSettings or writeSettings on the object from getAppSettings, and then check the
 * fields or the raw store. The static fields keep their values from one test to the next, so a
 * test first sets every field it will check. UserHome points HOME at a folder of the test's own,
 * so defaults built from the user's Pictures and Videos folders can be predicted. fittedGeometry
 * and settingsFolder are called directly with a given screen or folder.
 */
#include "TestSupport.h"
#include "VnAppSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
// The store as a plain QSettings, to see what VnAppSettings wrote.
QSettings rawStore()
{
    // Uses the same organization and application names as clearStore, so both reach the store
    // VnAppSettings uses. The QSettings object, which can't be copied, is returned through C++17
    // guaranteed copy elision.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrel Software", "Tavrel");
}

void clearStore()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Tavrel Software", "Tavrel");
    store.clear();
    // Writes the cleared store out now rather than when the object is destroyed.
    store.sync();
}

// A home folder of the test's own for as long as it lives, holding the named sub-folders.
class UserHome
{
public:
    // Saves the old HOME before it is replaced, so the destructor can restore it.
    explicit UserHome(const QString& aName, const QStringList& aFolders = {})
        : thePath(QDir(TestSupport::home()).filePath(aName)), theOld(qgetenv("HOME"))
    {
        // mkpath also creates thePath on the way down to each sub-folder.
        for (const QString& folder : aFolders)
            QDir().mkpath(QDir(thePath).filePath(folder));
        // Needed when aFolders is empty, so that home still exists.
        QDir().mkpath(thePath);
        // From here on, lookups of the user's folders that go through HOME land below thePath.
        qputenv("HOME", QFile::encodeName(thePath));
    }
    // Puts back the saved HOME, so later tests don't see this test's home.
    ~UserHome() { qputenv("HOME", theOld); }
    // An empty name gives the home itself. For example, "Videos/ScCapture.avi" gives thePath +
    // "/Videos/ScCapture.avi".
    QString path(const QString& aName = QString()) const { return aName.isEmpty() ? thePath : thePath + '/' + aName; }

private:
    QString thePath;
    QByteArray theOld;
};
} // namespace

TEST(AppSettings, EmptyStoreKeepsDefaults)
{
    const UserHome home("defaults", {"Pictures", "Videos"});
    clearStore();
    // Cleared so readSettings picks its first folder again, from this home's Pictures, instead of
    // keeping a value from an earlier test.
    VnAppSettings::theLastImageDirectory.clear();
    getAppSettings()->readSettings();
    EXPECT_EQ(VnAppSettings::theMWindowX, 350);
    EXPECT_EQ(VnAppSettings::theMWindowY, 64);
    EXPECT_EQ(VnAppSettings::theMWindowWidth, 675);
    EXPECT_EQ(VnAppSettings::theMWindowHeight, 606);
    EXPECT_EQ(VnAppSettings::theHelpX, 30);
    EXPECT_EQ(VnAppSettings::theHelpY, 30);
    EXPECT_EQ(VnAppSettings::theHelpWidth, 500);
    EXPECT_EQ(VnAppSettings::theHelpHeight, 700);
    EXPECT_FALSE(VnAppSettings::theDockWindowsLocked);
    EXPECT_TRUE(VnAppSettings::theDockLayout.isEmpty());
    // Both Pictures and Videos exist in this home, so the defaults point into them.
    EXPECT_EQ(VnAppSettings::theLastImageDirectory, home.path("Pictures"));
    EXPECT_EQ(VnAppSettings::theLastImageType, "*.jpg");
    EXPECT_EQ(VnAppSettings::theLastAviFile, home.path("Videos/ScCapture.avi"));
    EXPECT_EQ(VnAppSettings::theLastExcelFile, "ScData.txt");
    EXPECT_EQ(VnAppSettings::theGridColor, QColor(0, 0, 255, 255));
    EXPECT_TRUE(VnAppSettings::getCalibrations().isEmpty());
    EXPECT_FALSE(VnAppSettings::theDebugMessages);
    EXPECT_EQ(VnAppSettings::theLangExt, "en");
}

TEST(AppSettings, EveryKeyRoundTripsThroughTheStore)
{
    clearStore();
    VnAppSettings::theMWindowX = 11;
    VnAppSettings::theMWindowY = 12;
    VnAppSettings::theMWindowWidth = 1013;
    VnAppSettings::theMWindowHeight = 714;
    VnAppSettings::theHelpX = 15;
    VnAppSettings::theHelpY = 16;
    VnAppSettings::theHelpWidth = 517;
    VnAppSettings::theHelpHeight = 718;
    VnAppSettings::theDockWindowsLocked = true;
    // The explicit length of 9 keeps the leading zero byte. Without it, QByteArray would stop at
    // that byte and the layout would be empty.
    VnAppSettings::theDockLayout = QByteArray("\x00\x01layout\xff", 9);
    VnAppSettings::theLastImageDirectory = "/data/Proben";
    VnAppSettings::theLastImageType = "*.tif";
    VnAppSettings::theLastAviFile = "/data/Filme/Zellteilung.avi";
    VnAppSettings::theLastExcelFile = "Messung.txt";
    VnAppSettings::theGridColor = QColor(10, 20, 30, 40);
    // The QMap sorts by name. "10x" comes before "4x" because '1' < '4', and that is the order the
    // stored text shows.
    VnAppSettings::setCalibrations({{"10x", VnCalibData(0.645, "µm", 1280)}, {"4x", VnCalibData(2.5, "mm", 2560)}});
    getAppSettings()->writeSettings();

    QSettings store = rawStore();
    // The Calibrations key sits at the top level, outside "2.0". Each entry is name;unit;first
    // number;second number and ends with '/'.
    EXPECT_EQ(store.value("Calibrations").toString(), "10x;µm;0.645;1280/4x;mm;2.5;2560/");
    EXPECT_EQ(store.value("2.0/Geometry/MWx").toInt(), 11);
    EXPECT_EQ(store.value("2.0/Geometry/HWheight").toInt(), 718);
    // The dock layout is stored as Base64 text.
    EXPECT_EQ(store.value("2.0/Geometry/DockLayout").toString(),
              QString::fromLatin1(VnAppSettings::theDockLayout.toBase64()));
    EXPECT_EQ(store.value("2.0/Prefs/LastImDir").toString(), "/data/Proben");
    // The colour is stored as its ARGB number in a double. QColor(10, 20, 30, 40) gives 40<<24 |
    // 10<<16 | 20<<8 | 30 = 671749150.
    EXPECT_DOUBLE_EQ(store.value("2.0/Prefs/GridColor").toDouble(), double(QColor(10, 20, 30, 40).rgba()));

    // A copy is kept because theDockLayout is cleared below.
    const QByteArray layout = VnAppSettings::theDockLayout;
    // Every field is overwritten, so each value checked after readSettings can only have come from
    // the store.
    VnAppSettings::theMWindowX = VnAppSettings::theMWindowY = VnAppSettings::theMWindowWidth = 0;
    VnAppSettings::theMWindowHeight = VnAppSettings::theHelpX = VnAppSettings::theHelpY = 0;
    VnAppSettings::theHelpWidth = VnAppSettings::theHelpHeight = 0;
    VnAppSettings::theDockWindowsLocked = false;
    VnAppSettings::theDockLayout.clear();
    VnAppSettings::theLastImageDirectory = VnAppSettings::theLastImageType = QString();
    VnAppSettings::theLastAviFile = VnAppSettings::theLastExcelFile = QString();
    VnAppSettings::theGridColor = Qt::white;
    VnAppSettings::setCalibrations({});

    getAppSettings()->readSettings();
    EXPECT_EQ(VnAppSettings::theMWindowX, 11);
    EXPECT_EQ(VnAppSettings::theMWindowY, 12);
    EXPECT_EQ(VnAppSettings::theMWindowWidth, 1013);
    EXPECT_EQ(VnAppSettings::theMWindowHeight, 714);
    EXPECT_EQ(VnAppSettings::theHelpX, 15);
    EXPECT_EQ(VnAppSettings::theHelpY, 16);
    EXPECT_EQ(VnAppSettings::theHelpWidth, 517);
    EXPECT_EQ(VnAppSettings::theHelpHeight, 718);
    EXPECT_TRUE(VnAppSettings::theDockWindowsLocked);
    EXPECT_EQ(VnAppSettings::theDockLayout, layout);
    EXPECT_EQ(VnAppSettings::theLastImageDirectory, "/data/Proben");
    EXPECT_EQ(VnAppSettings::theLastImageType, "*.tif");
    EXPECT_EQ(VnAppSettings::theLastAviFile, "/data/Filme/Zellteilung.avi");
    EXPECT_EQ(VnAppSettings::theLastExcelFile, "Messung.txt");
    EXPECT_EQ(VnAppSettings::theGridColor, QColor(10, 20, 30, 40));
    const auto calibrations = VnAppSettings::getCalibrations();
    ASSERT_EQ(calibrations.size(), 2);
    EXPECT_EQ(calibrations["10x"], VnCalibData(0.645, "µm", 1280));
    EXPECT_EQ(calibrations["4x"], VnCalibData(2.5, "mm", 2560));
}

// Where the first file dialogs start and where the first clip is recorded: the user's pictures and
// videos (home without them), never the folder the program happened to be started from.
TEST(AppSettings, FirstFoldersAreTheUsersOwn)
{
    // Each case gives what is stored, which folders exist, and what readSettings must leave in the
    // two fields.
    const struct
    {
        const char* theName;
        QStringList theFolders;      // made under the test's home
        const char* theStoredFolder; // null: not stored
        const char* theStoredClip;
        const char* theFolder; // expected, under home ("" is home itself) or absolute
        const char* theClip;
    } cases[] = {
        {"new profile", {"Pictures", "Videos"}, nullptr, nullptr, "Pictures", "Videos/ScCapture.avi"},
        {"no pictures or videos", {}, nullptr, nullptr, "", "ScCapture.avi"},
        {"the old default of another platform", {"Pictures"}, ".\\", "ScCapture.avi", "Pictures", "ScCapture.avi"},
        {"a bare clip name", {"Videos"}, nullptr, "Mitose.avi", "", "Videos/Mitose.avi"},
        {"whole paths are kept",
         {"Pictures", "Videos"},
         "/data/Proben",
         "/data/Filme/a.avi",
         "/data/Proben",
         "/data/Filme/a.avi"},
        {"an empty clip name stays empty", {"Videos"}, nullptr, "", "", ""},
    };
    // Each case gets a fresh home, so no folders remain from an earlier case.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        const UserHome home(QStringLiteral("home%1").arg(n++), c.theFolders);
        clearStore();
        {
            // The block ends the QSettings object's life, which writes these values before
            // readSettings runs.
            QSettings store = rawStore();
            if (c.theStoredFolder)
                store.setValue("2.0/Prefs/LastImDir", QString::fromUtf8(c.theStoredFolder));
            if (c.theStoredClip)
                store.setValue("2.0/Prefs/LastAviFile", QString::fromUtf8(c.theStoredClip));
        }
        VnAppSettings::theLastImageDirectory.clear();
        // A bare name is set first. With nothing stored, the first case expects it to be placed
        // under Videos.
        VnAppSettings::theLastAviFile = "ScCapture.avi";
        getAppSettings()->readSettings();
        // Absolute paths are kept. Others are joined to home, and "" gives home itself.
        const auto expected = [&home](const char* aPath) {
            const QString path = QString::fromUtf8(aPath);
            return path.startsWith('/') ? path : home.path(path);
        };
        EXPECT_EQ(VnAppSettings::theLastImageDirectory, expected(c.theFolder));
        // An empty expected clip is compared with an empty string, not with home.
        EXPECT_EQ(VnAppSettings::theLastAviFile, *c.theClip ? expected(c.theClip) : QString());
    }
}

// A stored window place from another screen, or damaged, opens on this screen: shrunk to it first,
// then moved into it, frame included.
TEST(AppSettings, StoredWindowGeometryIsFittedToTheScreen)
{
    const QRect screen(0, 0, 1366, 768);
    // The frame takes 4 on the left, 28 on top, 4 on the right and 4 at the bottom. Together the
    // frame adds 8 to the width and 32 to the height.
    const QMargins frame(4, 28, 4, 4);
    const struct
    {
        const char* theName;
        QRect theStored;
        QMargins theFrame;
        QRect theFitted;
    } cases[] = {
        {"fits already", QRect(350, 64, 675, 606), {}, QRect(350, 64, 675, 606)},
        {"fits with its frame", QRect(350, 64, 675, 606), frame, QRect(350, 64, 675, 606)},
        {"far to the left and too high", QRect(-32767, 10, 800, 32767), {}, QRect(0, 0, 800, 768)},
        {"frame kept on the screen", QRect(-32767, -32767, 2000, 2000), frame, QRect(4, 28, 1358, 736)},
        {"off the bottom right", QRect(1300, 700, 400, 300), {}, QRect(966, 468, 400, 300)},
        {"no size", QRect(), {}, QRect(0, 0, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        const QRect fitted = VnAppSettings::fittedGeometry(c.theStored.x(), c.theStored.y(), c.theStored.width(),
                                                           c.theStored.height(), screen, c.theFrame);
        EXPECT_EQ(fitted, c.theFitted);
        // In each case the rectangle plus its frame must lie inside the screen.
        EXPECT_TRUE(screen.contains(fitted.marginsAdded(c.theFrame)));
    }
    // Stored values that no rectangle can hold.
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    // Width int max shrinks to the screen's 1366. Height int min grows to 1, and both coordinates
    // move to 0.
    EXPECT_EQ(VnAppSettings::fittedGeometry(most, least, most, least, screen), QRect(0, 0, 1366, 1));
    EXPECT_EQ(VnAppSettings::fittedGeometry(least, most, least, most, screen), QRect(0, 0, 1, 768));
    // On a 640x480 screen at (100,50), the frame leaves 632x448, placed at 100+4 and 50+28.
    EXPECT_EQ(VnAppSettings::fittedGeometry(most, most, most, most, QRect(100, 50, 640, 480), frame),
              QRect(104, 78, 632, 448));
}

TEST(AppSettings, GridColorStoredAsArgbNumber)
{
    clearStore();
    {
        QSettings store = rawStore();
        // 4278190335 is 0xFF0000FF, which is alpha 255, red 0, green 0 and blue 255. It is written
        // as a double, the type writeSettings uses.
        store.setValue("2.0/Prefs/GridColor", 4278190335.0);
    }
    // Red is set first, so a value that was not read would show up as red.
    VnAppSettings::theGridColor = Qt::red;
    getAppSettings()->readSettings();
    EXPECT_EQ(VnAppSettings::theGridColor, QColor(0, 0, 255, 255));
}

TEST(AppSettings, GridColorBeyondAnyIntegerKeepsTheCurrentOne)
{
    // Each value is NaN, infinite, or outside the range of a 64-bit integer. -9.3e18 lies just
    // below the smallest one.
    for (const double stored : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -9.3e18}) {
        SCOPED_TRACE(stored);
        clearStore();
        {
            QSettings store = rawStore();
            store.setValue("2.0/Prefs/GridColor", stored);
        }
        VnAppSettings::theGridColor = Qt::red;
        getAppSettings()->readSettings();
        EXPECT_EQ(VnAppSettings::theGridColor, QColor(Qt::red));
    }
}

// There is no clearStore here: each writeSettings replaces the Calibrations key before it is read.
TEST(AppSettings, CalibrationText)
{
    struct Case
    {
        const char* name;
        QMap<QString, VnCalibData> table;
        QString text;
    } cases[] = {
        {"one entry", {{"10x", VnCalibData(0.645, "µm", 1280)}}, "10x;µm;0.645;1280/"},
        {"empty", {}, ""},
        {"six significant digits",
         {{"a", VnCalibData(1234567.0, "nm", 0.000012345678)}},
         "a;nm;1.23457e+06;1.23457e-05/"},
        // A separator inside a name or unit would make other entries of the text at the next start.
        {"names and units with separators are left out",
         {{"10x;oil", VnCalibData(1, "mm")},
          {"1/2", VnCalibData(1, "mm")},
          {"4x", VnCalibData(2, "mm/s")},
          {"ok", VnCalibData(3, "mm")}},
         "ok;mm;3;0/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnAppSettings::setCalibrations(c.table);
        getAppSettings()->writeSettings();
        EXPECT_EQ(rawStore().value("Calibrations").toString(), c.text);
    }
}

TEST(AppSettings, MalformedCalibrationEntries)
{
    clearStore();
    {
        QSettings store = rawStore();
        // The non-numeric "abc" is read as 0, while the entry itself is kept.
        store.setValue("Calibrations", "a;pix;1;0/b;mm;0.5;abc/");
    }
    getAppSettings()->readSettings();
    auto table = VnAppSettings::getCalibrations();
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table["a"], VnCalibData(1.0, "pix", 0.0));
    EXPECT_EQ(table["b"], VnCalibData(0.5, "mm", 0.0));

    {
        QSettings store = rawStore();
        // "//" holds an empty entry, read as name "" with zeros. The text "x" is read as 0.
        store.setValue("Calibrations", "a;pix;1;0//c;um;x;5/a;mm;2;3/");
    }
    getAppSettings()->readSettings();
    table = VnAppSettings::getCalibrations();
    // Three entries and no "b" show that readSettings replaces the earlier table rather than
    // merging into it.
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[""], VnCalibData(0.0, "", 0.0));
    EXPECT_EQ(table["c"], VnCalibData(0.0, "um", 5.0));
    // A later entry of the same name replaces the earlier one.
    EXPECT_EQ(table["a"], VnCalibData(2.0, "mm", 3.0));
}

TEST(AppSettings, SettingsFolder)
{
    const QString root = QDir(TestSupport::home()).filePath("appdata");
    const QString program = "/opt/tavrel/bin";
    // The folder is created below the given root when it is missing, as the next check shows.
    EXPECT_EQ(VnAppSettings::settingsFolder(root, program), root + "/Tavrel Software/Tavrel");
    EXPECT_TRUE(QDir(root + "/Tavrel Software/Tavrel").exists());
    // Existing folders are used as they are.
    EXPECT_EQ(VnAppSettings::settingsFolder(root, program), root + "/Tavrel Software/Tavrel");

    // A plain file where a folder should be: nothing can be created below it.
    const QString blocked = QDir(TestSupport::home()).filePath("blocked");
    // An empty plain file at the root's path means nothing can be created below it, so
    // settingsFolder falls back to the program folder.
    QFile file(blocked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(VnAppSettings::settingsFolder(blocked, program), program);
    EXPECT_EQ(VnAppSettings::settingsFolder(QString(), program), program);

    // The instance's folder lies under the per-user data folder of this test.
    getAppSettings();
    EXPECT_EQ(VnAppSettings::theAppSettingsPath,
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Tavrel Software/Tavrel");
}
