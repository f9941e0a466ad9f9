/*
 * Keeps a region outline as nodes of three absolute points each in thePoints, with one NodeState
 * per node in theNodeStates. Each geometric edit calls invalidate(), changes the points, calls
 * outlineChanged() to mark the flattened cache stale, then calls update(). The hit tests flatten
 * each Bezier segment into a polyline only when the cache is stale. They test the bounding box
 * first, then the segment edges against a small square, and for a closed outline the inside. A
 * press chooses an anchor, then a control point, then the outline, and records theCurrentNode and
 * grabbedPart. Each later move applies the pointer delta to that grab.
 */
#include "VnScRegion.h"

#include "MyQCanvas.h"
#include "VnNotavoGeometry.h"
#include "VnViewGeometry.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Node marks keep this size on screen at every zoom.
constexpr int kRegionMarkHalf = 3;
// A press on the outline itself claims the region within this square around the pointer.
constexpr int kRegionPressTolerance = 4;
// The label stands this far above the first anchor.
constexpr int kRegionLabelRise = 15;

// Whether an edge of the flattened segment aLine crosses a diagonal of aSquare. Only edges that
// reach the square count: the segment test takes edges on one line with a diagonal as touching even
// far apart, and a curve's short edges lie on such lines anywhere along the outline.
bool regionEdgesCrossSquare(const QPolygon& aLine, const VnNotavoGeometry::HitSquare& aSquare)
{
    const QPoint& lo = aSquare.theTopLeft;
    const QPoint& hi = aSquare.theBottomRight;
    for (qsizetype i = 0; i + 1 < aLine.size(); ++i) {
        const QPoint& a = aLine[i];
        const QPoint& b = aLine[i + 1];
        // An edge whose bounding box misses the square is skipped before the diagonal tests. For
        // example, the edge (0,0)-(2,0) is skipped against the square (10,10)-(18,18), because its
        // largest x, 2, is below 10.
        if (std::max(a.x(), b.x()) < lo.x() || std::min(a.x(), b.x()) > hi.x() || std::max(a.y(), b.y()) < lo.y() ||
            std::min(a.y(), b.y()) > hi.y())
            continue;
        if (VnNotavoGeometry::crossesFirstDiagonal(aLine[i], aLine[i + 1], aSquare) ||
            VnNotavoGeometry::crossesSecondDiagonal(aLine[i], aLine[i + 1], aSquare))
            return true;
    }
    return false;
}

} // namespace

