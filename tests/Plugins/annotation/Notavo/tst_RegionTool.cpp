// The region tool through the view: pen clicks make one undoable region, outlines continue from
// either end or start afresh, Delete takes nodes or the region, and a region deleted under the tool
// is forgotten before anything touches it.
#include "KernelFixtures.h"
#include "ViewTestSupport.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnMediaInfo.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScManipRegion.h"
#include "VnScRegion.h"

#include <QGraphicsLineItem>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

namespace {

// Every kernel lookup and command in these tests names a region by this object type together with
// a region index.
constexpr int kRegionType = VnScManipRegion::RegionObjectType;

// The kernel data is one shared instance. reset() replaces its image and state before each test,
// so nothing read through it carries over from one test to the next.
VnSFKernelData* regionKd()
{
    return VnSFKernelData::getInstance();
}

// Gives the tests the tool's protected map of scene objects, keyed by region index, so they can
// count regions, fetch one and delete them when the bench is cleared.
class TestRegionTool : public VnScManipRegion
{
public:
    using VnScManipRegion::VnScManipRegion;
    QMap<int, VnScObject*>& items() { return theScObjects; }
    // Yields nullptr both when no object holds anIndex and when the object there is not a
    // VnScRegion. The tests use this to check that a region is gone.
    VnScRegion* item(int anIndex) const { return dynamic_cast<VnScRegion*>(theScObjects.value(anIndex, nullptr)); }
};

// One region tool per process: the kernel registers a type once.
struct RegionBench
{
    // Builds the one view and tool that all tests share. With no frame and no scroll bars, the
    // viewport fills the whole 640 x 480 view, so a point given to QTest is the same view point
    // the tests compute with.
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
        // The pointer tool is wired to the same undo stack and view as the region tool.
        pointer.setUndoStack(&stack);
        pointer.setScEditor(&view);
        // The tool's buttons are made on the bench's toolbar here. reset() later clicks the tool
        // button to make the tool the view's manipulator.
        tool.initManipulator(&bar);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
        view.show();
        // QTest mouse events reach only a viewport that is shown, so the bench waits until the
        // window is exposed.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Tears down in the same order as reset(): first the undo stack and the grab, then the regions
    // the tool still holds. Their map is emptied so that no pointer to a deleted region stays in
    // it.
    ~RegionBench()
    {
        stack.clear();
        view.setMouseGrabber(nullptr, false);
        for (VnScObject* item : tool.items())
            delete item;
        tool.items().clear();
    }
    // Returns the shared bench to a fresh start for each test. Afterwards the image is 640 x 480
    // with three channels, at zoom 1, with an identity world matrix and contents at (0, 0). A
    // viewport point then maps to an image point by adding only the image's region-of-interest
    // corner.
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
        // With an empty last used value name, the next region is created without a value to
        // display.
        VnScManipulator::theLastUsedValueName.clear();
        // A known grid colour lets the tests compare a new region's colour with it.
        VnAppSettings::theGridColor = QColor(10, 200, 30);
        // The pencil's menu as it starts: neither "Smooth" nor "Auto Shape".
        const QList<QAction*> actions = tool.getPencilMenu()->actions();
        // The slot is called only for a checked item, since each call flips it. "Auto Shape" is
        // cleared while "Smooth" is still checked, because the menu test shows that turning
        // "Smooth" off leaves "Auto Shape" checked.
        if (actions[1]->isChecked())
            tool.slotMenuItemActivated(1);
        if (actions[0]->isChecked())
            tool.slotMenuItemActivated(0);
        // Clicking the pen's button makes the tool the view's manipulator in pen mode, which SetUp
        // asserts.
        tool.getToolButton()->click();
    }

    // Members are built in this order, so the canvas, toolbar and stack exist before the view and
    // tools that are given their addresses. The tool, declared last, is destroyed first.
    MyQCanvas canvas{640, 480};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    ViewTest::TestPointerTool pointer{&bar};
    TestRegionTool tool{nullptr};
};

// Created on first use by regionBench() and destroyed by the environment after the last test,
// while the test run is still going rather than at static destruction.
std::unique_ptr<RegionBench> theRegionBench;

class RegionBenchEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { theRegionBench.reset(); }
};

// Registering during static initialisation adds the environment before any test runs, and gtest
// takes ownership of it.
const ::testing::Environment* const theRegionEnvironment =
    ::testing::AddGlobalTestEnvironment(new RegionBenchEnvironment);

