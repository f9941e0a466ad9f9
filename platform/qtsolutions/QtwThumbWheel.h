#pragma once

#include <QAbstractSlider>

class QMouseEvent;
class QPaintEvent;
class QWheelEvent;

// A thumb wheel: a ridged wheel seen edge-on that the user turns by dragging it or with the mouse
// wheel, for fine adjustment of a value (an exposure time, a stage position, a graph scale).
//
// - The range and value are the slider's; forms set the range through the properties "minValue"
//   and "maxValue". valueChanged(int) is emitted only when the value really changes.
// - Dragging along the wheel (right, or up for a vertical wheel, raises the value) turns it: a drag
//   over the wheel's whole length moves the value across range / transmissionRatio, so a larger
//   ratio gives finer control.
// - With wrapsAround, turning past one end of the range continues from the other end.
// - Without it the value stops at the ends. With limitedDrag the travel past an end is dropped, so
//   the wheel turns back as soon as the pointer does; without it the pointer must first come back
//   to where the end was reached.
// - Each mouse-wheel notch moves the value by one single step: turning the mouse wheel away from
//   the user lowers the value, or raises it with mouseWheelRevert.
// - cogCount is the number of ridges around the whole wheel.
class QtwThumbWheel : public QAbstractSlider
{
    Q_OBJECT
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(double transmissionRatio READ transmissionRatio WRITE setTransmissionRatio)
    Q_PROPERTY(int cogCount READ cogCount WRITE setCogCount)
    Q_PROPERTY(bool limitedDrag READ isLimitedDrag WRITE setLimitedDrag)
    Q_PROPERTY(bool wrapsAround READ wrapsAround WRITE setWrapsAround)
    Q_PROPERTY(bool mouseWheelRevert READ mouseWheelRevert WRITE setMouseWheelRevert)

public:
    explicit QtwThumbWheel(QWidget* aParent = nullptr);
    QtwThumbWheel(int aMinValue, int aMaxValue, int aPageStep, int aValue, Qt::Orientation anOrientation,
                  QWidget* aParent = nullptr);

    int minValue() const { return minimum(); }
    void setMinValue(int aValue) { setMinimum(aValue); }
    int maxValue() const { return maximum(); }
    void setMaxValue(int aValue) { setMaximum(aValue); }
    double transmissionRatio() const { return theRatio; }
    // Ratios of zero or less are ignored: the wheel would not turn or would turn backwards.
    void setTransmissionRatio(double aRatio);
    int cogCount() const { return theCogCount; }
    // At least one cog.
    void setCogCount(int aCount);
    bool isLimitedDrag() const { return theLimitedDrag; }
    void setLimitedDrag(bool aLimited) { theLimitedDrag = aLimited; }
    bool wrapsAround() const { return theWrapsAround; }
    void setWrapsAround(bool aWraps) { theWrapsAround = aWraps; }
    bool mouseWheelRevert() const { return theWheelRevert; }
    void setMouseWheelRevert(bool aRevert) { theWheelRevert = aRevert; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void wheelEvent(QWheelEvent* anEvent) override;
    void paintEvent(QPaintEvent* anEvent) override;

private:
    // The wheel's length in pixels along its axis, and a position along it (growing with the value).
    int length() const;
    double along(const QPointF& aPos) const;
    // Value units per pixel of drag.
    double unitsPerPixel() const;
    // aValue brought into the range: wrapped or clamped.
    int fitted(qint64 aValue) const;

    double theRatio = 1.0;
    int theCogCount = 20;
    bool theLimitedDrag = true;
    bool theWrapsAround = false;
    bool theWheelRevert = false;
    bool theDragging = false;
    double theGrabPos = 0.0; // pointer position along the axis where the drag is anchored
    int theGrabValue = 0;    // the value at the anchor
    int theWheelRest = 0;    // mouse-wheel delta short of a whole notch
};
