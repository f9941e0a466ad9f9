#include "VnScElipse.h"

#include "VnNotavoGeometry.h"
#include "VnScEditor.h"
#include "VnViewGeometry.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

using VnViewGeometry::roundHalfUp;

namespace {

constexpr double kDegreesPerRadian = 57.295779513260925;
// The heads are arrow heads of twice this angle (20 degrees), turned as the toolkit turns points.
const double kHeadCos = std::cos(20.0 * (M_PI / 180.0));
const double kHeadSin = std::sin(20.0 * (M_PI / 180.0));
// Axes and extents shorter than this get their heads turned inward, where they still fit.
constexpr double kInwardHeadsBelow = 30.0;
// The label anchor is the highest point found below this height.
constexpr int kLabelSearchLimit = 100000;
// The redraw box reaches this far beyond the handle strokes.
constexpr double kAreaMargin = 6.0;
// The label's drawn glyphs may spill a little over its measured rectangle.
constexpr int kLabelSpill = 2;

double length(const QPoint& aVector)
{
    return std::hypot(double(aVector.x()), double(aVector.y()));
}

// Sign of the line through aFrom and aTo at aPoint.
int sideOf(const QPoint& aFrom, const QPoint& aTo, const QPoint& aPoint)
{
    const qint64 cross =
        qint64(aTo.x() - aFrom.x()) * (aPoint.y() - aFrom.y()) - qint64(aTo.y() - aFrom.y()) * (aPoint.x() - aFrom.x());
    return (cross > 0) - (cross < 0);
}

// Segments P1P2 and P3P4 do not cross when either lies wholly on one side of the other's line.
// Parallel segments that pass both tests count as crossing: the handle test wants a generous hit.
bool segmentsCross(const QPoint& aP1, const QPoint& aP2, const QPoint& aP3, const QPoint& aP4)
{
    if (sideOf(aP1, aP2, aP3) * sideOf(aP1, aP2, aP4) > 0)
        return false;
    if (sideOf(aP3, aP4, aP1) * sideOf(aP3, aP4, aP2) > 0)
        return false;
    return true;
}

// aVector turned by the angle whose cosine and sine are given (y down), truncated toward zero.
QPoint turnedTruncated(const QPointF& aVector, double aCos, double aSin)
{
    return QPoint(int(aCos * aVector.x() - aSin * aVector.y()), int(aSin * aVector.x() + aCos * aVector.y()));
}

// The convex hull of aPoints (monotone chain), counter-clockwise in y-up terms.
QPolygon convexHull(QList<QPoint> aPoints)
{
    std::sort(aPoints.begin(), aPoints.end(),
              [](const QPoint& a, const QPoint& b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    aPoints.erase(std::unique(aPoints.begin(), aPoints.end()), aPoints.end());
    if (aPoints.size() < 3)
        return QPolygon(aPoints);
    QList<QPoint> hull(2 * aPoints.size());
    qsizetype k = 0;
    auto turn = [](const QPoint& o, const QPoint& a, const QPoint& b) {
        return qint64(a.x() - o.x()) * (b.y() - o.y()) - qint64(a.y() - o.y()) * (b.x() - o.x());
    };
    for (const QPoint& p : aPoints) {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    for (qsizetype i = aPoints.size() - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], aPoints[i]) <= 0)
            --k;
        hull[k++] = aPoints[i];
    }
    hull.resize(k - 1);
    return QPolygon(hull);
}

} // namespace

