/*
 * Keeps an editable outline of cubic Bezier nodes in one flat point list, three points per node
 * (first control, anchor, second control), with one NodeState per node. Every edit calls
 * invalidate, changes the points and then calls outlineChanged and update, in that order. Hit
 * tests use a per-segment flattened polyline with its bounding box, built lazily by flattened and
 * reused while it is non-empty. A press tries node anchors first, then the control handles of
 * selected nodes, then the curve itself. Moves arrive through dragStep and dragGrabbedNode, called
 * by subclasses; release drops the grab. adjustScale keeps the pen, handles and label at a fixed
 * screen size when zoomed out.
 */
#include "VnScNodeOutline.h"

#include "MyQCanvas.h"
#include "VnViewGeometry.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Handles are drawn this far around their point on screen, at every zoom.
constexpr int kHandleHalf = 3;
// Handle side and node hit radius in canvas units at zoom 1 or more.
constexpr double kHandleSize = 6.0;
// Base hit radius at zoom 1 or more; adjustScale divides it by the scale below zoom 1.
constexpr double kHandleRadius = 3.0;
// A press selects the outline within this square around the pointer.
constexpr int kPressTolerance = 4;

// Which side of the line through aFrom and aTo aPoint lies on: the sign of a*x + b*y + c with the
// line's integer coefficients, in 64 bits so that no canvas coordinate overflows it.
int side(const QPoint& aFrom, const QPoint& aTo, const QPoint& aPoint)
{
    // The coefficients come from the two points, so the value is zero on the line. From (0, 0) to
    // (10, 0): a = 0, b = -10, c = 0. The point (5, 3) gives -30, which is side -1; the point (5,
    // -3) gives side 1.
    const qint64 a = qint64(aTo.y()) - aFrom.y();
    const qint64 b = qint64(aFrom.x()) - aTo.x();
    const qint64 c = -(a * aFrom.x() + b * aFrom.y());
    const qint64 value = a * aPoint.x() + b * aPoint.y() + c;
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Whether the segments P1P2 and Q1Q2 meet, end points included. Neither may have both end points
// strictly on one side of the other's line; segments on one line must also overlap, or a mark far
// along the line of an edge (or any point on a line through a lone node) would count as a hit.
bool segmentsMeet(const QPoint& aP1, const QPoint& aP2, const QPoint& aQ1, const QPoint& aQ2)
{
    // Collinear segments make every side() product zero, so only this box test keeps them apart.
    // For P (0,0)-(2,0) and Q (5,0)-(7,0), P's largest x, 2, is below Q's smallest, 5, and they do
    // not meet.
    if (std::max(aP1.x(), aP2.x()) < std::min(aQ1.x(), aQ2.x()) ||
        std::max(aQ1.x(), aQ2.x()) < std::min(aP1.x(), aP2.x()) ||
        std::max(aP1.y(), aP2.y()) < std::min(aQ1.y(), aQ2.y()) ||
        std::max(aQ1.y(), aQ2.y()) < std::min(aP1.y(), aP2.y()))
        return false;
    if (side(aP1, aP2, aQ1) * side(aP1, aP2, aQ2) > 0)
        return false;
    return side(aQ1, aQ2, aP1) * side(aQ1, aQ2, aP2) <= 0;
}

bool boxesMeet(const QRect& aBox, const QPoint& aFrom, const QPoint& aTo)
{
    // Whether aBox overlaps the axis-aligned box spanned by aFrom and aTo, edges included; used as
    // a cheap rejection before exact segment tests.
    return aBox.right() >= std::min(aFrom.x(), aTo.x()) && aBox.left() <= std::max(aFrom.x(), aTo.x()) &&
           aBox.bottom() >= std::min(aFrom.y(), aTo.y()) && aBox.top() <= std::max(aFrom.y(), aTo.y());
}

bool polylineMeets(const QPolygon& aLine, const QPoint& aFrom, const QPoint& aTo)
{
    // True as soon as any consecutive pair of points in aLine meets the segment; a line of fewer
    // than two points never meets it.
    for (qsizetype i = 0; i + 1 < aLine.size(); ++i) {
        if (segmentsMeet(aLine[i], aLine[i + 1], aFrom, aTo))
            return true;
    }
    return false;
}

// Crossings of aLine's edges with the ray from aPoint to the right; an edge counts when exactly one
// of its ends lies below the ray's line, so a ray through a vertex counts it once.
int crossings(const QPolygon& aLine, const QPoint& aPoint)
{
    int count = 0;
    const double px = aPoint.x();
    const int py = aPoint.y();
    for (qsizetype i = 0; i + 1 < aLine.size(); ++i) {
        const QPoint& a = aLine[i];
        const QPoint& b = aLine[i + 1];
        // The edge is skipped unless it straddles the ray's line. A vertex exactly at py counts as
        // not below, so two edges meeting at a vertex on the ray give one crossing, not two.
        if ((a.y() > py) == (b.y() > py))
            continue;
        // Here a.y() and b.y() differ, because one lies above py and one not, so the division is
        // never by zero; the result is where the edge crosses the row py.
        const double x = a.x() + double(py - a.y()) * (b.x() - a.x()) / double(b.y() - a.y());
        // Only crossings strictly to the right of the point count; a crossing exactly at the point
        // is not counted.
        if (px < x)
            ++count;
    }
    return count;
}

} // namespace

