#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

// The bytes of PTP datasets (DeviceInfo, DevicePropDesc, event containers): little-endian integers,
// strings of an 8-bit character count (the closing zero included) followed by UTF-16 characters,
// and arrays of a 32-bit count followed by the elements. How a dataset is laid out, and what a
// driver makes of it, stays with the driver; this is only the byte level.
namespace VnPtpData {

// Bytes of a value of a PTP data type: 0x0001–0x0006 the 8-, 16- and 32-bit integers; 0 for any
// other type (strings, arrays, 64-bit and wider types).
int widthOf(quint16 aType);
constexpr quint16 StringType = 0xFFFF;

// Builds a dataset.
class Writer
{
public:
    Writer& put8(quint8 aValue);
    Writer& put16(quint16 aValue);
    Writer& put32(quint32 aValue);
    // The low aWidth bytes (1, 2 or 4) of aValue.
    Writer& putNumber(quint32 aValue, int aWidth);
    // At most 254 characters are written; an empty text is the single count byte 0.
    Writer& putString(const QString& aText);
    Writer& putArray16(const QList<quint16>& aValues);
    Writer& putBytes(const QByteArray& aBytes);
    const QByteArray& bytes() const { return theBytes; }

private:
    QByteArray theBytes;
};

// Reads a dataset of aSize bytes and never past them: a read that does not fit fails, answers 0 or
// an empty text, and leaves the reader failed for good, so a caller may read a whole record and
// test ok() once at the end.
class Reader
{
public:
    Reader(const uchar* aData, qsizetype aSize) : theData(aData), theSize(aData ? aSize : 0) {}
    quint8 get8();
    quint16 get16();
    quint32 get32();
    // An unsigned value of aWidth bytes (1, 2 or 4).
    quint32 getNumber(int aWidth);
    // The characters up to the first zero; the whole string is passed either way.
    QString getString();
    void skip(qsizetype aBytes);
    // Passes an array of 32-bit count with elements of anElementSize bytes.
    void skipArray(int anElementSize);
    bool ok() const { return theOk; }
    qsizetype offset() const { return theOffset; }
    qsizetype remaining() const { return theSize - theOffset; }

private:
    bool take(qsizetype aBytes);

    const uchar* theData;
    qsizetype theSize;
    qsizetype theOffset = 0;
    bool theOk = true;
};

} // namespace VnPtpData
