#pragma once

#include <QBrush>
#include <QGraphicsItem>
#include <QList>
#include <QPen>
#include <QPointer>
#include <QPolygon>
#include <QString>
#include <QTransform>

class MyQCanvas;
class QMouseEvent;
class VnScEditor;
class VnScManipulator;

// Base of every object a view tool draws over the image: measurement marks, annotations, masks,
// viewports, calibration marks, animation paths. It belongs to exactly one tool, which keeps it in
// its object map, creates and deletes it; the view holds the selection and the current object and
// only refers to it.
//
// Canvas coordinates throughout: areaPoints() and drawShape() work in canvas coordinates whatever
// the item's position (x(), y()), which subclasses use as an anchor of their own. The outline of
// areaPoints() bounds the area that is repainted when the object changes, so it must enclose
// everything drawShape() draws, labels included. After changing that outline a subclass calls
// update() (or invalidate() before and update() after); moving the item and showing it take care
// of themselves.
//
// An object's run-time type (rtti() and the item type) is its object type id, always above 1025:
// the view treats every canvas item above 1025 as a view object (1024 is the image item). Objects
// start hidden.
class VnScObject : public QGraphicsItem
{
public:
    static const int kDefaultFntSize = 8; // label font size in points at zoom 1
    static const int kDefaultSelSize = 8; // side of a node handle in canvas pixels at zoom 1

    VnScObject(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    // Leaves the view's selection, and the view's current object when it was this one.
    ~VnScObject() override;

    virtual int rtti() const = 0;
    int type() const override { return rtti(); }

    // --- the canvas item -------------------------------------------------------------------------
    MyQCanvas* canvas() const;
    void move(double aX, double aY) { setPos(aX, aY); }
    void setZ(double aZ) { setZValue(aZ); }
    double z() const { return zValue(); }
    virtual void setVisible(bool aVisible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    // Selection and activation are the view's, not the scene's: the scene never selects objects.
    virtual void setSelected(bool aSelected);
    bool isSelected() const { return theSelected; }
    virtual void setActive(bool anActive);
    virtual bool isActive() const { return theActive; }
    // The pen and brush set on the painter before drawShape().
    virtual void setPen(const QPen& aPen);
    QPen pen() const { return thePen; }
    virtual void setBrush(const QBrush& aBrush);
    QBrush brush() const { return theBrush; }
    // Announces a change of areaPoints(); update() takes the new outline and repaints.
    void invalidate();
    void update();

    // --- what every object shares ---------------------------------------------------------------
    VnScManipulator* getParentManipulator() const { return theParentManipulator; }
    void setName(const QString& aName);
    QString getName() const { return theName; }
    void setDisplayValue(const QString& aValue);
    const QString& getDisplayValue() const { return theDisplayValue; }
    Qt::PenStyle getPenStyle() const { return thePenStyle; }
    void setNodesVisible(bool aVisible);
    bool isNodesVisible() const { return theNodesVisible; }
    void setShowName(bool aShow);
    bool isShowName() const { return theShowName; }
    void setCanvasView(VnScEditor* aView) { theView = aView; }
    VnScEditor* getCanvasView() const { return theView; }
    double getStep() const { return theStep; }
    const QString& getUnit() const { return theUnit; }
    const QPen& getLabelPen() const { return theLabelPen; }

    // The drawing and thin pens take the colour; the label pen becomes white or black, whichever
    // stands out against it.
    virtual void setColor(const QColor& aColor);
    virtual QColor getColor() const { return theDrawPen.color(); }
    virtual void setPenStyle(Qt::PenStyle aStyle);
    virtual bool isLocked() const { return theLocked; }
    virtual void setLocked(bool aLocked) { theLocked = aLocked; }
    virtual QList<int> getSelectedNodes() const { return QList<int>(); }
    // Canvas pixels per calibration unit, and the unit's name.
    virtual void setStep(double aStep, const QString& aUnit);
    // The view's new world matrix; sizes that stay constant on screen follow it here.
    virtual void adjustScale(const QTransform&) {}
    // Hit test at a canvas point; aNode receives the node under the point (or -1).
    virtual bool isPointOnObject(const QPoint& aPoint, int* aNode, int aTolerance) = 0;
    virtual bool isRectContainsObject(const QRect&) { return false; }
    // A press on the object: selects it or starts dragging a node; accepts the event to claim it.
    virtual void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) = 0;
    virtual void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) = 0;
    virtual void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) = 0;
    virtual void moveObjectBy(const QPoint&) {}
    // Whether a drag since the last press has changed the object.
    virtual bool isBeingChanged() = 0;
    virtual void selectNodes(const QPoint&, const QSize&) {}
    // Rebuilds the label text from the name and the displayed value.
    virtual void updateLabel() {}

    // --- the Graphics View item -----------------------------------------------------------------
    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* aPainter, const QStyleOptionGraphicsItem* anOption, QWidget* aWidget) override;

    // The outline of the object in canvas coordinates.
    virtual QPolygon areaPoints() const = 0;

protected:
    // Draws the object in canvas coordinates; the painter carries pen() and brush().
    virtual void drawShape(QPainter& aPainter) = 0;

    QVariant itemChange(GraphicsItemChange aChange, const QVariant& aValue) override;

    QString theName;
    QPointer<VnScEditor> theView;
    QString theUnit;
    double theStep = 0.0;
    bool theShowName = false;
    QPen theDrawPen;  // outline pen
    QPen theThinPen;  // one-pixel pen for details
    QPen theLabelPen; // label text, contrasting with the object colour
    Qt::PenStyle thePenStyle = Qt::SolidLine;
    QString theDisplayValue;
    bool theNodesVisible = true;
    bool theActive = false;
    bool theLocked = false;
    VnScManipulator* theParentManipulator;

private:
    // Takes the outline anew; the area it covers in canvas coordinates.
    void refreshArea();

    bool theSelected = false;
    bool theDying = false; // in the destructor: the subclass and its outline are gone
    QPen thePen{Qt::black, 0};
    QBrush theBrush;
    QRectF theArea; // canvas coordinates; empty until the object is first updated or shown
};

Q_DECLARE_METATYPE(VnScObject*)
