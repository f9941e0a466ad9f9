#pragma once

#include "VnScObject.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

// A callout on the image view: a text label and an arrow from the label's edge to a tip point.
// The item's position is the label's anchor, the middle of its bottom edge. The counter shows each
// counted mark as one arrow whose text names the counter and the mark's number; the annotation
// labels use it with the user's text, font and show mode. The object holds no kernel data: its
// owner reads the anchor, the tip and the text and stores them.
//
// The arrow leaves the label beside it for a tip level with the label, from the middle of the
// bottom edge for a tip below or inside, and from the middle of the top edge for a tip above.
// Arrowhead, label font and hit square keep their size on screen when the view zooms out.
class VnScArrow : public VnScObject
{
public:
    static constexpr int ArrowObjectType = 1105;
    // Bits of the show mode.
    enum ShowMode
    {
        ShowArrow = 1,
        ShowText = 2
    };

    VnScArrow(VnScManipulator* anOwner, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView);
    ~VnScArrow() override;

    int rtti() const override { return ArrowObjectType; }
    QPolygon areaPoints() const override;
    void adjustScale(const QTransform& aMatrix) override;
    bool isPointOnObject(const QPoint& aPoint, int* aNode, int aSize) override;
    bool isRectContainsObject(const QRect& aRect) override;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void moveObjectBy(const QPoint& anOffset) override;
    bool isBeingChanged() override { return theChanged; }

    // The tip the arrow points at; the arrow's start and head follow it.
    void setTip(const QPoint& aTip);
    // Places the label so that the middle of its bottom edge, the item's position, is aPoint.
    void setLabelPos(const QPoint& aPoint);
    // An empty text shows as four blanks, so that the label keeps a box to click on.
    void setText(const QString& aText);
    // The label's font at zoom 1; the label keeps the view's present zoom. A font sized in pixels,
    // or beyond kMaxFontSize points, takes the nearest size the label can show.
    void setFont(const QFont& aFont);
    void setShowMode(int aMode);
    // Whether the hit square of aSize around aPoint touches the arrowhead; aTip receives the tip.
    bool isPointOnTip(const QPoint& aPoint, QPoint* aTip, int aSize) const;

    // The largest label font in points at zoom 1: larger sizes come only from damaged values and
    // would make every repaint lay out glyphs larger than any screen.
    static constexpr int kMaxFontSize = 500;

    QPoint getTip() const { return theTip; }
    QPoint getArrowStart() const { return theArrowStart; }
    // The label's anchor: the middle of its bottom edge (the item's position, cut to integers).
    QPoint getLabelPos() const { return QPoint(int(x()), int(y())); }
    QRect getLabelRect() const { return theLabelRect; }
    const QString& getText() const { return theText; }
    int getShowMode() const { return theShowMode; }
    int getFontSize() const { return theFontSize; }
    const QFont& getLabelFont() const { return theLabelFont; }
    double getMarkLength() const { return theMarkLength; }
    double getArrowLength() const { return theArrowLength; }
    int getSelectionSize() const { return theSelectionSize; }
    QPoint getWing1() const { return theWing1; }
    QPoint getWing2() const { return theWing2; }

protected:
    void drawShape(QPainter& aPainter) override;

private:
    QRect theLabelRect;
    QPoint theTip;
    QPoint theArrowStart;
    // While the whole callout moves the last mouse position; while the tip is dragged the tip.
    QPoint theAnchor;
    int theShowMode = ShowArrow | ShowText;
    bool theMoving = false;
    bool theDraggingTip = false;
    QFont theLabelFont;
    int theFontSize = kDefaultFntSize + 2;
    QString theText;
    bool theChanged = false;
    double theMarkLength = 10.0;
    QPoint theWing1;
    QPoint theWing2;
    double theArrowLength = 0.0;
    int theSelectionSize = kDefaultSelSize;
};
