/*
 * Gives every optional driver operation the answer of a driver without that feature (false, zero
 * size, empty text or nothing), except isRecording, which reads the recording flag, and
 * getDriverName, which hands out the stored name. customEvent turns a TransferCompleteEvent posted
 * to the driver into signalPhotoDeviceTransferComplete on the thread that owns the driver.
 */
#include "VnPhotoDeviceDriver.h"

#include "VnThreadHandOff.h"

#include "TransferCompleteEvent.h"

VnPhotoDeviceDriver::VnPhotoDeviceDriver() : QObject(nullptr)
{
}

VnPhotoDeviceDriver::~VnPhotoDeviceDriver() = default;

bool VnPhotoDeviceDriver::setRenderFile(const QString&, const VnVideoCompressor&)
{
    return false;
}

bool VnPhotoDeviceDriver::setExpTime(int, double)
{
    return false;
}

double VnPhotoDeviceDriver::getExpTime(int)
{
    return 0.0;
}

QSize VnPhotoDeviceDriver::getImageSize(int)
{
    return QSize(0, 0);
}

void VnPhotoDeviceDriver::dummyShot(int)
{
}

bool VnPhotoDeviceDriver::startVideoRecording(int)
{
    return false;
}

bool VnPhotoDeviceDriver::execCrossbarPropertyDialog(int, QWidget*)
{
    return false;
}

bool VnPhotoDeviceDriver::execFilterPropertyDialog(int, QWidget*)
{
    return false;
}

bool VnPhotoDeviceDriver::execCapturePropertyDialog(int, QWidget*)
{
    return false;
}

bool VnPhotoDeviceDriver::isRecording(int)
{
    // The recording flag is false unless a derived driver sets it.
    return recording;
}

QString VnPhotoDeviceDriver::getRecordingError(int)
{
    return QString();
}

QString& VnPhotoDeviceDriver::getDriverName()
{
    // Returned by reference, so a caller can change the stored name.
    return driverName;
}

bool VnPhotoDeviceDriver::isVideoDevice(int)
{
    return false;
}

void VnPhotoDeviceDriver::canvasWindowResized(int, int)
{
}

void VnPhotoDeviceDriver::customEvent(QEvent* anEvent)
{
    // Every other custom event is ignored here.
    if (anEvent->type() != TransferCompleteEvent::EventType)
        return;
    VnThreadHandOff::received(anEvent);
    const TransferData* transfer = static_cast<TransferCompleteEvent*>(anEvent)->data();
    // An event without a record still gives one emission, with a null buffer and size zero, so
    // that a waiting listener hears of the failed picture.
    if (transfer)
        emit signalPhotoDeviceTransferComplete(transfer->data, transfer->size);
    else
        emit signalPhotoDeviceTransferComplete(nullptr, 0);
}
