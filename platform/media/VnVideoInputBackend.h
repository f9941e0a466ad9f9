#pragma once

#include "VnAppError.h"
#include "VnVideoInputStream.h"

#include <QList>
#include <QString>

#include <memory>

// Where video-input devices come from: the system's capture devices in the program, a
// synthetic device in tests. Used on the GUI thread only.
class VnVideoInputBackend
{
public:
    struct Device
    {
        QString name; // shown to the user
        QString id;   // what openDevice takes (for V4L2 the device file)
    };

    virtual ~VnVideoInputBackend() = default;

    // The devices present now, in the system's order.
    virtual QList<Device> listDevices() = 0;

    // Opens a device for reading; null with anErr filled when it cannot be opened.
    virtual std::unique_ptr<VnVideoInputStream> openDevice(const QString& anId, VnAppError& anErr) = 0;
};
