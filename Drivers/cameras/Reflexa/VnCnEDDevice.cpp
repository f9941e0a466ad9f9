#include "VnCnEDDevice.h"

#include "CnEDThreads.h"
#include "CnEDValues.h"
#include "TransferCompleteEvent.h"
#include "VnAppError.h"
#include "VnCameraSettingsFile.h"
#include "VnMicroscopeCameraDriver.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaMethod>

#include <chrono>
#include <thread>

namespace {

const QString CN_ED_MODULE = QStringLiteral("Canon ED camera driver");

QString cnEdTr(const char* aText)
{
    return QCoreApplication::translate("VnCnEDDevice", aText);
}

// A picture item announced by the camera, on its way from the library's thread to the driver. It
// carries one reference of the item, given back here unless the driver takes it.
class CnItemEvent : public QEvent
{
public:
    explicit CnItemEvent(EdsDirectoryItemRef anItem) : QEvent(VnCnEDDevice::ReleasedDataEventType), theItem(anItem) {}
    ~CnItemEvent() override
    {
        if (theItem)
            EdsRelease(theItem);
    }
    CnItemEvent(const CnItemEvent&) = delete;
    CnItemEvent& operator=(const CnItemEvent&) = delete;
    EdsDirectoryItemRef take()
    {
        EdsDirectoryItemRef item = theItem;
        theItem = nullptr;
        return item;
    }

private:
    EdsDirectoryItemRef theItem;
};

class CnValueEvent : public QEvent
{
public:
    CnValueEvent(QEvent::Type aType, int aValue) : QEvent(aType), theValue(aValue) {}
    int value() const { return theValue; }

private:
    int theValue;
};

// "0" or anything that is no decimal number is off; every other number is on.
bool cnEdFlag(const QString& aText)
{
    bool ok = false;
    const int value = aText.toInt(&ok, 10);
    return ok && value != 0;
}

} // namespace

VnCnEDDevice::VnCnEDDevice(std::shared_ptr<VnViewClock> aClock)
    : theClock(std::move(aClock)), theReleaseWait(theClock, ShutterTimeoutMs)
{
    driverName = QStringLiteral("Canon ED");
}

VnCnEDDevice::~VnCnEDDevice()
{
    // Threads are joined, never left running: the download ends by itself, live view when told.
    theTransferThread.reset();
    stopPreview();
    thePreviewThread.reset();
    if (thePendingItem)
        EdsRelease(thePendingItem);
    thePendingItem = nullptr;
    releaseCameras();
    // A library this driver started and never ended is ended with it.
    while (theInitialisations > 0 && EdsTerminateSDK() == EdsResult::Ok)
        --theInitialisations;
}

// --- Cameras ------------------------------------------------------------------------------------------

QMap<QString, int> VnCnEDDevice::enumeratePhotoDevices()
{
    const QString where = QStringLiteral("enumeratePhotoDevices()");
    QMap<QString, int> result;
    VnAppError error;
    QString message;
    auto fail = [&](const QString& aText) {
        message = aText;
        makeDeviceError(error, 0, message, where, int(theLastResult));
    };
    // References of an earlier enumeration that was not released are given back first.
    releaseCameras();
    theLastResult = EdsInitializeSDK();
    if (theLastResult != EdsResult::Ok) {
        fail(QStringLiteral("EdsInitializeSDK failed."));
        return result;
    }
    ++theInitialisations;
    EdsCameraListRef list = nullptr;
    theLastResult = EdsGetCameraList(&list);
    if (theLastResult != EdsResult::Ok) {
        fail(QStringLiteral("EdsGetCameraList failed."));
        return result;
    }
    quint32 count = 0;
    theLastResult = EdsGetChildCount(list, &count);
    if (theLastResult != EdsResult::Ok || count == 0) {
        fail(QStringLiteral("EdsGetChildCount failed. Number of cameras connected: ") + QString::number(count));
        EdsRelease(list);
        return result;
    }
    for (quint32 i = 0; i < count; ++i) {
        EdsCameraRef camera = nullptr;
        theLastResult = EdsGetChildAtIndex(list, qint32(i), &camera);
        if (theLastResult != EdsResult::Ok) {
            fail(QStringLiteral("EdsGetChildAtIndex failed with index: ") + QString::number(i));
            break;
        }
        EdsDeviceInfo info{};
        theLastResult = EdsGetDeviceInfo(camera, &info);
        if (theLastResult != EdsResult::Ok) {
            fail(QStringLiteral("EdsGetDeviceInfo failed with device ") + QString::number(i));
            EdsRelease(camera);
            break;
        }
        const QString name = CnEDValues::deviceDescription(info);
        if (name.isEmpty()) {
            fail(QStringLiteral("Retrieving name failed with device ") + QString::number(i));
            EdsRelease(camera);
            continue;
        }
        theCameras.insert(int(i), camera);
        theNames.insert(int(i), name);
        result.insert(name, int(i)); // a later camera of the same name wins
    }
    // The list is given back on every way out, the cameras listed before a failure are kept.
    EdsRelease(list);
    return result;
}

