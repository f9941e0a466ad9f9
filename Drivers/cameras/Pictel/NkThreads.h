#pragma once

#include "PreviewReadyEvent.h"

#include <QByteArray>
#include <QEvent>
#include <QImage>
#include <QThread>

#include <atomic>
#include <memory>

class VnNkDevice;
class VnPtpChannel;

// A download's progress in percent, posted by the transfer thread to the driver.
class NkProgressEvent : public QEvent
{
public:
    explicit NkProgressEvent(int aPercent) : QEvent(QEvent::Type(1100)), thePercent(aPercent) {}
    int percent() const { return thePercent; }

private:
    int thePercent;
};

// A live frame on its way to the receiver. It counts itself among the frames in flight until it
// is gone (delivered or dropped), so that the live-view thread skips frames while the receiver
// has not caught up and the queue never grows.
class NkPreviewEvent : public PreviewReadyEvent
{
public:
    NkPreviewEvent(TransferData* aData, std::shared_ptr<std::atomic<int>> anInFlight);
    ~NkPreviewEvent() override;

private:
    std::shared_ptr<std::atomic<int>> theInFlight;
};

// Live view: switches the camera's live view on, then fetches one live image after the other,
// reduces each to 320 x 240 and posts it to the receiver, until it is asked to stop. It reaches the
// camera through a channel of its own (its own session, the cookie the driver registered).
// Destroying it stops and joins it; every call it makes to the camera ends in bounded time.
class NkPreviewThread : public QThread
{
public:
    explicit NkPreviewThread(VnNkDevice* aDriver);
    ~NkPreviewThread() override;

    void setStop(bool aStop) { theStop = aStop; }
    // Set before each start.
    void setReceiver(QObject* aReceiver) { theReceiver = aReceiver; }
    void setCookie(quint32 aCookie) { theCookie = aCookie; }
    // Live frames posted and not yet delivered or dropped.
    int framesInFlight() const { return theInFlight->load(); }

    // One live image (the bytes behind the live-view header); false after a failed request.
    bool getLVFBuffer(VnPtpChannel* anExtras, QByteArray& anImage);
    bool switchLiveView(VnPtpChannel* anExtras, bool on);
    // A live image's bytes as the picture the receiver gets: decoded, at 320 x 240 (null when
    // the bytes are no picture).
    static QImage livePicture(const QByteArray& anImage);

protected:
    void run() override;

private:
    void live();

    VnNkDevice* theDriver; // not owned
    std::atomic<bool> theStop{false};
    QObject* theReceiver = nullptr; // not owned
    quint32 theCookie = 0;
    std::shared_ptr<std::atomic<int>> theInFlight = std::make_shared<std::atomic<int>>(0);
    QByteArray theReply;     // reused from request to request
    bool theFailing = false; // a run of failed requests is recorded once
};

// The download of one picture: GetObjectInfo for its size, then GetPartialObject for the rest of
// the object until it is complete. Every run ends with exactly one completion posted to the
// driver, empty when the picture cannot be had.
class NkTransferThread : public QThread
{
public:
    NkTransferThread(VnNkDevice* aDriver, quint32 aCookie);
    ~NkTransferThread() override;

    void setStop(bool aStop) { theStop = aStop; }
    void setCookie(quint32 aCookie) { theCookie = aCookie; }
    void setObjectHandle(quint32 aHandle) { theHandle = aHandle; }

protected:
    void run() override;

private:
    // The whole object into aPicture (aSize bytes); aPicture stays null when it cannot be had.
    void download(VnPtpChannel* anExtras, std::unique_ptr<uchar[]>& aPicture, quint32& aSize);

    VnNkDevice* theDriver; // not owned
    std::atomic<bool> theStop{false};
    quint32 theCookie;
    quint32 theHandle = 0;
};