// Every fixture reaches the bench through here, so the first test to run creates it and all later
// tests reuse it.
RegionBench& regionBench()
{
    if (!theRegionBench)
        theRegionBench = std::make_unique<RegionBench>();
    return *theRegionBench;
}

class RegionTool : public ::testing::Test
{
protected:
    // reset() runs for every test. A failing ASSERT in SetUp skips the test body.
    void SetUp() override
    {
        b.reset();
        ASSERT_EQ(b.view.getManipulator(), &tool);
    }
    // Press and release at one point with no move between, so the pen places a node without
    // pulling out its control points. A drag does that, as the last pen test shows.
    void click(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier,
               Qt::MouseButton aButton = Qt::LeftButton)
    {
        QTest::mousePress(b.view.viewport(), aButton, aModifiers, aPoint);
        QTest::mouseRelease(b.view.viewport(), aButton, aModifiers, aPoint);
    }
    // Only a release goes to the tool, and it goes straight to it rather than through the view.
    // The tool acts on the release.
    void key(Qt::Key aKey)
    {
        QKeyEvent release(QEvent::KeyRelease, aKey, Qt::NoModifier);
        tool.keyReleaseEvent(&release);
    }
    // Reads one parameter of region anIndex from its keyframes at 0. A missing region or
    // descriptor gives an invalid QVariant, so reading a deleted region yields default values such
    // as QPoint(0, 0).
    QVariant value(int anIndex, const char* aName) const
    {
        const VnKernelObjectData* data = regionKd()->getObject(kRegionType, anIndex);
        const VnKernelObjectDataDescr* d = regionKd()->getDataDescriptor(kRegionType);
        if (!data || !d)
            return QVariant();
        return d->getValue(data->getKeyframesAt(0), QString::fromLatin1(aName));
    }
    // A stored region anIndex put in by a command: aPos and the points relative to it.
    void createRegion(int anIndex, const QPoint& aPos, const QPolygon& aPoints, const QByteArray& aStates, bool aClosed,
                      const QString& aValueName = QString())
    {
        // Fills every parameter a region needs. pts holds three points per node, relative to pos,
        // and nst holds the matching states.
        const VnKernelObjectDataDescr* d = regionKd()->getDataDescriptor(kRegionType);
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", QColor(Qt::red));
        d->setValue(v, "dispv", aValueName);
        d->setValue(v, "cl", aClosed);
        d->setValue(v, "pts", QVariant::fromValue(aPoints));
        d->setValue(v, "nst", aStates);
        d->setValue(v, "pos", aPos);
        // Pushing runs the command's redo at once, so the region is in the kernel when this
        // returns. The tests look for the tool's item right after.
        b.stack.push(new CmdCreateObject(kRegionType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
    }
    // The stored anchors in image points.
    QPolygon storedAnchors(int anIndex) const
    {
        const QPoint pos = value(anIndex, "pos").toPoint();
        const QPolygon pts = value(anIndex, "pts").value<QPolygon>();
        QPolygon anchors;
        // Starts at 1 and steps by 3 to take the middle point of each group of three, offset by
        // pos. A trailing partial group counts only if it reaches its middle point, so seven
        // points give anchors from indexes 1 and 4 only. For example, one pen node at (210, 120)
        // is stored as pos (210, 120) with three zero points, giving the anchor (210, 120).
        for (qsizetype i = 1; i < pts.size(); i += 3)
            anchors << pts[i] + pos;
        return anchors;
    }

    // Bound when the fixture is constructed, before SetUp, so the first test's fixture is what
    // creates the bench.
    RegionBench& b = regionBench();
    TestRegionTool& tool = b.tool;
};

} // namespace

TEST_F(RegionTool, PenClicksMakeOneUndoableRegionStoredUnderTheRegionOrigin)
{
    // With the region of interest's corner at (200, 100), the click at viewport (10, 20) is stored
    // at image point (210, 120).
    regionKd()->getImage()->setQRoi(QRect(200, 100, 300, 200));
    click(QPoint(10, 20));
    ASSERT_EQ(tool.items().size(), 1);
    EXPECT_EQ(b.stack.count(), 1);
    EXPECT_EQ(b.stack.text(0), "Create object");
    ASSERT_NE(regionKd()->getObject(kRegionType, 1), nullptr);
    EXPECT_EQ(value(1, "pos").toPoint(), QPoint(210, 120)) << "one node: its anchor";
    // A single node's three points all sit on pos.
    EXPECT_EQ(value(1, "pts").value<QPolygon>(), QPolygon(3));
    EXPECT_EQ(value(1, "nst").toByteArray(), QByteArray::fromHex("ff0002"));
    EXPECT_FALSE(value(1, "cl").toBool());

    click(QPoint(50, 20));
    click(QPoint(50, 60));
    EXPECT_EQ(tool.items().size(), 1) << "clicks add nodes to the region being drawn";
    EXPECT_EQ(storedAnchors(1), QPolygon({QPoint(210, 120), QPoint(250, 120), QPoint(250, 160)}));
    // Three nodes, with three state bytes each.
    EXPECT_EQ(value(1, "nst").toByteArray().size(), 9);

    // A click on the first node closes the outline; the next click starts another region.
    click(QPoint(11, 21));
    // The click at (11, 21) falls one pixel from the first node at (10, 20), which is near enough
    // to hit it.
    EXPECT_TRUE(value(1, "cl").toBool());
    EXPECT_TRUE(tool.isOutlineFinished());
    // The outline is finished, so this click creates region 2 instead of adding a node.
    click(QPoint(300, 100));
    EXPECT_EQ(tool.items().size(), 2);
    EXPECT_NE(tool.item(2), nullptr);

    // Undo takes the second region away whole; redo brings it back current, its nodes unselected.
    b.stack.undo();
    // Undo reverses the last command, which is the creation of region 2, and the tool drops its
    // item.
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
    // The previous click only picked the first node. This one adds (100, 200) before it, making
    // four anchors.
    click(QPoint(100, 200));
    EXPECT_EQ(storedAnchors(1).first(), QPoint(100, 200));
    EXPECT_EQ(storedAnchors(1).size(), 4);
    // Ends this continuation, so the next click hits a node again instead of adding one.
    tool.getToolButton()->toggled(true);

    // On the last node: after it.
    click(QPoint(200, 200));
    // The previous click hit the last node at (200, 200). This one appends (250, 250), making five
    // anchors.
    click(QPoint(250, 250));
    EXPECT_EQ(storedAnchors(1).last(), QPoint(250, 250));
    EXPECT_EQ(storedAnchors(1).size(), 5);
    tool.getToolButton()->toggled(true);

    // Alt anywhere: the region starts again at the click, with its index.
    click(QPoint(400, 300), Qt::AltModifier);
    // The region's item is replaced, not joined by a second one, so one item remains under index
    // 1, with a single anchor at the click.
    EXPECT_EQ(tool.items().size(), 1);
    EXPECT_EQ(storedAnchors(1), QPolygon({QPoint(400, 300)}));
}

TEST_F(RegionTool, DeleteTakesTheSelectedNodesOrTheWholeRegion)
{
    // Each case names which of the three nodes to select before Delete, and how many anchors
    // should remain.
    struct Case
    {
        const char* theWhat;
        QList<int> theSelected;
        int theNodesLeft; // -1: the region is gone
    };
    // Selecting no node deletes the whole region, just as selecting all three does.
    const Case cases[] = {
        {"some nodes", {1}, 2},
        {"every node", {0, 1, 2}, -1},
        {"no node", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhat);
        // The bench is shared, so every case starts from reset() and builds its own three-node
        // region.
        b.reset();
        click(QPoint(100, 100));
        click(QPoint(200, 100));
        click(QPoint(200, 200));
        VnScRegion* region = tool.item(1);
        ASSERT_NE(region, nullptr);
        // No node has index -1, so this leaves every node unselected before the case applies its
        // own selection.
        region->unselectNodesExcept(-1);
        for (int k : c.theSelected)
            region->setNodeSelected(k, true);
        key(Qt::Key_Delete);
        // When the region is gone, both the tool's item and the kernel object must be gone.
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
    // Two clicks leave the outline open, so the tool is still drawing region 1.
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    ASSERT_FALSE(tool.isOutlineFinished());
    // Undo of the creation while the outline grows: the region is deleted under the tool.
    while (b.stack.canUndo())
        b.stack.undo();
    ASSERT_TRUE(tool.items().isEmpty());
    // The move is the first event after the deletion. By then the tool must have dropped its
    // region, ended the outline and released the mouse grab.
    QTest::mouseMove(b.view.viewport(), QPoint(150, 150));
    EXPECT_EQ(tool.currentRegion(), nullptr);
    EXPECT_TRUE(tool.isOutlineFinished());
    EXPECT_EQ(b.view.getMouseGrabber(), nullptr);
    // The next click starts a new region.
    click(QPoint(300, 300));
    EXPECT_EQ(tool.items().size(), 1);
}

TEST_F(RegionTool, TheMenuChoosesThePencilAndAutoShapeOnlyCountsWithSmooth)
{
    QMenu* menu = tool.getPencilMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Smooth");
    EXPECT_EQ(actions[1]->text(), "Auto Shape");
    // The action data are the indexes that slotMenuItemActivated takes, which is how reset() uses
    // them.
    EXPECT_EQ(actions[0]->data().toInt(), 0);
    EXPECT_EQ(actions[1]->data().toInt(), 1);
    // "Auto Shape" starts disabled because "Smooth" is off.
    EXPECT_FALSE(actions[1]->isEnabled());
    ASSERT_FALSE(tool.isPencilMode());
    EXPECT_FALSE(tool.getCursor().pixmap().isNull());
    // The pen's cursor image is kept so the test can check that the pencil's cursor differs.
    const QImage penCursor = tool.getCursor().pixmap().toImage();

    // Choosing "Smooth" while the pen is active switches to the pencil.
    actions[0]->trigger();
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isEnabled());
    EXPECT_TRUE(tool.isPencilMode());
    EXPECT_TRUE(tool.getPencilButton()->isChecked());
    EXPECT_FALSE(tool.getToolButton()->isChecked());
    EXPECT_NE(tool.getCursor().pixmap().toImage(), penCursor);

    // With "Smooth" on, "Auto Shape" is enabled and can be checked.
    actions[1]->trigger();
    EXPECT_TRUE(actions[1]->isChecked());
    // Without "Smooth", "Auto Shape" keeps its check but cannot be chosen.
    actions[0]->trigger();
    EXPECT_FALSE(actions[1]->isEnabled());
    EXPECT_TRUE(actions[1]->isChecked());
    // Traced: "Auto Shape" is enabled by hand and triggered, which unchecks it. "Smooth" is then
    // turned on and off again, and "Auto Shape" stays unchecked.
    actions[1]->setEnabled(true);
    actions[1]->trigger();
    actions[0]->trigger();
    actions[0]->trigger();
    EXPECT_FALSE(actions[1]->isChecked());

    // The pen's button takes the pen back; the pencil's own button cannot be clicked off.
    tool.getPencilButton()->click();
    // Clicking the pencil's button while it is checked leaves it checked.
    EXPECT_TRUE(tool.getPencilButton()->isChecked());
    tool.getToolButton()->click();
    EXPECT_FALSE(tool.isPencilMode());
    EXPECT_FALSE(tool.getPencilButton()->isChecked());
}

TEST_F(RegionTool, ThePencilDrawsFreeHandPreviewsWithABandAndClosesOnARightClick)
{
    // Clicking the pencil's button switches to pencil mode without going through the menu.
    tool.getPencilButton()->click();
    ASSERT_TRUE(tool.isPencilMode());
    QWidget* viewport = b.view.viewport();
    // The press alone creates region 1, with one node at (100, 100).
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    VnScRegion* region = tool.item(1);
    ASSERT_NE(region, nullptr);
    // Points closer than 6 pixels to the end anchor add nothing.
    QTest::mouseMove(viewport, QPoint(104, 103));
    // (104, 103) lies 5 pixels from (100, 100), so no node is added.
    EXPECT_EQ(region->nodeCount(), 1);
    // (106, 100) is 6 pixels from the anchor at (100, 100), and each later point is 6 from the one
    // before. That adds three nodes, four in all.
    QTest::mouseMove(viewport, QPoint(106, 100));
    QTest::mouseMove(viewport, QPoint(112, 100));
    QTest::mouseMove(viewport, QPoint(118, 100));
    EXPECT_EQ(region->nodeCount(), 4);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(118, 100));

