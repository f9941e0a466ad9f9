// The Canon PS driver's camera settings: values, their lists by name, the battery and the zoom.
#include "PrsdkSimulation.h"
#include "ShotraTestSupport.h"
#include "VnDeviceWorld.h"
#include "VnPtpData.h"

namespace {

using namespace ShotraTest;

// Fixture over ShotraTest::DriverTest that adds builders for the property description bytes handed
// to the simulated library.
class CnProperties : public DriverTest
{
protected:
    // A description of 8-bit (or aWidth-byte) values: form 1 a range, 2 an enumeration.
    static QByteArray description(quint16 aCode, int aForm, const QList<quint32>& aValues, int aWidth = 1,
                                  quint16 aType = 0x0002)
    {
        VnPtpData::Writer writer;
        // Fields follow the PTP property description: code, data type, one byte, then default and
        // current values of aWidth bytes and the form byte. An enumeration puts a 16-bit count
        // before its values, and a range lists minimum, maximum and step.
        writer.put16(aCode).put16(aType).put8(1).putNumber(0, aWidth).putNumber(0, aWidth).put8(quint8(aForm));
        if (aForm == 2)
            writer.put16(quint16(aValues.size()));
        for (quint32 value : aValues)
            writer.putNumber(value, aWidth);
        return writer.bytes();
    }
    // An 8-bit enumeration that claims aCount values.
    static QByteArray countOf(QByteArray aDescription, quint8 aCount)
    {
        // With 1-byte values the count starts at byte 8 (2 code + 2 type + 1 + 1 default + 1
        // current + 1 form). This overwrites the first byte of the 16-bit count.
        aDescription[8] = char(aCount);
        return aDescription;
    }
};

// Each case installs one description on the simulated camera, calls the driver's list for that
// property, and checks both the map and the log lines written during that call.
TEST_F(CnProperties, ListsNameTheValuesTheCameraDescribes)
{
    struct Case
    {
        const char* name;
        quint16 code;
        QByteArray description;
        std::function<QMap<QString, int>()> list;
        QMap<QString, int> expected;
        QString logLine; // empty: nothing logged
    };
    // Each getter becomes a lambda capturing the fixture so the case table can hold it as a
    // std::function; 0 is the device id.
    const auto flash = [&] { return driver().getFlashModes(0); };
    const auto sizes = [&] { return driver().getResolutionTypes(0); };
    const auto quality = [&] { return driver().getQualityModes(0); };
    const auto iso = [&] { return driver().getISOValues(0); };
    // The last three cases damage the description: type 0x0007 has no width, form 3 is neither
    // range nor enumeration, and a count of 5 over two values runs past the bytes. Each gives an
    // empty map and a log line.
    const Case cases[] = {
        {"flash, a value without a name",
         0xD00A,
         description(0xD00A, 2, {0, 1, 2, 9}),
         flash,
         {{"Off", 0}, {"Auto", 1}, {"On", 2}},
         QString()},
        {"image sizes, an unknown value after a known one",
         0xD008,
         description(0xD008, 2, {0, 4, 1}),
         sizes,
         {{"Large", 0}, {"Medium1", 1}},
         QString()},
        {"image sizes, an unknown value first",
         0xD008,
         description(0xD008, 2, {5, 0}),
         sizes,
         {{"Large", 0}},
         QString()},
        {"quality as a range",
         0xD006,
         description(0xD006, 1, {1, 5, 1}),
         quality,
         {{"Economy", 1}, {"Superfine", 5}},
         QString()},
        {"ISO of 16 bits",
         0xD01C,
         description(0xD01C, 2, {0, 0x48, 0x78}, 2, 0x0004),
         iso,
         {{"Auto", 0}, {"100", 0x48}, {"6400", 0x78}},
         QString()},
        {"a value type of no width",
         0xD00A,
         description(0xD00A, 2, {0}, 1, 0x0007),
         flash,
         {},
         QStringLiteral("Wrong value type")},
        {"neither range nor enumeration",
         0xD00A,
         description(0xD00A, 3, {0}),
         flash,
         {},
         QStringLiteral("Wrong range type")},
        {"a count beyond the bytes",
         0xD00A,
         countOf(description(0xD00A, 2, {0, 1}), 5),
         flash,
         {},
         QStringLiteral("cut short")},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrsdkSimulation::setDescription(kCamera, c.code, c.description);
        // The log size is noted first so only lines produced by this call are compared.
        const int linesBefore = int(log().size());
        EXPECT_EQ(c.list(), c.expected);
        const QString lines = log().mid(linesBefore).join(QLatin1Char('\n'));
        if (c.logLine.isEmpty())
            EXPECT_TRUE(lines.isEmpty()) << lines.toStdString();
        else
            EXPECT_TRUE(lines.contains(c.logLine)) << lines.toStdString();
        // An empty description undoes this case's override, so later cases and the focus check
        // below see the simulation's own descriptions.
        PrsdkSimulation::setDescription(kCamera, c.code, QByteArray());
    }
    // The camera's own descriptions.
    EXPECT_EQ(driver().getFocusModes(0), (QMap<QString, int>{{"Auto", 1}, {"Close Up", 3}, {"Close", 5}}));
}

// Each setter must write its value to the simulated camera, and the getter must read the same
// value back. Then, with a library fault injected, set returns false and get returns -1.
TEST_F(CnProperties, ValuesAreReadAndWrittenInTheirWidth)
{
    open();
    struct Case
    {
        const char* name;
        quint16 code;
        std::function<bool(int)> set;
        std::function<int()> get;
        int value;
    };
    const Case cases[] = {
        {"image size", 0xD008, [&](int v) { return driver().setResolution(0, v); },
         [&] { return driver().getResolution(0); }, 2},
        {"quality", 0xD006, [&](int v) { return driver().setQualityMode(0, v); },
         [&] { return driver().getQualityMode(0); }, 5},
        {"flash", 0xD00A, [&](int v) { return driver().setFlashMode(0, v); }, [&] { return driver().getFlashMode(0); },
         2},
        {"focus", 0xD011, [&](int v) { return driver().setFocusMode(0, v); }, [&] { return driver().getFocusMode(0); },
         3},
        {"ISO", 0xD01C, [&](int v) { return driver().setISO(0, v); }, [&] { return driver().getISO(0); }, 0x58},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.set(c.value));
        EXPECT_EQ(PrsdkSimulation::value(kCamera, c.code), quint32(c.value));
        EXPECT_EQ(c.get(), c.value);
        VnDeviceWorld::instance().injectFault(QStringLiteral("prsdk.SetDevicePropValue"));
        EXPECT_FALSE(c.set(1)) << "the camera's refusal is the answer";
        VnDeviceWorld::instance().injectFault(QStringLiteral("prsdk.GetDevicePropValue"));
        EXPECT_EQ(c.get(), -1);
    }
    QString text;
    EXPECT_FALSE(driver().isError(text)) << "setters do not keep the camera's answer";

