/*
 * Shared accessors of every accessory device: its two names and its error state.
 */
#include "VnAutoDevice.h"

VnAutoDevice::VnAutoDevice() : QObject(nullptr)
{
}

const QString& VnAutoDevice::getDeviceName()
{
    return theDeviceName;
}

QString& VnAutoDevice::getDriverName()
{
    return theDriverName;
}

bool VnAutoDevice::isError()
{
    return theError.isError();
}