    // Between strokes the band previews the next segment, and the tool holds the grab.
    ASSERT_NE(tool.rubberBand(), nullptr);
    EXPECT_EQ(b.view.getMouseGrabber(), &tool);
    // nst carries three bytes per node, so its size divided by 3 counts the stored nodes.
    const int stored = int(value(1, "nst").toByteArray().size() / 3);
    EXPECT_EQ(stored, 4);
    struct Case
    {
        QPoint thePointer;
        Qt::KeyboardModifiers theModifiers;
        QPoint theEnd;
    };
    // The band runs from the last anchor at (118, 100), and Shift snaps it by the angle of dx, dy
    // from there. (150, 110) gives 32, 10, about 17 degrees, so the band runs across to (150,
    // 100). (119, 160) gives 1, 60, nearly vertical, so it runs down at x 118. (148, 140) gives
    // 30, 40, about 53 degrees, so y stays 140 and x becomes 118 + 40 = 158.
    const Case cases[] = {
        {QPoint(150, 130), Qt::NoModifier, QPoint(150, 130)},
        {QPoint(150, 110), Qt::ShiftModifier, QPoint(150, 100)}, // below 18 degrees: across
        {QPoint(119, 160), Qt::ShiftModifier, QPoint(118, 160)}, // above 72: down
        {QPoint(148, 140), Qt::ShiftModifier, QPoint(158, 140)}, // 45 to 72: onto the diagonal by x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theEnd.x());
        // QTest::mouseMove takes no modifiers. The real move places the pointer, and a hand-made
        // event carrying the case's modifiers then goes straight to the tool.
        QTest::mouseMove(viewport, c.thePointer);
        QMouseEvent move(QEvent::MouseMove, QPointF(c.thePointer), QPointF(c.thePointer), Qt::NoButton, Qt::NoButton,
                         c.theModifiers);
        tool.mouseMoveEvent(&move);
        ASSERT_NE(tool.rubberBand(), nullptr);
        EXPECT_EQ(tool.rubberBand()->line().p1().toPoint(), QPoint(118, 100));
        EXPECT_EQ(tool.rubberBand()->line().p2().toPoint(), c.theEnd);
    }

