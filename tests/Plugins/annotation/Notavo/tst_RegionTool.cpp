// The region tool through the view: pen clicks make one undoable region, outlines continue from
// either end or start afresh, Delete takes nodes or the region, and a region deleted under the tool
// is forgotten before anything touches it.
#include "KernelFixtures.h"
#include "ViewTestSupport.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScManipRegion.h"
#include "VnScRegion.h"

#include <QGraphicsLineItem>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

namespace {

constexpr int kRegionType = VnScManipRegion::RegionObjectType;

VnSFKernelData* regionKd()
{
    return VnSFKernelData::getInstance();
}

class TestRegionTool : public VnScManipRegion
{
public:
    using VnScManipRegion::VnScManipRegion;
    QMap<int, VnScObject*>& items() { return theScObjects; }
    VnScRegion* item(int anIndex) const { return dynamic_cast<VnScRegion*>(theScObjects.value(anIndex, nullptr)); }
};

// One region tool per process: the kernel registers a type once.
struct RegionBench
{
    RegionBench()
    {
        ViewTest::registerTypes();
        KernelFixtures::resetKernel();
        view.setFrameStyle(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setMaximumAllowedSize(QSize(640, 480));
        view.setCanvas(&canvas);
        view.setUndoStack(&stack);
        view.resize(640, 480);
        pointer.setUndoStack(&stack);
        pointer.setScEditor(&view);
        tool.initManipulator(&bar);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    ~RegionBench()
    {
        stack.clear();
        view.setMouseGrabber(nullptr, false);
        for (VnScObject* item : tool.items())
            delete item;
        tool.items().clear();
    }
    void reset()
    {
        stack.clear();
        view.setMouseGrabber(nullptr, false);
        view.setCurrentTrack(nullptr, false);
        view.clearSelection();
        tool.setRubberBand(false, QPoint());
        for (VnScObject* item : tool.items())
            delete item;
        tool.items().clear();
        KernelFixtures::resetKernel();
        regionKd()->setImage(new VnImage(640, 480, 3));
        regionKd()->setCurrentZoom(1.0);
        view.setWorldMatrix(QTransform());
        view.setContentsPos(0, 0);
        VnScManipulator::theLastUsedValueName.clear();
        VnAppSettings::theGridColor = QColor(10, 200, 30);
        tool.getToolButton()->click();
    }

    MyQCanvas canvas{640, 480};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    ViewTest::TestPointerTool pointer{&bar};
    TestRegionTool tool{nullptr};
};

std::unique_ptr<RegionBench> theRegionBench;

class RegionBenchEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { theRegionBench.reset(); }
};

const ::testing::Environment* const theRegionEnvironment =
    ::testing::AddGlobalTestEnvironment(new RegionBenchEnvironment);

RegionBench& regionBench()
{
    if (!theRegionBench)
        theRegionBench = std::make_unique<RegionBench>();
    return *theRegionBench;
}

class RegionTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        b.reset();
        ASSERT_EQ(b.view.getManipulator(), &tool);
    }
    void click(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier,
               Qt::MouseButton aButton = Qt::LeftButton)
    {
        QTest::mousePress(b.view.viewport(), aButton, aModifiers, aPoint);
        QTest::mouseRelease(b.view.viewport(), aButton, aModifiers, aPoint);
    }
    void key(Qt::Key aKey)
    {
        QKeyEvent release(QEvent::KeyRelease, aKey, Qt::NoModifier);
        tool.keyReleaseEvent(&release);
    }
    QVariant value(int anIndex, const char* aName) const
    {
        const VnKernelObjectData* data = regionKd()->getObject(kRegionType, anIndex);
        const VnKernelObjectDataDescr* d = regionKd()->getDataDescriptor(kRegionType);
        if (!data || !d)
            return QVariant();
        return d->getValue(data->getKeyframesAt(0), QString::fromLatin1(aName));
    }
    // The stored anchors in image points.
    QPolygon storedAnchors(int anIndex) const
    {
        const QPoint pos = value(anIndex, "pos").toPoint();
        const QPolygon pts = value(anIndex, "pts").value<QPolygon>();
        QPolygon anchors;
        for (qsizetype i = 1; i < pts.size(); i += 3)
            anchors << pts[i] + pos;
        return anchors;
    }

    RegionBench& b = regionBench();
    TestRegionTool& tool = b.tool;
};

} // namespace

