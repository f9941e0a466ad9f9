#pragma once

#include "VnPhotoDeviceDriver.h"
#include "VnTestDeviceControl.h"

#include <QMap>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A camera driver for tests: its cameras exist only in memory, and its own thread makes the
// live frames and pictures and posts them as a real driver's vendor threads do. Live frames are
// made on demand (pumpFrames), so tests never wait for a frame clock. What each camera reports
// and refuses comes from its VnTestCameraSetup; every request is written down for takeCalls.
class VnTestCameraDriver : public VnPhotoDeviceDriver, public VnTestCameraControl
{
    Q_OBJECT
    Q_INTERFACES(VnTestCameraControl)

public:
    VnTestCameraDriver(const QString& aDriverName, const QStringList& aCameraNames);
    ~VnTestCameraDriver() override;

    QMap<QString, int> enumeratePhotoDevices() override;
    void releasePhotoDevices() override;
    bool setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor) override;
    bool activateDevice(int anIndex, bool on) override;
    int getDevicePossibilities(int anIndex) override;
    bool setFlashMode(int anIndex, int aMode) override;
    int getFlashMode(int anIndex) override;
    bool setFocusMode(int anIndex, int aMode) override;
    int getFocusMode(int anIndex) override;
    bool setISO(int anIndex, int anIso) override;
    int getISO(int anIndex) override;
    bool setExpTime(int anIndex, double aTime) override;
    double getExpTime(int anIndex) override;
    bool setQualityMode(int anIndex, int aMode) override;
    int getQualityMode(int anIndex) override;
    int getBatteryStatus(int anIndex) override;
    bool setZoom(int anIndex, int aZoom) override;
    int getZoom(int anIndex) override;
    int getZoomRange(int anIndex) override;
    bool setResolution(int anIndex, int aCode) override;
    int getResolution(int anIndex) override;
    QSize getImageSize(int anIndex) override;
    QMap<QString, int> getResolutionTypes(int anIndex) override;
    QMap<QString, int> getFlashModes(int anIndex) override;
    QMap<QString, int> getFocusModes(int anIndex) override;
    QMap<QString, int> getISOValues(int anIndex) override;
    QMap<QString, int> getQualityModes(int anIndex) override;
    bool takePicture(int anIndex, bool aStoreOnCard) override;
    void dummyShot(int anIndex) override;
    bool setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget* aCanvas) override;
    bool holdLiveVideo(int anIndex, bool aHold) override;
    bool startVideoRecording(int anIndex) override;
    QString getRecordingError(int anIndex) override;
    bool switchLCD(int anIndex, bool on) override;
    bool switchVideo(int anIndex, bool on) override;
    bool isLCDOn(int anIndex) override;
    bool execCrossbarPropertyDialog(int anIndex, QWidget* aParent) override;
    bool execFilterPropertyDialog(int anIndex, QWidget* aParent) override;
    bool execCapturePropertyDialog(int anIndex, QWidget* aParent) override;
    bool isError(QString& aText) override;
    bool isVideoDevice(int anIndex) override;
    void canvasWindowResized(int aWidth, int aHeight) override;

    void plugCamera(const QString& aName) override;
    void unplugCamera(int anIndex) override;
    int pumpFrames(int aCount) override;
    void setPictureKind(PictureKind aKind) override;
    int releaseCount() const override { return theReleaseCount; }
    void setCameraSetup(int anIndex, const VnTestCameraSetup& aSetup) override;
    VnTestCameraSetup cameraSetup(int anIndex) const override;
    QStringList takeCalls() override;

protected:
    void customEvent(QEvent* anEvent) override;

private:
    // The setup of a camera, made from the defaults on first use.
    VnTestCameraSetup& setup(int anIndex);
    void record(const QString& aCall) { theCalls.append(aCall); }
    // Asks a camera to take aCode in aModes; false for a code the list does not hold.
    bool setMode(VnTestCameraSetup::Modes& aModes, int aCode);
    void stopRecording();
    void run(std::function<void()> aJob);
    void work();
    bool postFrame();

    QMap<int, QString> theCameras;
    QMap<int, VnTestCameraSetup> theSetups;
    QMap<int, bool> theLCD;
    QStringList theCalls;
    int theReleaseCount = 0;
    int theActiveIndex = -1; // the last camera activated: the one the driver-wide calls concern
    int theRecordingIndex = -1;
    QString theRenderFile;

    // Shared with the worker thread.
    std::mutex theMutex;
    std::condition_variable theWake;
    std::deque<std::function<void()>> theJobs;
    bool theStopping = false;
    QObject* theReceiver = nullptr; // the test keeps it alive while live view is on
    bool theLiveVideo = false;
    bool theHold = false;
    bool theLiveIsVideo = false;
    VnTestCameraSetup theLiveSetup; // what the frames of the camera in live view look like
    QSize theLiveSize;
    PictureKind thePictureKind = PictureImage;

    std::thread theWorker;
};
