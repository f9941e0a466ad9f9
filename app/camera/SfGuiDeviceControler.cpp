/*
 * Builds the device-selection side of the camera panel and keeps it in step with the device
 * director. The constructor sets up the form and a 320x240 preview scene and view, wires every
 * control and the director's and signal center's signals to slots, and creates the zoom and
 * battery timers on the clock. slotDeviceSelected is the hub: it detaches and deactivates the old
 * device, activates the new one, turns its capability bits into the preview choices, fills the
 * setting and compressor lists, and restarts the preview that is checked. Connection announcements
 * pass through dropLostDevice before anything calls the device again, and then return the panel to
 * "No device". An exclusive-access request from the kernel disables the panel and detaches it from
 * the director until the same requester gives the camera back.
 */
#include "SfGuiDeviceControler.h"

#include "PreviewReadyEvent.h"
#include "SfIcons.h"
#include "VnAppSettings.h"
#include "VnDeviceDirector.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnPrompt.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnVideoPreview.h"

#include <QApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QProgressBar>
#include <QStatusBar>

#include <algorithm>

// The panel's button images are compiled into the program's static library, whose resources are
// registered by hand.
static void registerPanelResources()
{
    // A function-local static is initialised only once, so the resources are registered on the
    // first call even when several panels are built.
    static const bool registered = [] {
        Q_INIT_RESOURCE(CameraPanel);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {
// Both the first entry of the device list and the value handed to slotDeviceSelected to deselect;
// that slot compares texts, not indices.
const QString NO_DEVICE = QStringLiteral("No device");

// Capability bits of getDevicePossibilities.
constexpr int kLivePreview = 0x01;
// Counts only when video inputs were found as well (see applyPossibilities).
constexpr int kVideoOut = 0x02;
constexpr int kCameraMonitor = 0x04;
// kBattery decides whether battery polling runs; kZoom enables the zoom slider.
constexpr int kBattery = 0x08;
constexpr int kZoom = 0x20;
} // namespace

SfGuiDeviceControler::SfGuiDeviceControler(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags,
                                           std::shared_ptr<VnViewClock> aClock)
    : QWidget(aParent, aFlags), theClock(aClock ? std::move(aClock) : VnViewClock::createSystem())
{
    if (aName)
        setObjectName(QLatin1String(aName));
    // The panel holds the camera until slotExclusiveCameraAccessFromKernel hands it to another
    // requester.
    theCameraHolder = this;
    registerPanelResources();
    setupUi(this);
    // A checkable group box disables its children when it is polished unchecked, which would
    // happen the first time the video page is shown, after the panel has enabled the file and
    // compressor controls for a device. Polished now, it never does that behind the panel's back.
    theGbCapSettings->ensurePolished();

    // The scene's height matches the view's minimum height, which the still-camera page keeps.
    thePreviewCanvas = new QGraphicsScene(0, 0, 320, 240);
    thePreviewView = new QGraphicsView(thePreviewCanvas, theWsPageStill);
    thePreviewView->setObjectName(QStringLiteral("thePreviewView"));
    thePreviewView->setMinimumHeight(240);
    thePreviewView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    thePreviewView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    thePreviewView->setFrameStyle(QFrame::NoFrame);
    thePreviewView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // theDummy only reserves the view's place in the form; the view takes its index 1 in
    // thePreviewLayout.
    delete theDummy;
    theDummy = nullptr;
    thePreviewLayout->insertWidget(1, thePreviewView);

    // From here on, connect and disconnect announcements from the director reach the panel.
    theDeviceDirector = VnDeviceDirector::getInstance();
    connectDirector(true);
    connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalAppAboutToClose, this,
            &SfGuiDeviceControler::slotAppAboutToClose);

    fillDeviceList();

    // Fetched once; offerCompressors filters this list again for each device's frame size.
    theCompressors = theDeviceDirector->getVideoCompressorList();
    offerCompressors();

    connect(theCbDevices, &QComboBox::textActivated, this, &SfGuiDeviceControler::slotDeviceSelected);
    connect(theRbLive, &QRadioButton::toggled, this, &SfGuiDeviceControler::slotLiveVideoToggled);
    // The live radio button and the play button drive the same slot.
    connect(theTbPlay, &QToolButton::toggled, this, &SfGuiDeviceControler::slotLiveVideoToggled);
    connect(theRbLCD, &QRadioButton::toggled, this, &SfGuiDeviceControler::slotLCDToggled);
    connect(theRbVideo, &QRadioButton::toggled, this, &SfGuiDeviceControler::slotVideoOutToggled);
    connect(theCbFlashMode, &QComboBox::textActivated, this, &SfGuiDeviceControler::slotFlashModeSelected);
    connect(theCbFocusMode, &QComboBox::textActivated, this, &SfGuiDeviceControler::slotFocusModeSelected);
    connect(theCbISO, &QComboBox::textActivated, this, &SfGuiDeviceControler::slotISOSelected);
    connect(theCbQuality, &QComboBox::textActivated, this, &SfGuiDeviceControler::slotQualitySelected);
    connect(theSlZoom, &QSlider::valueChanged, this, &SfGuiDeviceControler::slotZoomChanged);
    connect(theSlZoom, &QSlider::sliderPressed, this, &SfGuiDeviceControler::slotZoomSliderPressed);
    connect(theSlZoom, &QSlider::sliderReleased, this, &SfGuiDeviceControler::slotZoomSliderReleased);
    connect(theTbCaptureVideo, &QToolButton::clicked, this, &SfGuiDeviceControler::slotTakePicture);
    connect(theCbResolution, &QComboBox::textActivated, this, &SfGuiDeviceControler::slotResolutionSelected);
    connect(theCbVideoRes, &QComboBox::textActivated, this, &SfGuiDeviceControler::slotResolutionSelected);
    connect(thePbRefresh, &QPushButton::clicked, this, &SfGuiDeviceControler::slotRefreshDevices);
    connect(thePbOutputProp, &QPushButton::clicked, this, &SfGuiDeviceControler::slotCapturePropClicked);
    connect(thePbFilterProp, &QPushButton::clicked, this, &SfGuiDeviceControler::slotFilterPropClicked);
    connect(thePbCrossbProp, &QPushButton::clicked, this, &SfGuiDeviceControler::slotCrossbPropClicked);
    connect(theTbPause, &QToolButton::toggled, this, &SfGuiDeviceControler::slotPauseToggled);
    connect(theGbCapSettings, &QGroupBox::toggled, this, &SfGuiDeviceControler::slotAviCaptureToggled);
    connect(thePbCapFile, &QPushButton::clicked, this, &SfGuiDeviceControler::slotAviFileSelect);
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    connect(center, &VnSFSignalCenter::signalExclusiveCameraAccess, this,
            &SfGuiDeviceControler::slotExclusiveCameraAccessFromKernel);
    connect(center, &VnSFSignalCenter::signalNewMediaReady, this, &SfGuiDeviceControler::slotNewMediaReadyInKernel);

    // The callbacks capture this, so the destructor and slotAppAboutToClose reset the timers
    // before anything else is torn down.
    theZoomTimer = theClock->createTimer([this] { slotZoomTimerElapsed(); });
    // Re-armed before the poll, so a stop issued during the poll comes last and wins over the
    // re-arm.
    theBatteryTimer = theClock->createTimer([this] {
        // The battery is polled for as long as the timer is not stopped.
        theBatteryTimer->start(20000);
        slotBatteryTimerElapsed();
    });
    connect(theTbCapture, &QToolButton::clicked, this, &SfGuiDeviceControler::slotTakePicture);

    theCaptureIcon = twoStateIcon(QStringLiteral(":/Capture_o.svg"), QStringLiteral(":/Capture_d.svg"));
    theRecordIcon = twoStateIcon(QStringLiteral(":/Record.svg"), QStringLiteral(":/Record_d"));
    theTbCapture->setIcon(theCaptureIcon);
    theTbCaptureVideo->setIcon(theRecordIcon);
    theTbPlay->setIcon(twoStateIcon(QStringLiteral(":/PlayL.svg"), QStringLiteral(":/PlayL_d.svg")));
    theTbPause->setIcon(twoStateIcon(QStringLiteral(":/PauseL.svg"), QStringLiteral(":/PauseL_d")));
    for (QToolButton* button : {theTbCapture, theTbCaptureVideo, theTbPlay, theTbPause})
        button->setIconSize(QSize(70, 30));

    // Two copies of the panel's palette that differ only in the active highlight brush, red or
    // green, kept for the battery bar.
    theLowBatteryPalette = palette();
    theLowBatteryPalette.setBrush(QPalette::Active, QPalette::Highlight, QColor(QStringLiteral("red")));
    theBatteryPalette = palette();
    theBatteryPalette.setBrush(QPalette::Active, QPalette::Highlight, QColor(QStringLiteral("green")));

    // The battery bar and the capture button stay off until slotDeviceSelected activates a device.
    thePrBBattery->setValue(0);
    thePrBBattery->setEnabled(false);
    theTbCapture->setEnabled(false);

    // Must come before refreshVideoInputs, which gets an empty map from a null preview and then
    // disables "Video Out".
    theVideoPreview = theDeviceDirector->getVideoPreview();
    refreshVideoInputs();

    theLeCapFile->setText(VnAppSettings::theLastAviFile);
}

// Timers go first so that no callback fires into a half-destroyed panel; the loop pops every
// override cursor this panel still has pushed.
SfGuiDeviceControler::~SfGuiDeviceControler()
{
    // The director goes with its devices; nothing of ours may call them afterwards.
    theCurrentDevice = nullptr;
    theZoomTimer.reset();
    theBatteryTimer.reset();
    while (theWaitCursors > 0)
        setWaitCursor(false);
    // Null when slotAppAboutToClose already ran; deleting null does nothing.
    delete thePreviewCanvas;
    VnDeviceDirector::release();
    // The drivers are gone, but frames they posted may still be on their way here; deleted
    // unread, the events would lose the images they carry. Delivered now, they are dropped.
    QCoreApplication::sendPostedEvents(this, PreviewReadyEvent::EventType);
}

// The old editor is disconnected before it is replaced, so its resize signals stop arriving; null
// leaves the panel following no editor.
void SfGuiDeviceControler::setScEditor(VnScEditor* anEditor)
{
    if (theScEditor)
        disconnect(theScEditor, &VnScEditor::signalCanvasWindowResized, this,
                   &SfGuiDeviceControler::slotCanvasWindowResized);
    theScEditor = anEditor;
    if (theScEditor)
        connect(theScEditor, &VnScEditor::signalCanvasWindowResized, this,
                &SfGuiDeviceControler::slotCanvasWindowResized);
}

// Index 0 is always NO_DEVICE; the director's device names follow from index 1.
void SfGuiDeviceControler::fillDeviceList()
{
    theCbDevices->clear();
    theCbDevices->insertItem(0, NO_DEVICE);
    theCbDevices->insertItems(1, theDeviceDirector->getPhotoDeviceNameList());
}

void SfGuiDeviceControler::refreshVideoInputs()
{
    // Only called while no device is selected, so the devices found decide alone: a capture card
    // plugged in since the last look makes "Video Out" available again.
    theVideoInputs = theVideoPreview ? theVideoPreview->enumerateVideoDevices() : QMap<QString, int>();
    theRbVideo->setEnabled(!theVideoInputs.isEmpty());
}

// Called with false while another requester holds the camera, so that announcements cannot make
// the panel reselect or prompt.
void SfGuiDeviceControler::connectDirector(bool on)
{
    if (on) {
        connect(theDeviceDirector, &VnDeviceDirector::signalNewPhotoDeviceConnected, this,
                &SfGuiDeviceControler::slotNewDeviceConnected);
        connect(theDeviceDirector, &VnDeviceDirector::signalPhotoDeviceDisconnected, this,
                &SfGuiDeviceControler::slotDeviceDisconnected);
    } else {
        disconnect(theDeviceDirector, &VnDeviceDirector::signalNewPhotoDeviceConnected, this,
                   &SfGuiDeviceControler::slotNewDeviceConnected);
        disconnect(theDeviceDirector, &VnDeviceDirector::signalPhotoDeviceDisconnected, this,
                   &SfGuiDeviceControler::slotDeviceDisconnected);
    }
}

// QApplication's override cursors form a stack, so each on needs one off; an off with the count at
// zero is ignored rather than popping a cursor pushed elsewhere. Example: on, on, off leaves the
// count at 1 and the wait cursor still shown.
void SfGuiDeviceControler::setWaitCursor(bool on)
{
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++theWaitCursors;
        return;
    }
    if (theWaitCursors > 0) {
        QApplication::restoreOverrideCursor();
        --theWaitCursors;
    }
}

