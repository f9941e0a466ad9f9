#include "PreviewReadyEvent.h"

#include "VnThreadHandOff.h"

PreviewReadyEvent::PreviewReadyEvent(TransferData* aData, bool anAutoDelete)
    : QEvent(EventType), theAutoDelete(anAutoDelete), theData(aData)
{
}

PreviewReadyEvent::~PreviewReadyEvent()
{
    // Built on a driver thread: everything it carries was handed over with it.
    VnThreadHandOff::received(this);
    if (theAutoDelete)
        delete theData;
}
