#pragma once

#include "VnVideoCompressor.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>

class QWidget;
class VnPhotoDevice;

// The camera driver that every camera driver plug-in derives from. One driver serves all
// cameras of its kind and tells them apart by a device index, the value of the map that
// enumeratePhotoDevices returns. Operations are called on the GUI thread; the driver's own
// threads only post events (TransferCompleteEvent to the driver itself, PreviewReadyEvent to the
// live-view receiver) and read previewIsProcessing.
//
// Picture requests: once takePicture has returned true, the driver answers it with exactly one
// TransferCompleteEvent posted to itself, also when the picture fails (then with a record
// holding no data), so that whoever waits for the picture is never left waiting.
class VnPhotoDeviceDriver : public QObject
{
    Q_OBJECT

public:
    ~VnPhotoDeviceDriver() override;

    // Device name -> device index of every camera available now.
    virtual QMap<QString, int> enumeratePhotoDevices() = 0;
    // Closes all cameras; the director calls it before it deletes the driver's devices.
    virtual void releasePhotoDevices() = 0;
    // Arms (or, with an empty name, disarms) recording into an AVI file; a null compressor
    // records uncompressed frames.
    virtual bool setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor);
    virtual bool activateDevice(int anIndex, bool on) = 0;
    // Capability bits: 0x01 live view, 0x02 video output, 0x04 camera monitor, 0x08 battery
    // level, 0x10 capture into camera memory, 0x20 zoom, 0x800 exposure time settable.
    virtual int getDevicePossibilities(int anIndex) = 0;
    virtual bool setFlashMode(int anIndex, int aMode) = 0;
    virtual int getFlashMode(int anIndex) = 0;
    virtual bool setFocusMode(int anIndex, int aMode) = 0;
    virtual int getFocusMode(int anIndex) = 0;
    virtual bool setISO(int anIndex, int anIso) = 0;
    virtual int getISO(int anIndex) = 0;
    virtual bool setExpTime(int anIndex, double aTime);
    virtual double getExpTime(int anIndex);
    virtual bool setQualityMode(int anIndex, int aMode) = 0;
    virtual int getQualityMode(int anIndex) = 0;
    virtual int getBatteryStatus(int anIndex) = 0;
    virtual bool setZoom(int anIndex, int aZoom) = 0;
    virtual int getZoom(int anIndex) = 0;
    virtual int getZoomRange(int anIndex) = 0;
    virtual bool setResolution(int anIndex, int aCode) = 0;
    virtual int getResolution(int anIndex) = 0;
    virtual QSize getImageSize(int anIndex);
    // Label -> code maps for the camera panel's choices.
    virtual QMap<QString, int> getResolutionTypes(int anIndex) = 0;
    virtual QMap<QString, int> getFlashModes(int anIndex) = 0;
    virtual QMap<QString, int> getFocusModes(int anIndex) = 0;
    virtual QMap<QString, int> getISOValues(int anIndex) = 0;
    virtual QMap<QString, int> getQualityModes(int anIndex) = 0;
    // The picture arrives later through signalPhotoDeviceTransferComplete.
    virtual bool takePicture(int anIndex, bool aStoreOnCard) = 0;
    virtual void dummyShot(int anIndex);
    // Live frames go to aReceiver as PreviewReadyEvents; aCanvas is the image view.
    virtual bool setLiveVideo(int anIndex, bool on, QWidget* aReceiver, QWidget* aCanvas) = 0;
    virtual bool holdLiveVideo(int anIndex, bool aHold) = 0;
    virtual bool startVideoRecording(int anIndex);
    virtual bool switchLCD(int anIndex, bool on) = 0;
    virtual bool switchVideo(int anIndex, bool on) = 0;
    virtual bool isLCDOn(int anIndex) = 0;
    virtual bool execCrossbarPropertyDialog(int anIndex, QWidget* aParent);
    virtual bool execFilterPropertyDialog(int anIndex, QWidget* aParent);
    virtual bool execCapturePropertyDialog(int anIndex, QWidget* aParent);
    // True, with the text, while an error is pending.
    virtual bool isError(QString& aText) = 0;
    virtual bool isRecording(int anIndex);
    // Why the last recording could not start or failed, in words for the user; empty when nothing
    // went wrong or the driver cannot say. Non-empty while recording: the recording cannot
    // succeed any more and is best ended (ending it keeps the full reason here).
    virtual QString getRecordingError(int anIndex);
    virtual QString& getDriverName();
    virtual bool isVideoDevice(int anIndex);
    virtual void canvasWindowResized(int aWidth, int aHeight);

    void setDebugMessages(bool on) { debugMessages = on; }

signals:
    void signalPhotoDeviceConnected();
    void signalPhotoDeviceDisconnected(int anID);
    void signalPhotoDeviceTransferProgress(int aProgress);
    void signalPhotoDeviceTransferStatus(const QString& aStatus);
    void signalShutterReleaseReady();
    // A finished picture (see TransferData for what aSize says about aBuffer); the buffer need
    // only stay valid during the emission.
    void signalPhotoDeviceTransferComplete(const unsigned char* aBuffer, unsigned int aSize);

protected:
    VnPhotoDeviceDriver();

    // Emits signalPhotoDeviceTransferComplete for a TransferCompleteEvent (the event keeps its
    // record); a driver that handles its own events passes the others on to this one.
    void customEvent(QEvent* anEvent) override;

    // Set by the live-view receiver through its facade while it handles a frame; the driver's
    // threads drop live frames while it is set.
    std::atomic<bool> previewIsProcessing{false};
    QString driverName;
    std::atomic<bool> debugMessages{false};
    std::atomic<bool> recording{false};

private:
    friend class VnPhotoDevice;
    // The facades of this driver in the order they were built, which is the order in which
    // they receive signalPhotoDeviceTransferComplete.
    QList<VnPhotoDevice*> theFacades;
};