// Deleting the item takes it off the scene; the pointer is nulled so that a second call does
// nothing.
void SfGuiDeviceControler::deletePreviewSprite()
{
    delete thePreviewSprite;
    thePreviewSprite = nullptr;
}

// There is no matching disable here; without a device, slotDeviceSelected disables the whole group
// box instead.
void SfGuiDeviceControler::enableCaptureFileControls()
{
    for (QWidget* control :
         std::initializer_list<QWidget*>{theTlCapFile, theLeCapFile, thePbCapFile, theTlCapComp, theCbCapComp})
        control->setEnabled(true);
}

// Example: with "X" chosen before and missing now, findText gives -1, std::max makes it 0, and "No
// Compression" is selected. A device that reports 0x0 has the compressors tested against 640x480.
void SfGuiDeviceControler::offerCompressors()
{
    // The system lists every encoder it has, also those that need what this machine lacks or take
    // only some frame sizes; they would fail only when the recording starts. Without a camera
    // (the list cannot be used then) every one is listed.
    const QString chosen = theCbCapComp->currentText();
    theCbCapComp->clear();
    theCbCapComp->addItem(tr("No Compression"));
    QSize size = theCurrentDevice ? theCurrentDevice->getImageSize() : QSize();
    if (theCurrentDevice && (size.width() <= 0 || size.height() <= 0))
        size = QSize(640, 480); // a camera that cannot tell: a common camera size
    for (auto compressor = theCompressors.cbegin(); compressor != theCompressors.cend(); ++compressor) {
        if (!theCurrentDevice || compressor->canRecord(size))
            theCbCapComp->addItem(compressor.key());
    }
    theCbCapComp->setCurrentIndex(std::max(0, theCbCapComp->findText(chosen)));
}

