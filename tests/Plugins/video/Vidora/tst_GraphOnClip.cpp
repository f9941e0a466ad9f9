// The animation graph in the program's setting: a real clip played by the clip player panel on the
// document, ellipses of the ellipse tool animated over it, and the graph on its own control.

#include "DocumentFixture.h"
#include "PlayerTestSupport.h"
#include "SfGuiMovieControl.h"
#include "ViewTestSupport.h"
#include "VnAxContainer.h"
#include "VnClipClock.h"
#include "VnGuiPlot.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnMovieDShow.h"
#include "VnPlotMarker.h"
#include "VnPlotix.h"
#include "VnSFKernelCommands.h"
#include "VnScManipElipse.h"

#include <QChart>
#include <QElapsedTimer>
#include <QToolBar>

#include <functional>
#include <memory>

namespace {

constexpr int kEllipse = VnScManipElipse::EllipseObjectType;

// The kernel registers an object type once per process: one ellipse tool serves every test.
struct EllipseToolHolder
{
    EllipseToolHolder() { theTool.initManipulator(&theBar); }
    QToolBar theBar;
    VnScManipElipse theTool;
};

std::unique_ptr<EllipseToolHolder> theHolder;

class HolderEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { theHolder.reset(); }
};

const ::testing::Environment* const theEnvironment = ::testing::AddGlobalTestEnvironment(new HolderEnvironment);

VnScManipElipse* ellipseTool()
{
    if (!theHolder)
        theHolder = std::make_unique<EllipseToolHolder>();
    return &theHolder->theTool;
}

class GraphOnClipTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        ellipseTool()->setUndoStack(&theStack);
        ellipseTool()->setScEditor(theView);
        thePanel = std::make_unique<SfGuiMovieControl>(nullptr, theWindow.get(), &theMovie, theClock);
        thePanel->connectToKernel(&theStack);
        thePanel->setScEditor(theView);
        thePanel->show();

        VnAxContainer::setControlFactory(nullptr);
        theGraph = std::make_unique<VnGuiPlot>();
        ASSERT_TRUE(theGraph->isControlReady());
        theGraph->attachToView(theView, &theStack);
        center()->emitSignalManipulatorsLoaded();
        theGraph->resize(640, 480);
        theGraph->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(theGraph.get()));

        bool handled = false;
        VnAppError error;
        center()->emitSignalMediaLoadRequest(PlayerTest::clip("intra.avi"), true, handled, error);
        ASSERT_TRUE(handled);
        ASSERT_TRUE(waitUntil([] { return shownFrame() == 0; })) << "the clip's first frame never arrived";
    }

    void TearDown() override
    {
        theGraph.reset();
        thePanel.reset();
        theMovie.deactivateMovie();
        ellipseTool()->setScEditor(nullptr);
        ellipseTool()->setUndoStack(nullptr);
        theStack.clear();
        DocumentTest::TearDown();
    }

    // The frame the kernel's main image shows (-1: none that a clip frame names).
    static int shownFrame()
    {
        const VnImage* image = kd()->getImage();
        return image ? ClipFixtures::frameOf(*image) : -1;
    }

    // Processes events (the player decodes on its own thread) until aDone holds; false after 20 s.
    static bool waitUntil(const std::function<bool()>& aDone)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!aDone()) {
            if (elapsed.hasExpired(20000))
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // An animated ellipse whose centre is at aKeys' points on their frames.
    void addEllipse(int anIndex, const QColor& aColor, const QList<QPair<qint64, QPoint>>& aKeys)
    {
        const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kEllipse);
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", aColor);
        d->setValue(v, "dispv", QString());
        d->setValue(v, "pos", aKeys.first().second);
        d->setValue(v, "ep", QPoint(6, 0));
        d->setValue(v, "h", 4.0);
        d->setValue(v, "sh", 0);
        theStack.push(new CmdCreateObject(kEllipse, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
        theStack.push(new CmdSwitchAnimation(kEllipse, anIndex, true));
        for (const auto& key : aKeys)
            setPosition(anIndex, key.first, key.second);
    }

    void setPosition(int anIndex, qint64 aFrame, const QPoint& aPos)
    {
        const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kEllipse);
        VnParamKeyframeVector values = d->createKeyframeVector();
        d->setKeyframe(values, "pos", aFrame, aPos);
        theStack.push(new CmdChangeObject(kEllipse, anIndex, values, false));
    }

    void chooseTab(const QString& aName)
    {
        for (int i = 0; i < theGraph->theTabPlots->count(); ++i) {
            if (theGraph->theTabPlots->tabText(i) == aName) {
                theGraph->theTabPlots->setCurrentIndex(i);
                return;
            }
        }
        ADD_FAILURE() << "no tab " << aName.toStdString();
    }

    VnPlotix* plot() const { return static_cast<VnPlotix*>(theGraph->getControl()->control()); }
    QPoint at(double anX, double aY) const { return plot()->toMouseArea(QPointF(anX, aY)).toPoint(); }

    VnMovieDShow theMovie{VnClipClock::createUnpaced()};
    std::shared_ptr<ViewTest::ManualClock> theClock = std::make_shared<ViewTest::ManualClock>();
    std::unique_ptr<SfGuiMovieControl> thePanel;
    std::unique_ptr<VnGuiPlot> theGraph;
};

} // namespace

