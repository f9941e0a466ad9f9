#pragma once

#include "DPixSettings.h"
#include "DpcamApi.h"
#include "VnMicroscopeCameraDriver.h"

#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>

class DPixLiveViewThread;
class VnAppError;
class VnImage;
class VnLiveViewDriver;
class VnRecordingGraph;
class VnWorldClock;

// The DeltaPix camera driver: lists the cameras dpcamapi finds (device index = position 1 .. n;
// with debug messages on also the "Invenio test" device 0, which needs no camera), opens one at a
// time, keeps its picture settings in a DPixSettings record read from and written back to
// "ScCameras.ini" ("DeltaPix" element) on every activation and deactivation, offers the model's
// fixed resolution list, polls live frames on its live-view thread, takes pictures (a grab, or a
// snapshot on the Invenio 5D), records AVI clips at the measured rate and offers the "Filter
// settings" and "Output settings" dialogs.
//
// GUI thread throughout; the live-view thread reads the busy and recording flags (atomics) and
// pushes into the recording's source.
class VnDPixDevice : public VnMicroscopeCameraDriver
{
    Q_OBJECT

public:
    // The error records' code.
    static constexpr int ErrorCode = 111;
    // The result of a snapshot that failed.
    static constexpr int SnapshotFailed = 42;

    VnDPixDevice();
    ~VnDPixDevice() override;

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

    // "ScCameras.ini": the model's stored values into the record, the record back into the file.
    void getInitialData(const QString& aModelName);
    void storeData(const QString& aModelName);
    // The camera's seven properties into a fresh record (automatic exposure off).
    DPixSettings readCameraSettings() const;
    // The record to the camera, property by property, until the camera refuses one.
    bool applySettings();

    // One exposure of the open camera into aBuffer (aSize bytes) with the gain aFactor (the
    // exposure scaled to keep the brightness), or with the live values when aFactor is 0 or less.
    // 0 on success, SnapshotFailed otherwise.
    int takeSnapshot(float aFactor, uchar* aBuffer, qint64 aSize);

    // The error record of a failed camera call (category 3, code 111, aCode as sub-code), handed
    // to the error library.
    VnAppError makeError(const QString& aMessage, const QString& anOperation, int aCode) const;

    const DPixSettings& settings() const { return theSettings; }
    int getLastResult() const { return theLastResult; }
    int getCameraHandle() const { return theHandle; }
    int getCameraModel() const { return theModel; }
    int getActiveIndex() const { return theActiveIndex; }
    const DpcamFrameFormat& currentFormat() const { return theFormat; }
    bool isLive() const { return theLive; }
    bool isHeld() const { return theHeld; }
    bool isRecordingArmed() const;
    DPixLiveViewThread* liveViewThread() const { return theLiveThread.get(); }

    // What the live-view thread reads of the driver.
    const VnLiveViewDriver& liveViewState() const;
    bool isDebugging() const { return debugMessages.load(); }
    VnRecordingGraph* recordingGraph() const { return theRecording.get(); }
    // The clock the live-view thread waits on (the device world's by default).
    void setClock(VnWorldClock* aClock);

protected:
    void customEvent(QEvent* anEvent) override;

private:
    bool activate(int anIndex);
    bool deactivate(int anIndex);
    void closeCamera();
    float liveExposure() const;
    QSize frameSizeOfCode() const;
    // The frame format to the camera at 30 frames a second.
    bool writeFormat(const DpcamFrameFormat& aFormat) const;
    // Posts a finished picture to the driver itself; customEvent hands it on.
    void postPicture(VnImage* aPicture);
    // The whole sensor, 160 x 120, for the output dialog.
    QImage grabFullFrame();

    std::unique_ptr<VnRecordingGraph> theRecording;
    std::unique_ptr<DPixLiveViewThread> theLiveThread;
    VnWorldClock* theClock = nullptr;
    int theModel = -1;
    DPixSettings theSettings;
    int theLastResult = 0;
    int theHandle = 0;
    QMap<QString, int> theIndexByName;
    QMap<int, QString> theNameByIndex;
    QMap<int, QSize> theCodeSizes;
    int theResolutionCode = 0;
    bool theLive = false;
    bool theHeld = false;
    int theActiveIndex = -1;
    QPointer<QWidget> theReceiver;
    // The frame format of the open camera (the output dialog and pictures change it).
    DpcamFrameFormat theFormat{};
};