void VnCnEDDevice::releaseCameras()
{
    // Nothing may use a camera whose reference goes.
    stopPreview();
    theTransferThread.reset();
    for (auto it = theCameras.constBegin(); it != theCameras.constEnd(); ++it)
        EdsRelease(it.value());
    theCameras.clear();
    theNames.clear();
}

void VnCnEDDevice::releasePhotoDevices()
{
    releaseCameras();
    // Ending the library closes every session: no camera is active any more.
    theActiveIndex = -1;
    theLiveCapable = false;
    theLastResult = EdsTerminateSDK();
    if (theLastResult != EdsResult::Ok) {
        VnAppError error;
        QString message = QStringLiteral("EdsTerminateSDK failed.");
        makeDeviceError(error, 0, message, QStringLiteral("releasePhotoDevices()"), int(theLastResult));
    } else if (theInitialisations > 0) {
        --theInitialisations;
    }
}

bool VnCnEDDevice::activateDevice(int anIndex, bool on)
{
    EdsCameraRef camera = cameraOf(anIndex);
    if (!camera)
        return false;
    const QString where = QStringLiteral("activateDevice()");
    auto failed = [&](const char* aText) {
        VnAppError error;
        QString message = QLatin1String(aText);
        makeDeviceError(error, anIndex, message, where, int(theLastResult));
        return false;
    };
    if (on) {
        // One session at a time: the camera open so far is closed first, or its events would be
        // taken for the new one's.
        if (theActiveIndex >= 0 && theActiveIndex != anIndex && !activateDevice(theActiveIndex, false))
            return false;
        theLastResult = EdsSetObjectEventHandler(camera, EdsEvent::AllObjectEvents, objectCallbackEvent, this);
        if (theLastResult != EdsResult::Ok)
            return failed("EdsSetObjectEventHandler failed.");
        theLastResult = EdsSetCameraStateEventHandler(camera, EdsEvent::AllStateEvents, stateCallbackEvent, this);
        if (theLastResult != EdsResult::Ok)
            return failed("EdsSetCameraStateEventHandler failed.");
        theLastResult = EdsOpenSession(camera);
        if (theLastResult != EdsResult::Ok)
            return failed("EdsOpenSession failed.");
        theActiveIndex = anIndex;
        theLiveCapable = true;
        readCameraSettings(theNames.value(anIndex));
        theIdle = true;
        return true;
    }
    stopPreview();
    theLastResult = EdsSetObjectEventHandler(camera, EdsEvent::AllObjectEvents, nullptr, this);
    if (theLastResult != EdsResult::Ok)
        return failed("EdsSetObjectEventHandler (unregister callback) failed.");
    theLastResult = EdsSetCameraStateEventHandler(camera, EdsEvent::AllStateEvents, nullptr, this);
    if (theLastResult != EdsResult::Ok)
        return failed("EdsSetCameraStateEventHandler (unregister callback) failed.");
    theLastResult = EdsCloseSession(camera);
    if (theLastResult != EdsResult::Ok)
        return failed("EdsCloseSession failed.");
    theActiveIndex = -1;
    return true;
}