VnScElipse::VnScElipse(VnScManipulator* aManipulator, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(aManipulator, aCanvas, aName, aView), theFont(QStringLiteral("MS Shell1 Dlg"))
{
    theFont.setPointSize(kDefaultFntSize);
    updateLabel();
}

VnScElipse::~VnScElipse()
{
    hide();
}

void VnScElipse::setShape(int aShape)
{
    if (aShape == theShape)
        return;
    invalidate();
    theShape = aShape;
    update();
}

double VnScElipse::getAngle() const
{
    const int dx = theAxisEnd.x() - theAxisStart.x();
    const int dy = theAxisEnd.y() - theAxisStart.y();
    if (dx == 0)
        return dy > 0 ? 90.0 : -90.0;
    return std::atan(double(dy) / double(dx)) * kDegreesPerRadian;
}

QPoint VnScElipse::getHandleStroke(Handle aHandle, int aStroke) const
{
    switch (aHandle) {
    case HandleA1:
    case HandleA2:
        return aStroke == 0 ? theHandleA1 : theHandleA2;
    case HandleB1:
    case HandleB2:
        return aStroke == 0 ? theHandleB1 : theHandleB2;
    }
    return QPoint();
}

QPoint VnScElipse::handlePoint(Handle aHandle) const
{
    switch (aHandle) {
    case HandleA1:
        return theAxisStart;
    case HandleA2:
        return theAxisEnd;
    case HandleB1:
        return theCrossStart;
    case HandleB2:
        return theCrossEnd;
    }
    return QPoint();
}

QString VnScElipse::getLabelText() const
{
    QString text = QLatin1Char(' ') + getName() + QLatin1Char(' ');
    if (!getDisplayValue().isEmpty())
        text += QLatin1Char('<') + getDisplayValue() + QStringLiteral("> ");
    return text;
}

// --- geometry -------------------------------------------------------------------------------------

void VnScElipse::setAxisPoints(const QPoint& aFirst, const QPoint& aSecond, double aSize)
{
    const double axis = length(aFirst - aSecond);
    if (axis < kMinAxisLength || !std::isfinite(aSize) || std::abs(aSize) > kMaxExtent)
        return;
    // The area repainted for the old shape is the one the view object keeps until the move or
    // the update below takes the new outline: no separate invalidate() is needed.

    const QPoint middle(roundHalfUp((aFirst.x() + aSecond.x()) * 0.5), roundHalfUp((aFirst.y() + aSecond.y()) * 0.5));
    const double s = aSize / (2.0 * axis);
    // The other axis through the middle: the given one turned by 90 degrees, scaled to aSize.
    auto across = [&](const QPointF& aDirection, QPoint& aPlus, QPoint& aMinus) {
        aPlus = QPoint(roundHalfUp(middle.x() + s * aDirection.x()), roundHalfUp(middle.y() + s * aDirection.y()));
        aMinus = QPoint(roundHalfUp(middle.x() - s * aDirection.x()), roundHalfUp(middle.y() - s * aDirection.y()));
    };
    if (!theCrossMode) {
        theAxisStart = aFirst;
        theAxisEnd = aSecond;
        theExtent = aSize;
        theLength = axis;
        across(QPointF(aSecond.y() - aFirst.y(), aFirst.x() - aSecond.x()), theCrossStart, theCrossEnd);
    } else {
        theCrossStart = aFirst;
        theCrossEnd = aSecond;
        theExtent = axis;
        theLength = aSize;
        across(QPointF(aFirst.y() - aSecond.y(), aSecond.x() - aFirst.x()), theAxisStart, theAxisEnd);
    }
    // A1 stays left of A2; B1 goes with it, so that it stays on the upper side.
    if (theAxisStart.x() > theAxisEnd.x()) {
        std::swap(theAxisStart, theAxisEnd);
        std::swap(theCrossStart, theCrossEnd);
    }

    // The label goes on the highest of A1, A2 and B1; on equal heights the first of them.
    int best = kLabelSearchLimit;
    const std::pair<int, QPoint> candidates[] = {{1, theAxisStart}, {2, theAxisEnd}, {0, theCrossStart}};
    for (const auto& [anchor, point] : candidates) {
        if (point.y() < best) {
            best = point.y();
            theLabelAnchor = anchor;
        }
    }
    const QPoint anchor = theLabelAnchor == 1 ? theAxisStart : theLabelAnchor == 2 ? theAxisEnd : theCrossStart;
    theLabelRect.moveCenter(QPoint(anchor.x(), theLabelRect.center().y()));
    theLabelRect.moveBottom(anchor.y());

    const QPoint axisVector = theAxisEnd - theAxisStart;
    const double axisLength = length(axisVector);
    if (axisLength == 0.0) {
        theHandleA1 = QPoint();
        theHandleA2 = QPoint();
    } else {
        const QPointF stroke = QPointF(axisVector) * (theHandleLength / axisLength);
        theHandleA1 = turnedTruncated(stroke, kHeadCos, kHeadSin);
        theHandleA2 = turnedTruncated(stroke, kHeadCos, -kHeadSin);
        theHandleB1 = QPoint(-theHandleA1.y(), theHandleA1.x());
        theHandleB2 = QPoint(-theHandleA2.y(), theHandleA2.x());
        if (axisLength < kInwardHeadsBelow) {
            theHandleA1 = -theHandleA1;
            theHandleA2 = -theHandleA2;
        }
        if (theExtent < kInwardHeadsBelow) {
            theHandleB1 = -theHandleB1;
            theHandleB2 = -theHandleB2;
        }
    }
    rebuildOutline(middle);
    // A move repaints by itself; a shape that stays where it is needs the repaint asked for.
    const bool moves = pos() != QPointF(middle);
    move(middle.x(), middle.y());
    if (!moves)
        update();
}

void VnScElipse::updateLabel()
{
    QRect rect = QFontMetrics(theFont).boundingRect(getLabelText());
    const QPoint anchor = theLabelAnchor == 1 ? theAxisStart : theLabelAnchor == 2 ? theAxisEnd : theCrossStart;
    rect.moveCenter(anchor);
    rect.moveBottom(anchor.y() - 2);
    theLabelRect = rect;
    rebuildOutline(QPoint(int(x()), int(y())));
    update();
}

void VnScElipse::adjustScale(const QTransform& aMatrix)
{
    const double scale = aMatrix.m11();
    if (!(scale > 0.0))
        return;
    invalidate();
    theDrawPen.setWidthF(2.0 / scale);
    const VnNotavoGeometry::ZoomedSizes sizes = VnNotavoGeometry::sizesAtZoom(scale);
    theHandleLength = sizes.theMarkLength;
    theSelTolerance = sizes.theSelectionSize;
    theFont.setPointSizeF(sizes.theFontSize);
    update();
    // The handles and the label follow the new sizes. The main axis is given, whatever handle
    // happens to be dragged meanwhile.
    const bool crossMode = theCrossMode;
    theCrossMode = false;
    setAxisPoints(theAxisStart, theAxisEnd, theExtent);
    theCrossMode = crossMode;
    updateLabel();
}

// --- hit tests --------------------------------------------------------------------------------------

bool VnScElipse::hitHandle(const QPoint& aPoint, Handle* aHandle) const
{
    const int t = theSelTolerance;
    const QPoint topLeft(aPoint.x() - t / 2, aPoint.y() - t / 2);
    const QPoint bottomRight(topLeft.x() + t - 1, topLeft.y() + t - 1);
    const QPoint topRight(bottomRight.x(), topLeft.y());
    const QPoint bottomLeft(topLeft.x(), bottomRight.y());
    for (Handle handle : {HandleA1, HandleA2, HandleB1, HandleB2}) {
        const QPoint at = handlePoint(handle);
        // The heads at A2 and B2 point the other way.
        const int sign = handle == HandleA2 || handle == HandleB2 ? -1 : 1;
        const QPoint first = at + sign * getHandleStroke(handle, 0);
        const QPoint second = at + sign * getHandleStroke(handle, 1);
        if (segmentsCross(at, first, topLeft, bottomRight) || segmentsCross(at, second, topRight, bottomLeft)) {
            if (aHandle)
                *aHandle = handle;
            return true;
        }
    }
    return false;
}

bool VnScElipse::isPointOnObject(const QPoint& aPoint, int*, int)
{
    const QRegion body(0, -roundHalfUp(theExtent * 0.5), int(theLength), int(theExtent),
                       theShape == 0 ? QRegion::Ellipse : QRegion::Rectangle);
    const QPoint local = VnViewGeometry::map(QTransform().rotate(-getAngle()), aPoint - theAxisStart);
    return body.contains(local);
}

bool VnScElipse::isRectContainsObject(const QRect& aRect)
{
    return aRect.contains(theAxisStart) && aRect.contains(theAxisEnd) && aRect.contains(theCrossStart) &&
           aRect.contains(theCrossEnd);
}

// --- mouse --------------------------------------------------------------------------------------------

void VnScElipse::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    theMovingWhole = false;
    theDraggingNode = false;
    theCrossMode = false;
    if (!isVisible()) {
        anEvent->ignore();
        return;
    }
    Handle handle;
    if (hitHandle(aPoint, &handle)) {
        static constexpr Handle kOpposite[] = {HandleA2, HandleA1, HandleB2, HandleB1};
        theDragAnchor = handlePoint(kOpposite[handle]);
        if (handle == HandleB1 || handle == HandleB2) {
            theCrossMode = true;
            theExtent = theLength;
        }
        theDraggingNode = true;
        theChanged = false;
        setAxisPoints(theDragAnchor, handlePoint(handle), theCrossMode ? theLength : theExtent);
        anEvent->accept();
        return;
    }
    if (isPointOnObject(aPoint, nullptr, theSelTolerance)) {
        theDragAnchor = aPoint;
        theChanged = false;
        theMovingWhole = true;
        anEvent->accept();
        return;
    }
    anEvent->ignore();
}