    // A right click closes the outline without a node; the band and the grab go.
    click(QPoint(300, 300), Qt::NoModifier, Qt::RightButton);
    EXPECT_TRUE(tool.isOutlineFinished());
    EXPECT_EQ(tool.rubberBand(), nullptr);
    EXPECT_EQ(b.view.getMouseGrabber(), nullptr);
    EXPECT_TRUE(value(1, "cl").toBool());
    // There are still 12 state bytes, four nodes, so the right click added none.
    EXPECT_EQ(value(1, "nst").toByteArray().size(), 12);
}

TEST_F(RegionTool, LeavingTheViewOrAnUndoEndsThePreview)
{
    tool.getPencilButton()->click();
    QWidget* viewport = b.view.viewport();
    // In pen mode too, the second click leaves a band previewing the next segment.
    click(QPoint(100, 100));
    click(QPoint(150, 100));
    ASSERT_NE(tool.rubberBand(), nullptr);

    // An undo while the band shows: band and grab go, the next press continues the outline.
    b.stack.undo();
    EXPECT_EQ(tool.rubberBand(), nullptr);
    EXPECT_EQ(b.view.getMouseGrabber(), nullptr);
    // The undo ends only the preview. The outline stays open, so the next click adds to region 1.
    EXPECT_FALSE(tool.isOutlineFinished());
    click(QPoint(150, 150));
    EXPECT_EQ(tool.items().size(), 1);
    ASSERT_NE(tool.item(1), nullptr);
    EXPECT_EQ(tool.item(1)->getNode(tool.item(1)->nodeCount() - 1).anchor(), QPoint(150, 150));

    // Leaving the view: the outline stays open and the drawing ends.
    QEvent leave(QEvent::Leave);
    // The leave event is sent straight to the tool.
    tool.mouseLeaveEvent(&leave);
    EXPECT_EQ(tool.rubberBand(), nullptr);
    EXPECT_EQ(b.view.getMouseGrabber(), nullptr);
    EXPECT_TRUE(tool.isOutlineFinished());
    EXPECT_FALSE(tool.item(1)->isClosed());
    (void)viewport;
}

