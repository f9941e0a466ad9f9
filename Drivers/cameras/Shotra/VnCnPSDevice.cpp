/*
 * Handles the lifecycle of the listed cameras and the routing of their events.
 * enumeratePhotoDevices starts the library and creates and connects each listed camera. It reads
 * the camera's model name, files the handle and name under the camera's list position, installs
 * cameraEventCallback and disconnects the camera again. activateDevice later connects the camera
 * for release control, and releasePhotoDevices undoes everything and finishes the library.
 * cameraEventCallback runs on the library's thread and only posts events. customEvent handles them
 * on the driver's thread: it feeds theReleaseWait, relays transfer progress and completion, and
 * maps disconnected handles back to device indices. Failures are reported through fail and
 * makeDeviceError, and theLastResult is kept for isError.
 */
#include "VnCnPSDevice.h"

#include "CnReplies.h"
#include "CnTransferThread.h"
#include "TransferCompleteEvent.h"
#include "VnAppError.h"
#include "VnCameraSettingsFile.h"
#include "VnPtpData.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>

#include <vector>

namespace {

const QString CN_MODULE = QStringLiteral("Canon PSR camera driver");

QString cnTr(const char* aText)
{
    return QCoreApplication::translate("VnPhotoDeviceDriver", aText);
}

// The picture the camera announced after a release, or a camera handle that went away, on its way
// from the library's thread to the driver.
class CnHandleEvent : public QEvent
{
public:
    // The handle is stored as quintptr so one event type can carry either a released object handle
    // or a camera handle.
    CnHandleEvent(QEvent::Type aType, quintptr aHandle) : QEvent(aType), theHandle(aHandle) {}
    quintptr handle() const { return theHandle; }

private:
    quintptr theHandle;
};

} // namespace

// The release wait gets the clock and the 10000 ms time-out. The viewfinder context is pointed at
// this driver once, for every later viewfinder start.
VnCnPSDevice::VnCnPSDevice(std::shared_ptr<VnViewClock> aClock) : theReleaseWait(std::move(aClock), ReleaseTimeoutMs)
{
    driverName = QStringLiteral("Canon PS");
    theViewFinderContext.driver = this;
}

VnCnPSDevice::~VnCnPSDevice()
{
    // The library must not call back into a driver that is gone: cameras the director did not
    // release lose their callbacks (and viewfinders) first. A running download is joined, never
    // deleted while it runs.
    if (!theHandles.isEmpty())
        releasePhotoDevices();
    // The thread is joined before its hand-off is settled and before it is deleted, so it is never
    // destroyed while run is still executing.
    if (theTransferThread) {
        theTransferThread->wait();
        VnThreadHandOff::received(theTransferThread.get());
        theTransferThread.reset();
    }
    // Events the library's threads posted and nobody delivered yet go with the driver.
    QCoreApplication::removePostedEvents(this);
}

// The error is built in a local object, and false is always returned so callers can write return
// fail(...).
bool VnCnPSDevice::fail(int anIndex, const QString& aMessage, const QString& aWhere, int aCode)
{
    VnAppError error;
    QString message = aMessage;
    makeDeviceError(error, anIndex, message, aWhere, aCode);
    return false;
}

void VnCnPSDevice::makeDeviceError(VnAppError& anError, int anIndex, QString& aMessage, const QString& aWhere,
                                   int aCode)
{
    // An index without a camera is named "unknown". For example, the message "PR_RC_Release
    // failed." for a camera named X becomes "Device:X PR_RC_Release failed.".
    const QString name = theNames.value(anIndex, QStringLiteral("unknown"));
    aMessage = QStringLiteral("Device:") + name + QStringLiteral(" ") + aMessage;
    anError.setError(VnAppError::CatGeneral, 109, aCode, nullptr, aWhere, CN_MODULE, aMessage);
}

