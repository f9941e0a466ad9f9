#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>

class QGraphicsRectItem;
class QGraphicsScene;

// The rubber band of the pointer and zoom tools: a white solid outline under a black dotted one,
// each one screen pixel wide at every zoom, over everything else on the canvas. The band deletes
// its outlines when it ends, unless the canvas took them with it already.
class SfRubberBand
{
public:
    SfRubberBand() = default;
    ~SfRubberBand();
    SfRubberBand(const SfRubberBand&) = delete;
    SfRubberBand& operator=(const SfRubberBand&) = delete;

    // A band of size 0 at aPoint, shown; a band already drawn goes first.
    void start(QGraphicsScene* aCanvas, const QPoint& aPoint);
    // The band as a position and a size; a size may be negative (a drag up or to the left), the
    // outlines are drawn between the corners all the same.
    void setRect(const QRect& aRect);
    void setRect(int aX, int aY, int aWidth, int aHeight);
    // Position and size as last set.
    QRect rect() const { return QRect(theX, theY, theWidth, theHeight); }
    int x() const { return theX; }
    int y() const { return theY; }
    int width() const { return theWidth; }
    int height() const { return theHeight; }
    bool isActive() const { return theSolid != nullptr; }
    void clear();
    // The two outlines while the band is drawn (null otherwise), for tests and the benchmark.
    QGraphicsRectItem* solid() const { return theSolid; }
    QGraphicsRectItem* dotted() const { return theDotted; }

private:
    QPointer<QGraphicsScene> theCanvas;
    QGraphicsRectItem* theSolid = nullptr;
    QGraphicsRectItem* theDotted = nullptr;
    int theX = 0;
    int theY = 0;
    int theWidth = 0;
    int theHeight = 0;
};