VnScNodeOutline::VnScNodeOutline(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(aTool, aCanvas, aName, aView), theLabelFont(QGuiApplication::font())
{
    // The platform's dialog font at 8 points.
    theLabelFont.setPointSize(kDefaultFntSize);
    // The base size is kept so that adjustScale can go back to it, or divide it by the scale when
    // zoomed out.
    theLabelPointSize = theLabelFont.pointSize();
}

VnScNodeOutline::~VnScNodeOutline() = default;

// --- nodes -----------------------------------------------------------------------------------------

VnScNode VnScNodeOutline::getNode(int anIndex) const
{
    // An out-of-range index gives a default node, whose isValid() is false.
    if (!isNode(anIndex))
        return VnScNode();
    const int at = 3 * anIndex;
    return VnScNode(thePoints[at], thePoints[at + 1], thePoints[at + 2], theNodeStates[anIndex].kind);
}

void VnScNodeOutline::setNode(int anIndex, const QPolygon& aPoints)
{
    // Extra points beyond the first three are ignored; fewer than three change nothing.
    if (!isNode(anIndex) || aPoints.size() < 3)
        return;
    invalidate();
    for (int k = 0; k < 3; ++k)
        thePoints[3 * anIndex + k] = aPoints[k];
    outlineChanged();
    update();
}

void VnScNodeOutline::insertNode(const VnScNode& aNode, int anIndex, NodeState aState)
{
    VnScNode node = aNode;
    // Nodes are stored with absolute control points, so relative input is converted first.
    node.setRelative(false);
    // When controls are not editable, only an anchor grab survives; a control grab becomes none.
    if (!theControlsEditable && aState.grabbedPart != 1)
        aState.grabbedPart = -1;

    invalidate();
    const QPoint points[3] = {node.first(), node.anchor(), node.second()};
    int at = anIndex;
    // Any index that is not a node, for example -1, appends at the end.
    if (!isNode(anIndex)) {
        at = nodeCount();
        thePoints << points[0] << points[1] << points[2];
        theNodeStates.append(aState);
    } else {
        // Three empty points are opened at the node's place and then filled, so later nodes shift
        // up by one index.
        thePoints.insert(3 * qsizetype(at), 3, QPoint());
        for (int k = 0; k < 3; ++k)
            thePoints[3 * at + k] = points[k];
        theNodeStates.insert(at, aState);
    }
    outlineChanged();
    // selectOnlyNode clears the other nodes; this one's selected flag comes from aState.
    if (aState.selected)
        selectOnlyNode(at);
    // Grabbing the new node with its anchor as the drag origin lets the very next move drag it.
    if (aState.grabbedPart != -1) {
        theGrabbedNode = at;
        theDragPos = node.anchor();
    }
    theChanged = true;
    update();
}

void VnScNodeOutline::appendNode(const QPoint& aPoint, bool anAtEnd)
{
    const int count = nodeCount();
    // When adding at the end, the far end is node 0; when adding at the start, it is the last
    // node.
    const int otherEnd = anAtEnd ? 0 : count - 1;
    // A press on the far end's anchor of an open outline closes it instead of adding a node.
    if (!theClosed && count > 0 && nodeAt(aPoint) == otherEnd) {
        // Closing on the far end: its tangent is pulled towards the pointer, smoothly.
        invalidate();
        selectOnlyNode(-1);
        theClosed = true;
        theGrabbedNode = otherEnd;
        NodeState& state = theNodeStates[otherEnd];
        state.selected = true;
        state.kind = NodeSmooth;
        // At the end the closing segment enters node 0 through its first control, at the start it
        // leaves the last node through its second one: that is the control grabbed.
        state.grabbedPart = anAtEnd ? 0 : 2;
        theDragPos = aPoint;
        if (anAtEnd)
            moveFirstControl(otherEnd, aPoint, false);
        else
            moveSecondControl(otherEnd, aPoint, false);
        update();
    } else {
        NodeState state;
        state.selected = true;
        // The new node has all three points on the pointer. Only the state's kind is stored by
        // insertNode, so Symmetric makes the drag pull both tangents out mirrored. Grabbing part 2
        // when adding at the end, or 0 at the start, pulls the control that faces away from the
        // outline.
        state.kind = NodeSymmetric;
        state.grabbedPart = anAtEnd ? 2 : 0;
        insertNode(VnScNode(aPoint, aPoint, aPoint, NodeSmooth), anAtEnd ? -1 : 0, state);
    }
    // The label is placed over node 0's anchor, so it is refreshed once there is a node.
    if (thePoints.size() >= 3)
        updateLabel();
}

void VnScNodeOutline::deleteNode(int anIndex)
{
    if (!isNode(anIndex))
        return;
    invalidate();
    // A node occupies three consecutive points, so three are removed at 3 * anIndex.
    thePoints.remove(3 * qsizetype(anIndex), 3);
    theNodeStates.remove(anIndex);
    outlineChanged();
    update();
}

void VnScNodeOutline::deleteSelectedNodes()
{
    int i = 0;
    // After a deletion the next node moves into index i, so i only advances past unselected nodes.
    while (i < nodeCount()) {
        if (theNodeStates[i].selected)
            deleteNode(i);
        else
            ++i;
    }
}

void VnScNodeOutline::selectOnlyNode(int anIndex)
{
    for (int i = 0; i < theNodeStates.size(); ++i) {
        // Passing -1, or any index that is not a node, deselects every node.
        if (i == anIndex)
            continue;
        theNodeStates[i].selected = false;
        // Deselected nodes also lose any grab.
        theNodeStates[i].grabbedPart = -1;
    }
    update();
}

void VnScNodeOutline::setNodeSelected(int anIndex, bool aSelected)
{
    // Outside node editing, or for an index that is not a node, selection does not change.
    if (!theNodeEditing || !isNode(anIndex))
        return;
    theNodeStates[anIndex].selected = aSelected;
    update();
}

void VnScNodeOutline::moveFirstControl(int anIndex, const QPoint& aPoint, bool aRelative)
{
    moveControl(anIndex, aPoint, aRelative, 0);
}

void VnScNodeOutline::moveSecondControl(int anIndex, const QPoint& aPoint, bool aRelative)
{
    moveControl(anIndex, aPoint, aRelative, 2);
}

void VnScNodeOutline::moveControl(int anIndex, const QPoint& aPoint, bool aRelative, int aPart)
{
    if (!isNode(anIndex))
        return;
    invalidate();
    const int at = 3 * anIndex;
    const QPoint anchor = thePoints[at + 1];
    // With aRelative, aPoint is an offset from the anchor.
    const QPoint moved = aRelative ? aPoint + anchor : aPoint;
    // The opposite control: part 0 pairs with at + 2, and part 2 pairs with at.
    const int other = at + 2 - aPart;
    thePoints[at + aPart] = moved;
    const int kind = theNodeStates[anIndex].kind;
    // A corner node leaves the other control where it is; a smooth or symmetric one recomputes it
    // from the moved one.
    if (kind != NodeCorner)
        thePoints[other] = constrainControl(moved, anchor, thePoints[other], kind, false);
    theChanged = true;
    outlineChanged();
    update();
}

void VnScNodeOutline::setGeometry(const QPoint& anOffset, const QPolygon& aPoints, const QVector<NodeState>& aStates)
{
    install(aPoints.translated(anOffset), aStates);
}

void VnScNodeOutline::setPoints(const QPolygon& aPoints, const QVector<NodeState>& aStates)
{
    install(aPoints, aStates);
}

void VnScNodeOutline::install(QPolygon aPoints, QVector<NodeState> aStates)
{
    // Stored outlines come from files: only whole nodes count, and every node has its one state.
    // Resized only when needed: a resize detaches a shared outline, a copy of every point.
    if (aPoints.size() % 3 != 0)
        aPoints.resize(aPoints.size() / 3 * 3);
    if (aStates.size() != aPoints.size() / 3)
        aStates.resize(aPoints.size() / 3);
    invalidate();
    thePoints = std::move(aPoints);
    theNodeStates = std::move(aStates);
    outlineChanged();
    update();
    updateLabel();
}

int VnScNodeOutline::nodeAt(const QPoint& aPoint) const
{
    // Uses the squared distance in 64 bits against the squared radius, so no square root is needed
    // and large coordinates do not overflow; the lowest matching index wins.
    const double radius = nodeRadius();
    const double limit = radius * radius;
    for (int i = 0; i < nodeCount(); ++i) {
        const QPoint& anchor = thePoints[3 * i + 1];
        const qint64 dx = qint64(anchor.x()) - aPoint.x();
        const qint64 dy = qint64(anchor.y()) - aPoint.y();
        if (double(dx * dx + dy * dy) <= limit)
            return i;
    }
    return -1;
}

int VnScNodeOutline::controlAt(const QPoint& aPoint, int& aWhich) const
{
    aWhich = -1;
    // Controls can only be hit while node editing is on and controls are editable, and only on
    // selected nodes.
    if (!theNodeEditing || !theControlsEditable)
        return -1;
    const double half = theHandleSize / 2.0;
    // With a handle size of 6 and a control at (10, 10), the square runs from 7 to 13 on each
    // axis, edges included.
    const int sideLength = int(std::trunc(theHandleSize));
    for (int i = 0; i < nodeCount(); ++i) {
        if (!theNodeStates[i].selected)
            continue;
        for (int part : {0, 2}) {
            const QPoint& control = thePoints[3 * i + part];
            const int left = int(std::trunc(control.x() - half));
            const int top = int(std::trunc(control.y() - half));
            if (aPoint.x() >= left && aPoint.x() <= left + sideLength && aPoint.y() >= top &&
                aPoint.y() <= top + sideLength) {
                aWhich = part;
                return i;
            }
        }
    }
    return -1;
}

QList<int> VnScNodeOutline::getSelectedNodes() const
{
    QList<int> selected;
    for (int i = 0; i < theNodeStates.size(); ++i) {
        if (theNodeStates[i].selected)
            selected << i;
    }
    return selected;
}

void VnScNodeOutline::setNodeEditing(bool anEditing)
{
    theNodeEditing = anEditing;
    update();
}

void VnScNodeOutline::setControlsEditable(bool anEditable)
{
    theControlsEditable = anEditable;
    update();
}

void VnScNodeOutline::setClosed(bool aClosed)
{
    theClosed = aClosed;
    theChanged = true;
    update();
}

QPoint VnScNodeOutline::constrainControl(const QPoint& aMoved, const QPoint& anAnchor, const QPoint& anOther, int aKind,
                                         bool aRelative)
{
    return VnScNodeRules::coupledControl(aMoved, anAnchor, anOther, aKind, aRelative);
}

QByteArray VnScNodeOutline::nodesToByteArray(const QVector<NodeState>& aStates)
{
    return VnScNodeRules::encodeNodeStates(aStates);
}

QVector<NodeState> VnScNodeOutline::byteArrayToNodes(const QByteArray& aBytes)
{
    return VnScNodeRules::decodeNodeStates(aBytes);
}

// --- hit tests -------------------------------------------------------------------------------------

const std::vector<VnScNodeOutline::Flat>& VnScNodeOutline::flattened() const
{
    // The cache is returned as it is while it is non-empty; an outline without nodes gives an
    // empty list.
    const int count = nodeCount();
    if (!theFlat.empty() || count == 0)
        return theFlat;
    theFlat.reserve(count);
    const auto add = [this](QPolygon aLine) {
        const QRect box = aLine.boundingRect();
        theFlat.push_back(Flat{std::move(aLine), box});
    };
    for (int i = 0; i + 1 < count; ++i)
        add(VnViewGeometry::cubicBezier(thePoints, 3 * i + 1));
    const qsizetype last = thePoints.size();
    // The closing segment, last anchor to anchor 0, is built even for open outlines, so there is
    // one segment per node and back() is always the closing one.
    add(VnViewGeometry::cubicBezier(QPolygon{thePoints[last - 2], thePoints[last - 1], thePoints[0], thePoints[1]}));
    return theFlat;
}

bool VnScNodeOutline::isPointOnObject(const QPoint& aPoint, int* aSegment, int aTolerance)
{
    if (aSegment)
        *aSegment = -1;
    const int count = nodeCount();
    if (count == 0)
        return false;
    const std::vector<Flat>& segments = flattened();

    // The square of side aTolerance around the point, and its two diagonals.
    const QPoint topLeft(aPoint.x() - aTolerance / 2, aPoint.y() - aTolerance / 2);
    const QPoint bottomRight = topLeft + QPoint(aTolerance, aTolerance);
    const QPoint topRight(bottomRight.x(), topLeft.y());
    const QPoint bottomLeft(topLeft.x(), bottomRight.y());
    const auto onSegment = [&](const Flat& aSegment) {
        if (!boxesMeet(aSegment.theBox, topLeft, bottomRight))
            return false;
        // A segment is hit when its flattened line crosses either diagonal of the square, after
        // its box has been checked against the square.
        return polylineMeets(aSegment.theLine, topLeft, bottomRight) ||
               polylineMeets(aSegment.theLine, topRight, bottomLeft);
    };
    for (int i = 0; i + 1 < count; ++i) {
        if (onSegment(segments[i])) {
            if (aSegment)
                *aSegment = i;
            return true;
        }
    }
    if (!theClosed)
        return false;
    if (onSegment(segments.back()))
        return true;

    // Inside by the even-odd rule, as masks are filled; a lone node encloses nothing.
    if (count < 2)
        return false;
    int crossed = 0;
    for (const Flat& segment : segments) {
        const QRect& box = segment.theBox;
        // These boxes cannot produce a counted crossing: they lie wholly above or below the row,
        // or end at or left of the point.
        if (box.bottom() <= aPoint.y() || box.top() > aPoint.y() || box.right() <= aPoint.x())
            continue;
        crossed += crossings(segment.theLine, aPoint);
    }
    // An odd number of crossings means inside, matching the OddEvenFill used to draw masks.
    return crossed % 2 == 1;
}

// --- mouse -----------------------------------------------------------------------------------------

void VnScNodeOutline::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // theChanged tracks only the drag that this press starts.
    theChanged = false;
    if (!isVisible()) {
        anEvent->ignore();
        return;
    }
    // theGrabPos keeps the press point, while theDragPos advances with each dragStep.
    theGrabPos = theDragPos = aPoint;
    const Qt::MouseButton button = anEvent->button();
    const Qt::KeyboardModifiers modifiers = anEvent->modifiers();
    const int k = nodeAt(aPoint);

    if (k < 0) {
        int which = -1;
        const int control = controlAt(aPoint, which);
        if (control < 0) {
            int segment = -1;
            // A press on the curve or inside it, away from any node or handle, deselects all nodes
            // and is accepted, so the outline moves as a whole.
            if (isPointOnObject(aPoint, &segment, kPressTolerance)) {
                selectOnlyNode(-1);
                anEvent->accept();
            } else {
                anEvent->ignore();
            }
            return;
        }
        // Only the left button grabs a control handle.
        if (button != Qt::LeftButton)
            return;
        selectOnlyNode(control);
        theGrabbedNode = control;
        NodeState& state = theNodeStates[control];
        state.grabbedPart = which;
        // Grabbing a control turns symmetric into smooth, so only the direction stays coupled;
        // with Alt the node becomes a corner and its controls move independently.
        if (state.kind == NodeSymmetric)
            state.kind = NodeSmooth;
        if (modifiers & Qt::AltModifier)
            state.kind = NodeCorner;
        anEvent->accept();
        update();
        return;
    }

    NodeState& state = theNodeStates[k];
    if (button == Qt::LeftButton && (modifiers & Qt::ShiftModifier)) {
        state.selected = !state.selected;
        // A shift-click that selects the node also grabs its anchor, so a drag moves all selected
        // nodes; one that deselects it drops the grab.
        state.grabbedPart = state.selected ? 1 : -1;
        theGrabbedNode = state.selected ? k : -1;
    } else if (button == Qt::LeftButton && (modifiers & Qt::AltModifier) && theControlsEditable) {
        // Fresh tangents: both control points go onto the anchor and the drag pulls them out
        // mirrored.
        selectOnlyNode(k);
        state.selected = true;
        state.kind = NodeSymmetric;
        state.grabbedPart = 2;
        theGrabbedNode = k;
        const int at = 3 * k;
        const QPoint anchor = thePoints[at + 1];
        // The points change only if a control is off the anchor, so a node that already has no
        // tangents is left as it is.
        if (thePoints[at] != anchor || thePoints[at + 2] != anchor) {
            invalidate();
            thePoints[at] = thePoints[at + 2] = anchor;
            outlineChanged();
            // The outline differs from what was stored even if no drag follows.
            theChanged = true;
        }
    } else if (button == Qt::LeftButton) {
        // A node that is already selected keeps the others selected, so they move together.
        if (!state.selected)
            selectOnlyNode(k);
        state.selected = true;
        state.grabbedPart = 1;
        theGrabbedNode = k;
    } else if (button == Qt::RightButton) {
        // The right button clears the node selection but still accepts the press.
        selectOnlyNode(-1);
    } else {
        // Other buttons leave the event as it came, without repainting.
        return;
    }
    anEvent->accept();
    update();
}

