// The camera properties of the Canon EOS driver: picture size and quality packed into one value,
// ISO speed, autofocus mode, battery level, and the lists of their names.
#include "CnEDValues.h"
#include "VnAppError.h"
#include "VnCnEDDevice.h"

namespace {

constexpr quint32 CnImageQuality = 0x100;
constexpr quint32 CnBatteryLevel = 0x8;
constexpr quint32 CnIsoSpeed = 0x402;
constexpr quint32 CnFocusMode = 0x404;

} // namespace

// Reads the property as one four-byte value, with parameter 0, into aValue; writeProperty sends a
// value back the same way.
EdsError VnCnEDDevice::readProperty(EdsCameraRef aCamera, quint32 aProperty, quint32& aValue) const
{
    return EdsGetPropertyData(aCamera, aProperty, 0, 4, &aValue);
}

EdsError VnCnEDDevice::writeProperty(EdsCameraRef aCamera, quint32 aProperty, quint32 aValue) const
{
    return EdsSetPropertyData(aCamera, aProperty, 0, 4, &aValue);
}

bool VnCnEDDevice::getProperty(int anIndex, quint32 aProperty, quint32& aValue)
{
    // The camera check comes before the hold, so a missing camera returns false without parking
    // live view; the hold and the resume bracket only the one library call, which keeps every hold
    // paired with a resume.
    EdsCameraRef camera = cameraOf(anIndex);
    if (!camera)
        return false;
    holdPreview(true);
    const EdsError result = readProperty(camera, aProperty, aValue);
    holdPreview(false);
    return result == EdsResult::Ok;
}

bool VnCnEDDevice::setProperty(int anIndex, quint32 aProperty, quint32 aValue)
{
    EdsCameraRef camera = cameraOf(anIndex);
    if (!camera)
        return false;
    holdPreview(true);
    const EdsError result = writeProperty(camera, aProperty, aValue);
    holdPreview(false);
    return result == EdsResult::Ok;
}

int VnCnEDDevice::getResolution(int anIndex)
{
    quint32 value = 0;
    return getProperty(anIndex, CnImageQuality, value) ? CnEDValues::sizeOf(value) : -1;
}

bool VnCnEDDevice::setResolution(int anIndex, int aCode)
{
    if (!cameraOf(anIndex))
        return false;
    // Size and quality are one value: the quality stays as the camera reports it now.
    const int quality = getQualityMode(anIndex);
    quint32 value = 0;
    // A failed read (-1), or a size and quality pair that packQuality rejects, writes nothing; the
    // read and the write are separate holds, so live view may run between them.
    if (quality < 0 || !CnEDValues::packQuality(aCode, quality, value))
        return false;
    return setProperty(anIndex, CnImageQuality, value);
}

int VnCnEDDevice::getQualityMode(int anIndex)
{
    quint32 value = 0;
    if (!getProperty(anIndex, CnImageQuality, value))
        return -1;
    // A value equal to RawQualityValue is reported as RawQuality, not passed through qualityOf.
    return value == CnEDValues::RawQualityValue ? CnEDValues::RawQuality : CnEDValues::qualityOf(value);
}

bool VnCnEDDevice::setQualityMode(int anIndex, int aMode)
{
    if (!cameraOf(anIndex))
        return false;
    // Works like setResolution in reverse: the current size is read and kept, and only the quality
    // changes.
    const int size = getResolution(anIndex);
    quint32 value = 0;
    if (size < 0 || !CnEDValues::packQuality(size, aMode, value))
        return false;
    return setProperty(anIndex, CnImageQuality, value);
}

int VnCnEDDevice::getBatteryStatus(int anIndex)
{
    quint32 value = 0;
    return getProperty(anIndex, CnBatteryLevel, value) ? CnEDValues::batteryLevel(value) : -1;
}

int VnCnEDDevice::getISO(int anIndex)
{
    if (!cameraOf(anIndex))
        return -1;
    quint32 value = 0;
    // getProperty itself fails on a missing camera, so the check above only keeps that case out of
    // the log.
    if (!getProperty(anIndex, CnIsoSpeed, value)) {
        VnAppError::logError(QStringLiteral("getting ISO failed."));
        return -1;
    }
    // The camera's own code is returned as it is; getISOValues gives the names of the codes the
    // camera allows.
    return int(value);
}

bool VnCnEDDevice::setISO(int anIndex, int anIso)
{
    if (!cameraOf(anIndex))
        return false;
    if (!setProperty(anIndex, CnIsoSpeed, quint32(anIso))) {
        VnAppError::logError(QStringLiteral("setting ISO failed."));
        return false;
    }
    return true;
}

int VnCnEDDevice::getFocusMode(int anIndex)
{
    quint32 value = 0;
    return getProperty(anIndex, CnFocusMode, value) ? int(value) : -1;
}

bool VnCnEDDevice::setFocusMode(int anIndex, int aMode)
{
    return setProperty(anIndex, CnFocusMode, quint32(aMode));
}

// Flash is not offered: -1 here, false from setFlashMode and an empty list from getFlashModes.
int VnCnEDDevice::getFlashMode(int)
{
    return -1;
}

bool VnCnEDDevice::setFlashMode(int, int)
{
    return false;
}

// Zoom is fixed: the range and the current zoom are both 10, and setZoom refuses every value.
int VnCnEDDevice::getZoomRange(int)
{
    return 10;
}

int VnCnEDDevice::getZoom(int)
{
    return 10;
}

bool VnCnEDDevice::setZoom(int, int)
{
    return false;
}

QMap<QString, int> VnCnEDDevice::getResolutionTypes(int)
{
    return CnEDValues::resolutionTypes();
}

QMap<QString, int> VnCnEDDevice::getQualityModes(int)
{
    return CnEDValues::qualityModes();
}

QMap<QString, int> VnCnEDDevice::getFocusModes(int)
{
    return CnEDValues::focusModes();
}

QMap<QString, int> VnCnEDDevice::getFlashModes(int)
{
    return {};
}

QList<QVariant> VnCnEDDevice::getPropertyRange(int anIndex, int aPropertyId, int* aKind)
{
    EdsCameraRef camera = cameraOf(anIndex);
    // A missing camera is reported through makeDeviceError with code -1 and leaves aKind
    // untouched.
    if (!camera) {
        VnAppError error;
        QString message = QStringLiteral("Device id:") + QString::number(anIndex) + QStringLiteral(" not found.");
        makeDeviceError(error, anIndex, message, QStringLiteral("getPropertyRange()"), -1);
        return {};
    }
    EdsPropertyDesc desc{};
    holdPreview(true);
    const EdsError result = EdsGetPropertyDesc(camera, quint32(aPropertyId), &desc);
    holdPreview(false);
    if (result != EdsResult::Ok) {
        if (aKind)
            *aKind = -1;
        return {};
    }
    // Kind 0 is set for every description that could be read, and the values are left to
    // CnEDValues::allowedValues.
    if (aKind)
        *aKind = 0;
    return CnEDValues::allowedValues(desc);
}

QMap<QString, int> VnCnEDDevice::getISOValues(int anIndex)
{
    // kind starts at -1 because a missing camera leaves it unset, so that case also gives an empty
    // map.
    int kind = -1;
    const QList<QVariant> values = getPropertyRange(anIndex, int(CnIsoSpeed), &kind);
    if (kind < 0 || values.isEmpty())
        return {};
    return CnEDValues::isoNames(values);
}
