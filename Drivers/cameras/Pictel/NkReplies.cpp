/*
 * Builds the request records sent to the camera over the PTP escape channel and reads counts,
 * events, UTF-16 texts, property descriptions and sizes out of reply bytes. Every multi-byte value
 * is little-endian and goes through nkRead. Each reader bounds its offsets by the aSize it is
 * given, not by counts the reply claims. When the bytes run out it returns an empty result, zero
 * or false. No state is kept between calls.
 */
#include "NkReplies.h"

#include <algorithm>
#include <cstring>

namespace {

// Little-endian: byte anOffset is the lowest, so bytes 0x34 0x12 with aWidth 2 give 0x1234. There
// is no bounds check here; every caller keeps anOffset + aWidth within the delivered bytes.
quint32 nkRead(const uchar* aBytes, int anOffset, int aWidth)
{
    quint32 value = 0;
    for (int i = 0; i < aWidth; ++i)
        value |= quint32(aBytes[anOffset + i]) << (8 * i);
    return value;
}

// A PTP string at anOffset (a count byte, then UTF-16 characters); anEnd gets the offset behind
// it. False when the string runs past the delivered bytes.
bool nkPtpString(const uchar* aReply, int aSize, int anOffset, QString& aText, int& anEnd)
{
    if (anOffset >= aSize)
        return false;
    const int count = aReply[anOffset];
    // anEnd is set before the bounds check, so on false it may lie past aSize. Example: count 3 at
    // offset 10 gives anEnd 17.
    anEnd = anOffset + 1 + 2 * count;
    if (anEnd > aSize)
        return false;
    aText.clear();
    for (int i = 0; i < count; ++i) {
        const quint16 c = quint16(nkRead(aReply, anOffset + 1 + 2 * i, 2));
        // Characters after the first zero are dropped, yet anEnd still lies behind all count of
        // them, so the next field is found correctly.
        if (c == 0)
            break;
        aText.append(QChar(c));
    }
    return true;
}

} // namespace

