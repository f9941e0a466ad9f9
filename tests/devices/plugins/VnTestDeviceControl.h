#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtPlugin>

// How tests steer the test-only driver plug-ins. The plug-ins' root objects and drivers provide
// these interfaces besides the driver interfaces; tests reach them with qobject_cast.

// The camera plug-in's root object.
class VnTestCameraPluginControl
{
public:
    virtual ~VnTestCameraPluginControl() = default;
    // One key per name; each create() hands out the next name in turn. An empty name makes
    // create refuse.
    virtual void setDriverNames(const QStringList& aNames) = 0;
    // The cameras (index = position) that drivers created from now on report.
    virtual void setCameraNames(const QStringList& aNames) = 0;
    // The drivers created so far that still exist.
    virtual QList<QObject*> drivers() const = 0;
};

// Each test camera driver. Cameras whose name starts with "Video" are video devices: their live
// frames are VnImages (size 0); the others are still cameras, whose live frames are QImages
// (size 1). Every frame is a 5 x 3 pure red picture.
class VnTestCameraControl
{
public:
    enum PictureKind
    {
        PictureImage,   // a VnImage (size 0)
        PictureEncoded, // PNG bytes
        PictureFails    // the camera fails after takePicture accepted the request
    };

    virtual ~VnTestCameraControl() = default;
    // A camera appears with the next free index; the driver emits signalPhotoDeviceConnected.
    virtual void plugCamera(const QString& aName) = 0;
    // The camera goes away; the driver emits signalPhotoDeviceDisconnected(anIndex).
    virtual void unplugCamera(int anIndex) = 0;
    // The driver's thread produces aCount live frames for the camera in live view and returns
    // how many it posted; frames are dropped while the receiver is busy, on hold or off.
    virtual int pumpFrames(int aCount) = 0;
    virtual void setPictureKind(PictureKind aKind) = 0;
    virtual int releaseCount() const = 0;
};

// The stand plug-in's root object.
class VnTestStandControl
{
public:
    virtual ~VnTestStandControl() = default;
    // The kinds the stand has, of "XY", "Filter", "Z", "Shutter"; all four by default.
    virtual void setAvailable(const QStringList& aKinds) = 0;
    // The creators called so far, in order.
    virtual QStringList creationOrder() const = 0;
    // The plug-in's keys; the director asks for one set of devices per key, so keys beyond the
    // first make devices of names already taken. One key by default.
    virtual void setKeys(const QStringList& aKeys) = 0;
    // Every device made so far in creation order; null once deleted.
    virtual QList<QPointer<QObject>> devices() const = 0;
};

#define VnTestCameraPluginControl_iid "com.Tavrel.test.CameraPluginControl/1.0"
#define VnTestCameraControl_iid "com.Tavrel.test.CameraControl/1.0"
#define VnTestStandControl_iid "com.Tavrel.test.StandControl/1.0"
Q_DECLARE_INTERFACE(VnTestCameraPluginControl, VnTestCameraPluginControl_iid)
Q_DECLARE_INTERFACE(VnTestCameraControl, VnTestCameraControl_iid)
Q_DECLARE_INTERFACE(VnTestStandControl, VnTestStandControl_iid)
