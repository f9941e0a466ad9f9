/*
 * Builds outlines from anchors, reads their anchors back, makes node selection states and paints
 * an outline into an image. OutlineTool owns the masks and paths it creates, and it sets each one
 * to the view's current zoom. On a press it offers the event to its items in turn, and the first
 * item that accepts it becomes the target. Only that target then gets the moves and the release,
 * and the tool records, for each move, whether the item accepted it, plus whether the item was
 * being changed at the release. OutlineView wires canvas, view and tool together and sends QTest
 * mouse events at canvas points mapped through the world matrix. setZoom scrolls to the origin,
 * and that mapping relies on it.
 */
#include "OutlineTestSupport.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <QToolButton>

namespace OutlineTest {

// Each anchor is repeated three times, so a node's control points lie on its anchor: {A, B} gives
// A A A B B B.
QPolygon straight(std::initializer_list<QPoint> anAnchors)
{
    QPolygon points;
    for (const QPoint& anchor : anAnchors)
        points << anchor << anchor << anchor;
    return points;
}

QPolygon anchors(const VnScNodeOutline& anOutline)
{
    QPolygon result;
    // One anchor per node, read in node index order.
    for (int i = 0; i < anOutline.nodeCount(); ++i)
        result << anOutline.getNode(i).anchor();
    return result;
}

// Indices at or past aCount are skipped, so states(3, {0, 5}) selects only node 0.
QVector<NodeState> states(int aCount, std::initializer_list<int> aSelected)
{
    QVector<NodeState> result(aCount);
    for (int i : aSelected) {
        if (i < aCount)
            result[i].selected = true;
    }
    return result;
}

QImage render(VnScNodeOutline& anItem, const QSize& aSize, double aZoom)
{
    const QTransform zoom = QTransform::fromScale(aZoom, aZoom);
    // The item's scale is set to the zoom before painting, so it draws at that zoom. aSize is the
    // image's final pixel size and is not multiplied by the zoom.
    anItem.adjustScale(zoom);
    QImage image(aSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setWorldTransform(zoom);
    QStyleOptionGraphicsItem option;
    anItem.paint(&painter, &option, nullptr);
    return image;
}

// --- OutlineTool ------------------------------------------------------------------------------------

OutlineTool::~OutlineTool()
{
    // The tool deletes every item that add created.
    qDeleteAll(theScObjects);
}

template <class Item> Item* OutlineTool::add(Item* anItem, const QPolygon& aPoints, const QVector<NodeState>& aStates)
{
    anItem->setPoints(aPoints, aStates);
    anItem->setColor(Qt::red);
    // Matching the editor's current matrix makes a new item draw as the items already shown do.
    anItem->adjustScale(theScEditor->worldMatrix());
    anItem->show();
    // Keys run 1, 2, 3 in the order items are added.
    theScObjects.insert(theScObjects.size() + 1, anItem);
    return anItem;
}

VnScMask* OutlineTool::addMask(const QPolygon& aPoints, const QVector<NodeState>& aStates, bool aClosed)
{
    // The mask's name is the index it is about to get, worked out before add inserts it, so the
    // first mask is named "1" and stored under key 1.
    auto* mask =
        add(new VnScMask(this, theScEditor->getCanvas(), QString::number(theScObjects.size() + 1), theScEditor),
            aPoints, aStates);
    mask->setClosed(aClosed);
    return mask;
}

VnScAnimPath* OutlineTool::addPath(const QPolygon& aPoints, const QVector<NodeState>& aStates)
{
    auto* path = add(new VnScAnimPath(this, theScEditor->getCanvas(), "Anim Path", theScEditor), aPoints, aStates);
    path->setPenStyle(Qt::DotLine);
    path->setControlsEditable(false);
    path->setClosed(false);
    return path;
}

void OutlineTool::mousePressEvent(QMouseEvent* anEvent)
{
    // A press with no taker leaves the target null, so the moves and the release that follow are
    // ignored.
    theTarget = nullptr;
    theMovesClaimed.clear();
    for (VnScObject* object : theScObjects) {
        // The event is ignored before each item sees it, so isAccepted shows whether that item,
        // and not an earlier one, took the press.
        anEvent->ignore();
        object->mousePressOnObject(anEvent, anEvent->pos());
        if (anEvent->isAccepted()) {
            theTarget = static_cast<VnScNodeOutline*>(object);
            return;
        }
    }
}

void OutlineTool::mouseMoveEvent(QMouseEvent* anEvent)
{
    // Ignored first so that with no target the move ends up unaccepted.
    anEvent->ignore();
    if (!theTarget)
        return;
    theTarget->mouseMoveOnObject(anEvent, anEvent->pos());
    // One entry per move reaching the target, in order.
    theMovesClaimed << anEvent->isAccepted();
}

void OutlineTool::mouseReleaseEvent(QMouseEvent* anEvent)
{
    anEvent->ignore();
    if (!theTarget)
        return;
    // Read before the item handles the release, so it tells whether the item was being changed
    // during the drag rather than after it.
    theChangedAtRelease = theTarget->isBeingChanged();
    theTarget->mouseReleaseOnObject(anEvent, anEvent->pos());
    // Accepted whenever there is a target, whatever the item did with the release.
    anEvent->accept();
}

// --- OutlineView ------------------------------------------------------------------------------------

void OutlineView::SetUp()
{
    PlainView::SetUp();
    // A 200 x 150 canvas in a 400 x 300 view leaves room around the canvas at zoom 1.
    canvas.resize(200, 150);
    view.setCanvas(&canvas);
    view.resize(400, 300);
    tool.setScEditor(&view);
    // Clicking the button makes the tool current, which the assertion below checks.
    tool.getToolButton()->click();
    view.show();
    // Waits until the view is on screen so that QTest mouse events reach its viewport.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.getManipulator(), &tool);
}

void OutlineView::setZoom(double aZoom)
{
    // Fails the test if the view refuses the matrix. Scrolling to (0, 0) keeps toViewport correct,
    // since that mapping takes no scroll into account.
    ASSERT_TRUE(view.setWorldMatrix(QTransform::fromScale(aZoom, aZoom)));
    view.setContentsPos(0, 0);
}

QPoint OutlineView::toViewport(const QPoint& aCanvasPoint) const
{
    // Only the world matrix is applied: at zoom 2, canvas point (10, 5) goes to viewport (20, 10).
    return view.worldMatrix().map(aCanvasPoint);
}

void OutlineView::press(const QPoint& aCanvasPoint, Qt::MouseButton aButton, Qt::KeyboardModifiers aModifiers)
{
    QTest::mousePress(view.viewport(), aButton, aModifiers, toViewport(aCanvasPoint));
}

void OutlineView::moveTo(const QPoint& aCanvasPoint)
{
    QTest::mouseMove(view.viewport(), toViewport(aCanvasPoint));
}

void OutlineView::release(const QPoint& aCanvasPoint, Qt::MouseButton aButton)
{
    // Releases never carry modifiers.
    QTest::mouseRelease(view.viewport(), aButton, Qt::NoModifier, toViewport(aCanvasPoint));
}

// There is exactly one move, so the item sees one move event, and only the press carries
// aModifiers.
void OutlineView::drag(const QPoint& aFrom, const QPoint& aTo, Qt::KeyboardModifiers aModifiers)
{
    press(aFrom, Qt::LeftButton, aModifiers);
    moveTo(aTo);
    release(aTo);
}

} // namespace OutlineTest