void VnCnPSDevice::dropCamera(PrCameraHandle aCamera, bool aDisconnect)
{
    // The callback is cleared before the camera object is destroyed, so the library has no
    // callback left for a handle that is going away.
    PR_ClearEventCallBack(aCamera);
    if (aDisconnect)
        PR_DisconnectCamera(aCamera);
    PR_DestroyCameraObject(aCamera);
}

QMap<QString, int> VnCnPSDevice::enumeratePhotoDevices()
{
    static const QString where = QStringLiteral("enumeratePhotoDevices()");
    // Cameras of an earlier enumeration that were not released would be lost to the library.
    if (!theHandles.isEmpty())
        releasePhotoDevices();
    QMap<QString, int> result;
    // Each enumeration starts the library, and releasePhotoDevices finishes it. A failure below
    // returns early with the cameras stored so far.
    theLastResult = PR_StartSDK();
    if (theLastResult != 0) {
        fail(0, QStringLiteral("PR_StartSdk failed."), where, int(theLastResult));
        return result;
    }
    std::vector<uchar> list(CnReplies::ListBufferSize, 0);
    std::vector<uchar> info(CnReplies::InfoBufferSize, 0);
    // listSize goes in as the buffer's capacity and comes back as the bytes delivered; the minimum
    // below guards against a reply that claims more than the buffer.
    quint32 listSize = quint32(list.size());
    theLastResult = PR_GetDeviceList(&listSize, list.data());
    if (theLastResult != 0) {
        fail(0, QStringLiteral("PR_GetDeviceList failed."), where, int(theLastResult));
        return result;
    }
    // Only the records the list really holds count, whatever its count claims.
    const int count = CnReplies::deviceCount(list.data(), int(std::min<quint32>(listSize, quint32(list.size()))));
    // i is the camera's place in the list and becomes its device index; a camera skipped below
    // leaves a gap in the indices.
    for (int i = 0; i < count; ++i) {
        PrCameraHandle handle = 0;
        // Record i starts at byte 4 + 1106 × i, so record 2 starts at byte 2216. deviceCount has
        // already limited i to the records that fit.
        theLastResult = PR_CreateCameraObject(list.data() + CnReplies::recordOffset(i), &handle);
        if (theLastResult != 0) {
            fail(0, QStringLiteral("PR_CreateCameraObject failed."), where, int(theLastResult));
            return result;
        }
        theLastResult = PR_ConnectCamera(handle);
        if (theLastResult != 0) {
            fail(0, QStringLiteral("PR_ConnectCamera failed with device ") + QString::number(i), where,
                 int(theLastResult));
            // The camera never connected, so it is only dropped, not disconnected.
            dropCamera(handle, false);
            return result;
        }
        // The buffer is zeroed so bytes left over from the previous camera's DeviceInfo cannot be
        // read as this camera's model name.
        std::fill(info.begin(), info.end(), 0);
        quint32 infoSize = quint32(info.size());
        theLastResult = PR_GetDeviceInfo(handle, &infoSize, info.data());
        if (theLastResult != 0) {
            fail(0, QStringLiteral("PR_GetDeviceInfo failed with device ") + QString::number(i), where,
                 int(theLastResult));
            dropCamera(handle, true);
            return result;
        }
        const QString name = CnReplies::modelName(info.data(), int(std::min<quint32>(infoSize, quint32(info.size()))));
        if (name.isEmpty()) {
            fail(0, QStringLiteral("Retrieving name failed with device ") + QString::number(i), where,
                 int(theLastResult));
            // A camera without an index would stay connected and made for good.
            dropCamera(handle, true);
            continue;
        }
        // Handle and name share the device index; camera() and makeDeviceError look them up by it.
        theHandles.insert(i, handle);
        theNames.insert(i, name);
        // When two cameras report the same model name, the map keeps the later index, but both
        // stay in theHandles.
        result.insert(name, i); // a later camera of the same name wins
        PR_SetEventCallBack(handle, this, cameraEventCallback);
        // Cameras stay disconnected until activateDevice, while their event callback stays
        // installed.
        theLastResult = PR_DisconnectCamera(handle);
        if (theLastResult != 0) {
            fail(0, QStringLiteral("PR_DisconnectCamera failed with device ") + QString::number(i), where,
                 int(theLastResult));
            return result;
        }
    }
    return result;
}

