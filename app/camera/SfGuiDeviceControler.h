#pragma once

#include "VnPhotoDevice.h"
#include "VnVideoCompressor.h"
#include "VnViewClock.h"
#include "ui_SfGuiDeviceControlerData.h"

#include <QIcon>
#include <QMap>
#include <QPalette>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class PreviewReadyEvent;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QGraphicsView;
class QProgressBar;
class QStatusBar;
class VnDeviceDirector;
class VnImage;
class VnMediaInfo;
class VnPhotoEditor;
class VnScEditor;
class VnVideoPreview;

// The camera control panel: the user picks one camera, switches its live view on and off, takes
// pictures, records AVI clips and sets the camera's modes, zoom and dialogs. The main window
// creates exactly one, in its camera dock; its constructor is the first to ask for the device
// director (which loads the drivers) and its destructor releases the director.
//
// Two kinds of cameras: a video device (microscope camera) sends its live frames into the
// kernel's main image, from where the document shows and processes them; a still camera draws its
// live preview on the panel's own small canvas (or on its own monitor, or through a video-input
// device). The form shows the page of the current device's kind.
//
// The device objects belong to the director, which re-creates all devices of a driver when one
// of its cameras comes or goes: on every such announcement the panel checks that its device is
// still one of the director's before it calls it again.
//
// Timers and the frame-rate stop-watch run on the given clock (the system's by default; tests
// advance one by hand). Questions and file dialogs go through VnPrompt. GUI thread only; camera
// drivers reach the panel only through posted PreviewReadyEvents and LiveViewEndedEvents.
class SfGuiDeviceControler : public QWidget, public Ui_SfGuiDeviceControlerData
{
    Q_OBJECT

public:
    SfGuiDeviceControler(QWidget* aParent = nullptr, const char* aName = nullptr, Qt::WindowFlags aFlags = {},
                         std::shared_ptr<VnViewClock> aClock = nullptr);
    ~SfGuiDeviceControler() override;

    void setPhotoEditor(VnPhotoEditor* anEditor) { thePhotoEditor = anEditor; }
    // Stores the image view and follows its size; null stops following.
    void setScEditor(VnScEditor* anEditor);
    void setMainProgressBar(QProgressBar* aBar) { theMainProgressBar = aBar; }
    void setMainStatusBar(QStatusBar* aBar) { theMainStatusBar = aBar; }

    // The next capture file after a recording: the number at the end of the base name plus one
    // ("clip.avi" -> "clip1.avi", "clip09.avi" -> "clip10.avi"), in the file's absolute folder.
    void incrementCaptureFileName();

    // What the panel holds, for the main window and tests.
    VnPhotoDevice* currentDevice() const { return theCurrentDevice; }
    bool isLiveVideoOn() const { return theLiveVideoOn; }
    QGraphicsScene* previewCanvas() const { return thePreviewCanvas; }
    QGraphicsView* previewView() const { return thePreviewView; }
    QGraphicsPixmapItem* previewSprite() const { return thePreviewSprite; }
    QGraphicsSimpleTextItem* zoomText(int anIndex) const { return theZoomTexts.at(size_t(anIndex)); }
    const QIcon& recordIcon() const { return theRecordIcon; }

public slots:
    void slotCanvasWindowResized(int aWidth, int aHeight);
    void slotDeviceSelected(const QString& aDevice);
    void slotLiveVideoToggled(bool aToggled);
    void slotLCDToggled(bool aToggled);
    void slotVideoOutToggled(bool aToggled);
    void slotFlashModeSelected(const QString& aMode);
    void slotFocusModeSelected(const QString& aMode);
    void slotISOSelected(const QString& aISO);
    void slotQualitySelected(const QString& aMode);
    void slotZoomChanged(int aZoom);
    void slotZoomSliderPressed();
    void slotZoomSliderReleased();
    void slotTakePicture();
    void slotResolutionSelected(const QString& aResolution);
    void slotTransferProgress(int aProgress);
    void slotTransferComplete(VnImage* anImage, bool aFormatKnown);
    void slotShutterReleaseReady();
    void slotNewDeviceConnected();
    void slotDeviceDisconnected(VnPhotoDevice* anOldPointer, const QString& aDeviceName);
    void slotZoomTimerElapsed();
    void slotBatteryTimerElapsed();
    void slotRefreshDevices();
    void slotCapturePropClicked();
    void slotFilterPropClicked();
    void slotCrossbPropClicked();
    void slotPauseToggled(bool aToggled);
    void slotAviCaptureToggled(bool aToggled);
    void slotAviFileSelect();
    void slotExclusiveCameraAccessFromKernel(void* aRequester, bool anAccess);
    void slotNewMediaReadyInKernel(const VnMediaInfo& anInfo, bool& aCleanedUp);
    void slotAppAboutToClose();

protected:
    // Live frames (PreviewReadyEvent) from the current camera's driver.
    void customEvent(QEvent* anEvent) override;
    // A frame of a video device into the kernel's main image, then the playout signal.
    void playoutLiveFrame(PreviewReadyEvent* anEvent);
    // A still camera's preview onto the panel's canvas.
    void showPreviewImage(PreviewReadyEvent* anEvent);
    // The camera ended live view by itself: the panel goes to its stopped state.
    void liveViewEnded();

private:
    // Construction steps and device lists (SfGuiDeviceControler.cpp).
    void fillDeviceList();
    void refreshVideoInputs();
    void connectDirector(bool on);
    void applyPossibilities(int aPossibilities);
    // After an announcement of the director: when the current device is no longer one of the
    // director's, it is forgotten without being called and live view ends here alone.
    // aGone: a device the director announced as deleted.
    void dropLostDevice(VnPhotoDevice* aGone = nullptr);
    void deletePreviewSprite();
    void updatePreviewCanvas();
    // The capture file and compressor controls inside "AVI capture".
    void enableCaptureFileControls();
    // Fills the compressor list with the compressors that open for the current device's frame
    // size, keeping the choice when it is still there.
    void offerCompressors();
    template <typename Checkable> static void setCheckedQuietly(Checkable* aControl, bool on)
    {
        const bool blocked = aControl->blockSignals(true);
        aControl->setChecked(on);
        aControl->blockSignals(blocked);
    }
    void setWaitCursor(bool on);