VnScRegion::VnScRegion(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(anOwner, aCanvas, aName, aView), theLabelFont(QStringLiteral("MS Shell1 Dlg"))
{
    theLabelFont.setPointSize(kDefaultFntSize);
    theLabelFont.setBold(false);
    theLabelFont.setItalic(false);
    // This unscaled size is the base that adjustScale divides by the zoom when zoomed out.
    theBaseFontSize = theLabelFont.pointSizeF();
}

VnScRegion::~VnScRegion()
{
    hide();
}

// --- nodes ---------------------------------------------------------------------------------------

VnScNode VnScRegion::getNode(int anIndex) const
{
    // Node k owns points 3k..3k+2, so the list must hold 3k+3 points. With 6 points, nodes 0 and 1
    // exist, and k=2 needs 9 points, so a default node is returned. QVector::value yields a
    // default state when the states list is shorter.
    if (anIndex < 0 || 3 * qsizetype(anIndex) + 3 > thePoints.size())
        return VnScNode();
    const int at = 3 * anIndex;
    return VnScNode(thePoints[at], thePoints[at + 1], thePoints[at + 2], theNodeStates.value(anIndex).kind);
}

void VnScRegion::setNode(int anIndex, const VnScNode& aNode)
{
    // isNode only checks that 3k is in range, so the whole triple is checked again here.
    if (!isNode(anIndex) || 3 * qsizetype(anIndex) + 3 > thePoints.size())
        return;
    VnScNode node = aNode;
    // thePoints holds absolute coordinates, so the node is made non-relative before its points are
    // copied.
    node.setRelative(false);
    invalidate();
    const int at = 3 * anIndex;
    thePoints[at] = node.first();
    thePoints[at + 1] = node.anchor();
    thePoints[at + 2] = node.second();
    outlineChanged();
    update();
}

void VnScRegion::insertNode(const VnScNode& aNode, int anIndex, NodeState aState)
{
    VnScNode node = aNode;
    node.setRelative(false);
    // With handles disabled, only an anchor grab (part 1) survives; a control-point grab is
    // dropped.
    if (!theHandlesEnabled && aState.grabbedPart != 1)
        aState.grabbedPart = -1;
    invalidate();
    int at = anIndex;
    // A negative index or one at or past the end appends. With 2 nodes (6 points), anIndex 2 gives
    // 6 >= 6, so the node is appended as node 2.
    if (anIndex < 0 || 3 * qsizetype(anIndex) >= thePoints.size()) {
        at = nodeCount();
        thePoints << node.first() << node.anchor() << node.second();
        theNodeStates.append(aState);
    } else {
        const QPolygon points = {node.first(), node.anchor(), node.second()};
        // Three empty slots are opened at the node's position and then filled, keeping the triples
        // aligned.
        thePoints.insert(3 * at, 3, QPoint());
        std::copy(points.begin(), points.end(), thePoints.begin() + 3 * at);
        theNodeStates.insert(at, aState);
    }
    if (aState.selected)
        unselectNodesExcept(at);
    // A grabbed new node becomes current, and theLastPos starts at its anchor, so the next move's
    // delta is measured from there.
    if (aState.grabbedPart != -1) {
        theCurrentNode = at;
        theLastPos = node.anchor();
    }
    theChanged = true;
    outlineChanged();
    update();
}

void VnScRegion::removeNode(int anIndex)
{
    if (!isNode(anIndex))
        return;
    invalidate();
    thePoints.remove(3 * anIndex, 3);
    // The state is removed only if one exists for this node, so the points and states stay
    // parallel.
    if (anIndex < theNodeStates.size())
        theNodeStates.remove(anIndex);
    // The current node is cleared when its index no longer exists.
    if (theCurrentNode >= nodeCount())
        theCurrentNode = -1;
    theChanged = true;
    outlineChanged();
    update();
}

void VnScRegion::removeSelectedNodes()
{
    // i advances only past kept nodes, because a removal shifts later nodes down. With states
    // [sel, sel, no], index 0 is removed twice, then the unselected node at 0 is passed.
    for (int i = 0; i < theNodeStates.size();) {
        if (theNodeStates[i].selected)
            removeNode(i);
        else
            ++i;
    }
}

void VnScRegion::setNodeSelected(int anIndex, bool aSelected)
{
    // Selection changes are ignored while nodes are hidden.
    if (!isNodesVisible() || anIndex < 0 || anIndex >= theNodeStates.size())
        return;
    theNodeStates[anIndex].selected = aSelected;
    update();
}

void VnScRegion::unselectNodesExcept(int aKeep)
{
    for (int i = 0; i < theNodeStates.size(); ++i) {
        if (i == aKeep)
            continue;
        theNodeStates[i].selected = false;
        theNodeStates[i].grabbedPart = -1;
    }
    update();
}

int VnScRegion::getNodeAt(const QPoint& aPoint) const
{
    // Squared distances are compared, so no square root is needed. With radius 3 the limit is 9:
    // for an anchor at (10,10), the point (12,12) gives 8 and hits, and (13,10) gives exactly 9
    // and hits too.
    const double limit = kPickRadius * kPickRadius;
    for (int i = 0; i < nodeCount(); ++i) {
        const double dx = double(thePoints[3 * i + 1].x()) - aPoint.x();
        const double dy = double(thePoints[3 * i + 1].y()) - aPoint.y();
        if (dx * dx + dy * dy <= limit)
            return i;
    }
    return -1;
}

int VnScRegion::getHandleAt(const QPoint& aPoint, int& aPart) const
{
    aPart = -1;
    if (!isNodesVisible() || !theHandlesEnabled)
        return -1;
    // Each control point gets a square of side theHandleSize whose corner is truncated to an int.
    // With size 6 and a control at (10,10), left is int(7.0) = 7, so x from 7 to 13 hits. Only
    // selected nodes are tested, and the before point is tested first.
    const double half = theHandleSize / 2.0;
    auto inSquare = [&](const QPoint& aControl) {
        const double left = int(aControl.x() - half);
        const double top = int(aControl.y() - half);
        return aPoint.x() >= left && aPoint.x() <= left + theHandleSize && aPoint.y() >= top &&
               aPoint.y() <= top + theHandleSize;
    };
    for (int i = 0; i < nodeCount() && i < theNodeStates.size(); ++i) {
        if (!theNodeStates[i].selected)
            continue;
        if (inSquare(thePoints[3 * i])) {
            aPart = 0;
            return i;
        }
        if (inSquare(thePoints[3 * i + 2])) {
            aPart = 2;
            return i;
        }
    }
    return -1;
}

void VnScRegion::setControlBefore(int anIndex, const QPoint& aPoint, bool aRelative)
{
    setControl(anIndex, aPoint, aRelative, 0);
}

void VnScRegion::setControlAfter(int anIndex, const QPoint& aPoint, bool aRelative)
{
    setControl(anIndex, aPoint, aRelative, 2);
}

void VnScRegion::setControl(int anIndex, const QPoint& aPoint, bool aRelative, int aPart)
{
    if (!isNode(anIndex))
        return;
    invalidate();
    const int at = 3 * anIndex;
    const QPoint anchor = thePoints[at + 1];
    // A relative point is an offset added to the anchor.
    const QPoint moved = aRelative ? aPoint + anchor : aPoint;
    thePoints[at + aPart] = moved;
    const int kind = theNodeStates.value(anIndex).kind;
    if (kind != NodeCorner) {
        // at + 2 - aPart names the opposite control point. For node 1 (at = 3), part 0 maps to
        // index 5 and part 2 maps to index 3.
        const int other = at + 2 - aPart;
        thePoints[other] = VnScNodeRules::coupledControl(moved, anchor, thePoints[other], kind, false);
    }
    theChanged = true;
    outlineChanged();
    update();
}

void VnScRegion::addPoint(const QPoint& aPoint, bool anAtEnd)
{
    const int n = nodeCount();
    if (!theClosed && n >= 1) {
        // Appending closes on the first node, and prepending closes on the last node.
        const int other = anAtEnd ? 0 : n - 1;
        if (getNodeAt(aPoint) == other) {
            unselectNodesExcept(-1);
            theClosed = true;
            theCurrentNode = other;
            // The grabbed control is the one on the closing segment: the first node's before
            // point, or the last node's after point.
            theNodeStates[other].grabbedPart = anAtEnd ? 0 : 2;
            theNodeStates[other].selected = true;
            theNodeStates[other].kind = NodeSmooth;
            theLastPos = aPoint;
            // The grabbed control starts at the click, which lies within the pick radius of the
            // anchor.
            if (anAtEnd)
                setControlBefore(other, aPoint, false);
            else
                setControlAfter(other, aPoint, false);
            return;
        }
    }
    NodeState state;
    state.selected = true;
    state.kind = NodeSymmetric;
    state.grabbedPart = anAtEnd ? 2 : 0;
    // All three points start at the click. Dragging then pulls out the control on the drawing
    // side, and the symmetric kind mirrors the other control.
    insertNode(VnScNode(aPoint, aPoint, aPoint, NodeSymmetric), anAtEnd ? -1 : 0, state);
    // updateLabel itself needs at least two points, so the label waits for the first node.
    if (thePoints.size() >= 3)
        updateLabel();
}

QList<int> VnScRegion::getSelectedNodes() const
{
    QList<int> selected;
    for (int i = 0; i < theNodeStates.size(); ++i) {
        if (theNodeStates[i].selected)
            selected.append(i);
    }
    return selected;
}

// --- the whole outline ---------------------------------------------------------------------------

void VnScRegion::setClosed(bool aClosed)
{
    invalidate();
    theClosed = aClosed;
    theChanged = true;
    outlineChanged();
    update();
}

void VnScRegion::install(const QPolygon& aPoints, const QVector<NodeState>& aStates)
{
    // A damaged outline keeps its whole nodes, and every node gets a state.
    thePoints = aPoints;
    // A point count that is not a multiple of three is cut down to whole nodes: 7 points become 6,
    // which is two nodes.
    thePoints.resize(aPoints.size() / 3 * 3);
    theNodeStates = aStates;
    // Extra states are dropped and missing ones are default-constructed, so every node has exactly
    // one state.
    theNodeStates.resize(nodeCount());
    if (theCurrentNode >= nodeCount())
        theCurrentNode = -1;
    // install() neither invalidates nor updates; the two setPoints callers do both around it.
    outlineChanged();
}

void VnScRegion::setPoints(const QPolygon& aPoints, const QVector<NodeState>& aStates)
{
    invalidate();
    install(aPoints, aStates);
    update();
    updateLabel();
}

void VnScRegion::setPoints(const QPoint& anOffset, const QPolygon& aPoints, const QVector<NodeState>& aStates)
{
    invalidate();
    // Points are stored in absolute canvas coordinates, so the relative input is shifted by
    // anOffset before it is stored.
    install(aPoints.translated(anOffset), aStates);
    move(anOffset.x(), anOffset.y());
    update();
    updateLabel();
}

void VnScRegion::moveObjectBy(const QPoint& anOffset)
{
    invalidate();
    // Control points move with the anchors, so the shape is unchanged.
    thePoints.translate(anOffset);
    theChanged = true;
    outlineChanged();
    update();
    updateLabel();
}

void VnScRegion::outlineChanged()
{
    // Only the flag is cleared; flattened() rebuilds the cache on its next call.
    theFlatValid = false;
}

// --- hit tests -----------------------------------------------------------------------------------

const std::vector<QPolygon>& VnScRegion::flattened() const
{
    if (theFlatValid)
        return theFlatSegments;
    theFlatSegments.clear();
    theFlatOutline.clear();
    const int n = nodeCount();
    QPolygon control(4);
    // A segment runs from anchor aFrom, through aFrom's after point and aTo's before point, to
    // anchor aTo.
    auto flattenSegment = [&](int aFrom, int aTo) {
        control[0] = thePoints[3 * aFrom + 1];
        control[1] = thePoints[3 * aFrom + 2];
        control[2] = thePoints[3 * aTo];
        control[3] = thePoints[3 * aTo + 1];
        theFlatSegments.push_back(VnViewGeometry::cubicBezier(control));
        const QPolygon& line = theFlatSegments.back();
        // Every polyline but the first loses its first point, where consecutive segments meet,
        // before it joins the single outline polygon.
        theFlatOutline.append(theFlatOutline.isEmpty() ? QList<QPoint>(line) : line.mid(1));
    };
    // An open outline of n nodes has n-1 segments. Closing adds a last one, from node n-1 back to
    // node 0. With 3 closed nodes, the segments are 0→1, 1→2 and 2→0, and segments.back() is the
    // closing one.
    for (int k = 0; k + 1 < n; ++k)
        flattenSegment(k, k + 1);
    if (theClosed && n >= 2)
        flattenSegment(n - 1, 0);
    // These bounds let isPointOnObject and isInsideOutline reject far points without walking any
    // edges.
    theFlatBounds = theFlatOutline.boundingRect();
    theFlatValid = true;
    return theFlatSegments;
}

const QPolygon& VnScRegion::flattenedOutline() const
{
    flattened();
    return theFlatOutline;
}

bool VnScRegion::isInsideOutline(const QPoint& aPoint) const
{
    flattened();
    // Fewer than three points enclose no area. This test does not check closure; the caller does.
    if (theFlatOutline.size() < 3 || !theFlatBounds.contains(aPoint))
        return false;
    // A ray to the right: an edge counts when exactly one of its ends lies below the ray's line, so
    // a ray through a vertex counts it once and no point is missed or counted twice.
    bool inside = false;
    // The coordinates are widened to 64 bits so the cross products below cannot overflow int.
    const qint64 px = aPoint.x();
    const qint64 py = aPoint.y();
    const QPoint* p = theFlatOutline.constData();
    const qsizetype count = theFlatOutline.size();
    // j trails i and starts at the last point, so the edge from the last point back to the first
    // is also tested.
    for (qsizetype i = 0, j = count - 1; i < count; j = i++) {
        const qint64 ay = p[i].y(), by = p[j].y();
        if ((ay > py) == (by > py))
            continue;
        // px < the edge's x at py, in integers: the sign of the cross product decides.
        const qint64 ax = p[i].x(), bx = p[j].x();
        // The edge crosses y = py at x = ax + (bx-ax)(py-ay)/(by-ay). Multiplying out gives lhs <
        // rhs when by > ay, and the inequality flips when by < ay. For a=(0,0), b=(10,10),
        // p=(2,5): lhs is 20 and rhs is 50, so the ray counts the edge, matching x = 5 > 2.
        const qint64 lhs = (px - ax) * (by - ay);
        const qint64 rhs = (bx - ax) * (py - ay);
        if (by > ay ? lhs < rhs : lhs > rhs)
            inside = !inside;
    }
    return inside;
}

bool VnScRegion::isPointOnObject(const QPoint& aPoint, int* aSegment, int aTolerance)
{
    const std::vector<QPolygon>& segments = flattened();
    // The square spans aTolerance around the pointer; the press uses kRegionPressTolerance.
    const VnNotavoGeometry::HitSquare square = VnNotavoGeometry::hitSquare(aPoint, aTolerance);
    // Most regions on a press lie elsewhere: neither their outline nor their inside is near.
    if (theFlatOutline.isEmpty() || square.theBottomRight.x() < theFlatBounds.left() ||
        square.theTopLeft.x() > theFlatBounds.right() || square.theBottomRight.y() < theFlatBounds.top() ||
        square.theTopLeft.y() > theFlatBounds.bottom())
        return false;
    const int n = nodeCount();
    // The open segments are tested first, and only they write their index k to aSegment.
    for (int k = 0; k + 1 < n; ++k) {
        if (regionEdgesCrossSquare(segments[size_t(k)], square)) {
            if (aSegment)
                *aSegment = k;
            return true;
        }
    }
    // An open outline, or one with fewer than two nodes, has neither a closing segment nor an
    // inside.
    if (!theClosed || n < 2)
        return false;
    // A press anywhere inside a closed region also claims it, not only a press near its outline.
    return regionEdgesCrossSquare(segments.back(), square) || isInsideOutline(aPoint);
}

bool VnScRegion::isRectContainsObject(const QRect& aRect)
{
    // A region with no node counts as contained by any rectangle.
    if (thePoints.size() < 2)
        return true;
    // Only anchors are tested, so control points or a curve bulge outside aRect do not matter.
    for (int i = 0; i < nodeCount(); ++i) {
        if (!aRect.contains(thePoints[3 * i + 1]))
            return false;
    }
    return true;
}

void VnScRegion::selectNodes(const QPoint& aPoint, const QSize& aSize)
{
    if (!isNodesVisible())
        return;
    // normalized() handles a band dragged up or to the left, where the size is negative.
    const QRect band = QRect(aPoint, aPoint + QPoint(aSize.width(), aSize.height())).normalized();
    for (int i = 0; i < nodeCount() && i < theNodeStates.size(); ++i)
        theNodeStates[i].selected = band.contains(thePoints[3 * i + 1]);
    update();
}

// --- the mouse -----------------------------------------------------------------------------------

void VnScRegion::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    theChanged = false;
    if (!isVisible())
        return;
    theLastPos = aPoint;
    const Qt::MouseButton button = anEvent->button();
    const Qt::KeyboardModifiers modifiers = anEvent->modifiers();
    const int k = getNodeAt(aPoint);
    if (k >= 0) {
        NodeState& state = theNodeStates[k];
        // Shift toggles this node's selection without touching others; selecting it also grabs its
        // anchor.
        if (button == Qt::LeftButton && (modifiers & Qt::ShiftModifier)) {
            if (state.selected) {
                state.selected = false;
                state.grabbedPart = -1;
                theCurrentNode = -1;
            } else {
                state.selected = true;
                state.grabbedPart = 1;
                theCurrentNode = k;
            }
        } else if (button == Qt::LeftButton && (modifiers & Qt::AltModifier)) {
            if (!theHandlesEnabled)
                return;
            // Either way k ends as the only selected node; its grab is kept only if it was already
            // selected.
            unselectNodesExcept(state.selected ? k : -1);
            theNodeStates[k].selected = true;
            theCurrentNode = k;
            // Both control points go onto the anchor, and the drag pulls out a symmetric pair.
            theNodeStates[k].kind = NodeCorner;
            setControlBefore(k, QPoint(0, 0), true);
            setControlAfter(k, QPoint(0, 0), true);
            theNodeStates[k].kind = NodeSymmetric;
            theNodeStates[k].grabbedPart = 2;
        } else if (button == Qt::LeftButton) {
            // Clicking an already selected anchor keeps the multi-selection, so the drag moves
            // every selected node.
            if (!state.selected)
                unselectNodesExcept(-1);
            theNodeStates[k].selected = true;
            theNodeStates[k].grabbedPart = 1;
            theCurrentNode = k;
        } else if (button == Qt::RightButton) {
            unselectNodesExcept(-1);
        } else {
            // Other buttons leave the event unaccepted.
            return;
        }
        update();
        anEvent->accept();
        return;
    }
    int part = -1;
    const int h = getHandleAt(aPoint, part);
    if (h >= 0) {
        if (button != Qt::LeftButton)
            return;
        unselectNodesExcept(h);
        theCurrentNode = h;
        theNodeStates[h].grabbedPart = part;
        // Dragging one control of a symmetric node relaxes it to smooth, and Alt frees the control
        // from its partner entirely.
        if (theNodeStates[h].kind == NodeSymmetric)
            theNodeStates[h].kind = NodeSmooth;
        if (modifiers & Qt::AltModifier)
            theNodeStates[h].kind = NodeCorner;
        update();
        anEvent->accept();
        return;
    }
    // A press on the outline or inside clears the node grabs, so the following moves translate the
    // whole region.
    if (isPointOnObject(aPoint, nullptr, kRegionPressTolerance)) {
        unselectNodesExcept(-1);
        theCurrentNode = -1;
        anEvent->accept();
        return;
    }
    anEvent->ignore();
}

