/*
 * Writes and reads PTP datasets at the byte level. Writer appends little-endian integers, counted
 * UTF-16 strings and counted arrays to one growing buffer. Reader walks a fixed buffer by an
 * offset, and every read goes through take(), which checks the bytes left and latches the reader
 * into failure. After a failure, every later read answers 0 or an empty text.
 */
#include "VnPtpData.h"

namespace VnPtpData {

int widthOf(quint16 aType)
{
    switch (aType) {
    case 0x0001:
    case 0x0002:
        return 1;
    case 0x0003:
    case 0x0004:
        return 2;
    case 0x0005:
    case 0x0006:
        return 4;
    default:
        return 0;
    }
}

Writer& Writer::put8(quint8 aValue)
{
    theBytes.append(char(aValue));
    return *this;
}

Writer& Writer::put16(quint16 aValue)
{
    return putNumber(aValue, 2);
}

Writer& Writer::put32(quint32 aValue)
{
    return putNumber(aValue, 4);
}

Writer& Writer::putNumber(quint32 aValue, int aWidth)
{
    // Least significant byte first: 0x1234 at width 2 appends 0x34, then 0x12.
    for (int i = 0; i < aWidth; ++i)
        theBytes.append(char((aValue >> (8 * i)) & 0xFF));
    return *this;
}

Writer& Writer::putString(const QString& aText)
{
    // The count byte holds the closing zero too, so 254 characters is the longest text.
    const QString text = aText.left(254);
    if (text.isEmpty())
        return put8(0);
    // The count includes the closing zero: "Hi" writes 3, then 'H', 'i' and 0 as 16-bit units,
    // seven bytes in all.
    put8(quint8(text.size() + 1));
    for (QChar c : text)
        put16(c.unicode());
    return put16(0);
}

Writer& Writer::putArray16(const QList<quint16>& aValues)
{
    put32(quint32(aValues.size()));
    for (quint16 value : aValues)
        put16(value);
    return *this;
}

Writer& Writer::putBytes(const QByteArray& aBytes)
{
    theBytes.append(aBytes);
    return *this;
}

bool Reader::take(qsizetype aBytes)
{
    // Once failed, every later take fails too; comparing with theSize - theOffset, rather than
    // adding to theOffset, keeps the test itself from overflowing.
    if (!theOk || aBytes < 0 || aBytes > theSize - theOffset) {
        theOk = false;
        return false;
    }
    return true;
}

quint32 Reader::getNumber(int aWidth)
{
    if (aWidth != 1 && aWidth != 2 && aWidth != 4) {
        theOk = false;
        return 0;
    }
    if (!take(aWidth))
        return 0;
    quint32 value = 0;
    for (int i = 0; i < aWidth; ++i)
        value |= quint32(theData[theOffset + i]) << (8 * i);
    theOffset += aWidth;
    return value;
}

quint8 Reader::get8()
{
    return quint8(getNumber(1));
}

quint16 Reader::get16()
{
    return quint16(getNumber(2));
}

quint32 Reader::get32()
{
    return getNumber(4);
}

QString Reader::getString()
{
    const int count = get8();
    // The whole string is checked at once, so a count that runs past the end fails before any
    // character is read; the get16 calls below then cannot fail.
    if (!take(qsizetype(count) * 2))
        return QString();
    QString text;
    bool ended = false;
    for (int i = 0; i < count; ++i) {
        const quint16 c = get16();
        // Characters after a zero are still read, so the offset ends past the whole string as
        // counted, not at the first zero.
        ended = ended || c == 0;
        if (!ended)
            text.append(QChar(c));
    }
    return text;
}

void Reader::skip(qsizetype aBytes)
{
    if (take(aBytes))
        theOffset += aBytes;
}

void Reader::skipArray(int anElementSize)
{
    const quint32 count = get32();
    // The count is the dataset's claim: the product is formed wide, so no claim can wrap it.
    const qint64 bytes = qint64(count) * anElementSize;
    // ok() also catches a failed get32, whose count of 0 would otherwise pass as an empty array.
    if (!ok() || bytes > remaining()) {
        theOk = false;
        return;
    }
    theOffset += qsizetype(bytes);
}

} // namespace VnPtpData
