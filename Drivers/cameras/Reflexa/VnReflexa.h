#pragma once

#include "VnPhotoDeviceDriverPluginInterface.h"

#include <QObject>

// The plug-in Reflexa: makes the Canon EOS reflex cameras available to the device director through
// one driver, VnCnEDDevice.
class VnReflexa : public QObject, public VnPhotoDeviceDriverPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnPhotoDeviceDriverPluginInterface_iid)
    Q_INTERFACES(VnPhotoDeviceDriverPluginInterface)

public:
    // "Canon EOS Camera Device Driver (ED)".
    QStringList keys() override;
    // A new driver, unless it reports an error from its construction (then it is deleted and
    // anError holds the text).
    bool create(VnPhotoDeviceDriver*& aDriver, QString& anError) override;
};
