/*
 * Tests for the PTP byte reader and writer. Values written with the Writer must read back in the
 * same order, after which the Reader must have nothing left and still report ok. Strings must be
 * read only within the given bytes, and an overrun must leave the reader failed for every later
 * read. widthOf must map type codes to byte widths, with 0 for unknown codes.
 */
#include "VnPtpData.h"

#include <gtest/gtest.h>

namespace {

// Returns the string read from aBytes and reports through anOk whether the reader stayed valid.
QString readString(const QByteArray& aBytes, bool& anOk)
{
    VnPtpData::Reader reader(reinterpret_cast<const uchar*>(aBytes.constData()), aBytes.size());
    const QString text = reader.getString();
    anOk = reader.ok();
    return text;
}

TEST(PtpData, WrittenDatasetsReadBack)
{
    VnPtpData::Writer writer;
    writer.put8(0xAB).put16(0xC008).put32(0x12345678).putString(QStringLiteral("Canon")).putArray16({1, 2, 3});
    // putNumber writes 0xFFFF in two bytes, and the empty string still writes its own encoding,
    // which must read back as empty.
    writer.putNumber(0xFFFF, 2).putString(QString());
    const QByteArray& bytes = writer.bytes();
    VnPtpData::Reader reader(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    EXPECT_EQ(reader.get8(), 0xAB);
    EXPECT_EQ(reader.get16(), 0xC008);
    EXPECT_EQ(reader.get32(), 0x12345678u);
    EXPECT_EQ(reader.getString(), QStringLiteral("Canon"));
    // The argument 2 is the element width, so this skips the three 16-bit values written by
    // putArray16.
    reader.skipArray(2);
    EXPECT_EQ(reader.getNumber(2), 0xFFFFu);
    EXPECT_EQ(reader.getString(), QString());
    EXPECT_TRUE(reader.ok());
    EXPECT_EQ(reader.remaining(), 0);
}

TEST(PtpData, StringsAreReadOnlyWithinTheirBytes)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString text;
        bool ok;
    };
    // The first byte is the character count, including the terminator, and each character takes
    // two bytes. A count of 3 gives "G7" with its zero. A zero before the count runs out ends the
    // string early and is still ok. A count of 5 needs ten bytes but only four follow, so the read
    // fails and yields an empty string.
    const Case cases[] = {
        {"ended by its zero",
         QByteArray("\x03G\0"
                    "7\0\0\0",
                    7),
         QStringLiteral("G7"), true},
        {"zero inside the count",
         QByteArray("\x03G\0\0\0"
                    "7\0",
                    7),
         QStringLiteral("G"), true},
        {"count beyond the bytes",
         QByteArray("\x05G\0"
                    "7\0",
                    5),
         QString(), false},
        {"no count byte", QByteArray(), QString(), false},
        {"empty", QByteArray("\0", 1), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        EXPECT_EQ(readString(c.bytes, ok), c.text);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(PtpData, ClaimsBeyondTheBytesFailForGood)
{
    // An array that claims four billion 16-bit codes, then a value that would fit.
    const QByteArray bytes("\xFF\xFF\xFF\xFF\x01\x00", 6);
    VnPtpData::Reader reader(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
    // A count of 0xFFFFFFFF elements at two bytes each overruns the two bytes that remain. The
    // failure then persists: get16 returns 0 even though two bytes would still fit.
    reader.skipArray(2);
    EXPECT_FALSE(reader.ok());
    EXPECT_EQ(reader.get16(), 0);
    EXPECT_FALSE(reader.ok());

    // A null pointer fails on the first read, even with a claimed size of 100.
    VnPtpData::Reader none(nullptr, 100);
    EXPECT_EQ(none.get8(), 0);
    EXPECT_FALSE(none.ok());
}

TEST(PtpData, WidthsOfTheIntegerTypes)
{
    // Codes 1 and 2 give width 1, 3 and 4 give 2, and 5 and 6 give 4. Code 7 and 0xFFFF give 0.
    const std::pair<quint16, int> cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 4}, {7, 0}, {0xFFFF, 0}};
    for (const auto& [type, width] : cases) {
        SCOPED_TRACE(type);
        EXPECT_EQ(VnPtpData::widthOf(type), width);
    }
}

} // namespace
