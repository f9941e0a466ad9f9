#pragma once

#include "QtwColor.h"

#include <QPoint>
#include <QRect>
#include <QToolButton>

#include <memory>

// Where the component button finds and moves the mouse cursor, and how tall the screen under it
// is; tests put in a cursor of their own.
class QtwCursorSeam
{
public:
    virtual ~QtwCursorSeam() = default;
    virtual QPoint pos() const = 0;
    virtual void setPos(const QPoint& aPos) = 0;
    // The geometry of the screen that shows aPos.
    virtual QRect screenGeometry(const QPoint& aPos) const = 0;
};

// A small tool button showing one component of a colour as a swatch with a one-letter caption.
// Pressing it and dragging the mouse up or down changes that component, one step of 256 units
// (one 8-bit level, or one degree of hue) for every pixelsPerStep pixels; the cursor wraps at the
// top and bottom of the screen so that the drag never runs out of room.
class QtwColorComponentButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(Component showComponent READ getComponent WRITE slotShowComponent)
    Q_PROPERTY(QColor color READ getQColor WRITE slotColor)
    Q_PROPERTY(int pixelsPerStep READ getPixelsPerStep WRITE setPixelsPerStep)

public:
    enum Component
    {
        Red = 0,
        Green = 1,
        Blue = 2,
        Hue = 3,
        Saturation = 4,
        Value = 5
    };
    Q_ENUM(Component)

    explicit QtwColorComponentButton(QWidget* aParent = nullptr, const char* aName = nullptr);
    ~QtwColorComponentButton() override;

    const QtwColor& getColor() const { return theColor; }
    QColor getQColor() const { return theColor.toQColor(); }
    Component getComponent() const { return theComponent; }
    int getPixelsPerStep() const { return thePixelsPerStep; }
    // Stored as given; a drag treats anything below 1 as 1.
    void setPixelsPerStep(int aPixels) { thePixelsPerStep = aPixels; }
    void setCursorSeam(std::unique_ptr<QtwCursorSeam> aSeam);

signals:
    void signalStartInteraction();
    void signalStopInteraction();
    void signalColorChanged(QtwColor aColor);
    void signalPreviewColor(QtwColor aColor);

public slots:
    void slotColor(const QColor& aColor);
    void slotColor(const QtwColor& aColor);
    // Fractions 0 .. 1 of the full component.
    void slotRed(float aFraction);
    void slotGreen(float aFraction);
    void slotBlue(float aFraction);
    void slotShowComponent(QtwColorComponentButton::Component aComponent);

protected slots:
    // Paints the button as the part of aColor that its component contributes.
    virtual void slotShowColor(const QtwColor& aColor);

protected:
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void dragLeaveEvent(QDragLeaveEvent* anEvent) override;

private:
    QtwColor theColor{65535, 65535, 65535};
    Component theComponent = Red;
    int thePixelsPerStep = 5;
    QPoint thePressPos;
    int theWrapCount = 0;
    int theLastSteps = 0;
    bool theInteracting = false;
    std::unique_ptr<QtwCursorSeam> theCursor;
};