void VnScRegion::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // The copy absorbs any snapping, so the caller's const point is left unchanged.
    QPoint point = aPoint;
    mouseMoveOnObject(anEvent, point);
}

void VnScRegion::mouseMoveOnObject(QMouseEvent* anEvent, QPoint& aPoint)
{
    // The event stays ignored unless one of the handled branches accepts it.
    anEvent->ignore();
    if (!isVisible())
        return;
    const int grabbed = isNode(theCurrentNode) ? theNodeStates.value(theCurrentNode).grabbedPart : -1;
    // Shift snaps only a grabbed control point, around its own anchor.
    if ((anEvent->modifiers() & Qt::ShiftModifier) && (grabbed == 0 || grabbed == 2))
        aPoint = VnNotavoGeometry::snapDirection(thePoints[3 * theCurrentNode + 1], aPoint);
    const QPoint delta = aPoint - theLastPos;
    // theLastPos is updated before branching, so the next delta starts from this position.
    theLastPos = aPoint;
    // With no current node the whole region moves. This is the state after a press on the outline
    // or inside.
    if (theCurrentNode < 0) {
        moveObjectBy(delta);
        anEvent->accept();
        return;
    }
    if (!isNode(theCurrentNode))
        return;
    const int at = 3 * theCurrentNode;
    if (grabbed == 0) {
        // The control is moved through setControl so that a smooth or symmetric partner follows
        // it.
        setControlBefore(theCurrentNode, thePoints[at] + delta, false);
    } else if (grabbed == 2) {
        setControlAfter(theCurrentNode, thePoints[at + 2] + delta, false);
    } else if (grabbed == 1) {
        invalidate();
        // An anchor drag moves all three points of each selected node, keeping their control
        // offsets.
        for (int i = 0; i < nodeCount() && i < theNodeStates.size(); ++i) {
            if (!theNodeStates[i].selected)
                continue;
            for (int part = 0; part < 3; ++part)
                thePoints[3 * i + part] += delta;
        }
        theChanged = true;
        outlineChanged();
        update();
        // The label is positioned from the first anchor, so it is recomputed.
        updateLabel();
    } else {
        // A current node with no grab, such as one just unselected with Shift, leaves the event
        // ignored.
        return;
    }
    anEvent->accept();
}