// The canvas is null after slotAppAboutToClose.
void SfGuiDeviceControler::updatePreviewCanvas()
{
    if (thePreviewCanvas)
        thePreviewCanvas->update();
}

// --- device selection ---------------------------------------------------------------------------------

void SfGuiDeviceControler::slotDeviceSelected(const QString& aDevice)
{
    // All of the old device's signals to this panel are cut first, so a late transfer or shutter
    // signal from it cannot arrive; its preview is stopped before it is deactivated.
    if (theCurrentDevice) {
        disconnect(theCurrentDevice.data(), nullptr, this, nullptr);
        if (theCurrentDevice->isVideoDevice() || theRbLive->isChecked())
            slotLiveVideoToggled(false);
        theCurrentDevice->activateDevice(false);
    }
    // A picture that the old device still owed will not come: its wait ends here.
    if (theWaitingForPicture)
        finishPicture();

    theCurrentDevice = aDevice == NO_DEVICE ? nullptr : theDeviceDirector->getPhotoDevice(aDevice);
    theCurrentDeviceName = theCurrentDevice ? aDevice : QString();

    // The setting lists are emptied for every choice, including "No device".
    clearDeviceLists();
    if (thePreviewSprite && theScEditor) {
        deletePreviewSprite();
        updatePreviewCanvas();
    }

    // The neutral state: the device box shows its first entry without emitting signals, every
    // device-only control is reset, and the play, pause and capture-group checks change without
    // running their slots.
    if (!theCurrentDevice) {
        const bool blocked = theCbDevices->blockSignals(true);
        theCbDevices->setCurrentIndex(0);
        theCbDevices->blockSignals(blocked);
        thePrBBattery->setValue(0);
        thePrBBattery->setEnabled(false);
        startBatteryTimer(false);
        theSlZoom->setEnabled(true);
        theRbLive->setEnabled(true);
        theRbLCD->setEnabled(true);
        theTbCapture->setEnabled(false);
        theRbVideo->setEnabled(!theVideoInputs.isEmpty());
        setCheckedQuietly(theTbPlay, false);
        setCheckedQuietly(theTbPause, false);
        theTbPause->setEnabled(false);
        theTbCaptureVideo->setEnabled(false);
        setCheckedQuietly(theGbCapSettings, false);
        theGbCapSettings->setEnabled(false);
        thePbOutputProp->setEnabled(true);
        thePbFilterProp->setEnabled(true);
        return;
    }

    // enableCaptureFileControls re-enables the children that the checkable group box may have
    // disabled while it was unchecked.
    theGbCapSettings->setEnabled(true);
    enableCaptureFileControls();
    theTbPlay->setChecked(false);
    setWaitCursor(true);

    // On failure the recursive call still finds theCurrentDevice set, so it disconnects and
    // deactivates the failed device before resetting the panel.
    if (!theCurrentDevice->activateDevice(true)) {
        setWaitCursor(false);
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Device activation failed"),
                                 tr("Cannot activate device. Check if it was properly installed."));
        slotDeviceSelected(NO_DEVICE);
        return;
    }

    theTbCapture->setEnabled(true);
    // A video device's frames are not drawn in the still preview view, so that view may shrink to
    // nothing on the video page.
    if (theCurrentDevice->isVideoDevice()) {
        thePreviewView->setMinimumHeight(0);
        theWsDeviceType->setCurrentWidget(theWsPageVideo);
    } else {
        thePreviewView->setMinimumHeight(240);
        theWsDeviceType->setCurrentWidget(theWsPageStill);
    }

    // The unblocked checks that applyPossibilities makes can run the video-out or LCD slots, which
    // may lose the device; hence the check that follows.
    applyPossibilities(theCurrentDevice->getDevicePossibilities());
    if (!theCurrentDevice)
        return; // a preview switched by the capability bits lost the device
    fillDeviceLists();
    offerCompressors();

    connect(theCurrentDevice, &VnPhotoDevice::signalPhotoDeviceTransferProgress, this,
            &SfGuiDeviceControler::slotTransferProgress);
    connect(theCurrentDevice, &VnPhotoDevice::signalPhotoDeviceTransferComplete, this,
            &SfGuiDeviceControler::slotTransferComplete);
    connect(theCurrentDevice, &VnPhotoDevice::signalShutterReleaseReady, this,
            &SfGuiDeviceControler::slotShutterReleaseReady);
    updateGeometry();

    // The preview that is still checked restarts on the new device; live view restarts here only
    // for a still camera.
    if (theRbLive->isChecked() && !theCurrentDevice->isVideoDevice())
        slotLiveVideoToggled(true);
    else if (theRbLCD->isChecked())
        slotLCDToggled(true);
    else if (theRbVideo->isChecked())
        slotVideoOutToggled(true);

    // Checked again, since the preview slots above can drop the device.
    if (theCurrentDevice)
        theCurrentDevice->dummyShot();
    setWaitCursor(false);
}

