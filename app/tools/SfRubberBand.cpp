/*
 * Draws the band as two rectangle items that start adds to the scene and clear removes; the
 * destructor calls clear, and so does every new start before it draws.
 */
#include "SfRubberBand.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>

SfRubberBand::~SfRubberBand()
{
    clear();
}

void SfRubberBand::start(QGraphicsScene* aCanvas, const QPoint& aPoint)
{
    clear();
    if (!aCanvas)
        return;
    theCanvas = aCanvas;
    // Cosmetic pens: the band is one screen pixel wide whatever the zoom.
    QPen solid(QColor(255, 255, 255, 255), 0);
    theSolid = aCanvas->addRect(QRectF(), solid, Qt::NoBrush);
    // Z values 100 and 101 put the band over the canvas objects, with the dotted outline over the
    // solid one.
    theSolid->setZValue(100);
    QPen dotted(QColor(0, 0, 0, 255), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
    theDotted = aCanvas->addRect(QRectF(), dotted, Qt::NoBrush);
    theDotted->setZValue(101);
    setRect(aPoint.x(), aPoint.y(), 0, 0);
    theSolid->show();
    theDotted->show();
}

void SfRubberBand::setRect(const QRect& aRect)
{
    setRect(aRect.x(), aRect.y(), aRect.width(), aRect.height());
}

void SfRubberBand::setRect(int aX, int aY, int aWidth, int aHeight)
{
    theX = aX;
    theY = aY;
    theWidth = aWidth;
    theHeight = aHeight;
    // Before start, or after clear, only the numbers are kept.
    if (!theSolid)
        return;
    const QRectF drawn = QRectF(aX, aY, aWidth, aHeight).normalized();
    theSolid->setRect(drawn);
    theDotted->setRect(drawn);
}

void SfRubberBand::clear()
{
    // theCanvas is a QPointer: when the scene is already gone, it has deleted both items itself,
    // so they are not deleted here a second time.
    if (theCanvas) {
        delete theSolid;
        delete theDotted;
    }
    theSolid = nullptr;
    theDotted = nullptr;
    theCanvas = nullptr;
}
