/*
 * Drives one camera for the automation panel. The constructor wires the panel's widgets and the
 * device director, and claims the camera by announcing exclusive access. Choosing a camera name
 * activates its device and loads its resolutions. Live view first copies the document's image;
 * each posted frame then goes through processPreviewEvent into the kernel's main image until live
 * view stops and the copy is handed back. Still pictures arrive through slotTransferComplete and
 * go to the photo editor. Another requester's access claim disables the camera widgets and
 * detaches the director and transfer signals until that same requester releases the camera.
 */
#include "VnCameraHandler.h"

#include "MyQCanvas.h"
#include "PreviewReadyEvent.h"
#include "SfLiveFrame.h"
#include "VnAppError.h"
#include "VnAutomationUnits.h"
#include "VnCalibData.h"
#include "VnDeviceDirector.h"
#include "VnGuiAutomation.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

namespace {

// The name the resolution list shows for a device without a code in force.
const QString cameraNoResolution = QStringLiteral("-");

// Changes the check state without emitting toggled, so the slots connected to the button, which
// start or stop the device, do not run.
void cameraSetCheckedQuietly(QAbstractButton* aButton, bool aChecked)
{
    const bool blocked = aButton->blockSignals(true);
    aButton->setChecked(aChecked);
    aButton->blockSignals(blocked);
}

QSize cameraImageSize(const VnImage& anImage)
{
    return QSize(anImage.getWidth(), anImage.getHeight());
}

// A frame nobody copies: Qt images and byte buffers go with the event, a VnImage is the
// receiver's to free.
void cameraDropFrame(PreviewReadyEvent* anEvent)
{
    // A payload of size 0 carries a VnImage; payloads of any other size are not touched here.
    TransferData* data = anEvent->data();
    // The pointer is nulled after the delete, so the event no longer refers to the freed image.
    if (data && data->size == 0 && data->data) {
        delete reinterpret_cast<VnImage*>(data->data);
        data->data = nullptr;
    }
}

} // namespace

// theAccessOwner starts as this: the handler counts as holding the camera until another requester
// claims it.
VnCameraHandler::VnCameraHandler(QWidget* aView, VnGuiAutomation* aPanel)
    : theView(aView), thePanel(aPanel), theAccessOwner(this)
{
    // The status bar is found only when the panel's parent is a main window; otherwise
    // theStatusBar stays null and every rate or progress message is skipped.
    if (auto* window = qobject_cast<QMainWindow*>(thePanel->parentWidget()))
        theStatusBar = window->statusBar();

    connectDirector(true);
    connect(thePanel->theCbCameras, &QComboBox::textActivated, this, &VnCameraHandler::slotCameraActivated);
    connect(thePanel->theCbRes, &QComboBox::textActivated, this, &VnCameraHandler::slotResolutionSelected);
    connect(thePanel->theTbFilterProp, &QToolButton::clicked, this, &VnCameraHandler::slotFilterPropClicked);
    connect(thePanel->theTbCrossbProp, &QToolButton::clicked, this, &VnCameraHandler::slotCrossbPropClicked);
    connect(thePanel->theTbOutputProp, &QToolButton::clicked, this, &VnCameraHandler::slotCapturePropClicked);
    connect(thePanel->theTbPlay, &QToolButton::toggled, this, &VnCameraHandler::slotLiveVideoToggled);
    connect(thePanel->theTbPause, &QToolButton::toggled, this, &VnCameraHandler::slotPauseToggled);
    connect(thePanel->theTbCaptureVideo, &QToolButton::clicked, this, &VnCameraHandler::slotTakePicture);
    VnSFSignalCenter* centre = VnSFSignalCenter::getInstance();
    connect(centre, &VnSFSignalCenter::signalExclusiveCameraAccess, this,
            &VnCameraHandler::slotExclusiveCameraAccessFromKernel);
    connect(centre, &VnSFSignalCenter::signalNewMediaReady, this, &VnCameraHandler::slotNewMediaReadyInKernel);
    // Announcing with this as requester asks other listeners to give the camera up; this handler's
    // own slot returns at once on its own announcement.
    centre->emitSignalExclusiveCameraAccess(this, true);
}

