#pragma once

#include "Prsdk.h"
#include "VnPhotoDeviceDriver.h"
#include "VnReleaseWait.h"
#include "VnViewClock.h"

#include <QEvent>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

class CnTransferThread;
class VnAppError;

// The driver of Canon PS compact cameras remote-controlled through the camera library PRSDK
// ("Canon PS"). Every camera the library lists has the device index of its place in the list (a
// camera whose name cannot be read leaves a gap). Each enumeration starts the library and each
// release finishes it.
//
// Slots run on the GUI thread. The library's event and viewfinder callbacks run on its threads and
// the download on the transfer thread; they reach the driver and the live-view receiver only
// through posted events.
class VnCnPSDevice : public VnPhotoDeviceDriver
{
    Q_OBJECT

public:
    static constexpr QEvent::Type TransferProgressEventType = QEvent::Type(1100);
    static constexpr QEvent::Type ReleasedDataEventType = QEvent::Type(1102);
    static constexpr QEvent::Type CameraDisconnectedEventType = QEvent::Type(1106);
    static constexpr QEvent::Type ReleaseErrorEventType = QEvent::Type(1203);
    // How long a release waits for the camera to announce its picture.
    static constexpr int ReleaseTimeoutMs = 10000;
    // A viewfinder frame larger than this is no frame of a compact camera and is dropped.
    static constexpr quint32 MaxFrameSize = 16u * 1024u * 1024u;

    // aClock: the source of the release time-out.
    explicit VnCnPSDevice(std::shared_ptr<VnViewClock> aClock = VnViewClock::createSystem());
    ~VnCnPSDevice() override;

    QMap<QString, int> enumeratePhotoDevices() override;
    void releasePhotoDevices() override;
    bool activateDevice(int anIndex, bool on) override;
    int getDevicePossibilities(int anIndex) override;
    bool setFlashMode(int anIndex, int aMode) override;
    int getFlashMode(int anIndex) override;
    bool setFocusMode(int anIndex, int aMode) override;
    int getFocusMode(int anIndex) override;
    bool setISO(int anIndex, int anIso) override;
    int getISO(int anIndex) override;
    bool setQualityMode(int anIndex, int aMode) override;
    int getQualityMode(int anIndex) override;
    int getBatteryStatus(int anIndex) override;
    bool setZoom(int anIndex, int aZoom) override;
    int getZoom(int anIndex) override;
    int getZoomRange(int anIndex) override;
    bool setResolution(int anIndex, int aCode) override;
    int getResolution(int anIndex) override;
    QMap<QString, int> getResolutionTypes(int anIndex) override;
    QMap<QString, int> getFlashModes(int anIndex) override;
    QMap<QString, int> getFocusModes(int anIndex) override;
    QMap<QString, int> getISOValues(int anIndex) override;
    QMap<QString, int> getQualityModes(int anIndex) override;
    bool takePicture(int anIndex, bool aStoreOnCard) override;
    bool setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget* aCanvas) override;
    bool holdLiveVideo(int anIndex, bool aHold) override;
    bool switchLCD(int anIndex, bool on) override;
    bool switchVideo(int anIndex, bool on) override;
    bool isLCDOn(int anIndex) override;
    bool isError(QString& aText) override;

    void makeDeviceError(VnAppError& anError, int anIndex, QString& aMessage, const QString& aWhere, int aCode);
    void readCameraSettings(const QString& aCameraName);
    // The decoded description of a property: aKind 1 a range, 0 an enumeration, -1 a description
    // that could not be read.
    QList<QVariant> getPropertyRange(int anIndex, quint16 aCode, int* aKind);

    // The library's callbacks.
    static PrResult cameraEventCallback(PrCameraHandle aCamera, void* aContext, const void* anEventData);
    static PrResult viewFinderCallback(PrCameraHandle aCamera, void* aContext, quint32 aSize, const void* aData);
    static PrResult idleViewFinderCallback(PrCameraHandle aCamera, void* aContext, quint32 aSize, const void* aData);

    // What the tests look at.
    double getZoomFactor() const { return theZoomFactor; }
    double getZoomStep() const { return theZoomStep; }
    bool isPreviewProcessing() const { return previewIsProcessing.load(); }

protected:
    void customEvent(QEvent* anEvent) override;

private:
    // What the viewfinder callback is handed.
    struct ViewFinderContext
    {
        QObject* receiver = nullptr;
        VnCnPSDevice* driver = nullptr;
    };

    // The camera of a device index, or 0 when it has none.
    PrCameraHandle camera(int anIndex) const { return theHandles.value(anIndex, 0); }
    // Records a failure of the library for a camera; false, for the caller to answer.
    bool fail(int anIndex, const QString& aMessage, const QString& aWhere, int aCode);
    // A camera that took no index: its callback cleared, disconnected when asked, destroyed.
    static void dropCamera(PrCameraHandle aCamera, bool aDisconnect);
    // The camera monitor or video output: aValue 1 monitor, 2 video, 3 off.
    bool switchOutput(int anIndex, quint8 aValue, const QString& aStartFailure, const QString& aStartWhere);
    // The simple properties: one value of aWidth bytes.
    int getSimple(int anIndex, quint16 aCode, int aWidth);
    bool setSimple(int anIndex, quint16 aCode, int aValue, int aWidth);
    QMap<QString, int> valueList(int anIndex, quint16 aCode, const QMap<int, QString>& aNames);

    PrResult theLastResult = 0;
    QMap<int, PrCameraHandle> theHandles;
    QMap<int, QString> theNames;
    std::unique_ptr<CnTransferThread> theTransferThread;
    PrObjectHandle theReleasedObject = 0;
    bool theZoomCapable = false;
    bool theLiveCapable = false;
    bool theLCDOn = false;
    bool theViewFinderRunning = false;
    double theZoomFactor = 3.0;
    double theZoomStep = 1.0;
    ViewFinderContext theViewFinderContext;
    // The release's wait: released, release error and timed out are its outcomes.
    VnReleaseWait theReleaseWait;
};