void VnScElipse::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    if (theMovingWhole) {
        const QPoint offset = aPoint - theDragAnchor;
        setAxisPoints(theAxisStart + offset, theAxisEnd + offset, theExtent);
        theChanged = true;
        theDragAnchor = aPoint;
        anEvent->accept();
        return;
    }
    if (!theDraggingNode)
        return;

    // Shift snaps the dragged axis to the nearest multiple of 45 degrees.
    const QPoint point =
        anEvent->modifiers() & Qt::ShiftModifier ? VnNotavoGeometry::snapDirection(theDragAnchor, aPoint) : aPoint;
    // Alt makes both extents equal: a circle or a square.
    double size = theCrossMode ? theLength : theExtent;
    if (anEvent->modifiers() & Qt::AltModifier)
        size = length(point - theDragAnchor);
    setAxisPoints(theDragAnchor, point, size);
    theChanged = true;
    anEvent->accept();
}

void VnScElipse::mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint&)
{
    theCrossMode = false;
    // A drag ends here: moves that arrive before the next press must not go on with it.
    theDraggingNode = false;
    theMovingWhole = false;
    anEvent->accept();
}

void VnScElipse::moveObjectBy(const QPoint& anOffset)
{
    setAxisPoints(theAxisStart + anOffset, theAxisEnd + anOffset, theExtent);
    theChanged = true;
}