void VnScNodeOutline::mouseReleaseOnObject(QMouseEvent*, const QPoint&)
{
    theChanged = false;
    theMarkedSegment = -1;
    // A hidden outline keeps its grabbed node.
    if (isVisible())
        theGrabbedNode = -1;
}

QPoint VnScNodeOutline::dragStep(const QPoint& aPoint)
{
    // Gives the step since the last call. From a drag position of (10, 10), a point of (13, 8)
    // gives (3, -2) and becomes the new drag position.
    const QPoint delta = aPoint - theDragPos;
    theDragPos = aPoint;
    return delta;
}

bool VnScNodeOutline::dragGrabbedNode(const QPoint& aDelta)
{
    if (!isNode(theGrabbedNode))
        return false;
    const int part = theNodeStates[theGrabbedNode].grabbedPart;
    const int at = 3 * theGrabbedNode;
    // An anchor grab moves every selected node, controls included, by the same step, not only the
    // grabbed one.
    if (part == 1) {
        invalidate();
        for (int i = 0; i < nodeCount(); ++i) {
            if (!theNodeStates[i].selected)
                continue;
            for (int k = 0; k < 3; ++k)
                thePoints[3 * i + k] += aDelta;
            // A zero step leaves theChanged as it was.
            if (!aDelta.isNull())
                theChanged = true;
        }
        outlineChanged();
        update();
        updateLabel();
        return true;
    }
    if (part == 0) {
        // Control drags go through moveControl, so the node's kind still couples the other
        // control.
        moveFirstControl(theGrabbedNode, thePoints[at] + aDelta, false);
        return true;
    }
    if (part == 2) {
        moveSecondControl(theGrabbedNode, thePoints[at + 2] + aDelta, false);
        return true;
    }
    return false;
}