void VnCnEDDevice::readCameraSettings(const QString& aCameraName)
{
    VnCameraSettingsTexts texts;
    texts.domError = cnEdTr("Cannot read 'ScCameras.ini' file. DOM error in line ");
    const VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), QStringLiteral("Canon"), texts);
    const VnSettingsAttributes table = {{QStringLiteral("LiveViewAF"), QStringLiteral("0")},
                                        {QStringLiteral("TransferViaCard"), QStringLiteral("0")}};
    file.read(VnCameraSettingsFile::modelPrefixOf(aCameraName), table, [this](const VnSettingsAttributes& aValues) {
        theLiveViewAF = cnEdFlag(aValues[0].second);
        theTransferViaCard = cnEdFlag(aValues[1].second);
    });
}

int VnCnEDDevice::getDevicePossibilities(int)
{
    return 0x1E | (theLiveCapable ? 0x01 : 0);
}

bool VnCnEDDevice::isError(QString& aText)
{
    if (theLastResult == EdsResult::Ok)
        return false;
    aText = cnEdTr("Canon ED error.");
    return true;
}

void VnCnEDDevice::makeDeviceError(VnAppError& anError, int anIndex, QString& aMessage, const QString& aWhere,
                                   int aCode)
{
    const QString name = theNames.value(anIndex, QStringLiteral("unknown"));
    aMessage = QStringLiteral("Device:") + name + QStringLiteral(" ") + aMessage;
    anError.setError(VnAppError::CatGeneral, 110, aCode, nullptr, aWhere, CN_ED_MODULE, aMessage);
}

// --- The library's handlers, on its threads -------------------------------------------------------------

EdsError VnCnEDDevice::objectCallbackEvent(quint32 anEvent, EdsBaseRef anItem, void* aContext)
{
    VnAppError::logError(QStringLiteral("in objectCallbackEvent() anEvent: ") + QString::number(anEvent));
    if (anEvent == EdsEvent::DirItemCreated || anEvent == EdsEvent::DirItemRequestTransfer) {
        // The event takes the handler's reference along.
        VnThreadHandOff::post(static_cast<QObject*>(aContext), new CnItemEvent(anItem));
    } else if (anItem) {
        // Every reference the library hands the handler is the handler's to give back.
        EdsRelease(anItem);
    }
    return EdsResult::Ok;
}

EdsError VnCnEDDevice::stateCallbackEvent(quint32 anEvent, quint32 aData, void* aContext)
{
    VnAppError::logError(QStringLiteral("in stateCallbackEvent() anEvent: ") + QString::number(anEvent));
    auto* driver = static_cast<QObject*>(aContext);
    if (anEvent == EdsEvent::Shutdown)
        VnThreadHandOff::post(driver, new CnValueEvent(CameraDisconnectedEventType, -1));
    else if (anEvent == EdsEvent::WillSoonShutDown)
        VnThreadHandOff::post(driver, new QEvent(KeepAliveEventType));
    else if (anEvent == EdsEvent::CaptureError)
        VnThreadHandOff::post(driver, new CnValueEvent(CameraStateEventType, int(aData)));
    return EdsResult::Ok;
}

// --- Events, on the GUI thread ------------------------------------------------------------------------

void VnCnEDDevice::customEvent(QEvent* anEvent)
{
    VnThreadHandOff::received(anEvent);
    switch (int(anEvent->type())) {
    case TransferProgressEventType:
        emit signalPhotoDeviceTransferProgress(static_cast<CnProgressEvent*>(anEvent)->percent());
        return;
    case TransferCompleteEvent::EventType:
        handleTransferComplete(anEvent);
        return;
    case ReleasedDataEventType: {
        EdsDirectoryItemRef item = static_cast<CnItemEvent*>(anEvent)->take();
        if (theIdle) {
            // Nobody waits for this picture (it came too late, or the camera took it by itself).
            EdsDownloadCancel(item);
            EdsRelease(item);
            return;
        }
        if (thePendingItem)
            EdsRelease(thePendingItem);
        thePendingItem = item;
        theIdle = true;
        theReleaseWait.released();
        return;
    }
    case CameraDisconnectedEventType: {
        const int value = static_cast<CnValueEvent*>(anEvent)->value();
        const int index = value < 0 ? theActiveIndex : value;
        if (isPreviewRunning()) {
            std::lock_guard locker(theLiveViewLock);
            thePreviewThread->setStop(true);
            theLiveViewCondition.notify_all();
        }
        emit signalPhotoDeviceDisconnected(index);
        return;
    }
    case KeepAliveEventType:
        extendShutDownTimer();
        return;
    case CameraStateEventType:
        theCaptureError = static_cast<CnValueEvent*>(anEvent)->value();
        // A capture-failure report of 0 is no failure.
        if (theCaptureError != 0 && !theIdle)
            theReleaseWait.failed();
        return;
    default:
        return;
    }
}

