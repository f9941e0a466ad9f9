#include "AutomationTestSupport.h"
#include "CmdCalibrations.h"
#include "KernelFixtures.h"
#include "MyQCanvas.h"
#include "VnGuiCalibWizard.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnStageHandler.h"
#include "VnXYDevice.h"

#include <QGraphicsLineItem>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>

class CalibWizard : public AutomationPanelTest
{
protected:
    void SetUp() override
    {
        AutomationPanelTest::SetUp();
        theView.setCanvas(&theCanvas);
        theView.resize(800, 600);
    }
    void TearDown() override
    {
        AutomationPanelTest::TearDown();
        theStack.clear();
    }

    // The panel with the test camera and stage chosen, and its wizard open at "Start".
    VnGuiCalibWizard& openWizard()
    {
        VnGuiAutomation& panel = makePanel(&theView, &theStack);
        chooseEntry(panel.theCbCameras, QStringLiteral("Video Cam (TestCam)"));
        chooseEntry(panel.theCbStages, QStringLiteral("XY Stage (TestStand)"));
        panel.thePbCalibrate->click();
        EXPECT_NE(panel.calibWizard(), nullptr);
        return *panel.calibWizard();
    }
    // Moves the test stage and waits for its report.
    void moveStage(double aX, double aY)
    {
        VnXYDevice* stage = thePanel->stageHandler()->device();
        ASSERT_NE(stage, nullptr);
        QSignalSpy finished(stage, &VnXYDevice::signalXYMoveFinished);
        ASSERT_TRUE(stage->moveToXY(aX, aY));
        ASSERT_TRUE(finished.wait(10000));
    }
    void mark(QPoint anAt) { QTest::mousePress(theView.viewport(), Qt::LeftButton, {}, anAt); }

    KernelFixtures::ScriptedPrompt thePrompt;
    MyQCanvas theCanvas{1600, 1200};
    VnScEditor theView;
    QUndoStack theStack;
};

// A stage chosen after a first refusal is the one the wizard measures with.
TEST_F(CalibWizard, OpensOnceCameraAndStageAreChosen)
{
    VnGuiAutomation& panel = makePanel(&theView, &theStack);
    chooseEntry(panel.theCbCameras, QStringLiteral("Video Cam (TestCam)"));
    panel.thePbCalibrate->click();
    EXPECT_EQ(panel.calibWizard(), nullptr);
    ASSERT_EQ(thePrompt.theAsked.size(), 1);
    chooseEntry(panel.theCbStages, QStringLiteral("XY Stage (TestStand)"));
    QSignalSpy compensation(&panel, &VnGuiAutomation::signalDisableAngleCompensation);
    panel.thePbCalibrate->click();
    ASSERT_NE(panel.calibWizard(), nullptr);
    EXPECT_TRUE(panel.calibWizard()->isVisible());
    EXPECT_EQ(panel.calibWizard()->currentPage()->title(), QStringLiteral("Start"));
    ASSERT_EQ(compensation.count(), 1);
    EXPECT_EQ(compensation[0][0].toBool(), true);
    // Open already: a second click does nothing.
    panel.thePbCalibrate->click();
    EXPECT_EQ(compensation.count(), 1);
}

// Two marks of one feature around a stage move give the travel per pixel and the angle; Next waits
// for each mark, and the crosses show where they are.
TEST_F(CalibWizard, MarksAroundAStageMoveMakeANewCalibration)
{
    VnGuiCalibWizard& wizard = openWizard();
    moveStage(0, 0);
    wizard.next();
    EXPECT_EQ(wizard.currentPage()->title(), QStringLiteral("First calibration point"));
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
    mark(QPoint(500, 100));
    EXPECT_EQ(wizard.marks().first, theView.mapToScene(QPoint(500, 100)).toPoint());
    EXPECT_TRUE(wizard.button(QWizard::NextButton)->isEnabled());
    EXPECT_TRUE(wizard.crosses()[0]->isVisible());
    EXPECT_EQ(wizard.crosses()[0]->zValue(), 100);
    EXPECT_EQ(wizard.crosses()[0]->pos(), QPointF(wizard.marks().first));

    moveStage(1000, 0);
    wizard.next();
    EXPECT_FALSE(wizard.button(QWizard::NextButton)->isEnabled());
    mark(QPoint(100, 100));
    EXPECT_TRUE(wizard.crosses()[2]->isVisible());
    wizard.next();
    EXPECT_EQ(wizard.currentPage()->title(), QStringLiteral("Calibrate"));
    EXPECT_TRUE(thePrompt.theAsked.isEmpty());
    EXPECT_FALSE(wizard.crosses()[0]->isVisible());
    // A new calibration needs a name.
    EXPECT_FALSE(wizard.button(QWizard::FinishButton)->isEnabled());
    wizard.calibrationNameEdit()->setText(QStringLiteral("stage"));
    ASSERT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
    wizard.button(QWizard::FinishButton)->click();

    ASSERT_EQ(theStack.count(), 2);
    // A preset name: the kernel fills in the current one only then.
    QString name = QStringLiteral("none");
    const VnCalibData made = VnSFKernelData::getInstance()->getCurrentCalibData(name);
    EXPECT_EQ(name, QStringLiteral("stage"));
    EXPECT_EQ(made.theUnit, QStringLiteral("µm"));
    // The test camera's picture is 5 pixels wide; the feature moved 400 pixels for 1000 µm.
    const double pixels = (wizard.marks().first - wizard.marks().second).x();
    EXPECT_NEAR(made.theScale, 5 * 1000.0 / pixels, 1e-9);
    EXPECT_NEAR(made.theFrameWidth, 0.0, 1e-9);
}

