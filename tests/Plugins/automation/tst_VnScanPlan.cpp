/*
 * Checks how the automation panel's Scan tab turns into VnScanHandler's plan and limits. planDump
 * lists the queued commands through describe. Each test builds a panel through scanPanel with a
 * calibration, then sets the plan, runs a handler step directly or clicks a button, and compares
 * the queue, spin box maxima, field sizes, warnings or dialog results. Table-driven tests reset
 * thePanel and the calibrations at the end of each case, so every case starts from a fresh panel.
 */
#include "DeviceFixtures.h"
#include "ScanTestSupport.h"
#include "VnGuiAdvScan.h"
#include "VnGuiAutomation.h"
#include "VnGuiStagePreview.h"
#include "VnSFSignalCenter.h"
#include "VnScanCommand.h"
#include "VnScanHandler.h"
#include "VnTestDeviceControl.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {

const QString planCamera = QStringLiteral("Video Cam (TestCam)");
const QString planStage = QStringLiteral("XY Stage (TestStand)");
const QString planZ = QStringLiteral("Z Drive (TestStand)");
const QString planShutters = QStringLiteral("Shutters (TestStand)");

// Lines come in queue order, one per command.
QStringList planDump(const VnScanHandler& aHandler)
{
    QStringList lines;
    for (const VnScanCommand* command : aHandler.queue())
        lines << command->describe();
    return lines;
}

} // namespace

class ScanPlan : public ScanPanelTest
{
protected:
    // A panel with the camera, the given accessories and a calibration of aWidth mm, the Scan tab's
    // groups checked as given; the scan part has read the devices.
    VnGuiAutomation& scanPanel(QStringList anAccessories, bool anXY, bool aZ, bool anExp, double aWidth = 0.5,
                               const QString& aUnit = QStringLiteral("mm"))
    {
        // The calibration width in its unit sets the handler's field width.
        setCalibration(QStringLiteral("Plan"), aWidth, aUnit);
        VnGuiAutomation& panel = makeScanPanel();
        selectEntry(panel.theCbCameras, planCamera);
        if (anAccessories.contains(planStage))
            selectEntry(panel.theCbStages, planStage);
        if (anAccessories.contains(planZ))
            selectEntry(panel.theCbZAxis, planZ);
        if (anAccessories.contains(planShutters))
            selectEntry(panel.theCbShutters, planShutters);
        panel.theBgXY->setChecked(anXY);
        panel.theBgZ->setChecked(aZ);
        panel.theBgExp->setChecked(anExp);
        // The active shutter group is checked only when a shutter accessory was chosen.
        panel.theBgActiveShutter->setChecked(anAccessories.contains(planShutters));
        // The tab is switched last, after the devices and groups are set.
        panel.theTabs->setCurrentIndex(2);
        return panel;
    }
};

