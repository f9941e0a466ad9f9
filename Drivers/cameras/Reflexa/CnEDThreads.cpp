#include "CnEDThreads.h"

#include "CnEDValues.h"
#include "LiveViewEndedEvent.h"
#include "TransferCompleteEvent.h"
#include "VnAppError.h"
#include "VnCnEDDevice.h"
#include "VnImage.h"
#include "VnMicroscopeCameraDriver.h"
#include "VnThreadHandOff.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <new>

namespace {

// The stream's bytes from its start into a new buffer of aSize bytes, of which aRead arrived;
// null when the stream cannot be read at all. aResult is not Ok unless all aSize bytes arrived.
uchar* cnReadStream(EdsStreamRef aStream, quint32 aSize, EdsError& aResult, quint64& aRead)
{
    aRead = 0;
    aResult = EdsSeek(aStream, 0, 1);
    if (aResult != EdsResult::Ok)
        return nullptr;
    std::unique_ptr<uchar[]> bytes(new (std::nothrow) uchar[aSize]);
    if (!bytes) {
        aResult = EdsResult::OutOfMemory;
        return nullptr;
    }
    aResult = EdsRead(aStream, aSize, bytes.get(), &aRead);
    aRead = std::min<quint64>(aRead, aSize);
    if (aResult == EdsResult::Ok && aRead != aSize)
        aResult = EdsResult::StreamEnd;
    return bytes.release();
}

// The same, null unless the whole of aSize bytes arrived.
uchar* cnReadWholeStream(EdsStreamRef aStream, quint32 aSize, EdsError& aResult)
{
    quint64 read = 0;
    std::unique_ptr<uchar[]> bytes(cnReadStream(aStream, aSize, aResult, read));
    return aResult == EdsResult::Ok ? bytes.release() : nullptr;
}

} // namespace

CnPreviewEvent::CnPreviewEvent(TransferData* aData, std::shared_ptr<std::atomic<int>> anInFlight)
    : PreviewReadyEvent(aData, true), theInFlight(std::move(anInFlight))
{
    ++*theInFlight;
}

CnPreviewEvent::~CnPreviewEvent()
{
    --*theInFlight;
}

CnPreviewThread::CnPreviewThread(VnCnEDDevice* aDriver) : theDriver(aDriver)
{
}

CnPreviewThread::~CnPreviewThread()
{
    {
        std::lock_guard locker(theDriver->liveViewLock());
        theStop = true;
        theDriver->liveViewCondition().notify_all();
    }
    wait();
    VnThreadHandOff::received(this);
}

void CnPreviewThread::run()
{
    live();
    VnThreadHandOff::handedOff(this);
}

void CnPreviewThread::live()
{
    theEnded = false;
    EdsStreamRef stream = nullptr;
    EdsEvfImageRef image = nullptr;
    EdsError result = EdsCreateMemoryStream(0, &stream);
    if (result == EdsResult::Ok)
        result = EdsCreateEvfImageRef(stream, &image);
    std::unique_lock lock(theDriver->liveViewLock());
    std::condition_variable& condition = theDriver->liveViewCondition();
    const auto pause = [&lock, &condition] { condition.wait_for(lock, std::chrono::milliseconds(PauseMs)); };
    while (!theStop && result == EdsResult::Ok) {
        // A receiver still busy with a frame gets no new one: the thread looks again a little later.
        if (theDriver->isPreviewProcessing() || theInFlight->load() > 0) {
            pause();
            continue;
        }
        if (theHold) {
            condition.wait(lock);
            continue;
        }
        if (theStop)
            continue;
        // No frame ready (or a camera that fails): asked again after a pause, not in a tight loop.
        if (EdsDownloadEvfImage(theCamera.load(), image) != EdsResult::Ok) {
            pause();
            continue;
        }
        quint32 length = 0;
        if (EdsSeek(stream, 0, 1) != EdsResult::Ok || EdsGetLength(stream, &length) != EdsResult::Ok || length <= 1 ||
            length > CnEDValues::MaxLiveFrameSize) {
            pause();
            continue;
        }
        quint64 read = 0;
        std::unique_ptr<uchar[]> bytes(cnReadStream(stream, length, result, read));
        // Encoded bytes (size above 1): the receiver decodes them; the record frees them. A frame
        // that could be read only in part still goes (as much of it as arrived), and a stream that
        // cannot be read ends live view after it.
        if (read > 1)
            VnThreadHandOff::post(theReceiver.load(),
                                  new CnPreviewEvent(new TransferData(bytes.release(), quint32(read)), theInFlight));
    }
    // Live view that ended by itself (its stream broke, or never came) is announced after the last
    // frame, so that the receiver does not go on showing a dead stream as live.
    if (!theStop) {
        theEnded = true;
        VnThreadHandOff::post(theReceiver.load(), new LiveViewEndedEvent());
    }
    lock.unlock();
    if (image)
        EdsRelease(image);
    if (stream)
        EdsRelease(stream);
}

CnTransferThread::CnTransferThread(QObject* aReceiver) : theReceiver(aReceiver)
{
}

CnTransferThread::~CnTransferThread()
{
    wait();
    VnThreadHandOff::received(this);
}

EdsError CnTransferThread::downloadProgressCallback(quint32 aPercent, void* aContext, bool*)
{
    const auto* context = static_cast<const ProgressContext*>(aContext);
    VnThreadHandOff::post(context->receiver,
                          new CnProgressEvent(int(context->offset + double(aPercent) * context->scale)));
    return EdsResult::Ok;
}

