/*
 * Root object of the test camera plug-in, offering the driver plug-in interface to the loader and
 * the test control interface to the tests. By default it has one driver name and passes the two
 * camera names to each driver it makes; the tests can replace either list, and a new driver-name
 * list restarts the rotation at its first name.
 */
#pragma once

#include "VnPhotoDeviceDriverPluginInterface.h"
#include "VnTestDeviceControl.h"

#include <QObject>
#include <QPointer>

// The root object of the test camera plug-in.
class VnTestCameraPlugin : public QObject, public VnPhotoDeviceDriverPluginInterface, public VnTestCameraPluginControl
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnPhotoDeviceDriverPluginInterface_iid)
    Q_INTERFACES(VnPhotoDeviceDriverPluginInterface VnTestCameraPluginControl)

public:
    QStringList keys() override;
    bool create(VnPhotoDeviceDriver*& aDriver, QString& anError) override;

    void setDriverNames(const QStringList& aNames) override;
    void setCameraNames(const QStringList& aNames) override { theCameraNames = aNames; }
    QList<QObject*> drivers() const override;

private:
    QStringList theDriverNames{QStringLiteral("TestCam")};
    QStringList theCameraNames{QStringLiteral("Still Cam"), QStringLiteral("Video Cam")};
    int theNextName = 0;
    QList<QPointer<QObject>> theDrivers;
};
