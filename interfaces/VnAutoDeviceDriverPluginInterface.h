#pragma once

#include <QString>
#include <QStringList>
#include <QtPlugin>

class VnXYDevice;
class VnZDevice;
class VnShutterDevice;
class VnFilterDevice;

// What the root object of an accessory (microscope stand) driver plug-in provides. For every
// key the device director asks for the XY stage, the filter wheels, the Z drive and the
// shutters, in that order. A create operation returns false when the stand has no such device;
// with true, aDevice holds a new device that the caller owns.
class VnAutoDeviceDriverPluginInterface
{
public:
    virtual ~VnAutoDeviceDriverPluginInterface() = default;

    virtual QStringList keys() = 0;
    virtual bool createXYDevice(VnXYDevice*& aDevice, QString& anError) = 0;
    virtual bool createZDevice(VnZDevice*& aDevice, QString& anError) = 0;
    virtual bool createShutterDevice(VnShutterDevice*& aDevice, QString& anError) = 0;
    virtual bool createFilterDevice(VnFilterDevice*& aDevice, QString& anError) = 0;
};

#define VnAutoDeviceDriverPluginInterface_iid "com.Tavrel.plugin.AutoDeviceDriverPluginInterface/1.0"
Q_DECLARE_INTERFACE(VnAutoDeviceDriverPluginInterface, VnAutoDeviceDriverPluginInterface_iid)
