// Camera properties of the Canon PS driver: values by code, their lists by name, the zoom.
#include "CnNames.h"
#include "CnReplies.h"
#include "VnAppError.h"
#include "VnCnPSDevice.h"
#include "VnPtpData.h"

namespace {

// Property codes passed to the library's value, description and set calls.
constexpr quint16 CnImageSize = 0xD008;
constexpr quint16 CnQuality = 0xD006;
constexpr quint16 CnFlash = 0xD00A;
constexpr quint16 CnFocus = 0xD011;
constexpr quint16 CnIso = 0xD01C;
constexpr quint16 CnBattery = 0xD003;
constexpr quint16 CnZoom = 0xD02A;

} // namespace

// Returns -1 when there is no camera, when the library call fails or when fewer than aWidth bytes
// arrive. Width 2 is returned unsigned.
int VnCnPSDevice::getSimple(int anIndex, quint16 aCode, int aWidth)
{
    const PrCameraHandle handle = camera(anIndex);
    if (!handle)
        return -1;
    uchar value[4] = {};
    quint32 size = quint32(aWidth);
    if (PR_GetDevicePropValue(handle, aCode, &size, value) != 0)
        return -1;
    // Only what the library says it delivered is read; the rest stays zero.
    VnPtpData::Reader reader(value, std::min<quint32>(size, quint32(aWidth)));
    const quint32 read = reader.getNumber(aWidth);
    // A short reply, such as 1 byte delivered for width 2, fails the reader and gives -1.
    if (!reader.ok())
        return -1;
    if (aWidth == 1)
        return qint8(quint8(read)); // 0xFF reads as -1, like a failure
    return aWidth == 2 ? int(quint16(read)) : int(read);
}

bool VnCnPSDevice::setSimple(int anIndex, quint16 aCode, int aValue, int aWidth)
{
    const PrCameraHandle handle = camera(anIndex);
    if (!handle)
        return false;
    // The value is written as exactly aWidth bytes. For example, ISO 400 with width 2 becomes 2
    // bytes.
    const QByteArray value = VnPtpData::Writer().putNumber(quint32(aValue), aWidth).bytes();
    // The camera's answer is the setter's, and is not kept as the driver's last result.
    return PR_SetDevicePropValue(handle, aCode, quint32(aWidth), value.constData()) == 0;
}

bool VnCnPSDevice::setResolution(int anIndex, int aCode)
{
    return setSimple(anIndex, CnImageSize, aCode, 1);
}

int VnCnPSDevice::getResolution(int anIndex)
{
    return getSimple(anIndex, CnImageSize, 1);
}

bool VnCnPSDevice::setQualityMode(int anIndex, int aMode)
{
    return setSimple(anIndex, CnQuality, aMode, 1);
}

int VnCnPSDevice::getQualityMode(int anIndex)
{
    return getSimple(anIndex, CnQuality, 1);
}

bool VnCnPSDevice::setFlashMode(int anIndex, int aMode)
{
    return setSimple(anIndex, CnFlash, aMode, 1);
}

int VnCnPSDevice::getFlashMode(int anIndex)
{
    return getSimple(anIndex, CnFlash, 1);
}

bool VnCnPSDevice::setFocusMode(int anIndex, int aMode)
{
    return setSimple(anIndex, CnFocus, aMode, 1);
}

int VnCnPSDevice::getFocusMode(int anIndex)
{
    return getSimple(anIndex, CnFocus, 1);
}

bool VnCnPSDevice::setISO(int anIndex, int anIso)
{
    return setSimple(anIndex, CnIso, anIso, 2);
}

int VnCnPSDevice::getISO(int anIndex)
{
    return getSimple(anIndex, CnIso, 2);
}

// The battery state is read as a 32-bit value and mapped to a percentage. A reply shorter than 4
// bytes gives -1.
int VnCnPSDevice::getBatteryStatus(int anIndex)
{
    const PrCameraHandle handle = camera(anIndex);
    if (!handle)
        return -1;
    uchar value[4] = {};
    quint32 size = sizeof(value);
    if (PR_GetDevicePropValue(handle, CnBattery, &size, value) != 0)
        return -1;
    VnPtpData::Reader reader(value, std::min<quint32>(size, sizeof(value)));
    const quint32 status = reader.get32();
    return reader.ok() ? CnNames::batteryPercent(status) : -1;
}

