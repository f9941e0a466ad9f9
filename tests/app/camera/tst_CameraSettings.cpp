// The camera panel's device settings: mode lists, resolution, zoom, battery and property dialogs.
#include "CameraPanelSupport.h"

#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QGraphicsSimpleTextItem>
#include <QTest>

#include <algorithm>

using namespace CameraTest;

namespace {

using CameraSettings = PanelTest;
using Modes = VnTestCameraSetup::Modes;

// Both resolution boxes list the entries in reverse order. They add a dash when the current code
// is -1. A code of no entry, like flash code 7, gives no dash and selects nothing. When two
// entries share a code, the later one is shown. A setting with no entries set up here, such as
// ISO, still lists 100.
TEST_F(CameraSettings, ListsShowWhatTheDeviceUses)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    setup(kStillIndex, [](VnTestCameraSetup& s) {
        // Each Modes value is built as: entries of name and code, the current code, a map of
        // adjusted codes, then the flag that the "device ignores" case sets.
        s.resolution = Modes{{{"640 x 480", 1}, {"1280 x 960", 2}}, -1, {}, false};
        s.flash = Modes{{{"Auto", 0}, {"Off", 1}, {"On", 2}}, 7, {}, false};
        s.focus = Modes{{{"Macro", 3}, {"Normal", 3}}, 3, {}, false};
        s.quality = Modes{{{"Fine", 1}, {"Normal", 2}}, 2, {}, false};
    });
    select(kStill);

    for (QComboBox* box : {panel.theCbResolution, panel.theCbVideoRes}) {
        EXPECT_EQ(itemsOf(box), (QStringList{"1280 x 960", "640 x 480", "-"}));
        EXPECT_EQ(box->currentText(), "-") << "no current value";
    }
    EXPECT_EQ(itemsOf(panel.theCbFlashMode), (QStringList{"Auto", "Off", "On"}));
    EXPECT_EQ(panel.theCbFlashMode->currentIndex(), -1) << "a value of no entry selects nothing";
    EXPECT_EQ(panel.theCbFocusMode->currentText(), "Normal") << "the last entry of a code";
    EXPECT_EQ(itemsOf(panel.theCbISO), QStringList{"100"});
    EXPECT_EQ(panel.theCbISO->currentText(), "100");
    EXPECT_EQ(panel.theCbQuality->currentText(), "Normal");

    camera()->takeCalls();
    // Choosing an entry sends the code of that entry, 1 for "640 x 480". The dash stays in both
    // lists even once a real value is current.
    choose(panel.theCbResolution, "640 x 480");
    EXPECT_EQ(camera()->takeCalls(), QStringList{"setResolution 0 1"});
    for (QComboBox* box : {panel.theCbResolution, panel.theCbVideoRes}) {
        EXPECT_EQ(box->currentText(), "640 x 480");
        EXPECT_EQ(itemsOf(box), (QStringList{"1280 x 960", "640 x 480", "-"})) << "the dash stays";
    }
}

