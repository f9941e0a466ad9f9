// The Canon EOS driver's properties: picture size and quality packed into one value, battery, ISO
// and autofocus, the name lists, and cameras the driver does not know.
#include "CnEDValues.h"
#include "ReflexaTestSupport.h"
#include "VnDeviceWorld.h"

namespace {

using ReflexaTest::DriverTest;
using ReflexaTest::kCamera;

using CnEDProperties = DriverTest;

TEST_F(CnEDProperties, SizeAndQualityChangeTogetherInOneValue)
{
    struct Case
    {
        const char* name;
        quint32 before;
        bool setSize; // setResolution, else setQualityMode
        int argument;
        bool accepted;
        quint32 after;
    };
    // Traced from the rows: the size sits in the top hex digit (0x1130F0F with size 2 becomes
    // 0x2130F0F) and the quality in the third (3 becomes 2 in 0x1120F0F). Raw is the whole value
    // 0x640F0F, which a size change leaves as it is, and a quality digit of 0 is written back as
    // Normal when the size is set.
    const Case cases[] = {
        {"size change keeps the quality", 0x1130F0F, true, 2, true, 0x2130F0F},
        {"Raw stays Raw whatever the size", 0x640F0F, true, 1, true, 0x640F0F},
        {"quality change keeps the size", 0x1130F0F, false, 2, true, 0x1120F0F},
        {"Raw is one whole value", 0x2120F0F, false, 4, true, 0x640F0F},
        {"a quality nibble of 0 is kept as Normal", 0x1000F0F, true, 0, true, 0x120F0F},
        {"no quality 5", 0x130F0F, false, 5, false, 0x130F0F},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdsSimulation::setProperty(kCamera, 0x100, c.before);
        // Cleared before each call, so the empty-writes check for a refused row sees only this
        // row.
        EdsSimulation::clearCommands(kCamera);
        EXPECT_EQ(c.setSize ? driver().setResolution(0, c.argument) : driver().setQualityMode(0, c.argument),
                  c.accepted);
        EXPECT_EQ(EdsSimulation::property(kCamera, 0x100), c.after);
        if (!c.accepted) {
            EXPECT_TRUE(EdsSimulation::propertyWrites(kCamera).isEmpty()) << "nothing written";
        }
    }
}

TEST_F(CnEDProperties, ReadingsOfTheCamerasValues)
{
    struct Case
    {
        const char* name;
        quint32 property, value;
        int (VnCnEDDevice::*read)(int);
        int expected;
    };
    // Each row sets one raw property and reads it back through a member-function pointer; a
    // battery value of 0xFFFFFFFF, mains power, is answered as 100.
    const Case cases[] = {
        {"Raw reads as quality 4", 0x100, 0x640F0F, &VnCnEDDevice::getQualityMode, 4},
        {"Raw reads as size 0", 0x100, 0x640F0F, &VnCnEDDevice::getResolution, 0},
        {"quality nibble 0 reads as Normal", 0x100, 0x1000F0F, &VnCnEDDevice::getQualityMode, 2},
        {"medium", 0x100, 0x1130F0F, &VnCnEDDevice::getResolution, 1},
        {"battery on mains power", 0x8, 0xFFFFFFFF, &VnCnEDDevice::getBatteryStatus, 100},
        {"battery", 0x8, 40, &VnCnEDDevice::getBatteryStatus, 40},
        {"ISO", 0x402, 0x58, &VnCnEDDevice::getISO, 0x58},
        {"autofocus", 0x404, 2, &VnCnEDDevice::getFocusMode, 2},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdsSimulation::setProperty(kCamera, c.property, c.value);
        EXPECT_EQ((driver().*c.read)(0), c.expected);
    }
    // With the getProperty fault injected, getISO answers -1 and logs; setISO with 0x49 fails with
    // its own log line, while setFocusMode still writes 3 to 0x404.
    VnDeviceWorld::instance().injectFault(QStringLiteral("edsdk.getProperty"));
    EXPECT_EQ(driver().getISO(0), -1);
    EXPECT_TRUE(logged(QStringLiteral("getting ISO failed.")));
    EXPECT_FALSE(driver().setISO(0, 0x49)) << "a value the camera does not offer";
    EXPECT_TRUE(logged(QStringLiteral("setting ISO failed.")));
    EXPECT_TRUE(driver().setFocusMode(0, 3));
    EXPECT_EQ(EdsSimulation::property(kCamera, 0x404), 3u);
}

TEST_F(CnEDProperties, TheIsoListNamesTheDescribedValues)
{
    open();
    // Of the three described values, only 0x48 and 0x50 get names; 0x49 has none and is left out
    // of the map.
    EdsSimulation::setDescription(kCamera, 0x402, {0x48, 0x49, 0x50});
    EXPECT_EQ(driver().getISOValues(0),
              (QMap<QString, int>{{QStringLiteral("100"), 0x48}, {QStringLiteral("200"), 0x50}}));

    // A record that claims more values than it holds is read only as far as it goes.
    QList<qint32> many(128, 0x49);
    many[127] = 0x68;
    // The record claims 200 values but holds 128, so the range stops at 128; of those, only the
    // last, 0x68, has a name.
    EdsSimulation::setDescription(kCamera, 0x402, many, 200);
    int kind = -1;
    EXPECT_EQ(driver().getPropertyRange(0, 0x402, &kind).size(), 128);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(driver().getISOValues(0), (QMap<QString, int>{{QStringLiteral("1600"), 0x68}}));

    // A failing description read gives an empty range and sets kind back to -1.
    VnDeviceWorld::instance().injectFault(QStringLiteral("edsdk.desc"));
    EXPECT_TRUE(driver().getPropertyRange(0, 0x402, &kind).isEmpty());
    EXPECT_EQ(kind, -1);
    EdsSimulation::setDescription(kCamera, 0x402, {});
    EXPECT_TRUE(driver().getISOValues(0).isEmpty());
}

TEST_F(CnEDProperties, FixedListsAndWhatAReflexCameraDoesNotOffer)
{
    open();
    EXPECT_EQ(driver().getResolutionTypes(0),
              (QMap<QString, int>{
                  {QStringLiteral("Large"), 0}, {QStringLiteral("Medium"), 1}, {QStringLiteral("Small"), 2}}));
    EXPECT_EQ(
        driver().getQualityModes(0),
        (QMap<QString, int>{{QStringLiteral("Normal"), 2}, {QStringLiteral("Fine"), 3}, {QStringLiteral("Raw"), 4}}));
    EXPECT_EQ(driver().getFocusModes(0).value(QStringLiteral("AI Servo")), 1);
    EXPECT_EQ(driver().getFocusModes(0).size(), 4);
    EXPECT_TRUE(driver().getFlashModes(0).isEmpty());
    EXPECT_EQ(driver().getFlashMode(0), -1);
    EXPECT_FALSE(driver().setFlashMode(0, 1));
    // Zoom is fixed: the range and the value both read 10, and a change is refused.
    EXPECT_EQ(driver().getZoomRange(0), 10);
    EXPECT_EQ(driver().getZoom(0), 10);
    EXPECT_FALSE(driver().setZoom(0, 20));
}

TEST_F(CnEDProperties, AnIndexWithoutACameraAnswersItsFailureValue)
{
    open();
    // Index 7 has no opened camera: every read answers -1, every write answers false, and nothing
    // reaches the camera.
    const int none = 7;
    for (auto read : {&VnCnEDDevice::getResolution, &VnCnEDDevice::getQualityMode, &VnCnEDDevice::getBatteryStatus,
                      &VnCnEDDevice::getISO, &VnCnEDDevice::getFocusMode})
        EXPECT_EQ((driver().*read)(none), -1);
    for (auto write : {&VnCnEDDevice::setResolution, &VnCnEDDevice::setQualityMode, &VnCnEDDevice::setISO,
                       &VnCnEDDevice::setFocusMode})
        EXPECT_FALSE((driver().*write)(none, 1));
    EXPECT_TRUE(driver().getISOValues(none).isEmpty());
    EXPECT_TRUE(EdsSimulation::propertyWrites(kCamera).isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("Device id:7 not found.")));
}

