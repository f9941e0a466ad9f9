#pragma once

#include <QPoint>
#include <QRect>

// The arithmetic of a viewport's rectangle on the canvas: which part of it the pointer holds and
// how a drag resizes it. Rectangles are taken as (left, top, right, bottom) exactly as the item
// stores them, never normalised.
namespace VnScViewGeometry {

// The sides a drag changes; a corner is the sum of its two sides, 0 moves the whole rectangle.
enum DragSide
{
    DragMove = 0,
    DragRight = 1,
    DragLeft = 2,
    DragBottom = 4,
    DragTop = 8
};

// Viewports never get narrower than this, and their width stays a multiple of kWidthStep.
constexpr int kMinWidth = 128;
constexpr int kWidthStep = 32;
constexpr int kMinHeight = 64;

// Whether the segments a1-a2 and b1-b2 meet: they do unless both ends of one lie strictly on the
// same side of the other's line. Touching and lying on one line count as meeting.
bool segmentsIntersect(const QPoint& a1, const QPoint& a2, const QPoint& b1, const QPoint& b2);

// The corner whose first aCornerLength pixels of either edge cross the aSize-pixel square around
// aPoint, as a DragSide sum (top-left, top-right, bottom-left, bottom-right are tried in that order);
// 0 when none.
int hitCorner(const QRect& aRect, int aCornerLength, const QPoint& aPoint, int aSize);
// The edge crossing the square around aPoint (left, right, top, bottom in that order); 0 when none.
int hitEdge(const QRect& aRect, const QPoint& aPoint, int aSize);

// aRect with the sides of aMode dragged to aPoint: the width snaps down to multiples of kWidthStep
// from the fixed side and the height follows the pointer, and a side that would make the rectangle
// narrower than kMinWidth or lower than kMinHeight stays where it is.
QRect resized(const QRect& aRect, int aMode, const QPoint& aPoint);

} // namespace VnScViewGeometry
