#pragma once

#include "VnFrameRateRing.h"
#include "VnPhotoDevice.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStatusBar>
#include <QString>

#include <functional>
#include <memory>

class PreviewReadyEvent;
class QWidget;
class VnGuiAutomation;
class VnImage;
class VnMediaInfo;

// The camera part of the automation panel: picks a camera and its resolution, runs live view into
// the document's main image with a frames-per-second read-out in the main window's status bar,
// takes still pictures into the document and opens the driver's property dialogs. It holds the
// camera for as long as the panel exists, taking it from the program's camera panel, and gives
// the panel's camera widgets up while another component holds the camera.
class VnCameraHandler : public QObject
{
    Q_OBJECT

public:
    // aView is the image view (its canvas is repainted when live view stops); aPanel owns the
    // widgets this part drives and receives the live frames.
    VnCameraHandler(QWidget* aView, VnGuiAutomation* aPanel);
    ~VnCameraHandler() override;

    // One live frame, posted by the driver's thread to the panel.
    void processPreviewEvent(PreviewReadyEvent* anEvent);

    VnPhotoDevice* device() const { return theDevice; }
    bool isLive() const { return theLive; }
    // The clock of the frames-per-second read-out, in milliseconds; the steady clock by default.
    void setClock(std::function<qint64()> aClock);

public slots:
    void slotCameraActivated(const QString& aCameraName);
    void slotResolutionSelected(const QString& aRes);
    void slotTransferComplete(VnImage* aImage, bool aFormatKnown);
    void slotTakePicture();
    void slotLiveVideoToggled(bool aToggled);
    void slotPauseToggled(bool aToggled);
    void slotCapturePropClicked();
    void slotFilterPropClicked();
    void slotCrossbPropClicked();
    void slotDeviceDisconnected(VnPhotoDevice* anOldPointer, const QString& aName);
    void slotNewDeviceConnected();
    void slotExclusiveCameraAccessFromKernel(void* aRequester, bool anAccess);
    void slotNewMediaReadyInKernel(const VnMediaInfo& anInfo, bool& aCleanedUp);

private:
    void connectDirector(bool aConnect);
    void connectTransfer(bool aConnect);
    // The resolution list shows the name of the device's code in force (the last name with that
    // code, "-" appended for a device that has none).
    void showResolutionInForce();
    // Copies the frame into the document's main image; false when it could not be read.
    bool copyFrame(PreviewReadyEvent* anEvent);
    // Hands the image the document showed before live view back and announces its size.
    void restoreSavedImage(const QSize& aLiveSize);
    void endLostLiveView();
    void setWaitCursor(bool aWaiting);
    void clearStatus();

    QMap<QString, int> theResolutions;
    QWidget* theView;
    VnGuiAutomation* thePanel;
    // The director deletes facades of cameras that go away.
    QPointer<VnPhotoDevice> theDevice;
    // The name the camera was chosen by, which names its pictures.
    QString theDeviceName;
    QPointer<QStatusBar> theStatusBar;
    VnFrameRateRing theFrameRate;
    std::unique_ptr<VnImage> theSavedImage;
    bool theLive = false;
    void* theAccessOwner;
    QSize thePendingOldSize{-1, -1};
    QSize thePendingNewSize{-1, -1};
    // The wait cursor is on for a picture in flight; it goes once, however the wait ends.
    bool theWaiting = false;
};