TEST_F(RegionTool, StoredRecordsShowAsStoredEvenDamaged)
{
    // Open although its ends meet.
    createRegion(3, QPoint(100, 100),
                 QPolygon({QPoint(-20, 0), QPoint(-20, 0), QPoint(-20, 0), QPoint(20, 0), QPoint(20, 0), QPoint(20, 0),
                           QPoint(-20, 0), QPoint(-20, 0), QPoint(-20, 0)}),
                 QByteArray::fromHex("ff0001ff0001ff0001"), false);
    // Region 3 has three nodes whose first and last anchors both lie at (80, 100). It is stored
    // open, so it must show open.
    ASSERT_NE(tool.item(3), nullptr);
    EXPECT_FALSE(tool.item(3)->isClosed());
    // Node 1's anchor is pos (100, 100) plus its middle point (20, 0).
    EXPECT_EQ(tool.item(3)->getNode(1).anchor(), QPoint(120, 100));
    EXPECT_EQ(b.view.getCurrentTrack(), tool.item(3)) << "a region from the kernel becomes current";

    // A third of a node too many and states for another count: whole nodes, a state each.
    createRegion(4, QPoint(300, 300),
                 QPolygon({QPoint(0, 0), QPoint(0, 0), QPoint(0, 0), QPoint(30, 0), QPoint(30, 0), QPoint(30, 0),
                           QPoint(60, 60)}),
                 QByteArray::fromHex("ff0001ff"), true);
    // Region 4 has seven points (two whole nodes and one left over) and four state bytes. The tool
    // shows two nodes with one state each.
    VnScRegion* damaged = tool.item(4);
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->nodeCount(), 2);
    EXPECT_EQ(damaged->getNodeStates().size(), 2);
    // Drawing on from it and deleting its nodes are safe.
    click(QPoint(330, 300));
    // The first click hit the last node at (300, 300) + (30, 0), and this one appends a node. What
    // is written back is three whole nodes with nine state bytes.
    click(QPoint(360, 330));
    EXPECT_EQ(storedAnchors(4).size(), 3);
    EXPECT_EQ(value(4, "nst").toByteArray().size(), 9);
}

