#pragma once

#include "EdsSdk.h"
#include "PreviewReadyEvent.h"

#include <QEvent>
#include <QThread>

#include <atomic>
#include <memory>

class VnCnEDDevice;

// A download's progress in percent, posted to the driver.
class CnProgressEvent : public QEvent
{
public:
    explicit CnProgressEvent(int aPercent) : QEvent(QEvent::Type(1100)), thePercent(aPercent) {}
    int percent() const { return thePercent; }

private:
    int thePercent;
};

// A live frame (the camera's JPEG bytes) on its way to the receiver. It counts itself among the
// frames in flight until it is delivered or dropped, so that the live-view thread does not queue
// frames faster than the receiver takes them.
class CnPreviewEvent : public PreviewReadyEvent
{
public:
    CnPreviewEvent(TransferData* aData, std::shared_ptr<std::atomic<int>> anInFlight);
    ~CnPreviewEvent() override;

private:
    std::shared_ptr<std::atomic<int>> theInFlight;
};

// Live view: downloads the camera's live-view pictures one after the other and posts each to the
// receiver of the latest start. It holds the driver's live-view lock while its loop runs and frees
// it only while it waits on the driver's live-view condition: parked by the hold flag, or pausing
// while the receiver is busy or after a failed download. Whoever sets stop or clears hold does so
// holding the lock and wakes the condition, so no wake is lost. A loop that ends without being
// stopped (the stream cannot be read) posts a LiveViewEndedEvent after its last frame.
class CnPreviewThread : public QThread
{
public:
    // Pause while the receiver is busy and after a failed download.
    static constexpr int PauseMs = 40;

    explicit CnPreviewThread(VnCnEDDevice* aDriver);
    ~CnPreviewThread() override;

    void setStop(bool aStop) { theStop = aStop; }
    void setHold(bool aHold) { theHold = aHold; }
    bool isStopping() const { return theStop; }
    // Whether the loop ended by itself (and said so to the receiver) rather than being stopped.
    bool hasEnded() const { return theEnded; }
    // Set before each start (the receiver may change while it runs: the next frame goes there).
    void setCamera(EdsCameraRef aCamera) { theCamera = aCamera; }
    void setReceiver(QObject* aReceiver) { theReceiver = aReceiver; }
    int framesInFlight() const { return theInFlight->load(); }

protected:
    void run() override;

private:
    void live();

    VnCnEDDevice* theDriver; // not owned
    std::atomic<bool> theStop{false};
    std::atomic<bool> theHold{false};
    std::atomic<bool> theEnded{false};
    std::atomic<EdsCameraRef> theCamera{nullptr};
    std::atomic<QObject*> theReceiver{nullptr}; // not owned
    std::shared_ptr<std::atomic<int>> theInFlight = std::make_shared<std::atomic<int>>(0);
};

// The download of one picture item and, for a RAW picture, its conversion to an 8-bit colour
// image. Every run posts exactly one completion to the receiver: the JPEG file's bytes, the
// converted image, or an empty record when the picture cannot be had.
class CnTransferThread : public QThread
{
public:
    explicit CnTransferThread(QObject* aReceiver);
    ~CnTransferThread() override;

    // Set before each start. The item's reference stays the driver's.
    void setItem(EdsDirectoryItemRef anItem) { theItem = anItem; }
    void setRaw(bool aRaw) { theRaw = aRaw; }

    // What a download step reports its progress to: percent x scale + offset, posted to receiver.
    struct ProgressContext
    {
        double scale;
        int offset;
        QObject* receiver;
    };
    static EdsError downloadProgressCallback(quint32 aPercent, void* aContext, bool* aCancel);

protected:
    void run() override;

private:
    // Makes the stream and downloads the item into it.
    EdsError download(EdsStreamRef& aStream, quint32& aSize);
    EdsError convert(EdsStreamRef aStream);
    EdsError copy(EdsStreamRef aStream, quint32 aSize);

    QObject* theReceiver; // not owned
    EdsDirectoryItemRef theItem = nullptr;
    bool theRaw = false;
};