void VnScNodeOutline::translateOutline(const QPoint& aDelta)
{
    invalidate();
    thePoints.translate(aDelta);
    theChanged = true;
    outlineChanged();
    update();
    updateLabel();
}

// --- area, zoom and label --------------------------------------------------------------------------

QPolygon VnScNodeOutline::areaPoints() const
{
    // An outline with no points and no label has no area.
    if (thePoints.isEmpty() && theLabelRect.isNull())
        return QPolygon();
    const MyQCanvas* board = canvas();
    const int width = board ? board->width() : 0;
    const int height = board ? board->height() : 0;
    const int margin = int(std::trunc(theHandleSize));
    // The bounds start inverted, at the canvas size and 0, so the first point sets them. Each
    // point is widened by one handle size so that handles are repainted too.
    int left = width, top = height, right = 0, bottom = 0;
    for (const QPoint& point : thePoints) {
        left = std::min(left, point.x() - margin);
        top = std::min(top, point.y() - margin);
        right = std::max(right, point.x() + margin);
        bottom = std::max(bottom, point.y() + margin);
    }
    if (!theLabelRect.isNull()) {
        left = std::min(left, theLabelRect.left());
        top = std::min(top, theLabelRect.top());
        right = std::max(right, theLabelRect.right());
        bottom = std::max(bottom, theLabelRect.bottom());
    }
    if (board) {
        left = std::max(left, 0);
        top = std::max(top, 0);
        // Clamped to the last pixel: a right edge at or past the width becomes width - 1.
        if (right + 1 > width)
            right = width - 1;
        if (bottom + 1 > height)
            bottom = height - 1;
    }
    return QPolygon({QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom)});
}