TEST_F(RegionTool, ARegionBroughtBackByUndoIsAsItWasHiddenAndWithItsValue)
{
    // Four corner nodes of a 40 x 30 rectangle, with three points each.
    const QPolygon square({QPoint(0, 0), QPoint(0, 0), QPoint(0, 0), QPoint(40, 0), QPoint(40, 0), QPoint(40, 0),
                           QPoint(40, 30), QPoint(40, 30), QPoint(40, 30), QPoint(0, 30), QPoint(0, 30),
                           QPoint(0, 30)});
    // One state byte per point, all zero, twelve in all. The region shows its "Length/Perim."
    // value.
    createRegion(1, QPoint(200, 200), square, QByteArray(int(square.size()), '\0'), true, "Length/Perim.");
    QStringList units;
    // The expected display is that value with two decimals, followed by its unit.
    const QVariant perimeter = tool.getValues({"Length/Perim."}, 1, units).value(0);
    ASSERT_TRUE(perimeter.isValid());
    const QString shown = QString::number(perimeter.toDouble(), 'f', 2) + units.value(0);
    EXPECT_EQ(tool.item(1)->getDisplayValue(), shown) << "a region from the kernel shows its value at once";

    // Hiding and then removing are two commands on the stack, and the two undos below reverse them
    // in turn.
    tool.showScObject(tool.item(1), false);
    ASSERT_FALSE(tool.item(1)->isVisible());
    tool.removeScObject(tool.item(1));
    ASSERT_EQ(tool.item(1), nullptr);

    b.stack.undo();
    ASSERT_NE(tool.item(1), nullptr);
    EXPECT_FALSE(tool.item(1)->isVisible());
    EXPECT_EQ(tool.item(1)->getDisplayValue(), shown);
    b.stack.undo();
    EXPECT_TRUE(tool.item(1)->isVisible());
}

TEST_F(RegionTool, ACameraResolutionChangeScalesTheStoredOutline)
{
    createRegion(
        1, QPoint(200, 100),
        QPolygon({QPoint(-10, 4), QPoint(-10, 5), QPoint(-10, 6), QPoint(11, -3), QPoint(11, -3), QPoint(11, -3)}),
        QByteArray::fromHex("ff0001ff0001"), false);
    // The stored position and points are scaled by the second size over the first, here one half
    // in each direction, so (200, 100) becomes (100, 50).
    tool.slotCurrentResChangedByCameraInKernel(QSize(1000, 800), QSize(500, 400));
    EXPECT_EQ(value(1, "pos").toPoint(), QPoint(100, 50));
    // Halves round up: -5 from -10, 3 from 5, -1 from -3 (-1.5 goes towards zero).
    EXPECT_EQ(value(1, "pts").value<QPolygon>(),
              QPolygon({QPoint(-5, 2), QPoint(-5, 3), QPoint(-5, 3), QPoint(6, -1), QPoint(6, -1), QPoint(6, -1)}));
}

