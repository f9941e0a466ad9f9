#pragma once

#include "VnPhotoDeviceDriverPluginInterface.h"

#include <QObject>

// The plug-in Quorel: makes the DeltaPix cameras (the Invenio models) available to the device
// director through one driver, VnDPixDevice.
class VnQuorel : public QObject, public VnPhotoDeviceDriverPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnPhotoDeviceDriverPluginInterface_iid)
    Q_INTERFACES(VnPhotoDeviceDriverPluginInterface)

public:
    // "DeltaPix Device Driver".
    QStringList keys() override;
    // A new driver, unless it reports an error from its construction (then it is deleted and
    // anError holds the text).
    bool create(VnPhotoDeviceDriver*& aDriver, QString& anError) override;
};
