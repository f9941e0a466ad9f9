#pragma once

#include <QEvent>

// The focus drive's position while it moves, posted by the stand driver's thread to the Z device.
class ZPositionEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1201);

    explicit ZPositionEvent(double aZ) : QEvent(EventType), z(aZ) {}
    ZPositionEvent(const ZPositionEvent&) = default;
    ZPositionEvent& operator=(const ZPositionEvent&) = default;
    ZPositionEvent* clone() const override { return new ZPositionEvent(*this); }

    double z;
};
