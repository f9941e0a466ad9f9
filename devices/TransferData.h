#pragma once

#include <QEvent>
#include <QtGlobal>

// A picture or frame on its way from a driver thread to the GUI thread, inside a
// TransferCompleteEvent or PreviewReadyEvent. The size tells what data points to:
//   0  a VnImage, made with new; the receiver takes it over and deletes it;
//   1  a QImage, made with new; a receiver may take it over (and then sets size to 0);
//   n  a byte buffer of n bytes, made with new[]; freed here.
// The destructor frees a QImage or a byte buffer that is still held, each the way it was
// made; it never touches a VnImage. A receiver that takes over a QImage or a buffer sets
// size to 0 (or data to null) first.
//
// Not copyable: two records holding one pointer would free it twice.
class TransferData
{
public:
    TransferData(unsigned char* aData, unsigned int aSize);
    TransferData(const TransferData&) = delete;
    TransferData& operator=(const TransferData&) = delete;
    virtual ~TransferData();

    unsigned char* data;
    unsigned int size;
};

// The event that carries a record across threads. With auto-delete the event deletes the record
// (and so what the record still holds). Not copyable, for the record's sake.
class TransferEvent : public QEvent
{
public:
    TransferEvent(const TransferEvent&) = delete;
    TransferEvent& operator=(const TransferEvent&) = delete;
    ~TransferEvent() override;

    TransferData* data() const { return theData; }
    bool isAutoDelete() const { return theAutoDelete; }

protected:
    TransferEvent(QEvent::Type aType, TransferData* aData, bool anAutoDelete);

private:
    bool theAutoDelete;
    TransferData* theData;
};
