// The controls of Sievra's filters and their round trips with the kernel objects.
#include "SfFilterManipDegauss.h"
#include "SfGuiAdaptTreshold.h"
#include "SfGuiBlur.h"
#include "SfGuiChannelSep.h"
#include "SfGuiDegauss.h"
#include "SfGuiDilate.h"
#include "SfGuiDistance.h"
#include "SfGuiImageFilter.h"
#include "SfGuiOpen.h"
#include "SievraTestSupport.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QTest>

#include <climits>
#include <functional>

using namespace SievraTest;

namespace {

// Drives each filter's panel in the tool box and checks both directions. A control change must
// write the filter's kernel object through exactly one undoable change command. A kernel change,
// undo or redo must show in the controls without pushing more commands. The fixture adds filters
// with addFilter, reaches a panel through controls or the manipulator's filter GUI, and reads
// stored parameters with value and object. shown turns a panel into one comparable line of text.
// Every check counts undo-stack entries before and after. Animation, slider dragging and the
// deconvolution manipulator's writing of its controls are checked separately.
class SievraPanels : public SievraFixture
{
protected:
    void SetUp() override
    {
        SievraFixture::SetUp();
        // Panels live as pages of the tool box, so it is sized and shown after the fixture's own
        // set-up, before any test clicks or reads a control.
        toolBox()->resize(300, 600);
        toolBox()->show();
    }

    // What the controls of a filter show, as one line.
    QString shown(int aType, int anIndex)
    {
        // Each case builds its text only from widget states, never from the kernel object, so a
        // panel that disagrees with a stored value fails the tests' string comparisons.
        switch (aType) {
        case ChannelSeparationFilterType: {
            auto* c = controls<SfGuiChannelSep>(aType, anIndex);
            QString text;
            // The texts of the checked channel buttons are joined, so a fresh filter with only
            // lightness checked gives "L". " inverted" is appended when the separate Invert box is
            // set, as in "B inverted".
            for (QAbstractButton* b :
                 {static_cast<QAbstractButton*>(c->theRBRed), static_cast<QAbstractButton*>(c->theRBGreen),
                  static_cast<QAbstractButton*>(c->theRBBlue), static_cast<QAbstractButton*>(c->theRBHue),
                  static_cast<QAbstractButton*>(c->theRBLightness),
                  static_cast<QAbstractButton*>(c->theRBSaturation)}) {
                if (b->isChecked())
                    text += b->text();
            }
            return text + (c->theChBInvert->isChecked() ? " inverted" : "");
        }
        case BlurFilterType: {
            auto* c = controls<SfGuiBlur>(aType, anIndex);
            // Slider value, then " enhanced" if the maximum-filter box is checked: blur 9 with the
            // box set gives "9 enhanced".
            return QString::number(c->theSlBlur->value()) + (c->theChbMaxFilter->isChecked() ? " enhanced" : "");
        }
        case AdaptiveThresholdFilterType: {
            auto* c = controls<SfGuiAdaptTreshold>(aType, anIndex);
            // These are slider positions, not parameter values, so a fresh filter reads "5 128"
            // even though its stored Size is 5 and its Min is 12.8.
            return QStringLiteral("%1 %2").arg(c->theSlSize->value()).arg(c->theSlMin->value());
        }
        case DilateErodeFilterType:
            return QString::number(controls<SfGuiDilate>(aType, anIndex)->theSlDilate->value());
        case DeconvolutionFilterType: {
            auto* c = controls<SfGuiDegauss>(aType, anIndex);
            // Each method adds its name only when checked and the amount follows after a space, so
            // FFT checked with amount 12 gives "FFT 12" and the defaults give "LR 2".
            return QStringLiteral("%1%2 %3")
                .arg(c->theRBMethodFFT->isChecked() ? "FFT" : "")
                .arg(c->theRBMethodLR->isChecked() ? "LR" : "")
                .arg(c->theSlThresh->value());
        }
        case ObjectSeparationFilterType: {
            auto* c = controls<SfGuiDistance>(aType, anIndex);
            // Same pattern as deconvolution: clicking borders on a fresh filter gives "Borders
            // 10".
            return QStringLiteral("%1%2 %3")
                .arg(c->theRbFilled->isChecked() ? "Filled" : "")
                .arg(c->theRbBorders->isChecked() ? "Borders" : "")
                .arg(c->theSlDetails->value());
        }
        default:
            // Every type not listed above, OpenCloseFilterType among them, is read as the
            // open/close slider.
            return QString::number(controls<SfGuiOpen>(aType, anIndex)->theSlOpen->value());
        }
    }