TEST_F(RegionTool, ANodeCountChangePinsTheNeighbouringFramesOnlyAfterFrameZero)
{
    // Ten frames allow the frame change to 4 below.
    VnMediaInfo media;
    media.setFrameCount(10);
    regionKd()->setMediaInfo(media);
    createRegion(
        1, QPoint(200, 200),
        QPolygon({QPoint(-50, 0), QPoint(-50, 0), QPoint(-50, 0), QPoint(50, 0), QPoint(50, 0), QPoint(50, 0)}),
        QByteArray::fromHex("ff0001ff0001"), false);
    // Pushing this command animates region 1, so its points get keyframes per frame.
    b.stack.push(new CmdSwitchAnimation(kRegionType, 1, true));
    // The points parameter's index, used by both keyframe queries below.
    const int pts = 4;
    auto frames = [&] {
        QList<qint64> list;
        for (const VnParamKeyframe& k : regionKd()->getObject(kRegionType, 1)->getAnimationKeyframes(pts))
            list << k.getFrame();
        return list;
    };
    const QList<qint64> before = frames();

    // At frame 0: one more node, written at frame 0 alone.
    click(QPoint(250, 200));
    // The first click hit the last node, (200, 200) + (50, 0). This one appends (250, 250).
    click(QPoint(250, 250));
    // At frame 0, the only keyframe the change may add is at frame 0 itself.
    QList<qint64> expected = before;
    if (!expected.contains(0))
        expected << 0;
    EXPECT_EQ(frames(), expected);

    // At frame 4: frames 3 and 5 keep the outline they had.
    CmdChangeFrame(4).redo();
    // The frame change above is run directly rather than pushed, so it is no undo step. This
    // toggle ends the drawing, so the next click hits a node.
    tool.getToolButton()->toggled(true);
    click(QPoint(250, 250));
    click(QPoint(300, 300));
    const QList<qint64> after = frames();
    EXPECT_TRUE(after.contains(3));
    EXPECT_TRUE(after.contains(4));
    EXPECT_TRUE(after.contains(5));
    const VnKernelObjectData* data = regionKd()->getObject(kRegionType, 1);
    // Frames 3 and 5 keep three nodes, nine points. Frame 4 has the added fourth node, twelve
    // points.
    EXPECT_EQ(data->getKeyframe(pts, 3).getValue().value<QPolygon>().size(), 9);
    EXPECT_EQ(data->getKeyframe(pts, 4).getValue().value<QPolygon>().size(), 12);
    EXPECT_EQ(data->getKeyframe(pts, 5).getValue().value<QPolygon>().size(), 9);
    // Returns the kernel to frame 0.
    CmdChangeFrame(0).redo();
}

TEST_F(RegionTool, AStrokeReachingItsStartIsSmoothedOrRecognised)
{
    struct Case
    {
        const char* theWhat;
        bool theAutoShape;
    };
    // Each case starts from reset(), with "Smooth" off and the pen active.
    for (const Case& c : {Case{"Smooth", false}, Case{"Smooth and Auto Shape", true}}) {
        SCOPED_TRACE(c.theWhat);
        b.reset();
        QMenu* menu = tool.getPencilMenu();
        // Checking "Smooth" also switches to the pencil, as the menu test shows.
        if (!menu->actions()[0]->isChecked())
            menu->actions()[0]->trigger();
        if (menu->actions()[1]->isChecked() != c.theAutoShape)
            menu->actions()[1]->trigger();
        ASSERT_TRUE(tool.isPencilMode());
        QWidget* viewport = b.view.viewport();
        // A circle of radius 60 from its top, a point every 9 pixels, back onto the start.
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
        // Counts the press and each move, 42 in all.
        int points = 1;
        // Angles start at the top, -pi/2, and step by 2 pi / 42 round a circle centred on (300,
        // 260). At radius 60 the circumference is about 377, so the points are about 9 pixels
        // apart. i stops at 41, leaving the last step to the move back near the start.
        for (int i = 1; i < 42; ++i) {
            const double a = -1.5707963 + 2.0 * 3.14159265 * i / 42.0;
            QTest::mouseMove(
                viewport, QPoint(int(std::lround(300 + 60 * std::cos(a))), int(std::lround(260 + 60 * std::sin(a)))));
            ++points;
        }
        // (301, 201) is one pixel from the start at (300, 200), so the stroke reaches its start
        // and the outline closes.
        QTest::mouseMove(viewport, QPoint(301, 201));
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(301, 201));

        VnScRegion* region = tool.item(1);
        ASSERT_NE(region, nullptr);
        EXPECT_TRUE(tool.isOutlineFinished());
        EXPECT_EQ(tool.rubberBand(), nullptr);
        EXPECT_EQ(b.view.getMouseGrabber(), nullptr);
        EXPECT_TRUE(value(1, "cl").toBool());
        EXPECT_TRUE(region->areHandlesEnabled());
        if (c.theAutoShape) {
            EXPECT_EQ(region->nodeCount(), 4) << "an ellipse";
        } else {
            EXPECT_GT(region->nodeCount(), 2);
            // With 42 stroke points, this means fewer than 21 nodes.
            EXPECT_LT(region->nodeCount(), points / 2) << "a few curves instead of the stroke's points";
        }
        // Whatever the node count, the states hold three bytes per node.
        EXPECT_EQ(int(value(1, "nst").toByteArray().size()), 3 * region->nodeCount());
    }
}

