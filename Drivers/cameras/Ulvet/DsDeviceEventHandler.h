#pragma once

#include "U2Controller.h"

class VnDs2Device;

// The event sink of the open camera head: subscribed to the device's events for as long as it
// lives, it hands every frame event to the driver with the frame size it was told.
class DsDeviceEventHandler : public U2DeviceEvents
{
public:
    // Subscribes; isSubscribed tells whether the controller took the subscription.
    DsDeviceEventHandler(VnDs2Device* aDriver, U2DevicePtr aDevice);
    ~DsDeviceEventHandler() override;
    DsDeviceEventHandler(const DsDeviceEventHandler&) = delete;
    DsDeviceEventHandler& operator=(const DsDeviceEventHandler&) = delete;

    U2Status subscribeStatus() const { return theSubscribeStatus; }
    bool isSubscribed() const { return !u2Failed(theSubscribeStatus); }

    // The frame size of the head's resolution; 0 reads as 640 x 480.
    void setFrameSize(int aWidth, int aHeight)
    {
        theWidth = aWidth;
        theHeight = aHeight;
    }
    int getFrameWidth() const { return theWidth; }
    int getFrameHeight() const { return theHeight; }

    void onFrameReady(quint32 anArgument);
    void frameReady(quint32 anArgument) override { onFrameReady(anArgument); }

private:
    U2DevicePtr theDevice;
    int theWidth = 0;
    int theHeight = 0;
    VnDs2Device* theDriver;
    U2Status theSubscribeStatus = U2::Failed;
};
