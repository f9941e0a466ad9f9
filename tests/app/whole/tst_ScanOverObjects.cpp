// A scan started over an image that holds objects of every annotation plug-in, as a user starts
// it: "Automation..." with the simulated DS-Fi2 and the simulated stand's XY stage and Z axis, a
// calibration in micrometres drawn with the calibration tool, a distance, an ellipse, counter marks
// and a region drawn with their tools, then a 2 x 2 scan run from the Scan tab. The scan's mosaic
// replaces the image: the objects go with it, and the mosaic grows to its end.
#include "WholeProgram.h"

#include "SfGuiCalibrationTool.h"
#include "SfGuiCalibrator.h"
#include "SfGuiMainWindow.h"
#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

// The kinds of object the annotation plug-ins draw: Notavo's distance, region and counter, Markel's
// ellipse.
constexpr int kDistanceType = 1102;
constexpr int kRegionType = 1103;
constexpr int kEllipseType = 1104;
constexpr int kCounterType = 1107;

QToolButton* toolButton(const QString& aTip)
{
    for (QToolButton* button : window().getAnnotationToolBar()->findChildren<QToolButton*>()) {
        if (button->toolTip() == aTip)
            return button;
    }
    return nullptr;
}

QWidget* viewport()
{
    return window().getScEditor()->viewport();
}

QPoint onView(const QPointF& aScenePoint)
{
    return window().getScEditor()->mapFromScene(aScenePoint);
}

// A press, a few moves through aPoints and a release at the last.
void stroke(const QList<QPointF>& aPoints)
{
    QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, onView(aPoints.first()));
    for (const QPointF& point : aPoints.mid(1))
        QTest::mouseMove(viewport(), onView(point));
    QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, onView(aPoints.last()));
}

void drag(const QPointF& aFrom, const QPointF& aTo)
{
    QList<QPointF> points;
    for (int step = 0; step <= 4; ++step)
        points << aFrom + (aTo - aFrom) * step / 4.0;
    stroke(points);
}

// The entry of aList that holds aPart, chosen as a user picks it; false when there is none.
bool choose(QComboBox* aList, const QString& aPart)
{
    for (int i = 0; i < aList->count(); ++i) {
        if (!aList->itemText(i).contains(aPart))
            continue;
        aList->setCurrentIndex(i);
        emit aList->activated(i);
        emit aList->textActivated(aList->itemText(i));
        return true;
    }
    return false;
}

// A part of the automation panel by its name.
template <typename Part> Part* part(const char* aName)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = top->findChild<Part*>(QString::fromLatin1(aName)))
            return found;
    }
    return nullptr;
}

QStringList entries(const QComboBox* aList)
{
    QStringList all;
    for (int i = 0; i < aList->count(); ++i)
        all << aList->itemText(i);
    return all;
}

