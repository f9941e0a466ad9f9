#pragma once

#include <QString>
#include <QStringList>
#include <QtPlugin>

class VnPhotoDeviceDriver;

// What the root object of a camera driver plug-in provides. The device director calls create
// once per key (the key itself is not passed) and takes ownership of every driver it gets with
// true; with false it skips that key and does not look at anError.
class VnPhotoDeviceDriverPluginInterface
{
public:
    virtual ~VnPhotoDeviceDriverPluginInterface() = default;

    virtual QStringList keys() = 0;
    virtual bool create(VnPhotoDeviceDriver*& aDriver, QString& anError) = 0;
};

#define VnPhotoDeviceDriverPluginInterface_iid "com.Tavrel.plugin.PhotoDeviceDriverPluginInterface/1.0"
Q_DECLARE_INTERFACE(VnPhotoDeviceDriverPluginInterface, VnPhotoDeviceDriverPluginInterface_iid)
