#pragma once

#include "U2Controller.h"
#include "VnAppError.h"
#include "VnMicroscopeCameraDriver.h"
#include "VnViewClock.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class DsDeviceEventHandler;
class QImage;
class VnImage;

// The Nikon DS-U2 / DS-L2 camera driver. It drives the camera heads through the U2 camera
// controller, which lists the heads, opens one, applies the settings, announces every live frame
// as a device event on the GUI thread, takes snapshots and records clips by itself.
//
// Every controller call answers a status; a failure builds the driver's error record (category 3,
// code 108, the status as sub-code) and the operation gives up with false, an empty map or the
// values it had. Device index: the head's position in the controller's device list; position 0,
// the controller's test device, is offered only while the application's debug messages are on.
//
// The controller's lock is held while live view runs (and while it records); every other
// operation that changes the acquisition takes it for as long as it works and leaves it as it
// found it.
class VnDs2Device : public VnMicroscopeCameraDriver
{
    Q_OBJECT

public:
    static constexpr int ErrorCode = 108;
    // Live view resumes this long after the last of a burst of canvas resizes.
    static constexpr int ResizeDelayMs = 500;
    static constexpr double LockTimeoutMs = 1000.0;

    // aClock times the resize pause (the system clock when null).
    explicit VnDs2Device(std::shared_ptr<VnViewClock> aClock = nullptr);
    ~VnDs2Device() override;

    QMap<QString, int> enumeratePhotoDevices() override;
    void releasePhotoDevices() override;
    bool setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor) override;
    bool activateDevice(int anIndex, bool on) override;
    int getDevicePossibilities(int anIndex) override;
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
    bool execFilterPropertyDialog(int anIndex, QWidget* aParent) override;
    bool execCapturePropertyDialog(int anIndex, QWidget* aParent) override;
    bool isError(QString& aText) override;
    void canvasWindowResized(int aWidth, int aHeight) override;

    // The settings element "Nikon_Instruments" / "DSU2" of "ScCameras.ini" ("CanRes", "MJPEG").
    void getInitialData(const QString& aDeviceName);
    // The frame size of a controller resolution value; 0 x 0 for values without one.
    static void resolutionSize(int aValue, int& aWidth, int& aHeight);
    // Head class and colour from the controller's camera type: classes 0 and 2 have a 2560 x 1920
    // sensor, class 1 and unknown heads (-1) 1600 x 1200.
    static void classifyHead(int aCameraType, int& aHeadClass, bool& aColour);
    // An exposure entry's text in milliseconds: "<seconds>s" or the denominator of a second. False
    // for texts that are no number.
    static bool exposureTextMs(const QString& aText, double& aMs);
    // A frame's bottom-up rows as a three-channel image: aChannels (1 or 3) a pixel, rows padded
    // to 4 bytes. aLength must be at least the frame's rows and less than rows of one channel more, and
    // within the aAvailable bytes; otherwise null. anUpright turns the rows over in the copy.
    static VnImage* frameImage(const uchar* aBytes, qint64 aAvailable, qint64 aLength, int aWidth, int aHeight,
                               int aChannels, bool anUpright);
    // A compressed frame (the encoded picture of aLength bytes within the aAvailable at aBytes) as
    // a new Qt image; null when the length does not fit or the bytes decode to no picture.
    static QImage* compressedFrame(const uchar* aBytes, qint64 aAvailable, qint64 aLength);

    // The error record of a failed controller call: built and handed to the error log.
    VnAppError makeError(int anIndex, const QString& aMessage, const QString& aWhere, U2Status aStatus);

    // Driver state, for the panel's tests and the dialogs.
    U2Controller* controller() const { return theController.get(); }
    int getLastResult() const { return theLastResult; }
    int getHeadClass() const { return theHeadClass; }
    bool isColourHead() const { return theColourHead; }
    bool isLive() const { return theLive; }
    bool isHeld() const { return theHeld; }
    bool isHeldForResize() const { return theHeldForResize; }
    bool isLocked() const { return theLocked; }
    bool isRenderFileSet() const { return theRenderFileSet; }
    bool areResolutionChangesAllowed() const { return theResolutionChangesAllowed; }
    bool areFramesCompressed() const { return theCompressedFrames; }
    int getPictureResolution() const { return thePictureResolution; }
    QWidget* videoWindow() const { return theVideoWindow; }
    DsDeviceEventHandler* deviceSink() const { return theDeviceSink.get(); }

    // The open device's frame event: fetches the frame and posts it to the live receiver.
    void frameReady(const U2DevicePtr& aDevice, int aWidth, int aHeight);

public slots:
    void slotResizeTimerTimeout();

protected:
    void customEvent(QEvent* anEvent) override;

private:
    void lockController(double aTimeoutMs);
    void unlockController();
    // The controller's interfaces; a failure builds the error record with aWhere.
    bool fetchCapture(std::shared_ptr<U2Capture>& aCapture, const QString& aWhere, U2Status* aStatus = nullptr);
    bool fetchExposure(std::shared_ptr<U2Exposure>& anExposure, const QString& aWhere);
    // "Exception " and the status's text, the failure message of the live operations.
    static QString exceptionText(const QString& aPrefix, U2Status aStatus);
    void closeDevice(const U2DevicePtr& aDevice, int anIndex);
    void postPicture(VnImage* anImage);

    QPointer<QWidget> theReceiver;
    int theHeadClass = 1;
    bool theColourHead = true;
    int theFrameChannels = 3; // of the image format the driver put last
    U2Status theLastResult = 0;
    std::unique_ptr<U2Controller> theController;
    QMap<int, QString> theErrorTexts; // never filled: every pending error reads "Undefined error."
    QMap<int, U2DevicePtr> theDevices;
    QMap<QString, int> theDeviceNames;
    QMap<QString, int> theResolutionNames;
    QMap<int, int> theResolutionValues;
    QMap<int, int> theResolutionPositions;
    int thePictureResolution = -1;
    std::shared_ptr<VnViewClock> theClock;
    std::unique_ptr<VnViewClock::Timer> theResizeTimer;
    QPointer<QWidget> theCanvas;
    QPointer<QWidget> theVideoWindow;
    bool theHeldForResize = false;
    bool theLive = false;
    bool theResolutionChangesAllowed = true;
    bool theCompressedFrames = false;
    bool theRenderFileSet = false;
    bool theHeld = false;
    bool thePictureInTransit = false;
    bool theLocked = false;
    int theOpenIndex = -1;
    std::unique_ptr<DsDeviceEventHandler> theDeviceSink;
};
