#include "TransferCompleteEvent.h"

#include "VnThreadHandOff.h"

TransferCompleteEvent::TransferCompleteEvent(TransferData* aData, bool anAutoDelete)
    : QEvent(EventType), theAutoDelete(anAutoDelete), theData(aData)
{
}

TransferCompleteEvent::~TransferCompleteEvent()
{
    // Built on a driver thread: everything it carries was handed over with it.
    VnThreadHandOff::received(this);
    if (theAutoDelete)
        delete theData;
}
