#pragma once

#include "TransferData.h"

// A finished picture, posted by a camera driver to itself; its event handler emits
// signalPhotoDeviceTransferComplete with the record's data and size on the GUI thread.
class TransferCompleteEvent : public TransferEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1101);

    // aData may be null: a picture request that failed is still answered, with no data.
    TransferCompleteEvent(TransferData* aData, bool anAutoDelete) : TransferEvent(EventType, aData, anAutoDelete) {}
};
