/*
 * Tests VnScEditor, the canvas view that routes input to tools. The Editor fixture builds a 400 x
 * 300 viewport on a 1000 x 800 canvas, with a manual clock, an undo stack and three recording
 * tools. Its helpers send mouse, context-menu, key and wheel events and report whether they were
 * taken. The tests cover routing in canvas points to a grabber or the current tool, ruler
 * pointers, held switch keys, shortcuts, wheel and tool zoom with their bounds, Control+Space
 * panning, the timed pan window, exclusive selection, single-step undo macros, filter drops and
 * ruler units. ViewInLayout checks that fitted and wheel-zoomed pictures show without scroll bars.
 */
#include "KernelFixtures.h"
#include "ViewTestSupport.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnPanWindow.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolBox>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

// A 400 x 300 viewport (no frame, no scroll bars) on a 1000 x 800 canvas, with the pointer tool
// (Control), the zoom tool (Space) and a third tool (M); the pointer is current.
class Editor : public ::testing::Test
{
protected:
    // The tools get the undo stack and the view before the pointer's button is clicked, and that
    // click makes the pointer current, as the last assertion checks.
    void SetUp() override
    {
        registerTypes();
        KernelFixtures::resetKernel();
        view.setClock(clock);
        view.setFrameStyle(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setMaximumAllowedSize(QSize(400, 300));
        view.setCanvas(&canvas);
        view.setUndoStack(&stack);
        view.resize(400, 300);
        // pointer and zoom are different test types, so they are cast to RecordingTool to give the
        // initializer list one element type.
        for (RecordingTool* tool :
             {static_cast<RecordingTool*>(&pointer), static_cast<RecordingTool*>(&zoom), &third}) {
            tool->setUndoStack(&stack);
            tool->setScEditor(&view);
        }
        pointer.getToolButton()->click();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_EQ(view.viewport()->size(), QSize(400, 300));
        ASSERT_EQ(view.getManipulator(), &pointer);
    }

    // The asserts fail the test if the view refuses the matrix or clamps the scroll position to
    // something else.
    void setZoom(double aZoom, const QPoint& aScroll = QPoint())
    {
        ASSERT_TRUE(view.setWorldMatrix(QTransform::fromScale(aZoom, aZoom)));
        view.setContentsPos(aScroll.x(), aScroll.y());
        ASSERT_EQ(QPoint(view.contentsX(), view.contentsY()), aScroll);
    }

    // Whether the viewport took the event: an event it leaves goes on to the view widget itself.
    bool sendMouse(QEvent::Type aType, const QPoint& aPos, Qt::MouseButtons aButtons = Qt::LeftButton,
                   const QPoint& aGlobal = QPoint())
    {
        // A move carries no causing button, so it gets NoButton; other events are caused by the
        // left button. The global point defaults to the viewport point, and the panning test
        // passes its own.
        QMouseEvent event(aType, QPointF(aPos),
                          QPointF(aGlobal.isNull() ? view.viewport()->mapToGlobal(aPos) : aGlobal),
                          aType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, aButtons, Qt::NoModifier);
        return deliveredOnlyToViewport(&event);
    }

    bool sendContextMenu(const QPoint& aPos)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, aPos, view.viewport()->mapToGlobal(aPos));
        return deliveredOnlyToViewport(&event);
    }

    // Qt passes a mouse or context-menu event that the viewport ignores on to its parent view. A
    // filter on the view that sees no event of this type therefore means the viewport took it. The
    // filter lives on the stack and is removed before it goes.
    bool deliveredOnlyToViewport(QEvent* anEvent)
    {
        struct Watch : QObject
        {
            bool eventFilter(QObject*, QEvent* anEvent) override
            {
                theSeen = theSeen || anEvent->type() == theType;
                return false;
            }
            QEvent::Type theType;
            bool theSeen = false;
        } watch;
        watch.theType = anEvent->type();
        view.installEventFilter(&watch);
        QApplication::sendEvent(view.viewport(), anEvent);
        view.removeEventFilter(&watch);
        return !watch.theSeen;
    }

    // A key press as the view sees it before the application's shortcuts, or a key release.
    bool sendKey(bool aPress, int aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier, bool anAutoRepeat = false)
    {
        QKeyEvent event(aPress ? QEvent::ShortcutOverride : QEvent::KeyRelease, aKey, aModifiers, QString(),
                        anAutoRepeat);
        QApplication::sendEvent(&view, &event);
        // The result is whether the view accepted the event, which the tests compare with the
        // tool's choice.
        return event.isAccepted();
    }

    bool sendWheel(const QPoint& aPos, int aDelta)
    {
        // The delta is an angle delta on the vertical axis only, with no pixel delta, as a mouse
        // wheel sends it.
        QWheelEvent event(QPointF(aPos), QPointF(view.viewport()->mapToGlobal(aPos)), QPoint(), QPoint(0, aDelta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
        return event.isAccepted();
    }

    bool waitForCurrent(VnScManipulator* aTool)
    {
        // Polls for up to two seconds while processing events, so a switch that lands through
        // posted events is still seen; on timeout it returns false.
        return QTest::qWaitFor([&] { return view.getManipulator() == aTool; }, 2000);
    }

    // Shared with the view through setClock, so the pan window's delays pass only when a test
    // advances the clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    MyQCanvas canvas{1000, 800};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    // The tools are declared after the bar they are built on and after the view, so they are
    // destroyed before both.
    TestPointerTool pointer{&bar};
    TestZoomTool zoom{&bar};
    RecordingTool third{kTypeC, &bar, Qt::Key_M};
};

} // namespace