void VnScNodeOutline::adjustScale(const QTransform& aMatrix)
{
    // The horizontal scale is taken as the zoom; zero, negative or NaN scales change nothing.
    const double scale = aMatrix.m11();
    if (!(scale > 0.0))
        return;
    invalidate();
    // Two screen pixels at every zoom.
    theDrawPen.setWidthF(2.0 / scale);
    if (scale >= 1.0) {
        theHandleSize = kHandleSize;
        theHandleRadius = kHandleRadius;
        theLabelFont.setPointSize(theLabelPointSize);
    } else {
        // Zoomed out, handles, hit radius and label keep their screen size.
        theHandleSize = kHandleSize / scale;
        theHandleRadius = kHandleRadius / scale;
        theLabelFont.setPointSizeF(theLabelPointSize / scale);
    }
    update();
    updateLabel();
}

void VnScNodeOutline::updateLabel()
{
    if (thePoints.size() < 2)
        return;
    invalidate();
    const QPoint anchor = thePoints[1];
    // A 20 by 10 box ending 5 pixels above node 0's anchor; the text is centred on it horizontally
    // and sits on its bottom edge.
    const QRect box(QPoint(anchor.x() - 10, anchor.y() - 15), QPoint(anchor.x() + 10, anchor.y() - 5));
    const QString text = getName() + QLatin1Char('<') + getDisplayValue() + QLatin1Char('>');
    theLabelRect =
        QFontMetrics(theLabelFont).boundingRect(box, Qt::AlignHCenter | Qt::AlignBottom, text).adjusted(-1, 0, 1, 0);
    update();
}

void VnScNodeOutline::drawHandles(QPainter& aPainter, const QTransform& aToDevice) const
{
    // Handles take the colour of whatever pen the caller set.
    const QColor color = aPainter.pen().color();
    const int side = 2 * kHandleHalf;
    for (int i = 0; i < nodeCount(); ++i) {
        // Points are mapped to device pixels by hand because the painter's transform has been
        // reset, so handles stay 6 pixels at any zoom.
        const QPoint anchor = VnViewGeometry::map(aToDevice, thePoints[3 * i + 1]);
        const bool selected = theNodeStates[i].selected;
        // Control handles and their lines are drawn only for selected nodes.
        if (selected) {
            for (int part : {0, 2}) {
                const QPoint control = VnViewGeometry::map(aToDevice, thePoints[3 * i + part]);
                aPainter.drawLine(anchor, control);
                aPainter.fillRect(QRect(control.x() - kHandleHalf, control.y() - kHandleHalf, side, side), color);
            }
        }
        // A filled anchor marks a selected node; an unselected one is white.
        aPainter.setBrush(selected ? color : QColor(Qt::white));
        aPainter.drawEllipse(QRect(anchor.x() - kHandleHalf, anchor.y() - kHandleHalf, side, side));
    }
}
