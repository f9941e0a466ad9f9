// The camera's "ProgRes" element in "ScCameras.ini": read and applied on activation, written on
// deactivation; the record's operations on the camera.
#include "PravikTestSupport.h"

#include "VnProgresDevice.h"

#include <QDomDocument>
#include <QDomElement>

using namespace PravikTest;

namespace {
// Each test starts from a camera whose own exposure is 30 ms, so the 20 ms a file default gives
// can be told apart from what the camera already had.
class ProgresSettingsFile : public DriverTest
{
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // A camera that starts at 30 ms, so that a stored 20 ms shows.
        configure(R"([{"name": "ProgRes C5", "sensor": [64, 48], "referenceExposure": 30,
                       "properties": {"id": 4294967297}}])");
    }
    // The attributes of the one "Data" element of the model in the file.
    QDomElement storedData()
    {
        // The helpers use EXPECT, not ASSERT, because gtest's ASSERT can only return from a void
        // function. If any level is missing, the null element passes on through firstChildElement.
        QDomDocument document;
        EXPECT_TRUE(document.setContent(readSettingsFile()));
        const QDomElement vendor = document.documentElement().firstChildElement(QStringLiteral("ProgRes"));
        const QDomElement model = vendor.firstChildElement(QStringLiteral("Model"));
        EXPECT_EQ(model.attribute(QStringLiteral("Name")), QStringLiteral("ProgRes C5"));
        return model.firstChildElement(QStringLiteral("Data"));
    }
};
} // namespace

TEST_F(ProgresSettingsFile, StoredValuesAndDefaultsReachTheCamera)
{
    struct Case
    {
        const char* what;
        QByteArray data;
        quint32 exposure;
        double gain;
        double red, green, blue;
        bool autoExposure;
        double gamma, saturation;
        int mode, post;
    };
    // Exposures are in microseconds. With no ProgRes element the camera keeps its own 30000. An
    // empty Data gives the 20000 default. A white balance with one non-numeric gain sets none of
    // the three gains, yet Gain and Exp still apply. Negative, NaN, non-numeric and too-large
    // values leave the camera's own values.
    const Case cases[] = {
        {"no ProgRes element: nothing applied", "", 30000, 1.0, 1.0, 1.0, 1.0, false, 1.0, 0.0, 1, 0},
        {"an empty Data element: the defaults", R"(<Data/>)", 20000, 1.0, 1.0, 1.0, 1.0, false, 1.0, 0.0, 1, 0},
        {"every value",
         R"(<Data Mode="2" Post="3" Exp="12345" AutoExp="1" TargetBr="0.7" Gain="2.5" RGain="1.5" GGain="1.25"
                 BGain="0.75" Gamma="0.5" Sat="-0.3"/>)",
         12345, 2.5, 1.5, 1.25, 0.75, true, 0.5, -0.3, 2, 3},
        {"a partial white balance leaves all three",
         R"(<Data Gain="2" RGain="1.5" GGain="grey" BGain="0.75" Exp="40000"/>)", 40000, 2.0, 1.0, 1.0, 1.0, false, 1.0,
         0.0, 1, 0},
        {"values that are no numbers change nothing", R"(<Data Exp="-5" Gain="nan" Mode="x" Post="4294967296"/>)",
         30000, 1.0, 1.0, 1.0, 1.0, false, 1.0, 0.0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty case writes just "<ScCameras></ScCameras>", a file with no ProgRes element.
        const QByteArray element =
            c.data.isEmpty() ? QByteArray() : R"(<ProgRes><Model Name="ProgRes C5">)" + c.data + "</Model></ProgRes>";
        writeSettingsFile("<ScCameras>" + element + "</ScCameras>");
        // The world is reset, the camera configured again and the driver replaced, so each case
        // starts from the camera's own values and not from the last case.
        world().reset();
        configure(R"([{"name": "ProgRes C5", "sensor": [64, 48], "referenceExposure": 30,
                       "properties": {"id": 4294967297}}])");
        delete theDriver;
        theDriver = VnProgresDevice::getInstance();
        activateFirst();
        const MexJCamSimulation::Values values = cameraValues();
        EXPECT_EQ(values.exposureUs, c.exposure);
        EXPECT_EQ(theDriver->settings().getExposure(), c.exposure);
        EXPECT_DOUBLE_EQ(values.gain, c.gain);
        EXPECT_DOUBLE_EQ(values.whiteBalance[0], c.red);
        EXPECT_DOUBLE_EQ(values.whiteBalance[1], c.green);
        EXPECT_DOUBLE_EQ(values.whiteBalance[2], c.blue);
        EXPECT_EQ(values.autoExposure, c.autoExposure);
        EXPECT_DOUBLE_EQ(theDriver->settings().gamma, c.gamma);
        // The camera's gamma switch is expected on only when gamma differs from 1.0. Saturation
        // mode is expected to be 2 for any non-zero saturation and 0 otherwise.
        EXPECT_EQ(values.gammaOn, c.gamma != 1.0);
        EXPECT_DOUBLE_EQ(theDriver->settings().saturation, c.saturation);
        EXPECT_EQ(values.saturationMode, c.saturation != 0.0 ? 2 : 0);
        EXPECT_EQ(theDriver->settings().mode, c.mode);
        EXPECT_EQ(int(theDriver->settings().postProcessing), c.post);
        EXPECT_EQ(values.disposeCalls, 1);
        // Deactivating closes the camera before the next case. The file it writes is overwritten
        // at the top of the loop.
        EXPECT_TRUE(theDriver->activateDevice(theCamera, false));
    }
}

