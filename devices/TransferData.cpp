#include "TransferData.h"

#include "VnThreadHandOff.h"

#include <QImage>

TransferData::TransferData(unsigned char* aData, unsigned int aSize) : data(aData), size(aSize)
{
}

TransferData::~TransferData()
{
    if (!data || size == 0)
        return;
    if (size == 1)
        delete reinterpret_cast<QImage*>(data);
    else
        delete[] data;
}

TransferEvent::TransferEvent(QEvent::Type aType, TransferData* aData, bool anAutoDelete)
    : QEvent(aType), theAutoDelete(anAutoDelete), theData(aData)
{
}

TransferEvent::~TransferEvent()
{
    // Built on a driver thread: everything it carries was handed over with it.
    VnThreadHandOff::received(this);
    if (theAutoDelete)
        delete theData;
}
