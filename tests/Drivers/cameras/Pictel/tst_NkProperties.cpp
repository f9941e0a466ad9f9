// Camera properties and their value lists.
#include "PictelTestSupport.h"
#include "VnDeviceWorld.h"

#include <limits>

using namespace PictelTest;

namespace {

// Encodes the aWidth lowest bytes of aValue, least significant first. For example, le(0x8010, 2)
// gives the bytes 0x10, 0x80, and le(126, 4) gives 0x7E, 0, 0, 0.
QByteArray le(quint32 aValue, int aWidth)
{
    QByteArray bytes;
    for (int i = 0; i < aWidth; ++i)
        bytes.append(char((aValue >> (8 * i)) & 0xFF));
    return bytes;
}

// Builds a string in the shape the camera sends it: a count byte holding the characters plus one
// for the terminator, each UTF-16 unit as two bytes, then two zero bytes. For "640x480" that is
// count 8, 14 text bytes and the terminator, 17 bytes in all.
QByteArray ptpText(const QString& aText)
{
    QByteArray bytes(1, char(aText.size() + 1));
    for (QChar c : aText)
        bytes += le(c.unicode(), 2);
    return bytes + le(0, 2);
}

// A property description: code, data type, get/set, default and current value, form.
QByteArray description(quint16 aType, int aForm, const QList<quint32>& aValues)
{
    // The value width follows the data type. Types up to 2 take one byte, 3 and 4 take two, and
    // any other type, such as 6 for focal lengths, takes four.
    const int width = aType <= 2 ? 1 : aType <= 4 ? 2 : 4;
    // The header always carries code 0x5000, then the type, a get/set byte of 1 and zero default
    // and current values. The case's own code comes from setDescription, not from these bytes. For
    // description(4, 2, {1, 2}) the type sits at offset 2 and the count at offset 10
    // (2+2+1+2+2+1), the offsets the damaged cases overwrite.
    QByteArray bytes = le(0x5000, 2) + le(aType, 2) + QByteArray(1, '\1') + le(0, width) + le(0, width);
    bytes.append(char(aForm));
    // Only the enumeration form 2 carries a two-byte count. The range form 1 goes straight on with
    // its minimum, maximum and step.
    if (aForm == 2)
        bytes += le(quint32(aValues.size()), 2);
    for (quint32 value : aValues)
        bytes += le(value, width);
    return bytes;
}

// Describes a string enumeration with type 0xFFFF and the first text as both default and current
// value. aTexts must not be empty, because first() is read.
QByteArray textDescription(const QStringList& aTexts)
{
    QByteArray bytes = le(0x5003, 2) + le(0xFFFF, 2) + QByteArray(1, '\1') + ptpText(aTexts.first()) +
                       ptpText(aTexts.first()) + QByteArray(1, '\2') + le(quint32(aTexts.size()), 2);
    for (const QString& text : aTexts)
        bytes += ptpText(text);
    return bytes;
}

class NkProperties : public DriverTest
{
protected:
    // Collects the payloads of every 0x1016 request whose first parameter is aCode, in the order
    // they were sent, so last() is the latest write.
    static QList<QByteArray> valuesSet(quint16 aCode)
    {
        QList<QByteArray> values;
        for (const VnPtpSimulation::Request& request : requests(0x1016))
            if (request.parameters[0] == aCode)
                values.append(request.data);
        return values;
    }
};

TEST_F(NkProperties, ASwitchedOffCapabilityNeverReachesTheCamera)
{
    // With the three capabilities off, each call answers its neutral value: -1, an empty map or a
    // zoom of 10. The final check proves that none of them sent a request.
    open(R"(CanFlash="0" CanZoom="0" CanRes="0")");
    EXPECT_TRUE(driver().getFlashModes(0).isEmpty());
    EXPECT_FALSE(driver().setFlashMode(0, 2));
    EXPECT_EQ(driver().getFlashMode(0), -1);
    EXPECT_EQ(driver().getZoomRange(0), 10);
    EXPECT_FALSE(driver().setZoom(0, 20));
    EXPECT_EQ(driver().getZoom(0), 10);
    EXPECT_TRUE(driver().getResolutionTypes(0).isEmpty());
    EXPECT_EQ(driver().getResolution(0), -1);
    EXPECT_TRUE(VnPtpSimulation::requests(kCamera).isEmpty());
}

TEST_F(NkProperties, SimplePropertiesAreOneValueOfTheirWidth)
{
    open();
    // 0x18010 does not fit the focus mode's two bytes, so the written value is its low 16 bits,
    // 0x8010.
    EXPECT_TRUE(driver().setFocusMode(0, 0x18010)) << "cut to 16 bits";
    EXPECT_EQ(valuesSet(0x500A), QList<QByteArray>{le(0x8010, 2)});
    EXPECT_EQ(driver().getFocusMode(0), 0x8010);
    EXPECT_TRUE(driver().setQualityMode(0, 2));
    EXPECT_EQ(valuesSet(0x5004), QList<QByteArray>{le(2, 1)});
    EXPECT_EQ(driver().getQualityMode(0), 2);
    EXPECT_TRUE(driver().setISO(0, 400));
    EXPECT_EQ(driver().getISO(0), 400);
    EXPECT_EQ(driver().getBatteryStatus(0), 80);

    EXPECT_TRUE(driver().switchLCD(0, true));
    EXPECT_TRUE(driver().isLCDOn(0));
    EXPECT_TRUE(driver().switchVideo(0, false));
    EXPECT_FALSE(driver().isLCDOn(0)) << "0xD001 reads 1";
    // Switching the LCD on and the video off each send one 0x9002 request, with first parameters 2
    // and then 1.
    const auto monitor = requests(0x9002);
    ASSERT_EQ(monitor.size(), 2);
    EXPECT_EQ(monitor[0].parameters[0], 2u);
    EXPECT_EQ(monitor[1].parameters[0], 1u);
    // The value 2 set here is never read, because the fault on the 0x1015 escape makes the read
    // fail and isLCDOn falls back to false.
    VnPtpSimulation::setValue(kCamera, 0xD001, le(2, 4));
    VnDeviceWorld::instance().injectFault(QStringLiteral("ptp.escape.1015"));
    EXPECT_FALSE(driver().isLCDOn(0)) << "cannot be read";

    // An index without a camera answers every operation's failure value.
    EXPECT_FALSE(driver().setFlashMode(3, 1));
    EXPECT_EQ(driver().getISO(3), -1);
    EXPECT_EQ(driver().getBatteryStatus(3), -1);
    // The zoom's failure value is 10, the same neutral zoom as when zoom is switched off.
    EXPECT_EQ(driver().getZoom(3), 10);
    EXPECT_FALSE(driver().switchLCD(3, true));
    EXPECT_TRUE(driver().getQualityModes(3).isEmpty());
}

TEST_F(NkProperties, ValueListsAreTheDescribedValuesThatHaveALabel)
{
    using Map = QMap<QString, int>;
    // Each case gives a described value list and the labelled part of it expected back. logged,
    // when set, is text that the single log line must contain.
    const struct Case
    {
        const char* what;
        quint16 code;
        QByteArray bytes;
        Map expected;
        const char* logged;
    } cases[] = {
        {"flash", 0x500C, description(4, 2, {2, 5, 0x8011}), Map{{"Off", 2}, {"Slow sync.", 0x8011}}, nullptr},
        {"ISO from 200 on", 0x500F, description(4, 2, {100, 200, 400}), Map{{"200", 200}, {"400", 400}}, nullptr},
        {"quality", 0x5004, description(2, 2, {0, 4, 7}), Map{{"Basic (JPEG)", 0}, {"Raw", 4}}, nullptr},
        {"focus as a range", 0x500A, description(4, 1, {1, 3, 1}), Map{{"Manual", 1}, {"Macro", 3}}, nullptr},
        {"an unknown type", 0x500C, description(4, 2, {1}).replace(2, 2, le(7, 2)), Map{}, "Wrong value type"},
        {"an unknown form", 0x500C, description(4, 3, {1}), Map{}, "Wrong range type"},
        {"a count beyond the bytes", 0x500C, description(4, 2, {1, 2}).replace(10, 2, le(500, 2)), Map{}, "cut short"},
        {"cut in the values", 0x500C, description(4, 2, {1, 2}).chopped(1), Map{}, "cut short"},
    };
    // Unlabelled values drop out: 5 among the flash values, 100 among the ISO values, 7 for
    // quality. The range 1..3 with step 1 expands to 1, 2, 3, and 2 is dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        VnPtpSimulation::setDescription(kCamera, c.code, c.bytes);
        // Clearing after open and setDescription leaves only the lines the getter writes, so a
        // damaged description must give exactly one.
        clearLog();
        Map got;
        // Picks the getter by property code, and 0x500A falls to the default, focus modes.
        switch (c.code) {
        case 0x500C:
            got = driver().getFlashModes(0);
            break;
        case 0x500F:
            got = driver().getISOValues(0);
            break;
        case 0x5004:
            got = driver().getQualityModes(0);
            break;
        default:
            got = driver().getFocusModes(0);
        }
        EXPECT_EQ(got, c.expected);
        if (c.logged) {
            ASSERT_EQ(log().size(), 1);
            EXPECT_TRUE(log()[0].contains(QLatin1String(c.logged))) << log()[0].toStdString();
            EXPECT_TRUE(log()[0].contains(QStringLiteral("Device:COOLPIX P6000")));
        }
        VnPtpSimulation::setDescription(kCamera, c.code, QByteArray());
    }
}

