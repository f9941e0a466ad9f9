#pragma once

#include "VnAutoDeviceDriverPluginInterface.h"

#include <QObject>

// The stand driver's plug-in: under its one key it offers the stand's XY stage, Z drive, shutters
// and excitation filter wheel. A device that cannot work (no stand object, accessory not mounted)
// is deleted at once and not offered; its reason stays in its error record, which has been logged.
class VnNTiDriverPlugin : public QObject, public VnAutoDeviceDriverPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnAutoDeviceDriverPluginInterface_iid)
    Q_INTERFACES(VnAutoDeviceDriverPluginInterface)

public:
    QStringList keys() override;
    bool createXYDevice(VnXYDevice*& aDevice, QString& anError) override;
    bool createZDevice(VnZDevice*& aDevice, QString& anError) override;
    bool createShutterDevice(VnShutterDevice*& aDevice, QString& anError) override;
    bool createFilterDevice(VnFilterDevice*& aDevice, QString& anError) override;
};
