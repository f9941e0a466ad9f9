// A clip as a user works on it: opened through "Load Image", played and stepped in the clip player,
// an ellipse key-framed at three frames (the object's menu "Animations" > "On", then the ellipse
// dragged at frames chosen in the player), its path and its graph, the graph's export, and a
// second ellipse tracked over a white disc through a thresholding chain.
#include "WholeProgram.h"

#include "ClipFixtures.h"
#include "SfGuiMainWindow.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnKernelTypes.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScNodeOutline.h"

#include <QChartView>
#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBox>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace WholeProgram;

constexpr int kEllipseType = 1104;
constexpr int kFrames = 100;

// A white disc crosses the clip below its middle, 2 pixels a frame, for the tracking run.
ClipFixtures::Clip theClip = [] {
    ClipFixtures::Clip clip;
    clip.theCodec = "mjpeg";
    clip.theWidth = 320;
    clip.theHeight = 240;
    clip.theFrames = kFrames;
    clip.theShape = ClipFixtures::Shape::Disc;
    clip.theShapeCentre = QPoint(40, 190);
    clip.theShapeRadius = 10;
    return clip;
}();

VnSFKernelData* kernel()
{
    return VnSFKernelData::getInstance();
}

// The frame the document shows, read from its picture (-1: none a clip frame names).
int shownFrame()
{
    const VnImage* image = kernel()->getImage();
    return image ? ClipFixtures::frameOf(*image) : -1;
}

QToolButton* playerButton(const char* aName)
{
    return window().findChild<QToolButton*>(QLatin1String(aName));
}

// The player goes to a frame as a user takes it there: its end and start buttons, else the frame
// typed into its box.
void goToFrame(int aFrame)
{
    if (aFrame == kFrames - 1)
        playerButton("theTBEnd")->click();
    else if (aFrame == 0)
        playerButton("theTBStart")->click();
    else
        window().findChild<QSpinBox*>(QStringLiteral("theSbFrame"))->setValue(aFrame);
    ASSERT_TRUE(waitFor([aFrame] { return kernel()->getCurrentFrame() == unsigned(aFrame); }))
        << aFrame << " " << kernel()->getCurrentFrame();
}

QPoint positionAt(const VnKernelObjectData* anObject, qint64 aFrame)
{
    const VnKernelObjectDataDescr* descr = kernel()->getDataDescriptor(kEllipseType);
    return descr->getValue(anObject->getKeyframesAt(aFrame), QStringLiteral("pos")).toPoint();
}

// A control of the animation graph, by name (the graph is the clip plug-in's own).
template <typename Control> Control* onGraph(const char* aName)
{
    QDockWidget* graphDock = dock(QStringLiteral("Animation graph"));
    return graphDock ? graphDock->findChild<Control*>(QLatin1String(aName)) : nullptr;
}

// The curves the graph draws.
QList<QLineSeries*> curves()
{
    QList<QLineSeries*> shown;
    QDockWidget* graphDock = dock(QStringLiteral("Animation graph"));
    auto* view = graphDock ? graphDock->findChild<QChartView*>() : nullptr;
    if (!view)
        return shown;
    for (QAbstractSeries* series : view->chart()->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(series); line && line->isVisible())
            shown << line;
    }
    return shown;
}