// What the camera holds is written back in the number forms a person reads: whole numbers plain,
// doubles in their shortest form with six significant digits. Other attributes stay.
TEST_F(ProgresSettingsFile, WrittenOnDeactivation)
{
    // The driver does not know Keep. The test checks that Keep survives the write.
    writeSettingsFile(R"(<ScCameras><ProgRes><Model Name="ProgRes C5"><Data Keep="1"/></Model></ProgRes></ScCameras>)");
    activateFirst();
    ProgresSettings& record = theDriver->settings();
    record.setExposure(12345);
    // Doubles are written with six significant digits, so this comes out as "1.23457". The green
    // gain of 1.0 becomes "1".
    record.setGain(1.23456789);
    record.setWhiteBalance(1.25, 1.0, 0.8);
    record.setGamma(0.5);
    record.setSaturation(-0.3);
    record.setTarget(0.7);
    record.mode = 2;
    record.postProcessing = 3;
    // Deactivation is what writes the record to the file.
    ASSERT_TRUE(theDriver->activateDevice(theCamera, false));
    const QDomElement data = storedData();
    ASSERT_FALSE(data.isNull());
    const QList<QPair<const char*, const char*>> expected = {
        {"Post", "3"},    {"Exp", "12345"}, {"AutoExp", "0"}, {"Gain", "1.23457"}, {"RGain", "1.25"},   {"GGain", "1"},
        {"BGain", "0.8"}, {"Gamma", "0.5"}, {"Sat", "-0.3"},  {"Mode", "2"},       {"TargetBr", "0.7"}, {"Keep", "1"}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(data.attribute(QLatin1String(name)), QLatin1String(value)) << name;
    // The count rules out extra attributes: eleven written values plus Keep.
    EXPECT_EQ(data.attributes().size(), expected.size());
}

TEST_F(ProgresSettingsFile, AMissingElementIsMadeAndAMissingFileStaysMissing)
{
    // A file with no ProgRes element gets ProgRes, Model and Data made on deactivation. Exp holds
    // the camera's untouched 30000.
    writeSettingsFile("<ScCameras/>");
    activateFirst();
    ASSERT_TRUE(theDriver->activateDevice(theCamera, false));
    EXPECT_EQ(storedData().attribute(QStringLiteral("Exp")), QStringLiteral("30000")) << "the camera's own";

    // With the file gone, readSettingsFile returns an empty array, the same as for an empty file.
    QFile::remove(QDir(theSettingsFolder.path()).filePath(QStringLiteral("ScCameras.ini")));
    activateFirst();
    ASSERT_TRUE(theDriver->activateDevice(theCamera, false));
    EXPECT_TRUE(readSettingsFile().isEmpty()) << "the driver never creates the file";
}

// The exposure the camera panel sets switches automatic exposure off and is read back.
TEST_F(ProgresSettingsFile, ExposureTimeFromThePanel)
{
    activateFirst();
    // Automatic exposure starts on, so the test can see which case first turns it off.
    ASSERT_TRUE(theDriver->settings().setAutoExposure(true));
    struct Case
    {
        double ms;
        bool taken;
        quint32 us;
    };
    // The cases show 1 ms and 2000 ms accepted, and 0.5 and 2000.5 refused with the exposure left
    // at 30000. A time of 12.3456 ms becomes 12345 µs, which shows the fraction is cut off, not
    // rounded.
    const Case cases[] = {{0.5, false, 30000},
                          {2000.5, false, 30000},
                          {1.0, true, 1000},
                          {12.3456, true, 12345},
                          {2000.0, true, 2000000}};
    bool automatic = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(theDriver->setExpTime(theCamera, c.ms), c.taken);
        // Automatic exposure is expected to stay on until the first accepted time. A refused time
        // never turns it off.
        automatic = automatic && !c.taken;
        EXPECT_EQ(cameraValues().exposureUs, c.us);
        // The driver reports back in milliseconds, so 12345 µs reads as 12.345.
        EXPECT_DOUBLE_EQ(theDriver->getExpTime(theCamera), c.us / 1000.0);
        EXPECT_EQ(cameraValues().autoExposure, automatic) << "refused times change nothing";
    }
}
