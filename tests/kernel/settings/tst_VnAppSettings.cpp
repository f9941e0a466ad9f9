#include "TestSupport.h"
#include "VnAppSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The store as a plain QSettings, to see what VnAppSettings wrote.
QSettings rawStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tavrel Software", "Tavrel");
}

void clearStore()
{
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Tavrel Software", "Tavrel");
    store.clear();
    store.sync();
}
} // namespace

TEST(AppSettings, EmptyStoreKeepsDefaults)
{
    clearStore();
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
    EXPECT_EQ(VnAppSettings::theLastImageDirectory, ".\\");
    EXPECT_EQ(VnAppSettings::theLastImageType, "*.jpg");
    EXPECT_EQ(VnAppSettings::theLastAviFile, "ScCapture.avi");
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
    VnAppSettings::theDockLayout = QByteArray("\x00\x01layout\xff", 9);
    VnAppSettings::theLastImageDirectory = "/data/Proben";
    VnAppSettings::theLastImageType = "*.tif";
    VnAppSettings::theLastAviFile = "Zellteilung.avi";
    VnAppSettings::theLastExcelFile = "Messung.txt";
    VnAppSettings::theGridColor = QColor(10, 20, 30, 40);
    VnAppSettings::setCalibrations({{"10x", VnCalibData(0.645, "µm", 1280)}, {"4x", VnCalibData(2.5, "mm", 2560)}});
    getAppSettings()->writeSettings();

    QSettings store = rawStore();
    EXPECT_EQ(store.value("Calibrations").toString(), "10x;µm;0.645;1280/4x;mm;2.5;2560/");
    EXPECT_EQ(store.value("2.0/Geometry/MWx").toInt(), 11);
    EXPECT_EQ(store.value("2.0/Geometry/HWheight").toInt(), 718);
    EXPECT_EQ(store.value("2.0/Geometry/DockLayout").toString(),
              QString::fromLatin1(VnAppSettings::theDockLayout.toBase64()));
    EXPECT_EQ(store.value("2.0/Prefs/LastImDir").toString(), "/data/Proben");
    EXPECT_DOUBLE_EQ(store.value("2.0/Prefs/GridColor").toDouble(), double(QColor(10, 20, 30, 40).rgba()));

    const QByteArray layout = VnAppSettings::theDockLayout;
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
    EXPECT_EQ(VnAppSettings::theLastAviFile, "Zellteilung.avi");
    EXPECT_EQ(VnAppSettings::theLastExcelFile, "Messung.txt");
    EXPECT_EQ(VnAppSettings::theGridColor, QColor(10, 20, 30, 40));
    const auto calibrations = VnAppSettings::getCalibrations();
    ASSERT_EQ(calibrations.size(), 2);
    EXPECT_EQ(calibrations["10x"], VnCalibData(0.645, "µm", 1280));
    EXPECT_EQ(calibrations["4x"], VnCalibData(2.5, "mm", 2560));
}

TEST(AppSettings, GridColorStoredAsArgbNumber)
{
    clearStore();
    {
        QSettings store = rawStore();
        store.setValue("2.0/Prefs/GridColor", 4278190335.0);
    }
    VnAppSettings::theGridColor = Qt::red;
    getAppSettings()->readSettings();
    EXPECT_EQ(VnAppSettings::theGridColor, QColor(0, 0, 255, 255));
}

TEST(AppSettings, GridColorBeyondAnyIntegerKeepsTheCurrentOne)
{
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
        {"names and units longer than a calibration's are left out",
         {{QString(VnCalibData::kMaxTextLength + 1, 'n'), VnCalibData(1, "mm")},
          {"4x", VnCalibData(2, QString(VnCalibData::kMaxTextLength + 1, 'u'))},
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
        store.setValue("Calibrations", "a;pix;1;0/b;mm;0.5;abc/");
    }
    getAppSettings()->readSettings();
    auto table = VnAppSettings::getCalibrations();
    ASSERT_EQ(table.size(), 2);
    EXPECT_EQ(table["a"], VnCalibData(1.0, "pix", 0.0));
    EXPECT_EQ(table["b"], VnCalibData(0.5, "mm", 0.0));

    {
        QSettings store = rawStore();
        store.setValue("Calibrations", "a;pix;1;0//c;um;x;5/a;mm;2;3/");
    }
    getAppSettings()->readSettings();
    table = VnAppSettings::getCalibrations();
    ASSERT_EQ(table.size(), 3);
    EXPECT_EQ(table[""], VnCalibData(0.0, "", 0.0));
    EXPECT_EQ(table["c"], VnCalibData(0.0, "um", 5.0));
    // A later entry of the same name replaces the earlier one.
    EXPECT_EQ(table["a"], VnCalibData(2.0, "mm", 3.0));
}

// A scale that is no number, not above 0 or too large for any measurement would turn every
// measurement made with the calibration into NaN: it reads as no scale.
TEST(AppSettings, CalibrationValuesThatNoMeasurementCanUseReadAsNone)
{
    clearStore();
    const QString longName(VnCalibData::kMaxTextLength + 1, 'n');
    {
        QSettings store = rawStore();
        store.setValue("Calibrations", "nan;mm;nan;0/inf;mm;-inf;inf/neg;mm;-645;0/big;mm;1e308;nan/ok;mm;2.5;-0.3/" +
                                           longName + ";mm;1;0/");
    }
    getAppSettings()->readSettings();
    const QMap<QString, VnCalibData> table = VnAppSettings::getCalibrations();
    const QMap<QString, VnCalibData> expected = {{"nan", VnCalibData(0.0, "mm", 0.0)},
                                                 {"inf", VnCalibData(0.0, "mm", 0.0)},
                                                 {"neg", VnCalibData(0.0, "mm", 0.0)},
                                                 {"big", VnCalibData(0.0, "mm", 0.0)},
                                                 {"ok", VnCalibData(2.5, "mm", -0.3)}};
    EXPECT_EQ(table, expected);
}

TEST(AppSettings, SettingsFolder)
{
    const QString root = QDir(TestSupport::home()).filePath("appdata");
    const QString program = "/opt/tavrel/bin";
    EXPECT_EQ(VnAppSettings::settingsFolder(root, program), root + "/Tavrel Software/Tavrel");
    EXPECT_TRUE(QDir(root + "/Tavrel Software/Tavrel").exists());
    // Existing folders are used as they are.
    EXPECT_EQ(VnAppSettings::settingsFolder(root, program), root + "/Tavrel Software/Tavrel");

    // A plain file where a folder should be: nothing can be created below it.
    const QString blocked = QDir(TestSupport::home()).filePath("blocked");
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
