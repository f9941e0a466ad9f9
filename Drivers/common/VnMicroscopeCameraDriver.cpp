/*
 * Holds a microscope camera's answers to the photo-device interface: the event that carries a
 * captured VnImage, its delivery, and fixed replies for still-camera features. A PictureEvent
 * keeps its image until it is marked taken. deliverPicture marks it taken only when a slot was
 * connected to the transfer-complete signal before the base class handled the event. If no slot
 * was connected, the picture is deleted along with its event.
 */
#include "VnMicroscopeCameraDriver.h"

#include "VnImage.h"

#include <QMetaMethod>

VnMicroscopeCameraDriver::PictureEvent::PictureEvent(VnImage* anImage)
    : TransferCompleteEvent(new TransferData(reinterpret_cast<unsigned char*>(anImage), 0), true)
{
}

VnMicroscopeCameraDriver::PictureEvent::~PictureEvent()
{
    // The image was not passed on, so the event deletes it.
    if (!theTaken && data())
        delete reinterpret_cast<VnImage*>(data()->data);
}

void VnMicroscopeCameraDriver::deliverPicture(QEvent* anEvent)
{
    if (anEvent->type() != TransferCompleteEvent::EventType)
        return;
    static const QMetaMethod transfer =
        QMetaMethod::fromSignal(&VnPhotoDeviceDriver::signalPhotoDeviceTransferComplete);
    // Read before the base handler runs; only then is the image treated as passed on.
    const bool listened = isSignalConnected(transfer);
    VnPhotoDeviceDriver::customEvent(anEvent);
    if (listened)
        if (auto* own = dynamic_cast<PictureEvent*>(anEvent))
            own->setTaken();
}

int VnMicroscopeCameraDriver::getDevicePossibilities(int)
{
    return 0x841;
}

// Flash, focus, ISO, quality, battery, LCD and video switching refuse here: setters return false,
// getters -1 or an empty map.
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
    // Every index is reported as a video device.
    return true;
}
