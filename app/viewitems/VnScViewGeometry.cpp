/*
 * Finds which part of a viewport rectangle the pointer holds and how a drag reshapes it. A press
 * becomes the aSize square around the pointer. hitCorner and hitEdge test each corner stretch or
 * edge against that square's two diagonals through segmentsIntersect, which compares cross-product
 * signs. resized moves only the dragged sides, snapping the width from the fixed side and leaving
 * a side in place when it would break a minimum.
 */
#include "VnScViewGeometry.h"

#include <QLine>

namespace VnScViewGeometry {

namespace {

// Which side of the line through aFrom and aTo aPoint lies on: the sign of the cross product.
int sideOf(const QPoint& aFrom, const QPoint& aTo, const QPoint& aPoint)
{
    // The differences and products are taken in 64 bits, because a difference of two int
    // coordinates can exceed the int range and their product would overflow.
    const qint64 cross = (qint64(aTo.x()) - aFrom.x()) * (qint64(aPoint.y()) - aFrom.y()) -
                         (qint64(aTo.y()) - aFrom.y()) * (qint64(aPoint.x()) - aFrom.x());
    return cross > 0 ? 1 : (cross < 0 ? -1 : 0);
}

bool strictlyOneSide(const QPoint& aFrom, const QPoint& aTo, const QPoint& aFirst, const QPoint& aSecond)
{
    const int first = sideOf(aFrom, aTo, aFirst);
    // A point on the line has side 0, so it never counts as strictly on one side; touching or
    // collinear segments therefore meet.
    return first != 0 && first == sideOf(aFrom, aTo, aSecond);
}

// The two diagonals of the aSize-pixel square around aPoint: top-left to bottom-right, then
// top-right to bottom-left.
struct HitSquare
{
    QLine falling;
    QLine rising;
};

HitSquare hitSquare(const QPoint& aPoint, int aSize)
{
    // For aSize 6 around (10, 10), the square runs from 7 to 12 on both axes, six pixels; for
    // aSize 5, it runs from 8 to 12, centred on the point.
    const int left = aPoint.x() - aSize / 2;
    const int top = aPoint.y() - aSize / 2;
    const int right = left + aSize - 1;
    const int bottom = top + aSize - 1;
    return {QLine(left, top, right, bottom), QLine(right, top, left, bottom)};
}

bool crosses(const QLine& aSegment, const QLine& aDiagonal)
{
    return segmentsIntersect(aSegment.p1(), aSegment.p2(), aDiagonal.p1(), aDiagonal.p2());
}

} // namespace

bool segmentsIntersect(const QPoint& a1, const QPoint& a2, const QPoint& b1, const QPoint& b2)
{
    return !strictlyOneSide(a1, a2, b1, b2) && !strictlyOneSide(b1, b2, a1, a2);
}

int hitCorner(const QRect& aRect, int aCornerLength, const QPoint& aPoint, int aSize)
{
    const HitSquare square = hitSquare(aPoint, aSize);
    const int l = aRect.left();
    const int t = aRect.top();
    const int r = aRect.right();
    const int b = aRect.bottom();
    const int len = aCornerLength;
    // Per corner: its vertical stretch is tried against the falling diagonal, its horizontal one
    // against the rising diagonal.
    const struct
    {
        QLine vertical;
        QLine horizontal;
        int mode;
    } corners[] = {
        {QLine(l, t, l, t + len), QLine(l, t, l + len, t), DragLeft | DragTop},
        {QLine(r, t, r, t + len), QLine(r, t, r - len, t), DragRight | DragTop},
        {QLine(l, b, l, b - len), QLine(l, b, l + len, b), DragLeft | DragBottom},
        {QLine(r, b, r, b - len), QLine(r, b, r - len, b), DragRight | DragBottom},
    };
    for (const auto& corner : corners) {
        // The first matching row in the table wins, so a square reaching two corners of a small
        // rectangle returns the earlier one.
        if (crosses(corner.vertical, square.falling) || crosses(corner.horizontal, square.rising))
            return corner.mode;
    }
    return 0;
}

int hitEdge(const QRect& aRect, const QPoint& aPoint, int aSize)
{
    const HitSquare square = hitSquare(aPoint, aSize);
    const int l = aRect.left();
    const int t = aRect.top();
    const int r = aRect.right();
    const int b = aRect.bottom();
    const struct
    {
        QLine edge;
        int mode;
    } edges[] = {
        {QLine(l, t, l, b), DragLeft},
        {QLine(r, t, r, b), DragRight},
        {QLine(l, t, r, t), DragTop},
        {QLine(l, b, r, b), DragBottom},
    };
    for (const auto& edge : edges) {
        // Left is tried before right, so on a rectangle narrower than the square the left edge
        // wins.
        if (crosses(edge.edge, square.falling) || crosses(edge.edge, square.rising))
            return edge.mode;
    }
    return 0;
}

QRect resized(const QRect& aRect, int aMode, const QPoint& aPoint)
{
    qint64 left = aRect.left();
    qint64 top = aRect.top();
    qint64 right = aRect.right();
    qint64 bottom = aRect.bottom();
    // Both distances are at least the minimum when they are used, so integer division floors.
    if (aMode & DragRight) {
        // With left 0 and the pointer at x 200, the width 200 snaps to 192, giving right 192; at x
        // 100 the width is under 128, so right stays.
        const qint64 width = aPoint.x() - left;
        if (width >= kMinWidth)
            right = left + width / kWidthStep * kWidthStep;
    } else if (aMode & DragLeft) {
        // With right 500 and the pointer at x 300, the width 200 snaps to 192, giving left 308.
        const qint64 width = right - aPoint.x();
        if (width >= kMinWidth)
            left = right - width / kWidthStep * kWidthStep;
    }
    if (aMode & DragBottom) {
        // The height has no step: the bottom jumps to the pointer once the pointer is at least
        // kMinHeight below the top.
        if (aPoint.y() - top >= kMinHeight)
            bottom = aPoint.y();
    } else if (aMode & DragTop) {
        if (bottom - aPoint.y() >= kMinHeight)
            top = aPoint.y();
    }
    // Each new side lies between an old side and the pointer, so narrowing back to int keeps its
    // value.
    return QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom)));
}

} // namespace VnScViewGeometry