// --- drawing ------------------------------------------------------------------------------------------

std::array<QPoint, 8> VnScElipse::labelOutline() const
{
    const QRect grown = theLabelRect.adjusted(-kLabelSpill, -kLabelSpill, kLabelSpill, kLabelSpill);
    const QPointF centre((theLabelRect.left() + theLabelRect.right()) / 2,
                         (theLabelRect.top() + theLabelRect.bottom()) / 2);
    // The label is turned with the axis, a quarter further when it sits on an axis end; the
    // axis' direction gives the cosine and sine (A1 lies left of A2, so the cosine is not negative).
    const QPoint axis = theAxisEnd - theAxisStart;
    const double axisLength = length(axis);
    double c = axisLength > 0.0 ? axis.x() / axisLength : 0.0;
    double s = axisLength > 0.0 ? axis.y() / axisLength : 1.0;
    if (theLabelAnchor == 1)
        std::tie(c, s) = std::make_pair(s, -c);
    else if (theLabelAnchor == 2)
        std::tie(c, s) = std::make_pair(-s, c);
    std::array<QPoint, 8> outline;
    int n = 0;
    for (const QPoint& corner : {grown.topLeft(), grown.topRight(), grown.bottomRight(), grown.bottomLeft()}) {
        const QPointF d = QPointF(corner) - centre;
        const QPointF p(centre.x() + c * d.x() - s * d.y(), centre.y() + s * d.x() + c * d.y());
        outline[n++] = QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
        outline[n++] = QPoint(int(std::ceil(p.x())), int(std::ceil(p.y())));
    }
    return outline;
}

