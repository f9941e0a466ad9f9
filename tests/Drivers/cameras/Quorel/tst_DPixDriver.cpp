// The driver without the director: resolution codes and what they set in the camera's format per
// model, the resolution lists, the stored settings' conversions, the code a reported format gives,
// and activation's edges.
#include "QuorelTestSupport.h"

#include "DPixModels.h"
#include "DPixSettings.h"
#include "DpcamSimulation.h"
#include "VnDPixDevice.h"

using namespace QuorelTest;

namespace {
// Adds nothing to DriverTest; it only gives these driver tests their own suite name.
class DPixDriver : public DriverTest
{
};
} // namespace

// Each case configures and activates a camera of one model, sets a code, then checks the driver's
// code and the format the simulated camera actually holds.
TEST_F(DPixDriver, SetResolutionSetsBinningAndAreaPerModel)
{
    struct Case
    {
        // Model number as the simulated camera reports it.
        int model;
        int code;
        // Expected binning, the same on both axes.
        int binning;
        // Sensor area before binning. With model 20880 and code 7, binning 2 over 2560 x 1920
        // gives 1280 x 960, which the list test names code 7.
        QSize area;
    };
    const Case cases[] = {
        {20880, 7, 2, {2560, 1920}}, {20880, 4, 4, {2560, 1920}}, {20880, 10, 1, {2592, 1936}},
        {1424, 6, 3, {2592, 1920}},  {1424, 9, 1, {2592, 1920}},  {1304, 6, 2, {2592, 1920}},
        {1304, 1, 1, {800, 600}},    {792, 3, 2, {2048, 1536}},   {792, 2, 1, {1280, 1024}},
        {12688, 5, 4, {2048, 1536}},
    };
    for (const Case& c : cases) {
        // All cases share one test, so the trace names the model and code of a failing case.
        SCOPED_TRACE(QStringLiteral("model %1 code %2").arg(c.model).arg(c.code).toStdString());
        configure(camera(c.model));
        activate();
        ASSERT_TRUE(theDriver->setResolution(theCamera, c.code));
        EXPECT_EQ(theDriver->getResolution(theCamera), c.code);
        DpcamFrameFormat format{};
        // Reads the format from the simulation, not the driver, so a driver that only stores the
        // code without setting the camera still fails.
        ASSERT_TRUE(DpcamSimulation::currentFormat(theCamera, format));
        EXPECT_EQ(format.binningX, c.binning);
        EXPECT_EQ(format.binningY, c.binning);
        EXPECT_EQ(QSize(format.width, format.height), c.area);
        // Ties the format to the frame the code promises, so binning and area cannot each pass
        // while the delivered frame size is wrong.
        EXPECT_EQ(DpcamSimulation::frameSize(quint32(c.model), format), DPixModels::codeSize(c.code))
            << "the camera delivers the code's frame";
        // The camera is closed before the next case configures a different model.
        theDriver->activateDevice(theCamera, false);
    }
}