TEST_F(NkProperties, ZoomCountsInTenthsOfTheShortestFocalLength)
{
    open();
    // Asked before any range was read: the range is read first.
    EXPECT_TRUE(driver().setZoom(0, 20));
    // Zoom counts in tenths of the shortest focal length. The shortest is 63, so zoom 20 writes 63
    // * 20 / 10 = 126.
    EXPECT_EQ(valuesSet(0x5008), QList<QByteArray>{le(126, 4)});
    // The range is 10 * longest / shortest, so 10 * 189 / 63 = 30.
    EXPECT_EQ(driver().getZoomRange(0), 30);
    EXPECT_TRUE(driver().setZoom(0, 40));
    EXPECT_EQ(valuesSet(0x5008).last(), le(63, 4)) << "beyond the longest: the shortest";
    VnPtpSimulation::setValue(kCamera, 0x5008, le(189, 4));
    EXPECT_EQ(driver().getZoom(0), 30);

    // A range gives its maximum as the longest focal length.
    VnPtpSimulation::setDescription(kCamera, 0x5008, description(6, 1, {50, 200, 10}));
    // The range form's maximum over its minimum gives 10 * 200 / 50 = 40, and the step plays no
    // part.
    EXPECT_EQ(driver().getZoomRange(0), 40);

    // Focal lengths whose ratio is beyond an int are held at its largest value.
    VnPtpSimulation::setDescription(kCamera, 0x5008, description(6, 2, {1, 0xFFFFFFFF}));
    // 10 * 0xFFFFFFFF / 1 is beyond int, so the range and the zoom read from the longest focal
    // length are both clamped to int's largest value.
    EXPECT_EQ(driver().getZoomRange(0), std::numeric_limits<int>::max());
    VnPtpSimulation::setValue(kCamera, 0x5008, le(0xFFFFFFFF, 4));
    EXPECT_EQ(driver().getZoom(0), std::numeric_limits<int>::max());
    EXPECT_TRUE(driver().setZoom(0, std::numeric_limits<int>::max()));
    EXPECT_EQ(valuesSet(0x5008).last(), le(0xFFFFFFFF, 4));

    // A shortest focal length of 0 answers the neutral zoom and sends nothing.
    for (const QByteArray& damaged : {description(6, 2, {0, 100}), description(6, 1, {0, 100, 10})}) {
        VnPtpSimulation::setDescription(kCamera, 0x5008, damaged);
        // Clears the requests of earlier passes so the emptiness check covers only this
        // description.
        VnPtpSimulation::clearRequests(kCamera);
        EXPECT_EQ(driver().getZoomRange(0), 10);
        EXPECT_EQ(driver().getZoom(0), 10);
        EXPECT_FALSE(driver().setZoom(0, 20));
        EXPECT_TRUE(valuesSet(0x5008).isEmpty());
    }
}

