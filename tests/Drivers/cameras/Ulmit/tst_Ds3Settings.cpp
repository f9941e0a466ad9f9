// The settings record and the output formats: codes that decode and codes that do not, the lists
// per camera type, resolutions chosen by position, setters that keep only what the camera took,
// and the record read from and written to the settings file.
#include "UlmitTestSupport.h"

#include "SniCamSimulation.h"
#include "VnDs3Device.h"

#include <QRegularExpression>

using namespace UlmitTest;

// Each row pairs a code with the parts decodeFormat must split it into. The accepted rows build
// the code as millions + scaling + sizing + resolution: 1000000 + 100000 + 200 + 34 gives
// resolution 34, sizing 200, scaling 100000, millions 1000000 and the name "2560x1920". The
// refused rows include zero, a negative code, and codes with parts the decoder does not recognise.
TEST(Ds3Formats, CodesDecodeIntoTheirParts)
{
    struct Case
    {
        int code;
        bool decodes;
        int resolution, sizing, scaling, millions;
        const char* name;
    };
    const Case cases[] = {
        {100032, true, 32, 0, 100000, 0, "640x480"},
        {1000000 + 200 + 100000 + 34, true, 34, 200, 100000, 1000000, "2560x1920"},
        {600 + 200000 + 1, true, 1, 600, 200000, 0, "400x300"},
        {43, true, 43, 0, 0, 0, "1280x720"},
        {44, false, 0, 0, 0, 0, ""},
        {99, false, 0, 0, 0, 0, ""},
        {700, false, 0, 0, 0, 0, ""},
        {300032, false, 0, 0, 0, 0, ""},
        {2000032, false, 0, 0, 0, 0, ""},
        {35, false, 0, 0, 0, 0, ""}, // below 44 but no such resolution
        {0, false, 0, 0, 0, 0, ""},
        {-32, false, 0, 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Ds3FormatLists::Decoded decoded;
        // ASSERT_EQ ends the row if acceptance is wrong. Refused codes skip the part checks, so
        // nothing is required of decoded's contents after a refusal.
        ASSERT_EQ(VnDs3Device::decodeFormat(c.code, decoded), c.decodes);
        if (!c.decodes)
            continue;
        EXPECT_EQ(decoded.resolution, c.resolution);
        EXPECT_EQ(decoded.sizing, c.sizing);
        EXPECT_EQ(decoded.scaling, c.scaling);
        EXPECT_EQ(decoded.millions, c.millions);
        EXPECT_EQ(decoded.name, QLatin1String(c.name));
        // The name must also agree with the decoded size, so "640x480" requires a width of 640 and
        // a height of 480.
        EXPECT_EQ(QStringLiteral("%1x%2").arg(decoded.size.width()).arg(decoded.size.height()), decoded.name);
    }
}

TEST(Ds3Formats, ListsPerCameraType)
{
    struct Case
    {
        int type;
        int formats;
        QStringList resolutions, sizings, scalings;
    };
    // Types 16 and 32 expect identical lists, and type 99 expects no codes and empty name lists.
    // Each list must come back in exactly the order written here.
    const Case cases[] = {
        {16,
         10,
         {"2560x1920", "1280x960", "640x480", "320x240"},
         {"None", "Binning 4x4", "Binning 2x2", "ROI 1/2"},
         {"None", "Downscaling"}},
        {32,
         10,
         {"2560x1920", "1280x960", "640x480", "320x240"},
         {"None", "Binning 4x4", "Binning 2x2", "ROI 1/2"},
         {"None", "Downscaling"}},
        {21,
         8,
         {"1280x1024", "640x512", "640x480", "320x256", "320x240"},
         {"None", "Binning 2x2", "ROI 1/2", "Binning 4x4"},
         {"None", "Downscaling"}},
        {22,
         5,
         {"1280x1024", "640x512", "640x480", "320x256", "320x240"},
         {"None", "ROI 1/2"},
         {"None", "Downscaling"}},
        {23, 6, {"1600x1200", "800x600", "400x300"}, {"None", "Binning 2x2", "ROI 1/2"}, {"None", "Downscaling"}},
        {99, 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Ds3FormatLists lists;
        lists.addFormatsOfType(c.type);
        // The code count is larger than the resolution count, for example 10 codes over 4
        // resolutions for type 16. So several codes share a resolution and differ only in sizing
        // or scaling.
        EXPECT_EQ(lists.getSupported().size(), c.formats);
        EXPECT_EQ(lists.getResolutionNames().values(), c.resolutions);
        EXPECT_EQ(lists.getSizingNames().values(), c.sizings);
        EXPECT_EQ(lists.getScalingNames().values(), c.scalings);
        // Every code a type adds must decode, so the per-type lists never hold a code that has no
        // names.
        for (int code : lists.getSupported()) {
            Ds3FormatLists::Decoded decoded;
            EXPECT_TRUE(VnDs3Device::decodeFormat(code, decoded)) << code << " has names";
        }
    }
    Ds3FormatLists type23;
    type23.addFormatsOfType(23);
    // For type 23, resolution 31 is not in its list and gets position -1. Position 3 is past its
    // three resolutions and gives -1 and QSize(-1, -1). Sizing position 1 is 300, the second entry
    // after "None", and scaling 100000 sits at position 1.
    EXPECT_EQ(type23.getResolutionPosition(31), -1);
    EXPECT_EQ(type23.getResolutionAt(3), -1) << "past the end";
    EXPECT_EQ(type23.getResolutionSizeAt(3), QSize(-1, -1));
    EXPECT_EQ(type23.getSizingAt(1), 300);
    EXPECT_EQ(type23.getScalingPosition(100000), 1);
}

TEST(Ds3Formats, AFormatOutsideTheTableAddsACodeButNoName)
{
    Ds3FormatLists lists;
    // addFormat sums its parts into one code, so 35 + 300 + 0 gives 335. Repeats are kept in the
    // supported list, but a resolution adds only one name however often it is added. Resolution 35
    // and sizing 300 outside the table add a code and no name at all.
    lists.addFormat(32, 0, 0);
    lists.addFormat(35, 300, 0);
    lists.addFormat(32, 0, 0);
    EXPECT_EQ(lists.getSupported(), (QList<int>{32, 335, 32})) << "duplicates allowed";
    EXPECT_EQ(lists.getResolutionNames().size(), 1);
    EXPECT_EQ(lists.getSizingNames().values(), QStringList{"None"});
}

class Ds3SettingsTest : public DriverTest
{
};

// setResolution takes the position in the resolution list and picks the first supported format
// of that resolution.
TEST_F(Ds3SettingsTest, ResolutionByPositionPicksTheFirstFormatOfIt)
{
    // Activation leaves format 100032, resolution 32, whose "640x480" sits at position 2 of the
    // type's resolution order (2560x1920, 1280x960, 640x480, 320x240).
    activateFirst();
    EXPECT_EQ(theDriver->getCurrentFormat(), 100032) << "activation's format";
    EXPECT_EQ(theDriver->getResolution(theCamera), 2);
    const QMap<QString, int> types = theDriver->getResolutionTypes(theCamera);
    EXPECT_EQ(types.value("1280x960"), 1);
    struct Case
    {
        int position;
        bool result;
        int format;
    };
    // The rows run in order and each starts from the previous row's format. Position 1 gives
    // 100033, position 3 gives 100431 (100000 + 400 + 31), and position 0 gives 34. Positions 4
    // and -1 are out of range: they fail and leave 34 in place on both the driver and the camera.
    const Case cases[] = {{1, true, 100033}, {3, true, 100431}, {0, true, 34}, {4, false, 34}, {-1, false, 34}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(theDriver->setResolution(theCamera, c.position), c.result);
        EXPECT_EQ(theDriver->getCurrentFormat(), c.format);
        EXPECT_EQ(cameraValue("Format"), c.format) << "set and flushed";
    }
    // The last format kept is 34, which the decoding test names "2560x1920", so the image size
    // follows the chosen resolution.
    EXPECT_EQ(theDriver->getImageSize(theCamera), QSize(2560, 1920));
}

TEST_F(Ds3SettingsTest, ActivationByCameraType)
{
    struct Case
    {
        int type;
        bool colour;
        int format;
        int colourMode;
        int resolutions;
    };
    // Only the monochrome type 21 row expects capture colour mode 1; the colour rows expect 4. The
    // unknown type 77 row expects exactly the format and mode of the type 23 row before it, so
    // reordering the rows changes what that row must expect.
    const Case cases[] = {{16, true, 100032, 4, 4},
                          {32, true, 100032, 4, 4},
                          {21, false, 100022, 1, 5},
                          {22, true, 100022, 4, 5},
                          {23, true, 100002, 4, 3},
                          // A type the driver does not know keeps the format and mode it had.
                          {77, true, 100002, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The camera JSON is built with arg: %1 becomes true or false and %2 the row's type.
        // configure then gives the world a single camera for that row.
        configure(
            QStringLiteral(R"([{"name": "C", "sensor": [64, 48], "colour": %1, "properties": {"type": %2, "id": 1}}])")
                .arg(c.colour ? "true" : "false")
                .arg(c.type)
                .toUtf8());
        activateFirst();
        EXPECT_EQ(theDriver->settings().colourCamera, c.colour);
        EXPECT_EQ(theDriver->getCurrentFormat(), c.format);
        EXPECT_EQ(cameraValue("CaptureColorMode", false), c.colourMode);
        EXPECT_EQ(theDriver->getResolutionTypes(theCamera).size(), c.resolutions);
        if (c.resolutions == 0) {
            EXPECT_FALSE(theDriver->setResolution(theCamera, 0)) << "nothing to choose from";
            EXPECT_EQ(theDriver->getResolution(theCamera), -1);
        }
        // Each row deactivates at its end, so the next row's activateFirst starts from a closed
        // camera.
        EXPECT_TRUE(theDriver->activateDevice(theCamera, false));
    }
}

// Every setter keeps a value only when the camera took it; setRoi flushes only then.
TEST_F(Ds3SettingsTest, SettersKeepOnlyWhatTheCameraTook)
{
    activateFirst();
    Ds3Settings& record = theDriver->settings();
    struct Case
    {
        const char* name;
        // Wrapping the member-function pointer in std::function lets each row call c.set(record,
        // value). field is a pointer to data member, read back through record.*c.field.
        std::function<bool(Ds3Settings&, int)> set;
        int Ds3Settings::*field;
        int value;
    };
    const Case cases[] = {
        {"Gain", &Ds3Settings::setGain, &Ds3Settings::gain, 55},
        {"ExposureBias", &Ds3Settings::setExposureBias, &Ds3Settings::exposureBias, 9},
        {"Brightness", &Ds3Settings::setBrightness, &Ds3Settings::brightness, -20},
        {"Saturation", &Ds3Settings::setSaturation, &Ds3Settings::saturation, 30},
        {"Hue", &Ds3Settings::setHue, &Ds3Settings::hue, 12},
        {"Shutter", &Ds3Settings::setShutter, &Ds3Settings::shutter, 4500},
        {"CaptureColorMode", &Ds3Settings::setCaptureColorMode, &Ds3Settings::captureColorMode, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = record.*c.field;
        // The injected fault must hit only the next set of that property, because the second call
        // right after it has to succeed.
        world().injectFault(QStringLiteral("snicam.set.") + c.name);
        EXPECT_FALSE(c.set(record, c.value));
        EXPECT_EQ(record.*c.field, before) << "refused: kept";
        EXPECT_TRUE(c.set(record, c.value));
        EXPECT_EQ(record.*c.field, c.value);
        EXPECT_EQ(cameraValue(c.name, false), c.value);
    }
    // The flag selects which of the camera's two colour mode values is read. The false read above
    // saw 6, while this one still shows SniCamColor8.
    EXPECT_EQ(cameraValue("CaptureColorMode", true), SniCamColor8) << "the colour mode waits for the next acquisition";

    // The flush count is taken before the refused setRoi, so the test can show that a failed ROI
    // call flushes nothing.
    const int flushes = SniCamSimulation::flushCount(theCamera);
    world().injectFault(QStringLiteral("snicam.set.RoiTop"));
    EXPECT_FALSE(record.setRoi(100, 200));
    // Only RoiTop fails, yet neither coordinate is kept. White balance below behaves differently:
    // red is kept when blue fails.
    EXPECT_EQ(QPoint(record.roiLeft, record.roiTop), QPoint(0, 0)) << "neither kept";
    EXPECT_EQ(SniCamSimulation::flushCount(theCamera), flushes) << "no flush";
    EXPECT_TRUE(record.setRoi(100, 200));
    EXPECT_EQ(record.getRoi(), QPoint(100, 200));
    EXPECT_EQ(cameraValue("RoiTop"), 200);

    world().injectFault(QStringLiteral("snicam.set.WhiteBalanceBlue"));
    EXPECT_FALSE(record.setWhiteBalance(1500, 1600));
    EXPECT_EQ(record.whiteBalanceRed, 1500) << "each kept on its own";
    // Blue stays at 1000, the value the record held after activation.
    EXPECT_EQ(record.whiteBalanceBlue, 1000);

    world().injectFault(QStringLiteral("snicam.get.Gain"));
    // With reads of Gain failing, getGain returns the 55 that the loop above stored in the record.
    EXPECT_EQ(record.getGain(), 55) << "an unreadable value: the record's";
}

TEST_F(Ds3SettingsTest, AutomaticExposureOffLeavesTheBiasInTheRecord)
{
    activateFirst();
    Ds3Settings& record = theDriver->settings();
    ASSERT_TRUE(record.setExposureBias(11));
    ASSERT_TRUE(record.setAutoExposure(true));
    // With automatic exposure on, the camera's mode is 0 and it gets the record's bias of 11. With
    // it off, the mode is 4 and the camera gets 7, while the record keeps 11.
    EXPECT_EQ(cameraValue("ExposureMode"), 0);
    EXPECT_EQ(cameraValue("ExposureBias"), 11);
    ASSERT_TRUE(record.setAutoExposure(false));
    EXPECT_FALSE(record.autoExposure);
    EXPECT_EQ(cameraValue("ExposureMode"), 4);
    EXPECT_EQ(cameraValue("ExposureBias"), 7) << "the camera gets the neutral bias";
    EXPECT_EQ(record.exposureBias, 11) << "the record keeps the user's";

    world().injectFault(QStringLiteral("snicam.set.ExposureMode"));
    EXPECT_FALSE(record.setAutoExposure(true));
    // A refused mode change leaves the flag false, even though setExposureBias and the record's
    // other state were untouched.
    EXPECT_FALSE(record.autoExposure) << "the flag follows the mode only";
}

TEST_F(Ds3SettingsTest, ExposureTimeInMilliseconds)
{
    activateFirst();
    ASSERT_TRUE(theDriver->settings().setAutoExposure(true));
    // Both 0.5 ms and 2500 ms are refused and leave automatic exposure on. The test does not fix
    // where the accepted range begins or ends.
    for (double refused : {0.5, 2500.0}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(theDriver->setExpTime(theCamera, refused));
        EXPECT_TRUE(theDriver->settings().autoExposure) << "nothing changed";
    }
    EXPECT_TRUE(theDriver->setExpTime(theCamera, 1000.0));
    // A time in milliseconds is stored as 100 shutter units per millisecond: 1000 ms gives 100000,
    // and 30 ms later gives Exp 3000. Setting a time also switches the camera to mode 4 and clears
    // autoExposure.
    EXPECT_EQ(cameraValue("Shutter"), 100000);
    EXPECT_EQ(cameraValue("ExposureMode"), 4);
    EXPECT_FALSE(theDriver->settings().autoExposure);
    EXPECT_DOUBLE_EQ(theDriver->getExpTime(theCamera), 1000.0);
}

// The camera's element of the settings file: applied on activation, written on deactivation.
TEST_F(Ds3SettingsTest, SettingsFileAppliedOnActivationAndWrittenOnDeactivation)
{
    // Only the Data element under Model Name="U3_DS-Fi2" applies to this camera; the DSU2 Gain of
    // 99 is never used. WbBlue="x" is not a number, so neither white balance value is applied and
    // the camera keeps red 400.
    writeSettingsFile(R"(<ScCameras>
 <Nikon_Instruments>
  <Model Name="DSU2"><Data Gain="99"/></Model>
  <Model Name="U3_DS-Fi2"><Data Post="1" Exp="5000" AutoExp="0" ExpBias="9" Gain="40" WbRed="1500" WbBlue="x" Br="5" Sat="-5" Hue="3"/></Model>
 </Nikon_Instruments>
</ScCameras>
)");
    activateFirst();
    const Ds3Settings& record = theDriver->settings();
    EXPECT_EQ(record.postProcessing.load(), 1);
    EXPECT_EQ(cameraValue("Shutter"), 5000);
    EXPECT_EQ(cameraValue("ExposureBias"), 9) << "the bias reaches the camera with automatic exposure off";
    EXPECT_EQ(cameraValue("Gain"), 40);
    EXPECT_EQ(cameraValue("WhiteBalanceRed"), 400) << "white balance needs both numbers";
    EXPECT_EQ(cameraValue("Brightness"), 5);
    EXPECT_EQ(cameraValue("Saturation"), -5);
    EXPECT_EQ(cameraValue("Hue"), 3);

    ASSERT_TRUE(theDriver->settings().setGain(70));
    ASSERT_TRUE(theDriver->setExpTime(theCamera, 30.0));
    ASSERT_TRUE(theDriver->activateDevice(theCamera, false));
    const QString text = QString::fromUtf8(readSettingsFile());
    EXPECT_TRUE(text.contains(R"(<Model Name="DSU2">)")) << "the rest of the file stays";
    // The regex captures the whole attribute list of this camera's Data element, so each expected
    // pair is found whatever order the attributes are written in. WbBlue comes back as the
    // camera's 800, not the file's "x".
    const QRegularExpression data(R"(<Model Name="U3_DS-Fi2">\s*<Data ([^>]*)/>)");
    const QRegularExpressionMatch match = data.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    const QString attributes = match.captured(1);
    for (const char* expected : {"Gain=\"70\"", "Exp=\"3000\"", "WbRed=\"400\"", "WbBlue=\"800\"", "Post=\"1\"",
                                 "AutoExp=\"0\"", "ExpBias=\"9\"", "Br=\"5\""})
        EXPECT_TRUE(attributes.contains(QLatin1String(expected))) << expected << " in " << attributes.toStdString();
}

TEST_F(Ds3SettingsTest, WithoutASettingsFileTheCameraKeepsItsValues)
{
    LogCapture log;
    activateFirst();
    EXPECT_TRUE(log.contains("Cannot open 'ScCameras.ini' file in getInitialData()."));
    // Gain 10 is the simulated camera's own value, which no settings file changed.
    EXPECT_EQ(cameraValue("Gain"), 10);
    ASSERT_TRUE(theDriver->activateDevice(theCamera, false));
    EXPECT_TRUE(log.contains("Cannot open 'ScCameras.ini' file for reading in storeData()."));
    // storeData does not create the settings file when it cannot open it for reading.
    EXPECT_TRUE(readSettingsFile().isEmpty()) << "never created";
}