namespace NkReplies {

QByteArray request(quint16 anOperation, const quint32* aParameters, int aCount, quint32 aPhase, const void* aData,
                   int aDataSize)
{
    // A negative aDataSize counts as zero, which leaves just the header. Bytes 2 to 9 are never
    // written below and stay zero.
    QByteArray record(RequestHeaderSize + std::max(aDataSize, 0), '\0');
    uchar* bytes = reinterpret_cast<uchar*>(record.data());
    auto put = [bytes](int anOffset, quint32 aValue, int aWidth) {
        for (int i = 0; i < aWidth; ++i)
            bytes[anOffset + i] = uchar((aValue >> (8 * i)) & 0xFF);
    };
    put(0, anOperation, 2);
    // More than five parameters do not fit the record; callers pass at most three.
    const int count = std::clamp(aCount, 0, 5);
    // Parameters sit at bytes 10, 14 and on up to 26. The count at byte 30 and the phase at byte
    // 34 close the 38-byte header.
    for (int i = 0; i < count; ++i)
        put(10 + 4 * i, aParameters[i], 4);
    put(30, quint32(count), 4);
    put(34, aPhase, 4);
    // Data are copied only when there is both a pointer and a positive size; the record already
    // has room for them behind the header.
    if (aData && aDataSize > 0)
        std::memcpy(bytes + RequestHeaderSize, aData, size_t(aDataSize));
    return record;
}

int readEvents(const uchar* aReply, int aSize, CameraEvent* aList)
{
    if (!aReply || aSize < 2)
        return 0;
    const int claimed = int(nkRead(aReply, 0, 2));
    // Example: a 50-byte reply claiming 40 events gives min(40, 30, 8) = 8 events, because only 48
    // bytes follow the count.
    const int count = std::min({claimed, MaxEvents, (aSize - 2) / 6});
    for (int i = 0; i < count; ++i) {
        aList[i].code = quint16(nkRead(aReply, 2 + 6 * i, 2));
        aList[i].parameter = nkRead(aReply, 4 + 6 * i, 4);
    }
    return count;
}

bool findEvent(const CameraEvent* aList, int aCount, quint16 aCode, quint32& aParameter)
{
    for (int i = 0; i < aCount; ++i)
        if (aList[i].code == aCode) {
            aParameter = aList[i].parameter;
            return true;
        }
    return false;
}

QString text(const uchar* aReply, int aSize, int anOffset, int aChars)
{
    QString result;
    // Both bytes of a character must lie within aSize, so an odd trailing byte is ignored.
    for (int i = 0; i < aChars && anOffset + 2 * i + 1 < aSize; ++i) {
        const quint16 c = quint16(nkRead(aReply, anOffset + 2 * i, 2));
        if (c == 0)
            break;
        result.append(QChar(c));
    }
    return result;
}

bool namesNikon(const uchar* aReply, int aSize)
{
    const QString extensions = QStringLiteral("Nikon PTP Extensions");
    return text(aReply, aSize, 9, 20) == extensions || text(aReply, aSize, 49, 20) == extensions ||
           text(aReply, aSize, 236, 18) == QLatin1String("Nikon Corporation");
}

QList<QVariant> readDescription(const uchar* aReply, int aSize, int& aFormType, QString& anError)
{
    aFormType = -1;
    anError.clear();
    const QString cutShort = QStringLiteral("Property description cut short");
    if (!aReply || aSize < 5) {
        anError = cutShort;
        return {};
    }
    // Byte 2 is the value type. Types 1 to 6 give widths of 1, 2 or 4 bytes, and 0xFFFF has no
    // fixed width and is read as PTP strings below.
    const quint16 type = quint16(nkRead(aReply, 2, 2));
    int width = 0;
    switch (type) {
    case 1:
    case 2:
        width = 1;
        break;
    case 3:
    case 4:
        width = 2;
        break;
    case 5:
    case 6:
        width = 4;
        break;
    case 0xFFFF:
        break;
    default:
        anError = QStringLiteral("Wrong value type");
        return {};
    }
    // 8- and 16-bit values are unsigned, 32-bit ones are kept as int (callers that need them
    // unsigned convert back).
    auto number = [&](int anOffset) { return QVariant(int(nkRead(aReply, anOffset, width))); };
    // The factory default and the current value come before the form flag.
    int place = 5;
    // Example: a 2-byte type skips the default and current values, so place becomes 5 + 4 = 9 and
    // the form flag is byte 9.
    if (width > 0) {
        place += 2 * width;
    } else {
        QString skipped;
        for (int i = 0; i < 2; ++i)
            if (!nkPtpString(aReply, aSize, place, skipped, place)) {
                anError = cutShort;
                return {};
            }
    }
    if (place >= aSize) {
        anError = cutShort;
        return {};
    }
    // A form flag of 1 is a range (aFormType 1) and 2 an enumeration (aFormType 0); any other
    // value ends in "Wrong range type".
    const int form = aReply[place++];
    QList<QVariant> values;
    if (form == 1) {
        // For string values the range gives no values but is still reported as a range.
        if (width > 0) {
            if (place + 3 * width > aSize) {
                anError = cutShort;
                return {};
            }
            for (int i = 0; i < 3; ++i)
                values.append(number(place + i * width));
        }
        aFormType = 1;
        return values;
    }
    if (form == 2) {
        if (place + 2 > aSize) {
            anError = cutShort;
            return {};
        }
        // The claimed count is not trusted: each entry is bounds-checked, so a count larger than
        // the bytes hold ends in a cut-short error.
        const int count = int(nkRead(aReply, place, 2));
        place += 2;
        for (int i = 0; i < count; ++i) {
            if (width > 0) {
                if (place + width > aSize) {
                    anError = cutShort;
                    return {};
                }
                values.append(number(place));
                place += width;
            } else {
                QString text;
                if (!nkPtpString(aReply, aSize, place, text, place)) {
                    anError = cutShort;
                    return {};
                }
                values.append(text);
            }
        }
        aFormType = 0;
        return values;
    }
    anError = QStringLiteral("Wrong range type");
    return {};
}

QString resolutionText(const uchar* aReply, int aSize)
{
    // Only the first 200 bytes are scanned, from byte 1 on. Meeting a 100th non-zero character
    // makes the whole text count as none.
    const int size = std::min(aSize, 200);
    QString result;
    for (int offset = 1; offset + 1 < size; offset += 2) {
        const quint16 c = quint16(nkRead(aReply, offset, 2));
        if (c == 0)
            return result;
        if (result.size() == MaxResolutionChars)
            return QString();
        result.append(QChar(c));
    }
    // No closing zero within the delivered bytes: the text may go on beyond them.
    return QString();
}

quint32 objectSize(const uchar* aDataset, int aSize)
{
    // The 4 bytes at byte 8. A null or shorter dataset gives 0, which the transfer thread treats
    // as nothing to download.
    return aDataset && aSize >= 12 ? nkRead(aDataset, 8, 4) : 0;
}

int liveHeaderSize(int aModuleType)
{
    // Module types 3 and 4 have longer headers. Any other value, including the settings default of
    // 1, gives 64 bytes.
    switch (aModuleType) {
    case 3:
        return 128;
    case 4:
        return 384;
    default:
        return 64;
    }
}

} // namespace NkReplies