    // Live view (SfDeviceControlerLive.cpp).
    void switchVideoLive(bool aToggled);
    // The saved document image back into the kernel, announced as the end of live view.
    void restoreSavedImage(const QSize& aLiveSize);
    void measureFrameRate(float aDriverFps);
    bool copyLiveFrame(PreviewReadyEvent* anEvent);
    void dropFrame(PreviewReadyEvent* anEvent);
    void endLiveView();

    // Pictures and recording (SfDeviceControlerCapture.cpp).
    void resetAviCapture();
    // The end of a recording: the clip is opened, or the user hears why there is none.
    void finishRecording();
    // A running recording that the device says can no longer succeed is ended as the record
    // button ends it (once the frame being handled is through).
    void endFailedRecording();
    void finishPicture();

    // Settings (SfDeviceControlerSettings.cpp).
    void clearDeviceLists();
    void fillDeviceLists();
    void selectMode(QComboBox* aBox, const QMap<QString, int>& aModes, const QString& aChosen,
                    bool (VnPhotoDevice::*aSet)(int), int (VnPhotoDevice::*aGet)());
    // The text a code stands for in aModes: the first (or with aLast the last) entry of that
    // code, else "-".
    static QString modeText(const QMap<QString, int>& aModes, int aCode, bool aLast = false);
    // Selects aText in the boxes (appended to every box first when the first lacks it).
    static void showModeText(const QList<QComboBox*>& aBoxes, const QString& aText);
    void verifyResolution();
    void verifyQuality();
    void showZoomTexts();
    void deleteZoomTexts();
    void startBatteryTimer(bool on);

    std::shared_ptr<VnViewClock> theClock;

    // The director's; it becomes null when the director deletes it. The display name stays until
    // the panel has dropped the device, so that a deleted device is told apart from none.
    QPointer<VnPhotoDevice> theCurrentDevice;
    QString theCurrentDeviceName;
    VnDeviceDirector* theDeviceDirector = nullptr;
    VnPhotoEditor* thePhotoEditor = nullptr;
    VnScEditor* theScEditor = nullptr;
    QProgressBar* theMainProgressBar = nullptr;
    QStatusBar* theMainStatusBar = nullptr;

    QMap<QString, int> theResolutionTypes;
    QMap<QString, int> theFlashModes;
    QMap<QString, int> theFocusModes;
    QMap<QString, int> theISOValues;
    QMap<QString, int> theQualityModes;
    QMap<QString, int> theVideoInputs;
    VnVideoPreview* theVideoPreview = nullptr; // the director's
    QMap<QString, VnVideoCompressor> theCompressors;

    std::unique_ptr<VnViewClock::Timer> theZoomTimer;
    std::unique_ptr<VnViewClock::Timer> theBatteryTimer;

    QGraphicsScene* thePreviewCanvas = nullptr;             // owned
    QGraphicsView* thePreviewView = nullptr;                // child widget
    QGraphicsPixmapItem* thePreviewSprite = nullptr;        // on the canvas
    std::array<QGraphicsSimpleTextItem*, 2> theZoomTexts{}; // on the canvas while the slider is held
    int thePendingZoom = 10;

    QPalette theLowBatteryPalette;
    QPalette theBatteryPalette;
    QIcon theCaptureIcon;
    QIcon theRecordIcon;

    // Frame rate: the last ten intervals between live frames, in milliseconds.
    qint64 theFrameClock = 0; // clock time of the previous live frame
    std::array<int, 10> theFrameIntervals{};
    int theIntervalIndex = 0;
    int theIntervalCount = 0;

    std::unique_ptr<VnImage> theSavedImage; // the document image shown before live view
    bool theLiveVideoOn = false;
    void* theCameraHolder = nullptr; // the panel itself, or whoever took the camera
    QSize thePendingOldSize{-1, -1};
    QSize thePendingNewSize{-1, -1};

    // A frame being handled: painting it lets posted events run, and a frame arriving meanwhile
    // is dropped instead of being handled inside the first.
    bool theInFrame = false;
    bool theWaitingForPicture = false; // the wait cursor is shown for a picture request
    int theWaitCursors = 0;
};