VnCameraHandler::~VnCameraHandler()
{
    VnSFSignalCenter* centre = VnSFSignalCenter::getInstance();
    // The release is announced before any device work, so other listeners learn of it even while
    // no camera is chosen.
    centre->emitSignalExclusiveCameraAccess(this, false);
    // The transfer signal is cut before live view stops. A saved image goes straight back to the
    // kernel without the size announcement that restoreSavedImage makes, and the device is
    // deactivated last.
    if (theDevice) {
        connectTransfer(false);
        theDevice->setLiveVideo(false, nullptr, theView);
        if (theSavedImage)
            VnSFKernelData::getInstance()->setImage(theSavedImage.release());
        centre->emitSignalFrameReadyStop(0);
        theDevice->activateDevice(false);
    }
    // Pops the override cursor if a picture was still in flight, keeping Qt's cursor stack
    // balanced.
    setWaitCursor(false);
}

void VnCameraHandler::setClock(std::function<qint64()> aClock)
{
    // A new ring also restarts, taking the new clock's current time as its last frame.
    theFrameRate = VnFrameRateRing(std::move(aClock));
}

// UniqueConnection makes repeated connects harmless: the constructor and every access release call
// this, and each signal stays connected once.
void VnCameraHandler::connectDirector(bool aConnect)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    if (aConnect) {
        connect(director, &VnDeviceDirector::signalNewPhotoDeviceConnected, this,
                &VnCameraHandler::slotNewDeviceConnected, Qt::UniqueConnection);
        connect(director, &VnDeviceDirector::signalPhotoDeviceDisconnected, this,
                &VnCameraHandler::slotDeviceDisconnected, Qt::UniqueConnection);
    } else {
        disconnect(director, &VnDeviceDirector::signalNewPhotoDeviceConnected, this,
                   &VnCameraHandler::slotNewDeviceConnected);
        disconnect(director, &VnDeviceDirector::signalPhotoDeviceDisconnected, this,
                   &VnCameraHandler::slotDeviceDisconnected);
    }
}

// Does nothing without a device. Callers connect after activation and disconnect before stopping
// or switching the device.
void VnCameraHandler::connectTransfer(bool aConnect)
{
    if (!theDevice)
        return;
    if (aConnect)
        connect(theDevice, &VnPhotoDevice::signalPhotoDeviceTransferComplete, this,
                &VnCameraHandler::slotTransferComplete, Qt::UniqueConnection);
    else
        disconnect(theDevice, &VnPhotoDevice::signalPhotoDeviceTransferComplete, this,
                   &VnCameraHandler::slotTransferComplete);
}

