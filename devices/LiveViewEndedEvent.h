#pragma once

#include <QEvent>

// The end of a live view that the camera ended by itself (its stream broke), posted by a driver's
// thread to the live-view receiver after the last frame, so that the receiver returns to its
// stopped state. A live view switched off through setLiveVideo gets none.
class LiveViewEndedEvent : public QEvent
{
public:
    // One type for the whole process, whichever plug-in posts the event.
    static QEvent::Type eventType();

    LiveViewEndedEvent() : QEvent(eventType()) {}
    ~LiveViewEndedEvent() override;
};