TEST_F(NkProperties, ResolutionsAreTheCamerasTextsNumberedInItsOrder)
{
    open();
    // No code is known until getResolutionTypes has read the list, so both the read and a set of
    // code 2 fail.
    EXPECT_EQ(driver().getResolution(0), -1) << "before the list was read";
    EXPECT_FALSE(driver().setResolution(0, 2)) << "a code never listed";
    // Codes number the camera's texts from 1, in the order the camera lists them.
    EXPECT_EQ(driver().getResolutionTypes(0), (QMap<QString, int>{{"1280x960", 1}, {"1024x768", 2}, {"640x480", 3}}));
    EXPECT_EQ(driver().getResolution(0), 1);
    ASSERT_TRUE(driver().setResolution(0, 3));
    const QList<QByteArray> written = valuesSet(0x5003);
    ASSERT_EQ(written.size(), 1);
    // The written value is 201 bytes whatever the text. Its first 17 bytes are "640x480" as
    // ptpText encodes it.
    EXPECT_EQ(written[0].size(), 201);
    EXPECT_EQ(written[0].left(17), ptpText(QStringLiteral("640x480")));
    EXPECT_EQ(driver().getResolution(0), 3);

    // A text too long to write back is listed under no code; read from the camera it is none.
    theDriver.reset();
    open();
    const QString overlong(120, QLatin1Char('W'));
    VnPtpSimulation::setDescription(kCamera, 0x5003, textDescription({QStringLiteral("800x600"), overlong}));
    // The 120-character text gets no code and is left out of the map, so code 2 cannot be set and
    // the same text read back maps to -1.
    EXPECT_EQ(driver().getResolutionTypes(0), (QMap<QString, int>{{"800x600", 1}}));
    EXPECT_FALSE(driver().setResolution(0, 2));
    VnPtpSimulation::setValue(kCamera, 0x5003, ptpText(overlong));
    EXPECT_EQ(driver().getResolution(0), -1);
    // Texts are read within their bytes, whatever the count byte says.
    EXPECT_EQ(NkReplies::resolutionText(reinterpret_cast<const uchar*>("\x05W\0"), 3), QString());
}

} // namespace