void VnScRegion::mouseReleaseOnObject(QMouseEvent*, const QPoint&)
{
    theChanged = false;
    if (isVisible())
        theCurrentNode = -1;
    theMarkedNode = -1;
}

// --- label, sizes and drawing --------------------------------------------------------------------

QString VnScRegion::getLabelText() const
{
    // The label text is padded with spaces, and the value is added only when it is non-empty: name
    // "A" with value "5" gives " A <5> ".
    QString text = QLatin1Char(' ') + getName() + QLatin1Char(' ');
    if (!getDisplayValue().isEmpty())
        text += QLatin1Char('<') + getDisplayValue() + QStringLiteral("> ");
    return text;
}

void VnScRegion::updateLabel()
{
    // The label is placed from thePoints[1], the first anchor, so it waits until that point
    // exists.
    if (thePoints.size() < 2)
        return;
    invalidate();
    QRect rect = QFontMetrics(theLabelFont).boundingRect(getLabelText());
    // Widening by one pixel on each side leaves a margin around the text on the filled background.
    rect.adjust(-1, 0, 1, 0);
    // For a first anchor at (100,50), the label is centred at (100,35).
    rect.moveCenter(QPoint(thePoints[1].x(), thePoints[1].y() - kRegionLabelRise));
    theLabelRect = rect;
    update();
}