TEST_F(DPixDriver, ResolutionListPerModel)
{
    struct Case
    {
        int model;
        // Maps each list name to its code. Only models 792 and 1304 offer ROI entries, and model
        // 1424 has just two entries.
        QMap<QString, int> list;
    };
    const Case cases[] = {
        {792, {{"2048x1536", 8}, {"1280x1024 ROI", 2}, {"1024x768", 3}, {"800x600 ROI", 1}}},
        {1304, {{"2592x1920", 9}, {"1280x1024 ROI", 2}, {"1296x960", 6}, {"800x600 ROI", 1}}},
        {1424, {{"2592x1920", 9}, {"1296x960", 6}}},
        {12688, {{"2048x1536", 8}, {"1024x768", 3}, {"512x384", 5}}},
        {20880, {{"2592x1936", 10}, {"1280x960", 7}, {"640x480", 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        configure(camera(c.model));
        theDriver->enumeratePhotoDevices();
        // Index 1 is the first connected camera.
        ASSERT_TRUE(theDriver->activateDevice(1, true));
        // True only for the first case, the only one where the driver has never been asked for a
        // list.
        if (&c == cases) {
            EXPECT_EQ(theDriver->getImageSize(1), QSize(-1, -1)) << "no size before the list was asked for";
        }
        EXPECT_EQ(theDriver->getResolutionTypes(1), c.list);
        // Listing sets the image size to the size of the model's activation code.
        EXPECT_EQ(theDriver->getImageSize(1), DPixModels::codeSize(DPixModels::activationCode(c.model)));
        theDriver->activateDevice(1, false);
    }
}

TEST_F(DPixDriver, ARefusedResolutionKeepsCodeAndFormat)
{
    activate();
    const DpcamFrameFormat before = theDriver->currentFormat();
    // The injected fault makes the camera refuse the new format. Code 8, held since activation,
    // and the old format must both survive the refusal.
    world().injectFault(QStringLiteral("dpcam.setformat"));
    EXPECT_FALSE(theDriver->setResolution(theCamera, 5));
    EXPECT_EQ(theDriver->getResolution(theCamera), 8);
    EXPECT_EQ(theDriver->currentFormat().binningX, before.binningX);
    EXPECT_EQ(theDriver->currentFormat().width, before.width);
}

TEST_F(DPixDriver, TheCodeOfAReportedFormat)
{
    struct Case
    {
        // The last field is the code expected for the reported format.
        int model, width, height, binning, code;
    };
    const Case cases[] = {
        {792, 2048, 1536, 1, 8},    {792, 2048, 1536, 2, 3},    {12688, 2048, 1536, 4, 5}, {792, 800, 600, 1, 1},
        {792, 1280, 1024, 1, 2},    {20880, 2560, 1920, 1, 10}, {20880, 2560, 1920, 2, 7}, {20880, 2560, 1920, 4, 4},
        {1304, 2592, 1920, 1, 9},   {1304, 2592, 1920, 2, 6},   {1424, 2592, 1920, 3, 6},  {1304, 2592, 1920, 3, 9},
        {20880, 2592, 1936, 1, 10}, {20880, 2592, 1936, 2, 7},  {20880, 2592, 1936, 4, 4}, {792, 1000, 1000, 1, 77},
    };
    // The same format can give different codes by model. 2592 x 1920 at binning 3 is 6 on model
    // 1424 but 9 on model 1304. A format no model knows, such as 1000 x 1000, returns the fallback
    // 77.
    for (const Case& c : cases)
        EXPECT_EQ(DPixModels::codeFromFormat(c.model, c.width, c.height, c.binning, 77), c.code)
            << c.model << " " << c.width << "x" << c.height << " binning " << c.binning;
}

// Needs no fixture: it tests only the settings conversions, with no driver or camera.
TEST(DPixStoredSettings, ValuesReadAndWritten)
{
    struct Case
    {
        const char* what;
        VnSettingsAttributes values;
        float exposure, gain, gamma;
        bool autoExposure;
    };
    const Case cases[] = {
        {"defaults of a bare element", DPixSettings::fileAttributes(), 10.0f, 2.0f, 1.0f, false},
        {"stored values",
         {{"Exp", "35.5"}, {"AutoExp", "7"}, {"Gain", "3"}, {"Gamma", "0.8"}},
         35.5f,
         3.0f,
         0.8f,
         true},
        {"what does not convert stays", {{"Exp", "fast"}, {"AutoExp", "yes"}, {"Gain", ""}}, 1.0f, 1.0f, 1.0f, false},
        {"no finite number stays", {{"Exp", "nan"}, {"Gain", "inf"}, {"Gamma", "-inf"}}, 1.0f, 1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DPixSettings settings;
        // Presetting 1.0 makes a value left unread show as 1.0 rather than as a default.
        settings.exposure = settings.gain = settings.gamma = 1.0f;
        settings.readAttributes(c.values);
        EXPECT_FLOAT_EQ(settings.exposure, c.exposure);
        EXPECT_FLOAT_EQ(settings.gain, c.gain);
        EXPECT_FLOAT_EQ(settings.gamma, c.gamma);
        // The case "AutoExp" "7" expects true, so any nonzero number counts as on.
        EXPECT_EQ(settings.autoExposure, c.autoExposure);
    }
    DPixSettings settings;
    settings.autoExposure = true;
    settings.exposure = 10.0f;
    settings.saturation = 1.0f / 3.0f;
    const VnSettingsAttributes written = settings.toAttributes();
    // Every key is written, including unchanged defaults. Exposure 10 is written without decimals,
    // and 1/3 is written to six significant digits.
    const VnSettingsAttributes expected = {{"Exp", "10"},    {"AutoExp", "1"}, {"Gain", "2"},  {"RGain", "2.5"},
                                           {"GGain", "2.5"}, {"BGain", "2.5"}, {"Gamma", "1"}, {"Sat", "0.333333"}};
    EXPECT_EQ(written, expected);
}

TEST_F(DPixDriver, ActivationEdges)
{
    configure(R"([{"name": "A", "properties": {"model": 12688}}, {"name": "B", "properties": {"model": 792}}])");
    theDriver->enumeratePhotoDevices();
    // An index past the connected cameras is refused before any camera opens.
    EXPECT_FALSE(theDriver->activateDevice(5, true)) << "beyond the cameras connected";
    EXPECT_EQ(DpcamSimulation::openCameras(), 0);

    writeSettingsFile("<ScCameras/>");
    ASSERT_TRUE(theDriver->activateDevice(1, true));
    // Activating camera 2 while camera 1 is active must close camera 1 and store its settings.
    ASSERT_TRUE(theDriver->activateDevice(2, true));
    EXPECT_EQ(DpcamSimulation::openCameras(), 1) << "the first camera was closed, not orphaned";
    EXPECT_EQ(theDriver->getActiveIndex(), 2);
    EXPECT_TRUE(readSettingsFile().contains("Invenio 3SII")) << "the first camera's settings were kept";

    ASSERT_TRUE(theDriver->activateDevice(2, false));
    writeSettingsFile("<ScCameras/>");
    // Deactivating a camera that is not open still returns true.
    EXPECT_TRUE(theDriver->activateDevice(1, false));
    EXPECT_EQ(readSettingsFile(), "<ScCameras/>") << "a camera that is not open has no settings to store";
}

TEST_F(DPixDriver, DebugLinesOfEnumerationAndActivation)
{
    LogCapture log;
    theDriver->setDebugMessages(true);
    configure("[]");
    const QMap<QString, int> devices = theDriver->enumeratePhotoDevices();
    // With no cameras connected, enumeration still lists the test device at index 0.
    EXPECT_EQ(devices, (QMap<QString, int>{{"Invenio test", 0}}));
    EXPECT_TRUE(log.contains(QStringLiteral("0 Deltapix cameras found.")));

    configure(camera(20880));
    theDriver->enumeratePhotoDevices();
    EXPECT_TRUE(log.contains(QStringLiteral("Found camera 1, id - 20880")));
    ASSERT_TRUE(theDriver->activateDevice(1, true));
    // Activation logs the fields of the camera's format when debug messages are on.
    EXPECT_TRUE(log.contains(QStringLiteral("format.width: 2592")));
    EXPECT_TRUE(log.contains(QStringLiteral("format.flagsY: 0")));
    theDriver->setDebugMessages(false);
}