TEST(WholeProgramScan, AScanOverAnImageWithObjectsClearsThemAndGrowsTheMosaic)
{
    VnSFKernelData* kernel = VnSFKernelData::getInstance();

    // The panel is the plug-in's: its parts are found by their names.
    ASSERT_TRUE(trigger({"Tools", "Automation..."}));
    ASSERT_TRUE(waitFor([] { return part<QComboBox>("theCbCameras") != nullptr; }));
    auto* cameras = part<QComboBox>("theCbCameras");
    auto* stages = part<QComboBox>("theCbStages");
    auto* focus = part<QComboBox>("theCbZAxis");
    ASSERT_TRUE(choose(cameras, QStringLiteral("DS-Fi2"))) << entries(cameras).join(", ").toStdString();
    ASSERT_TRUE(choose(stages, QStringLiteral("XY"))) << entries(stages).join(", ").toStdString();
    ASSERT_TRUE(choose(focus, QStringLiteral("Z"))) << entries(focus).join(", ").toStdString();

    // A calibration: a new one, a line drawn across the image and its length typed in micrometres.
    auto* calibration = window().findChild<SfGuiCalibrationTool*>();
    ASSERT_NE(calibration, nullptr);
    calibration->theTbNew->click();
    calibration->theTbDrawCalibr->click();
    bool calibrated = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<SfGuiCalibrator*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->theLeLength->setText(QStringLiteral("100"));
        dialog->theCbUnit->setCurrentText(QStringLiteral("µm"));
        calibrated = true;
        dialog->thePbOk->click();
    });
    drag({50, 50}, {250, 50});
    ASSERT_TRUE(calibrated);
    ASSERT_EQ(kernel->getCalibrations().value(kernel->getCurrentCalibName()).theUnit, QStringLiteral("µm"));

    // The objects, each with its own tool.
    QToolButton* distance = toolButton(QStringLiteral("Distance tool"));
    QToolButton* ellipse = toolButton(QStringLiteral("Ellipse tool"));
    QToolButton* counter = toolButton(QStringLiteral("Counter tool"));
    QToolButton* region = toolButton(QStringLiteral("Pen tool"));
    ASSERT_TRUE(distance && ellipse && counter && region);
    distance->click();
    drag({60, 200}, {200, 240});
    ellipse->click();
    drag({250, 100}, {320, 160});
    counter->click();
    for (const QPointF at : {QPointF(100, 300), QPointF(130, 310), QPointF(160, 290)})
        stroke({at});
    region->click();
    stroke({{350, 250}, {420, 250}, {440, 320}, {380, 360}, {340, 320}, {351, 252}});
    for (const int type : {kDistanceType, kEllipseType, kCounterType, kRegionType})
        ASSERT_FALSE(kernel->getObjectsOfType(type).isEmpty()) << type;

    // The scan: 2 x 2 positions, no focus slices, no exposures, no shutter.
    auto* tabs = part<QTabWidget>("theTabs");
    auto* xy = part<QGroupBox>("theBgXY");
    auto* run = part<QPushButton>("thePbRun");
    ASSERT_TRUE(tabs && xy && run);
    QWidget* scanPage = xy;
    while (scanPage && tabs->indexOf(scanPage) < 0)
        scanPage = scanPage->parentWidget();
    ASSERT_NE(scanPage, nullptr);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                      tabs->tabBar()->tabRect(tabs->indexOf(scanPage)).center());
    ASSERT_EQ(tabs->currentWidget(), scanPage);
    xy->setChecked(true);
    for (const char* group : {"theBgZ", "theBgExp", "theBgActiveShutter"})
        part<QGroupBox>(group)->setChecked(false);
    part<QSpinBox>("theSbRows")->setValue(2);
    part<QSpinBox>("theSbCols")->setValue(2);
    ASSERT_TRUE(run->isEnabled());
    prompt().clear();
    QTest::mouseClick(run, Qt::LeftButton);
    ASSERT_EQ(kernel->getMediaInfo().getMediaName(), QStringLiteral("Scanned mosaic"));
    for (const int type : {kDistanceType, kEllipseType, kCounterType, kRegionType})
        EXPECT_TRUE(kernel->getObjectsOfType(type).isEmpty()) << type;
    ASSERT_TRUE(waitFor([&] { return run->text() == QStringLiteral("Run"); }, 120000));
    EXPECT_EQ(prompt().asked(), QStringList());
    // Every quarter of the mosaic holds a picture: none is left as white as the mosaic began.
    const VnImage* mosaic = kernel->getImage();
    ASSERT_TRUE(mosaic && !mosaic->isNull());
    EXPECT_EQ(kernel->getMediaInfo().getMediaName(), QStringLiteral("Scanned mosaic"));
    const int halfWidth = mosaic->getWidth() / 2, halfHeight = mosaic->getHeight() / 2;
    for (const QPoint quarter : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
        int coloured = 0;
        for (int y = quarter.y() * halfHeight; y < (quarter.y() + 1) * halfHeight; ++y) {
            const uchar* row = mosaic->getData() + qsizetype(y) * mosaic->getStep();
            for (int x = quarter.x() * halfWidth * 3; x < (quarter.x() + 1) * halfWidth * 3; ++x)
                coloured += row[x] != 255;
        }
        EXPECT_GT(coloured, 0) << quarter.x() << "," << quarter.y();
    }
}
} // namespace