QPolygon VnScRegion::areaPoints() const
{
    // The handle-size margin keeps control marks at the edge inside the area.
    const int margin = int(theHandleSize);
    QRect box;
    if (!thePoints.isEmpty())
        box = thePoints.boundingRect().adjusted(-margin, -margin, margin, margin);
    // A region without a label yet still reaches to the canvas origin: the label will stand there
    // until the outline has a node.
    const QRect label = theLabelRect.isNull() ? QRect(0, 0, 1, 1) : theLabelRect;
    // When there are no points, the box is only the label rectangle, or the 1×1 square at the
    // origin.
    box = box.isNull() ? label : box.united(label);
    // The area is clamped to the canvas, from 0 to width-1 and height-1.
    if (const MyQCanvas* board = canvas()) {
        box.setLeft(std::max(box.left(), 0));
        box.setTop(std::max(box.top(), 0));
        box.setRight(std::min(box.right(), board->width() - 1));
        box.setBottom(std::min(box.bottom(), board->height() - 1));
    }
    return QPolygon({box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()});
}

void VnScRegion::adjustScale(const QTransform& aMatrix)
{
    const double scale = aMatrix.m11();
    // A zero, negative or non-finite scale is ignored, since it is used as a divisor.
    if (scale <= 0.0 || !std::isfinite(scale))
        return;
    invalidate();
    // The pen stays 2 device pixels wide at any zoom: at scale 4 it is 0.5 canvas units.
    theDrawPen.setWidthF(2.0 / scale);
    // When zoomed in, handles and font keep their base sizes. When zoomed out, they grow in canvas
    // units: at scale 0.5 the handle becomes 12 and the font doubles.
    if (scale >= 1.0) {
        theHandleSize = 6.0;
        theLabelFont.setPointSizeF(theBaseFontSize);
    } else {
        theHandleSize = 6.0 / scale;
        theLabelFont.setPointSizeF(theBaseFontSize / scale);
    }
    update();
    updateLabel();
}

