#pragma once

#include "VnPhotoDeviceDriver.h"

class VnImage;

// What every microscope camera driver answers alike: the camera has live view, video output and a
// settable exposure (capabilities 0x841), and none of a consumer camera's flash, focus, ISO,
// quality, battery, zoom, LCD, video switch or crossbar; it is a video device.
class VnMicroscopeCameraDriver : public VnPhotoDeviceDriver
{
    Q_OBJECT

public:
    int getDevicePossibilities(int anIndex) override; // 0x841
    bool setFlashMode(int anIndex, int aMode) override;
    int getFlashMode(int anIndex) override; // -1
    bool setFocusMode(int anIndex, int aMode) override;
    int getFocusMode(int anIndex) override; // -1
    bool setISO(int anIndex, int anIso) override;
    int getISO(int anIndex) override; // -1
    bool setQualityMode(int anIndex, int aMode) override;
    int getQualityMode(int anIndex) override;   // -1
    int getBatteryStatus(int anIndex) override; // -1
    bool setZoom(int anIndex, int aZoom) override;
    int getZoom(int anIndex) override;      // 10
    int getZoomRange(int anIndex) override; // 10
    QMap<QString, int> getFlashModes(int anIndex) override;
    QMap<QString, int> getFocusModes(int anIndex) override;
    QMap<QString, int> getISOValues(int anIndex) override;
    QMap<QString, int> getQualityModes(int anIndex) override;
    bool switchLCD(int anIndex, bool on) override;
    bool switchVideo(int anIndex, bool on) override;
    bool isLCDOn(int anIndex) override;
    bool execCrossbarPropertyDialog(int anIndex, QWidget* aParent) override;
    bool isVideoDevice(int anIndex) override; // true

protected:
    VnMicroscopeCameraDriver() = default;

    // Posts a finished picture (null for a request that failed) to this driver, from any thread;
    // the driver's customEvent hands it on through handlePicture. The receivers of the transfer
    // signal own the image; one that nobody receives is freed with its event.
    void postPicture(VnImage* aPicture);
    // Emits signalPhotoDeviceTransferComplete for a picture event (true); false for other events.
    bool handlePicture(QEvent* anEvent);
};