TEST_F(ScanPlan, QueuesAsTheScanTabSays)
{
    struct Case
    {
        const char* name;
        QStringList accessories;
        bool xy, z, exp;
        std::function<void(VnGuiAutomation&)> setUp;
        QStringList queue;
        int width, height;
    };
    // Snapshot fields read row, column, slice, then a last number. The slice is −1 without Z. The
    // last number follows the bracket steps −2, 0, 2, and is −100 outside a bracket. The exposure
    // case ends by setting the middle exposure of 8 again. The shutter case closes the shutter
    // before each move and opens it before each snapshot. In the centred grid, the 400 × 240 step
    // puts columns at −400, 0 and 400 and rows at −120 and 120.
    const Case cases[] = {
        {"exposure only",
         {},
         false,
         false,
         true,
         {},
         {"SetExp 2", "Snapshot 0 0 -1 -2", "SetExp 8", "Snapshot 0 0 -1 0", "SetExp 32", "Snapshot 0 0 -1 2",
          "SetExp 8"},
         5,
         3},
        {"shutter with two slices",
         {planZ, planShutters},
         false,
         true,
         false,
         [](VnGuiAutomation& aPanel) {
             aPanel.theSbZStep->setValue(20);
             aPanel.theSbZSlices->setValue(2);
         },
         {"Shutter 0 close", "MoveZ 0", "Shutter 0 open", "Snapshot 0 0 0 -100", "Shutter 0 close", "MoveZ 20",
          "Shutter 0 open", "Snapshot 0 0 1 -100", "Shutter 0 close"},
         5,
         3},
        // Field 500 x 300 um, step 400 x 240, centred on (0, 0).
        {"centred 3 x 2 grid in serpentine order",
         {planStage},
         true,
         false,
         false,
         [](VnGuiAutomation& aPanel) {
             aPanel.theRbXYCenter->setChecked(true);
             aPanel.theSbCols->setValue(3);
             aPanel.theSbRows->setValue(2);
         },
         {"MoveXY -400 -120", "Snapshot 0 0 -1 -100", "MoveXY 0 -120", "Snapshot 0 1 -1 -100", "MoveXY 400 -120",
          "Snapshot 0 2 -1 -100", "MoveXY 400 120", "Snapshot 1 2 -1 -100", "MoveXY 0 120", "Snapshot 1 1 -1 -100",
          "MoveXY -400 120", "Snapshot 1 0 -1 -100"},
         13,
         5},
        {"one slice without the Z group",
         {planStage, planZ},
         true,
         false,
         false,
         {},
         {"MoveXY 0 0", "Snapshot 0 0 -1 -100"},
         5,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnGuiAutomation& panel = scanPanel(c.accessories, c.xy, c.z, c.exp);
        if (c.setUp)
            c.setUp(panel);
        VnScanHandler& scan = *panel.scanHandler();
        int width = 0, height = 0;
        scan.buildScanQueue(width, height);
        EXPECT_EQ(planDump(scan), c.queue);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        // The progress bar counts one step per queued command.
        EXPECT_EQ(panel.thePbrScanProgress->maximum(), c.queue.size());
        thePanel.reset();
        TearDownCalibrations();
    }
}

// Travel -1000 .. 1000 on both axes, focus 0 .. 100.
TEST_F(ScanPlan, CountsAreLimitedToTheTravel)
{
    struct Case
    {
        const char* name;
        double width; // calibration in mm
        bool centred;
        double startX, startZ;
        bool zCentred;
        int zStep;
        int maxCols, maxRows, maxSlices;
    };
    // In "top slices" the focus runs from 60 to the end at 100 in steps of 20, allowing (100 − 60)
    // / 20 + 1 = 3 slices. In "never above" the 0.05 mm calibration gives a 50 µm field, so
    // columns, rows and slices stop at 20, 20 and 10.
    const Case cases[] = {
        {"top-left near the end", 0.5, false, 900, 0, false, 10, 1, 5, 10},
        {"centred", 0.5, true, 0, 0, false, 10, 6, 10, 10},
        {"never above 20 and 10", 0.05, true, 0, 50, true, 10, 20, 20, 10},
        {"centred slices: the smaller side twice", 0.5, false, 0, 30, true, 10, 3, 5, 8},
        {"top slices", 0.5, false, 0, 60, false, 20, 3, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnGuiAutomation& panel = scanPanel({planStage, planZ}, true, true, false, c.width);
        VnScanHandler& scan = *panel.scanHandler();
        scan.theStartX = c.startX;
        scan.theStartZ = c.startZ;
        panel.theSbZStep->setValue(c.zStep);
        panel.theRbXYCenter->setChecked(c.centred);
        panel.theRbXYTopleft->setChecked(!c.centred);
        panel.theRbZCenter->setChecked(c.zCentred);
        panel.theRbZTop->setChecked(!c.zCentred);
        // The start and radio buttons were set directly, so the maxima are recomputed here.
        scan.slotRefreshGui();
        EXPECT_EQ(panel.theSbCols->maximum(), c.maxCols);
        EXPECT_EQ(panel.theSbRows->maximum(), c.maxRows);
        EXPECT_EQ(panel.theSbZSlices->maximum(), c.maxSlices);
        thePanel.reset();
        TearDownCalibrations();
    }
}

TEST_F(ScanPlan, FieldFollowsTheCalibrationUnit)
{
    struct Case
    {
        const char* unit;
        double field;
    };
    // The same 1.28 gives a field width in µm: 1.28, 128, 1280 and 12800.
    const Case cases[] = {{"µm", 1.28}, {"10²µm", 128}, {"mm", 1280}, {"cm", 12800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        VnGuiAutomation& panel = scanPanel({planStage}, true, false, false, 1.28, QString::fromUtf8(c.unit));
        EXPECT_DOUBLE_EQ(panel.scanHandler()->theFieldWidth, c.field);
        // The field height stays three fifths of the width in every unit.
        EXPECT_DOUBLE_EQ(panel.scanHandler()->theFieldHeight, c.field * 3 / 5);
        thePanel.reset();
        TearDownCalibrations();
    }
}

TEST_F(ScanPlan, RunNeedsACameraALengthCalibrationAndACheckedGroup)
{
    struct Case
    {
        const char* name;
        bool camera;
        const char* unit;
        bool anyGroup;
        const char* warning; // empty: none
        bool run;
    };
    // Warnings read title|text. The "nothing checked" case warns of nothing yet still leaves Run
    // disabled.
    const Case cases[] = {
        {"no camera", false, "mm", true, "Wrong scan parameter|No camera selected or the camera not activated.", false},
        {"pixels", true, "pix", true,
         "Wrong scan parameter|Current calibration unit is wrong (pixels). Change calibration set or calibrate.",
         false},
        {"nothing checked", true, "mm", false, "", false},
        {"ready", true, "mm", true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setCalibration(QStringLiteral("Run"), 0.5, QString::fromUtf8(c.unit));
        VnGuiAutomation& panel = makeScanPanel();
        if (c.camera)
            selectEntry(panel.theCbCameras, planCamera);
        selectEntry(panel.theCbStages, planStage);
        panel.theBgXY->setChecked(c.anyGroup);
        panel.theBgZ->setChecked(false);
        panel.theBgExp->setChecked(false);
        thePrompt.theAsked.clear();
        // Switching to the scan tab is what checks the settings and sets the Run button.
        panel.theTabs->setCurrentIndex(2);
        EXPECT_EQ(thePrompt.theAsked.join(QLatin1Char('\n')), QString::fromUtf8(c.warning));
        EXPECT_EQ(panel.thePbRun->isEnabled(), c.run);
        thePanel.reset();
        TearDownCalibrations();
    }
}

TEST_F(ScanPlan, BigPictureAsksAndNoStops)
{
    VnGuiAutomation& panel = scanPanel({planStage}, true, false, false, 0.05);
    VnTestCameraControl* camera = DeviceFixtures::cameraControl(QStringLiteral("TestCam"));
    ASSERT_NE(camera, nullptr);
    VnTestCameraSetup setup;
    setup.sizeByResolution[0] = QSize(4000, 3000);
    for (int i = 0; i < 4; ++i)
        camera->setCameraSetup(i, setup);
    panel.scanHandler()->updateScanSettings();
    panel.scanHandler()->slotRefreshGui();
    panel.theSbCols->setValue(10);
    panel.theSbRows->setValue(10);
    QSignalSpy access(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalExclusiveCameraAccess);
    thePrompt.theAsked.clear();
    thePrompt.theAnswers = {QMessageBox::No};
    panel.thePbRun->click();
    // The 0.05 mm field spans 4000 pixels, so the step is 3200 × 2400. Ten columns give 9 × 3200 +
    // 4000 = 32800 pixels and ten rows give 9 × 2400 + 3000 = 24600 pixels. 32800 × 24600 ≈ 806
    // million pixels.
    EXPECT_EQ(thePrompt.theAsked,
              QStringList{QStringLiteral("Big picture|Result picture size will be 806 MPix.\nThis can cause memory "
                                         "problems. Proceed?")});
    EXPECT_EQ(panel.thePbRun->text(), QStringLiteral("Run"));
    // Answering No leaves nothing queued.
    EXPECT_TRUE(panel.scanHandler()->queue().isEmpty());
    ASSERT_EQ(access.count(), 2);
    EXPECT_TRUE(access.at(0).at(1).toBool());
    // The camera is claimed for the run and then released: the second argument is true, then
    // false.
    EXPECT_FALSE(access.at(1).at(1).toBool());
}

TEST_F(ScanPlan, ParametersDialogShowsTenthsAndCancelKeepsTheValues)
{
    VnGuiAdvScan dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Scan Parameters"));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.theLbGamma->text(), QStringLiteral("2.2"));
    EXPECT_EQ(dialog.theLbExposure->text(), QStringLiteral("0.0"));
    EXPECT_EQ(dialog.theLbSaturation->text(), QStringLiteral("0.0"));
    // Setting a slider to the value it has sends nothing: the label stays as it was.
    dialog.theLbGamma->setText(QStringLiteral("x"));
    dialog.theSlGamma->setValue(22);
    // No change, so no valueChanged signal and the label keeps its test text.
    EXPECT_EQ(dialog.theLbGamma->text(), QStringLiteral("x"));
    struct Case
    {
        QSlider* slider;
        QLabel* label;
        int value;
        const char* shown;
    };
    // Each label shows its slider value divided by 10 with one decimal: 7 → 0.7, −80 → −8.0.
    const Case cases[] = {{dialog.theSlGamma, dialog.theLbGamma, 7, "0.7"},
                          {dialog.theSlExposure, dialog.theLbExposure, -80, "-8.0"},
                          {dialog.theSlSaturation, dialog.theLbSaturation, 15, "1.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        c.slider->setValue(c.value);
        EXPECT_EQ(c.label->text(), QString::fromLatin1(c.shown));
    }

    VnGuiAutomation& panel = scanPanel({planStage}, true, false, false);
    VnScanHandler& scan = *panel.scanHandler();
    // The prompt stub runs this on the dialog before returning theDialogCode, so the same edits
    // are made whether the dialog is cancelled or accepted.
    const auto edit = [](QDialog* aDialog) {
        auto* advanced = static_cast<VnGuiAdvScan*>(aDialog);
        EXPECT_EQ(advanced->theSbMargin->value(), 20);
        advanced->theSbMargin->setValue(35);
        advanced->theSlGamma->setValue(10);
        advanced->theChbSmoothSeams->setChecked(false);
    };
    thePrompt.theDialogEdit = edit;
    thePrompt.theDialogCode = QDialog::Rejected;
    panel.thePbAdvanced->click();
    // Cancel keeps the overlap of 0.2, gamma of 22 and smooth seams.
    EXPECT_EQ(scan.theOverlap, 0.2);
    EXPECT_EQ(scan.theGamma, 22);
    EXPECT_TRUE(scan.theSmoothSeams);
    thePrompt.theDialogCode = QDialog::Accepted;
    panel.thePbAdvanced->click();
    // A margin of 35 becomes an overlap of 0.35.
    EXPECT_EQ(scan.theOverlap, 0.35);
    EXPECT_EQ(scan.theGamma, 10);
    EXPECT_FALSE(scan.theSmoothSeams);
    // Accepted edits switch the configuration box to "Current".
    EXPECT_EQ(panel.theCbConfig->currentText(), QStringLiteral("Current"));
}

TEST_F(ScanPlan, ReferenceComesFromTheStageAndTheShutterFromItsBox)
{
    VnGuiAutomation& panel = scanPanel({planStage, planZ, planShutters}, true, true, false);
    VnScanHandler& scan = *panel.scanHandler();
    ASSERT_NE(scan.theStage, nullptr);
    ASSERT_NE(scan.theZDrive, nullptr);
    scan.theStage->moveToXY(120.0, -40.0);
    scan.theZDrive->moveToZ(30.0);
    // The start point is copied from the positions the stage and Z drive report.
    panel.thePbStartFromCur->click();
    EXPECT_EQ(scan.theStartX, 120.0);
    EXPECT_EQ(scan.theStartY, -40.0);
    EXPECT_EQ(scan.theStartZ, 30.0);

    // Two shutter entries, with shutter 0 chosen at first.
    EXPECT_EQ(panel.theCbActiveShutter->count(), 2);
    EXPECT_EQ(scan.theActiveShutter, 0);
    chooseEntry(panel.theCbActiveShutter, QStringLiteral("1"));
    EXPECT_EQ(scan.theActiveShutter, 1);
    scan.slotActiveShutterSelected(QStringLiteral("one"));
    // A text that is not a shutter number gives −1.
    EXPECT_EQ(scan.theActiveShutter, -1);
}
