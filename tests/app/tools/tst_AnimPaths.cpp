// The animation path tool through the real view: paths from "pos" key frames, which objects get
// one, the current viewport, node drags and deletions as animation updates, and the menu actions
// that reach the animated object behind a path.
#include "KernelFixtures.h"
#include "ViewTestSupport.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScAnimPath.h"
#include "VnScEditor.h"
#include "VnScManipAnimpaths.h"
#include "VnScManipView.h"
#include "VnScView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <memory>

#include <gtest/gtest.h>

namespace {

using ViewTest::kTypeA;
// Viewports get paths like other animated objects, and one can be made the current view.
constexpr int kViewType = VnScManipView::ViewObjectType;
// A tool that offers no animation, and a type without a position.
constexpr int kNoAnimationType = 1310;
constexpr int kNoPositionType = 1311;

// Shorthand for the kernel singleton.
VnSFKernelData* kd()
{
    return VnSFKernelData::getInstance();
}

// One bench for the whole process, built through pathBench() and reset before each test.
struct PathBench
{
    // The two extra types are registered first, each with its own recording tool. The one with a
    // position has four parameters, with "pos" interpolated linearly; the other has three.
    PathBench()
    {
        // The test's own types, with their own tools.
        for (auto [type, tool, withPos] :
             {std::tuple(kNoAnimationType, &noAnimation, true), std::tuple(kNoPositionType, &noPosition, false)}) {
            kd()->registerObjectType(tool, type);
            auto* d = new VnKernelObjectDataDescr(type, withPos ? 4 : 3);
            d->addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
            d->addParamDescr(1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant);
            d->addParamDescr(2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant);
            if (withPos)
                d->addParamDescr(3, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
            // The descriptor is freed here only when registration fails.
            if (!kd()->registerDataDescriptor(d, type))
                delete d;
        }
        ViewTest::registerTypes();
        KernelFixtures::resetKernel();
        view.setFrameStyle(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setCanvas(&canvas);
        view.setUndoStack(&stack);
        view.resize(640, 480);
        // Only the pointer, viewport and path tools get the stack and the view; the recording
        // tools are not attached here.
        for (VnScManipulator* tool : std::initializer_list<VnScManipulator*>{&pointer, &viewports, &paths}) {
            tool->setUndoStack(&stack);
            tool->setScEditor(&view);
        }
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The view is destroyed before the stack, so commands are dropped first while the tools still
    // exist.
    ~PathBench() { stack.clear(); }

    void reset()
    {
        stack.clear();
        view.setCurrentTrack(nullptr, false);
        view.clearSelection();
        // No viewport stays current, so paths start unshifted.
        viewports.slotResetView();
        // Cleared again after the view reset, so nothing from it carries into the next test.
        stack.clear();
        KernelFixtures::resetKernel();
        // A fresh 640 x 480 image, the size the viewport shift tests rely on.
        kd()->setImage(new VnImage(640, 480, 3));
        // A static shared by all manipulators, reset for each test.
        VnScManipulator::theCurrentViewAnimated = false;
        // Keys go to the tools in the view's list: the pointer takes none.
        pointer.getToolButton()->click();
    }

    QToolBar bar;
    VnScManipAnimpaths paths{&bar, nullptr}; // first, so that the tools hold their types
    VnScManipView viewports{&bar, nullptr};
    // Objects of this type get no path, as OnlyAnimatableObjectsWithAPositionGetPaths expects.
    ViewTest::RecordingTool noAnimation{kNoAnimationType, &bar, 0, 29};
    ViewTest::RecordingTool noPosition{kNoPositionType, &bar};
    MyQCanvas canvas{640, 480};
    QUndoStack stack;
    VnScEditor view;
    ViewTest::TestPointerTool pointer{&bar};
};

// Created lazily by pathBench() and freed by the environment after the last test.
std::unique_ptr<PathBench> thePathBench;

class PathBenchEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { thePathBench.reset(); }
};

// Registered while statics are initialised, so gtest calls TearDown once, after every test.
const ::testing::Environment* const thePathEnvironment = ::testing::AddGlobalTestEnvironment(new PathBenchEnvironment);

PathBench& pathBench()
{
    if (!thePathBench)
        thePathBench = std::make_unique<PathBench>();
    return *thePathBench;
}

class AnimPaths : public ::testing::Test
{
protected:
    // Each test starts with no objects, an empty stack and the pointer current.
    void SetUp() override { w.reset(); }

    // An object of aType at aPos under anIndex, animated with "pos" key frames at aKeys when given.
    void createObject(int aType, int anIndex, const QPoint& aPos, const QList<std::pair<qint64, QPoint>>& aKeys = {},
                      int aWidth = 128, int aHeight = 64)
    {
        // Every step is its own command on the shared stack. Two key frames add four commands:
        // create, switch on, and one change per key.
        const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(aType);
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", QColor(Qt::red));
        d->setValue(v, "dispv", QString());
        d->setValue(v, "pos", aPos);
        d->setValue(v, "width", aWidth);
        d->setValue(v, "height", aHeight);
        stack.push(new CmdCreateObject(aType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
        // Without keys the object stays unanimated, one command in all.
        if (aKeys.isEmpty())
            return;
        stack.push(new CmdSwitchAnimation(aType, anIndex, true));
        for (const auto& [frame, pos] : aKeys) {
            VnParamKeyframeVector key = d->createKeyframeVector();
            d->setKeyframe(key, "pos", frame, pos);
            stack.push(new CmdChangeObject(aType, anIndex, key, false));
        }
    }
    // A null path gives an empty polygon, not a crash.
    static QPolygon anchors(const VnScAnimPath* aPath)
    {
        QPolygon result;
        for (int i = 0; aPath && i < aPath->nodeCount(); ++i)
            result << aPath->getNode(i).anchor();
        return result;
    }
    // The "pos" animation as the kernel stores it. The first entry is the object's own value, so
    // an object made at (10,10) with keys at frames 0, 5 and 9 lists four entries.
    QList<VnParamKeyframe> keys(int aType, int anIndex) const
    {
        const VnKernelObjectData* data = kd()->getObject(aType, anIndex);
        // A missing object gives an empty list.
        return data ? kd()->getDataDescriptor(aType)->getAnimation(data, "pos") : QList<VnParamKeyframe>();
    }
    QPolygon keyPoints(int aType, int anIndex) const
    {
        QPolygon points;
        for (const VnParamKeyframe& key : keys(aType, anIndex))
            points << key.getValue().toPoint();
        return points;
    }
    // Sent to the view itself; the Delete tests act on the release.
    void keyRelease(Qt::Key aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        QTest::keyRelease(&w.view, aKey, aModifiers);
    }

    // References into the shared bench, taken when the fixture is built.
    PathBench& w = pathBench();
    VnScManipAnimpaths& paths = w.paths;
    QUndoStack& stack = w.stack;
};

} // namespace

TEST_F(AnimPaths, ToolHasNoButtonButReceivesKeys)
{
    // The path tool registers yet offers no button, and still sits in the view's list so it gets
    // keys.
    EXPECT_TRUE(paths.isRegistered());
    EXPECT_EQ(paths.getToolButton(), nullptr);
    EXPECT_TRUE(w.view.getManipulators().contains(&paths));
    EXPECT_EQ(paths.getScObjectFlags(nullptr), 1052);
    // The viewport tool, the two recording tools and the pointer have one each; nothing is left of
    // the button the tool base made.
    EXPECT_EQ(w.bar.findChildren<QToolButton*>("manipulator button").size(), 4);
    EXPECT_EQ(w.bar.actions().size(), 4);
}

TEST_F(AnimPaths, NodesStandForThePosKeyFrames)
{
    const struct
    {
        const char* name;
        QList<std::pair<qint64, QPoint>> keys;
        QPolygon anchors;
    } cases[] = {
        {"not animated", {}, {}},
        {"one key frame", {{3, QPoint(50, 40)}}, QPolygon({QPoint(50, 40)})},
        {"several",
         {{0, QPoint(10, 20)}, {5, QPoint(30, 40)}, {9, QPoint(-5, 300)}},
         QPolygon({QPoint(10, 20), QPoint(30, 40), QPoint(-5, 300)})},
    };
    // Every case uses index 1 of the same type, so each one resets the bench first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        createObject(kTypeA, 1, QPoint(10, 20), c.keys);
        VnScAnimPath* path = paths.getPath(kTypeA, 1);
        // Even an unanimated object has a path; it simply has no nodes.
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(anchors(path), c.anchors);
        EXPECT_EQ(path->getPenStyle(), Qt::DotLine);
        EXPECT_FALSE(path->isClosed());
        EXPECT_EQ(path->getColor(), QColor(Qt::red));
        // Each node has both control points on its anchor, is smooth and is unselected.
        for (int i = 0; i < path->nodeCount(); ++i) {
            const VnScNode node = path->getNode(i);
            EXPECT_EQ(node.first(), node.anchor());
            EXPECT_EQ(node.second(), node.anchor());
            EXPECT_EQ(path->getNodeStates()[i].kind, NodeSmooth);
            EXPECT_FALSE(path->getNodeStates()[i].selected);
        }
        // Taken out and put back, the object's path is built again from its key frames.
        stack.push(new CmdRemoveObject(kTypeA, 1));
        EXPECT_EQ(paths.getPath(kTypeA, 1), nullptr);
        stack.undo();
        ASSERT_NE(paths.getPath(kTypeA, 1), nullptr);
        EXPECT_EQ(anchors(paths.getPath(kTypeA, 1)), c.anchors);
    }
}

TEST_F(AnimPaths, OnlyAnimatableObjectsWithAPositionGetPaths)
{
    // Key frames alone do not give a path when the type's tool offers no animation.
    createObject(kNoAnimationType, 1, QPoint(10, 10), {{0, QPoint(10, 10)}});
    createObject(kNoPositionType, 1, QPoint(10, 10));
    EXPECT_EQ(paths.getPath(kNoAnimationType, 1), nullptr);
    EXPECT_EQ(paths.getPath(kNoPositionType, 1), nullptr);

    // Switching the animation off hides the path; on again shows it.
    createObject(kTypeA, 2, QPoint(10, 10), {{0, QPoint(10, 10)}});
    ASSERT_NE(paths.getPath(kTypeA, 2), nullptr);
    EXPECT_TRUE(paths.getPath(kTypeA, 2)->isVisible());
    // Switching off hides the path but keeps it, so getPath still returns it.
    stack.push(new CmdSwitchAnimation(kTypeA, 2, false));
    EXPECT_FALSE(paths.getPath(kTypeA, 2)->isVisible());
    stack.undo();
    EXPECT_TRUE(paths.getPath(kTypeA, 2)->isVisible());
}

TEST_F(AnimPaths, CurrentViewportHidesItsPathAndShiftsTheOthers)
{
    // A 256 x 128 viewport centred on (400,300) at frame 0, so its top left corner is (272,236).
    createObject(kViewType, 1, QPoint(400, 300), {{0, QPoint(400, 300)}, {10, QPoint(420, 310)}}, 256, 128);
    createObject(kTypeA, 1, QPoint(300, 250), {{0, QPoint(300, 250)}, {10, QPoint(350, 260)}});
    VnScAnimPath* own = paths.getPath(kViewType, 1);
    ASSERT_NE(own, nullptr);
    ASSERT_TRUE(own->isVisible());

    // Action 0 on the viewport's item makes it the current view.
    w.viewports.actionOnScObject(w.viewports.getView(1), QPoint(), 0);
    EXPECT_EQ(paths.getViewPath(), own);
    EXPECT_FALSE(own->isVisible());
    // The other path's anchors move by that corner: (300,250) - (272,236) = (28,14), and (350,260)
    // gives (78,24).
    EXPECT_EQ(anchors(paths.getPath(kTypeA, 1)), QPolygon({QPoint(28, 14), QPoint(78, 24)}));
    // A change of the viewport keeps its path hidden.
    stack.push(new CmdShowAnimation(kViewType, 1, true));
    EXPECT_FALSE(own->isVisible());

    // With no current view, the path shows again and the anchors are back at their key values.
    w.viewports.slotResetView();
    EXPECT_EQ(paths.getViewPath(), nullptr);
    EXPECT_TRUE(own->isVisible());
    EXPECT_EQ(anchors(paths.getPath(kTypeA, 1)), QPolygon({QPoint(300, 250), QPoint(350, 260)}));

    // A viewport sticking out of the image shifts the paths by the corner the image shows.
    createObject(kViewType, 2, QPoint(10, 400), {{0, QPoint(10, 400)}}, 128, 64);
    w.viewports.actionOnScObject(w.viewports.getView(2), QPoint(), 0);
    EXPECT_EQ(anchors(paths.getPath(kTypeA, 1)), QPolygon({QPoint(300, -118), QPoint(350, -108)}));
}

TEST_F(AnimPaths, APathTheToolMadePullsOutNoTangents)
{
    createObject(kTypeA, 1, QPoint(100, 100), {{0, QPoint(100, 100)}, {5, QPoint(200, 150)}});
    VnScAnimPath* path = paths.getPath(kTypeA, 1);
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(path->isVisible());
    // The path does not let its control points be edited.
    EXPECT_FALSE(path->areControlsEditable());

    // Alt on a node, as the pointer tool hands the path the mouse: the node is only dragged, its
    // control points stay on its anchor.
    const QPoint node(200, 150);
    QMouseEvent press(QEvent::MouseButtonPress, node, node, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    // Marked unaccepted first, so the check that follows shows the path took the press.
    press.setAccepted(false);
    path->mousePressOnObject(&press, node);
    EXPECT_TRUE(press.isAccepted());
    const QPoint to = node + QPoint(8, 3);
    // The left button is held, so the path treats the move as a drag of the pressed node.
    QMouseEvent move(QEvent::MouseMove, to, to, Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    path->mouseMoveOnObject(&move, to);
    QMouseEvent release(QEvent::MouseButtonRelease, to, to, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    path->mouseReleaseOnObject(&release, to);
    for (int i = 0; i < path->nodeCount(); ++i) {
        SCOPED_TRACE(i);
        const VnScNode n = path->getNode(i);
        EXPECT_EQ(n.first(), n.anchor());
        EXPECT_EQ(n.second(), n.anchor());
    }
    // Only node 1 moves, from (200,150) by (8,3) to (208,153); node 0 keeps its key value.
    EXPECT_EQ(anchors(path), QPolygon({QPoint(100, 100), to}));

    // A selected node offers no control handle to grab.
    ASSERT_EQ(path->getSelectedNodes(), QList<int>{1});
    int which = -1;
    EXPECT_EQ(path->controlAt(to, which), -1);
}

TEST_F(AnimPaths, DraggedSelectedNodesAreOneAnimationUpdate)
{
    createObject(kTypeA, 1, QPoint(10, 10), {{0, QPoint(10, 10)}, {5, QPoint(20, 20)}, {9, QPoint(30, 30)}});
    VnScAnimPath* path = paths.getPath(kTypeA, 1);
    ASSERT_NE(path, nullptr);
    // Each later check counts commands against this.
    const int before = stack.count();

    // Moved with no node selected: nothing changes.
    path->setNode(1, QPolygon({QPoint(25, 28), QPoint(25, 28), QPoint(25, 28)}));
    // The view's change signal, as at the end of a drag; the tool compares the nodes with the key
    // frames here.
    w.view.emitSignalCanvasObjectChanged(path);
    EXPECT_EQ(stack.count(), before);
    // Selected but not moved: nothing either.
    path->setNode(1, QPolygon({QPoint(20, 20), QPoint(20, 20), QPoint(20, 20)}));
    path->setNodeSelected(0, true);
    w.view.emitSignalCanvasObjectChanged(path);
    EXPECT_EQ(stack.count(), before);

    // Nodes 0 and 2 are selected and moved; node 1 is neither.
    path->setNodeSelected(2, true);
    path->setNode(0, QPolygon({QPoint(11, 12), QPoint(11, 12), QPoint(11, 12)}));
    path->setNode(2, QPolygon({QPoint(40, 50), QPoint(40, 50), QPoint(40, 50)}));
    w.view.emitSignalCanvasObjectChanged(path);
    // Both moves together make one command.
    ASSERT_EQ(stack.count(), before + 1);
    EXPECT_EQ(stack.text(stack.count() - 1), "Update animation");
    // The object's own value (10,10) comes first; the keys at frames 0 and 9 take the new points,
    // while frame 5 keeps (20,20). The count stays at four.
    EXPECT_EQ(keyPoints(kTypeA, 1), QPolygon({QPoint(10, 10), QPoint(11, 12), QPoint(20, 20), QPoint(40, 50)}));
    EXPECT_EQ(keys(kTypeA, 1).size(), 4);

    // One undo restores both key frames and the path's three anchors, which never include the
    // object's own value.
    stack.undo();
    EXPECT_EQ(keyPoints(kTypeA, 1), QPolygon({QPoint(10, 10), QPoint(10, 10), QPoint(20, 20), QPoint(30, 30)}));
    EXPECT_EQ(anchors(path), QPolygon({QPoint(10, 10), QPoint(20, 20), QPoint(30, 30)}));
}

TEST_F(AnimPaths, DeleteTakesTheSelectedNodesOutOfTheAnimation)
{
    // One key at frame 4, beside the object's own value (10,10).
    createObject(kTypeA, 1, QPoint(10, 10), {{4, QPoint(60, 70)}});
    VnScAnimPath* path = paths.getPath(kTypeA, 1);
    ASSERT_NE(path, nullptr);
    // The path is made the current track so the key reaches it.
    w.view.setCurrentTrack(path, false);
    path->setNodeSelected(0, true);
    const int before = stack.count();

    // With Control the key is taken and does nothing.
    keyRelease(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(stack.count(), before);

    // Plain Delete pushes one command that takes out the selected key.
    keyRelease(Qt::Key_Delete);
    ASSERT_EQ(stack.count(), before + 1);
    EXPECT_EQ(keys(kTypeA, 1).size(), 1) << "the default value alone";
    // With no key frames left, the path has no nodes.
    EXPECT_EQ(path->nodeCount(), 0);
    stack.undo();
    EXPECT_EQ(keyPoints(kTypeA, 1), QPolygon({QPoint(10, 10), QPoint(60, 70)}));
    EXPECT_EQ(anchors(path), QPolygon({QPoint(60, 70)}));

    // Nothing selected: nothing to delete.
    w.view.setCurrentTrack(path, false);
    keyRelease(Qt::Key_Delete);
    EXPECT_EQ(stack.count(), before + 1);
}

TEST_F(AnimPaths, MenuActionsOnAPathActOnItsObject)
{
    // A viewport has an item in its tool; an object of the test type has none.
    createObject(kViewType, 1, QPoint(400, 300), {{0, QPoint(400, 300)}, {8, QPoint(410, 300)}});
    createObject(kTypeA, 1, QPoint(300, 250), {{0, QPoint(300, 250)}});
    VnScAnimPath* viewPath = paths.getPath(kViewType, 1);
    VnScAnimPath* plainPath = paths.getPath(kTypeA, 1);
    ASSERT_NE(viewPath, nullptr);
    ASSERT_NE(plainPath, nullptr);

    // Colour set through each path reaches the object behind it: the viewport's item, and the
    // other object's kernel "col".
    for (VnScAnimPath* path : {viewPath, plainPath}) {
        paths.setColorScObject(path, QColor(Qt::green));
        EXPECT_EQ(path->getColor(), QColor(Qt::green));
    }
    EXPECT_EQ(w.viewports.getView(1)->getColor(), QColor(Qt::green));
    EXPECT_EQ(KernelFixtures::currentValue(kTypeA, 1, "col").value<QColor>(), QColor(Qt::green));

    // Showing a shown path changes nothing, its key frames least of all.
    const int before = stack.count();
    paths.showScObject(viewPath, true);
    EXPECT_TRUE(viewPath->isVisible());
    EXPECT_EQ(keys(kViewType, 1).size(), 3);
    EXPECT_EQ(stack.count(), before);
    // Hiding hides the path and keeps the key frames; showing again leaves it hidden.
    paths.showScObject(viewPath, false);
    EXPECT_FALSE(viewPath->isVisible());
    EXPECT_EQ(keys(kViewType, 1).size(), 3);
    paths.showScObject(viewPath, true);
    // A hidden viewport path stays hidden when shown through this call.
    EXPECT_FALSE(viewPath->isVisible());
    EXPECT_EQ(keys(kViewType, 1).size(), 3);
    paths.showScObject(plainPath, false);
    EXPECT_FALSE(plainPath->isVisible());
    // For an object with no item of its own, hiding its path sets the kernel object's animation
    // visibility.
    EXPECT_FALSE(kd()->getObject(kTypeA, 1)->isAnimationVisible());

    // Removing through a path takes the kernel object and its path away.
    for (const auto& [type, path] : {std::pair(kViewType, viewPath), std::pair(kTypeA, plainPath)}) {
        SCOPED_TRACE(type);
        paths.removeScObject(path);
        EXPECT_EQ(kd()->getObject(type, 1), nullptr);
        EXPECT_EQ(paths.getPath(type, 1), nullptr);
    }
    // The viewport's own item goes with its object.
    EXPECT_EQ(w.viewports.getView(1), nullptr);
    // One undo for each removal brings both objects and their paths back.
    stack.undo();
    stack.undo();
    EXPECT_NE(w.viewports.getView(1), nullptr);
    EXPECT_NE(paths.getPath(kViewType, 1), nullptr);
    EXPECT_NE(paths.getPath(kTypeA, 1), nullptr);
}
