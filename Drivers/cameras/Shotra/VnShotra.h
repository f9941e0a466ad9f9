#pragma once

#include "VnPhotoDeviceDriverPluginInterface.h"

#include <QObject>

// The plug-in Shotra: makes the Canon PS compact cameras that the camera library PRSDK
// remote-controls available to the device director through one driver, VnCnPSDevice.
class VnShotra : public QObject, public VnPhotoDeviceDriverPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnPhotoDeviceDriverPluginInterface_iid)
    Q_INTERFACES(VnPhotoDeviceDriverPluginInterface)

public:
    // "Canon Digital Camera Device Driver (PSR)".
    QStringList keys() override;
    // A new driver, unless it reports an error (then it is deleted and anError holds the text).
    bool create(VnPhotoDeviceDriver*& aDriver, QString& anError) override;
};