void VnCnEDDevice::handleTransferComplete(QEvent* anEvent)
{
    theReleaseWait.setTransferRunning(false);
    const TransferData* data = static_cast<TransferCompleteEvent*>(anEvent)->data();
    // Only a picture that arrived may leave the card: a failed transfer keeps the camera's copy.
    if (data && data->data && theDeleteAfterTransfer && thePendingItem) {
        EdsCameraRef camera = cameraOf(theActiveIndex);
        holdPreview(true);
        if (camera)
            EdsSendStatusCommand(camera, 0, 0);
        theLastResult = EdsDeleteDirectoryItem(thePendingItem);
        if (theLastResult != EdsResult::Ok) {
            VnAppError error;
            QString message = QStringLiteral("EdsDeleteDirectoryItem failed.");
            makeDeviceError(error, theActiveIndex, message, QStringLiteral("customEvent()"), int(theLastResult));
        }
        if (camera)
            EdsSendStatusCommand(camera, 1, 0);
        holdPreview(false);
    }
    theDeleteAfterTransfer = false;
    static const QMetaMethod transfer =
        QMetaMethod::fromSignal(&VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
    const bool listened = isSignalConnected(transfer);
    VnPhotoDeviceDriver::customEvent(anEvent);
    if (listened)
        if (auto* picture = dynamic_cast<VnMicroscopeCameraDriver::PictureEvent*>(anEvent))
            picture->setTaken();
    if (thePendingItem)
        EdsRelease(thePendingItem);
    thePendingItem = nullptr;
}

// --- Keeping the camera awake and live view parked ------------------------------------------------------

void VnCnEDDevice::extendShutDownTimer()
{
    EdsCameraRef camera = cameraOf(theActiveIndex);
    if (!camera)
        return;
    holdPreview(true);
    theLastResult = EdsSendCommand(camera, 1, 0);
    if (theLastResult != EdsResult::Ok) {
        VnAppError error;
        QString message = QStringLiteral("EdsSendCommand (extendShutDownTimer) failed.");
        makeDeviceError(error, theActiveIndex, message, QStringLiteral("extendShutDownTimer()"), int(theLastResult));
    }
    holdPreview(false);
}

void VnCnEDDevice::holdPreview(bool aHold)
{
    if (aHold) {
        ++theHoldDepth;
        if (!isPreviewRunning())
            return;
        thePreviewThread->setHold(true);
        // The thread frees the lock only where it waits, parked or pausing, or when it has ended;
        // meanwhile the frames it posted may arrive, but no user input. A nested hold waits too:
        // it comes from an event served here (a keep-alive, a finished transfer) before the outer
        // one has seen the thread park.
        while (!theLiveViewLock.try_lock()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        theLiveViewLock.unlock();
        return;
    }
    if (theHoldDepth == 0 || --theHoldDepth > 0 || !thePreviewThread)
        return;
    std::lock_guard locker(theLiveViewLock);
    thePreviewThread->setHold(false);
    theLiveViewCondition.notify_all();
}

bool VnCnEDDevice::isPreviewRunning() const
{
    return thePreviewThread && thePreviewThread->isRunning();
}

bool VnCnEDDevice::isTransferRunning() const
{
    return theTransferThread && theTransferThread->isRunning();
}

void VnCnEDDevice::stopPreview()
{
    if (!thePreviewThread)
        return;
    {
        // Under the lock: the thread is waiting (parked or pausing) or between two of its steps,
        // and sees the stop before its next download.
        std::lock_guard locker(theLiveViewLock);
        thePreviewThread->setStop(true);
        thePreviewThread->setHold(false);
        theLiveViewCondition.notify_all();
    }
    thePreviewThread->wait();
    VnThreadHandOff::received(thePreviewThread.get());
}
