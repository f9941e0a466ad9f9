/*
 * Checks the automation set-up file and the panel's list of saved set-ups. The first tests call
 * VnAutomationConfig::toXml and fromXml directly: exact round trips, Latin-1 fallback, defaults
 * for missing parts, values held to the Scan tab's ranges, and refusal of text without Devices.
 * The later tests use ScanPanelTest. Names and answers are scripted through thePrompt, which
 * records every question in theAsked. Files are written straight into the panel's configuration
 * folder, and a load is started by emitting the list's activated signal.
 */
#include "ScanTestSupport.h"
#include "TestSupport.h"
#include "VnAutomationConfig.h"
#include "VnCameraHandler.h"
#include "VnGuiAutomation.h"
#include "VnSFKernelData.h"
#include "VnScanHandler.h"

#include <QDir>
#include <QFile>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

// A set-up in which every value differs from its default; the reals need all their digits.
VnAutomationConfig configTestEveryValue()
{
    // 0.1 + 0.2, 1/3 and 2/7 have no short decimal form, so reading them back equal shows that
    // every digit was written; the name's <&"> tests escaping.
    VnAutomationConfig config;
    config.theCamera = QStringLiteral("Video Cam (TestCam)");
    config.theResolution = QStringLiteral("5 x 3");
    config.theStage = QStringLiteral("XY Stage (TestStand)");
    config.theZAxis = QStringLiteral("Z Drive (TestStand)");
    config.theShutters = QStringLiteral("Shutters (TestStand)");
    config.theFilters = QStringLiteral("Filter Wheel (TestStand)");
    config.theCalibName = QStringLiteral("Objektiv 10× <&\">");
    config.theCalibAngle = 0.1 + 0.2;
    config.theCalibWidth = 1.0 / 3.0;
    config.theCalibUnit = QStringLiteral("10²µm");
    config.theXYEnable = false;
    config.theStartX = -1234.5678901234567;
    // A value far below 1 checks that the exponent survives writing.
    config.theStartY = 1e-300;
    config.theXYCenter = false;
    config.theRows = 7;
    config.theCols = 20;
    config.theZEnable = false;
    config.theStartZ = 2.0 / 7.0;
    config.theZCenter = false;
    config.theZStep = 20;
    config.theSlices = 10;
    config.theExpEnable = false;
    config.theActiveShutterEnable = false;
    config.theActiveShutterNum = QStringLiteral("1");
    config.theEdfDetails = 9;
    config.theEdfSmooth = 0;
    config.theMargins = 0.33;
    config.theSmoothSeams = false;
    config.theTilesPath = QStringLiteral("/tmp/Kacheln µ");
    return config;
}

// Puts a Scan element inside a root that has an empty Devices element, which fromXml accepts, as
// the refusal test shows.
QByteArray configTestWrap(const char* aScan)
{
    return QByteArray("<Automation_config><Devices/><Scan>") + aScan + "</Scan></Automation_config>";
}

} // namespace

