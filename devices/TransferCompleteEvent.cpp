#include "TransferCompleteEvent.h"

TransferCompleteEvent::TransferCompleteEvent(TransferData* aData, bool anAutoDelete)
    : QEvent(EventType), theAutoDelete(anAutoDelete), theData(aData)
{
}

TransferCompleteEvent::~TransferCompleteEvent()
{
    if (theAutoDelete)
        delete theData;
}
