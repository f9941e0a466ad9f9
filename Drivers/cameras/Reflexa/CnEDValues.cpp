/*
 * Packs and unpacks the camera's image-quality value, reads text and allowed values out of the
 * library's fixed-size records without going past their bytes, supplies the camera panel's name
 * tables and sizes an RGB buffer for a picture. The functions share no changing state and need no
 * call order.
 */
#include "CnEDValues.h"

#include "VnImage.h"

#include <algorithm>
#include <cstring>

namespace CnEDValues {

int sizeOf(quint32 aValue)
{
    // Example: 0x02130F0F gives size 2.
    return int((aValue >> 24) & 0xF);
}

int qualityOf(quint32 aValue)
{
    const int quality = int((aValue >> 16) & 0xF);
    // Example: 0x01130F0F gives 3; a bare JpegBits value has 0 in these bits and reads as 2.
    return quality == 0 ? 2 : quality;
}

bool packQuality(int aSize, int aQuality, quint32& aValue)
{
    // The raw value ignores aSize: every size gives the same whole value.
    if (aQuality == RawQuality) {
        aValue = RawQualityValue;
        return true;
    }
    if (aQuality < 0 || aQuality > 3 || aSize < 0 || aSize > 15)
        return false;
    // Example: size 1, quality 3 gives 0x01000000 | 0x100F0F | 0x30000 = 0x01130F0F, which sizeOf
    // and qualityOf read back as 1 and 3.
    aValue = (quint32(aSize) << 24) | JpegBits | (quint32(aQuality) << 16);
    return true;
}

int batteryLevel(quint32 aValue)
{
    return aValue == 0xFFFFFFFFu ? 100 : int(aValue);
}

QString deviceDescription(const EdsDeviceInfo& anInfo)
{
    const char* text = anInfo.description;
    // The search is bounded by the array, so a description without a zero ends at its last byte.
    const void* end = std::memchr(text, 0, sizeof(anInfo.description));
    const qsizetype length = end ? static_cast<const char*>(end) - text : qsizetype(sizeof(anInfo.description));
    return QString::fromLocal8Bit(text, length);
}

QList<QVariant> allowedValues(const EdsPropertyDesc& aDesc)
{
    // A count beyond the record's 128 values would read past it.
    const int count = std::clamp(aDesc.count, 0, int(std::size(aDesc.values)));
    QList<QVariant> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i)
        values.append(int(aDesc.values[i]));
    return values;
}

QMap<QString, int> resolutionTypes()
{
    // A QMap keeps its names in alphabetical order, not in the order of their values.
    return {{QStringLiteral("Large"), 0}, {QStringLiteral("Medium"), 1}, {QStringLiteral("Small"), 2}};
}

QMap<QString, int> qualityModes()
{
    return {{QStringLiteral("Normal"), 2}, {QStringLiteral("Fine"), 3}, {QStringLiteral("Raw"), 4}};
}

QMap<QString, int> focusModes()
{
    return {{QStringLiteral("One Shot"), 0},
            {QStringLiteral("AI Servo"), 1},
            {QStringLiteral("AI Focus"), 2},
            {QStringLiteral("Manual"), 3}};
}

QMap<QString, int> isoNames(const QList<QVariant>& aValues)
{
    static const QMap<int, QString> names = {
        {0x00, QStringLiteral("Auto")}, {0x28, QStringLiteral("6")},    {0x30, QStringLiteral("12")},
        {0x38, QStringLiteral("25")},   {0x40, QStringLiteral("50")},   {0x48, QStringLiteral("100")},
        {0x4B, QStringLiteral("125")},  {0x4D, QStringLiteral("150")},  {0x50, QStringLiteral("200")},
        {0x53, QStringLiteral("250")},  {0x55, QStringLiteral("320")},  {0x58, QStringLiteral("400")},
        {0x5B, QStringLiteral("500")},  {0x5D, QStringLiteral("640")},  {0x60, QStringLiteral("800")},
        {0x63, QStringLiteral("1000")}, {0x65, QStringLiteral("1250")}, {0x68, QStringLiteral("1600")},
        {0x70, QStringLiteral("3200")}, {0x78, QStringLiteral("6400")}};
    QMap<QString, int> result;
    for (const QVariant& value : aValues) {
        const auto found = names.constFind(value.toInt());
        if (found != names.constEnd())
            result.insert(*found, value.toInt());
    }
    return result;
}

quint64 rgbBufferSize(quint32 aWidth, quint32 aHeight)
{
    if (aWidth == 0 || aHeight == 0 || aWidth > quint32(VnImage::MaxSide) || aHeight > quint32(VnImage::MaxSide))
        return 0;
    // Beyond a gigabyte no camera's picture fits in memory beside the document.
    const quint64 size = quint64(aWidth) * aHeight * 3;
    return size > (quint64(1) << 30) ? 0 : size;
}

} // namespace CnEDValues
