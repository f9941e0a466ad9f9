// Camera properties and their value lists of the Nikon PTP driver.
#include "VnAppError.h"
#include "VnNkDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The flash-mode values that valueList can name; a value the camera offers that is missing from
// this table is left out of the list.
const QMap<int, QString>& nkFlashLabels()
{
    static const QMap<int, QString> labels = {{1, QStringLiteral("Auto")},
                                              {2, QStringLiteral("Off")},
                                              {3, QStringLiteral("Fill")},
                                              {4, QStringLiteral("Redeye")},
                                              {0x8010, QStringLiteral("Normal sync.")},
                                              {0x8011, QStringLiteral("Slow sync.")},
                                              {0x8012, QStringLiteral("Rear sync.")},
                                              {0x8013, QStringLiteral("Redeye+Slow sync.")}};
    return labels;
}

const QMap<int, QString>& nkFocusLabels()
{
    static const QMap<int, QString> labels = {{0, QStringLiteral("Infinity")},  {1, QStringLiteral("Manual")},
                                              {2, QStringLiteral("Auto")},      {3, QStringLiteral("Macro")},
                                              {0x8010, QStringLiteral("AF-S")}, {0x8011, QStringLiteral("AF-C")}};
    return labels;
}

const QMap<int, QString>& nkQualityLabels()
{
    // Quality is written in a single byte by setQualityMode, so every code here fits in 0 to 255.
    static const QMap<int, QString> labels = {{0, QStringLiteral("Basic (JPEG)")}, {1, QStringLiteral("Normal (JPEG)")},
                                              {2, QStringLiteral("Fine (JPEG)")},  {4, QStringLiteral("Raw")},
                                              {12, QStringLiteral("Normal")},      {25, QStringLiteral("Fine")}};
    return labels;
}

const QMap<int, QString>& nkIsoLabels()
{
    // Built once, on first use, from the listed speeds; each speed labels itself, so 400 maps to
    // "400".
    static const QMap<int, QString> labels = [] {
        QMap<int, QString> map;
        for (int speed : {200, 250, 320, 400, 500, 640, 800, 1000, 1250, 1600, 2000, 2500, 3200})
            map.insert(speed, QString::number(speed));
        return map;
    }();
    return labels;
}

// A zoom in tenths: focal lengths come from the camera, and a ratio of two of them may exceed
// what an int holds.
int nkTenths(double aRatio)
{
    // Truncates before clamping: a ratio of 2.87 gives 28, a negative ratio ends at 0 and a huge
    // one at the int maximum.
    return int(std::clamp(std::trunc(aRatio * 10.0), 0.0, double(std::numeric_limits<int>::max())));
}

// The stored image-size texts are written in 201 bytes: a count byte and up to 100 characters
// with the closing zero.
constexpr int NkResolutionBytes = 201;

} // namespace

// The flag and both lookups must succeed before anything is sent; only the low aWidth bytes of the
// little-endian word go out, so 0x8011 with width 2 sends 11 80 and width 1 keeps only the low
// byte.
bool VnNkDevice::setSimple(bool aFlag, int anIndex, quint16 aCode, int aValue, int aWidth)
{
    if (!aFlag || !getWiaDeviceItem(anIndex))
        return false;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras)
        return false;
    const quint32 value = quint32(aValue); // cut to the property's width, little-endian
    const uchar bytes[4] = {uchar(value), uchar(value >> 8), uchar(value >> 16), uchar(value >> 24)};
    return setDevicePropValue(extras.get(), aCode, bytes, aWidth);
}

// Reads aWidth bytes into a zeroed word and assembles it little-endian, so a two-byte reply 11 80
// gives 0x8011 and the upper bytes stay zero; any failed step gives aFailure instead.
int VnNkDevice::getSimple(bool aFlag, int anIndex, quint16 aCode, int aWidth, int aFailure)
{
    if (!aFlag || !getWiaDeviceItem(anIndex))
        return aFailure;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras)
        return aFailure;
    uchar bytes[4] = {0, 0, 0, 0};
    if (!getDevicePropValue(extras.get(), aCode, bytes, aWidth))
        return aFailure;
    return int(quint32(bytes[0]) | (quint32(bytes[1]) << 8) | (quint32(bytes[2]) << 16) | (quint32(bytes[3]) << 24));
}

bool VnNkDevice::setFlashMode(int anIndex, int aMode)
{
    return setSimple(CanFlash, anIndex, 0x500C, aMode, 2);
}

int VnNkDevice::getFlashMode(int anIndex)
{
    return getSimple(CanFlash, anIndex, 0x500C, 2, -1);
}

bool VnNkDevice::setFocusMode(int anIndex, int aMode)
{
    return setSimple(CanFocus, anIndex, 0x500A, aMode, 2);
}

int VnNkDevice::getFocusMode(int anIndex)
{
    return getSimple(CanFocus, anIndex, 0x500A, 2, -1);
}

