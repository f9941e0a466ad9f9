// Live view of the camera control panel: switching it, the frames of video devices into the
// kernel's main image, the previews of still cameras on the panel's canvas, the camera monitor,
// the video-input preview and pause.
#include "SfGuiDeviceControler.h"
#include "SfLiveFrame.h"

#include "LiveViewEndedEvent.h"
#include "MyQCanvas.h"
#include "PreviewReadyEvent.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnVideoPreview.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScopedValueRollback>
#include <QStatusBar>

#include <algorithm>
#include <limits>

namespace {
constexpr QSize kNoSize(-1, -1);
} // namespace

// --- switching -----------------------------------------------------------------------------------------

void SfGuiDeviceControler::slotLiveVideoToggled(bool aToggled)
{
    if (!theCurrentDevice)
        return;
    // Switching off hands the saved image back and announces it; a frame delivered meanwhile
    // (painting lets posted events run) must find live view already off, or it would replace the
    // image just handed back.
    if (!aToggled)
        theLiveVideoOn = false;
    if (theCurrentDevice->isVideoDevice()) {
        switchVideoLive(aToggled);
    } else {
        // A frame handler cut short by a lost device may have left the busy flag set.
        if (aToggled)
            theCurrentDevice->setPreviewIsProcessing(false);
        theCurrentDevice->setLiveVideo(aToggled, this, theScEditor);
    }
    if (!theCurrentDevice)
        return;

    theLiveVideoOn = aToggled;
    if (!aToggled) {
        if (thePreviewSprite && theScEditor)
            deletePreviewSprite();
        if (theCurrentDevice->isVideoDevice()) {
            if (theScEditor && theScEditor->getCanvas())
                theScEditor->getCanvas()->update();
            if (theMainStatusBar)
                theMainStatusBar->clearMessage();
        }
        updatePreviewCanvas();
    }
}

void SfGuiDeviceControler::switchVideoLive(bool aToggled)
{
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    if (aToggled) {
        theTbPause->setEnabled(true);
        theTbCaptureVideo->setEnabled(true);
        theGbCapSettings->setEnabled(false);
        theFrameClock = theClock->now();
        theIntervalCount = theIntervalIndex = 0;
        theSavedImage.reset(kernel->getImage() ? new VnImage(*kernel->getImage()) : nullptr);
        theCurrentDevice->setPreviewIsProcessing(false);
    } else {
        setCheckedQuietly(theTbPause, false);
        theTbPause->setEnabled(false);
        theTbCaptureVideo->setEnabled(false);
        theGbCapSettings->setEnabled(true);
        enableCaptureFileControls();
        if (theGbCapSettings->isChecked())
            theRecordIcon.addFile(QStringLiteral(":/Record.svg"), QSize(), QIcon::Normal);
        theTbCaptureVideo->setIcon(theRecordIcon);
    }

    const bool wasRecording = theCurrentDevice->isRecording();
    theCurrentDevice->setLiveVideo(aToggled, this, theScEditor);

    const QSize deviceSize = theCurrentDevice->getImageSize();
    if (aToggled) {
        if (theSavedImage && QSize(theSavedImage->getWidth(), theSavedImage->getHeight()) != deviceSize) {
            thePendingOldSize = QSize(theSavedImage->getWidth(), theSavedImage->getHeight());
            thePendingNewSize = deviceSize;
        }
        return;
    }

    theGbCapSettings->setChecked(false);
    if (wasRecording)
        finishRecording();
    restoreSavedImage(deviceSize);
}

void SfGuiDeviceControler::restoreSavedImage(const QSize& aLiveSize)
{
    if (!theSavedImage)
        return;
    const QSize saved(theSavedImage->getWidth(), theSavedImage->getHeight());
    VnSFKernelData::getInstance()->setImage(theSavedImage.release());
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    center->emitSignalFrameReadyStop(0);
    center->emitSignalCurentResChangedByCamera(aLiveSize, saved);
}

void SfGuiDeviceControler::endLiveView()
{
    // The device is gone and is not called: only what the panel holds goes back.
    theLiveVideoOn = false;
    const VnImage* live = VnSFKernelData::getInstance()->getImage();
    restoreSavedImage(live ? QSize(live->getWidth(), live->getHeight()) : QSize(0, 0));
    thePendingOldSize = thePendingNewSize = kNoSize;
    setCheckedQuietly(theTbPlay, false);
    setCheckedQuietly(theTbPause, false);
    theTbPause->setEnabled(false);
    theTbCaptureVideo->setEnabled(false);
    if (theGbCapSettings->isChecked()) {
        theRecordIcon.addFile(QStringLiteral(":/Record.svg"), QSize(), QIcon::Normal);
        resetAviCapture();
    }
    theTbCaptureVideo->setIcon(theRecordIcon);
    deletePreviewSprite();
    updatePreviewCanvas();
    if (theMainStatusBar)
        theMainStatusBar->clearMessage();
}