TEST(WholeProgramClip, OpensPlaysAndSteps)
{
    const QString path = newFolder() + QStringLiteral("/cell.avi");
    ASSERT_EQ(ClipFixtures::write(path, theClip), QString());
    prompt().theFiles << path;
    ASSERT_TRUE(trigger({"File", "Load Image"}));
    ASSERT_TRUE(waitFor([] { return kernel()->getMediaInfo().getFrameCount() == kFrames && shownFrame() == 0; }));
    EXPECT_EQ(kernel()->getCurrentImageSize(), QSize(320, 240));

    // Played, the clip moves on by itself until Stop.
    playerButton("theTBPlay")->click();
    ASSERT_TRUE(waitFor([] { return shownFrame() >= 5; })) << shownFrame();
    playerButton("theTBStop")->click();
    ASSERT_TRUE(waitFor([] { return int(kernel()->getCurrentFrame()) == shownFrame(); }));
    const int stopped = shownFrame();
    ASSERT_LT(stopped, kFrames - 1);
    // A few frames' time later it still stands there.
    QTest::qWait(200);
    EXPECT_EQ(shownFrame(), stopped);
    EXPECT_EQ(int(kernel()->getCurrentFrame()), stopped);

    // Stepped: one frame on, one back, and the picture follows.
    playerButton("theTBStart")->click();
    ASSERT_TRUE(waitFor([] { return shownFrame() == 0; }));
    for (const auto& step : {std::pair{"theTBStepFwd", 1}, {"theTBStepFwd", 2}, {"theTBStepBack", 1}}) {
        const char* button = step.first;
        const int frame = step.second;
        playerButton(button)->click();
        EXPECT_TRUE(waitFor([frame] {
            return shownFrame() == frame && kernel()->getCurrentFrame() == unsigned(frame);
        })) << button
            << " to " << frame << ": " << shownFrame();
    }
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

// The ellipse's key frames: where it was dragged to at frames 99, 0 and 50.
const QList<std::pair<int, QPoint>> theKeys = {{0, {100, 130}}, {50, {130, 155}}, {99, {160, 120}}};

TEST(WholeProgramClip, ThreeMovesAtThreeFramesGiveThreePositionKeyFrames)
{
    ASSERT_NO_FATAL_FAILURE(goToFrame(0));
    QToolButton* ellipseTool = annotationTool(QStringLiteral("Ellipse tool"));
    ASSERT_NE(ellipseTool, nullptr);
    ellipseTool->click();
    // Centred on the press horizontally, reaching the pointer on one side: 80 x 40 pixels.
    dragOnImage({120, 100}, {160, 140});
    ASSERT_EQ(kernel()->getObjectsOfType(kEllipseType).size(), 1);
    VnKernelObjectData* ellipse = kernel()->getObjectsOfType(kEllipseType).first();
    ASSERT_EQ(positionAt(ellipse, 0), QPoint(120, 120));

    QToolButton* pointer = annotationTool(QStringLiteral("Object manipulation tool"));
    ASSERT_NE(pointer, nullptr);
    pointer->click();
    prompt().theMenus << [](QMenu* aMenu) { return menuItem(aMenu, {"Animations", "On"}); };
    menuOnImage({132, 126});
    ASSERT_TRUE(ellipse->isAnimated()) << prompt().asked().join("\n").toStdString();

    // Before its first key frame an object stands where that key frame puts it; between two it
    // moves along the line joining them. It is taken off its centre, its axes and its path: a press
    // where objects overlap takes the one below the current object, the path's nodes and lines run
    // through the centre, and the axes' ends are handles that reshape it.
    const QList<std::pair<int, QPoint>> moves = {{99, {40, 0}}, {0, {-20, 10}}, {50, {0, 30}}};
    for (const auto& [frame, by] : moves) {
        SCOPED_TRACE(frame);
        ASSERT_NO_FATAL_FAILURE(goToFrame(frame));
        const QPoint at = positionAt(ellipse, frame) + QPoint(12, 6);
        dragOnImage(at, at + by);
    }
    EXPECT_EQ(kernel()->getObjectsOfType(kEllipseType).size(), 1);
    ASSERT_EQ(ellipse->getKeyframedFrames(), (QList<qint64>{0, 50, 99}));
    for (const auto& [frame, position] : theKeys)
        EXPECT_EQ(positionAt(ellipse, frame), position) << frame;
}

TEST(WholeProgramClip, ThePathShowsTheKeyFramedPositions)
{
    QList<VnScNodeOutline*> paths;
    for (QGraphicsItem* item : window().getScEditor()->scene()->items()) {
        if (item->type() == VnKernelTypeIds::AnimationPath && item->isVisible())
            paths << static_cast<VnScNodeOutline*>(item);
    }
    ASSERT_EQ(paths.size(), 1);
    QList<QPoint> nodes;
    for (int i = 0; i < paths.first()->nodeCount(); ++i)
        nodes << paths.first()->getNode(i).anchor();
    QList<QPoint> expected;
    for (const auto& key : theKeys)
        expected << key.second;
    EXPECT_EQ(nodes, expected);
}

TEST(WholeProgramClip, TheGraphsPositionCurvePassesThroughTheKeyFrames)
{
    QDockWidget* graphDock = dock(QStringLiteral("Animation graph"));
    ASSERT_NE(graphDock, nullptr);
    if (!graphDock->isVisible())
        ASSERT_TRUE(trigger({"View", "Windows", "Animation graph"}));
    ASSERT_TRUE(waitFor([graphDock] { return graphDock->isVisible(); }));
    auto* tabWidget = onGraph<QTabWidget>("theTabPlots");
    ASSERT_NE(tabWidget, nullptr);
    QTabBar* tabs = tabWidget->tabBar();
    int position = -1;
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == QLatin1String("Position"))
            position = i;
    }
    ASSERT_GE(position, 0);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(position).center());
    ASSERT_EQ(tabWidget->currentIndex(), position);

    // One curve, the ellipse's: its distance from where its first key frame puts it, in pixels
    // (the clip has no calibration), at each key frame.
    ASSERT_TRUE(waitFor([] { return curves().size() == 1 && curves().first()->count() == theKeys.size(); }))
        << curves().size();
    const QList<QPointF> points = curves().first()->points();
    for (int i = 0; i < theKeys.size(); ++i) {
        const QPoint from = theKeys.at(i).second - theKeys.first().second;
        EXPECT_DOUBLE_EQ(points.at(i).x(), theKeys.at(i).first);
        EXPECT_NEAR(points.at(i).y(), std::hypot(from.x(), from.y()), 0.01) << theKeys.at(i).first;
    }
}

