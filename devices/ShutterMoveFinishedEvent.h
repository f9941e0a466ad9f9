#pragma once

#include <QEvent>

// A shutter has finished opening (open) or closing, posted by the stand driver's thread to the shutter device.
class ShutterMoveFinishedEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1205);

    ShutterMoveFinishedEvent(int aShutter, bool anOpen) : QEvent(EventType), open(anOpen), shutter(aShutter) {}
    ShutterMoveFinishedEvent(const ShutterMoveFinishedEvent&) = default;
    ShutterMoveFinishedEvent& operator=(const ShutterMoveFinishedEvent&) = default;
    ShutterMoveFinishedEvent* clone() const override { return new ShutterMoveFinishedEvent(*this); }

    bool open;
    int shutter;
};