// Example: bits 0x09 with Live checked leave Live enabled, disable and uncheck Video, disable LCD,
// start battery polling and disable the zoom slider.
void SfGuiDeviceControler::applyPossibilities(int aPossibilities)
{
    // Each choice a device offers is open again, whatever the device before it lacked.
    if (aPossibilities & kLivePreview) {
        theRbLive->setEnabled(true);
    } else {
        // Live and LCD are blocked so that moving the check here runs none of their slots; the
        // changes further down are not blocked.
        const bool liveBlocked = theRbLive->blockSignals(true);
        const bool lcdBlocked = theRbLCD->blockSignals(true);
        // The check moves first: an exclusive group keeps its checked button checked.
        if (!theRbVideo->isChecked())
            theRbLCD->setChecked(true);
        theRbLive->setChecked(false);
        theRbLive->setEnabled(false);
        theRbLCD->blockSignals(lcdBlocked);
        theRbLive->blockSignals(liveBlocked);
    }

    if ((aPossibilities & kVideoOut) && !theVideoInputs.isEmpty()) {
        theRbVideo->setEnabled(true);
    } else {
        if (theRbVideo->isChecked())
            theRbLCD->setChecked(true);
        theRbVideo->setEnabled(false);
    }

    if (aPossibilities & kCameraMonitor) {
        theRbLCD->setEnabled(true);
    } else {
        theRbLCD->setChecked(false); // refused while it is the checked choice
        theRbLCD->setEnabled(false);
    }

    // Battery polling and zoom apply only while a device remains after the slots that the checks
    // above may have run.
    if (!theCurrentDevice)
        return;
    startBatteryTimer((aPossibilities & kBattery) != 0);
    theSlZoom->setEnabled((aPossibilities & kZoom) != 0);
}