    PrsdkSimulation::setValue(kCamera, 0xD00A, 0xFF);
    EXPECT_EQ(driver().getFlashMode(0), -1) << "an 8-bit 0xFF reads as -1";
    PrsdkSimulation::setValue(kCamera, 0xD01C, 0xFFFF);
    EXPECT_EQ(driver().getISO(0), 0xFFFF) << "16 bits read unsigned";
}

TEST_F(CnProperties, TheBatteryLevelInPercent)
{
    open();
    // The same status table as CnNames::batteryPercent, here read from property 0xD003 of the
    // simulated camera.
    const std::pair<quint32, int> cases[] = {{1, 100}, {2, 30}, {3, 10}, {4, 0}, {7, -1}, {0, -1}};
    for (const auto& [status, percent] : cases) {
        SCOPED_TRACE(status);
        PrsdkSimulation::setValue(kCamera, 0xD003, status);
        EXPECT_EQ(driver().getBatteryStatus(0), percent);
    }
}

TEST_F(CnProperties, ZoomPositionsSpanTheModelsOpticalRange)
{
    struct Case
    {
        const char* name;
        const char* fault;
        int range;
        double step;
        int zoomOfPosition4;
        int zoom;
        quint32 position;
    };
    // Without zoom positions the range is 10 (1.0x) and the step 1.0. Position 4 then gives 10 ×
    // (1 + 4) = 50, and 30 tenths gives (3.0 − 1) / 1 = 2.
    const Case cases[] = {
        {"positions 0 to 8 over 3.0x", nullptr, 30, 0.25, 20, 25, 6},
        {"a camera without zoom positions", "prsdk.zoommax0", 10, 1.0, 50, 30, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver is rebuilt and opened for each case, so no zoom state carries over from the
        // previous one.
        theDriver.reset();
        open();
        if (c.fault)
            VnDeviceWorld::instance().injectFault(QLatin1String(c.fault));
        EXPECT_EQ(driver().getZoomRange(0), c.range);
        EXPECT_DOUBLE_EQ(driver().getZoomStep(), c.step);
        PrsdkSimulation::setValue(kCamera, 0xD02A, 4);
        EXPECT_EQ(driver().getZoom(0), c.zoomOfPosition4);
        EXPECT_TRUE(driver().setZoom(0, c.zoom));
        // The single expected entry means setZoom writes the position to property 0xD02A exactly
        // once.
        EXPECT_EQ(written(0xD02A), QList<quint32>{c.position});
        // Devices are released before the next case resets the driver.
        driver().releasePhotoDevices();
    }
}

// Before open there is no active camera, so zoom answers stay at 10 (1.0x) and setZoom fails.
// After open, device id 5 matches no camera: each call gives its neutral answer (-1, false, 10 or
// an empty map) and the lookup failure is logged.
TEST_F(CnProperties, NeutralAnswersWithoutACamera)
{
    EXPECT_EQ(driver().getZoomRange(0), 10) << "before any activation";
    EXPECT_EQ(driver().getZoom(0), 10);
    EXPECT_FALSE(driver().setZoom(0, 20));
    open();
    EXPECT_EQ(driver().getFlashMode(5), -1);
    EXPECT_EQ(driver().getBatteryStatus(5), -1);
    EXPECT_FALSE(driver().setISO(5, 0));
    EXPECT_EQ(driver().getZoom(5), 10);
    EXPECT_FALSE(driver().setZoom(5, 20));
    EXPECT_TRUE(driver().getQualityModes(5).isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("Device:unknown Device id:5 not found.")));
    // kind starts at 7 so the check shows getPropertyRange writing -1 when the description cannot
    // be read.
    int kind = 7;
    VnDeviceWorld::instance().injectFault(QStringLiteral("prsdk.GetDevicePropDesc"));
    EXPECT_TRUE(driver().getPropertyRange(0, 0xD00A, &kind).isEmpty());
    EXPECT_EQ(kind, -1);
    // A second fault makes the zoom range also find its description unreadable, so it falls back
    // to 10.
    VnDeviceWorld::instance().injectFault(QStringLiteral("prsdk.GetDevicePropDesc"));
    EXPECT_EQ(driver().getZoomRange(0), 10) << "a description that cannot be read";
}

} // namespace