void VnCnPSDevice::releasePhotoDevices()
{
    // theViewFinderRunning is a single flag for all cameras, so while it is set every camera gets
    // a viewfinder termination.
    for (auto it = theHandles.constBegin(); it != theHandles.constEnd(); ++it) {
        // A viewfinder still running would call back for a camera about to go.
        if (theViewFinderRunning)
            PR_RC_TermViewFinder(it.value());
        PR_ClearEventCallBack(it.value());
        PR_DestroyCameraObject(it.value());
    }
    theViewFinderRunning = false;
    theHandles.clear();
    theNames.clear();
    theLiveCapable = false;
    theZoomCapable = false;
    // The library is finished only after all camera objects have been destroyed.
    theLastResult = PR_FinishSDK();
    if (theLastResult != 0)
        fail(0, QStringLiteral("PR_FinishSdk failed."), QStringLiteral("releasePhotoDevices()"), int(theLastResult));
}

bool VnCnPSDevice::activateDevice(int anIndex, bool on)
{
    static const QString where = QStringLiteral("activateDevice()");
    const PrCameraHandle handle = camera(anIndex);
    if (!handle)
        return false;
    if (on) {
        // Activation connects the camera and takes release control. The zoom and live capabilities
        // it then sets apply to the whole driver, not to one index.
        theLastResult = PR_ConnectCamera(handle);
        if (theLastResult != 0)
            return fail(anIndex, QStringLiteral("PR_ConnectCamera failed."), where, int(theLastResult));
        theLastResult = PR_InitiateReleaseControl(handle);
        if (theLastResult != 0)
            return fail(anIndex, QStringLiteral("PR_InitiateReleaseControl failed."), where, int(theLastResult));
        theZoomCapable = true;
        theLiveCapable = true;
        // The zoom factor comes from the settings entry that matches the camera's model name.
        readCameraSettings(theNames.value(anIndex));
        // A freshly activated camera is treated as having no viewfinder running.
        theViewFinderRunning = false;
        return true;
    }
    // Deactivation ends release control before disconnecting.
    theLastResult = PR_TerminateReleaseControl(handle);
    if (theLastResult != 0) {
        fail(anIndex, QStringLiteral("PR_TerminateReleaseControl failed."), where, int(theLastResult));
        // The camera is still disconnected after the failure. This call's result replaces
        // theLastResult, so isError reflects the disconnect.
        theLastResult = PR_DisconnectCamera(handle);
        return false;
    }
    theLastResult = PR_DisconnectCamera(handle);
    if (theLastResult != 0)
        return fail(anIndex, QStringLiteral("PR_DisonnectCamera failed."), where, int(theLastResult));
    return true;
}

void VnCnPSDevice::readCameraSettings(const QString& aCameraName)
{
    VnCameraSettingsTexts texts;
    texts.domError = cnTr("Cannot read 'ScCameras.ini' file. DOM error in line ");
    VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), QStringLiteral("Canon"), texts);
    // Reads the "Zoom" attribute, defaulting to "3.0", for the model's prefix. A value that is not
    // a number falls back to 3.0, so "abc" gives 3.0.
    file.read(VnCameraSettingsFile::modelPrefixOf(aCameraName), {{QStringLiteral("Zoom"), QStringLiteral("3.0")}},
              [this](const VnSettingsAttributes& aValues) {
                  bool ok = false;
                  const double zoom = aValues.value(0).second.toDouble(&ok);
                  theZoomFactor = ok ? zoom : 3.0;
              });
}

int VnCnPSDevice::getDevicePossibilities(int)
{
    // Bits 0x02 to 0x10 are always offered. Live view (0x01) and zoom (0x20) are added only after
    // activation, so the mask is 0x1E before activateDevice and 0x3F after.
    return (theLiveCapable ? 0x01 : 0) | 0x02 | 0x04 | 0x08 | 0x10 | (theZoomCapable ? 0x20 : 0);
}

