#include "MyQCanvas.h"

#include <QGraphicsItem>

MyQCanvas::MyQCanvas(int aWidth, int aHeight, QObject* aParent) : QGraphicsScene(aParent)
{
    setSceneRect(0, 0, qMax(aWidth, 0), qMax(aHeight, 0));
    // View objects change their outline with every mouse move while they are dragged; a spatial
    // index would be rebuilt all the time for a few hundred items that a linear walk finds as fast.
    setItemIndexMethod(QGraphicsScene::NoIndex);
}

MyQCanvas::~MyQCanvas() = default;

int MyQCanvas::width() const
{
    return int(sceneRect().width());
}

int MyQCanvas::height() const
{
    return int(sceneRect().height());
}

void MyQCanvas::resize(int aWidth, int aHeight)
{
    const QRectF rect(0, 0, qMax(aWidth, 0), qMax(aHeight, 0));
    if (rect == sceneRect())
        return;
    setSceneRect(rect);
    emit resized();
}

QList<QGraphicsItem*> MyQCanvas::collisions(const QPoint& aPoint) const
{
    return collisions(QRect(aPoint, QSize(1, 1)));
}

QList<QGraphicsItem*> MyQCanvas::collisions(const QRect& aRect) const
{
    return items(QRectF(aRect), Qt::IntersectsItemShape, Qt::DescendingOrder);
}

void MyQCanvas::setChanged(const QRect& aRect)
{
    QGraphicsScene::update(QRectF(aRect));
}

void MyQCanvas::setAllChanged()
{
    QGraphicsScene::update();
}

void MyQCanvas::drawBackground(QPainter*, const QRectF&)
{
}