bool VnNkDevice::setISO(int anIndex, int anIso)
{
    return setSimple(CanIso, anIndex, 0x500F, anIso, 2);
}

int VnNkDevice::getISO(int anIndex)
{
    return getSimple(CanIso, anIndex, 0x500F, 2, -1);
}

bool VnNkDevice::setQualityMode(int anIndex, int aMode)
{
    // One byte wide: a mode above 255 loses its high bits.
    return setSimple(CanQuality, anIndex, 0x5004, aMode, 1);
}

int VnNkDevice::getQualityMode(int anIndex)
{
    return getSimple(CanQuality, anIndex, 0x5004, 1, -1);
}

int VnNkDevice::getBatteryStatus(int anIndex)
{
    // The battery level is only read, one byte, and is -1 when the camera, its channel or the read
    // fails.
    return getSimple(CanBattery, anIndex, 0x5001, 1, -1);
}

QList<QVariant> VnNkDevice::getPropertyRange(int anIndex, int aPropCode, int& aFormType)
{
    // The form type stays -1 unless a description was read and parsed, so a caller can tell a
    // failure from an empty list.
    aFormType = -1;
    uchar buffer[2048] = {};
    int size = 0;
    // A description that cannot be fetched gives an empty list and no device error.
    if (!getDevicePropDesc(anIndex, quint16(aPropCode), buffer, &size))
        return {};
    QString problem;
    const QList<QVariant> values = NkReplies::readDescription(buffer, size, aFormType, problem);
    // A negative form type after parsing means the description was not understood: the parser's
    // problem text goes to makeDeviceError, and whatever values were parsed are still returned.
    if (aFormType < 0) {
        VnAppError error;
        makeDeviceError(error, anIndex, problem, QStringLiteral("getPropertyRange()"), -1);
    }
    return values;
}

QMap<QString, int> VnNkDevice::valueList(bool aFlag, int anIndex, quint16 aCode, const QMap<int, QString>& aLabels)
{
    // Keeps only the offered values that aLabels names, keyed by label; unknown values are
    // dropped, and a disabled property or failed range gives an empty map.
    QMap<QString, int> result;
    if (!aFlag)
        return result;
    int form = -1;
    for (const QVariant& value : getPropertyRange(anIndex, aCode, form)) {
        const auto label = aLabels.constFind(value.toInt());
        if (label != aLabels.constEnd())
            result.insert(*label, value.toInt());
    }
    return result;
}

QMap<QString, int> VnNkDevice::getFlashModes(int anIndex)
{
    return valueList(CanFlash, anIndex, 0x500C, nkFlashLabels());
}

QMap<QString, int> VnNkDevice::getFocusModes(int anIndex)
{
    return valueList(CanFocus, anIndex, 0x500A, nkFocusLabels());
}

QMap<QString, int> VnNkDevice::getISOValues(int anIndex)
{
    return valueList(CanIso, anIndex, 0x500F, nkIsoLabels());
}

QMap<QString, int> VnNkDevice::getQualityModes(int anIndex)
{
    return valueList(CanQuality, anIndex, 0x5004, nkQualityLabels());
}

QMap<QString, int> VnNkDevice::getResolutionTypes(int anIndex)
{
    QMap<QString, int> result;
    if (!CanRes)
        return result;
    int form = -1;
    // Codes are positions in the camera's list counted from 1, so the third size offered gets code
    // 3 even when an earlier one was skipped.
    int code = 1;
    for (const QVariant& value : getPropertyRange(anIndex, 0x5003, form)) {
        const QString text = value.toString();
        // A text too long to be written back is offered under no code.
        if (text.size() > NkReplies::MaxResolutionChars) {
            ++code;
            continue;
        }
        // Both maps are only added to here and never cleared, so an entry from an earlier, longer
        // list keeps its code.
        result.insert(text, code);
        theResolutionCodes.insert(text, code);
        theResolutionTexts.insert(code, text);
        ++code;
    }
    return result;
}

bool VnNkDevice::setResolution(int anIndex, int aCode)
{
    if (!CanRes || !getWiaDeviceItem(anIndex))
        return false;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras)
        return false;
    // A code that getResolutionTypes never handed out gives an empty text and fails here, so that
    // method has to run first.
    const QString text = theResolutionTexts.value(aCode);
    if (text.isEmpty() || text.size() > NkReplies::MaxResolutionChars)
        return false;
    // Byte 0 holds the character count plus the closing zero, then each character follows as two
    // little-endian bytes; the zeroed buffer supplies the closing zero and the padding. "640x480"
    // gives count 8 and 14 character bytes.
    uchar bytes[NkResolutionBytes] = {};
    bytes[0] = uchar(text.size() + 1);
    for (int i = 0; i < text.size(); ++i) {
        bytes[1 + 2 * i] = uchar(text[i].unicode() & 0xFF);
        bytes[2 + 2 * i] = uchar(text[i].unicode() >> 8);
    }
    return setDevicePropValue(extras.get(), 0x5003, bytes, NkResolutionBytes);
}

