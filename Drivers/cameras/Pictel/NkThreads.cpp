#include "NkThreads.h"

#include "TransferCompleteEvent.h"
#include "VnAppError.h"
#include "VnNkDevice.h"
#include "VnPtpService.h"
#include "VnThreadHandOff.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

const QString NK_THREAD_MODULE = QStringLiteral("Nikon PTP camera driver");

void nkThreadError(qint32 aStatus, const char* aWhere, const char* aMessage)
{
    VnAppError(VnAppError::CatGeneral, 100, aStatus, nullptr, QLatin1String(aWhere), NK_THREAD_MODULE,
               QLatin1String(aMessage));
}

// The thread's own channel to the camera registered under aCookie.
std::shared_ptr<VnPtpChannel> nkOpenChannel(quint32 aCookie, std::unique_ptr<VnPtpSession>& aSession,
                                            const char* aWhere)
{
    std::shared_ptr<VnPtpChannel> channel;
    qint32 status = VnPtpSession::open(aSession);
    if (!VnPtpResult::failed(status))
        status = aSession->getChannel(aCookie, channel);
    if (VnPtpResult::failed(status) || !channel) {
        nkThreadError(status, aWhere, "'GetInterfaceFromGlobal' failed.");
        return nullptr;
    }
    return channel;
}

// One escape with the request record; the bytes of the reply behind the response header go to
// aData (at most its size). Returns the service's status; *aDelivered the data bytes.
qint32 nkEscape(VnPtpChannel* anExtras, quint16 anOperation, const quint32* aParameters, int aCount, uchar* aReply,
                int aReplySize, int* aDelivered)
{
    const QByteArray request = NkReplies::request(anOperation, aParameters, aCount, NkReplies::PhaseRead);
    int returned = 0;
    const qint32 status = anExtras->escape(VnPtpEscapeCode, reinterpret_cast<const uchar*>(request.constData()),
                                           int(request.size()), aReply, aReplySize, &returned);
    *aDelivered = VnPtpResult::failed(status) ? 0 : std::clamp(returned, 0, aReplySize) - NkReplies::ResponseHeaderSize;
    return status;
}

} // namespace

NkPreviewEvent::NkPreviewEvent(TransferData* aData, std::shared_ptr<std::atomic<int>> anInFlight)
    : PreviewReadyEvent(aData, true), theInFlight(std::move(anInFlight))
{
    ++*theInFlight;
}

NkPreviewEvent::~NkPreviewEvent()
{
    --*theInFlight;
}

NkPreviewThread::NkPreviewThread(VnNkDevice* aDriver) : theDriver(aDriver)
{
}

NkPreviewThread::~NkPreviewThread()
{
    setStop(true);
    wait();
    VnThreadHandOff::received(this);
}

void NkPreviewThread::run()
{
    live();
    VnThreadHandOff::handedOff(this);
}

void NkPreviewThread::live()
{
    theFailing = false;
    std::unique_ptr<VnPtpSession> session;
    const std::shared_ptr<VnPtpChannel> extras = nkOpenChannel(theCookie, session, "run() (preview thread)");
    if (!extras)
        return;
    if (!VnNkDevice::callWiaExtendedCommand(extras.get(), 0x90C3, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr))
        return;
    if (!switchLiveView(extras.get(), true))
        return;
    QByteArray bytes;
    while (!theStop) {
        if (!getLVFBuffer(extras.get(), bytes)) {
            // A camera that fails (or has gone) is asked again after a pause, not in a tight loop.
            theDriver->clock().pause(VnNkDevice::FailurePauseMs, &theStop);
            continue;
        }
        // While the receiver has not taken the last frame, or is still handling it, this one is
        // skipped: a slower receiver sees fewer frames instead of a growing queue.
        if (theInFlight->load() > 0 || theDriver->isPreviewProcessing())
            continue;
        // The record holds a QImage (size 1); the event frees it unless the receiver takes it.
        auto* data = new TransferData(reinterpret_cast<unsigned char*>(new QImage(livePicture(bytes))), 1);
        VnThreadHandOff::post(theReceiver, new NkPreviewEvent(data, theInFlight));
    }
    switchLiveView(extras.get(), false);
}

