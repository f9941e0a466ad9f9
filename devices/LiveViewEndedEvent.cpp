#include "LiveViewEndedEvent.h"

#include "VnThreadHandOff.h"

QEvent::Type LiveViewEndedEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

LiveViewEndedEvent::~LiveViewEndedEvent()
{
    // Built on a driver thread, handed over with the post.
    VnThreadHandOff::received(this);
}
