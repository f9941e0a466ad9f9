#pragma once

#include "VnPhotoDevice.h"
#include "VnVideoCompressor.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class VnFilterDevice;
class VnPhotoDeviceDriver;
class VnShutterDevice;
class VnVideoInputBackend;
class VnVideoPreview;
class VnXYDevice;
class VnZDevice;

// The device library's entry point, a GUI-thread singleton. Its construction loads the driver
// plug-ins ("*.so" in the "drivers" folder under the program folder, or the program folder
// itself when there is none): first the camera drivers, whose cameras become camera facades
// under unique display names, then the accessory drivers, whose XY stages, filter wheels,
// Z drives and shutters are kept by display name. It also lists the video compressors for AVI
// recording and owns the video-input preview.
//
// Display names: a camera is "<device name> (<driver name>)", the device name cut to 14
// characters and "..." when longer; a taken name gets "_1", "_2" ... An accessory is
// "<device name> (<driver name>)"; a second one of that name replaces the first in its map, and
// the first is deleted.
//
// Ownership: the director owns the drivers and camera facades. The accessory devices outlive it:
// the automation holds and drives them, so the director's end deletes none of them; they are
// children of the application object (when their driver gave them no parent), so they go at the
// end of the run.
class VnDeviceDirector : public QObject
{
    Q_OBJECT

public:
    // The director; the first call builds it, which loads every driver.
    static VnDeviceDirector* getInstance();
    // Deletes the director with its drivers and camera facades (not the accessory devices, which
    // go with the application object); the next getInstance loads everything again.
    static void release();
    // The folder taken as the program folder by the next construction; empty (the default)
    // means QCoreApplication::applicationDirPath(). Tests point it at their own drivers.
    static void setProgramFolder(const QString& aFolder);
    // Where the next construction's video preview finds its video-input devices: aFactory makes
    // the backend; empty (the default) means the system's V4L2 devices. Tests show synthetic
    // devices this way.
    static void setVideoInputBackend(std::function<std::unique_ptr<VnVideoInputBackend>()> aFactory);

    // The camera facade of a display name, null when there is none.
    VnPhotoDevice* getPhotoDevice(const QString& aName);
    // The display names in ascending order.
    QStringList getPhotoDeviceNameList();
    const QMap<QString, VnPhotoDevice*>& getPhotoDeviceMap() const { return thePhotoDevices; }
    const QMap<QString, VnXYDevice*>& getXYDeviceMap() const { return theXYDevices; }
    const QMap<QString, VnZDevice*>& getZDeviceMap() const { return theZDevices; }
    const QMap<QString, VnFilterDevice*>& getFilterDeviceMap() const { return theFilterDevices; }
    const QMap<QString, VnShutterDevice*>& getShutterDeviceMap() const { return theShutterDevices; }

    // The video compressors of the system by friendly name, listed afresh on every call.
    QMap<QString, VnVideoCompressor> getVideoCompressorList();

    // For every driver in turn: delete its camera facades and build them from a new enumeration.
    void refreshAllPhotoDevices();
    // The same for the first driver of that name; nothing when there is none.
    void refreshPhotoDevices(const QString& aDriverName);

    VnVideoPreview* getVideoPreview() { return theVideoPreview.get(); }

signals:
    void signalNewPhotoDeviceConnected();
    // anOldPointer names a deleted facade: listeners only compare it with pointers they hold.
    // aName is the camera's device name (not its display name). After a disconnect of an index
    // that none of the driver's facades had, both are null.
    void signalPhotoDeviceDisconnected(VnPhotoDevice* anOldPointer, const QString& aName);

protected:
    VnDeviceDirector();
    ~VnDeviceDirector() override;

    void installPhotoDeviceDrivers();
    void installAutoDevices();
    void createPhotoDevicesOfDriver(VnPhotoDeviceDriver* aDriver);
    void removePhotoDevicesOfDriver(VnPhotoDeviceDriver* aDriver);

protected slots:
    void slotPhotoDeviceConnected();
    void slotPhotoDeviceDisconnected(int anID);

private:
    // The plug-in files of both walks: absolute paths, sorted by name ignoring case.
    QStringList driverFiles() const;
    QString uniquePhotoDeviceName(const QString& aDeviceName, const QString& aDriverName) const;
    VnPhotoDeviceDriver* senderDriver() const;

    static VnDeviceDirector* theInstance;
    static QString theProgramFolder;
    static std::function<std::unique_ptr<VnVideoInputBackend>()> theVideoInputBackend;

    QList<VnPhotoDeviceDriver*> theDrivers; // owned
    QMap<QString, VnXYDevice*> theXYDevices;
    QMap<QString, VnFilterDevice*> theFilterDevices;
    QMap<QString, VnZDevice*> theZDevices;
    QMap<QString, VnShutterDevice*> theShutterDevices;
    QMap<QString, QList<VnPhotoDevice*>> theDevicesByDriver; // the facades, owned
    QMap<QString, VnPhotoDevice*> thePhotoDevices;
    QMap<QString, VnVideoCompressor> theVideoCompressors;
    std::unique_ptr<VnVideoPreview> theVideoPreview;
};
