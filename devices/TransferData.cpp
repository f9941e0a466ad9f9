#include "TransferData.h"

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