TEST(WholeProgramClip, TheGraphIsExportedAsTextAndPicture)
{
    auto* saveText = onGraph<QToolButton>("theTbSaveTxt");
    auto* savePicture = onGraph<QToolButton>("theTbSaveJpg");
    ASSERT_NE(saveText, nullptr);
    ASSERT_NE(savePicture, nullptr);
    const QString folder = newFolder();
    prompt().clear();
    prompt().theFiles << folder + QStringLiteral("/path.txt") << folder + QStringLiteral("/path.jpg");
    QTest::mouseClick(saveText, Qt::LeftButton);
    QTest::mouseClick(savePicture, Qt::LeftButton);
    EXPECT_EQ(prompt().errorBoxes(), QStringList());

    QFile text(folder + QStringLiteral("/path.txt"));
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3 + theKeys.size()) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.at(0).startsWith(QStringLiteral("Media file:\t"))) << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("/cell.avi"))) << lines.at(0).toStdString();
    for (int i = 0; i < theKeys.size(); ++i) {
        const QStringList cells = lines.at(3 + i).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        ASSERT_EQ(cells.size(), 2) << lines.at(3 + i).toStdString();
        EXPECT_EQ(cells.at(0).toInt(), theKeys.at(i).first);
        const QPoint from = theKeys.at(i).second - theKeys.first().second;
        EXPECT_NEAR(cells.at(1).toDouble(), std::hypot(from.x(), from.y()), 0.01);
    }
    const QImage picture(folder + QStringLiteral("/path.jpg"));
    EXPECT_FALSE(picture.isNull());
}

TEST(WholeProgramClip, TrackingFollowsTheDiscThroughAThresholdChain)
{
    ASSERT_NO_FATAL_FAILURE(goToFrame(0));
    // The chain: the library's adaptive threshold, dragged onto it, makes the disc white.
    QTreeWidget* library = window().getFilterLibraryList();
    const QList<QTreeWidgetItem*> items = library->findItems(QStringLiteral("Adaptive Thresholding"), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    library->scrollToItem(items.first());
    QToolBox* chain = window().getFilterChainEditor();
    const QPoint press = library->visualItemRect(items.first()).center();
    {
        DropOn drop(chain->mapToGlobal(chain->rect().center()));
        QTest::mousePress(library->viewport(), Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseMove(library->viewport(), press + QPoint(30, 0));
        QTest::mouseRelease(library->viewport(), Qt::LeftButton, Qt::NoModifier, press + QPoint(30, 0));
    }
    ASSERT_EQ(kernel()->getImageFilterPipe()->getFilterCount(), 1);

    // A second ellipse on the disc, made current with the pointer while the tracking panel shows.
    const QPoint disc = ClipFixtures::shapeCentre(theClip, 0);
    annotationTool(QStringLiteral("Ellipse tool"))->click();
    dragOnImage(disc - QPoint(0, 10), disc + QPoint(10, 10));
    ASSERT_EQ(kernel()->getObjectsOfType(kEllipseType).size(), 2);
    ASSERT_TRUE(trigger({"Tools", "Tracking..."}));
    auto* panel = window().findChild<QWidget*>(QStringLiteral("Tracking widget"));
    ASSERT_NE(panel, nullptr);
    auto* start = panel->findChild<QPushButton*>(QStringLiteral("thePBStartTracking"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(waitFor([panel] { return panel->isVisible(); }));
    annotationTool(QStringLiteral("Object manipulation tool"))->click();
    clickOnImage(disc);
    ASSERT_TRUE(panel->isEnabled());

    // Ten frames are enough to see it follow.
    panel->findChild<QCheckBox*>(QStringLiteral("theChBTrackOnly"))->setChecked(true);
    panel->findChild<QSpinBox*>(QStringLiteral("theSBTrackFrames"))->setValue(10);
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(waitFor([start] { return start->isEnabled(); }));

    VnKernelObjectData* tracked = kernel()->getObjectsOfType(kEllipseType).last();
    const QList<qint64> frames = tracked->getKeyframedFrames();
    ASSERT_GE(frames.size(), 5) << frames.size();
    for (const qint64 frame : frames) {
        const QPoint at = positionAt(tracked, frame);
        const QPoint expected = ClipFixtures::shapeCentre(theClip, int(frame));
        EXPECT_LE((at - expected).manhattanLength(), 2) << "frame " << frame;
    }
    EXPECT_GE(frames.last(), 9);
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

} // namespace
