/*
 * Checks the CnReplies parsers for byte replies from the camera library: the device count of a
 * device list, the model name in a PTP DeviceInfo dataset, events in an event container, and
 * property descriptions. Each parser takes a pointer and a length. The cases give counts and
 * lengths larger than the bytes present and expect the parser to stop at the data it holds,
 * returning what fits, an empty result, or false.
 */
#include "CnReplies.h"
#include "VnPtpData.h"

#include <gtest/gtest.h>

namespace {

const uchar* bytesOf(const QByteArray& aBytes)
{
    return reinterpret_cast<const uchar*>(aBytes.constData());
}

// A 32-bit count claiming aClaimed devices, followed by aRecords zeroed records of
// DeviceRecordSize bytes each, so the claim and the content can disagree.
QByteArray deviceList(quint32 aClaimed, int aRecords)
{
    QByteArray list = VnPtpData::Writer().put32(aClaimed).bytes();
    list.append(QByteArray(aRecords * CnReplies::DeviceRecordSize, '\0'));
    return list;
}

// A DeviceInfo dataset up to and including the model; anOperations codes in the first array.
QByteArray deviceInfo(const QString& aModel, quint32 aClaimedOperations = 2)
{
    VnPtpData::Writer writer;
    // Fields in PTP DeviceInfo order: standard version, vendor extension id and version, extension
    // description, functional mode, then the operations array. Its count is aClaimedOperations,
    // but it always holds two codes.
    writer.put16(100).put32(11).put16(100).putString(QStringLiteral("Canon PTP")).put16(0);
    writer.put32(aClaimedOperations).put16(0x1001).put16(0x1002);
    // The four remaining code arrays each hold one code, so the model is reached only by stepping
    // over every array by its count.
    for (int array = 1; array < 5; ++array)
        writer.putArray16({0x3801});
    writer.putString(QStringLiteral("Canon Inc.")).putString(aModel).putString(QStringLiteral("1-0"));
    return writer.bytes();
}

TEST(CnReplies, DeviceCountOnlyCountsTheRecordsTheListHolds)
{
    struct Case
    {
        const char* name;
        QByteArray list;
        int expected;
    };
    // A claimed count larger than the records present is cut to what the list holds, and a list
    // too short for the 32-bit count gives 0.
    const Case cases[] = {
        {"no camera", deviceList(0, 0), 0},
        {"two cameras", deviceList(2, 2), 2},
        {"count beyond the records", deviceList(3, 1), 1},
        {"count beyond the whole buffer", deviceList(100000, 19), 18},
        {"no count", QByteArray(2, '\0'), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CnReplies::deviceCount(bytesOf(c.list), int(c.list.size())), c.expected);
    }
}

TEST(CnReplies, ModelNameComesAfterTheCodeArraysAndTheMaker)
{
    const QByteArray info = deviceInfo(QStringLiteral("Canon PowerShot G7"));
    EXPECT_EQ(CnReplies::modelName(bytesOf(info), int(info.size())), QStringLiteral("Canon PowerShot G7"));
    // Damaged: cut inside the model, an array claiming more codes than the dataset holds.
    EXPECT_EQ(CnReplies::modelName(bytesOf(info), int(info.size()) - 12), QString());
    const QByteArray huge = deviceInfo(QStringLiteral("G7"), 0xFFFFFFFF);
    // Claiming 0xFFFFFFFF operations would mean about 8 GB of 2-byte codes, so the parser must
    // give up instead of stepping over them.
    EXPECT_EQ(CnReplies::modelName(bytesOf(huge), int(huge.size())), QString());
}

TEST(CnReplies, EventsAreReadWithinTheirContainer)
{
    struct Case
    {
        const char* name;
        QByteArray container;
        bool ok;
        quint16 code;
        quint32 parameter;
    };
    // Containers hold a 32-bit length, type 4, the event code, a transaction id, then an optional
    // parameter. 16 bytes carry one parameter and 12 carry none. The overlong container claims 400
    // bytes but holds 20.
    const QByteArray released = VnPtpData::Writer().put32(16).put16(4).put16(0xC008).put32(1).put32(77).bytes();
    const QByteArray bare = VnPtpData::Writer().put32(12).put16(4).put16(0xD001).put32(1).bytes();
    const QByteArray overlong = VnPtpData::Writer().put32(400).put16(4).put16(0xC005).put32(1).put32(5).bytes();
    const Case cases[] = {
        {"released picture", released, true, 0xC008, 77},
        {"no parameter", bare, true, 0xD001, 0},
        {"length beyond the bytes", overlong, false, 0, 0},
        {"too short", released.left(6), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CnReplies::Event event;
        EXPECT_EQ(CnReplies::readEvent(bytesOf(c.container), int(c.container.size()), event), c.ok);
        // A failed read still shows code and parameter as 0, and a container without a parameter
        // gives parameter 0.
        EXPECT_EQ(event.code, c.code);
        EXPECT_EQ(event.parameter, c.parameter);
    }
}

TEST(CnReplies, DescriptionsGiveTheirRangeOrEnumeration)
{
    // header writes the property code, the PTP data type (2 for 8 bits, 4 for 16 bits, 0xFFFF for
    // strings) and one byte. Each case appends default, current, form and the form's data.
    auto header = [](quint16 aType) { return VnPtpData::Writer().put16(0xD00A).put16(aType).put8(1); };
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QList<QVariant> values;
        int kind;
        QString error;
    };
    // kind becomes 0 for an enumeration and 1 for a range. A wrong type or form leaves the
    // caller's value and sets an error, a cut-short description sets -1, and a string range yields
    // no values.
    const Case cases[] = {
        {"8-bit enumeration",
         header(2).put8(0).put8(1).put8(2).put16(4).put8(0).put8(1).put8(2).put8(9).bytes(),
         {0, 1, 2, 9},
         0,
         QString()},
        {"16-bit range",
         header(4).put16(0).put16(0).put8(1).put16(0).put16(8).put16(1).bytes(),
         {0, 8, 1},
         1,
         QString()},
        {"string enumeration",
         header(0xFFFF).putString("a").putString("a").put8(2).put16(2).putString("a").putString("bc").bytes(),
         {QStringLiteral("a"), QStringLiteral("bc")},
         0,
         QString()},
        {"string range", header(0xFFFF).putString("a").putString("a").put8(1).bytes(), {}, 1, QString()},
        {"unknown type", header(7).bytes(), {}, 5, QStringLiteral("Wrong value type")},
        {"unknown form", header(2).put8(0).put8(0).put8(3).bytes(), {}, 5, QStringLiteral("Wrong range type")},
        {"count beyond the bytes",
         header(2).put8(0).put8(0).put8(2).put16(500).put8(1).bytes(),
         {},
         -1,
         QStringLiteral("Property description cut short")},
        {"cut before the form", header(4).put16(0).bytes(), {}, -1, QStringLiteral("Property description cut short")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int kind = 5; // the caller's value stays on a wrong type or form
        QString error;
        EXPECT_EQ(CnReplies::readDescription(bytesOf(c.bytes), int(c.bytes.size()), kind, error), c.values);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