TEST_F(Editor, MouseEventsGoToTheGrabberOrElseTheCurrentToolInCanvasPoints)
{
    setZoom(2.0, QPoint(50, 30));
    KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());
    // Viewport (10, 20) is contents (60, 50), canvas (30, 25).
    const QPoint at(10, 20), canvasPoint(30, 25);
    const struct
    {
        QEvent::Type type;
        std::function<bool()> send;
    } cases[] = {
        {QEvent::MouseButtonPress, [&] { return sendMouse(QEvent::MouseButtonPress, at); }},
        {QEvent::MouseMove, [&] { return sendMouse(QEvent::MouseMove, at); }},
        {QEvent::MouseButtonRelease, [&] { return sendMouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }},
        {QEvent::MouseButtonDblClick, [&] { return sendMouse(QEvent::MouseButtonDblClick, at); }},
        {QEvent::ContextMenu, [&] { return sendContextMenu(at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        for (bool grabbed : {false, true}) {
            for (bool accept : {true, false}) {
                SCOPED_TRACE(QString("grabbed %1 accept %2").arg(grabbed).arg(accept).toStdString());
                // With grabbed false the zoom tool is not set as grabber, and events go to the
                // current pointer tool.
                view.setMouseGrabber(&zoom, grabbed);
                RecordingTool& target = grabbed ? static_cast<RecordingTool&>(zoom) : pointer;
                RecordingTool& other = grabbed ? static_cast<RecordingTool&>(pointer) : zoom;
                target.theEvents.clear();
                other.theEvents.clear();
                target.theAccept = accept;
                // The viewport takes the event exactly when the tool accepts it, whichever of the
                // two tools gets it.
                EXPECT_EQ(c.send(), accept);
                ASSERT_EQ(target.theEvents.size(), 1u);
                EXPECT_EQ(target.theEvents[0].theType, int(c.type));
                // Each event type arrives in canvas points, (30, 25) here, not in viewport points.
                EXPECT_EQ(target.theEvents[0].thePos, canvasPoint);
                EXPECT_TRUE(other.theEvents.empty());
            }
        }
    }
    view.setMouseGrabber(nullptr, false);
    // Four presses were sent, one for each grab state and accept value, and each emitted
    // signalCanvasEditorPressed once; no other event type emits it.
    EXPECT_EQ(recorder.takeBareNames(), QStringList(4, "signalCanvasEditorPressed"));

    // Without a tool nothing is routed and nothing is accepted.
    view.setManipulator(nullptr);
    EXPECT_FALSE(sendMouse(QEvent::MouseButtonPress, at));
}

TEST_F(Editor, RulerPointersFollowTheMouse)
{
    QtwRuler horizontal, vertical;
    vertical.setDir(Qt::Vertical);
    view.setHorizontalRuler(&horizontal);
    view.setVerticalRuler(&vertical);
    setZoom(1.0, QPoint(100, 40));
    // The ranges come from the viewport size, the zoom and the scroll of (100, 40).
    EXPECT_EQ(horizontal.minValue(), -120);
    EXPECT_EQ(horizontal.maxValue(), 420);
    EXPECT_EQ(vertical.minValue(), -60);
    EXPECT_EQ(vertical.maxValue(), 320);

    sendMouse(QEvent::MouseMove, QPoint(30, 70));
    // The rulers take the viewport point (30, 70), not the canvas point (130, 110).
    EXPECT_EQ(horizontal.value(), 30);
    EXPECT_EQ(vertical.value(), 70);
    sendMouse(QEvent::MouseButtonRelease, QPoint(30, 70), Qt::NoButton);
    // Releasing the mouse sets both pointers to -1, which clears them.
    EXPECT_EQ(horizontal.value(), -1);
    EXPECT_EQ(vertical.value(), -1);
}

TEST_F(Editor, HeldSwitchKeyMakesItsToolCurrentUntilReleased)
{
    sendKey(true, Qt::Key_Space);
    // The tool that was current before the switch is remembered, so the release can bring it back.
    EXPECT_EQ(view.getSwitchedFromManipulator(), &pointer);
    ASSERT_TRUE(waitForCurrent(&zoom));

    // A third tool's switch key meanwhile is an ordinary key for the current tool.
    zoom.theEvents.clear();
    sendKey(true, Qt::Key_M);
    sendKey(false, Qt::Key_M);
    // Both the press and the release of M reach the zoom tool, and the third tool does not become
    // current.
    ASSERT_EQ(zoom.theEvents.size(), 2u);
    EXPECT_EQ(zoom.theEvents[0].theKey, int(Qt::Key_M));
    EXPECT_EQ(zoom.theEvents[1].theType, int(QEvent::KeyRelease));
    EXPECT_EQ(view.getManipulator(), &zoom);

    // Auto-repeated releases of the held key change nothing.
    sendKey(false, Qt::Key_Space, Qt::NoModifier, true);
    EXPECT_EQ(view.getSwitchedFromManipulator(), &pointer);
    sendKey(false, Qt::Key_Space);
    EXPECT_EQ(view.getSwitchedFromManipulator(), nullptr);
    EXPECT_TRUE(waitForCurrent(&pointer));
}

TEST_F(Editor, ControlWithAnotherKeyIsLeftToTheShortcuts)
{
    const struct
    {
        Qt::KeyboardModifiers modifiers;
        bool routed;
    } cases[] = {{Qt::ControlModifier, false}, {Qt::ControlModifier | Qt::ShiftModifier, true}, {Qt::NoModifier, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.modifiers));
        pointer.theEvents.clear();
        zoom.theEvents.clear();
        sendKey(true, Qt::Key_A, c.modifiers);
        // Not accepted by the current tool, the key goes on to the others in order.
        EXPECT_EQ(pointer.theEvents.size(), c.routed ? 1u : 0u);
        EXPECT_EQ(zoom.theEvents.size(), c.routed ? 1u : 0u);
    }
    // A tool that accepts keeps them from the rest.
    pointer.theEvents.clear();
    zoom.theEvents.clear();
    pointer.theAcceptKeys = true;
    EXPECT_TRUE(sendKey(true, Qt::Key_B));
    EXPECT_EQ(pointer.theEvents.size(), 1u);
    EXPECT_TRUE(zoom.theEvents.empty());
}

TEST_F(Editor, DoubleClickOrContextMenuEndsATemporarySwitch)
{
    for (bool menu : {false, true}) {
        SCOPED_TRACE(menu);
        sendKey(true, Qt::Key_Space);
        ASSERT_TRUE(waitForCurrent(&zoom));
        // Either event must end the switch at once, without the Space release.
        if (menu)
            sendContextMenu(QPoint(5, 5));
        else
            sendMouse(QEvent::MouseButtonDblClick, QPoint(5, 5));
        EXPECT_EQ(view.getSwitchedFromManipulator(), nullptr);
        EXPECT_TRUE(waitForCurrent(&pointer));
        // Releases Space so the next round starts with no key held.
        sendKey(false, Qt::Key_Space);
    }
}

TEST_F(Editor, WheelZoomsByFourHundredthsPerNotchWithinItsBounds)
{
    const struct
    {
        const char* name;
        double start;
        int delta;
        QSize minimum;
        double zoom;
    } cases[] = {
        {"one notch in", 1.0, 120, QSize(0, 0), 1.04},
        {"two notches out", 1.0, -240, QSize(0, 0), 0.92},
        {"a fraction of a notch", 1.0, 15, QSize(0, 0), 1.0},
        {"capped at 32", 31.99, 120, QSize(0, 0), 32.0},
        {"not below the minimum size", 0.42, -120, QSize(400, 300), 0.4},
        {"never to zero", 0.04, -120, QSize(0, 0), 0.04},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        view.setMinimumSize(c.minimum);
        setZoom(c.start);
        EXPECT_TRUE(sendWheel(QPoint(200, 150), c.delta));
        EXPECT_NEAR(view.worldMatrix().m11(), c.zoom, 1e-9);
        // The zoom stays uniform: x and y scale alike.
        EXPECT_EQ(view.worldMatrix().m22(), view.worldMatrix().m11());
    }

    // Above 32 the cap wins even over a higher lower bound.
    canvas.resize(10, 10);
    view.setMinimumSize(400, 300);
    setZoom(31.98);
    sendWheel(QPoint(5, 5), 120);
    EXPECT_NEAR(view.worldMatrix().m11(), 32.0, 1e-9);
}

TEST_F(Editor, SmallWheelDeltasAddUpToNotches)
{
    // A touchpad sends many deltas below 30 where a wheel sends one of 120.
    const struct
    {
        const char* name;
        QList<int> deltas;
        double zoom;
    } cases[] = {
        {"eight touchpad steps in", {15, 15, 15, 15, 15, 15, 15, 15}, 1.04},
        {"twelve tiny steps out", {-10, -10, -10, -10, -10, -10, -10, -10, -10, -10, -10, -10}, 0.96},
        {"what is left is carried", {20, 20, 20, 20, 20, 20}, 1.04},
        {"a change of direction drops what was left", {20, -10, 20}, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setZoom(1.0);
        // A notch in and out again leaves nothing over from the case before.
        sendWheel(QPoint(200, 150), 120);
        sendWheel(QPoint(200, 150), -120);
        ASSERT_NEAR(view.worldMatrix().m11(), 1.0, 1e-9);
        for (int delta : c.deltas)
            sendWheel(QPoint(200, 150), delta);
        EXPECT_NEAR(view.worldMatrix().m11(), c.zoom, 1e-9);
    }
}

TEST_F(Editor, WheelKeepsThePointUnderTheCursor)
{
    setZoom(1.0, QPoint(100, 50));
    sendWheel(QPoint(200, 150), 120);
    EXPECT_NEAR(view.worldMatrix().m11(), 1.04, 1e-9);
    // At zoom 1 and scroll (100, 50), the cursor at (200, 150) lies over canvas (300, 200), and it
    // must still lie there at 1.04.
    EXPECT_EQ(view.mapFromScene(QPointF(300, 200)), QPoint(200, 150));
    EXPECT_EQ(view.maximumSize(), QSize(400, 300));

    // A listener may take the wheel.
    QObject::connect(&view, &VnScEditor::signalCanvasWindowWheelEvent, [](int, bool& aHandled) { aHandled = true; });
    EXPECT_TRUE(sendWheel(QPoint(200, 150), 120));
    EXPECT_NEAR(view.worldMatrix().m11(), 1.04, 1e-9);
}

TEST_F(Editor, ControlSpacePansWithTheMouse)
{
    setZoom(2.0, QPoint(100, 100));
    const QCursor before = view.viewport()->cursor();
    EXPECT_TRUE(sendKey(true, Qt::Key_Space, Qt::ControlModifier));
    EXPECT_TRUE(view.isPanMode());
    // In pan mode the cursor is an open hand, and a closed hand while the button is down.
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::OpenHandCursor);
    QSignalSpy scrolledOff(&view, &VnScEditor::signalCanvasWindowScrolledOff);

    pointer.theEvents.clear();
    sendMouse(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, QPoint(500, 500));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::ClosedHandCursor);
    sendMouse(QEvent::MouseMove, QPoint(170, 130), Qt::LeftButton, QPoint(470, 480));
    // Scrolling follows the change in global position since the last event: 500 to 470 and 500 to
    // 480 move the contents by (30, 20), from (100, 100) to (130, 120).
    EXPECT_EQ(QPoint(view.contentsX(), view.contentsY()), QPoint(130, 120));
    EXPECT_TRUE(scrolledOff.isEmpty());
    // The pointer tool receives none of the panning mouse events.
    EXPECT_TRUE(pointer.theEvents.empty());

    // Past the left edge by 20 screen pixels (10 canvas pixels), then past the right one.
    sendMouse(QEvent::MouseMove, QPoint(170, 130), Qt::LeftButton, QPoint(620, 480));
    ASSERT_EQ(scrolledOff.size(), 1);
    EXPECT_EQ(scrolledOff.takeFirst().at(0).toPoint(), QPoint(-10, 0));
    EXPECT_EQ(view.contentsX(), 0);
    view.setContentsPos(1590, 120);
    // The contents are 2000 wide at zoom 2, so x can reach 1600. 620 to 590 would move x from 1590
    // to 1620, 20 past the edge, reported as +10.
    sendMouse(QEvent::MouseMove, QPoint(170, 130), Qt::LeftButton, QPoint(590, 480));
    ASSERT_EQ(scrolledOff.size(), 1);
    EXPECT_EQ(scrolledOff.takeFirst().at(0).toPoint(), QPoint(10, 0));

    sendMouse(QEvent::MouseButtonRelease, QPoint(170, 130), Qt::NoButton, QPoint(590, 480));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::OpenHandCursor);
    sendKey(false, Qt::Key_Control);
    EXPECT_FALSE(view.isPanMode());
    // Releasing Control ends pan mode and restores the cursor shown before.
    EXPECT_EQ(view.viewport()->cursor().shape(), before.shape());
}

