/*
 * Checks the generated Ui_VnGuiAutomationData form on its own, with no devices and no panel logic:
 * a plain QWidget receives setupUi and widgets are looked up by object name. Three table-driven
 * tests fix the names and exact classes with their starting enable states, the numeric ranges and
 * start values along with a few widget flags, and the keyboard focus order. A renamed widget, a
 * changed class or a reordered focus chain in the form therefore fails here, ahead of the panel
 * code that finds widgets by these names.
 */
#include "QtwThumbWheel.h"
#include "ui_VnGuiAutomationData.h"

#include <QAbstractSpinBox>
#include <QGroupBox>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

namespace {

// widget is declared before form, so it already exists when the constructor body calls setupUi;
// after that, every pointer in form points at a child of widget.
struct FormTestPanel
{
    QWidget widget;
    Ui_VnGuiAutomationData form;
    FormTestPanel() { form.setupUi(&widget); }
};

// One row of the first test: an object name, the exact class name its meta-object must report, and
// whether the form itself leaves the widget enabled.
struct FormTestWidgetCase
{
    const char* name;
    const char* className;
    // Compared with the absence of Qt::WA_ForceDisabled, so a widget disabled only through an
    // unchecked parent group still counts as enabled.
    bool enabled;
};

// One row of the range test; the same three numbers are read from a slider or a spin box,
// whichever the widget turns out to be.
struct FormTestRangeCase
{
    const char* name;
    int minimum;
    int maximum;
    int value;
};

} // namespace

// The panel's parts find their widgets by these names and rely on what starts disabled.
TEST(VnGuiAutomationForm, WidgetsCarryTheirNamesKindsAndStartStates)
{
    FormTestPanel panel;
    const FormTestWidgetCase cases[] = {
        {"theTabs", "QTabWidget", true},
        {"theCbConfig", "QComboBox", true},
        {"thePbSaveConfig", "QPushButton", true},
        {"theCbCameras", "QComboBox", true},
        {"theCbRes", "QComboBox", true},
        {"theTbCrossbProp", "QToolButton", true},
        {"theTbFilterProp", "QToolButton", true},
        {"theTbOutputProp", "QToolButton", true},
        {"theCbStages", "QComboBox", true},
        {"theCbZAxis", "QComboBox", true},
        {"theCbFilters", "QComboBox", true},
        {"theCbShutters", "QComboBox", true},
        {"thePbCalibrate", "QPushButton", true},
        {"theTbPlay", "QToolButton", true},
        {"theTbPause", "QToolButton", false},
        {"theTbCaptureVideo", "QToolButton", false},
        {"thePlXYDummy", "QLabel", true},
        {"theSbY", "QSpinBox", false},
        {"theTwY", "QtwThumbWheel", false},
        {"theSlYSpeed", "QSlider", false},
        {"theTwX", "QtwThumbWheel", false},
        {"theSbX", "QSpinBox", false},
        {"theSlXSpeed", "QSlider", false},
        {"theSbZ", "QSpinBox", false},
        {"theTlZPos", "QLabel", true},
        {"thePlZDummy", "QLabel", true},
        {"theTwZ", "QtwThumbWheel", false},
        {"theSlZSpeed", "QSlider", false},
        {"theCbShutter", "QComboBox", false},
        {"theChbCloseShutter", "QCheckBox", true},
        {"theBgMouseCtrl", "QGroupBox", true},
        {"theSlZSensitivity", "QSlider", true},
        {"thePbStartFromCur", "QPushButton", true},
        {"theBgXY", "QGroupBox", true},
        {"theRbXYTopleft", "QRadioButton", true},
        {"theRbXYCenter", "QRadioButton", true},
        {"thePlXYDummy2", "QLabel", true},
        {"theSbRows", "QSpinBox", true},
        {"theSbCols", "QSpinBox", true},
        {"theBgZ", "QGroupBox", true},
        {"thePlZDummy2", "QLabel", true},
        {"theRbZTop", "QRadioButton", true},
        {"theRbZCenter", "QRadioButton", true},
        {"theSbZStep", "QSpinBox", true},
        {"theSbZSlices", "QSpinBox", true},
        {"theBgExp", "QGroupBox", false},
        {"theBgActiveShutter", "QGroupBox", false},
        {"theCbActiveShutter", "QComboBox", true},
        {"thePbAdvanced", "QPushButton", true},
        {"thePbRun", "QPushButton", true},
        {"thePbrScanProgress", "QProgressBar", true},
    };
    for (const FormTestWidgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // findChild searches recursively by default, so widgets nested in tab pages and group
        // boxes are found from the top widget.
        auto* w = panel.widget.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        // The exact class name is compared, so a subclass does not pass for its base, and the
        // QtwThumbWheel rows check that the form builds that class itself.
        EXPECT_STREQ(w->metaObject()->className(), c.className);
        // Widgets in an unchecked group are disabled through the group; the form's own setting is
        // what the device parts switch.
        EXPECT_EQ(!w->testAttribute(Qt::WA_ForceDisabled), c.enabled);
    }
    EXPECT_EQ(panel.widget.windowTitle(), QStringLiteral("Device Automation"));
    // The current page is identified by object name, while the tab titles below are read by
    // position, from 0 to 2.
    EXPECT_EQ(panel.form.theTabs->currentWidget()->objectName(), QStringLiteral("ManualTab"));
    EXPECT_EQ(panel.form.theTabs->tabText(0), QStringLiteral("Devices"));
    EXPECT_EQ(panel.form.theTabs->tabText(1), QStringLiteral("Manual Ctrl"));
    EXPECT_EQ(panel.form.theTabs->tabText(2), QStringLiteral("Scan"));
}

