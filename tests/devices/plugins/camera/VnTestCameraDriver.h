#pragma once

#include "VnPhotoDeviceDriver.h"
#include "VnTestDeviceControl.h"

#include <QMap>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// A camera driver for tests: its cameras exist only in memory, and its own thread makes the
// live frames and pictures and posts them as a real driver's vendor threads do. Live frames are
// made on demand (pumpFrames), so tests never wait for a frame clock.
class VnTestCameraDriver : public VnPhotoDeviceDriver, public VnTestCameraControl
{
    Q_OBJECT
    Q_INTERFACES(VnTestCameraControl)

public:
    VnTestCameraDriver(const QString& aDriverName, const QStringList& aCameraNames);
    ~VnTestCameraDriver() override;

    QMap<QString, int> enumeratePhotoDevices() override;
    void releasePhotoDevices() override;
    bool activateDevice(int anIndex, bool on) override;
    int getDevicePossibilities(int anIndex) override;
    bool setFlashMode(int, int) override { return true; }
    int getFlashMode(int) override { return 0; }
    bool setFocusMode(int, int) override { return true; }
    int getFocusMode(int) override { return 0; }
    bool setISO(int, int) override { return true; }
    int getISO(int) override { return 100; }
    bool setQualityMode(int, int) override { return true; }
    int getQualityMode(int) override { return 0; }
    int getBatteryStatus(int) override { return 100; }
    bool setZoom(int, int) override { return false; }
    int getZoom(int) override { return 10; }
    int getZoomRange(int) override { return 0; }
    bool setResolution(int, int) override { return true; }
    int getResolution(int) override { return 0; }
    QSize getImageSize(int) override { return QSize(5, 3); }
    QMap<QString, int> getResolutionTypes(int) override { return {{QStringLiteral("5 x 3"), 0}}; }
    QMap<QString, int> getFlashModes(int) override { return {}; }
    QMap<QString, int> getFocusModes(int) override { return {}; }
    QMap<QString, int> getISOValues(int) override { return {{QStringLiteral("100"), 100}}; }
    QMap<QString, int> getQualityModes(int) override { return {}; }
    bool takePicture(int anIndex, bool aStoreOnCard) override;
    bool setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget* aCanvas) override;
    bool holdLiveVideo(int anIndex, bool aHold) override;
    bool switchLCD(int, bool) override { return false; }
    bool switchVideo(int, bool) override { return false; }
    bool isLCDOn(int) override { return false; }
    bool isError(QString& aText) override;
    bool isVideoDevice(int anIndex) override;

    void plugCamera(const QString& aName) override;
    void unplugCamera(int anIndex) override;
    int pumpFrames(int aCount) override;
    void setPictureKind(PictureKind aKind) override;
    int releaseCount() const override { return theReleaseCount; }

private:
    void run(std::function<void()> aJob);
    void work();
    bool postFrame();

    QMap<int, QString> theCameras;
    int theReleaseCount = 0;

    // Shared with the worker thread.
    std::mutex theMutex;
    std::condition_variable theWake;
    std::deque<std::function<void()>> theJobs;
    bool theStopping = false;
    QObject* theReceiver = nullptr; // the test keeps it alive while live view is on
    bool theLiveVideo = false;
    bool theHold = false;
    bool theLiveIsVideo = false;
    PictureKind thePictureKind = PictureImage;

    std::thread theWorker;
};