TEST_F(Editor, PanWindowShowsAfterTheButtonIsHeldAndGoesAfterRelease)
{
    setZoom(2.0, QPoint(100, 100));
    sendKey(true, Qt::Key_Space, Qt::ControlModifier);
    sendMouse(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, QPoint(500, 500));
    // The window appears after the button has been held for 1500 ms, not a millisecond before.
    clock->advance(1499);
    EXPECT_EQ(view.getPanWindow(), nullptr);
    clock->advance(1);
    ASSERT_NE(view.getPanWindow(), nullptr);
    EXPECT_EQ(view.getPanWindow()->size(), QSize(160, 128));
    // 160 x 128 keeps the canvas's 1000 x 800 shape, and x = 400 - 160 puts it in the viewport's
    // top right corner.
    EXPECT_EQ(view.getPanWindow()->pos(), QPoint(240, 0));
    EXPECT_EQ(view.getPanWindow()->objectName(), "pan");

    sendMouse(QEvent::MouseButtonRelease, QPoint(200, 150), Qt::NoButton, QPoint(500, 500));
    clock->advance(1000);
    // Pressing again within the two seconds keeps the window.
    sendMouse(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, QPoint(500, 500));
    // While the button is held again, time does not remove the window.
    clock->advance(5000);
    EXPECT_NE(view.getPanWindow(), nullptr);
    sendMouse(QEvent::MouseButtonRelease, QPoint(200, 150), Qt::NoButton, QPoint(500, 500));
    // After the release the window goes after 2000 ms.
    clock->advance(1999);
    EXPECT_NE(view.getPanWindow(), nullptr);
    clock->advance(1);
    EXPECT_EQ(view.getPanWindow(), nullptr);

    // A release before the delay cancels the window.
    sendMouse(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, QPoint(500, 500));
    clock->advance(1000);
    // Released at 1000 ms, before the 1500 ms delay, so no window appears.
    sendMouse(QEvent::MouseButtonRelease, QPoint(200, 150), Qt::NoButton, QPoint(500, 500));
    clock->advance(5000);
    EXPECT_EQ(view.getPanWindow(), nullptr);
}