TEST_F(GraphOnClipTest, DraggingTheFrameMarkerMovesTheClip)
{
    // The clip's 20 frames in frames: a frame is wide enough to aim at.
    ASSERT_DOUBLE_EQ(theGraph->getXMax(), 20.0);
    VnPlotMarker* frameMarker = theGraph->getMarkers().at(1);
    ASSERT_DOUBLE_EQ(frameMarker->getX(), 0.0);
    QCoreApplication::processEvents();

    // Halfway up the graph, away from the value marker on the axis.
    const double y = theGraph->getYMax() / 2.0;
    QWidget* area = plot()->mouseArea();
    // (the load may have recorded its first frame)
    const int before = theStack.count();
    QTest::mousePress(area, Qt::LeftButton, {}, at(0.0, y));
    ASSERT_TRUE(frameMarker->isDragging());
    QTest::mouseMove(area, at(7.1, y));
    QTest::mouseRelease(area, Qt::LeftButton, {}, at(7.1, y));
    EXPECT_FALSE(frameMarker->isDragging());

    ASSERT_TRUE(waitUntil([] { return shownFrame() == 7; })) << "the clip shows frame " << shownFrame();
    EXPECT_EQ(kd()->getCurrentFrame(), 7u);
    EXPECT_DOUBLE_EQ(frameMarker->getX(), 7.0);
    EXPECT_EQ(theGraph->theLeX->text(), "7");
    // One change on the stack, and undoing it takes the clip back to its start.
    ASSERT_EQ(theStack.count(), before + 1);
    theStack.undo();
    ASSERT_TRUE(waitUntil([] { return shownFrame() == 0; })) << "the clip shows frame " << shownFrame();
    EXPECT_DOUBLE_EQ(frameMarker->getX(), 0.0);
}

TEST_F(GraphOnClipTest, ChangingAnEllipseRedrawsItsSeries)
{
    addEllipse(1, Qt::red, {{0, QPoint(10, 10)}, {10, QPoint(13, 14)}, {19, QPoint(10, 10)}});
    addEllipse(2, Qt::blue, {{0, QPoint(30, 20)}, {19, QPoint(30, 32)}});
    chooseTab("Position");
    ASSERT_EQ(theGraph->getSeries().size(), 2);
    // The distance from the first key frame's position, in pixels without a calibration.
    EXPECT_EQ(plot()->seriesPoints(0), QList<QPointF>({{0, 0}, {10, 5}, {19, 0}}));
    EXPECT_EQ(plot()->seriesPoints(1), QList<QPointF>({{0, 0}, {19, 12}}));
    EXPECT_EQ(plot()->seriesColor(1), QColor(Qt::blue));

    // A key frame added to the first ellipse redraws its series only.
    const QList<QPointF> second = plot()->seriesPoints(1);
    setPosition(1, 5, QPoint(10, 18));
    EXPECT_EQ(plot()->seriesPoints(0), QList<QPointF>({{0, 0}, {5, 8}, {10, 5}, {19, 0}}));
    EXPECT_EQ(plot()->seriesPoints(1), second);
    plot()->flushPoints();
    EXPECT_EQ(plot()->chart()->series().size(), 2);

    // Undone, the series follows back.
    theStack.undo();
    EXPECT_EQ(plot()->seriesPoints(0), QList<QPointF>({{0, 0}, {10, 5}, {19, 0}}));
}
