/*
 * Keeps a dimension annotation whose points are read in pairs; each pair is one measured line,
 * drawn with ticks across both ends. The label is laid along the line that the displayed value
 * picks. setPoints rebuilds the nodes, grab points just beyond each end, and places the label;
 * updateLabel re-measures the label's box. A press picks a node or a whole line, later moves drag
 * that end or shift that pair, and each change runs through setPoints between invalidate and
 * update.
 */
#include "VnScDimension.h"

#include "VnNotavoGeometry.h"
#include "VnScEditor.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// 180 / π, turning radians into degrees.
constexpr double kDimensionDegreesPerRadian = 57.295779513260925;
// Below this length a line has no direction to lay ticks across.
constexpr double kDimensionShortest = 0.00001;
// How far the nodes stand beyond the ends, whatever their radius.
constexpr double kDimensionNodeOffset = 4.0;

// Rounds half up: 2.5 gives 3, -2.5 gives -2.
int dimensionRounded(double aValue)
{
    return int(std::floor(aValue + 0.5));
}

} // namespace

VnScDimension::VnScDimension(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(anOwner, aCanvas, aName, aView), theLabelFont(QStringLiteral("MS Shell1 Dlg"))
{
    theLabelFont.setPointSize(kDefaultFntSize);
}

VnScDimension::~VnScDimension()
{
    hide();
}

QString VnScDimension::getLabelText() const
{
    return VnNotavoGeometry::labelText(getName(), getDisplayValue());
}

int VnScDimension::labelLine() const
{
    // Only a width's prefix names a line: the average width's value is a bare number, whose second
    // character would send the label from line to line as the number changes.
    const QString& value = getDisplayValue();
    if (value.size() < 2 || value.at(0) != QLatin1Char('W') || !value.at(1).isDigit())
        return 0;
    const int line = value.at(1).digitValue();
    return line >= 0 && thePoints.size() >= 2 * line + 2 ? line : 0;
}

QPoint VnScDimension::middleOf(int aLine) const
{
    // Expects 2 * aLine + 1 to index thePoints; labelLine keeps to that whenever there are at
    // least two points.
    return VnNotavoGeometry::halvedHalfUp(thePoints.at(2 * aLine) + thePoints.at(2 * aLine + 1));
}

double VnScDimension::labelAngle(int aLine) const
{
    // atan keeps the angle within (-90, 90), so the text is never upside down. Example: (-10, 10)
    // gives -45 degrees; a vertical line gives plus or minus 90, and a line without length gives
    // 0.
    const QPoint d = thePoints.at(2 * aLine + 1) - thePoints.at(2 * aLine);
    if (d.x() != 0)
        return std::atan(double(d.y()) / d.x()) * kDimensionDegreesPerRadian;
    if (d.y() != 0)
        return d.y() > 0 ? 90.0 : -90.0;
    return 0.0;
}

void VnScDimension::setPoints(const QPolygon& aPoints)
{
    invalidate();
    thePoints = aPoints;
    // Fewer than two points leave the label where it was. Otherwise the box is centred on the
    // line's middle with its bottom on the middle's y.
    if (thePoints.size() >= 2) {
        const QPoint m = middleOf(labelLine());
        theLabelRect.moveCenter(m);
        theLabelRect.moveBottom(m.y());
    }
    // Each point gets one node, pushed kDimensionNodeOffset outward along its line and truncated.
    // Example: a (0, 0) and b (10, 0) give offset (4, 0) and nodes (-4, 0) and (14, 0); for a line
    // without length the nodes sit on the ends.
    theNodes = QPolygon(thePoints.size());
    for (int i = 0; i + 1 < thePoints.size(); i += 2) {
        const QPoint a = thePoints.at(i);
        const QPoint b = thePoints.at(i + 1);
        const double dx = double(b.x()) - a.x();
        const double dy = double(b.y()) - a.y();
        const double length = std::sqrt(dx * dx + dy * dy);
        QPoint v;
        if (length > 0.0)
            v = QPoint(int(dx * kDimensionNodeOffset / length), int(dy * kDimensionNodeOffset / length));
        theNodes[i] = a - v;
        theNodes[i + 1] = b + v;
    }
    // An odd trailing point has no partner, so its node stays on it.
    if (thePoints.size() % 2)
        theNodes[thePoints.size() - 1] = thePoints.last();
    update();
}

void VnScDimension::updateLabel()
{
    invalidate();
    // The box is re-measured at the current font, then set 2 pixels above the label line's middle.
    theLabelRect = QFontMetrics(theLabelFont).boundingRect(getLabelText());
    if (thePoints.size() >= 2) {
        const QPoint m = middleOf(labelLine());
        theLabelRect.moveCenter(m);
        theLabelRect.moveBottom(m.y() - 2);
    }
    update();
}

void VnScDimension::moveLineBy(int aLine, const QPoint& anOffset)
{
    // A line past the end is ignored. Both ends shift together, so the line keeps its length and
    // direction.
    if (aLine < 0 || thePoints.size() < 2 * aLine + 2)
        return;
    QPolygon points = thePoints;
    points[2 * aLine] += anOffset;
    points[2 * aLine + 1] += anOffset;
    setPoints(points);
    theChanged = true;
}

bool VnScDimension::findNode(const QPoint& aPoint, int* aNode, int aSize) const
{
    for (int i = 0; i < theNodes.size(); ++i) {
        // The squares are taken in 64 bits, not int.
        const std::int64_t dx = std::int64_t(theNodes.at(i).x()) - aPoint.x();
        const std::int64_t dy = std::int64_t(theNodes.at(i).y()) - aPoint.y();
        // aSize is compared with the squared distance, so a node counts within sqrt(aSize) pixels:
        // 16 reaches 4 pixels. The first node in index order wins.
        if (dx * dx + dy * dy <= aSize) {
            if (aNode)
                *aNode = i;
            return true;
        }
    }
    return false;
}

QPolygon VnScDimension::areaPoints() const
{
    // Builds one upright box over every line's nodes, ticks and the turned label, returned as four
    // corners.
    int minX = 32000;
    int minY = 32000;
    int maxX = 0;
    int maxY = 0;
    auto add = [&](double anX, double aY) {
        const int x = dimensionRounded(anX);
        const int y = dimensionRounded(aY);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    const int pairs = lineCount();
    for (int i = 0; i < pairs; ++i) {
        const QPointF a = thePoints.at(2 * i);
        const QPointF b = thePoints.at(2 * i + 1);
        const QPointF d = b - a;
        const double length = std::sqrt(d.x() * d.x() + d.y() * d.y());
        if (length < kDimensionShortest) {
            // Nodes drawn on the ends themselves.
            add(a.x() - theNodeRadius, a.y() - theNodeRadius);
            add(a.x() + theNodeRadius, a.y() + theNodeRadius);
            continue;
        }
        // reach covers the nodes beyond each end, twice the node radius along the line; tick is
        // one tick length across it. Example: a (0, 0), b (100, 0), radius 4, tick 20 give points
        // (-8, 0), (108, 0), (0, ±20) and (100, ±20), a box from (-8, -20) to (108, 20).
        const QPointF u = d / length;
        const QPointF reach(dimensionRounded(2.0 * theNodeRadius * u.x()),
                            dimensionRounded(2.0 * theNodeRadius * u.y()));
        const QPointF tick(-dimensionRounded(theTickLength * u.y()), dimensionRounded(theTickLength * u.x()));
        for (const QPointF& p : {a - reach, b + reach, a + tick, a - tick, b + tick, b - tick})
            add(p.x(), p.y());
    }
    if (pairs > 0) {
        // The label, turned along its line about the line's middle; a pixel more for where the
        // painter puts the turned middle.
        const int line = labelLine();
        const QPoint m = middleOf(line);
        QTransform turn;
        turn.translate(m.x(), m.y());
        turn.rotate(labelAngle(line));
        turn.translate(-m.x(), -m.y());
        // mapRect returns the upright box around the turned rectangle, grown first by 1 at the
        // left and top and by 2 at the right and bottom.
        const QRectF label = turn.mapRect(QRectF(theLabelRect).adjusted(-1.0, -1.0, 2.0, 2.0));
        add(std::floor(label.left()), std::floor(label.top()));
        add(std::ceil(label.right()), std::ceil(label.bottom()));
    }
    return QPolygon({QPoint(minX, minY), QPoint(maxX, minY), QPoint(maxX, maxY), QPoint(minX, maxY)});
}

void VnScDimension::adjustScale(const QTransform& aMatrix)
{
    // A zero, negative or NaN scale is ignored.
    const double scale = aMatrix.m11();
    if (!(scale > 0.0))
        return;
    invalidate();
    theDrawPen.setWidthF(2.0 / scale);
    // At zoom 1 or more the sizes stay fixed in canvas units; zoomed out they are divided by the
    // zoom to keep their screen size. Example: scale 0.5 gives radius 8, ticks of 40 and twice the
    // font and selection size. The node offset used by setPoints does not change.
    if (scale >= 1.0) {
        theNodeRadius = 4.0;
        theTickLength = 20.0;
        theLabelFont.setPointSizeF(kDefaultFntSize);
        theSelectionSize = kDefaultSelSize;
    } else {
        theNodeRadius = 4.0 / scale;
        theTickLength = 20.0 / scale;
        theLabelFont.setPointSizeF(kDefaultFntSize / scale);
        theSelectionSize = int(kDefaultSelSize / scale);
    }
    update();
    // Nodes don't depend on the zoom, so only the label is re-measured.
    updateLabel();
}

bool VnScDimension::isPointOnObject(const QPoint& aPoint, int* aLine, int aSize)
{
    if (aLine)
        *aLine = 0;
    const VnNotavoGeometry::HitSquare square = VnNotavoGeometry::hitSquare(aPoint, aSize);
    // The first line under the square wins; aLine receives its index, or 0 when none is hit.
    for (int i = 0; i < lineCount(); ++i) {
        const QPoint a = thePoints.at(2 * i);
        const QPoint b = thePoints.at(2 * i + 1);
        if (VnNotavoGeometry::crossesFirstDiagonal(a, b, square) ||
            VnNotavoGeometry::crossesSecondDiagonal(a, b, square)) {
            if (aLine)
                *aLine = i;
            return true;
        }
    }
    return false;
}

bool VnScDimension::isRectContainsObject(const QRect& aRect)
{
    // Only the points count: ticks, nodes and label may stick out of aRect.
    return !thePoints.isEmpty() && aRect.contains(thePoints.boundingRect());
}

void VnScDimension::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    theGrabbedLine = -1;
    theDraggingNode = false;
    if (!isVisible()) {
        anEvent->ignore();
        return;
    }
    theGrabbedNode = -1;
    int line = 0;
    // Index ^ 1 gives the other end of the same pair, 0 with 1 and 2 with 3, so a trailing point
    // without a partner can't be dragged by its node. The partner becomes the anchor for snapping
    // and for keeping the two ends apart.
    if (findNode(aPoint, &theGrabbedNode, theSelectionSize) && (theGrabbedNode ^ 1) < thePoints.size()) {
        theAnchor = thePoints.at(theGrabbedNode ^ 1);
        theDraggingNode = true;
    } else if (isPointOnObject(aPoint, &line, theSelectionSize)) {
        theGrabbedNode = -1;
        theGrabbedLine = line;
        // A line drag is measured from the press point.
        theAnchor = aPoint;
    } else {
        theGrabbedNode = -1;
        anEvent->ignore();
        return;
    }
    theChanged = false;
    anEvent->accept();
}

void VnScDimension::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    if (theGrabbedLine >= 0) {
        // Each step shifts the grabbed line by the movement since the last event, then the anchor
        // follows the mouse.
        moveLineBy(theGrabbedLine, aPoint - theAnchor);
        theChanged = true;
        theAnchor = aPoint;
        anEvent->accept();
        return;
    }
    if (!theDraggingNode)
        return;
    // Shift snaps the direction around the other end of the line.
    QPoint point =
        anEvent->modifiers() & Qt::ShiftModifier ? VnNotavoGeometry::snapDirection(theAnchor, aPoint) : aPoint;
    // A dragged end never lands on the other end: the line keeps a length.
    if (point == theAnchor)
        point.rx() += 1;
    QPolygon points = thePoints;
    points[theGrabbedNode] = point;
    setPoints(points);
    theChanged = true;
    anEvent->accept();
}

