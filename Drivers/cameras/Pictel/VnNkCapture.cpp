// Live view and pictures of the Nikon PTP driver.
#include "NkThreads.h"
#include "VnAppError.h"
#include "VnNkDevice.h"
#include "VnThreadHandOff.h"

#include <QWidget>

// True only while a transfer thread exists and its run has not returned; while it is true,
// takePicture refuses a new picture.
bool VnNkDevice::isTransferRunning() const
{
    return theTransferThread && theTransferThread->isRunning();
}

bool VnNkDevice::isPreviewRunning() const
{
    return thePreviewThread && thePreviewThread->isRunning();
}

// aCookie is the channel registered for this thread. Whenever aThread exists it is zeroed, so the
// next start always registers a fresh one.
template <class Thread> void VnNkDevice::stopThread(Thread* aThread, quint32& aCookie)
{
    if (!aThread)
        return;
    // Stopped and joined, never left running: its calls to the camera all end, so the join does.
    // Only then is the camera it uses taken back.
    aThread->setStop(true);
    aThread->wait();
    VnThreadHandOff::received(aThread);
    if (aCookie != 0 && theInterfaceTable)
        theInterfaceTable->revokeChannel(aCookie);
    aCookie = 0;
}

void VnNkDevice::stopPreviewThread()
{
    stopThread(thePreviewThread.get(), thePreviewCookie);
}

void VnNkDevice::stopTransferThread()
{
    stopThread(theTransferThread.get(), theTransferCookie);
}

// Off stops and joins the thread before writing the camera property back, and it reports success
// even when the camera index is unknown. On writes the property and then reads a 4-byte status
// that must be 0. Only after that does it register a fresh channel and start the thread. The
// unnamed last widget is not used.
bool VnNkDevice::setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget*)
{
    theStatus = 0;
    if (!theInterfaceTable)
        return false;
    // Created once and then reused for every later start of live view.
    if (!thePreviewThread)
        thePreviewThread = std::make_unique<NkPreviewThread>(this);
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!on) {
        stopPreviewThread();
        if (extras) {
            const quint8 off = 0;
            setDevicePropValue(extras.get(), 0xD10B, &off, 1);
        }
        return true;
    }
    if (!extras)
        return false;
    const quint8 one = 1;
    setDevicePropValue(extras.get(), 0xD10B, &one, 1);
    quint32 status = 0;
    if (!getDevicePropValue(extras.get(), 0xD1A4, &status, 4))
        return false;
    if (status != 0) {
        VnAppError error;
        QString message = QStringLiteral("Live view cannot be started. Status: ") + QString::number(status, 16);
        makeDeviceError(error, anIndex, message, QStringLiteral("setLiveVideo()"), 0);
        return false;
    }
    // A second start while the thread runs, or a start with no receiver for the frames, fails and
    // leaves the running thread alone.
    if (thePreviewThread->isRunning() || !aReceiver)
        return false;
    // A run that ended by itself (the camera refused live view) left its cookie behind.
    if (thePreviewCookie != 0)
        theInterfaceTable->revokeChannel(thePreviewCookie);
    thePreviewCookie = 0;
    if (VnPtpResult::failed(theInterfaceTable->registerChannel(extras, thePreviewCookie)))
        return false;
    // Receiver, cookie and stop flag are set before start because the thread reads them as it
    // runs.
    thePreviewThread->setReceiver(aReceiver);
    thePreviewThread->setCookie(thePreviewCookie);
    thePreviewThread->setStop(false);
    thePreviewThread->start(QThread::InheritPriority);
    return true;
}

bool VnNkDevice::holdLiveVideo(int, bool)
{
    return false;
}

bool VnNkDevice::takePicture(int anIndex, bool aStore)
{
    // When memory capture is possible and no store is asked for, the picture stays in the camera's
    // memory and a different event code reports its handle.
    const bool intoMemory = CanSdramCap && !aStore;
    const quint16 awaited = intoMemory ? 0xC101 : 0x4002;
    theStatus = 0;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras)
        return false;
    // A new picture would take the handle of the one still downloading.
    if (isTransferRunning())
        return false;
    bool captured = false;
    if (intoMemory) {
        const quint32 parameter = 0xFFFFFFFF;
        captured = callWiaExtendedCommand(extras.get(), 0x90C0, nullptr, nullptr, nullptr, 0, &parameter, 1, nullptr);
    } else {
        const quint32 parameters[2] = {0, 0};
        captured = callWiaExtendedCommand(extras.get(), 0x100E, nullptr, nullptr, nullptr, 0, parameters, 2, nullptr);
    }
    if (!captured)
        return false;

    const qint64 start = theClock->nowMs();
    bool ready = true;
    bool found = false;
    quint32 handle = 0;
    // Polls for at most EventWaitMs. Each round asks the camera once, reads its event list, and
    // pauses PollPauseMs if the awaited event is missing. ready reflects only the last round.
    while (!found && theClock->nowMs() - start < EventWaitMs) {
        ready = callWiaExtendedCommand(extras.get(), 0x90C8, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
        NkReplies::CameraEvent events[NkReplies::MaxEvents];
        int count = 0;
        if (getCameraEvents(anIndex, events, count))
            found = NkReplies::findEvent(events, count, awaited, handle);
        if (!found)
            theClock->pause(PollPauseMs);
    }
    if (!ready || !found || !theInterfaceTable)
        return false;

    if (!theTransferThread)
        theTransferThread = std::make_unique<NkTransferThread>(this, 0);
    // Each picture hands the thread the camera it was taken with.
    if (theTransferCookie != 0)
        theInterfaceTable->revokeChannel(theTransferCookie);
    theTransferCookie = 0;
    if (VnPtpResult::failed(theInterfaceTable->registerChannel(extras, theTransferCookie)))
        return false;
    // Both signals go out before the thread starts, so the 0 percent comes ahead of any progress
    // the thread posts.
    emit signalShutterReleaseReady();
    theTransferThread->setCookie(theTransferCookie);
    theTransferThread->setObjectHandle(handle);
    theTransferThread->setStop(false);
    emit signalPhotoDeviceTransferProgress(0);
    theTransferThread->start(QThread::InheritPriority);
    return true;
}