TEST_F(Editor, PanWindowTakesTheCanvasShapeWhenItFits)
{
    const struct
    {
        QSize canvas;
        QSize viewport;
        QSize pan; // empty: no window
    } cases[] = {
        {{1280, 320}, {300, 300}, {160, 40}},
        {{320, 1280}, {300, 300}, {40, 160}},
        {{1280, 320}, {230, 300}, {}},
        {{200, 100}, {300, 300}, {}}, // the contents fit: nothing to pan
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1x%2 in %3x%4")
                         .arg(c.canvas.width())
                         .arg(c.canvas.height())
                         .arg(c.viewport.width())
                         .arg(c.viewport.height())
                         .toStdString());
        // Clears the window from the previous case, so each case asks for a new one.
        view.slotHidePanWindow();
        canvas.resize(c.canvas.width(), c.canvas.height());
        view.setMaximumAllowedSize(c.viewport);
        view.setMaximumSize(c.viewport);
        view.resize(c.viewport);
        // Lets the new size reach the viewport before its size is checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(view.viewport()->size(), c.viewport);
        view.slotShowPanWindow();
        if (c.pan.isEmpty()) {
            EXPECT_EQ(view.getPanWindow(), nullptr);
        } else {
            ASSERT_NE(view.getPanWindow(), nullptr);
            EXPECT_EQ(view.getPanWindow()->size(), c.pan);
        }
    }
}

