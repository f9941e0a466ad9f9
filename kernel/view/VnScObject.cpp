/*
 * Implements the base of view objects as a graphics item whose repaint area is kept in canvas
 * coordinates. refreshArea() takes the subclass's areaPoints(), pads its bounding rectangle by the
 * draw pen's width and stores it in theArea. boundingRect() and shape() hand that area to the
 * scene shifted by minus the item position, and paint() shifts the painter back so drawShape()
 * works in canvas coordinates. theDying, set first in the destructor, keeps update(),
 * refreshArea() and shape() from reaching areaPoints() once the subclass part is gone.
 */
#include "VnScObject.h"

#include "MyQCanvas.h"
#include "VnRastrel.h"
#include "VnScEditor.h"

#include <QPainter>

VnScObject::VnScObject(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : theName(aName), theView(aView), theDrawPen(QBrush(Qt::black), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
      theThinPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin), theLabelPen(QColor(255, 255, 255)),
      theParentManipulator(aTool)
{
    // Position changes must reach itemChange(): a subclass's outline may or may not follow x and y.
    setFlag(QGraphicsItem::ItemSendsGeometryChanges);
    // Starts hidden with theArea empty; the first show reaches itemChange() with visible true,
    // which takes the outline then.
    QGraphicsItem::setVisible(false);
    if (aCanvas)
        aCanvas->addItem(this);
}

VnScObject::~VnScObject()
{
    // Set before the view and the scene are told, so that any callback during removal stops short
    // of areaPoints(), which the destroyed subclass no longer provides.
    theDying = true;
    // theView is a QPointer, so a view that is already gone is skipped.
    if (theView) {
        theView->removeFromSelection(this);
        // The current object need not be selected (a list removal keeps it current); it must not
        // outlive itself in the view either way.
        if (theView->getCurrentTrack() == this)
            theView->setCurrentTrack(nullptr, true);
    }
    if (scene())
        scene()->removeItem(this);
}

MyQCanvas* VnScObject::canvas() const
{
    // Null when the item is in no scene or the scene is not a MyQCanvas.
    return qobject_cast<MyQCanvas*>(scene());
}

void VnScObject::setVisible(bool aVisible)
{
    QGraphicsItem::setVisible(aVisible);
}

void VnScObject::setSelected(bool aSelected)
{
    if (theSelected == aSelected)
        return;
    // An active object is always selected, so deselecting first deactivates; setActive(false) does
    // not call back here.
    if (!aSelected)
        setActive(false);
    theSelected = aSelected;
    QGraphicsItem::update();
}

void VnScObject::setActive(bool anActive)
{
    if (theActive == anActive)
        return;
    // Announced before theActive changes, since a subclass may bound an active object differently;
    // update() then takes the new outline.
    invalidate();
    // Activating also selects; setSelected(true) does not call setActive(), so the two never
    // recurse.
    if (anActive)
        setSelected(true);
    theActive = anActive;
    update();
}

void VnScObject::setPen(const QPen& aPen)
{
    thePen = aPen;
    QGraphicsItem::update();
}

void VnScObject::setBrush(const QBrush& aBrush)
{
    theBrush = aBrush;
    QGraphicsItem::update();
}

void VnScObject::invalidate()
{
    prepareGeometryChange();
}

void VnScObject::update()
{
    if (theDying)
        return;
    prepareGeometryChange();
    refreshArea();
    QGraphicsItem::update();
}

void VnScObject::refreshArea()
{
    if (theDying)
        return;
    // An empty polygon leaves the area empty, so the object takes no space in the scene.
    const QRect outline = areaPoints().boundingRect();
    if (outline.isEmpty()) {
        theArea = QRectF();
        return;
    }
    // The outline runs through pixel centres; a wide pen reaches half its width beyond it.
    const double margin = qMax(1.0, theDrawPen.widthF());
    // Example: points from (10,10) to (20,20) give an 11 by 11 rectangle; a 2-pixel pen pads it to
    // 15 by 15 from (8,8). A zero-width pen still pads by 1.
    theArea = QRectF(outline).adjusted(-margin, -margin, margin, margin);
}

void VnScObject::setName(const QString& aName)
{
    theName = aName;
    updateLabel();
}

void VnScObject::setDisplayValue(const QString& aValue)
{
    theDisplayValue = aValue;
    updateLabel();
}

void VnScObject::setNodesVisible(bool aVisible)
{
    invalidate();
    theNodesVisible = aVisible;
    update();
}

void VnScObject::setShowName(bool aShow)
{
    invalidate();
    theShowName = aShow;
    update();
}

void VnScObject::setColor(const QColor& aColor)
{
    theDrawPen.setColor(aColor);
    theThinPen.setColor(aColor);
    uchar l = 0, u = 0, v = 0;
    VnRastrel::getInstance()->calcLUV(aColor.red(), aColor.green(), aColor.blue(), l, u, v);
    // An L component below 129, a dark colour, gets white text; 129 and above gets black.
    theLabelPen = QPen(l < 129 ? QColor(255, 255, 255) : QColor(0, 0, 0));
    update();
}

void VnScObject::setPenStyle(Qt::PenStyle aStyle)
{
    thePenStyle = aStyle;
    theDrawPen.setStyle(aStyle);
    theThinPen.setStyle(aStyle);
    update();
}

void VnScObject::setStep(double aStep, const QString& aUnit)
{
    invalidate();
    theStep = aStep;
    theUnit = aUnit;
    update();
}

QRectF VnScObject::boundingRect() const
{
    // Item coordinates are canvas coordinates minus pos(): an area at (8,8) with the item at (5,0)
    // becomes (3,8).
    return theArea.translated(-pos());
}

QPainterPath VnScObject::shape() const
{
    QPainterPath path;
    // The hit shape is the outline polygon itself, without the pen margin; an empty area gives no
    // shape and so no hits.
    if (theArea.isEmpty() || theDying)
        return path;
    path.addPolygon(QPolygonF(areaPoints()).translated(-pos()));
    path.closeSubpath();
    return path;
}

void VnScObject::paint(QPainter* aPainter, const QStyleOptionGraphicsItem*, QWidget*)
{
    aPainter->translate(-pos());
    aPainter->setPen(thePen);
    aPainter->setBrush(theBrush);
    drawShape(*aPainter);
}

QVariant VnScObject::itemChange(GraphicsItemChange aChange, const QVariant& aValue)
{
    // The area is taken again on a move, because a subclass's outline may follow pos(), and on
    // becoming visible, because it stays empty while hidden.
    if ((aChange == ItemPositionHasChanged || (aChange == ItemVisibleHasChanged && aValue.toBool())) && !theDying) {
        prepareGeometryChange();
        refreshArea();
    }
    return QGraphicsItem::itemChange(aChange, aValue);
}
