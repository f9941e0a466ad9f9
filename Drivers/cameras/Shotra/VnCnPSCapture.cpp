// Live view, the camera's monitor and video output, and pictures of the Canon PS driver.
#include "CnTransferThread.h"
#include "PreviewReadyEvent.h"
#include "VnCnPSDevice.h"
#include "VnThreadHandOff.h"

#include <QWidget>

#include <cstring>

bool VnCnPSDevice::setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget*)
{
    static const QString where = QStringLiteral("setLiveVideo()");
    const PrCameraHandle handle = camera(anIndex);
    if (!theLiveCapable || !handle)
        return false;
    if (on) {
        // The viewfinder ends before its receiver changes: no frame reaches the old one after.
        if (theViewFinderRunning) {
            theLastResult = PR_RC_TermViewFinder(handle);
            if (theLastResult != 0)
                return fail(anIndex, QStringLiteral("PR_RC_TermViewfinder failed."), where, int(theLastResult));
            theViewFinderRunning = false;
        }
        theViewFinderContext.receiver = aReceiver;
        previewIsProcessing = false;
        theLastResult = PR_RC_StartViewFinder(handle, &theViewFinderContext, viewFinderCallback);
        if (theLastResult != 0)
            return fail(anIndex, QStringLiteral("PR_RC_StartViewfinder failed."), where, int(theLastResult));
    } else {
        theLastResult = PR_RC_TermViewFinder(handle);
        if (theLastResult != 0)
            return fail(anIndex, QStringLiteral("PR_RC_TermViewfinder failed."), where, int(theLastResult));
    }
    theViewFinderRunning = on;
    return true;
}

bool VnCnPSDevice::holdLiveVideo(int, bool)
{
    return false;
}

PrResult VnCnPSDevice::viewFinderCallback(PrCameraHandle, void* aContext, quint32 aSize, const void* aData)
{
    auto* context = static_cast<ViewFinderContext*>(aContext);
    if (!context || !context->driver)
        return 0;
    // A frame without bytes, or larger than any viewfinder's, is damage: dropped before it counts
    // as the one in flight.
    if (!aData || aSize < 2 || aSize > MaxFrameSize)
        return 0;
    std::atomic<bool>& processing = context->driver->previewIsProcessing;
    // At most one frame in flight: the receiver clears the flag once it has shown it.
    if (processing.exchange(true))
        return 0;
    if (!context->receiver)
        return 0;
    auto* bytes = new uchar[aSize];
    std::memcpy(bytes, aData, aSize);
    VnThreadHandOff::post(context->receiver, new PreviewReadyEvent(new TransferData(bytes, aSize), true));
    return 0;
}

PrResult VnCnPSDevice::idleViewFinderCallback(PrCameraHandle, void*, quint32, const void*)
{
    return 0;
}

bool VnCnPSDevice::switchOutput(int anIndex, quint8 aValue, const QString& aStartFailure, const QString& aStartWhere)
{
    const PrCameraHandle handle = camera(anIndex);
    if (!handle)
        return false;
    // The camera feeds its monitor and video output from the viewfinder.
    if (aValue != 3 && !theViewFinderRunning) {
        theLastResult = PR_RC_StartViewFinder(handle, nullptr, idleViewFinderCallback);
        if (theLastResult != 0)
            return fail(anIndex, aStartFailure, aStartWhere, int(theLastResult));
        theViewFinderRunning = true;
    }
    theLastResult = PR_SetDevicePropValue(handle, 0xD036, 1, &aValue);
    if (theLastResult != 0)
        return fail(anIndex, QStringLiteral("PR_SetDevicePropValue failed."), QStringLiteral("switchLCD()"),
                    int(theLastResult));
    return true;
}

bool VnCnPSDevice::switchLCD(int anIndex, bool on)
{
    if (!theLiveCapable)
        return false;
    if (!switchOutput(anIndex, on ? 1 : 3, QStringLiteral("CDStartViewfinder failed."), QStringLiteral("switchLCD()")))
        return false;
    theLCDOn = on;
    return true;
}

bool VnCnPSDevice::switchVideo(int anIndex, bool on)
{
    if (!switchOutput(anIndex, on ? 2 : 3, QStringLiteral("PR_RC_StartViewFinder failed."),
                      QStringLiteral("setLiveVideo()")))
        return false;
    theLCDOn = false;
    return true;
}

bool VnCnPSDevice::isLCDOn(int)
{
    return theLCDOn;
}

bool VnCnPSDevice::takePicture(int anIndex, bool aStoreOnCard)
{
    static const QString where = QStringLiteral("shotPicture()");
    const PrCameraHandle handle = camera(anIndex);
    if (!handle)
        return false;
    // One picture at a time: a release pending or a download running makes the camera busy.
    if (theReleaseWait.isBusy())
        return false;
    const quint16 mode = aStoreOnCard ? 10 : 2;
    theLastResult = PR_SetDevicePropValue(handle, 0xD029, 2, &mode);
    if (theLastResult != 0)
        return fail(anIndex, QStringLiteral("PR_SetDevicePropValue failed."), where, int(theLastResult));
    theLastResult = PR_RC_Release(handle);
    if (theLastResult != 0)
        return fail(anIndex, QStringLiteral("PR_RC_Release failed."), where, int(theLastResult));
    theReleasedObject = 0;
    switch (theReleaseWait.wait()) {
    case VnReleaseWait::Outcome::TimedOut:
        return fail(anIndex, QStringLiteral("Shutter release timeout."), where, -1);
    case VnReleaseWait::Outcome::Failed:
        return fail(anIndex, QStringLiteral("Shutter release error."), where, -1);
    case VnReleaseWait::Outcome::Released:
        break;
    }
    emit signalShutterReleaseReady();
    if (!theTransferThread)
        theTransferThread = std::make_unique<CnTransferThread>(this);
    emit signalPhotoDeviceTransferProgress(0);
    // The camera the picture was taken with, even when the wait let the cameras be enumerated
    // anew: a camera object destroyed meanwhile is refused by the library, and the download
    // then ends empty.
    theTransferThread->setCamera(handle);
    theTransferThread->setObject(theReleasedObject);
    theReleaseWait.setTransferRunning(true);
    theTransferThread->start(QThread::InheritPriority);
    return true;
}
