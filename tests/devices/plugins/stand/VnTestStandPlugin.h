#pragma once

#include "VnAutoDeviceDriverPluginInterface.h"
#include "VnTestDeviceControl.h"

#include <QObject>

// The root object of the test stand plug-in: an XY stage, a filter wheel, a Z drive and a
// shutter set of the driver "TestStand", whose moves run on threads of their own.
class VnTestStandPlugin : public QObject, public VnAutoDeviceDriverPluginInterface, public VnTestStandControl
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnAutoDeviceDriverPluginInterface_iid)
    Q_INTERFACES(VnAutoDeviceDriverPluginInterface VnTestStandControl)

public:
    QStringList keys() override { return theKeys; }
    bool createXYDevice(VnXYDevice*& aDevice, QString& anError) override;
    bool createZDevice(VnZDevice*& aDevice, QString& anError) override;
    bool createShutterDevice(VnShutterDevice*& aDevice, QString& anError) override;
    bool createFilterDevice(VnFilterDevice*& aDevice, QString& anError) override;

    void setAvailable(const QStringList& aKinds) override { theAvailable = aKinds; }
    QStringList creationOrder() const override { return theOrder; }
    void setKeys(const QStringList& aKeys) override { theKeys = aKeys; }
    QList<QPointer<QObject>> devices() const override { return theDevices; }
    void setShutterCount(int aCount) override;
    void setRefusesMoves(bool aRefuses) override;
    QStringList takeMoves() override;

private:
    // Notes the creator call; makes a Made when the stand has aKind.
    template <typename Made, typename Device> bool create(const QString& aKind, Device*& aDevice);

    QStringList theAvailable{QStringLiteral("XY"), QStringLiteral("Filter"), QStringLiteral("Z"),
                             QStringLiteral("Shutter")};
    QStringList theOrder;
    QStringList theKeys{QStringLiteral("TestStand")};
    QList<QPointer<QObject>> theDevices;
};
