#pragma once

#include "TransferData.h"

#include <QEvent>

// A finished picture, posted by a camera driver to itself; its event handler emits
// signalPhotoDeviceTransferComplete with the record's data and size on the GUI thread.
// With auto-delete the event deletes the record (and so what the record still holds).
class TransferCompleteEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(1101);

    // aData may be null: a picture request that failed is still answered, with no data.
    TransferCompleteEvent(TransferData* aData, bool anAutoDelete);
    TransferCompleteEvent(const TransferCompleteEvent&) = delete;
    TransferCompleteEvent& operator=(const TransferCompleteEvent&) = delete;
    ~TransferCompleteEvent() override;

    TransferData* data() const { return theData; }
    bool isAutoDelete() const { return theAutoDelete; }

private:
    bool theAutoDelete;
    TransferData* theData;
};