    // A simulated left click emits the button's clicked signal, which setChecked would not, so the
    // panel reacts as it would to a user.
    static void click(QAbstractButton* aButton) { QTest::mouseClick(aButton, Qt::LeftButton); }
};

// Returns the top of the undo stack as a change command. It is null when the stack is empty or the
// top command is of another kind; the tests assert against that null.
const CmdChangeObject* lastChange()
{
    QUndoStack* stack = undoStack();
    return stack->count() ? dynamic_cast<const CmdChangeObject*>(stack->command(stack->count() - 1)) : nullptr;
}

} // namespace

// For each type, a newly added filter's panel must show the filter's defaults, and adding the
// filter must be the only new undo entry. The current tool-box page must be titled with the short
// name and the index, so Blur at index 2 gives "Blur (2)".
TEST_F(SievraPanels, NewPanelsShowTheDefaults)
{
    const struct Case
    {
        int type;
        const char* shown;
    } cases[] = {
        {ChannelSeparationFilterType, "L"},
        {BlurFilterType, "1"},
        // "Size" 5 lies below the slider's range (11 and up): the slider stays at its minimum.
        {AdaptiveThresholdFilterType, "5 128"},
        {DilateErodeFilterType, "0"},
        {OpenCloseFilterType, "0"},
        {DeconvolutionFilterType, "LR 2"},
        // The form's slider stands at 30; the filter's 10 replaces it.
        {ObjectSeparationFilterType, "Filled 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int before = undoStack()->count();
        const int index = addFilter(c.type);
        EXPECT_EQ(shown(c.type, index), c.shown);
        // Showing the defaults added nothing to the one insertion step.
        EXPECT_EQ(undoStack()->count(), before + 1);
        EXPECT_EQ(toolBox()->itemText(toolBox()->currentIndex()),
                  QStringLiteral("%1 (%2)").arg(manipulator(c.type)->getFilterName(index)).arg(index));
    }
}

// Each case acts on a fresh filter's panel, so parameters the action does not touch read as their
// defaults. The action must push exactly one change command whose merge flag matches the case.
// Every listed parameter must hold both the expected value and the expected variant type, for
// example Min as the double 25.5 from slider position 255.
TEST_F(SievraPanels, AControlChangeIsOneChangeCommand)
{
    const struct Case
    {
        const char* name;
        int type;
        std::function<void(QWidget*)> act;
        QList<QPair<const char*, QVariant>> values; // every value afterwards
        // Whether the pushed change may merge with the next one: false for the channel-separation
        // buttons and box, true for every other case here.
        bool merge;
    } cases[] = {
        {"red",
         ChannelSeparationFilterType,
         [](QWidget* w) { click(qobject_cast<SfGuiChannelSep*>(w)->theRBRed); },
         {{"Channel", 1}, {"Invert", false}},
         false},
        {"saturation",
         ChannelSeparationFilterType,
         [](QWidget* w) { click(qobject_cast<SfGuiChannelSep*>(w)->theRBSaturation); },
         {{"Channel", 6}, {"Invert", false}},
         false},
        {"hue",
         ChannelSeparationFilterType,
         [](QWidget* w) { click(qobject_cast<SfGuiChannelSep*>(w)->theRBHue); },
         {{"Channel", 4}, {"Invert", false}},
         false},
        // "Invert" belongs to no group: the channel stays checked.
        {"invert",
         ChannelSeparationFilterType,
         [](QWidget* w) { click(qobject_cast<SfGuiChannelSep*>(w)->theChBInvert); },
         {{"Channel", 5}, {"Invert", true}},
         false},
        {"blur",
         BlurFilterType,
         [](QWidget* w) { qobject_cast<SfGuiBlur*>(w)->theSlBlur->setValue(7); },
         {{"Blur", 7}, {"Enhance", false}},
         true},
        {"enhance",
         BlurFilterType,
         [](QWidget* w) { click(qobject_cast<SfGuiBlur*>(w)->theChbMaxFilter); },
         {{"Blur", 1}, {"Enhance", true}},
         true},
        // Both sliders are written whichever moved: the first change also turns "Size" 5 into 11.
        {"min",
         AdaptiveThresholdFilterType,
         [](QWidget* w) { qobject_cast<SfGuiAdaptTreshold*>(w)->theSlMin->setValue(255); },
         {{"Size", 11}, {"Min", 25.5}},
         true},
        {"size",
         AdaptiveThresholdFilterType,
         [](QWidget* w) { qobject_cast<SfGuiAdaptTreshold*>(w)->theSlSize->setValue(50); },
         {{"Size", 101}, {"Min", 12.8}},
         true},
        {"dilate",
         DilateErodeFilterType,
         [](QWidget* w) { qobject_cast<SfGuiDilate*>(w)->theSlDilate->setValue(-4); },
         {{"Dilate", -4}},
         true},
        {"open",
         OpenCloseFilterType,
         [](QWidget* w) { qobject_cast<SfGuiOpen*>(w)->theSlOpen->setValue(13); },
         {{"Dilate", 13}},
         true},
        // The method travels with the amount, whichever changed.
        {"FFT",
         DeconvolutionFilterType,
         [](QWidget* w) { click(qobject_cast<SfGuiDegauss*>(w)->theRBMethodFFT); },
         {{"Threshold", 2}, {"Method", 0}},
         true},
        {"amount",
         DeconvolutionFilterType,
         [](QWidget* w) { qobject_cast<SfGuiDegauss*>(w)->theSlThresh->setValue(11); },
         {{"Threshold", 11}, {"Method", 1}},
         true},
        {"borders",
         ObjectSeparationFilterType,
         [](QWidget* w) { click(qobject_cast<SfGuiDistance*>(w)->theRbBorders); },
         {{"Type", 1}, {"Det", 10}},
         true},
        {"details",
         ObjectSeparationFilterType,
         [](QWidget* w) { qobject_cast<SfGuiDistance*>(w)->theSlDetails->setValue(40); },
         {{"Type", 0}, {"Det", 40}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = addFilter(c.type);
        const int before = undoStack()->count();
        // The action gets the panel's controls widget and casts it to that filter's panel type
        // itself.
        c.act(manipulator(c.type)->getFilterGui(index)->getControlsWidget());
        ASSERT_EQ(undoStack()->count(), before + 1);
        const CmdChangeObject* change = lastChange();
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(change->getCanMerge(), c.merge);
        for (const auto& [name, expected] : c.values) {
            SCOPED_TRACE(name);
            const QVariant stored = value(c.type, index, name);
            // The type is compared first, so an int stored where a double is declared, or the
            // reverse, fails even when the two values compare equal.
            EXPECT_EQ(stored.typeId(), expected.typeId());
            EXPECT_EQ(stored, expected);
        }
        // Not animated: the change is the value for every frame.
        EXPECT_TRUE(object(c.type, index)->getKeyframedFrames().isEmpty());
    }
}

// With animation switched on and the frame moved to 7, a slider change must create a keyframe at
// frame 7 only, leaving the default keyframes at blur 1.
TEST_F(SievraPanels, AnAnimatedFilterChangesAtTheCurrentFrame)
{
    const int index = addFilter(BlurFilterType);
    undoStack()->push(new CmdSwitchAnimation(BlurFilterType, index, true));
    // The frame change is redone directly rather than pushed, so it leaves no entry on the undo
    // stack.
    CmdChangeFrame(7).redo();
    controls<SfGuiBlur>(BlurFilterType, index)->theSlBlur->setValue(5);
    const VnKernelObjectData* data = object(BlurFilterType, index);
    EXPECT_EQ(data->getKeyframedFrames(), QList<qint64>{7});
    EXPECT_EQ(data->getKeyframesAt(7)[Sievra::BlurSize].getValue(), 5);
    // The value before the animation stays the default.
    EXPECT_EQ(data->getDefaultKeyframes()[Sievra::BlurSize].getValue(), 1);
}

// One filter per type is reused through indexes, so the cases build on each other: after Channel 3
// shows "B", codes 0 and 9 must leave "B". Each setValue must add exactly one undo entry, so
// updating the panel must push none of its own.
TEST_F(SievraPanels, KernelChangesAreShownWithoutCommands)
{
    const struct Case
    {
        int type;
        const char* name;
        QVariant value;
        const char* shown;
    } cases[] = {
        {ChannelSeparationFilterType, "Channel", 3, "B"},
        // Codes without a button leave the buttons as they are.
        {ChannelSeparationFilterType, "Channel", 0, "B"},
        {ChannelSeparationFilterType, "Channel", 9, "B"},
        {ChannelSeparationFilterType, "Invert", true, "B inverted"},
        {BlurFilterType, "Blur", 9, "9"},
        {BlurFilterType, "Enhance", true, "9 enhanced"},
        // Size: (value - 1) / 2 truncated; Min: tenths truncated.
        {AdaptiveThresholdFilterType, "Size", 22, "10 128"},
        {AdaptiveThresholdFilterType, "Min", 0.19, "10 1"},
        {AdaptiveThresholdFilterType, "Size", 301, "50 1"},
        // A damaged document's extremes stay in the sliders' ranges.
        {AdaptiveThresholdFilterType, "Size", INT_MIN, "5 1"},
        {AdaptiveThresholdFilterType, "Min", -1.0e300, "5 0"},
        {DilateErodeFilterType, "Dilate", -13, "-13"},
        {OpenCloseFilterType, "Dilate", 40, "13"},
        {DeconvolutionFilterType, "Method", 0, "FFT 2"},
        {DeconvolutionFilterType, "Threshold", 12, "FFT 12"},
        {DeconvolutionFilterType, "Method", 1, "LR 12"},
        {DeconvolutionFilterType, "Method", 0, "FFT 12"},
        // Every other method code shows as LR.
        {DeconvolutionFilterType, "Method", 7, "LR 12"},
        {ObjectSeparationFilterType, "Type", 1, "Borders 10"},
        // A type code without a button leaves the buttons as they are.
        {ObjectSeparationFilterType, "Type", 5, "Borders 10"},
        {ObjectSeparationFilterType, "Type", 0, "Filled 10"},
        {ObjectSeparationFilterType, "Det", 77, "Filled 77"},
        {ObjectSeparationFilterType, "Det", 500, "Filled 100"},
    };
    QMap<int, int> indexes;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.name << " " << c.value.toString().toStdString());
        if (!indexes.contains(c.type))
            indexes[c.type] = addFilter(c.type);
        const int before = undoStack()->count();
        setValue(c.type, indexes[c.type], c.name, c.value);
        // Worked examples: Size 22 gives (22 - 1) / 2 = 10. Min 0.19 is 1.9 tenths, truncated to
        // 1. Size 301 gives 150, held at the slider's 50. Open/close 40 is held at 13 and Det 500
        // at 100.
        EXPECT_EQ(shown(c.type, indexes[c.type]), c.shown);
        EXPECT_EQ(undoStack()->count(), before + 1);
    }
}

// Two panels are changed and then undone in reverse order: the first undo restores open/close 0
// and the second the lightness button. Two redos bring back "G" and -3, both in the panel and in
// the kernel object.
TEST_F(SievraPanels, UndoAndRedoOfAControlChangeAreShown)
{
    const int sep = addFilter(ChannelSeparationFilterType);
    const int open = addFilter(OpenCloseFilterType);
    click(controls<SfGuiChannelSep>(ChannelSeparationFilterType, sep)->theRBGreen);
    controls<SfGuiOpen>(OpenCloseFilterType, open)->theSlOpen->setValue(-3);
    ASSERT_EQ(shown(ChannelSeparationFilterType, sep), "G");
    ASSERT_EQ(shown(OpenCloseFilterType, open), "-3");

    const int count = undoStack()->count();
    // Undo takes back the later slider change first.
    undoStack()->undo();
    EXPECT_EQ(shown(OpenCloseFilterType, open), "0");
    undoStack()->undo();
    EXPECT_EQ(shown(ChannelSeparationFilterType, sep), "L");
    undoStack()->redo();
    undoStack()->redo();
    EXPECT_EQ(shown(ChannelSeparationFilterType, sep), "G");
    EXPECT_EQ(shown(OpenCloseFilterType, open), "-3");
    EXPECT_EQ(value(OpenCloseFilterType, open, "Dilate"), -3);
    // Showing pushed nothing.
    EXPECT_EQ(undoStack()->count(), count);
}

// While the slider is held down, moving it to 3, 6 and 9 must neither push a command nor change
// the stored Threshold of 2. Releasing it must push exactly one command carrying the last
// position, 9.
TEST_F(SievraPanels, TheAmountIsReportedOnReleaseOnly)
{
    const int index = addFilter(DeconvolutionFilterType);
    QSlider* slider = controls<SfGuiDegauss>(DeconvolutionFilterType, index)->theSlThresh;
    const int before = undoStack()->count();
    slider->setSliderDown(true);
    for (int position : {3, 6, 9})
        slider->setSliderPosition(position);
    EXPECT_EQ(undoStack()->count(), before);
    EXPECT_EQ(value(DeconvolutionFilterType, index, "Threshold"), 2);
    slider->setSliderDown(false);
    EXPECT_EQ(undoStack()->count(), before + 1);
    EXPECT_EQ(value(DeconvolutionFilterType, index, "Threshold"), 9);
}

// Borders and Filled are exclusive buttons. Undoing the borders click must check Filled again,
// store Type 0 and keep the amount at 10, and redo must restore "Borders 10" without a new entry.
TEST_F(SievraPanels, UndoingBordersChecksFilledAgain)
{
    const int index = addFilter(ObjectSeparationFilterType);
    click(controls<SfGuiDistance>(ObjectSeparationFilterType, index)->theRbBorders);
    ASSERT_EQ(shown(ObjectSeparationFilterType, index), "Borders 10");
    const int count = undoStack()->count();
    undoStack()->undo();
    EXPECT_EQ(shown(ObjectSeparationFilterType, index), "Filled 10");
    EXPECT_EQ(value(ObjectSeparationFilterType, index, "Type"), 0);
    undoStack()->redo();
    EXPECT_EQ(shown(ObjectSeparationFilterType, index), "Borders 10");
    EXPECT_EQ(undoStack()->count(), count);
}

namespace {

// The deconvolution manipulator's writing of its controls, open to the test.
class PanelsDegaussWriter : public SfFilterManipDegauss
{
public:
    using SfFilterManipDegauss::writeControls;
};

} // namespace

// A stand-alone panel with FFT checked and amount 5 is written into a hand-built three-parameter
// descriptor. With Threshold declared Int, both amount and method are written, the method as 0 for
// FFT. With Threshold declared Double, neither is written.
TEST_F(SievraPanels, TheMethodIsWrittenOnlyWithTheAmount)
{
    SfGuiDegauss controls;
    controls.theRBMethodFFT->setChecked(true);
    controls.theSlThresh->setValue(5);
    PanelsDegaussWriter writer;
    const struct Case
    {
        const char* name;
        QMetaType::Type amountType;
        bool written;
    } cases[] = {{"amount taken", QMetaType::Int, true}, {"amount refused", QMetaType::Double, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new descriptor and vector are made per case, so nothing written in the first case
        // carries into the second.
        VnKernelObjectDataDescr descr(DeconvolutionFilterType, 3);
        // Enabled, Threshold and Method follow the order of the registered deconvolution
        // parameters.
        descr.addParamDescr(0, "Enabled", QMetaType::Int, ParamDescr::KeyframeConstant);
        descr.addParamDescr(1, "Threshold", c.amountType, ParamDescr::KeyframeLinear);
        descr.addParamDescr(2, "Method", QMetaType::Int, ParamDescr::KeyframeHold);
        VnParamKeyframeVector values = descr.createKeyframeVector();
        writer.writeControls(&controls, descr, values);
        EXPECT_EQ(!values[Sievra::DegaussAmount].isNull(), c.written);
        EXPECT_EQ(!values[Sievra::DegaussMethod].isNull(), c.written);
        if (c.written) {
            EXPECT_EQ(values[Sievra::DegaussMethod].getValue(), 0);
        }
    }
}

// For each type in kTypes, index 99 has no panel. Applying the panel to the data and updating the
// panel from a null object must both return without pushing a command.
TEST_F(SievraPanels, AFilterWithoutPanelChangesNothing)
{
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        const int count = undoStack()->count();
        manipulator(type)->applyGuiToData(99);
        manipulator(type)->updateGuiFromData(99, nullptr);
        EXPECT_EQ(undoStack()->count(), count);
    }
}