TEST(AutomationConfigFile, EveryValueReadsBackExactly)
{
    const VnAutomationConfig written = configTestEveryValue();
    const QByteArray text = written.toXml();
    // The output starts with the doctype, then the root, with Devices indented by one space and
    // Camera by two.
    EXPECT_TRUE(text.startsWith("<!DOCTYPE Automation_config_doc>\n<Automation_config>\n <Devices>\n  <Camera"));
    EXPECT_TRUE(text.contains("ExpSteps=\"2\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("10²µm")) << "units are written as UTF-8";
    VnAutomationConfig read;
    ASSERT_TRUE(VnAutomationConfig::fromXml(text, read));
    EXPECT_EQ(read, written);
    // Compared exactly, not within a tolerance.
    EXPECT_EQ(read.theCalibAngle, 0.1 + 0.2);
}

// A file from another machine whose text is Latin-1 reads its "µm" as ours; UTF-8 stays UTF-8.
TEST(AutomationConfigFile, TextThatIsNotUtf8ReadsAsLatin1)
{
    const struct Case
    {
        const char* what;
        QByteArray unit;
        QString expected;
    } cases[] = {
        {"Latin-1", QByteArray("\xb5m"), QStringLiteral("µm")},
        {"UTF-8", QByteArray("\xc2\xb5m"), QStringLiteral("µm")},
        {"UTF-8 beyond Latin-1", QByteArray("10\xc2\xb2\xe2\x80\xb0m"), QStringLiteral("10²‰m")},
    };
    // A lone byte that is not valid UTF-8 makes the text read as Latin-1, while valid UTF-8,
    // including characters outside Latin-1, decodes as UTF-8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnAutomationConfig read;
        ASSERT_TRUE(
            VnAutomationConfig::fromXml("<a><Devices/><Calibration Name=\"10x\" Unit=\"" + c.unit + "\"/></a>", read));
        EXPECT_EQ(read.theCalibUnit, c.expected);
    }
}

TEST(AutomationConfigFile, MissingElementsAndAttributesGiveTheDefaults)
{
    // read starts with every value changed, so equality with the default shows that fromXml resets
    // each field rather than leaving it.
    VnAutomationConfig read = configTestEveryValue();
    ASSERT_TRUE(VnAutomationConfig::fromXml("<other><Devices/></other>", read));
    EXPECT_EQ(read, VnAutomationConfig{});
    EXPECT_TRUE(read.theZEnable);
    EXPECT_EQ(read.theZStep, 500);
    EXPECT_EQ(read.theSlices, 1);
    EXPECT_EQ(read.theCalibUnit, QStringLiteral("pix"));
    // A flag is set unless it reads exactly "0"; a number that is no number reads as 0.
    ASSERT_TRUE(VnAutomationConfig::fromXml(
        configTestWrap("<XY XYEnable=\"no\" XYCenter=\"0\" StartX=\"abc\"/><AdvancedParams SmoothSeams=\"7\"/>"),
        read));
    // "no" is not exactly "0", so the flag stays set; a SmoothSeams of "7" is set as well.
    EXPECT_TRUE(read.theXYEnable);
    EXPECT_FALSE(read.theXYCenter);
    EXPECT_EQ(read.theStartX, 0.0);
    EXPECT_TRUE(read.theSmoothSeams);
    // Calibration values without a name are no calibration.
    ASSERT_TRUE(
        VnAutomationConfig::fromXml("<a><Devices/><Calibration Width=\"1.28\" Angle=\"0.1\" Unit=\"mm\"/></a>", read));
    // A calibration element without Name leaves width, angle and unit at their defaults.
    EXPECT_EQ(read, VnAutomationConfig{});
}

// Counts, the focus step and the overlap come from the file: they are held to what the Scan tab
// and the parameters dialog can show, so no damaged file plans a grid the scan cannot make.
TEST(AutomationConfigFile, CountsAreHeldToTheScanTabsRanges)
{
    struct Case
    {
        const char* scan;
        int rows, cols, slices, step;
        double margins;
    };
    // Missing values give 1 row, 1 column, 1 slice, step 500 and overlap 0.2. Rows and columns are
    // held to 1 to 20, slices to 1 to 10, the step to 10 to 5000 and the overlap to 0.01 to 0.5,
    // so -5 gives 1, 2147483647 gives 20 and 100000 gives 5000. A NaN overlap gives the lower
    // bound.
    const Case cases[] = {
        {"<XY Rows=\"-5\" Cols=\"0\"/>", 1, 1, 1, 500, 0.2},
        {"<XY Rows=\"21\" Cols=\"2147483647\"/><Z Slices=\"11\" Step=\"100000\"/>", 20, 20, 10, 5000, 0.2},
        {"<Z Slices=\"-1\" Step=\"0\"/><AdvancedParams Margins=\"-3\"/>", 1, 1, 1, 10, 0.01},
        {"<AdvancedParams Margins=\"1e308\"/>", 1, 1, 1, 500, 0.5},
        {"<AdvancedParams Margins=\"nan\"/>", 1, 1, 1, 500, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scan);
        VnAutomationConfig read;
        ASSERT_TRUE(VnAutomationConfig::fromXml(configTestWrap(c.scan), read));
        EXPECT_EQ(read.theRows, c.rows);
        EXPECT_EQ(read.theCols, c.cols);
        EXPECT_EQ(read.theSlices, c.slices);
        EXPECT_EQ(read.theZStep, c.step);
        EXPECT_EQ(read.theMargins, c.margins);
    }
}

TEST(AutomationConfigFile, TextWithoutDevicesIsRefusedAndChangesNothing)
{
    // The spaces alone reach kMaxFileSize, so with the tags the text is over the limit although it
    // is well-formed XML.
    const QByteArray tooLarge =
        "<Automation_config><Devices/>" + QByteArray(VnAutomationConfig::kMaxFileSize, ' ') + "</Automation_config>";
    // Refused: empty text, text that is not XML, no Devices element, an unclosed document, and
    // Devices as the root itself.
    const QByteArray cases[] = {"",
                                "not xml at all",
                                "<Automation_config><Scan/></Automation_config>",
                                "<Automation_config><Devices>",
                                "<Devices/>",
                                tooLarge};
    for (const QByteArray& text : cases) {
        SCOPED_TRACE(text.left(60).toStdString());
        VnAutomationConfig read = configTestEveryValue();
        EXPECT_FALSE(VnAutomationConfig::fromXml(text, read));
        // A refused text leaves every field of read as it was.
        EXPECT_EQ(read, configTestEveryValue());
    }
}

// --- the panel's configuration list ----------------------------------------------------------------

using AutomationConfigs = ScanPanelTest;

namespace {

QStringList configTestEntries(const QComboBox* aList)
{
    QStringList entries;
    for (int i = 0; i < aList->count(); ++i)
        entries << aList->itemText(i);
    return entries;
}

void configTestWrite(const QString& aFolder, const QString& aFile, const QByteArray& aText)
{
    // The folder is made first, and the file closes when it goes out of scope. ASSERT leaves only
    // this helper on failure.
    QDir().mkpath(aFolder);
    QFile file(aFolder + QLatin1Char('/') + aFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aText);
}

} // namespace

TEST_F(AutomationConfigs, SavedSetUpLoadsBackIntoThePanel)
{
    // Made current before the panel exists, so the later load finds the same calibration already
    // current.
    setCalibration(QStringLiteral("Obj 4x"), 1.28, QStringLiteral("mm"), 0.125);
    QUndoStack stack;
    VnGuiAutomation& panel = makePanel(nullptr, &stack);
    panel.scanHandler()->setClock(theClock);
    // A fresh panel lists only "Current".
    EXPECT_EQ(configTestEntries(panel.theCbConfig), QStringList{QStringLiteral("Current")});
    chooseEntry(panel.theCbCameras, QStringLiteral("Video Cam (TestCam)"));
    chooseEntry(panel.theCbStages, QStringLiteral("XY Stage (TestStand)"));
    chooseEntry(panel.theCbShutters, QStringLiteral("Shutters (TestStand)"));
    panel.theTabs->setCurrentIndex(2);
    chooseEntry(panel.theCbActiveShutter, QStringLiteral("1"));
    panel.theBgZ->setChecked(false);
    panel.theRbXYCenter->setChecked(true);
    // Written into the scan part directly; 0.1 + 0.2 checks the exact double after loading.
    panel.scanHandler()->theStartX = 0.1 + 0.2;
    panel.scanHandler()->theOverlap = 0.35;
    panel.scanHandler()->theTilesPath = QStringLiteral("/tiles µ");

    // A name with a dot lists and loads as itself.
    thePrompt.theTexts = {QStringLiteral("x.y")};
    panel.slotConfigSave();
    // The file name is the given name plus ".aconf", and the dot in the name stays.
    EXPECT_TRUE(QFile::exists(panel.configFolder() + QStringLiteral("/x.y.aconf")));
    EXPECT_EQ(configTestEntries(panel.theCbConfig), QStringList({QStringLiteral("Current"), QStringLiteral("x.y")}));
    EXPECT_EQ(panel.theCbConfig->currentText(), QStringLiteral("x.y"));

    // Change everything back, then load.
    thePanel.reset();
    VnGuiAutomation& fresh = makeScanPanel();
    // Set away from the saved 0.35, so the load's effect shows.
    fresh.scanHandler()->theOverlap = 0.2;
    const int index = fresh.theCbConfig->findText(QStringLiteral("x.y"));
    ASSERT_GE(index, 0);
    fresh.theCbConfig->setCurrentIndex(index);
    // Cleared so that only questions asked during the load are checked below.
    thePrompt.theAsked.clear();
    emit fresh.theCbConfig->activated(index);
    EXPECT_EQ(fresh.theCbStages->currentText(), QStringLiteral("XY Stage (TestStand)"));
    // The camera part took the camera over and offers its resolutions, of which the saved one is
    // chosen.
    EXPECT_EQ(fresh.theCbCameras->currentText(), QStringLiteral("Video Cam (TestCam)"));
    ASSERT_NE(fresh.cameraHandler()->device(), nullptr);
    EXPECT_EQ(fresh.theCbRes->currentText(), QStringLiteral("5 x 3"));
    // The scan takes the loaded shutter as if the user had picked it.
    EXPECT_EQ(fresh.theCbActiveShutter->currentText(), QStringLiteral("1"));
    // The chosen entry "1" becomes the scan's shutter number 1.
    EXPECT_EQ(fresh.scanHandler()->theActiveShutter, 1);
    EXPECT_FALSE(fresh.theBgZ->isChecked());
    EXPECT_TRUE(fresh.theRbXYCenter->isChecked());
    EXPECT_EQ(fresh.scanHandler()->theStartX, 0.1 + 0.2);
    EXPECT_EQ(fresh.scanHandler()->theOverlap, 0.35);
    EXPECT_EQ(fresh.scanHandler()->theTilesPath, QStringLiteral("/tiles µ"));
    // Same calibration, already current: nothing asked about it.
    for (const QString& asked : std::as_const(thePrompt.theAsked))
        EXPECT_FALSE(asked.startsWith(QStringLiteral("Calibration"))) << asked.toStdString();
}

TEST_F(AutomationConfigs, ExistingNameAsksAndNoAsksForTheNameAgain)
{
    VnGuiAutomation& panel = makeScanPanel();
    thePrompt.theTexts = {QStringLiteral("a")};
    panel.slotConfigSave();
    const QString path = panel.configFolder() + QStringLiteral("/a.aconf");
    // Emptied to 0 bytes, so an overwrite would show in its size.
    QFile::resize(path, 0);
    thePrompt.theAsked.clear();
    thePrompt.theTexts = {QStringLiteral("a")};
    // After No the name is asked again; theTexts is empty by then, so that prompt is cancelled and
    // the save ends.
    thePrompt.theAnswers = {QMessageBox::No};
    panel.slotConfigSave();
    // A name prompt is recorded as title|label|value, with an empty value here.
    EXPECT_EQ(thePrompt.theAsked, QStringList({QStringLiteral("Save configuration|Name:|"),
                                               QStringLiteral("Save configuration|Configuration exists. Overwrite?"),
                                               QStringLiteral("Save configuration|Name:|")}));
    EXPECT_EQ(QFileInfo(path).size(), 0) << "cancelled: the old file stays as it was";
}

TEST_F(AutomationConfigs, SaveThatCannotWriteWarnsAndListsNothing)
{
    // The folder's place is taken by a file.
    configTestWrite(theSettings.path(), QStringLiteral("placeholder"), "x");
    QFile::rename(theSettings.path() + QStringLiteral("/placeholder"),
                  theSettings.path() + QStringLiteral("/automation_config"));
    VnGuiAutomation& panel = makeScanPanel();
    thePrompt.theTexts = {QStringLiteral("b")};
    panel.slotConfigSave();
    EXPECT_EQ(thePrompt.theAsked.last(), QStringLiteral("Save configuration|File open error."));
    // A failed save adds no entry to the list.
    EXPECT_EQ(configTestEntries(panel.theCbConfig), QStringList{QStringLiteral("Current")});
}

// A save over an existing configuration on a full disk: the user is told, and the old file stays.
TEST_F(AutomationConfigs, SaveOnAFullDiskWarnsAndKeepsTheOldFile)
{
    const QByteArray old = configTestWrap("<XY Rows=\"3\"/>");
    VnGuiAutomation& panel = makeScanPanel();
    configTestWrite(panel.configFolder(), QStringLiteral("a.aconf"), old);
    thePrompt.theAsked.clear();
    thePrompt.theTexts = {QStringLiteral("a")};
    thePrompt.theAnswers = {QMessageBox::Yes};
    {
        // Within this scope a written file can hold at most 16 bytes, which is too short for the
        // new set-up.
        const TestSupport::FileSizeLimit limit(16);
        panel.slotConfigSave();
    }
    // The overwrite is answered Yes, and only then does the write fail.
    EXPECT_EQ(thePrompt.theAsked, QStringList({QStringLiteral("Save configuration|Name:|"),
                                               QStringLiteral("Save configuration|Configuration exists. Overwrite?"),
                                               QStringLiteral("Save configuration|File open error.")}));
    QFile file(panel.configFolder() + QStringLiteral("/a.aconf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old content is read back byte for byte, so the failed save left no cut-off file.
    EXPECT_EQ(file.readAll(), old);
}

// Each failure's box and what the list and the kernel's calibrations show after it.
TEST_F(AutomationConfigs, LoadFailuresAndQuestions)
{
    struct Case
    {
        const char* name;
        QByteArray text; // empty: no file
        QList<QMessageBox::StandardButton> answers;
        QStringList asked;
        bool entryKept;
        QString listShows;
        QString calibration; // current calibration after loading
    };
    // Every device of type None, so loading gets past the devices and reaches the calibration.
    const QByteArray devices = "<Devices><Camera Type=\"None\"/><StageXY Type=\"None\"/><StageZ Type=\"None\"/>"
                               "<Shutters Type=\"None\"/><FilterWheel Type=\"None\"/></Devices>";
    const auto file = [&](const QByteArray& aRest) {
        return "<Automation_config>" + devices + aRest + "</Automation_config>";
    };
    // A file that cannot be opened or parsed drops its entry and the list shows "Current". A
    // missing camera element keeps the entry. An unknown calibration asks before creating it: No
    // keeps "Obj" and Yes makes "New" current. A width of 1.2800000000000002 differs from 1.28 and
    // asks before changing it. A different known calibration becomes current without a question,
    // and the same one asks nothing.
    const Case cases[] = {
        {"gone", {}, {}, {"Load failed|File open error"}, false, "Current", "Obj"},
        {"broken",
         "<Automation_config><Scan/></Automation_config>",
         {},
         {"Load failed|Invalid file"},
         false,
         "Current",
         "Obj"},
        {"nocamera",
         "<Automation_config><Devices><StageXY Type=\"None\"/><StageZ Type=\"None\"/><Shutters Type=\"None\"/>"
         "<FilterWheel Type=\"None\"/></Devices></Automation_config>",
         {},
         {"Configuration mismatch|The camera:  saved in configuration cannot be found."},
         true,
         "Current",
         "Obj"},
        {"unknown",
         file("<Calibration Name=\"New\" Width=\"2\" Angle=\"0\" Unit=\"mm\"/>"),
         {QMessageBox::No},
         {"Calibration not found|The calibration stored in configuration doesn't exist. Create and apply?"},
         true,
         "unknown",
         "Obj"},
        {"create",
         file("<Calibration Name=\"New\" Width=\"2\" Angle=\"0\" Unit=\"mm\"/>"),
         {QMessageBox::Yes},
         {"Calibration not found|The calibration stored in configuration doesn't exist. Create and apply?"},
         true,
         "create",
         "New"},
        {"differs",
         file("<Calibration Name=\"Obj\" Width=\"1.2800000000000002\" Angle=\"0\" Unit=\"mm\"/>"),
         {QMessageBox::No},
         {"Calibration mismatch|The calibration stored in configuration exists, but has different parameters. "
          "Modify and apply?"},
         true,
         "differs",
         "Obj"},
        {"other",
         file("<Calibration Name=\"Other\" Width=\"5\" Angle=\"0\" Unit=\"cm\"/>"),
         {},
         {},
         true,
         "other",
         "Other"},
        {"same",
         file("<Calibration Name=\"Obj\" Width=\"1.28\" Angle=\"0\" Unit=\"mm\"/>"),
         {},
         {},
         true,
         "same",
         "Obj"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Obj, then Other, then Obj again: both exist and Obj is current at the start of each
        // case, whatever the case before it changed.
        setCalibration(QStringLiteral("Obj"), 1.28, QStringLiteral("mm"));
        setCalibration(QStringLiteral("Other"), 5, QStringLiteral("cm"));
        setCalibration(QStringLiteral("Obj"), 1.28, QStringLiteral("mm"));
        const QString name = QString::fromLatin1(c.name);
        if (!c.text.isEmpty())
            configTestWrite(VnGuiAutomation::configFolder(), name + QStringLiteral(".aconf"), c.text);
        QUndoStack stack;
        VnGuiAutomation& panel = makePanel(nullptr, &stack);
        panel.scanHandler()->setClock(theClock);
        if (c.text.isEmpty())
            panel.theCbConfig->addItem(name);
        const int index = panel.theCbConfig->findText(name);
        ASSERT_GE(index, 0);
        panel.theCbConfig->setCurrentIndex(index);
        thePrompt.theAsked.clear();
        thePrompt.theAnswers = c.answers;
        // Loads the chosen entry as a user's choice would.
        emit panel.theCbConfig->activated(index);
        // The scan part's own warnings (no camera) come between; only the loading's boxes count here.
        QStringList asked;
        // Only the loading's own boxes are compared; the scan part's parameter warnings are
        // dropped.
        for (const QString& line : std::as_const(thePrompt.theAsked))
            if (!line.startsWith(QStringLiteral("Wrong scan parameter")))
                asked << line;
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(panel.theCbConfig->findText(name) >= 0, c.entryKept);
        EXPECT_EQ(panel.theCbConfig->currentText(), c.listShows);
        EXPECT_EQ(VnSFKernelData::getInstance()->getCurrentCalibName(), c.calibration);
        if (!c.text.isEmpty()) {
            EXPECT_TRUE(
                QFile::exists(VnGuiAutomation::configFolder() + QLatin1Char('/') + name + QStringLiteral(".aconf")))
                << "loading never removes a file";
        }
        // The panel is rebuilt for each case, but the kernel's calibrations carry over, hence the
        // setCalibration calls at the top.
        thePanel.reset();
    }
}
