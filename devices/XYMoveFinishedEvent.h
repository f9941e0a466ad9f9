#pragma once

#include <QEvent>

// Where a move of the stage ended, posted by the stand driver's thread to the XY device.
class XYMoveFinishedEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1202);

    XYMoveFinishedEvent(double aX, double aY) : QEvent(EventType), x(aX), y(aY) {}
    XYMoveFinishedEvent(const XYMoveFinishedEvent&) = default;
    XYMoveFinishedEvent& operator=(const XYMoveFinishedEvent&) = default;
    XYMoveFinishedEvent* clone() const override { return new XYMoveFinishedEvent(*this); }

    double x;
    double y;
};
