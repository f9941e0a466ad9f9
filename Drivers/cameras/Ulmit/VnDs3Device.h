#pragma once

#include "Ds3Formats.h"
#include "Ds3Settings.h"
#include "SniCam.h"
#include "VnMicroscopeCameraDriver.h"

#include <QEvent>
#include <QMap>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QEventLoop;
class VnAppError;
class VnImage;
class VnLiveViewThread;
class VnRecordingGraph;
class VnSfGuiDs3Levels;
class VnViewClock;

// The Nikon DS-U3 camera driver: discovers the cameras through SniCam, opens one at a time, keeps
// its picture settings in a Ds3Settings record (read from and written back to "ScCameras.ini"),
// offers its output formats, delivers live view through the live-view thread, takes pictures,
// records AVI clips and offers the "Filter settings" and "Output settings" dialogs.
//
// One driver per process (getInstance); the device index of a camera is its SniCam id. Driver
// operations and events run on the GUI thread; SniCam's image and notice callbacks run on the
// library's threads and only convert, queue and post.
class VnDs3Device : public VnMicroscopeCameraDriver
{
    Q_OBJECT

public:
    // Events the driver posts to itself.
    static constexpr QEvent::Type CameraConnectedEventType = QEvent::Type(1105);
    static constexpr QEvent::Type SnapshotPreviewEventType = QEvent::Type(2000);
    // Where a delivered image goes.
    enum AcquisitionMode
    {
        AcquireLive = 0,
        AcquirePreviewGrab = 1, // the output dialog's full-sensor picture
        AcquirePicture = 2
    };
    // The error records' code.
    static constexpr int ErrorCode = 115;
    // The longest wait for the output dialog's picture, in milliseconds.
    static constexpr int GrabWaitMs = 5000;

    // The driver, made on first use; the device director deletes it.
    static VnDs3Device* getInstance();
    ~VnDs3Device() override;

    QMap<QString, int> enumeratePhotoDevices() override;
    void releasePhotoDevices() override;
    bool setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor) override;
    bool activateDevice(int anIndex, bool on) override;
    bool setExpTime(int anIndex, double aTime) override;
    double getExpTime(int anIndex) override;
    bool setResolution(int anIndex, int aPosition) override;
    int getResolution(int anIndex) override;
    QSize getImageSize(int anIndex) override;
    QMap<QString, int> getResolutionTypes(int anIndex) override;
    bool takePicture(int anIndex, bool aStoreOnCard) override;
    bool setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget* aCanvas) override;
    bool holdLiveVideo(int anIndex, bool aHold) override;
    bool startVideoRecording(int anIndex) override;
    QString getRecordingError(int anIndex) override;
    bool execFilterPropertyDialog(int anIndex, QWidget* aParent) override;
    bool execCapturePropertyDialog(int anIndex, QWidget* aParent) override;
    bool isError(QString& aText) override;

    // "ScCameras.ini": the stored settings of a camera applied to it and the record, and the
    // camera's settings written back.
    void getInitialData(const QString& aCameraName);
    void storeData(const QString& aCameraName);

    // Output formats of the open camera.
    static bool decodeFormat(int aCode, Ds3FormatLists::Decoded& aDecoded);
    void addFormat(int aResolution, int aSizing, int aScaling);
    // Fills the lists for the camera's type (read as "CameraType"; its status is the last result).
    void fillFormatLists();
    const Ds3FormatLists& formats() const { return theFormats; }
    int getCurrentFormat() const { return theCurrentFormat; }
    void setCurrentFormat(int aCode) { theCurrentFormat = aCode; }

    Ds3Settings& settings() { return theSettings; }
    int getLastResult() const { return theLastResult; }
    int getActiveCamera() const { return theActiveCamera; }
    bool isLive() const { return theLive; }
    bool isHeld() const { return theHeld; }
    int getAcquisitionMode() const { return theAcquisitionMode; }
    VnLiveViewThread* liveViewThread() const { return theLiveThread.get(); }
    VnSfGuiDs3Levels* levelsDialog() const { return theLevels; }

    // The error record of a failed camera call (category 3, code 115, the status as sub-code),
    // handed to the error library, which logs it.
    VnAppError makeError(const QString& aMessage, const QString& anOperation, int aStatus) const;

    // Camera samples to 8-bit blue-green-red images (null for data that does not fit its
    // description). 8-bit modes honour automatic contrast, 16-bit modes tone mapping.
    static VnImage* convert8BitImage(const void* aData, const SniCamImageDescription& aDescription, int aPost);
    static VnImage* convert16BitImage(const void* aData, const SniCamImageDescription& aDescription, int aPost);

    // Seams: the clock of the output dialog's wait and the levels dialog's poll, and the
    // millisecond clock that numbers live frames.
    void setClock(std::shared_ptr<VnViewClock> aClock);
    void setFrameClock(std::function<qint64()> aMsClock);

protected:
    void customEvent(QEvent* anEvent) override;

private:
    VnDs3Device();
    bool activate(int anIndex);
    bool deactivate();
    void closeCamera();
    void stopLiveThread();
    QString cameraName(int anIndex) const;
    // The image callback's work on the library's thread.
    int handleImage(const SniCamImageDescription& aDescription, SniCamImageId anImage);
    void postPicture(VnImage* anImage);
    // The output dialog's full-sensor picture, 160 x 120; null when none came in time.
    QImage grabPreview();

    static int ds3ImageCallback(qintptr aContext, const SniCamImageDescription* aDescription, SniCamImageId anImage);
    static int ds3NoticeCallback(qintptr aValue, int aNotice, qintptr aContext);

    static std::atomic<VnDs3Device*> theInstance;

    Ds3Settings theSettings;
    std::atomic<int> theAcquisitionMode{AcquireLive};
    QPointer<QWidget> theReceiver;
    std::unique_ptr<VnRecordingGraph> theRecordingGraph;
    std::unique_ptr<VnLiveViewThread> theLiveThread;
    VnImage* thePreviewGrab = nullptr; // owned
    QEventLoop* theGrabLoop = nullptr; // while the output dialog waits for its picture
    bool theInOutputDialog = false;
    VnSfGuiDs3Levels* theLevels = nullptr; // owned, made on first use
    int theLastResult = 0;
    int theActiveCamera = -1;
    SniCamHandle theHandle = 0;
    QMap<int, SniCamCameraRecord> theRecords; // copies of the discovery records by id
    QMap<QString, int> theIdsByName;
    QMap<int, QString> theNamesById;
    QPointer<QWidget> theCanvas;
    bool theLive = false;
    bool theFormatsSelectable = true;
    bool theHeld = false;
    int theCurrentFormat = -1;
    Ds3FormatLists theFormats;

    std::shared_ptr<VnViewClock> theClock;
    std::function<qint64()> theFrameClock;
    // Live frame numbering, on the library's thread (reset from the GUI thread).
    std::atomic<int> theFrameCounter{0};
    qint64 theLastFrameMs = 0;
};
