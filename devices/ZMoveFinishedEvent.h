#pragma once

#include <QEvent>

// Where a move of the focus drive ended, posted by the stand driver's thread to the Z device.
class ZMoveFinishedEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1203);

    explicit ZMoveFinishedEvent(double aZ) : QEvent(EventType), z(aZ) {}
    ZMoveFinishedEvent(const ZMoveFinishedEvent&) = default;
    ZMoveFinishedEvent& operator=(const ZMoveFinishedEvent&) = default;
    ZMoveFinishedEvent* clone() const override { return new ZMoveFinishedEvent(*this); }

    double z;
};