TEST(CnEDValues, DescriptionTextsAreReadWithinTheirBytes)
{
    EdsDeviceInfo info{};
    // A description that fills all 256 bytes with no terminator is read only up to the buffer's
    // end.
    std::memset(info.description, 'A', sizeof(info.description)); // no closing zero
    EXPECT_EQ(CnEDValues::deviceDescription(info).size(), 256);
    std::strcpy(info.description, "Canon EOS 450D");
    EXPECT_EQ(CnEDValues::deviceDescription(info), QStringLiteral("Canon EOS 450D"));

    EdsPropertyDesc desc{};
    // A negative count yields no values.
    desc.count = -3;
    EXPECT_TRUE(CnEDValues::allowedValues(desc).isEmpty());
    // Sizes are width × height × 3 bytes, so 5×3 gives 45. A zero side, a width of 70000, or
    // 30000×30000 (2.7 billion bytes) give 0.
    EXPECT_EQ(CnEDValues::rgbBufferSize(0, 10), 0u);
    EXPECT_EQ(CnEDValues::rgbBufferSize(70000, 1), 0u);
    EXPECT_EQ(CnEDValues::rgbBufferSize(30000, 30000), 0u) << "beyond a gigabyte";
    EXPECT_EQ(CnEDValues::rgbBufferSize(5, 3), 45u);
}

} // namespace