TEST_F(Editor, ExclusiveObjectsAreOnlyEverSelectedAlone)
{
    RecordingTool exclusive(kTypeC, &bar, 0, 157 | 0x400);
    exclusive.setScEditor(&view);
    RectObject* a1 = pointer.addObject(1, QRect(0, 0, 10, 10));
    RectObject* a2 = pointer.addObject(2, QRect(20, 0, 10, 10));
    RectObject* x = exclusive.addObject(1, QRect(40, 0, 10, 10));
    QSignalSpy current(&view, &VnScEditor::signalCurrentObjectChanged);
    using List = QList<VnScObject*>;

    view.setCurrentTrack(a1, false);
    // A single object made current alone is also active.
    EXPECT_TRUE(a1->isActive());
    view.addToSelection(a2);
    EXPECT_EQ(view.getSelectedTracks(), (List{a1, a2}));
    // An exclusive object is refused when others are selected, whether it is added alone, added in
    // a list or made current with others kept.
    view.addToSelection(x);
    EXPECT_EQ(view.getSelectedTracks(), (List{a1, a2}));
    view.setCurrentTrack(x, true);
    EXPECT_EQ(view.getCurrentTrack(), a1);
    view.addToSelection(List{x});
    EXPECT_FALSE(x->isSelected());

    // The pointer's object becomes current; a1 stays selected but is no longer active.
    view.setCurrentTrack(a2, true);
    EXPECT_EQ(view.getCurrentTrack(), a2);
    EXPECT_FALSE(a1->isActive());
    EXPECT_TRUE(a1->isSelected());

    // Made current alone, the exclusive object keeps everything else out.
    view.setCurrentTrack(x, false);
    EXPECT_EQ(view.getSelectedTracks(), List{x});
    EXPECT_FALSE(a1->isSelected());
    view.addToSelection(a1);
    view.addToSelection(List{a1, a2});
    view.setCurrentTrack(a1, true);
    EXPECT_EQ(view.getSelectedTracks(), List{x});
    EXPECT_EQ(view.getCurrentTrack(), x);

    current.clear();
    view.clearSelection();
    EXPECT_EQ(view.getCurrentTrack(), nullptr);
    // Clearing emits one change of the current object, with nullptr.
    ASSERT_EQ(current.size(), 1);
    EXPECT_EQ(current[0][0].value<VnScObject*>(), nullptr);
    EXPECT_FALSE(x->isSelected());

    // A list may bring an exclusive object into an empty selection; only a current exclusive
    // object keeps the others out.
    view.addToSelection(List{x, a1, x});
    EXPECT_EQ(view.getSelectedTracks(), (List{x, a1}));
}

