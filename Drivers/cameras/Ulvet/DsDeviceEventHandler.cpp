/*
 * Subscribes the sink to the device when built, unsubscribes only if that subscription succeeded,
 * and passes every frame event to the driver with the stored frame size, or 640 x 480 where none
 * is set.
 */
#include "DsDeviceEventHandler.h"

#include "VnDs2Device.h"

DsDeviceEventHandler::DsDeviceEventHandler(VnDs2Device* aDriver, U2DevicePtr aDevice)
    : theDevice(std::move(aDevice)), theDriver(aDriver)
{
    if (theDevice)
        theSubscribeStatus = theDevice->subscribe(this);
}

DsDeviceEventHandler::~DsDeviceEventHandler()
{
    if (theDevice && isSubscribed())
        theDevice->unsubscribe(this);
}

void DsDeviceEventHandler::onFrameReady(quint32)
{
    theDriver->frameReady(theDevice, theWidth > 0 ? theWidth : 640, theHeight > 0 ? theHeight : 480);
}