// --- frames --------------------------------------------------------------------------------------------

void SfGuiDeviceControler::customEvent(QEvent* anEvent)
{
    if (anEvent->type() == LiveViewEndedEvent::eventType()) {
        liveViewEnded();
        return;
    }
    if (anEvent->type() != PreviewReadyEvent::EventType)
        return;
    auto* event = static_cast<PreviewReadyEvent*>(anEvent);
    if (!theCurrentDevice || !theLiveVideoOn || theInFrame) {
        dropFrame(event);
        return;
    }
    QScopedValueRollback<bool> handling(theInFrame, true);
    // Handling a frame may let the director replace the device; only a living one is told.
    QPointer<VnPhotoDevice> device = theCurrentDevice;
    device->setPreviewIsProcessing(true);
    if (device->isVideoDevice())
        playoutLiveFrame(event);
    else
        showPreviewImage(event);
    if (device)
        device->setPreviewIsProcessing(false);
}

void SfGuiDeviceControler::liveViewEnded()
{
    // The camera's stream broke: live view goes off as if the user had switched it off, its
    // button too, so that switching it on again starts it anew.
    if (!theCurrentDevice || !theLiveVideoOn)
        return;
    if (theCurrentDevice->isVideoDevice()) {
        setCheckedQuietly(theTbPlay, false);
    } else {
        // No preview choice stays checked: a checked radio button cannot be clicked on again.
        theRbLive->setAutoExclusive(false);
        setCheckedQuietly(theRbLive, false);
        theRbLive->setAutoExclusive(true);
    }
    slotLiveVideoToggled(false);
}

void SfGuiDeviceControler::dropFrame(PreviewReadyEvent* anEvent)
{
    // Qt images and byte buffers go with the event; a VnImage is ours to free.
    TransferData* data = anEvent->data();
    if (data && data->size == 0 && data->data) {
        delete reinterpret_cast<VnImage*>(data->data);
        data->data = nullptr;
    }
}

void SfGuiDeviceControler::playoutLiveFrame(PreviewReadyEvent* anEvent)
{
    // A recording that can no longer succeed (a full disk) ends now rather than when the user
    // stops it; not from inside this frame, whose device call is still under way.
    if (theCurrentDevice->isRecording() && !theCurrentDevice->getRecordingError().isEmpty())
        QMetaObject::invokeMethod(this, &SfGuiDeviceControler::endFailedRecording, Qt::QueuedConnection);
    measureFrameRate(anEvent->fps);
    if (!copyLiveFrame(anEvent))
        return;

    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    const VnImage* image = VnSFKernelData::getInstance()->getImage();
    if (thePendingOldSize.isValid() && thePendingNewSize.isValid() && image &&
        QSize(image->getWidth(), image->getHeight()) == thePendingNewSize) {
        const QSize oldSize = thePendingOldSize;
        const QSize newSize = thePendingNewSize;
        thePendingOldSize = thePendingNewSize = kNoSize;
        center->emitSignalCurentResChangedByCamera(oldSize, newSize);
    }
    center->emitSignalFrameReadyPlayout(0);
}

void SfGuiDeviceControler::measureFrameRate(float aDriverFps)
{
    if (theMainStatusBar && aDriverFps >= 0.0f) {
        theMainStatusBar->showMessage(QStringLiteral("FPS: ") + QString::number(double(aDriverFps), 'f', 2));
        return;
    }
    const qint64 now = theClock->now();
    theFrameIntervals[size_t(theIntervalIndex)] =
        int(std::clamp<qint64>(now - theFrameClock, 0, std::numeric_limits<int>::max()));
    theIntervalCount = qMin(theIntervalCount + 1, int(theFrameIntervals.size()));
    qint64 sum = 0;
    for (int i = 0; i < theIntervalCount; ++i)
        sum += theFrameIntervals[size_t(i)];
    qint64 mean = sum / theIntervalCount;
    if (mean == 0)
        mean = 1;
    if (theMainStatusBar)
        theMainStatusBar->showMessage(QStringLiteral("FPS: ") + QString::number(1000 / mean, 10));
    theIntervalIndex = (theIntervalIndex + 1) % int(theFrameIntervals.size());
    theFrameClock = now;
}

