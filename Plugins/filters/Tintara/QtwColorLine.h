#pragma once

#include "QtwColorPicker.h"

// A straight colour picker, horizontal or vertical: one component of the current colour (or its
// alpha) runs along it from 0 to its maximum, horizontal lines rising to the right and vertical
// ones upwards. MidSaturation is a two-sided gradient: the complement of the right bound colour's
// hue at full saturation on the left, grey in the middle, that hue at full saturation on the right.
//
// Lines shorter than three contents pixels are measured as three pixels long, so that no mapping
// divides by zero.
class QtwColorLine : public QtwColorPicker
{
    Q_OBJECT
    Q_PROPERTY(Qt::Orientation orientation READ getOrientation WRITE slotOrientation)
    Q_PROPERTY(bool showAlpha READ getShowAlpha WRITE slotShowAlpha)

public:
    explicit QtwColorLine(QWidget* aParent = nullptr, const char* aName = nullptr);

    QtwColor highBoundColor() override;
    QtwColor lowBoundColor() override;
    QRect markerRect() override;
    QRect markerRect(const QtwColor& aColor) override;
    QPoint positionOfColor(const QtwColor& aColor) override;
    QPoint currentPosition() override;
    QtwColor colorAt(const QPoint& aPoint) override;
    QtwColor hueAt(const QPoint& aPoint) override;
    QtwColor saturationAt(const QPoint& aPoint) override;
    QtwColor midSaturationAt(const QPoint& aPoint) override;
    QtwColor valueAt(const QPoint& aPoint) override;
    QtwColor redAt(const QPoint& aPoint) override;
    QtwColor greenAt(const QPoint& aPoint) override;
    QtwColor blueAt(const QPoint& aPoint) override;
    virtual QtwColor alphaAt(const QPoint& aPoint);
    void lowBoundLine(QPoint& aFrom, QPoint& aTo) override;
    void highBoundLine(QPoint& aFrom, QPoint& aTo) override;
    QRect lowBoundRect() override;
    QRect highBoundRect() override;
    bool needsNewPixmap(const QtwColor& aColor) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    Qt::Orientation getOrientation() const { return theOrientation; }
    bool getShowAlpha() const { return theShowAlpha; }
    const QtwColor& getRightBoundColor() const { return theRightBoundColor; }

public slots:
    // The marker stays where it is and the colour under it follows the new hue.
    void slotRightBoundColor(const QtwColor& aColor);
    void slotRightBoundColor(const QColor& aColor);
    void slotOrientation(Qt::Orientation anOrientation);
    void slotShowAlpha(bool aShow);
    void slotPreparePixmap() override;

protected:
    int alongAxis(const QPoint& aPoint) const override;

private:
    // Contents pixels along the axis, at least three.
    int length() const;
    int extent() const { return length() - 1; }
    // The maximum of the shown component: 92159 for hue, else 65535.
    int maximum() const;
    // The shown component (or alpha) of aColor.
    int componentOf(const QtwColor& aColor) const;
    // The component's value at contents position aPoint.
    int valueAlong(const QPoint& aPoint) const;
    // The current colour with one component (set by aSetter) taken from contents position aPoint.
    QtwColor withValueAt(const QPoint& aPoint, void (QtwColor::*aSetter)(int)) const;
    // The point on the line (contents position, clamped) at widget coordinate anAlong.
    QPoint clampedOnLine(int anAlong) const;

    Qt::Orientation theOrientation = Qt::Horizontal;
    bool theShowAlpha = false;
    QtwColor theRightBoundColor{46080, 65535, 65535};
};
