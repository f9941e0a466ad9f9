#pragma once

#include <QEvent>

// The stage's position while it moves, posted by the stand driver's thread to the XY device.
class XYPositionEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1200);

    XYPositionEvent(double aX, double aY) : QEvent(EventType), x(aX), y(aY) {}
    XYPositionEvent(const XYPositionEvent&) = default;
    XYPositionEvent& operator=(const XYPositionEvent&) = default;
    XYPositionEvent* clone() const override { return new XYPositionEvent(*this); }

    double x;
    double y;
};