// After a choice, the boxes show what the device reports back, not what was picked. An ignored
// flash stays Auto. Flash 2 adjusted to 0 shows Auto. The dash sends nothing. Quality 2 pulls
// resolution 1 and resolution 1 pulls quality 2. Resolution 1 adjusted to 9, which has no entry,
// shows the dash on both resolution boxes.
TEST_F(CameraSettings, ListsShowTheValueTheDeviceReallyTook)
{
    const Modes resolutions{{{"640 x 480", 1}, {"1280 x 960", 2}}, 2, {}, false};
    const Modes qualities{{{"Fine", 1}, {"Basic", 2}}, 1, {}, false};
    const struct Case
    {
        const char* what;
        std::function<void(VnTestCameraSetup&)> setup;
        // The box is a pointer to member, so one table can drive any of the panel's combo boxes.
        QComboBox* SfGuiDeviceControler::*box;
        QString chosen;
        QStringList calls;
        // An empty flash text means the flash box is not checked for that case.
        QString flash, resolution, quality; // shown afterwards
    } cases[] = {
        {"a flash mode the device ignores",
         [](VnTestCameraSetup& s) {
             s.flash = Modes{{{"Auto", 0}, {"Off", 1}}, 0, {}, true};
         },
         &SfGuiDeviceControler::theCbFlashMode,
         "Off",
         {"setFlashMode 0 1"},
         "Auto",
         "1280 x 960",
         "Fine"},
        {"a flash mode the device adjusts",
         [](VnTestCameraSetup& s) {
             s.flash = Modes{{{"Auto", 0}, {"Off", 1}, {"On", 2}}, 1, {{2, 0}}, false};
         },
         &SfGuiDeviceControler::theCbFlashMode,
         "On",
         {"setFlashMode 0 2"},
         "Auto",
         "1280 x 960",
         "Fine"},
        {"the dash sends nothing",
         [](VnTestCameraSetup& s) {
             s.flash = Modes{{{"Auto", 0}}, -1, {}, false};
         },
         &SfGuiDeviceControler::theCbFlashMode,
         "-",
         {},
         "-",
         "1280 x 960",
         "Fine"},
        {"a quality that brings its resolution",
         [](VnTestCameraSetup& s) {
             s.resolutionByQuality = {{2, 1}};
         },
         &SfGuiDeviceControler::theCbQuality,
         "Basic",
         {"setQualityMode 0 2"},
         "",
         "640 x 480",
         "Basic"},
        {"a resolution that brings its quality",
         [](VnTestCameraSetup& s) {
             s.qualityByResolution = {{1, 2}};
         },
         &SfGuiDeviceControler::theCbResolution,
         "640 x 480",
         {"setResolution 0 1"},
         "",
         "640 x 480",
         "Basic"},
        {"a resolution the device turns into one of no entry",
         [](VnTestCameraSetup& s) {
             s.resolution.adjusted = {{1, 9}};
         },
         &SfGuiDeviceControler::theCbResolution,
         "640 x 480",
         {"setResolution 0 1"},
         "",
         "-",
         "Fine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makePanel();
        SfGuiDeviceControler& panel = *thePanel;
        setup(kStillIndex, [&](VnTestCameraSetup& s) {
            // The shared start is resolution code 2 ("1280 x 960") and quality code 1 ("Fine").
            // The case's own setup runs afterwards, so it can replace either.
            s.resolution = resolutions;
            s.quality = qualities;
            c.setup(s);
        });
        select(kStill);
        camera()->takeCalls();
        choose(panel.*c.box, c.chosen);
        EXPECT_EQ(camera()->takeCalls(), c.calls);
        if (!c.flash.isEmpty()) {
            EXPECT_EQ(panel.theCbFlashMode->currentText(), c.flash);
        }
        EXPECT_EQ(panel.theCbResolution->currentText(), c.resolution);
        EXPECT_EQ(panel.theCbVideoRes->currentText(), c.resolution);
        EXPECT_EQ(panel.theCbQuality->currentText(), c.quality);
        thePanel.reset();
    }
}

// Changing the resolution during live view switches live view off, sets the resolution and
// switches live view on again, in that order. The old-size frame still posted plays without an
// announcement. Only the first 4 x 2 frame announces the change from 5 x 3.
TEST_F(CameraSettings, ALiveResolutionChangeRestartsLiveViewAndIsAnnouncedByTheFirstFrameOfTheNewSize)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    setup(kVideoIndex, [](VnTestCameraSetup& s) {
        s.resolution = Modes{{{"5 x 3", 0}, {"4 x 2", 1}}, 0, {}, false};
        s.sizeByResolution = {{0, QSize(5, 3)}, {1, QSize(4, 2)}};
    });
    select(kVideo);
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    pump(1);
    KernelFixtures::SignalRecorder recorder(VnSFSignalCenter::getInstance());
    ASSERT_EQ(camera()->pumpFrames(1), 1); // a frame of the old size still on its way
    camera()->takeCalls();

    // Both the video and still resolution boxes follow the choice.
    choose(panel.theCbVideoRes, "4 x 2");
    EXPECT_EQ(camera()->takeCalls(), (QStringList{"setLiveVideo 1 off", "setResolution 1 1", "setLiveVideo 1 on"}));
    EXPECT_EQ(panel.theCbResolution->currentText(), "4 x 2");
    deliver();
    pump(1);
    pump(1);
    QStringList live;
    // Here the filter also keeps signalFrameReadyStop. The restart's own stop would therefore show
    // up in the list if one were emitted; the expected list has none.
    for (const QString& name : recorder.takeNames()) {
        if (name.startsWith("signalCurrentResChangedByCamera") || name.startsWith("signalFrameReady"))
            live << name;
    }
    EXPECT_EQ(live, (QStringList{"signalFrameReadyPlayout(0)", "signalCurrentResChangedByCamera(5x3,4x2)",
                                 "signalFrameReadyPlayout(0)", "signalFrameReadyPlayout(0)"}));

    // The image shown before live view was kept through the restart.
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    EXPECT_TRUE(isStartImage(VnSFKernelData::getInstance()->getImage()));
}