// Ranges the device parts start from before a device gives them its own; the Z box keeps the spin
// box's default maximum until a drive is chosen.
TEST(VnGuiAutomationForm, RangesAndValuesStartAsTheDevicePartsExpect)
{
    FormTestPanel panel;
    // The X and Y boxes span -1000000 to 1000000, the speed sliders run from -9 to 9 starting at
    // 0, and the scan counts start at their minimum of 1.
    const FormTestRangeCase cases[] = {
        {"theSbY", -1000000, 1000000, 0},
        {"theSbX", -1000000, 1000000, 0},
        {"theSbZ", -1000000, 99, 0},
        {"theTwX", 0, 99, 0},
        {"theTwY", 0, 99, 0},
        {"theTwZ", 0, 99, 0},
        {"theSlXSpeed", -9, 9, 0},
        {"theSlYSpeed", -9, 9, 0},
        {"theSlZSpeed", -9, 9, 0},
        {"theSlZSensitivity", 0, 10, 5},
        {"theSbRows", 1, 99, 1},
        {"theSbCols", 1, 99, 1},
        {"theSbZSlices", 1, 99, 1},
        {"theSbZStep", 10, 1000, 10},
    };
    for (const FormTestRangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* w = panel.widget.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(w, nullptr);
        // Sliders and any other QAbstractSlider are handled here; every other row must cast to
        // QSpinBox, or the ASSERT below stops that row.
        if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
            EXPECT_EQ(slider->minimum(), c.minimum);
            EXPECT_EQ(slider->maximum(), c.maximum);
            EXPECT_EQ(slider->value(), c.value);
        } else {
            auto* spin = qobject_cast<QSpinBox*>(w);
            ASSERT_NE(spin, nullptr);
            EXPECT_EQ(spin->minimum(), c.minimum);
            EXPECT_EQ(spin->maximum(), c.maximum);
            EXPECT_EQ(spin->value(), c.value);
        }
    }
    for (QtwThumbWheel* wheel : {panel.form.theTwX, panel.form.theTwY, panel.form.theTwZ}) {
        SCOPED_TRACE(wheel->objectName().toStdString());
        EXPECT_TRUE(wheel->wrapsAround());
        EXPECT_FALSE(wheel->isLimitedDrag());
        EXPECT_FALSE(wheel->mouseWheelRevert());
    }
    // With a page step of 0, clicks in the groove and Page Up/Down leave the X speed unchanged.
    EXPECT_EQ(panel.form.theSlXSpeed->pageStep(), 0);
    EXPECT_TRUE(panel.form.theSlYSpeed->invertedAppearance());
    EXPECT_TRUE(panel.form.theSlZSpeed->invertedAppearance());
    // Tristate lets the close-shutter box hold a third, partial state besides checked and
    // unchecked.
    EXPECT_TRUE(panel.form.theChbCloseShutter->isTristate());
    EXPECT_TRUE(panel.form.theTbPlay->isCheckable());
    EXPECT_FALSE(panel.form.theTbPlay->isChecked());
    EXPECT_TRUE(panel.form.theTbPause->isCheckable());
    // The XY and Z scan groups start checked, so their children are usable; the three groups below
    // start unchecked, which in Qt disables their children even where the first test found the
    // form leaving them enabled.
    for (QGroupBox* box : {panel.form.theBgXY, panel.form.theBgZ}) {
        EXPECT_TRUE(box->isCheckable());
        EXPECT_TRUE(box->isChecked());
    }
    for (QGroupBox* box : {panel.form.theBgExp, panel.form.theBgActiveShutter, panel.form.theBgMouseCtrl}) {
        EXPECT_TRUE(box->isCheckable());
        EXPECT_FALSE(box->isChecked());
    }
    // Suffix and prefix are part of the text shown in the spin box, not of its value.
    EXPECT_EQ(panel.form.theSbRows->suffix(), QStringLiteral(" row(s)"));
    EXPECT_EQ(panel.form.theSbZStep->prefix(), QStringLiteral("step "));
}

// Keyboard users walk the panel in this order.
TEST(VnGuiAutomationForm, TabOrderRunsThroughThePanel)
{
    FormTestPanel panel;
    // Only these names are checked; other widgets may sit anywhere in the focus chain between
    // them.
    const char* order[] = {"theTabs",
                           "theCbConfig",
                           "thePbSaveConfig",
                           "theCbCameras",
                           "theCbRes",
                           "theTbCrossbProp",
                           "theTbFilterProp",
                           "theTbOutputProp",
                           "theCbStages",
                           "theCbZAxis",
                           "theCbFilters",
                           "theCbShutters",
                           "thePbCalibrate",
                           "theTbPlay",
                           "theTbPause",
                           "theTbCaptureVideo",
                           "theSbY",
                           "theSbX",
                           "theTwX",
                           "theSbZ",
                           "theCbShutter",
                           "theChbCloseShutter",
                           "thePbStartFromCur",
                           "theSbRows",
                           "theSbCols",
                           "theRbZTop",
                           "theRbZCenter",
                           "theSbZStep",
                           "theSbZSlices",
                           "thePbRun"};
    QStringList expected;
    for (const char* name : order)
        expected << QString::fromLatin1(name);
    // The widgets of the order as the focus chain meets them, each once, starting at the first.
    QStringList met;
    // Qt's focus chain is circular, so the walk ends when it comes back to theTabs, and the null
    // check ends it if the chain breaks off.
    QWidget* w = panel.form.theTabs;
    do {
        if (expected.contains(w->objectName()) && !met.contains(w->objectName()))
            met << w->objectName();
        w = w->nextInFocusChain();
    } while (w && w != panel.form.theTabs);
    // Joined into strings so that a failure prints both orders in full, side by side.
    EXPECT_EQ(met.join(u' ').toStdString(), expected.join(u' ').toStdString());
}
