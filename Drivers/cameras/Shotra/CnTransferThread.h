#pragma once

#include "CnPictureAssembly.h"
#include "Prsdk.h"

#include <QEvent>
#include <QThread>

// A download's progress in percent, posted by the transfer thread to the driver.
class CnProgressEvent : public QEvent
{
public:
    explicit CnProgressEvent(int aPercent) : QEvent(QEvent::Type(1100)), thePercent(aPercent) {}
    int percent() const { return thePercent; }

private:
    int thePercent;
};

// The download of one released picture: the library hands it over in chunks on this thread, and
// the finished picture goes to the receiver in a TransferCompleteEvent. Every run posts exactly one
// completion, an empty one when the download fails. The driver gives it the camera and the picture
// before each start and never starts it while it runs.
class CnTransferThread : public QThread
{
public:
    explicit CnTransferThread(QObject* aReceiver) : theReceiver(aReceiver) {}
    ~CnTransferThread() override;

    void setCamera(PrCameraHandle aCamera) { theCamera = aCamera; }
    void setObject(PrObjectHandle anObject) { theObject = anObject; }

    static constexpr quint32 ChunkSize = 2048;
    // One step of the download, with the thread as context.
    static PrResult releasedDataCallback(PrCameraHandle aCamera, PrObjectHandle anObject, void* aContext,
                                         const void* aProgress);

protected:
    void run() override;

private:
    void complete(uchar* aData, quint32 aSize);

    QObject* theReceiver; // not owned: the driver, which joins the thread before it goes
    PrCameraHandle theCamera = 0;
    PrObjectHandle theObject = 0;
    CnPictureAssembly theAssembly;
    bool theCompleted = false;
};
