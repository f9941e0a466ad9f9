#pragma once

#include "NkReplies.h"
#include "VnPhotoDeviceDriver.h"
#include "VnPtpService.h"

#include <QEvent>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <atomic>
#include <map>
#include <memory>

class NkPreviewThread;
class NkTransferThread;
class VnAppError;

// The clock of the driver's waits (the picture's wait for its event, the device-ready wait before
// live view) and of the pauses between polls. Used from the GUI thread and the live-view thread.
class VnNkClock
{
public:
    virtual ~VnNkClock() = default;
    virtual qint64 nowMs() const = 0;
    // Waits aMs, or less when *aCancel is set meanwhile.
    virtual void pause(int aMs, const std::atomic<bool>* aCancel = nullptr) = 0;
    // Real time.
    static std::shared_ptr<VnNkClock> createSystem();
};

// Hears the acquisition service's device events on the service's thread and hands connect and
// disconnect on to the driver object as posted events; every other event is ignored.
class VnNkEventCallback
{
public:
    explicit VnNkEventCallback(QObject* aDriver) : theDriver(aDriver) {}
    void imageEventCallback(VnPtpEvent anEvent, const QString& aDeviceId);

private:
    QObject* theDriver; // not owned; every subscription is revoked before it goes
};

// The driver of Nikon compact cameras reached through the PTP acquisition service ("Nikon PTP").
// The service finds the cameras and tells when they come and go; every camera operation is a PTP
// operation the driver sends itself through a device's channel. Each accepted camera has a device
// index (0, 1, ... in the order of the last enumeration).
//
// Slots run on the GUI thread. The live-view and transfer threads use channels of their own,
// obtained through sessions they open themselves, and reach the driver and the live-view receiver
// only through posted events.
class VnNkDevice : public VnPhotoDeviceDriver
{
    Q_OBJECT

public:
    static constexpr QEvent::Type TransferProgressEventType = QEvent::Type(1100);
    static constexpr QEvent::Type CameraConnectedEventType = QEvent::Type(1105);
    static constexpr QEvent::Type CameraDisconnectedEventType = QEvent::Type(1106);
    // The longest wait for a picture's event and for a camera that answers busy.
    static constexpr int EventWaitMs = 3000;
    // The pause between two polls of the camera, and after a failed live-view request.
    static constexpr int PollPauseMs = 20;
    static constexpr int FailurePauseMs = 100;
    // Pictures larger than this are no picture of a compact camera: the download refuses them.
    static constexpr quint32 MaxObjectSize = 256u * 1024u * 1024u;

    explicit VnNkDevice(std::shared_ptr<VnNkClock> aClock = VnNkClock::createSystem());
    ~VnNkDevice() override;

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
    bool takePicture(int anIndex, bool aStore) override;
    bool setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget* aCanvas) override;
    bool holdLiveVideo(int anIndex, bool aHold) override;
    bool switchLCD(int anIndex, bool on) override;
    bool switchVideo(int anIndex, bool on) override;
    bool isLCDOn(int anIndex) override;
    bool isError(QString& aText) override;

    // --- The PTP command channel ----------------------------------------------------------------
    // One PTP operation: aParamCount parameters (at most five), a data phase written from aDataOut
    // (aDataOutSize bytes) or read into aDataIn (at most *aDataInSize bytes; on return the bytes
    // delivered). True when the escape went through and, for an operation that reads data, data
    // arrived; the PTP response code (0 when none came) goes to *aResponseCode.
    static bool callWiaExtendedCommand(VnPtpChannel* anExtras, quint16 anOpCode, void* aDataIn, int* aDataInSize,
                                       const void* aDataOut, int aDataOutSize, const quint32* aParams, int aParamCount,
                                       quint32* aResponseCode);
    static bool getDevicePropValue(VnPtpChannel* anExtras, quint16 aPropCode, void* aBuffer, int aSize);
    static bool setDevicePropValue(VnPtpChannel* anExtras, quint16 aPropCode, const void* aValue, int aSize);
    // The description of a property, at most 2048 bytes; aSize gets the bytes delivered.
    bool getDevicePropDesc(int anIndex, quint16 aPropCode, uchar* aBuffer, int* aSize = nullptr);
    // The camera's pending events; aCount is clamped to 30 and to the entries delivered.
    bool getCameraEvents(int anIndex, NkReplies::CameraEvent* aList, int& aCount);

    // --- Lookups and records shared by the operations --------------------------------------------
    std::shared_ptr<VnPtpDevice> getWiaDeviceItem(int anIndex);
    std::shared_ptr<VnPtpChannel> getWiaDeviceItemExtras(int anIndex);
    void makeDeviceError(VnAppError& anError, int anIndex, QString& aMessage, const QString& aWhere, int aCode);

    // --- Settings and properties -----------------------------------------------------------------
    void readCameraSettings(const QString& aCameraName);
    bool hasNikonExtensions(VnPtpChannel* anExtras);
    QList<QVariant> getPropertyRange(int anIndex, int aPropCode, int& aFormType);
    int getModuleType() const { return theModuleType; }
    bool isPreviewProcessing() const { return previewIsProcessing.load(); }
    VnNkClock& clock() const { return *theClock; }
    qint32 getStatus() const { return theStatus; }
    // The running download, if any (tests wait for it).
    bool isTransferRunning() const;
    bool isPreviewRunning() const;

