#pragma once

#include "EdsSdk.h"
#include "VnPhotoDeviceDriver.h"
#include "VnReleaseWait.h"
#include "VnViewClock.h"

#include <QEvent>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <condition_variable>
#include <memory>
#include <mutex>

class CnPreviewThread;
class CnTransferThread;
class VnAppError;

// The driver of Canon EOS reflex cameras through the EOS camera library ("Canon ED"). Every camera
// the library lists has a device index (its place in the list); one camera at a time is active,
// with an open session and the library's object and state handlers registered.
//
// Slots run on the GUI thread. The live-view thread shares the camera with the GUI thread: every
// camera call of the GUI thread while it runs is bracketed by holdPreview, which parks it. The
// library's handlers and the driver's threads reach the driver only through posted events.
class VnCnEDDevice : public VnPhotoDeviceDriver
{
    Q_OBJECT

public:
    static constexpr QEvent::Type TransferProgressEventType = QEvent::Type(1100);
    static constexpr QEvent::Type ReleasedDataEventType = QEvent::Type(1102);
    static constexpr QEvent::Type CameraDisconnectedEventType = QEvent::Type(1106);
    static constexpr QEvent::Type KeepAliveEventType = QEvent::Type(1107);
    static constexpr QEvent::Type CameraStateEventType = QEvent::Type(1303);
    // The longest wait for a released picture.
    static constexpr int ShutterTimeoutMs = 10000;

    explicit VnCnEDDevice(std::shared_ptr<VnViewClock> aClock = VnViewClock::createSystem());
    ~VnCnEDDevice() override;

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

    // --- Shared by the operations ------------------------------------------------------------------
    // The camera of a device index (null when it has none).
    EdsCameraRef cameraOf(int anIndex) const { return theCameras.value(anIndex, nullptr); }
    void makeDeviceError(VnAppError& anError, int anIndex, QString& aMessage, const QString& aWhere, int aCode);
    void readCameraSettings(const QString& aCameraName);
    void extendShutDownTimer();
    // Parks (true) or resumes (false) a running live-view thread around the GUI thread's camera
    // calls. Every hold returns once the thread is parked; the last resume lets it go on.
    void holdPreview(bool aHold);
    QList<QVariant> getPropertyRange(int anIndex, int aPropertyId, int* aKind);

    // The library's handlers, registered with the driver as context.
    static EdsError objectCallbackEvent(quint32 anEvent, EdsBaseRef anItem, void* aContext);
    static EdsError stateCallbackEvent(quint32 anEvent, quint32 aData, void* aContext);

    // --- For the live-view thread and tests ---------------------------------------------------------
    // The live-view lock and condition (standard types, so that the thread checker sees every
    // hand-over, the waits included).
    std::mutex& liveViewLock() { return theLiveViewLock; }
    std::condition_variable& liveViewCondition() { return theLiveViewCondition; }
    bool isPreviewProcessing() const { return previewIsProcessing.load(); }
    bool isPreviewRunning() const;
    bool isTransferRunning() const;
    int getActiveIndex() const { return theActiveIndex; }
    bool getLiveViewAF() const { return theLiveViewAF; }
    bool getTransferViaCard() const { return theTransferViaCard; }
    EdsError getLastResult() const { return theLastResult; }

protected:
    void customEvent(QEvent* anEvent) override;

private:
    // A property of the camera, read or written without parking live view (the caller parks it).
    EdsError readProperty(EdsCameraRef aCamera, quint32 aProperty, quint32& aValue) const;
    EdsError writeProperty(EdsCameraRef aCamera, quint32 aProperty, quint32 aValue) const;
    // readProperty and writeProperty with live view parked.
    bool getProperty(int anIndex, quint32 aProperty, quint32& aValue);
    bool setProperty(int anIndex, quint32 aProperty, quint32 aValue);
    // Ends live view: stops the thread, wakes it where it is parked and joins it.
    void stopPreview();
    void releaseCameras();
    void handleTransferComplete(QEvent* anEvent);

    std::shared_ptr<VnViewClock> theClock;
    EdsError theLastResult = 0;
    QMap<int, EdsCameraRef> theCameras; // one reference held each
    QMap<int, QString> theNames;
    int theActiveIndex = -1;
    EdsDirectoryItemRef thePendingItem = nullptr; // one reference held
    std::unique_ptr<CnTransferThread> theTransferThread;
    std::unique_ptr<CnPreviewThread> thePreviewThread;
    bool theLiveCapable = false;
    bool theIdle = true;
    int theCaptureError = 0;
    VnReleaseWait theReleaseWait;
    bool theLiveViewAF = false;
    bool theTransferViaCard = false;
    bool theDeleteAfterTransfer = false;
    int theInitialisations = 0; // library starts not yet matched by an end
    int theHoldDepth = 0;
    std::mutex theLiveViewLock;
    std::condition_variable theLiveViewCondition;
};
