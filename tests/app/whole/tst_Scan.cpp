// An automated scan as a user runs it over an image with objects on it: "Automation..." from the
// Tools menu, the simulated DS-Fi2, the stand's XY stage and Z axis chosen, a calibration in
// micrometres, a distance, an ellipse, counter marks and a region drawn on the camera's picture,
// then a 2 x 2 scan from the Scan tab, which grows a mosaic in the document.
#include "WholeProgram.h"

#include "SfGuiMainWindow.h"
#include "VnCalibData.h"
#include "VnImage.h"
#include "VnSFKernelData.h"

#include <QComboBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

VnSFKernelData* kernel()
{
    return VnSFKernelData::getInstance();
}

QWidget* automation()
{
    return windowWith(QStringLiteral("thePbRun"));
}

template <typename Control> Control* onPanel(const char* aName)
{
    QWidget* panel = automation();
    return panel ? panel->findChild<Control*>(QLatin1String(aName)) : nullptr;
}

TEST(WholeProgramScan, TheCameraAndTheStandAreChosenInTheAutomationPanel)
{
    ASSERT_TRUE(trigger({"Tools", "Automation..."}));
    ASSERT_TRUE(waitFor([] { return automation() != nullptr; }));
    ASSERT_TRUE(choose(onPanel<QComboBox>("theCbCameras"), QStringLiteral("DS-Fi2 (U3)")));
    ASSERT_TRUE(choose(onPanel<QComboBox>("theCbStages"), QStringLiteral("XY Stage (NikonTi Demo)")));
    ASSERT_TRUE(choose(onPanel<QComboBox>("theCbZAxis"), QStringLiteral("Z Axis (NikonTi Demo)")));
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

// On the camera's picture that the panel shows in the document.
TEST(WholeProgramScan, ObjectsAndACalibrationOnTheCurrentImage)
{
    ASSERT_TRUE(waitFor([] { return kernel()->getCurrentImageSize().width() >= 400; }));

    ASSERT_TRUE(calibrate({100, 250}, {300, 250}, QStringLiteral("100"), QStringLiteral("µm")));
    QString name;
    ASSERT_EQ(kernel()->getCurrentCalibData(name).theUnit, QStringLiteral("µm"));

    annotationTool(QStringLiteral("Distance tool"))->click();
    dragOnImage({50, 50}, {150, 50});
    annotationTool(QStringLiteral("Ellipse tool"))->click();
    dragOnImage({300, 100}, {340, 140});
    annotationTool(QStringLiteral("Counter tool"))->click();
    for (const QPointF& mark : {QPointF(200, 200), QPointF(220, 210), QPointF(240, 220)})
        clickOnImage(mark);
    annotationTool(QStringLiteral("Pen tool"))->click();
    for (const QPointF& corner : {QPointF(60, 150), QPointF(100, 150), QPointF(100, 190), QPointF(60, 190)})
        clickOnImage(corner);
    clickOnImage({60, 150});
    annotationTool(QStringLiteral("Object manipulation tool"))->click();
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

TEST(WholeProgramScan, ATwoByTwoScanGrowsAMosaic)
{
    ASSERT_NE(automation(), nullptr);
    QTabWidget* tabs = onPanel<QTabWidget>("theTabs");
    tabs->setCurrentIndex(2);
    onPanel<QGroupBox>("theBgZ")->setChecked(false);
    onPanel<QGroupBox>("theBgExp")->setChecked(false);
    onPanel<QGroupBox>("theBgXY")->setChecked(true);
    onPanel<QSpinBox>("theSbCols")->setValue(2);
    onPanel<QSpinBox>("theSbRows")->setValue(2);
    QPushButton* run = onPanel<QPushButton>("thePbRun");
    ASSERT_TRUE(run->isEnabled());
    const QSize picture = kernel()->getCurrentImageSize();

    prompt().clear();
    // The objects on the image give way to the scan's pictures as the user allows.
    prompt().theButtons << QMessageBox::Yes << QMessageBox::Yes << QMessageBox::Yes << QMessageBox::Yes;
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_TRUE(waitFor([run] { return run->text() == QLatin1String("Run"); }, 120000))
        << prompt().asked().join("\n").toStdString();
    EXPECT_EQ(prompt().errorBoxes(), QStringList());

    // Four pictures a fifth overlapping: the mosaic is 1.8 pictures wide and high.
    const auto across = [](int aSide) { return int((aSide - aSide * 0.2) * 2 + aSide * 0.2); };
    EXPECT_EQ(kernel()->getCurrentImageSize(), QSize(across(picture.width()), across(picture.height())));
    EXPECT_TRUE(errorLog().filter(QStringLiteral("rror")).isEmpty()) << errorLog().join("\n").toStdString();
}

} // namespace