void VnScDimension::mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint&)
{
    // The flags are left for the next press to clear.
    if (theGrabbedLine >= 0 || theDraggingNode)
        anEvent->accept();
}

void VnScDimension::moveObjectBy(const QPoint& anOffset)
{
    setPoints(thePoints.translated(anOffset));
    theChanged = true;
}

void VnScDimension::drawShape(QPainter& aPainter)
{
    aPainter.save();
    // The thick pen marks a selected or active dimension.
    const QPen outline = isSelected() || isActive() ? theDrawPen : theThinPen;
    aPainter.setFont(theLabelFont);
    aPainter.setPen(outline);
    for (int i = 0; i < lineCount(); ++i) {
        const QPoint a = thePoints.at(2 * i);
        const QPoint b = thePoints.at(2 * i + 1);
        aPainter.drawLine(a, b);
        const double dx = double(b.x()) - a.x();
        const double dy = double(b.y()) - a.y();
        const double length = std::sqrt(dx * dx + dy * dy);
        if (length < kDimensionShortest)
            continue;
        const double f = theTickLength / length;
        // Ticks run across the line, one tick length each way, rounded half up. Example: a line
        // along x of length 100 with ticks of 20 gives n (0, 20).
        const QPoint n(int(std::floor(0.5 - f * dy)), int(std::floor(f * dx + 0.5)));
        aPainter.drawLine(a, a + n);
        aPainter.drawLine(a, a - n);
        aPainter.drawLine(b, b + n);
        aPainter.drawLine(b, b - n);
    }

    aPainter.setPen(theThinPen);
    const QBrush filled(outline.color());
    // Nodes are shown only while active, as circles of theNodeRadius around each node point.
    if (isActive()) {
        aPainter.setBrush(filled);
        const double r = theNodeRadius;
        for (const QPoint& node : theNodes)
            aPainter.drawEllipse(QRect(int(node.x() - r), int(node.y() - r), int(2 * r), int(2 * r)));
    }

    if (lineCount() > 0) {
        const int line = labelLine();
        aPainter.save();
        // The label is turned about its line's middle by the same angle areaPoints uses, so the
        // painted box stays inside the repaint area.
        VnNotavoGeometry::rotateAbout(aPainter, middleOf(line), labelAngle(line));
        aPainter.setBrush(filled);
        aPainter.setPen(theThinPen);
        aPainter.drawRect(theLabelRect);
        aPainter.setPen(theLabelPen);
        aPainter.drawText(theLabelRect, Qt::AlignCenter, getLabelText());
        aPainter.restore();
    }
    aPainter.restore();
}