QList<QVariant> VnCnPSDevice::getPropertyRange(int anIndex, quint16 aCode, int* aKind)
{
    static const QString where = QStringLiteral("getPropertyRange()");
    const PrCameraHandle handle = camera(anIndex);
    if (!handle) {
        // In this case aKind is left as the caller set it; valueList and getZoomRange preset it to
        // -1.
        fail(anIndex, QStringLiteral("Device id:") + QString::number(anIndex) + QStringLiteral(" not found."), where,
             -1);
        return {};
    }
    uchar description[CnReplies::DescriptionBufferSize] = {};
    quint32 size = sizeof(description);
    // A failed description call sets the kind to -1 and records no device error.
    if (PR_GetDevicePropDesc(handle, aCode, &size, description) != 0) {
        if (aKind)
            *aKind = -1;
        return {};
    }
    // The caller's kind is passed in, and readDescription overwrites it with 1, 0 or -1.
    int kind = aKind ? *aKind : -1;
    QString problem;
    const QList<QVariant> values =
        CnReplies::readDescription(description, int(std::min<quint32>(size, sizeof(description))), kind, problem);
    if (aKind)
        *aKind = kind;
    // A problem is recorded as a device error, while any values already read are still returned.
    if (!problem.isEmpty())
        fail(anIndex, problem, where, -1);
    return values;
}

QMap<QString, int> VnCnPSDevice::valueList(int anIndex, quint16 aCode, const QMap<int, QString>& aNames)
{
    int kind = -1;
    const QList<QVariant> values = getPropertyRange(anIndex, aCode, &kind);
    if (kind < 0 || values.isEmpty())
        return {};
    // Image sizes have their own naming; the other properties are named through their table.
    return aCode == CnImageSize ? CnNames::imageSizesByName(values) : CnNames::byName(values, aNames);
}

QMap<QString, int> VnCnPSDevice::getResolutionTypes(int anIndex)
{
    return valueList(anIndex, CnImageSize, CnNames::imageSizes());
}

QMap<QString, int> VnCnPSDevice::getQualityModes(int anIndex)
{
    return valueList(anIndex, CnQuality, CnNames::qualities());
}

QMap<QString, int> VnCnPSDevice::getFlashModes(int anIndex)
{
    return valueList(anIndex, CnFlash, CnNames::flashModes());
}

QMap<QString, int> VnCnPSDevice::getFocusModes(int anIndex)
{
    return valueList(anIndex, CnFocus, CnNames::focusModes());
}

QMap<QString, int> VnCnPSDevice::getISOValues(int anIndex)
{
    return valueList(anIndex, CnIso, CnNames::isoSpeeds());
}

int VnCnPSDevice::getZoomRange(int anIndex)
{
    if (!theZoomCapable)
        return 10;
    int kind = -1;
    const QList<QVariant> values = getPropertyRange(anIndex, CnZoom, &kind);
    // At least three values are needed. values[1] is taken as the highest position, which for a
    // range is its maximum.
    if ((kind != 0 && kind != 1) || values.size() < 3)
        return 10;
    // The value is read as unsigned 16-bit, so -1 becomes 65535.
    const int highest = quint16(values[1].toInt());
    // theZoomStep is stored as a side effect for getZoom and setZoom; until this runs it stays
    // 1.0.
    theZoomStep = CnNames::zoomStep(theZoomFactor, highest);
    // A camera without zoom positions has no range to offer: the neutral 1.0x.
    return highest > 0 ? CnNames::zoomRange(theZoomFactor) : 10;
}

int VnCnPSDevice::getZoom(int anIndex)
{
    if (!theZoomCapable || !camera(anIndex))
        return 10;
    uchar value[2] = {};
    quint32 size = sizeof(value);
    // -1 is passed on when the position cannot be read.
    int position = -1;
    if (PR_GetDevicePropValue(camera(anIndex), CnZoom, &size, value) == 0) {
        VnPtpData::Reader reader(value, std::min<quint32>(size, sizeof(value)));
        const quint16 read = reader.get16();
        if (reader.ok())
            position = read;
    }
    return CnNames::zoomOfPosition(position, theZoomStep);
}

bool VnCnPSDevice::setZoom(int anIndex, int aZoom)
{
    if (!theZoomCapable || !camera(anIndex))
        return false;
    // The requested zoom is converted to a lens position with the stored step and written as 2
    // bytes.
    return setSimple(anIndex, CnZoom, CnNames::positionOfZoom(aZoom, theZoomStep), 2);
}
