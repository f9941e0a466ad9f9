#pragma once

#include "TransferCompleteEvent.h"
#include "VnPhotoDeviceDriver.h"

class VnImage;

// What every microscope camera driver answers alike: such a camera has live view, video and a
// settable exposure time (0x841), no flash, focus, ISO, quality, zoom, LCD or crossbar, and no
// battery. The drivers derive from this instead of the device library's driver base.
class VnMicroscopeCameraDriver : public VnPhotoDeviceDriver
{
    Q_OBJECT

public:
    int getDevicePossibilities(int anIndex) override;
    bool setFlashMode(int anIndex, int aMode) override;
    int getFlashMode(int anIndex) override;
    bool setFocusMode(int anIndex, int aMode) override;
    int getFocusMode(int anIndex) override;
    bool setISO(int anIndex, int anIso) override;
    int getISO(int anIndex) override;
    bool setQualityMode(int anIndex, int aMode) override;
    int getQualityMode(int anIndex) override;
    int getBatteryStatus(int anIndex) override;
    bool setZoom(int anIndex, int aZoom) override;
    int getZoom(int anIndex) override;
    int getZoomRange(int anIndex) override;
    QMap<QString, int> getFlashModes(int anIndex) override;
    QMap<QString, int> getFocusModes(int anIndex) override;
    QMap<QString, int> getISOValues(int anIndex) override;
    QMap<QString, int> getQualityModes(int anIndex) override;
    bool switchLCD(int anIndex, bool on) override;
    bool switchVideo(int anIndex, bool on) override;
    bool isLCDOn(int anIndex) override;
    bool execCrossbarPropertyDialog(int anIndex, QWidget* aParent) override;
    bool isVideoDevice(int anIndex) override;

    // A picture on its way from a camera library's thread to the driver: the receivers of the
    // transfer signal own the image; when nobody received it (or the event never got delivered)
    // the event frees it.
    class PictureEvent : public TransferCompleteEvent
    {
    public:
        explicit PictureEvent(VnImage* anImage); // takes the image (may be null)
        ~PictureEvent() override;
        void setTaken() { theTaken = true; }

    private:
        bool theTaken = false;
    };

    // The plug-in's create for a driver made by getInstance: the driver, unless it reports an
    // error from its construction (then it is deleted and anError holds the text).
    template <typename Driver> static bool createDriver(VnPhotoDeviceDriver*& aDriver, QString& anError)
    {
        Driver* driver = Driver::getInstance();
        if (driver->isError(anError)) {
            delete driver;
            aDriver = nullptr;
            return false;
        }
        aDriver = driver;
        return true;
    }

protected:
    VnMicroscopeCameraDriver() = default;
    // Emits the transfer signal for a TransferCompleteEvent; the picture passes to the receivers
    // when somebody listens. Other events are left alone.
    void deliverPicture(QEvent* anEvent);
};