TEST_F(Editor, ShowHideAndDeleteAllAreSingleUndoSteps)
{
    RecordingTool paths(kPathType, &bar);
    paths.setUndoStack(&stack);
    paths.setScEditor(&view);
    RectObject* a = pointer.addObject(1, QRect(0, 0, 10, 10));
    pointer.addObject(2, QRect(20, 0, 10, 10), Qt::red, false);
    paths.addObject(1, QRect(40, 0, 10, 10));
    zoom.addObject(1, QRect(60, 0, 10, 10));
    RectObject ownerless(kTypeA, nullptr, &canvas, &view, QRect(80, 0, 10, 10));
    ownerless.show();

    view.slotShowAllScItems();
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Show all items");
    // Only the one hidden object needed showing, so the macro has one child command.
    EXPECT_EQ(stack.command(0)->childCount(), 1);
    EXPECT_TRUE(pointer.getScObject(2)->isVisible());

    view.slotHideAllScItems();
    EXPECT_EQ(stack.text(1), "Hide all items");
    // Hiding covers the four objects owned by tools; the ownerless object is left visible.
    EXPECT_EQ(stack.command(1)->childCount(), 4);
    EXPECT_FALSE(a->isVisible());
    EXPECT_TRUE(ownerless.isVisible());

    view.slotDeleteAllScItems();
    EXPECT_EQ(stack.text(2), "Delete all items");
    EXPECT_EQ(paths.theRemoved, QStringList{"1200/1"});
    EXPECT_EQ(stack.command(2)->child(0)->text(), "Remove object");
    // Only the ownerless RectObject is still alive; the deleted objects are restored from the
    // kernel through undo.
    EXPECT_EQ(RectObject::theLive, 1);
    EXPECT_EQ(VnSFKernelData::getInstance()->getObject(kTypeA, 1), nullptr);
    stack.undo();
    EXPECT_NE(VnSFKernelData::getInstance()->getObject(kTypeA, 1), nullptr);

    // The macro is opened even with nothing on the canvas.
    QUndoStack empty;
    view.setUndoStack(&empty);
    // An undo step is pushed even with nothing to delete.
    view.slotDeleteAllScItems();
    EXPECT_EQ(empty.count(), 1);
}