bool SfGuiDeviceControler::copyLiveFrame(PreviewReadyEvent* anEvent)
{
    TransferData* data = anEvent->data();
    if (!data || !data->data)
        return true;
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    VnImage* target = kernel->getImage();
    if (!target) {
        target = new VnImage();
        kernel->setImage(target);
    }

    if (data->size > 1) {
        QString why;
        if (!SfLiveFrame::copyRawFrame(*target, anEvent->width, anEvent->height, data->data, data->size, why)) {
            VnAppError::logError(why);
            return false;
        }
        return true;
    }
    if (data->size == 1) {
        std::unique_ptr<QImage> frame(reinterpret_cast<QImage*>(data->data));
        data->data = nullptr;
        data->size = 0;
        QString why;
        if (!SfLiveFrame::copyQtFrame(*target, *frame, why)) {
            VnAppError::logError(why);
            return false;
        }
        return true;
    }

    std::unique_ptr<VnImage> frame(reinterpret_cast<VnImage*>(data->data));
    data->data = nullptr;
    SfLiveFrame::takeImageFrame(*target, std::move(*frame));
    return true;
}

void SfGuiDeviceControler::showPreviewImage(PreviewReadyEvent* anEvent)
{
    TransferData* data = anEvent->data();
    if (!data || !data->data)
        return;
    QImage preview;
    if (data->size > 1) {
        preview = SfLiveFrame::decodePreview(data->data, data->size);
        if (preview.isNull()) {
            if (VnAppSettings::theDebugMessages)
                VnAppError::logError(SfLiveFrame::previewErrorText(data->data, data->size));
            return;
        }
    } else if (data->size == 1) {
        std::unique_ptr<QImage> frame(reinterpret_cast<QImage*>(data->data));
        data->data = nullptr;
        data->size = 0;
        preview = SfLiveFrame::fitPreview(*frame);
    } else {
        // A still camera's preview comes as a Qt image or as encoded bytes; anything else is
        // not drawn, but freed.
        dropFrame(anEvent);
        return;
    }
    if (!thePreviewCanvas || preview.isNull())
        return;
    deletePreviewSprite();
    thePreviewSprite = thePreviewCanvas->addPixmap(QPixmap::fromImage(preview));
    thePreviewSprite->setZValue(-100);
    thePreviewSprite->setPos(0, 0);
    updatePreviewCanvas();
}

// --- other previews, pause, view and media -----------------------------------------------------------------

void SfGuiDeviceControler::slotLCDToggled(bool aToggled)
{
    if (!theCurrentDevice)
        return;
    if (!aToggled) {
        deletePreviewSprite();
        updatePreviewCanvas();
    }
    if (theCurrentDevice->isLCDOn() != aToggled)
        theCurrentDevice->switchLCD(aToggled);
}

void SfGuiDeviceControler::slotVideoOutToggled(bool aToggled)
{
    if (theVideoInputs.isEmpty())
        return;
    if (theVideoPreview)
        theVideoPreview->setLiveVideo(theVideoInputs.first(), aToggled, thePreviewView);
    if (!aToggled) {
        deletePreviewSprite();
        updatePreviewCanvas();
    }
    if (theCurrentDevice)
        theCurrentDevice->switchVideo(aToggled);
}

void SfGuiDeviceControler::slotPauseToggled(bool aToggled)
{
    if (!theCurrentDevice || !theCurrentDevice->isVideoDevice())
        return;
    if (!theCurrentDevice->holdLiveVideo(aToggled)) {
        setCheckedQuietly(theTbPause, !aToggled);
        return;
    }
    if (theGbCapSettings->isChecked())
        return;
    thePbFilterProp->setEnabled(!aToggled);
    thePbOutputProp->setEnabled(!aToggled);
    theCbVideoRes->setEnabled(!aToggled);
    if (aToggled)
        VnSFSignalCenter::getInstance()->emitSignalFrameReadyStop(0);
}

void SfGuiDeviceControler::slotCanvasWindowResized(int aWidth, int aHeight)
{
    if (theScEditor && theCurrentDevice)
        theCurrentDevice->canvasWindowResized(aWidth, aHeight);
}

void SfGuiDeviceControler::slotNewMediaReadyInKernel(const VnMediaInfo&, bool&)
{
    if (!theCurrentDevice || !theCurrentDevice->isVideoDevice())
        return;
    slotLiveVideoToggled(false);
    setCheckedQuietly(theTbPlay, false);
}
