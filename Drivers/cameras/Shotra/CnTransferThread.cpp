/*
 * Downloads one released picture on its own thread. run asks the library for the picture's
 * released data in ChunkSize pieces with releasedDataCallback, passing the thread itself as
 * context. The callback reads the announced size from the start message into theAssembly, adds
 * each chunk while posting a clamped progress event, and on the end message takes the finished
 * buffer and passes it to complete. complete sets theCompleted and posts the single
 * TransferCompleteEvent. Once it is set, later callbacks are ignored and run's own fallback posts
 * nothing more.
 */
#include "CnTransferThread.h"

#include "TransferCompleteEvent.h"
#include "VnAppError.h"
#include "VnPtpData.h"
#include "VnThreadHandOff.h"

#include <algorithm>

CnTransferThread::~CnTransferThread()
{
    // Joining here keeps theAssembly and the callback's context alive until any chunk still
    // arriving has been handled.
    wait();
}

void CnTransferThread::run()
{
    // The flag is reset on each run: a thread restarted for the next picture would otherwise
    // ignore every callback as already finished.
    theCompleted = false;
    const PrResult result = PR_RC_GetReleasedData(theCamera, theObject, 0xC008, ChunkSize, this, releasedDataCallback);
    if (result != 0) {
        VnAppError(VnAppError::CatGeneral, 101, int(result), nullptr, QStringLiteral("run() (transfer thread)"),
                   QStringLiteral("Canon PS camera driver"),
                   QStringLiteral("Thread command 'PR_RC_GetReleasedData' failed."));
        quint32 size = 0;
        // take hands the partial buffer out of the assembly, and it is freed here.
        delete[] theAssembly.take(size); // a picture cut off is no picture
    }
    // A download the library ended without its end message leaves no picture either.
    if (!theCompleted)
        complete(nullptr, 0);
    VnThreadHandOff::handedOff(this);
}

void CnTransferThread::complete(uchar* aData, quint32 aSize)
{
    theCompleted = true;
    // A record of size 1 would stand for a Qt image: a one-byte picture is no picture.
    if (aSize < 2) {
        delete[] aData;
        aData = nullptr;
        aSize = 0;
    }
    // TransferData takes over aData; a failed or empty download posts nullptr with size 0.
    VnThreadHandOff::post(theReceiver, new TransferCompleteEvent(new TransferData(aData, aSize), true));
}

PrResult CnTransferThread::releasedDataCallback(PrCameraHandle, PrObjectHandle, void* aContext, const void* aProgress)
{
    auto* thread = static_cast<CnTransferThread*>(aContext);
    const auto* progress = static_cast<const PrProgress*>(aProgress);
    // After the end message has completed the download, any further message is acknowledged and
    // ignored.
    if (!thread || !progress || thread->theCompleted)
        return 0;
    switch (progress->message) {
    case PrProgress::Start: {
        // The header block announces the picture's size at byte 20.
        quint32 announced = 0;
        if (progress->data) {
            // The reader is bounded to 24 bytes, so the size comes only from bytes 20 to 23 of the
            // header.
            VnPtpData::Reader header(static_cast<const uchar*>(progress->data), 24);
            header.skip(20);
            announced = header.get32();
        }
        thread->theAssembly.start(announced);
        break;
    }
    case PrProgress::Data:
        // A library figure above 100 is clamped, so 130 is posted as 100.
        VnThreadHandOff::post(thread->theReceiver, new CnProgressEvent(int(std::min(progress->percentComplete, 100u))));
        thread->theAssembly.add(progress->offset, static_cast<const uchar*>(progress->data), progress->length);
        break;
    case PrProgress::End: {
        quint32 size = 0;
        uchar* picture = thread->theAssembly.take(size);
        thread->complete(picture, size);
        break;
    }
    default:
        break;
    }
    return 0;
}