TEST_F(Editor, DroppedFilterTitlesAddFilters)
{
    // The fixtures' filter manipulator ("Test filter") with what creating a filter needs.
    auto* manipulator = static_cast<KernelFixtures::TestFilterManipulator*>(
        VnSFKernelData::getInstance()->getFilterManipulator(KernelFixtures::FilterType));
    QToolBox box;
    manipulator->initManipulator(&box);
    manipulator->setUndoStack(&stack);
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    const int before = pipe->getFilterCount();

    auto drop = [&](const QString& aMime, const QString& aText) {
        QMimeData data;
        data.setData(aMime, aText.toUtf8());
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &enter);
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &dropped);
        return std::make_pair(enter.isAccepted(), dropped.isAccepted());
    };
    // Plain text is accepted on entering, but a title that matches no filter is refused on drop
    // and adds nothing.
    EXPECT_EQ(drop("text/plain", "Unknown filter"), std::make_pair(true, false));
    EXPECT_EQ(pipe->getFilterCount(), before);
    // A MIME type other than text/plain is refused already on entering.
    EXPECT_EQ(drop("application/x-other", "Test filter"), std::make_pair(false, false));
    EXPECT_EQ(pipe->getFilterCount(), before);
    EXPECT_EQ(drop("text/plain", "Test filter"), std::make_pair(true, true));
    EXPECT_EQ(pipe->getFilterCount(), before + 1);
    // Detaches the kernel's manipulator from this fixture's undo stack before the test ends.
    manipulator->setUndoStack(nullptr);
}

TEST_F(Editor, WorldMatrixReachesViewObjectsOnly)
{
    RectObject* object = pointer.addObject(1, QRect(0, 0, 10, 10));
    RectObject image(1024, &pointer, &canvas, &view, QRect(0, 0, 5, 5));
    EXPECT_TRUE(view.setWorldMatrix(QTransform::fromScale(3.0, 3.0)));
    // The tool's object is told the new scale; the one of type 1024 is not.
    EXPECT_EQ(object->theLastScale, 3.0);
    EXPECT_EQ(image.theLastScale, 0.0);
    EXPECT_EQ(view.contentsWidth(), 3000);
    // A zero scale is refused and the matrix keeps 3.
    EXPECT_FALSE(view.setWorldMatrix(QTransform::fromScale(0.0, 0.0)));
    EXPECT_EQ(view.worldMatrix().m11(), 3.0);
    view.setContentsPos(30, 60);
    // Canvas (20, 30) at zoom 3 is contents (60, 90); minus the scroll of (30, 60) that gives
    // viewport (30, 30).
    EXPECT_EQ(view.getGlobalPos(QPoint(20, 30)), view.viewport()->mapToGlobal(QPoint(30, 30)));
}

TEST_F(Editor, ZoomToolStepsKeepTheCentreAndStopAt32)
{
    setZoom(1.0, QPoint(300, 250));
    const QPoint centre = view.toCanvas(QPointF(200, 150));
    // zoomOut doubles the zoom here and zoomIn halves it, each keeping the canvas point at the
    // viewport centre.
    zoom.zoomOut();
    EXPECT_DOUBLE_EQ(view.worldMatrix().m11(), 2.0);
    EXPECT_EQ(view.toCanvas(QPointF(200, 150)), centre);
    zoom.zoomIn();
    EXPECT_DOUBLE_EQ(view.worldMatrix().m11(), 1.0);
    setZoom(16.0);
    zoom.zoomOut();
    // 16 doubles to 32, and a further step stays at the cap.
    EXPECT_DOUBLE_EQ(view.worldMatrix().m11(), 32.0);
    zoom.zoomOut();
    EXPECT_DOUBLE_EQ(view.worldMatrix().m11(), 32.0);
    zoom.zoom11();
    EXPECT_DOUBLE_EQ(view.worldMatrix().m11(), 1.0);
}

TEST_F(Editor, FitScalesTheCanvasIntoTheViewport)
{
    view.fitToMainWindow();
    // The smaller of 400 / 1000 and 300 / 800 is chosen, and the view's maximum becomes 1000 x 800
    // times 0.375.
    EXPECT_DOUBLE_EQ(view.worldMatrix().m11(), 0.375); // 300 / 800
    EXPECT_EQ(view.maximumSize(), QSize(375, 300));
}

