#pragma once

#include "MexJCam.h"
#include "ProgresSettings.h"
#include "VnMicroscopeCameraDriver.h"

#include <QEvent>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QEventLoop;
class QImage;
class VnAppError;
class VnImage;
class VnLiveViewThread;
class VnRecordingGraph;
class VnSfGuiProgresLevels;
class VnViewClock;

// The live-view thread of the ProgRes driver: the shared live-view thread with Pravik's report.
using ProgresLiveViewThread = VnLiveViewThread;

// The Jenoptik ProgRes camera driver: finds the cameras through MexJCam, opens one at a time,
// keeps its settings in a ProgresSettings record (read from and written back to "ScCameras.ini"),
// delivers live view through the live-view thread, takes 8- or 16-bit pictures, records AVI
// clips and offers the "Filter settings" and "Output settings" dialogs.
//
// One driver per process (getInstance). A camera's device index is the low half of its 64-bit id.
// Driver operations and events run on the GUI thread; MexJCam's acquisition and notice callbacks
// run on the library's threads and only convert, queue and post.
class VnProgresDevice : public VnMicroscopeCameraDriver
{
    Q_OBJECT

public:
    // Events the driver posts to itself.
    static constexpr QEvent::Type CameraConnectedEventType = QEvent::Type(1105);
    static constexpr QEvent::Type CameraDisconnectedEventType = QEvent::Type(1106);
    static constexpr QEvent::Type SnapshotPreviewEventType = QEvent::Type(2000);
    // User values of an acquisition: bit 0 live, bit 1 the output dialog's preview; 0 a picture.
    static constexpr quint32 LiveValue = 1;
    static constexpr quint32 PreviewValue = 2;
    static constexpr quint32 PictureValue = 0;
    // The error records' code.
    static constexpr int ErrorCode = 112;
    // The cameras one search lists at most.
    static constexpr int MaxCameras = 10;
    // The longest wait for the output dialog's preview, in milliseconds.
    static constexpr int PreviewWaitMs = 4999;

    // The driver, made on first use; the device director deletes it.
    static VnProgresDevice* getInstance();
    ~VnProgresDevice() override;

    QMap<QString, int> enumeratePhotoDevices() override;
    void releasePhotoDevices() override;
    bool setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor) override;
    bool activateDevice(int anIndex, bool on) override;
    bool setExpTime(int anIndex, double aTime) override;
    double getExpTime(int anIndex) override;
    bool setResolution(int anIndex, int aCode) override;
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

    // Fills the acquisition record and the image buffers for live view (true, 1, 219), a picture
    // (false, 0, snapshot format) or the output dialog's preview (false, 2, 4). False, with the
    // old buffers kept, when the camera cannot say what it would deliver.
    bool prepareAcqParameters(bool aLive, quint32 aUserValue, int aFormatCode);

    // "ScCameras.ini": the stored settings of a camera applied to it and the record, and the
    // camera's settings written back.
    void getInitialData(const QString& aCameraName);
    void storeData(const QString& aCameraName);

    // The error record of a failed camera call (category 3, code 112), handed to the error
    // library, which logs it.
    VnAppError makeError(const QString& aWhere, const QString& aText, int aSubCode) const;

    ProgresSettings& settings() { return theSettings; }
    const MexCameraTypeInfo& typeInfo() const { return theTypeInfo; }
    const MexAcqParams& acqParameters() const { return theParams; }
    MexCameraId getOpenId() const { return theOpenId; }
    int getLastStatus() const { return theLastStatus; }
    bool isLive() const { return theLive; }
    bool isHeld() const { return theHeld; }
    bool isAutoExposureSuspended() const { return theAutoExposureSuspended; }
    QWidget* canvasView() const { return theCanvas; }
    VnLiveViewThread* liveViewThread() const { return theLiveThread.get(); }
    VnSfGuiProgresLevels* levelsDialog() const { return theLevels; }
    // The colour camera's mode codes in the dialog's list order (position = code - 1 where the
    // codes run 1, 2, 3 …).
    QList<int> modeCodes() const;
    // The camera's name for the open camera's index, "unknown" without one.
    QString openCameraName() const;

    // Seams: the clock of the output dialog's wait and the millisecond clock that numbers live
    // frames.
    void setClock(std::shared_ptr<VnViewClock> aClock);
    void setFrameClock(std::function<qint64()> aMsClock);

protected:
    void customEvent(QEvent* anEvent) override;

private:
    VnProgresDevice();
    bool activate(int anIndex);
    bool deactivate(int anIndex);
    void closeOpenCamera();
    // Ends live view (held or not), any acquisition, the buffers and the levels dialog.
    void endAcquisitions(int anIndex);
    // Stops any acquisition before its buffers go; a snapshot still awaited is answered empty.
    void abortAcquisition();
    void freeBuffers();
    void startLiveThread();
    void stopLiveThread();
    void postSnapshot(quint32 aUserValue, VnImage* anImage);
    // The output dialog's preview, 160 x 120; null when none came in time.
    QImage waitForPreview();
    // The image callback's work on the library's thread.
    int handleImage(int aStatus, MexImage* anImage, quint32 aUserValue);

    static int progresImageCallback(int aStatus, MexImage* anImage, quint32 aUserValue);
    static void progresNoticeCallback(int aNotice, qint32 aValue);

    static std::atomic<VnProgresDevice*> theInstance;

    ProgresSettings theSettings;
    MexCameraTypeInfo theTypeInfo;
    QPointer<QWidget> theReceiver;
    bool theAutoExposureSuspended = false;
    MexAcqParams theParams;
    std::unique_ptr<VnRecordingGraph> theRecordingGraph;
    std::unique_ptr<VnLiveViewThread> theLiveThread;
    MexImage theImages[3];
    std::unique_ptr<uchar[]> theBuffers[3];
    VnImage* thePreviewImage = nullptr;        // owned; the output dialog's preview while it is awaited
    VnSfGuiProgresLevels* theLevels = nullptr; // owned, made on first use
    int theLastStatus = 0;
    MexCameraId theOpenId = 0;
    QMap<int, MexCameraId> theIds;
    QMap<QString, int> theIndexByName;
    QMap<int, QString> theNameByIndex;
    QPointer<QWidget> theCanvas;
    bool theLive = false;
    bool theHeld = false;
    bool theInOutputDialog = false;
    QEventLoop* theWaitLoop = nullptr; // while the output dialog waits for its preview
    // The snapshot the library still owes (its user value), -1 when none.
    std::atomic<int> thePendingSnapshot{-1};

    std::shared_ptr<VnViewClock> theClock;
    std::function<qint64()> theFrameClock;
    // Live frame numbering, on the library's thread (reset from the GUI thread).
    std::atomic<int> theFrameCounter{0};
    qint64 theLastFrameMs = 0;
};
