#pragma once

#include "QtwColor.h"

#include <QFrame>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>

// The base of the colour-choosing widgets: a framed gradient of one colour component with a marker
// at the current colour, a reference marker at a start colour and, in range mode, two range markers
// bounding a band around the current colour. Clicks and drags pick a colour; each gesture is
// bracketed by signalStartInteraction() and signalStopInteraction(). The signals come from the mouse
// only, never from the slots, so a colour shown from elsewhere never echoes back.
//
// Positions are relative to the frame's contents rectangle; marker and range geometry are in widget
// coordinates.
class QtwColorPicker : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(Component showComponent READ getComponent WRITE slotShowComponent)
    Q_PROPERTY(QColor color READ getQColor WRITE slotColor)
    Q_PROPERTY(bool useRange READ getUseRange WRITE setUseRange)

public:
    enum Component
    {
        Red = 0,
        Green = 1,
        Blue = 2,
        Hue = 3,
        Saturation = 4,
        MidSaturation = 5,
        Value = 6
    };
    Q_ENUM(Component)

    explicit QtwColorPicker(QWidget* aParent = nullptr, const char* aName = nullptr);

    virtual QtwColor highBoundColor() = 0;
    virtual QtwColor lowBoundColor() = 0;
    virtual QRect markerRect() = 0;
    virtual QRect markerRect(const QtwColor& aColor) = 0;
    virtual QPoint positionOfColor(const QtwColor& aColor) = 0;
    virtual QPoint currentPosition() = 0;
    // The current colour with the shown component taken from contents position aPoint.
    virtual QtwColor colorAt(const QPoint& aPoint);
    virtual QtwColor hueAt(const QPoint& aPoint) = 0;
    virtual QtwColor saturationAt(const QPoint& aPoint) = 0;
    virtual QtwColor midSaturationAt(const QPoint& aPoint) = 0;
    virtual QtwColor valueAt(const QPoint& aPoint) = 0;
    virtual QtwColor redAt(const QPoint& aPoint) = 0;
    virtual QtwColor greenAt(const QPoint& aPoint) = 0;
    virtual QtwColor blueAt(const QPoint& aPoint) = 0;
    virtual void lowBoundLine(QPoint& aFrom, QPoint& aTo) = 0;
    virtual void highBoundLine(QPoint& aFrom, QPoint& aTo) = 0;
    virtual QRect lowBoundRect() = 0;
    virtual QRect highBoundRect() = 0;
    // Whether the gradient changes when the current colour becomes aColor.
    virtual bool needsNewPixmap(const QtwColor& aColor) = 0;

    const QtwColor& getColor() const { return theColor; }
    const QtwColor& getStartColor() const { return theStartColor; }
    QColor getQColor() const { return theColor.toQColor(); }
    Component getComponent() const { return theComponent; }
    bool getUseRange() const { return theUseRange; }
    // Stored without a repaint.
    void setUseRange(bool aUseRange) { theUseRange = aUseRange; }
    int getLowOffset() const { return theLowOffset; }
    int getHighOffset() const { return theHighOffset; }

signals:
    void signalColorChanged(QtwColor aColor);
    void signalStartInteraction();
    void signalStopInteraction();

public slots:
    void slotColor(const QColor& aColor);
    void slotColor(const QtwColor& aColor);
    void slotStartColor(const QColor& aColor);
    void slotStartColor(const QtwColor& aColor);
    void slotShowComponent(QtwColorPicker::Component aComponent);
    // The range markers' gaps so that the bound colours read back as aColor (0 on the wrong side).
    void slotLoRange(const QtwColor& aColor);
    void slotHiRange(const QtwColor& aColor);

protected slots:
    virtual void slotPreparePixmap();
    void slotDirtyPixmap();

protected:
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void paintEvent(QPaintEvent* anEvent) override;
    virtual void drawContents(QPainter* aPainter);

    // The coordinate along the line's axis of a point (x for horizontal lines).
    virtual int alongAxis(const QPoint& aPoint) const { return aPoint.x(); }
    // Keeps the range markers inside the contents after the current marker moved.
    void cutOffsets();

    bool theUseRange = false;
    QtwColor theColor{65535, 65535, 65535};
    QtwColor theStartColor{65535, 0, 65535};
    Component theComponent = Value;
    QPixmap thePixmap;
    QSize thePixmapSize{256, 256};
    bool theDirty = true;
    bool thePressed = false;
    bool theInteracting = false;
    bool theLowGrabbed = false;
    bool theHighGrabbed = false;
    QPoint theDragOffset;
    int theLowOffset = 20;
    int theHighOffset = 20;
};