// Marks too close together are refused on the last page, and Finish stays off.
TEST_F(CalibWizard, RefusesMarksTooCloseTogether)
{
    VnGuiCalibWizard& wizard = openWizard();
    moveStage(0, 0);
    wizard.next();
    mark(QPoint(300, 100));
    moveStage(1000, 0);
    wizard.next();
    mark(QPoint(200, 100));
    wizard.next();
    EXPECT_EQ(thePrompt.theAsked, QStringList{"Wrong calibration|Calibration points too close."});
    wizard.modifyCalibrationButton()->setChecked(true);
    EXPECT_FALSE(wizard.button(QWizard::FinishButton)->isEnabled());
    wizard.reject();
    EXPECT_EQ(theStack.count(), 0);
}

// Closing the wizard gives the stage back the angle it had, unless that angle was negligible.
TEST_F(CalibWizard, CancellingRestoresTheSavedAngle)
{
    struct Case
    {
        double angle;
        bool restored;
    };
    for (const Case c : {Case{0.05, true}, Case{0.0005, false}}) {
        SCOPED_TRACE(c.angle);
        theStack.push(
            new CmdCreateCalibration(QStringLiteral("turned"), VnCalibData(4.0, QStringLiteral("mm"), c.angle)));
        theStack.push(new CmdCurrentCalibration(QStringLiteral("turned")));
        VnGuiCalibWizard& wizard = openWizard();
        QSignalSpy compensation(thePanel.get(), &VnGuiAutomation::signalDisableAngleCompensation);
        wizard.reject();
        ASSERT_EQ(compensation.count(), c.restored ? 1 : 0);
        if (c.restored) {
            EXPECT_EQ(compensation[0][0].toBool(), false);
            EXPECT_DOUBLE_EQ(compensation[0][1].toDouble(), c.angle);
        }
        thePanel.reset();
        theStack.undo();
        theStack.undo();
        theStack.clear();
    }
}

// A camera turned too far against the stage is refused on the last page; a small turn is measured
// and written into the current calibration, in its own unit.
TEST_F(CalibWizard, SkewLimitAndModifyingTheCurrentCalibration)
{
    theStack.push(new CmdCreateCalibration(QStringLiteral("objective"), VnCalibData(9.0, QStringLiteral("mm"), 0.0)));
    theStack.push(new CmdCurrentCalibration(QStringLiteral("objective")));
    struct Case
    {
        QPoint second;
        bool refused;
    };
    // The first mark at (500, 100); the stage moves 1000 µm along x in between.
    const Case cases[] = {{QPoint(118, 218), true}, {QPoint(113, 203), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        thePrompt.theAsked.clear();
        VnGuiCalibWizard& wizard = openWizard();
        moveStage(0, 0);
        wizard.next();
        mark(QPoint(500, 100));
        moveStage(1000, 0);
        wizard.next();
        mark(c.second);
        wizard.next();
        wizard.modifyCalibrationButton()->setChecked(true);
        if (c.refused) {
            ASSERT_EQ(thePrompt.theAsked.size(), 1);
            EXPECT_TRUE(thePrompt.theAsked[0].startsWith("Wrong calibration|The camera skew angle is too big"));
            EXPECT_FALSE(wizard.button(QWizard::FinishButton)->isEnabled());
            wizard.reject();
            continue;
        }
        EXPECT_TRUE(thePrompt.theAsked.isEmpty());
        ASSERT_TRUE(wizard.button(QWizard::FinishButton)->isEnabled());
        wizard.button(QWizard::FinishButton)->click();
        ASSERT_EQ(theStack.count(), 3);
        QString name = QStringLiteral("none");
        const VnCalibData changed = VnSFKernelData::getInstance()->getCurrentCalibData(name);
        EXPECT_EQ(name, QStringLiteral("objective"));
        EXPECT_EQ(changed.theUnit, QStringLiteral("mm"));
        const QPointF moved = wizard.marks().first - wizard.marks().second;
        EXPECT_NEAR(changed.theScale, 5 * 1000.0 / std::hypot(moved.x(), moved.y()) / 1000.0, 1e-9);
        EXPECT_NEAR(changed.theFrameWidth, 0.26, 0.01);
    }
}

// Without a current calibration there is nothing to modify: the wizard offers a new one only.
TEST_F(CalibWizard, ModifyingNeedsACurrentCalibration)
{
    VnGuiCalibWizard& wizard = openWizard();
    theStack.push(new CmdCreateCalibration(QStringLiteral("objective"), VnCalibData(9.0, QStringLiteral("mm"), 0.0)));
    theStack.push(new CmdCurrentCalibration(QStringLiteral("objective")));
    EXPECT_TRUE(wizard.modifyCalibrationButton()->isEnabled());
    wizard.modifyCalibrationButton()->setChecked(true);
    theStack.push(new CmdCurrentCalibration(QString()));
    EXPECT_FALSE(wizard.modifyCalibrationButton()->isEnabled());
    EXPECT_TRUE(wizard.newCalibrationButton()->isChecked());
    EXPECT_TRUE(wizard.calibrationNameEdit()->isEnabled());
}
