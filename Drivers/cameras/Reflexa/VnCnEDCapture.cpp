// Live view, the monitor switch and pictures of the Canon EOS driver.
#include "CnEDThreads.h"
#include "CnEDValues.h"
#include "VnAppError.h"
#include "VnCnEDDevice.h"
#include "VnThreadHandOff.h"

#include <QWidget>

namespace {

constexpr quint32 CnOutputDevice = 0x500;
constexpr quint32 CnLiveViewMode = 0x501;
constexpr quint32 CnSaveTarget = 0xB;
constexpr quint32 CnOutputMonitor = 1;
constexpr quint32 CnOutputComputer = 2;

} // namespace

bool VnCnEDDevice::setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget*)
{
    EdsCameraRef camera = cameraOf(anIndex);
    if (!theLiveCapable || !camera)
        return false;
    if (!on) {
        // A parked thread is woken to end; the thread is joined, so no frame of it comes later.
        stopPreview();
        return true;
    }
    // A thread without a receiver would post its frames nowhere.
    if (!aReceiver)
        return false;
    holdPreview(true);
    theLastResult = writeProperty(camera, CnLiveViewMode, 1);
    theLastResult = writeProperty(camera, CnOutputDevice, CnOutputComputer);
    holdPreview(false);
    if (theLastResult != EdsResult::Ok) {
        VnAppError error;
        QString message = QStringLiteral("EdsSetPropertyData (OutputDevice PC) failed.");
        makeDeviceError(error, anIndex, message, QStringLiteral("setLiveVideo()"), int(theLastResult));
        return false;
    }
    if (!thePreviewThread)
        thePreviewThread = std::make_unique<CnPreviewThread>(this);
    // A thread told to stop (its camera shut down), or whose stream broke, may still be on its way
    // out: it ends first, so that the start below is not lost on it.
    if (thePreviewThread->isStopping() || thePreviewThread->hasEnded())
        stopPreview();
    thePreviewThread->setReceiver(aReceiver);
    thePreviewThread->setCamera(camera);
    thePreviewThread->setStop(false);
    if (!thePreviewThread->isRunning())
        thePreviewThread->start(QThread::InheritPriority);
    return true;
}

bool VnCnEDDevice::holdLiveVideo(int, bool)
{
    return false;
}

bool VnCnEDDevice::switchVideo(int, bool)
{
    return false;
}

bool VnCnEDDevice::isLCDOn(int anIndex)
{
    EdsCameraRef camera = cameraOf(anIndex);
    if (!camera)
        return false;
    quint32 value = 0;
    holdPreview(true);
    theLastResult = readProperty(camera, CnOutputDevice, value);
    holdPreview(false);
    return theLastResult == EdsResult::Ok && value == CnOutputMonitor;
}

bool VnCnEDDevice::switchLCD(int anIndex, bool on)
{
    EdsCameraRef camera = cameraOf(anIndex);
    if (!theLiveCapable || !camera)
        return false;
    holdPreview(true);
    theLastResult = writeProperty(camera, CnOutputDevice, on ? CnOutputMonitor : CnOutputComputer);
    holdPreview(false);
    if (theLastResult != EdsResult::Ok) {
        VnAppError error;
        QString message = QStringLiteral("EdsSetPropertyData (OutputDevice) failed.");
        makeDeviceError(error, anIndex, message, QStringLiteral("switchLCD()"), int(theLastResult));
        return false;
    }
    return true;
}

bool VnCnEDDevice::takePicture(int anIndex, bool aStoreOnCard)
{
    // One picture at a time: while a release is waited for or its download runs, the camera is busy.
    if (theReleaseWait.isBusy())
        return false;
    const bool raw = getQualityMode(anIndex) == CnEDValues::RawQuality;
    EdsCameraRef camera = cameraOf(anIndex);
    if (!camera)
        return false;
    const QString where = QStringLiteral("shotPicture()");
    quint32 saveTarget = aStoreOnCard ? 3 : 2;
    theDeleteAfterTransfer = false;
    bool restoreOutput = false;
    if (theTransferViaCard) {
        saveTarget = 1;
        restoreOutput = true;
        theDeleteAfterTransfer = !aStoreOnCard;
        if (thePendingItem)
            EdsRelease(thePendingItem);
        thePendingItem = nullptr;
    }
    auto failed = [&](const char* aText, EdsError aResult) {
        if (restoreOutput)
            writeProperty(camera, CnOutputDevice, CnOutputComputer);
        holdPreview(false);
        theLastResult = aResult;
        theDeleteAfterTransfer = false;
        VnAppError error;
        QString message = QLatin1String(aText);
        makeDeviceError(error, anIndex, message, where, int(aResult));
        return false;
    };

    holdPreview(true);
    // With autofocus on the live image, the camera focuses for the release on its own monitor.
    quint32 output = 0;
    if (readProperty(camera, CnOutputDevice, output) == EdsResult::Ok && output == CnOutputComputer && theLiveViewAF) {
        restoreOutput = true;
        writeProperty(camera, CnOutputDevice, CnOutputMonitor);
    }
    theLastResult = writeProperty(camera, CnSaveTarget, saveTarget);
    if (theLastResult != EdsResult::Ok)
        return failed("EdsSetPropertyData failed.", theLastResult);
    EdsSendStatusCommand(camera, 0, 0);
    theLastResult = EdsSendCommand(camera, 0, 0);
    EdsSendStatusCommand(camera, 1, 0);
    if (theLastResult != EdsResult::Ok)
        return failed("EdsSendCommand (TakePicture) failed.", theLastResult);
    if (restoreOutput)
        writeProperty(camera, CnOutputDevice, CnOutputComputer);
    holdPreview(false);

    theIdle = false;
    theCaptureError = 0;
    if (thePendingItem)
        EdsRelease(thePendingItem);
    thePendingItem = nullptr;
    const VnReleaseWait::Outcome outcome = theReleaseWait.wait();
    // Whatever came, no release waits any more: a picture item that arrives later is cancelled.
    theIdle = true;
    if (outcome != VnReleaseWait::Outcome::Released || !thePendingItem) {
        theDeleteAfterTransfer = false;
        VnAppError error;
        QString message = outcome == VnReleaseWait::Outcome::Failed ? QStringLiteral("Shutter release error.")
                                                                    : QStringLiteral("Shutter release timeout.");
        makeDeviceError(error, anIndex, message, where, -1);
        return false;
    }
    emit signalShutterReleaseReady();
    if (!theTransferThread)
        theTransferThread = std::make_unique<CnTransferThread>(this);
    emit signalPhotoDeviceTransferProgress(0);
    // The last download posted its completion as its last step: it has ended, or is about to.
    theTransferThread->wait();
    VnThreadHandOff::received(theTransferThread.get());
    theTransferThread->setItem(thePendingItem);
    theTransferThread->setRaw(raw);
    theReleaseWait.setTransferRunning(true);
    theTransferThread->start(QThread::InheritPriority);
    return true;
}
