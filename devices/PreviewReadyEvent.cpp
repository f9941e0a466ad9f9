#include "PreviewReadyEvent.h"

PreviewReadyEvent::PreviewReadyEvent(TransferData* aData, bool anAutoDelete)
    : QEvent(EventType), theAutoDelete(anAutoDelete), theData(aData)
{
}

PreviewReadyEvent::~PreviewReadyEvent()
{
    if (theAutoDelete)
        delete theData;
}