QImage NkPreviewThread::livePicture(const QByteArray& anImage)
{
    // Reduced here, on the camera's thread, so that the receiver only draws it; a JPEG decoder
    // that can reduce while decoding does (a 640 x 480 frame then costs less than decoding it whole).
    QBuffer buffer;
    buffer.setData(anImage);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.size().isValid() && reader.size() != QSize(320, 240))
        reader.setScaledSize(QSize(320, 240));
    QImage image = reader.read();
    if (!image.isNull() && image.size() != QSize(320, 240))
        image = image.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool NkPreviewThread::switchLiveView(VnPtpChannel* anExtras, bool on)
{
    if (!on)
        return VnNkDevice::callWiaExtendedCommand(anExtras, 0x9202, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
    if (!VnNkDevice::callWiaExtendedCommand(anExtras, 0x9201, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr))
        return false;
    // The camera answers busy while its live view comes up; the wait is bounded and a stop ends it.
    VnNkClock& clock = theDriver->clock();
    const qint64 start = clock.nowMs();
    for (;;) {
        quint32 response = 0;
        if (!VnNkDevice::callWiaExtendedCommand(anExtras, 0x90C8, nullptr, nullptr, nullptr, 0, nullptr, 0, &response))
            return false;
        if (response != NkReplies::ResponseDeviceBusy)
            return true;
        if (theStop || clock.nowMs() - start >= VnNkDevice::EventWaitMs) {
            VnNkDevice::callWiaExtendedCommand(anExtras, 0x9202, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
            return false;
        }
        clock.pause(VnNkDevice::PollPauseMs, &theStop);
    }
}

bool NkPreviewThread::getLVFBuffer(VnPtpChannel* anExtras, QByteArray& anImage)
{
    const int header = NkReplies::liveHeaderSize(theDriver->getModuleType());
    const int replySize = NkReplies::ResponseHeaderSize + header + 921600;
    if (theReply.size() != replySize)
        theReply = QByteArray(replySize, '\0');
    int delivered = 0;
    const qint32 status =
        nkEscape(anExtras, 0x9203, nullptr, 0, reinterpret_cast<uchar*>(theReply.data()), replySize, &delivered);
    const int imageSize = delivered - header;
    if (VnPtpResult::failed(status) || imageSize <= 0) {
        if (!theFailing)
            nkThreadError(status, "getLVFBuffer()",
                          VnPtpResult::failed(status) ? "Thread escape command 'GetLiveViewImage' failed."
                                                      : "Thread escape command 'GetLiveViewImage' returned invalid "
                                                        "buffer size.");
        theFailing = true;
        return false;
    }
    theFailing = false;
    anImage = theReply.mid(NkReplies::ResponseHeaderSize + header, imageSize);
    return true;
}

NkTransferThread::NkTransferThread(VnNkDevice* aDriver, quint32 aCookie) : theDriver(aDriver), theCookie(aCookie)
{
}

NkTransferThread::~NkTransferThread()
{
    setStop(true);
    wait();
    VnThreadHandOff::received(this);
}

void NkTransferThread::run()
{
    std::unique_ptr<uchar[]> picture;
    quint32 size = 0;
    {
        std::unique_ptr<VnPtpSession> session;
        const std::shared_ptr<VnPtpChannel> extras = nkOpenChannel(theCookie, session, "run() (transfer thread)");
        if (extras)
            download(extras.get(), picture, size);
    }
    // Exactly one completion per picture: whoever waits for it is never left waiting.
    TransferData* data = picture ? new TransferData(picture.release(), size) : new TransferData(nullptr, 0);
    VnThreadHandOff::post(theDriver, new TransferCompleteEvent(data, true));
    VnThreadHandOff::handedOff(this);
}

void NkTransferThread::download(VnPtpChannel* anExtras, std::unique_ptr<uchar[]>& aPicture, quint32& aSize)
{
    aPicture.reset();
    aSize = 0;
    const char* where = "run() (transfer thread)";
    std::vector<uchar> info(2048 + NkReplies::ResponseHeaderSize);
    int delivered = 0;
    const quint32 handle = theHandle;
    qint32 status = nkEscape(anExtras, 0x1008, &handle, 1, info.data(), int(info.size()), &delivered);
    if (VnPtpResult::failed(status)) {
        nkThreadError(status, where, "Thread escape command 'GetObjectInfo' failed.");
        return;
    }
    const quint32 size = NkReplies::objectSize(info.data() + NkReplies::ResponseHeaderSize, std::max(delivered, 0));
    // One byte would read as an image pointer on the way to the receivers, and sizes beyond any
    // compact camera's picture are a damaged reply: neither is downloaded.
    if (size <= 1 || size > VnNkDevice::MaxObjectSize) {
        if (size > 1)
            nkThreadError(0, where, "Object size out of range.");
        return;
    }
    std::unique_ptr<uchar[]> picture(new (std::nothrow) uchar[size]);
    std::unique_ptr<uchar[]> reply(new (std::nothrow) uchar[size_t(size) + NkReplies::ResponseHeaderSize]);
    if (!picture || !reply)
        return;
    quint32 received = 0;
    while (received < size) {
        if (theStop)
            return;
        const quint32 parameters[3] = {handle, received, size};
        status = nkEscape(anExtras, 0x101B, parameters, 3, reply.get(), int(size + NkReplies::ResponseHeaderSize),
                          &delivered);
        if (VnPtpResult::failed(status)) {
            nkThreadError(status, where, "Thread escape comand 'GetPartialObject' failed.");
            return;
        }
        // A reply without data would never finish the object; more than the rest is not ours.
        if (delivered <= 0)
            return;
        const quint32 part = std::min(quint32(delivered), size - received);
        std::memcpy(picture.get() + received, reply.get() + NkReplies::ResponseHeaderSize, part);
        received += part;
        VnThreadHandOff::post(theDriver, new NkProgressEvent(int(double(received) / double(size) * 100.0)));
    }
    aPicture = std::move(picture);
    aSize = size;
}