void VnCameraHandler::setWaitCursor(bool aWaiting)
{
    // Qt stacks override cursors, so theWaiting pairs each set with exactly one restore; repeated
    // calls with the same value change nothing.
    if (aWaiting == theWaiting)
        return;
    theWaiting = aWaiting;
    if (aWaiting)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void VnCameraHandler::clearStatus()
{
    if (theStatusBar)
        theStatusBar->clearMessage();
}

// --- devices -------------------------------------------------------------------------------------------

void VnCameraHandler::slotCameraActivated(const QString& aCameraName)
{
    // No device while live is still set means the director removed the facade during live view;
    // the document image is then given back without calling any device.
    if (!theDevice && theLive)
        endLostLiveView();
    if (theDevice) {
        connectTransfer(false);
        slotLiveVideoToggled(false);
        // theDevice is a QPointer and is tested again after the stop, since it turns null if the
        // device was deleted meanwhile.
        if (theDevice)
            theDevice->activateDevice(false);
    }
    // A picture of the camera left behind no longer arrives here.
    setWaitCursor(false);
    // The none entry gives no device; any other name is looked up in the director.
    theDevice = aCameraName == VnGuiAutomation::noneEntry()
                    ? nullptr
                    : VnDeviceDirector::getInstance()->getPhotoDevice(aCameraName);
    theDeviceName = theDevice ? aCameraName : QString();
    thePanel->theCbRes->clear();
    theResolutions.clear();

    // With no device, the list goes back to its first entry (the none entry, as
    // slotNewDeviceConnected fills it) without signalling. The live buttons are unchecked and
    // disabled, while the output and filter buttons stay enabled.
    if (!theDevice) {
        const bool blocked = thePanel->theCbCameras->blockSignals(true);
        thePanel->theCbCameras->setCurrentIndex(0);
        thePanel->theCbCameras->blockSignals(blocked);
        cameraSetCheckedQuietly(thePanel->theTbPlay, false);
        cameraSetCheckedQuietly(thePanel->theTbPause, false);
        thePanel->theTbPause->setEnabled(false);
        thePanel->theTbCaptureVideo->setEnabled(false);
        thePanel->theTbOutputProp->setEnabled(true);
        thePanel->theTbFilterProp->setEnabled(true);
        return;
    }

    // Not quiet: if play was still checked, this emits toggled and runs the stop path of
    // slotLiveVideoToggled on the newly chosen device.
    thePanel->theTbPlay->setChecked(false);
    // This override cursor is separate from theWaiting; it is restored on both outcomes below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // On failure the device is dropped and the method calls itself with the none entry to reset
    // the widgets. That call ends the recursion because the none entry yields no device.
    if (!theDevice->activateDevice(true)) {
        QApplication::restoreOverrideCursor();
        theDevice = nullptr;
        VnPrompt::get()->message(QMessageBox::Warning, thePanel, tr("Device activation failed"),
                                 tr("Cannot activate device. Check if it was properly installed."));
        slotCameraActivated(VnGuiAutomation::noneEntry());
        return;
    }
    theDevice->getDevicePossibilities();
    // The map ties each resolution name to the driver's code for it.
    theResolutions = theDevice->getResolutionTypes();
    showResolutionInForce();
    // Transfers are connected only after a successful activation.
    connectTransfer(true);
    QApplication::restoreOverrideCursor();
}

void VnCameraHandler::showResolutionInForce()
{
    const int code = theDevice->getResolution();
    QString current;
    // The list is filled from the map only while empty, so later calls, for example after an
    // output dialog, keep the list and only move the selection.
    if (thePanel->theCbRes->count() == 0) {
        for (auto it = theResolutions.cbegin(); it != theResolutions.cend(); ++it)
            thePanel->theCbRes->addItem(it.key());
    }
    // The last key with the code wins. QMap walks keys in sorted order, so with "640x480" and
    // "VGA" both mapped to 1, the list shows "VGA".
    for (auto it = theResolutions.cbegin(); it != theResolutions.cend(); ++it)
        if (it.value() == code)
            current = it.key();
    // Code -1 or a code without a name shows "-", added to the list only if it is missing.
    if (code == -1 || current.isEmpty())
        current = cameraNoResolution;
    if (thePanel->theCbRes->findText(current) < 0)
        thePanel->theCbRes->addItem(current);
    thePanel->theCbRes->setCurrentIndex(thePanel->theCbRes->findText(current));
}

void VnCameraHandler::slotResolutionSelected(const QString& aRes)
{
    if (!theDevice)
        return;
    // Live view is stopped around setResolution and restarted. The sizes before and after are kept
    // pending, so processPreviewEvent announces the change once a frame of the new size arrives.
    const bool live = thePanel->theTbPlay->isChecked();
    if (theResolutions.contains(aRes)) {
        const QSize before = theDevice->getImageSize();
        if (live)
            theDevice->setLiveVideo(false, thePanel, theView);
        theDevice->setResolution(theResolutions.value(aRes));
        if (live && theDevice) {
            theDevice->setLiveVideo(true, thePanel, theView);
            thePendingOldSize = before;
            thePendingNewSize = theDevice->getImageSize();
        }
    }
    // Tested again because theDevice is a QPointer.
    if (!theDevice)
        return;
    const int code = theDevice->getResolution();
    // If the driver kept another code than the one chosen, the list moves to that code's name.
    // QMap::key gives the first key with the value, or "-" when no key has it.
    const QString inForce = theResolutions.key(code, cameraNoResolution);
    if (inForce != aRes) {
        if (thePanel->theCbRes->findText(inForce) < 0)
            thePanel->theCbRes->addItem(inForce);
        thePanel->theCbRes->setCurrentIndex(thePanel->theCbRes->findText(inForce));
    }
}

void VnCameraHandler::slotNewDeviceConnected()
{
    // The camera list is rebuilt from scratch and the none entry is activated, so any device
    // change ends with no camera chosen and live view stopped.
    thePanel->theCbCameras->clear();
    thePanel->theCbCameras->addItem(VnGuiAutomation::noneEntry());
    thePanel->theCbCameras->addItems(VnGuiAutomation::videoCameraNames());
    slotCameraActivated(VnGuiAutomation::noneEntry());
}

void VnCameraHandler::slotDeviceDisconnected(VnPhotoDevice* anOldPointer, const QString&)
{
    // anOldPointer names a deleted facade: compared, never followed.
    if (theDevice == anOldPointer)
        theDevice = nullptr;
    // Clearing theDevice first makes slotCameraActivated take the endLostLiveView path when live
    // view was on.
    slotNewDeviceConnected();
}

void VnCameraHandler::endLostLiveView()
{
    // The director replaces every facade of a driver when one of its cameras comes or goes; the
    // facade that ran live view is gone and is not called, and the document gets its own image
    // back.
    const VnImage* live = VnSFKernelData::getInstance()->getImage();
    // The return is announced as a change from the size of the last live frame in the kernel, or
    // from 0x0 when the kernel holds none.
    restoreSavedImage(live ? cameraImageSize(*live) : QSize(0, 0));
    theLive = false;
    cameraSetCheckedQuietly(thePanel->theTbPlay, false);
    cameraSetCheckedQuietly(thePanel->theTbPause, false);
    thePanel->theBgMouseCtrl->setEnabled(false);
    clearStatus();
}

// --- live view -----------------------------------------------------------------------------------------

void VnCameraHandler::slotLiveVideoToggled(bool aToggled)
{
    // Both directions need a device; while none is chosen the toggle changes nothing.
    if (!theDevice)
        return;
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    if (aToggled) {
        thePanel->theTbPause->setEnabled(true);
        thePanel->theTbCaptureVideo->setEnabled(true);
        QString name;
        // theBgMouseCtrl is enabled only when the current calibration is in a length unit.
        thePanel->theBgMouseCtrl->setEnabled(VnAutomationUnits::isCalibrated(kernel->getCurrentCalibData(name)));
        theFrameRate.restart();
        // The document's image is copied before frames start overwriting it in place. With no
        // image, nothing is saved and nothing is given back later.
        theSavedImage.reset(kernel->getImage() ? new VnImage(*kernel->getImage()) : nullptr);
    } else {
        // Frames still queued must find live view off, or they would replace the image given back.
        theLive = false;
        thePanel->theTbPause->setChecked(false);
        thePanel->theTbPause->setEnabled(false);
        thePanel->theTbCaptureVideo->setEnabled(false);
        thePanel->theBgMouseCtrl->setEnabled(false);
    }
    if (!theDevice)
        return;
    theDevice->setLiveVideo(aToggled, thePanel, theView);
    const QSize cameraSize = theDevice->getImageSize();
    if (aToggled) {
        // Example: a saved 1024x768 image with a 1280x960 camera keeps that pair pending until the
        // first 1280x960 frame lands.
        if (theSavedImage && cameraImageSize(*theSavedImage) != cameraSize) {
            thePendingOldSize = cameraImageSize(*theSavedImage);
            thePendingNewSize = cameraSize;
        }
    } else {
        // Stopping hands the saved image back, announced as a change from the camera's size to the
        // saved one.
        restoreSavedImage(cameraSize);
    }
    theLive = aToggled;
    if (!aToggled) {
        // The canvas is repainted only when the view is a VnScEditor that has a canvas.
        if (auto* editor = qobject_cast<VnScEditor*>(theView); editor && editor->getCanvas())
            editor->getCanvas()->update();
        clearStatus();
    }
}

void VnCameraHandler::restoreSavedImage(const QSize& aLiveSize)
{
    VnSFSignalCenter* centre = VnSFSignalCenter::getInstance();
    if (theSavedImage) {
        const QSize saved = cameraImageSize(*theSavedImage);
        // release passes ownership of the saved image to the kernel and leaves theSavedImage
        // empty.
        VnSFKernelData::getInstance()->setImage(theSavedImage.release());
        centre->emitSignalCurentResChangedByCamera(aLiveSize, saved);
    }
    // Pending sizes are cleared, so a later frame cannot announce a change that no longer applies;
    // the stop signal is sent even without a saved image.
    thePendingOldSize = thePendingNewSize = QSize(-1, -1);
    centre->emitSignalFrameReadyStop(0);
}

void VnCameraHandler::slotPauseToggled(bool aToggled)
{
    if (!theDevice)
        return;
    // If the driver refuses to hold or resume, the button goes back quietly to its state before
    // the click.
    if (!theDevice->holdLiveVideo(aToggled)) {
        cameraSetCheckedQuietly(thePanel->theTbPause, !aToggled);
        return;
    }
    // While paused, the output and filter settings and the resolution list are locked.
    thePanel->theTbFilterProp->setEnabled(!aToggled);
    thePanel->theTbOutputProp->setEnabled(!aToggled);
    thePanel->theCbRes->setEnabled(!aToggled);
    if (aToggled)
        VnSFSignalCenter::getInstance()->emitSignalFrameReadyStop(0);
}

void VnCameraHandler::slotNewMediaReadyInKernel(const VnMediaInfo&, bool&)
{
    // New media in the kernel ends live view, so frames stop overwriting the new document. Play is
    // then unchecked quietly, since the stop has already run.
    slotLiveVideoToggled(false);
    cameraSetCheckedQuietly(thePanel->theTbPlay, false);
}

void VnCameraHandler::processPreviewEvent(PreviewReadyEvent* anEvent)
{
    // Frames arriving after live view stopped, or with no device, are dropped and their VnImage
    // payload is freed.
    if (!theDevice || !theLive) {
        cameraDropFrame(anEvent);
        return;
    }
    // Copying lets the director replace the device; only a living one is told.
    QPointer<VnPhotoDevice> device = theDevice;
    device->setPreviewIsProcessing(true);
    // A driver rate of 0 or more is shown as given; a negative rate makes the ring time the frames
    // itself.
    const QString rate = theFrameRate.frameArrived(double(anEvent->fps));
    if (theStatusBar)
        theStatusBar->showMessage(rate);

    if (copyFrame(anEvent)) {
        VnSFSignalCenter* centre = VnSFSignalCenter::getInstance();
        const VnImage* image = VnSFKernelData::getInstance()->getImage();
        // The size change is announced once, on the first frame of the new size: a 640x480 to
        // 1280x960 switch fires when a 1280x960 frame is copied. The pair is reset before the
        // signal is emitted.
        if (thePendingOldSize.isValid() && thePendingNewSize.isValid() && image &&
            cameraImageSize(*image) == thePendingNewSize) {
            const QSize oldSize = thePendingOldSize;
            const QSize newSize = thePendingNewSize;
            thePendingOldSize = thePendingNewSize = QSize(-1, -1);
            centre->emitSignalCurentResChangedByCamera(oldSize, newSize);
        }
        centre->emitSignalFrameReadyPlayout(0);
    }
    // device is the QPointer copy, so only a device that still exists is told that processing
    // ended.
    if (device)
        device->setPreviewIsProcessing(false);
}

bool VnCameraHandler::copyFrame(PreviewReadyEvent* anEvent)
{
    TransferData* data = anEvent->data();
    if (!data || !data->data)
        return false;
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    VnImage* target = kernel->getImage();
    // With no main image yet, an empty one is created and given to the kernel for the copy to
    // fill.
    if (!target) {
        target = new VnImage();
        kernel->setImage(target);
    }

    QString why;
    bool copied = true;
    // A size above 1 is a raw buffer of width by height, which stays with the event. Size 1 is a
    // QImage and size 0 a VnImage; both are taken over here and freed by unique_ptr after copying.
    if (data->size > 1) {
        copied = SfLiveFrame::copyRawFrame(*target, anEvent->width, anEvent->height, data->data, data->size, why);
    } else if (data->size == 1) {
        std::unique_ptr<QImage> frame(reinterpret_cast<QImage*>(data->data));
        // Nulling the pointer after taking ownership leaves the event without a reference to the
        // frame.
        data->data = nullptr;
        copied = SfLiveFrame::copyQtFrame(*target, *frame, why);
    } else {
        std::unique_ptr<VnImage> frame(reinterpret_cast<VnImage*>(data->data));
        data->data = nullptr;
        SfLiveFrame::takeImageFrame(*target, std::move(*frame));
    }
    if (!copied)
        VnAppError::logError(why);
    return copied;
}

// --- pictures ------------------------------------------------------------------------------------------

void VnCameraHandler::slotTakePicture()
{
    if (!theDevice)
        return;
    // With an unsaved document image the user is asked first; any answer but Yes cancels before
    // the wait cursor is set.
    if (!VnSFKernelData::getInstance()->isSavedState() &&
        VnPrompt::get()->message(QMessageBox::Warning, thePanel, tr("Warning"),
                                 tr("Current image hasn't been saved. Capture new anyway?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    setWaitCursor(true);
    // Unchecking play stops live view and gives the saved image back before the picture is taken.
    thePanel->theTbPlay->setChecked(false);
    // When the picture starts, the method returns with the wait cursor still on;
    // slotTransferComplete turns it off.
    if (theDevice && theDevice->takePicture(false))
        return;
    VnPrompt::get()->message(QMessageBox::Warning, thePanel, tr("Take picture failed"),
                             tr("Take picture failed. Cannot read image."));
    setWaitCursor(false);
    clearStatus();
}

void VnCameraHandler::slotTransferComplete(VnImage* aImage, bool aFormatKnown)
{
    // An image with a known format goes to the photo editor, which takes it over, with the device
    // zoom divided by 10 (25 becomes 2.5) and a title from the camera's name. A known format
    // without an image only warns. An unknown format deletes the image and warns. Every path ends
    // the wait cursor.
    if (aImage && aFormatKnown) {
        if (theStatusBar)
            theStatusBar->showMessage(tr("Image decode..."));
        const double zoom = theDevice ? theDevice->getZoom() / 10.0 : 1.0;
        // The document takes the picture over.
        VnPhotoEditor::getInstance()->setCapturedPhoto(aImage, zoom, tr("Captured from ") + theDeviceName);
    } else if (aFormatKnown) {
        VnPrompt::get()->message(QMessageBox::Warning, thePanel, tr("Take picture failed"),
                                 tr("Take picture failed. Cannot read image."));
    } else {
        delete aImage;
        VnPrompt::get()->message(QMessageBox::Warning, thePanel, tr("Decode failed"),
                                 tr("Image format unsupported. Cannot decode image."));
    }
    setWaitCursor(false);
    clearStatus();
}

// --- property dialogs ----------------------------------------------------------------------------------

void VnCameraHandler::slotCapturePropClicked()
{
    if (!theDevice)
        return;
    // The output dialog can change the resolution in force, so the list is refreshed afterwards
    // while the device exists. A false result means the camera offers no output settings.
    if (theDevice->execCapturePropertyDialog(thePanel)) {
        if (theDevice)
            showResolutionInForce();
        return;
    }
    VnPrompt::get()->message(QMessageBox::Warning, thePanel, tr("Output settings failed"),
                             tr("This camera does not provide output settings."));
}

void VnCameraHandler::slotFilterPropClicked()
{
    // The filter and input dialogs follow the same pattern, without a refresh.
    if (theDevice && !theDevice->execFilterPropertyDialog(thePanel))
        VnPrompt::get()->message(QMessageBox::Warning, thePanel, tr("Filter settings failed"),
                                 tr("This camera does not provide filter settings."));
}

void VnCameraHandler::slotCrossbPropClicked()
{
    if (theDevice && !theDevice->execCrossbarPropertyDialog(thePanel))
        VnPrompt::get()->message(QMessageBox::Warning, thePanel, tr("Input settings failed"),
                                 tr("This camera does not provide input settings."));
}

// --- exclusive access ----------------------------------------------------------------------------------

void VnCameraHandler::slotExclusiveCameraAccessFromKernel(void* aRequester, bool anAccess)
{
    // The handler's own claim and release are ignored.
    if (aRequester == this)
        return;
    VnGuiAutomation& p = *thePanel;
    if (anAccess) {
        // A claim is honoured only while this handler holds the camera; a claim that arrives while
        // another requester holds it changes nothing here.
        if (theAccessOwner != this)
            return;
        if (theDevice) {
            connectTransfer(false);
            slotLiveVideoToggled(false);
        }
        connectDirector(false);
        cameraSetCheckedQuietly(p.theTbPlay, false);
        cameraSetCheckedQuietly(p.theTbPause, false);
        for (QWidget* w : std::initializer_list<QWidget*>{p.theTbPause, p.theTbPlay, p.theTbCaptureVideo,
                                                          p.theTbOutputProp, p.theTbFilterProp, p.theCbCameras})
            w->setEnabled(false);
        // The claimant is remembered, and only its release below gives the widgets and signals
        // back.
        theAccessOwner = aRequester;
        return;
    }
    if (aRequester != theAccessOwner)
        return;
    connectTransfer(true);
    connectDirector(true);
    // Pause stays disabled after the release because live view was stopped when the camera was
    // taken.
    p.theTbPause->setEnabled(false);
    for (QWidget* w : std::initializer_list<QWidget*>{p.theTbPlay, p.theTbCaptureVideo, p.theTbOutputProp,
                                                      p.theTbFilterProp, p.theCbCameras})
        w->setEnabled(true);
    theAccessOwner = this;
}