void CnTransferThread::run()
{
    EdsStreamRef stream = nullptr;
    quint32 size = 0;
    EdsError result = download(stream, size);
    if (result == EdsResult::Ok)
        result = theRaw ? convert(stream) : copy(stream, size);
    // The item's reference stays the driver's: it gives it back when the completion arrives.
    if (stream)
        EdsRelease(stream);
    if (result != EdsResult::Ok) {
        VnAppError(VnAppError::CatGeneral, 101, int(result), nullptr, QStringLiteral("run() (transfer thread)"),
                   QStringLiteral("Canon ED camera driver"),
                   QStringLiteral("A command issued in the transfer thread failed."));
        // Whoever waits for the picture is answered, with nothing.
        VnThreadHandOff::post(theReceiver, new TransferCompleteEvent(new TransferData(nullptr, 0), true));
    }
    VnThreadHandOff::handedOff(this);
}

EdsError CnTransferThread::download(EdsStreamRef& aStream, quint32& aSize)
{
    EdsDirectoryItemInfo info{};
    EdsError result = EdsGetDirectoryItemInfo(theItem, &info);
    if (result != EdsResult::Ok)
        return result;
    // Nothing, one byte (it would read as a Qt image on the way to the receivers) or more than any
    // picture: a damaged item.
    if (info.size <= 1 || info.size > CnEDValues::MaxItemSize)
        return EdsResult::InvalidParameter;
    aSize = info.size;
    // The stream is made as large as the item at once, so that it does not grow step by step.
    result = EdsCreateMemoryStream(info.size, &aStream);
    if (result != EdsResult::Ok)
        return result;
    ProgressContext context{theRaw ? 0.1 : 1.0, 0, theReceiver};
    result = EdsSetProgressCallback(aStream, downloadProgressCallback, 2, &context);
    if (result == EdsResult::Ok)
        result = EdsDownload(theItem, info.size, aStream);
    if (result == EdsResult::Ok)
        result = EdsDownloadComplete(theItem);
    EdsSetProgressCallback(aStream, nullptr, 2, nullptr);
    return result;
}

EdsError CnTransferThread::convert(EdsStreamRef aStream)
{
    EdsError result = EdsSeek(aStream, 0, 1);
    EdsImageRef image = nullptr;
    if (result == EdsResult::Ok)
        result = EdsCreateImageRef(aStream, &image);
    EdsImageInfo info{};
    if (result == EdsResult::Ok)
        result = EdsGetImageInfo(image, EdsImage::SourceRawFullView, &info);
    const quint64 size = result == EdsResult::Ok ? CnEDValues::rgbBufferSize(info.width, info.height) : 0;
    if (result == EdsResult::Ok && size == 0)
        result = EdsResult::InvalidParameter;
    std::unique_ptr<VnImage> picture;
    std::unique_ptr<uchar[]> rows;
    EdsStreamRef target = nullptr;
    const size_t row = size_t(info.width) * 3;
    if (result == EdsResult::Ok) {
        picture.reset(new (std::nothrow) VnImage(int(info.width), int(info.height), 3));
        if (!picture || !picture->getData())
            result = EdsResult::OutOfMemory;
    }
    if (result == EdsResult::Ok) {
        // The library writes packed rows: straight into the image when its rows are packed too,
        // else into one buffer whose rows are then copied (the image's are aligned to 4 bytes).
        uchar* buffer = picture->getData();
        if (size_t(picture->getStep()) != row) {
            rows.reset(new (std::nothrow) uchar[size_t(size)]);
            buffer = rows.get();
        }
        result = buffer ? EdsCreateMemoryStreamFromPointer(buffer, size, &target) : EdsResult::OutOfMemory;
    }
    if (result == EdsResult::Ok) {
        ProgressContext context{0.9, 10, theReceiver};
        result = EdsSetProgressCallback(target, downloadProgressCallback, 2, &context);
        const qint32 width = qint32(info.width), height = qint32(info.height);
        if (result == EdsResult::Ok)
            result = EdsGetImage(image, EdsImage::SourceRawFullView, EdsImage::TargetRgb8, {0, 0, width, height},
                                 {width, height}, target);
        EdsSetProgressCallback(target, nullptr, 2, nullptr);
    }
    if (result == EdsResult::Ok) {
        if (rows)
            for (quint32 y = 0; y < info.height; ++y)
                std::memcpy(picture->getData() + size_t(y) * size_t(picture->getStep()), rows.get() + y * row, row);
        picture->swapRB();
        // Size 0: the image passes to the receivers of the transfer signal; unreceived, the event
        // frees it.
        VnThreadHandOff::post(theReceiver, new VnMicroscopeCameraDriver::PictureEvent(picture.release()));
    }
    if (target)
        EdsRelease(target);
    if (image)
        EdsRelease(image);
    return result;
}

EdsError CnTransferThread::copy(EdsStreamRef aStream, quint32 aSize)
{
    EdsError result = EdsResult::Ok;
    uchar* bytes = cnReadWholeStream(aStream, aSize, result);
    if (bytes)
        VnThreadHandOff::post(theReceiver, new TransferCompleteEvent(new TransferData(bytes, aSize), true));
    return result;
}