int VnNkDevice::getResolution(int anIndex)
{
    if (!CanRes || !getWiaDeviceItem(anIndex))
        return -1;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras)
        return -1;
    // The raw value is read with a one-parameter operation carrying the property code, then turned
    // back into the code getResolutionTypes gave that text; a text it never listed gives -1.
    uchar bytes[200] = {};
    const quint32 parameter = 0x5003;
    int size = int(sizeof(bytes));
    if (!callWiaExtendedCommand(extras.get(), 0x1015, bytes, &size, nullptr, 0, &parameter, 1, nullptr))
        return -1;
    return theResolutionCodes.value(NkReplies::resolutionText(bytes, size), -1);
}

// Refreshes the cached focal lengths on every call and returns the longest over the shortest in
// tenths; 10 when zoom is off, nothing is offered or the shortest is 0.
int VnNkDevice::getZoomRange(int anIndex)
{
    if (!CanZoom)
        return 10;
    theFocalLengths.clear();
    theShortestFocalLength = theLongestFocalLength = 0;
    int form = -1;
    const QList<QVariant> values = getPropertyRange(anIndex, 0x5008, form);
    if (values.isEmpty())
        return 10;
    for (const QVariant& value : values)
        theFocalLengths.append(quint32(value.toInt()));
    // A range of 50, 150 and step 5 gives 50 and 150, so 30; for a list the first and last entries
    // are used as they stand.
    theShortestFocalLength = theFocalLengths.first();
    // A range is minimum, maximum and step: its longest focal length is the maximum.
    theLongestFocalLength = form == 1 ? theFocalLengths.value(1) : theFocalLengths.last();
    if (theShortestFocalLength == 0)
        return 10;
    return nkTenths(double(theLongestFocalLength) / double(theShortestFocalLength));
}

// Loads the focal lengths only while the cache is empty, so later changes on the camera need an
// explicit getZoomRange.
bool VnNkDevice::ensureZoomRange(int anIndex)
{
    // The zoom is counted in tenths of the shortest focal length: without it nothing can be said.
    if (theFocalLengths.isEmpty())
        getZoomRange(anIndex);
    return theShortestFocalLength != 0;
}

int VnNkDevice::getZoom(int anIndex)
{
    if (!CanZoom || !getWiaDeviceItem(anIndex))
        return 10;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras || !ensureZoomRange(anIndex))
        return 10;
    quint32 value = 0;
    if (!getDevicePropValue(extras.get(), 0x5008, &value, 4))
        return 10;
    // The current focal length over the shortest, in tenths: 100 over 50 gives 20.
    return nkTenths(double(value) / double(theShortestFocalLength));
}

quint32 VnNkDevice::nearestFocalLength(quint32 aTarget) const
{
    // With lengths 50, 100 and 150, a target of 120 gives 150; a target above all gives 50, the
    // first entry; an empty list gives 0.
    for (quint32 length : theFocalLengths)
        if (length >= aTarget)
            return length;
    return theFocalLengths.value(0);
}

bool VnNkDevice::setZoom(int anIndex, int aZoom)
{
    if (!CanZoom || !getWiaDeviceItem(anIndex))
        return false;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras || !ensureZoomRange(anIndex))
        return false;
    // Turns tenths back into a focal length, truncated and clamped to quint32: zoom 25 with
    // shortest 40 gives 100, then snapped up to the next offered length.
    const double wanted = std::trunc(double(theShortestFocalLength) * aZoom / 10.0);
    const quint32 target = quint32(std::clamp(wanted, 0.0, double(std::numeric_limits<quint32>::max())));
    const quint32 value = nearestFocalLength(target);
    return setDevicePropValue(extras.get(), 0x5008, &value, 4);
}

bool VnNkDevice::switchLCD(int anIndex, bool on)
{
    if (!getWiaDeviceItem(anIndex))
        return false;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras)
        return false;
    // The operation takes 2 to switch the display on and 1 to switch it off.
    const quint32 parameter = on ? 2 : 1;
    return callWiaExtendedCommand(extras.get(), 0x9002, nullptr, nullptr, nullptr, 0, &parameter, 1, nullptr);
}

bool VnNkDevice::switchVideo(int anIndex, bool on)
{
    // Video shares the LCD operation, so it goes on and off with the display.
    return switchLCD(anIndex, on);
}

bool VnNkDevice::isLCDOn(int anIndex)
{
    if (!getWiaDeviceItem(anIndex))
        return false;
    const std::shared_ptr<VnPtpChannel> extras = getWiaDeviceItemExtras(anIndex);
    if (!extras)
        return false;
    quint32 value = 0;
    // True only when the property reads successfully and holds 2, the value switchLCD sends to
    // switch on.
    return getDevicePropValue(extras.get(), 0xD001, &value, 4) && value == 2;
}