TEST_F(RegionTool, PenClicksMakeOneUndoableRegionStoredUnderTheRegionOrigin)
{
    regionKd()->getImage()->setQRoi(QRect(200, 100, 300, 200));
    click(QPoint(10, 20));
    ASSERT_EQ(tool.items().size(), 1);
    EXPECT_EQ(b.stack.count(), 1);
    EXPECT_EQ(b.stack.text(0), "Create object");
    ASSERT_NE(regionKd()->getObject(kRegionType, 1), nullptr);
    EXPECT_EQ(value(1, "pos").toPoint(), QPoint(210, 120)) << "one node: its anchor";
    EXPECT_EQ(value(1, "pts").value<QPolygon>(), QPolygon(3));
    EXPECT_EQ(value(1, "nst").toByteArray(), QByteArray::fromHex("ff0002"));
    EXPECT_FALSE(value(1, "cl").toBool());

    click(QPoint(50, 20));
    click(QPoint(50, 60));
    EXPECT_EQ(tool.items().size(), 1) << "clicks add nodes to the region being drawn";
    EXPECT_EQ(storedAnchors(1), QPolygon({QPoint(210, 120), QPoint(250, 120), QPoint(250, 160)}));
    EXPECT_EQ(value(1, "nst").toByteArray().size(), 9);

    // A click on the first node closes the outline; the next click starts another region.
    click(QPoint(11, 21));
    EXPECT_TRUE(value(1, "cl").toBool());
    EXPECT_TRUE(tool.isOutlineFinished());
    click(QPoint(300, 100));
    EXPECT_EQ(tool.items().size(), 2);
    EXPECT_NE(tool.item(2), nullptr);

    // Undo takes the second region away whole; redo brings it back current, its nodes unselected.
    b.stack.undo();
    EXPECT_EQ(tool.item(2), nullptr);
    b.stack.redo();
    ASSERT_NE(tool.item(2), nullptr);
    EXPECT_EQ(b.view.getCurrentTrack(), tool.item(2));
    EXPECT_TRUE(tool.item(2)->getSelectedNodes().isEmpty());
}

TEST_F(RegionTool, OutlinesContinueFromEitherEndAndAltStartsThemAfresh)
{
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    click(QPoint(200, 200));
    // Toggling the pen ends the drawing; the region stays current.
    tool.getToolButton()->toggled(true);
    ASSERT_TRUE(tool.isOutlineFinished());
    ASSERT_EQ(b.view.getCurrentTrack(), tool.item(1));

    // On the first node: new nodes go before it.
    click(QPoint(100, 100));
    click(QPoint(100, 200));
    EXPECT_EQ(storedAnchors(1).first(), QPoint(100, 200));
    EXPECT_EQ(storedAnchors(1).size(), 4);
    tool.getToolButton()->toggled(true);

    // On the last node: after it.
    click(QPoint(200, 200));
    click(QPoint(250, 250));
    EXPECT_EQ(storedAnchors(1).last(), QPoint(250, 250));
    EXPECT_EQ(storedAnchors(1).size(), 5);
    tool.getToolButton()->toggled(true);

    // Alt anywhere: the region starts again at the click, with its index.
    click(QPoint(400, 300), Qt::AltModifier);
    EXPECT_EQ(tool.items().size(), 1);
    EXPECT_EQ(storedAnchors(1), QPolygon({QPoint(400, 300)}));
}

TEST_F(RegionTool, DeleteTakesTheSelectedNodesOrTheWholeRegion)
{
    struct Case
    {
        const char* theWhat;
        QList<int> theSelected;
        int theNodesLeft; // -1: the region is gone
    };
    const Case cases[] = {
        {"some nodes", {1}, 2},
        {"every node", {0, 1, 2}, -1},
        {"no node", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhat);
        b.reset();
        click(QPoint(100, 100));
        click(QPoint(200, 100));
        click(QPoint(200, 200));
        VnScRegion* region = tool.item(1);
        ASSERT_NE(region, nullptr);
        region->unselectNodesExcept(-1);
        for (int k : c.theSelected)
            region->setNodeSelected(k, true);
        key(Qt::Key_Delete);
        if (c.theNodesLeft < 0) {
            EXPECT_EQ(tool.item(1), nullptr);
            EXPECT_EQ(regionKd()->getObject(kRegionType, 1), nullptr);
        } else {
            ASSERT_NE(tool.item(1), nullptr);
            EXPECT_EQ(storedAnchors(1).size(), c.theNodesLeft);
        }
    }
}

TEST_F(RegionTool, ARegionRemovedWhileDrawnIsForgottenBeforeTheNextEvent)
{
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    ASSERT_FALSE(tool.isOutlineFinished());
    // Undo of the creation while the outline grows: the region is deleted under the tool.
    while (b.stack.canUndo())
        b.stack.undo();
    ASSERT_TRUE(tool.items().isEmpty());
    QTest::mouseMove(b.view.viewport(), QPoint(150, 150));
    EXPECT_EQ(tool.currentRegion(), nullptr);
    EXPECT_TRUE(tool.isOutlineFinished());
    EXPECT_EQ(b.view.getMouseGrabber(), nullptr);
    // The next click starts a new region.
    click(QPoint(300, 300));
    EXPECT_EQ(tool.items().size(), 1);
}