// The view as the main window holds it: in a layout that gives it the room the window has, never
// more than its maximum size, scroll bars as needed, on a 640 x 480 canvas.
class ViewInLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTypes();
        KernelFixtures::resetKernel();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&view);
        // With Ignored the layout gives the view the window's room, not its size hint.
        view.setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        view.setFrameStyle(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        view.setCanvas(&canvas);
    }

    void showIn(const QSize& aRoom)
    {
        window.resize(aRoom);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The layout and the scroll bars follow a new maximum size in posted events.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    void expectWholePictureWithoutScrollBars()
    {
        EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
        EXPECT_FALSE(view.verticalScrollBar()->isVisible());
        // The canvas is mapped through the world matrix to get the picture's size in viewport
        // pixels.
        const QRectF picture = view.worldMatrix().mapRect(QRectF(0, 0, canvas.width(), canvas.height()));
        EXPECT_LE(picture.width(), view.viewport()->width());
        EXPECT_LE(picture.height(), view.viewport()->height());
    }

    MyQCanvas canvas{640, 480};
    QWidget window;
    VnScEditor view{&window};
};

// The first pass scales the picture to the screen, larger than these rooms, so that scroll bars
// show while the layout settles; the picture that fits needs none.
TEST_F(ViewInLayout, FitFillsTheRoomInOneDirectionWithoutScrollBars)
{
    const struct
    {
        QSize theRoom;
        double theScale;
    } cases[] = {
        {{500, 300}, 300.0 / 480}, // the height limits
        {{300, 500}, 300.0 / 640}, // the width limits
        {{500, 301}, 301.0 / 480}, // a picture 401.33 pixels wide
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.theRoom.width() << "x" << c.theRoom.height());
        ASSERT_NO_FATAL_FAILURE(showIn(c.theRoom));
        // A second fit from the already fitted state must land on the same scale.
        for (int click = 0; click < 2; ++click) {
            view.fitToMainWindow();
            settle();
            EXPECT_DOUBLE_EQ(view.worldMatrix().m11(), c.theScale);
            expectWholePictureWithoutScrollBars();
        }
    }
}

// A wheel notch from 1.0 gives a picture a fraction of a pixel wider or higher than a whole size.
TEST_F(ViewInLayout, APictureOfFractionalSizeFitsItsViewWithoutScrollBars)
{
    ASSERT_NO_FATAL_FAILURE(showIn({900, 700}));
    for (const int delta : {-120, 120}) { // 614.4 x 460.8, 665.6 x 499.2
        SCOPED_TRACE(delta);
        // Resets to zoom 1 so that each notch starts from 1.0.
        ASSERT_TRUE(view.setWorldMatrix(QTransform()));
        QWheelEvent wheel(QPointF(10, 10), QPointF(view.viewport()->mapToGlobal(QPoint(10, 10))), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &wheel);
        settle();
        // One notch of 120 is 0.04, so 1 + 120 / 3000 = 1.04 and 1 - 120 / 3000 = 0.96.
        EXPECT_DOUBLE_EQ(view.worldMatrix().m11(), 1.0 + delta / 3000.0);
        expectWholePictureWithoutScrollBars();
    }
}

TEST_F(Editor, RulerUnitsFollowZoomAndCalibration)
{
    QtwRuler horizontal;
    QLabel unit;
    view.setHorizontalRuler(&horizontal);
    view.setUnitLabel(&unit);
    VnSFKernelData::getInstance()->setImage(new VnImage(1000, 10, 3));
    // 1000 units over the image width: one unit per image pixel, so the zoom is pixels per unit.
    QUndoStack setup;
    setup.push(new CmdCreateCalibration("c", VnCalibData(1000.0, "nm", 0.0)));
    setup.push(new CmdCurrentCalibration("c"));
    EXPECT_EQ(unit.text(), "nm");
    const struct
    {
        double perUnit;
        double scale;
        double pixelPerMark;
        int decimals;
    } cases[] = {
        {150.0, 10.0, 15.0, 0}, {60.0, 2.0, 30.0, 1}, {20.0, 1.0, 20.0, 0}, {1.0, 0.5, 2.0, 0}, {0.3, 0.15, 2.0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.perUnit);
        view.setWorldMatrix(QTransform::fromScale(c.perUnit, c.perUnit));
        EXPECT_NEAR(horizontal.scale(), c.scale, 1e-9);
        EXPECT_NEAR(horizontal.pixelPerMark(), c.pixelPerMark, 1e-9);
        EXPECT_EQ(horizontal.labelDecimals(), c.decimals);
    }
    // An empty calibration name goes back to pixels, and the label shows "pix".
    setup.push(new CmdCurrentCalibration(QString()));
    EXPECT_EQ(unit.text(), "pix");
}