TEST_F(RegionTool, ThePencilContinuesAPenOutlineFromItsEndsWithoutTheirOuterControlPoints)
{
    QWidget* viewport = b.view.viewport();
    // Two pen nodes, each with a pair of control points pulled out.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // Dragging from the pressed anchor (100, 100) to (80, 90) sets node 0's control point after.
    // The one before is its mirror: 2 x 100 - 80 = 120 and 2 x 100 - 90 = 110.
    QTest::mouseMove(viewport, QPoint(80, 90));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(80, 90));
    // In the same way, node 1 at (200, 100) dragged to (230, 120) gets (170, 80) before it.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    QTest::mouseMove(viewport, QPoint(230, 120));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(230, 120));
    VnScRegion* region = tool.item(1);
    ASSERT_NE(region, nullptr);
    ASSERT_EQ(region->getNode(1).first(), QPoint(170, 80));
    ASSERT_EQ(region->getNode(1).second(), QPoint(230, 120));
    ASSERT_EQ(region->getNode(0).first(), QPoint(120, 110));
    ASSERT_EQ(region->getNode(0).second(), QPoint(80, 90));

    // The region stays current across the switch, so the pencil can continue it.
    tool.getPencilButton()->click();
    ASSERT_TRUE(tool.isPencilMode());
    ASSERT_EQ(b.view.getCurrentTrack(), region);
    // At the last node the control point after goes onto the anchor; the one before stays.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    EXPECT_EQ(region->getNode(1).second(), QPoint(200, 100));
    EXPECT_EQ(region->getNode(1).first(), QPoint(170, 80));
    // A drag with a modifier held adds no points.
    QMouseEvent drag(QEvent::MouseMove, QPointF(220, 140), QPointF(220, 140), Qt::NoButton, Qt::LeftButton,
                     Qt::ControlModifier);
    // Sent straight to the tool because QTest::mouseMove carries neither buttons nor modifiers.
    // With Ctrl held, the stroke adds no node.
    tool.mouseMoveEvent(&drag);
    EXPECT_EQ(region->nodeCount(), 2);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(220, 140));
    // Leaving ends the drawing, so the next press is free to hit the first node.
    QEvent leave(QEvent::Leave);
    tool.mouseLeaveEvent(&leave);

    // At the first node, the control point before.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_EQ(region->getNode(0).first(), QPoint(100, 100));
    EXPECT_EQ(region->getNode(0).second(), QPoint(80, 90));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
}

TEST_F(RegionTool, KeysOtherThanDeleteAreLeftToOthers)
{
    struct Case
    {
        const char* theWhat;
        Qt::Key theKey;
        Qt::KeyboardModifiers theModifiers;
        bool theRegion;
        bool theAccepted;
    };
    // A key other than Delete is passed on. Delete with Ctrl is accepted yet deletes nothing.
    // Delete with no region is passed on.
    const Case cases[] = {
        {"another key", Qt::Key_A, Qt::NoModifier, true, false},
        {"Delete with Ctrl does nothing but is taken", Qt::Key_Delete, Qt::ControlModifier, true, true},
        {"Delete without a region", Qt::Key_Delete, Qt::NoModifier, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhat);
        b.reset();
        // Two clicks make a two-node region for the cases that need one.
        if (c.theRegion) {
            click(QPoint(100, 100));
            click(QPoint(200, 100));
        }
        QKeyEvent release(QEvent::KeyRelease, c.theKey, c.theModifiers);
        // A new Qt event starts accepted. Clearing that lets the check see whether the tool itself
        // took the key.
        release.setAccepted(false);
        tool.keyReleaseEvent(&release);
        EXPECT_EQ(release.isAccepted(), c.theAccepted);
        if (c.theRegion) {
            ASSERT_NE(tool.item(1), nullptr) << "the region stays";
            EXPECT_EQ(tool.item(1)->nodeCount(), 2);
        }
    }
}