// After the output dialog the video list is rebuilt from the device. Resolution 1 shows "4 x 2".
// Code -1 adds the dash and shows it. The still page's box keeps "5 x 3" in both cases.
TEST_F(CameraSettings, TheOutputDialogMayChangeTheResolution)
{
    const struct Case
    {
        int after;
        QStringList videoItems;
        QString shown;
    } cases[] = {{1, {"4 x 2", "5 x 3"}, "4 x 2"}, {-1, {"4 x 2", "5 x 3", "-"}, "-"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        makePanel();
        SfGuiDeviceControler& panel = *thePanel;
        setup(kVideoIndex, [&](VnTestCameraSetup& s) {
            s.resolution = Modes{{{"5 x 3", 0}, {"4 x 2", 1}}, 0, {}, false};
            s.dialogs = 4;
            s.outputDialogResolution = c.after;
        });
        select(kVideo);
        QTest::mouseClick(panel.thePbOutputProp, Qt::LeftButton);
        // No refusal is shown, because dialog bit 4 is set.
        EXPECT_TRUE(asked().theAsked.isEmpty());
        EXPECT_EQ(itemsOf(panel.theCbVideoRes), c.videoItems);
        EXPECT_EQ(panel.theCbVideoRes->currentText(), c.shown);
        EXPECT_EQ(panel.theCbResolution->currentText(), "5 x 3") << "the still page's list is left";
        thePanel.reset();
    }
}

// Each dialog button asks the device whether or not the dialog's bit is set. With the bit clear,
// the refusal is recorded as a title and a text joined by "|". With the bit set, nothing is
// recorded.
TEST_F(CameraSettings, PropertyDialogsTheDeviceDoesNotHave)
{
    const struct Case
    {
        QPushButton* SfGuiDeviceControler::*button;
        int bit;
        QString call;
        QString refusal;
    } cases[] = {
        {&SfGuiDeviceControler::thePbCrossbProp, 1, "inputDialog 1",
         "Input settings failed|The device does not provide input settings."},
        {&SfGuiDeviceControler::thePbFilterProp, 2, "filterDialog 1",
         "Filter settings failed|The device does not provide filter settings."},
        {&SfGuiDeviceControler::thePbOutputProp, 4, "outputDialog 1",
         "Output settings failed|The device does not provide output settings."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call.toStdString());
        for (bool present : {false, true}) {
            makePanel();
            setup(kVideoIndex, [&](VnTestCameraSetup& s) { s.dialogs = present ? c.bit : 0; });
            select(kVideo);
            asked().theAsked.clear();
            camera()->takeCalls();
            QTest::mouseClick(thePanel.get()->*c.button, Qt::LeftButton);
            EXPECT_EQ(camera()->takeCalls(), QStringList{c.call});
            EXPECT_EQ(asked().theAsked, present ? QStringList() : QStringList{c.refusal});
            thePanel.reset();
        }
    }
}

// The slider always starts at 10 and ends at the range. A range of 110 gets ticks every 10, and a
// range of 15 gets none. A zoom of -1 puts the slider at its minimum of 10.
TEST_F(CameraSettings, ZoomRangeAndTicks)
{
    const struct Case
    {
        int range, zoom;
        int maximum, tick, value;
    } cases[] = {{110, 25, 110, 10, 25}, {15, 12, 15, 0, 12}, {110, -1, 110, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        makePanel();
        setup(kStillIndex, [&](VnTestCameraSetup& s) {
            s.possibilities = 0x01 | 0x20;
            s.zoomRange = c.range;
            s.zoom = c.zoom;
            s.zoomStep = 1;
        });
        select(kStill);
        QSlider* slider = thePanel->theSlZoom;
        EXPECT_TRUE(slider->isEnabled());
        EXPECT_EQ(slider->minimum(), 10);
        EXPECT_EQ(slider->maximum(), c.maximum);
        EXPECT_EQ(slider->tickInterval(), c.tick);
        EXPECT_EQ(slider->value(), c.value);
        // Setting the slider from the device must not send that value back as a zoom request, even
        // after a long wait.
        theClock->advance(1000);
        EXPECT_TRUE(camera()->takeCalls().filter("setZoom").isEmpty()) << "showing the zoom is no request";
        thePanel.reset();
    }
}

// While the slider is held down, a shadow and a text show the zoom, value / 10, so 25 reads x2.5.
// The shadow is drawn one pixel up and left of the text and beneath it.
TEST_F(CameraSettings, OnlyTheZoomTheSliderRestsOnReachesTheCamera)
{
    makePanel();
    setup(kStillIndex, [](VnTestCameraSetup& s) {
        s.possibilities = 0x01 | 0x20;
        s.zoomRange = 110;
        s.zoom = 25;
        s.zoomStep = 10; // the camera zooms in steps of x1.0
    });
    select(kStill);
    QSlider* slider = thePanel->theSlZoom;
    camera()->takeCalls();

    slider->setSliderDown(true);
    QGraphicsSimpleTextItem* shadow = thePanel->zoomText(0);
    QGraphicsSimpleTextItem* text = thePanel->zoomText(1);
    ASSERT_TRUE(shadow && text);
    EXPECT_EQ(shadow->text(), "Zoom: x2.5");
    EXPECT_EQ(text->text(), "Zoom: x2.5");
    EXPECT_EQ(shadow->pos(), QPointF(5, 220));
    EXPECT_EQ(text->pos(), QPointF(6, 221));
    EXPECT_LT(shadow->zValue(), text->zValue());
    EXPECT_EQ(shadow->brush().color(), QColor(Qt::black));
    EXPECT_EQ(text->brush().color(), QColor("white"));

    // Only the value the slider stays on for 300 ms is sent. The earlier values each stayed 100
    // ms, and 67 is sent only at the 300th ms.
    for (int value : {30, 40, 50}) {
        slider->setValue(value);
        theClock->advance(100);
    }
    slider->setValue(67);
    theClock->advance(299);
    EXPECT_TRUE(camera()->takeCalls().isEmpty());
    theClock->advance(1);
    EXPECT_EQ(camera()->takeCalls(), QStringList{"setZoom 0 67"});
    // With steps of 10 the camera takes 60 for 67, and the text shows x6.
    EXPECT_EQ(text->text(), "Zoom: x6") << "what the camera took";

    // Releasing the slider removes both texts from the canvas.
    slider->setSliderDown(false);
    EXPECT_EQ(thePanel->zoomText(0), nullptr);
    EXPECT_EQ(thePanel->zoomText(1), nullptr);
    const QList<QGraphicsItem*> items = thePanel->previewCanvas()->items();
    EXPECT_TRUE(std::none_of(items.begin(), items.end(),
                             [](QGraphicsItem* anItem) { return anItem->type() == QGraphicsSimpleTextItem::Type; }));
}

// The level is read on selection and then every 20000 ms. A level of 25 or below is red, and 26 is
// green. A level of -1 disables the bar and leaves its value untouched.
TEST_F(CameraSettings, BatteryLevelIsPolledAndColoured)
{
    const struct Case
    {
        int level;
        bool enabled;
        const char* highlight;
    } cases[] = {{25, true, "red"}, {26, true, "green"}, {-1, false, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        makePanel();
        setup(kStillIndex, [](VnTestCameraSetup& s) {
            s.possibilities = 0x01 | 0x08;
            s.battery = 80;
        });
        select(kStill);
        QProgressBar* bar = thePanel->thePrBBattery;
        EXPECT_TRUE(bar->isEnabled());
        EXPECT_EQ(bar->value(), 80) << "read at once";

        setup(kStillIndex, [&](VnTestCameraSetup& s) { s.battery = c.level; });
        theClock->advance(19999);
        EXPECT_EQ(bar->value(), 80);
        theClock->advance(1);
        EXPECT_EQ(bar->isEnabled(), c.enabled);
        if (c.highlight) {
            EXPECT_EQ(bar->value(), c.level);
            EXPECT_EQ(bar->palette().color(QPalette::Active, QPalette::Highlight), QColor(c.highlight));
        }
        // Polling goes on.
        setup(kStillIndex, [](VnTestCameraSetup& s) { s.battery = 50; });
        theClock->advance(20000);
        EXPECT_EQ(bar->value(), 50);

        // A device without a battery stops it.
        select(kVideo);
        EXPECT_FALSE(bar->isEnabled());
        setup(kStillIndex, [](VnTestCameraSetup& s) { s.battery = 10; });
        theClock->advance(40000);
        EXPECT_EQ(bar->value(), 50);
        thePanel.reset();
    }
}

} // namespace