// --- device list changes --------------------------------------------------------------------------------

void SfGuiDeviceControler::slotRefreshDevices()
{
    // Deselecting first means no device is active or referenced while the director refreshes;
    // refreshVideoInputs is then called with no device selected, as it requires.
    setWaitCursor(true);
    slotDeviceSelected(NO_DEVICE);
    theCbDevices->clear();
    theCbDevices->insertItem(0, NO_DEVICE);
    theDeviceDirector->refreshAllPhotoDevices();
    theCbDevices->insertItems(1, theDeviceDirector->getPhotoDeviceNameList());
    theCbDevices->updateGeometry();
    refreshVideoInputs();
    setWaitCursor(false);
}

void SfGuiDeviceControler::dropLostDevice(VnPhotoDevice* aGone)
{
    // An empty name means no device was held; a held device that was deleted keeps its name with a
    // null pointer, so it still gets dropped.
    if (theCurrentDeviceName.isEmpty())
        return;
    // A deleted device leaves a null pointer here even when a new device took its address.
    const QList<VnPhotoDevice*> devices = theDeviceDirector->getPhotoDeviceMap().values();
    // Kept only while non-null, not the one announced as gone, and still in the director's map.
    // Example: a device deleted and replaced at the same address still matches aGone and is
    // dropped.
    if (theCurrentDevice && theCurrentDevice != aGone && devices.contains(theCurrentDevice.data()))
        return;
    theCurrentDevice = nullptr;
    theCurrentDeviceName.clear();
    // Live view ends without calling the device, which may no longer exist.
    endLiveView();
}