protected:
    void customEvent(QEvent* anEvent) override;

private:
    void initWia();
    // The lookup of a camera's object: null, with the record, when the index has none.
    template <class Object>
    std::shared_ptr<Object> lookUp(const QMap<int, std::shared_ptr<Object>>& aMap, int anIndex, const char* aWhere);
    // The first focal length that is not below aTarget, else the first of the list.
    quint32 nearestFocalLength(quint32 aTarget) const;
    bool ensureZoomRange(int anIndex);
    template <class Thread> void stopThread(Thread* aThread, quint32& aCookie);
    void stopPreviewThread();
    void stopTransferThread();
    void listCapabilities(VnPtpDevice& aRoot);
    // The simple properties: the flag, the lookups, one value of aWidth bytes.
    bool setSimple(bool aFlag, int anIndex, quint16 aCode, int aValue, int aWidth);
    int getSimple(bool aFlag, int anIndex, quint16 aCode, int aWidth, int aFailure);
    QMap<QString, int> valueList(bool aFlag, int anIndex, quint16 aCode, const QMap<int, QString>& aLabels);

    std::shared_ptr<VnNkClock> theClock;
    qint32 theStatus = 0;
    QMap<int, QString> theErrorTexts;
    QMap<int, std::shared_ptr<VnPtpDevice>> theRootItems;
    QMap<int, std::shared_ptr<VnPtpChannel>> theExtras;
    QMap<int, QString> theDeviceIds;
    QMap<int, QString> theDeviceNames;
    // One subscription per accepted camera, revoked when the cameras are released, and one for the
    // arrival of any camera, revoked before the driver goes.
    std::map<int, std::unique_ptr<VnPtpSubscription>> theSubscriptions;
    std::unique_ptr<VnPtpSubscription> theArrivals;
    QMap<int, QString> theResolutionTexts;
    QMap<QString, int> theResolutionCodes;
    QList<quint32> theFocalLengths;
    std::unique_ptr<VnPtpDeviceManager> theDeviceManager;
    std::unique_ptr<VnPtpSession> theInterfaceTable; // the GUI thread's session
    std::unique_ptr<VnNkEventCallback> theEventCallback;
    std::unique_ptr<NkPreviewThread> thePreviewThread;
    std::unique_ptr<NkTransferThread> theTransferThread;
    quint32 thePreviewCookie = 0;
    quint32 theTransferCookie = 0;
    quint32 theShortestFocalLength = 0;
    quint32 theLongestFocalLength = 0;
    bool CanFlash = true, CanFocus = true, CanQuality = true, CanRes = true, CanIso = true, CanZoom = true,
         CanBattery = true, CanLive = true, CanSdramCap = true, CanVideo = true, CanLcd = true;
    bool InitShot = false;
    bool BandTransfer = true;
    std::atomic<int> theModuleType{1};
};
