#pragma once

#include "VnPhotoDeviceDriverPluginInterface.h"

#include <QObject>

// The plug-in Ulvet: makes the Nikon DS-U2 and DS-L2 camera heads available to the device
// director through one driver, VnDs2Device, per request.
class VnDs2DriverPlugin : public QObject, public VnPhotoDeviceDriverPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnPhotoDeviceDriverPluginInterface_iid)
    Q_INTERFACES(VnPhotoDeviceDriverPluginInterface)

public:
    // "DSU2 Device Driver".
    QStringList keys() override;
    // A new driver, unless the camera controller could not be created (then it is deleted and
    // anError holds the text).
    bool create(VnPhotoDeviceDriver*& aDriver, QString& anError) override;
};
