#include "VnMicroscopeCameraDriver.h"

#include "TransferCompleteEvent.h"
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QMetaMethod>

namespace {
// A picture on its way to the GUI thread; the image is freed with the event unless a receiver
// of the transfer signal took it.
class VnCameraPictureEvent : public TransferCompleteEvent
{
public:
    explicit VnCameraPictureEvent(VnImage* anImage)
        : TransferCompleteEvent(new TransferData(reinterpret_cast<unsigned char*>(anImage), 0), true)
    {
    }
    ~VnCameraPictureEvent() override
    {
        if (!theTaken && data())
            delete reinterpret_cast<VnImage*>(data()->data);
    }
    void setTaken() { theTaken = true; }

private:
    bool theTaken = false;
};
} // namespace

void VnMicroscopeCameraDriver::postPicture(VnImage* aPicture)
{
    VnThreadHandOff::post(this, new VnCameraPictureEvent(aPicture));
}

bool VnMicroscopeCameraDriver::handlePicture(QEvent* anEvent)
{
    if (anEvent->type() != TransferCompleteEvent::EventType)
        return false;
    static const QMetaMethod transfer =
        QMetaMethod::fromSignal(&VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
    const bool listened = isSignalConnected(transfer);
    VnPhotoDeviceDriver::customEvent(anEvent);
    if (listened)
        if (auto* own = dynamic_cast<VnCameraPictureEvent*>(anEvent))
            own->setTaken();
    return true;
}

int VnMicroscopeCameraDriver::getDevicePossibilities(int)
{
    return 0x841;
}

bool VnMicroscopeCameraDriver::setFlashMode(int, int)
{
    return false;
}

int VnMicroscopeCameraDriver::getFlashMode(int)
{
    return -1;
}

bool VnMicroscopeCameraDriver::setFocusMode(int, int)
{
    return false;
}

int VnMicroscopeCameraDriver::getFocusMode(int)
{
    return -1;
}

bool VnMicroscopeCameraDriver::setISO(int, int)
{
    return false;
}

int VnMicroscopeCameraDriver::getISO(int)
{
    return -1;
}

bool VnMicroscopeCameraDriver::setQualityMode(int, int)
{
    return false;
}

int VnMicroscopeCameraDriver::getQualityMode(int)
{
    return -1;
}

int VnMicroscopeCameraDriver::getBatteryStatus(int)
{
    return -1;
}

bool VnMicroscopeCameraDriver::setZoom(int, int)
{
    return false;
}

int VnMicroscopeCameraDriver::getZoom(int)
{
    return 10;
}

int VnMicroscopeCameraDriver::getZoomRange(int)
{
    return 10;
}

QMap<QString, int> VnMicroscopeCameraDriver::getFlashModes(int)
{
    return {};
}

QMap<QString, int> VnMicroscopeCameraDriver::getFocusModes(int)
{
    return {};
}

QMap<QString, int> VnMicroscopeCameraDriver::getISOValues(int)
{
    return {};
}

QMap<QString, int> VnMicroscopeCameraDriver::getQualityModes(int)
{
    return {};
}

bool VnMicroscopeCameraDriver::switchLCD(int, bool)
{
    return false;
}

bool VnMicroscopeCameraDriver::switchVideo(int, bool)
{
    return false;
}

bool VnMicroscopeCameraDriver::isLCDOn(int)
{
    return false;
}

bool VnMicroscopeCameraDriver::execCrossbarPropertyDialog(int, QWidget*)
{
    return false;
}

bool VnMicroscopeCameraDriver::isVideoDevice(int)
{
    return true;
}
