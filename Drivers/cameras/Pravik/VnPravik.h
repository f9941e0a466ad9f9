#pragma once

#include "VnPhotoDeviceDriverPluginInterface.h"

#include <QObject>

// The plug-in Pravik: makes the Jenoptik ProgRes cameras available to the device director through
// one driver, VnProgresDevice.
class VnPravik : public QObject, public VnPhotoDeviceDriverPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnPhotoDeviceDriverPluginInterface_iid)
    Q_INTERFACES(VnPhotoDeviceDriverPluginInterface)

public:
    // "Jenoptik ProGres Device Driver".
    QStringList keys() override;
    // The driver, unless it reports an error from its construction (then it is deleted and
    // anError holds the text).
    bool create(VnPhotoDeviceDriver*& aDriver, QString& anError) override;
};