PrResult VnCnPSDevice::cameraEventCallback(PrCameraHandle aCamera, void* aContext, const void* anEventData)
{
    // The context is the driver that enumeratePhotoDevices installed with PR_SetEventCallBack;
    // posting targets it as a QObject.
    auto* driver = static_cast<QObject*>(static_cast<VnCnPSDevice*>(aContext));
    if (!driver || !anEventData)
        return 0;
    // The container's own length says how many of its bytes there are; nothing beyond a small
    // container is read whatever it claims.
    const auto* bytes = static_cast<const uchar*>(anEventData);
    VnPtpData::Reader head(bytes, 4);
    // Only the first 4 bytes are trusted for the length, which is capped at 64. A container
    // claiming 1000 bytes is read for at most 64.
    const quint32 length = std::min<quint32>(head.get32(), 64);
    CnReplies::Event event;
    // readEvent returns false when the container is too short to hold its code, and then nothing
    // is posted.
    if (!CnReplies::readEvent(bytes, int(length), event))
        return 0;
    switch (event.code) {
    case PrsdkLayout::EventReleaseError:
        VnThreadHandOff::post(driver, new QEvent(ReleaseErrorEventType));
        break;
    case PrsdkLayout::EventReleasedData:
        // The event's first parameter is the released object's handle, which takePicture hands to
        // the transfer thread.
        VnThreadHandOff::post(driver, new CnHandleEvent(ReleasedDataEventType, event.parameter));
        break;
    case PrsdkLayout::EventDisconnected:
        // The camera handle is posted rather than an index, because indices are looked up in
        // theHandles on the driver's thread.
        VnThreadHandOff::post(driver, new CnHandleEvent(CameraDisconnectedEventType, aCamera));
        break;
    default:
        break;
    }
    return 0;
}

void VnCnPSDevice::customEvent(QEvent* anEvent)
{
    VnThreadHandOff::received(anEvent);
    switch (int(anEvent->type())) {
    case TransferProgressEventType:
        emit signalPhotoDeviceTransferProgress(static_cast<CnProgressEvent*>(anEvent)->percent());
        return;
    case TransferCompleteEvent::EventType:
        // The download has ended: the camera may take the next picture.
        if (theTransferThread) {
            // The completion is posted at the end of the download, so the thread is joined before
            // the busy state clears and takePicture can start it again.
            theTransferThread->wait();
            VnThreadHandOff::received(theTransferThread.get());
        }
        theReleaseWait.setTransferRunning(false);
        // The base class then handles the completion and its picture.
        VnPhotoDeviceDriver::customEvent(anEvent);
        return;
    case ReleasedDataEventType:
        // The handle is stored before released() wakes takePicture's wait, so the download uses
        // this picture.
        theReleasedObject = PrObjectHandle(static_cast<CnHandleEvent*>(anEvent)->handle());
        theReleaseWait.released();
        return;
    case CameraDisconnectedEventType: {
        const PrCameraHandle handle = static_cast<CnHandleEvent*>(anEvent)->handle();
        // The handle is matched against theHandles by value. A handle no longer stored, for
        // example after a release, emits nothing.
        for (auto it = theHandles.constBegin(); it != theHandles.constEnd(); ++it)
            if (it.value() == handle) {
                emit signalPhotoDeviceDisconnected(it.key());
                return;
            }
        return;
    }
    case ReleaseErrorEventType:
        // Ends takePicture's wait with the Failed outcome.
        theReleaseWait.failed();
        return;
    default:
        return;
    }
}

bool VnCnPSDevice::isError(QString& aText)
{
    // Only library calls that store their result in theLastResult count here; setSimple's answers
    // do not.
    if (theLastResult == 0)
        return false;
    aText = cnTr("Canon PR error.");
    return true;
}