QPolygon VnScElipse::areaPoints() const
{
    return theOutline;
}

void VnScElipse::rebuildOutline(const QPoint& aPosition)
{
    if (!hasGeometry()) {
        theOutline.clear();
        return;
    }
    const QPoint axis = theAxisEnd - theAxisStart;
    const double axisLength = length(axis);
    QPoint e;
    if (axisLength > 0.0) {
        const QPointF reach = QPointF(axis) * ((theHandleLength + kAreaMargin) / axisLength);
        e = QPoint(roundHalfUp(reach.x()), roundHalfUp(reach.y()));
    }
    const QPoint across(-e.y(), e.x());
    const QPoint& i = aPosition;
    const std::array<QPoint, 4> box = {
        theAxisStart - e + (theCrossStart - i) - across, theAxisStart - e + (theCrossEnd - i) + across,
        theAxisEnd + e + (theCrossEnd - i) + across, theAxisEnd + e + (theCrossStart - i) - across};
    // The label is drawn wherever its anchor is, at any width: the box grows to hold it. The box
    // is convex: a point lies in it when no edge has it on the other side than the rest.
    const std::array<QPoint, 8> label = labelOutline();
    const bool inside = std::all_of(label.begin(), label.end(), [&](const QPoint& aPoint) {
        int sides = 0;
        for (int k = 0; k < 4; ++k)
            sides |= 1 << (sideOf(box[k], box[(k + 1) % 4], aPoint) + 1);
        return (sides & 1) == 0 || (sides & 4) == 0;
    });
    if (inside) {
        theOutline.resize(4);
        std::copy(box.begin(), box.end(), theOutline.begin());
        return;
    }
    QList<QPoint> points(box.begin(), box.end());
    points.append(QList<QPoint>(label.begin(), label.end()));
    theOutline = convexHull(points);
}

void VnScElipse::drawShape(QPainter& aPainter)
{
    // A new item has no axes yet: nothing of it belongs anywhere.
    if (!hasGeometry())
        return;
    aPainter.save();
    const QPen linePen = isSelected() || isActive() ? theDrawPen : theThinPen;
    aPainter.setFont(theFont);
    aPainter.setPen(linePen);
    aPainter.setBrush(Qt::NoBrush);
    const double angle = getAngle();

    aPainter.save();
    const QPoint i{int(x()), int(y())};
    const QPoint corner = theAxisStart + theCrossStart - i;
    VnNotavoGeometry::rotateAbout(aPainter, corner, angle);
    const QRect box(corner.x(), corner.y(), int(theLength), int(theExtent));
    if (theShape == 0)
        aPainter.drawEllipse(box);
    else if (theShape == 1)
        aPainter.drawRects(&box, 1);
    aPainter.restore();

    aPainter.setPen(theThinPen);
    aPainter.setBrush(QBrush(linePen.color()));
    if (isActive()) {
        auto head = [&](const QPoint& aTip, const QPoint& aFirst, const QPoint& aSecond) {
            const QPoint points[3] = {aTip + aFirst, aTip, aTip + aSecond};
            aPainter.drawPolygon(points, 3);
        };
        head(theAxisStart, theHandleA1, theHandleA2);
        head(theAxisEnd, -theHandleA1, -theHandleA2);
        head(theCrossStart, theHandleB1, theHandleB2);
        head(theCrossEnd, -theHandleB1, -theHandleB2);
    }

    aPainter.save();
    const QPoint labelCentre((theLabelRect.left() + theLabelRect.right()) / 2,
                             (theLabelRect.top() + theLabelRect.bottom()) / 2);
    VnNotavoGeometry::rotateAbout(aPainter, labelCentre,
                                  angle + (theLabelAnchor == 1   ? -90.0
                                           : theLabelAnchor == 2 ? 90.0
                                                                 : 0.0));
    aPainter.fillRect(theLabelRect, linePen.color());
    aPainter.setPen(theLabelPen);
    aPainter.drawText(theLabelRect, Qt::AlignCenter, getLabelText());
    aPainter.restore();
    aPainter.restore();
}