void SfGuiDeviceControler::slotNewDeviceConnected()
{
    // Dropped before the message, so the later slotDeviceSelected(NO_DEVICE) finds no lost device
    // to deactivate.
    dropLostDevice();
    VnPrompt::get()->message(
        QMessageBox::Warning, this, tr("New connection"),
        tr("New device was connected. As it can affects other devices, \nno device will be active. "
           "You should select an active device again."));
    fillDeviceList();
    slotDeviceSelected(NO_DEVICE);
}

void SfGuiDeviceControler::slotDeviceDisconnected(VnPhotoDevice* anOldPointer, const QString& aDeviceName)
{
    // anOldPointer names a deleted device: it is compared, never followed.
    dropLostDevice(anOldPointer);
    VnPrompt::get()->message(QMessageBox::Warning, this, tr("Connection lost"),
                             tr("Device '") + aDeviceName +
                                 tr("' was disconnected.\nAs it can affects other devices, no device will be "
                                    "active.\nYou should select an active device again."));
    // The list is rebuilt from the director's current names before the panel goes back to its
    // neutral state.
    fillDeviceList();
    slotDeviceSelected(NO_DEVICE);
}

// --- exclusive access and shutdown ----------------------------------------------------------------------------

void SfGuiDeviceControler::slotExclusiveCameraAccessFromKernel(void* aRequester, bool anAccess)
{
    // The panel's own requests are ignored.
    if (aRequester == this)
        return;
    // Only the panel itself gives the camera away; a request while someone else holds it is
    // ignored, and only the current holder can give it back.
    if (anAccess && theCameraHolder == this) {
        slotDeviceSelected(NO_DEVICE);
        connectDirector(false);
        if (theScEditor)
            disconnect(theScEditor, &VnScEditor::signalCanvasWindowResized, this,
                       &SfGuiDeviceControler::slotCanvasWindowResized);
        setEnabled(false);
        theCameraHolder = aRequester;
    } else if (!anAccess && aRequester == theCameraHolder) {
        connectDirector(true);
        if (theScEditor)
            connect(theScEditor, &VnScEditor::signalCanvasWindowResized, this,
                    &SfGuiDeviceControler::slotCanvasWindowResized, Qt::UniqueConnection);
        setEnabled(true);
        theCameraHolder = this;
    }
}

// Items are deleted and nulled before the scene, whose deletion would also delete them and leave
// the pointers dangling; the nulled canvas makes the destructor's delete and updatePreviewCanvas
// do nothing.
void SfGuiDeviceControler::slotAppAboutToClose()
{
    if (theCurrentDevice)
        slotDeviceSelected(NO_DEVICE);
    deletePreviewSprite();
    deleteZoomTexts();
    theZoomTimer.reset();
    theBatteryTimer.reset();
    delete thePreviewCanvas;
    thePreviewCanvas = nullptr;
}