void VnScRegion::drawShape(QPainter& aPainter)
{
    aPainter.save();
    const QPen outline = isSelected() || isActive() ? theDrawPen : theThinPen;
    aPainter.setPen(outline);
    aPainter.setFont(theLabelFont);
    aPainter.setBrush(Qt::NoBrush);
    const int n = nodeCount();
    if (n >= 2) {
        // Segment k uses point 3k+2 (the after control of k), point 3k+3 (the before control of
        // k+1) and point 3k+4 (anchor k+1).
        QPainterPath path(thePoints[1]);
        for (int k = 0; k + 1 < n; ++k)
            path.cubicTo(thePoints[3 * k + 2], thePoints[3 * k + 3], thePoints[3 * k + 4]);
        if (theClosed)
            path.cubicTo(thePoints[3 * n - 1], thePoints[0], thePoints[1]);
        aPainter.drawPath(path);

        aPainter.setPen(theThinPen);
        // The label is drawn only once two nodes exist, on a box filled with the outline pen's
        // colour.
        aPainter.fillRect(theLabelRect, theDrawPen.color());
        aPainter.setPen(theLabelPen);
        aPainter.drawText(theLabelRect, Qt::AlignCenter, getLabelText());
    }
    if (isActive() && isNodesVisible()) {
        // Marks keep their size on screen: drawn in device pixels at the mapped points.
        const QTransform toDevice = aPainter.worldTransform();
        // Clearing the world transform lets the marks be drawn in device pixels at the mapped
        // points, so they keep one size on screen.
        aPainter.setWorldTransform(QTransform());
        aPainter.setPen(theThinPen);
        const QColor color = outline.color();
        const int side = 2 * kRegionMarkHalf;
        for (int i = 0; i < n && i < theNodeStates.size(); ++i) {
            const QPoint anchor = VnViewGeometry::map(toDevice, thePoints[3 * i + 1]);
            const bool selected = theNodeStates[i].selected;
            if (selected) {
                // Control lines and their squares appear only for selected nodes.
                for (int part : {0, 2}) {
                    const QPoint control = VnViewGeometry::map(toDevice, thePoints[3 * i + part]);
                    aPainter.drawLine(anchor, control);
                    aPainter.fillRect(QRect(control.x() - kRegionMarkHalf, control.y() - kRegionMarkHalf, side, side),
                                      color);
                }
            }
            // A selected anchor is filled with the outline colour, and other anchors are white.
            aPainter.setBrush(selected ? color : QColor(Qt::white));
            aPainter.drawEllipse(QRect(anchor.x() - kRegionMarkHalf, anchor.y() - kRegionMarkHalf, side, side));
        }
        // The world transform is put back before restore() so the rest of the painter state is
        // left as it was found.
        aPainter.setWorldTransform(toDevice);
    }
    aPainter.restore();
}
