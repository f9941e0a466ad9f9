#pragma once

#include <QGraphicsScene>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QGraphicsItem;

// The canvas of the image view: a scene of canvas coordinates (image pixels) from (0, 0) to
// (width, height). The image item covers it, so the canvas paints no background of its own.
//
// Items are the image items (type 1024), the view objects (types above 1025) and Qt's standard
// items for rubber bands, marks and texts. The canvas keeps the member names the tools use on a
// canvas (width, height, resize and resized, collisions, setChanged, update).
class MyQCanvas : public QGraphicsScene
{
    Q_OBJECT

public:
    MyQCanvas(int aWidth, int aHeight, QObject* aParent = nullptr);
    ~MyQCanvas() override;

    int width() const;
    int height() const;
    QSize size() const { return QSize(width(), height()); }
    QRect rect() const { return QRect(0, 0, width(), height()); }
    // Gives the canvas a new size and emits resized() when it changed.
    void resize(int aWidth, int aHeight);

    // Graphics View paints every double buffered; kept for the callers that ask for it.
    void setDoubleBuffering(bool) {}

    // Every item of the canvas, in no particular order.
    QList<QGraphicsItem*> allItems() const { return items(); }
    // The visible items whose shape meets the pixel aPoint (or the rectangle aRect), front-most
    // (highest z) first.
    QList<QGraphicsItem*> collisions(const QPoint& aPoint) const;
    QList<QGraphicsItem*> collisions(const QRect& aRect) const;

    // Marks an area of the canvas for repainting.
    void setChanged(const QRect& aRect);
    void setAllChanged();
    // Items that changed repaint themselves in the next pass of the event loop, so a call after a
    // change of items has nothing further to do; it stays the one place where the tools say that
    // they are done.
    void update() {}
    void update(const QRectF& aRect) { QGraphicsScene::update(aRect); }

signals:
    void resized();

protected:
    void drawBackground(QPainter* aPainter, const QRectF& aRect) override;
};
