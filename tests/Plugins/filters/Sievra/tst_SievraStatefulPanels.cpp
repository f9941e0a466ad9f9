// The controls of the deconvolution and object separation filters and their round trips.
#include "SfFilterManipDegauss.h"
#include "SfGuiDegauss.h"
#include "SfGuiDistance.h"
#include "SfGuiImageFilter.h"
#include "SievraTestSupport.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"

#include <QTest>

#include <functional>

using namespace SievraTest;

namespace {

// Reads and drives the deconvolution and separation panels of a visible tool box.
class SievraStatefulPanels : public SievraFixture
{
protected:
    void SetUp() override
    {
        SievraFixture::SetUp();
        // The tool box is sized and shown before each test, so clicks reach laid-out panels.
        toolBox()->resize(300, 600);
        toolBox()->show();
    }

    // What the controls of a filter show, as one line.
    QString shown(int aType, int anIndex)
    {
        // Both radio labels are concatenated. If both buttons are checked the text is "FFTLR", and
        // if neither is checked it is empty, so an ambiguous state cannot match a case.
        if (aType == DeconvolutionFilterType) {
            auto* c = controls<SfGuiDegauss>(aType, anIndex);
            return QStringLiteral("%1%2 %3")
                .arg(c->theRBMethodFFT->isChecked() ? "FFT" : "")
                .arg(c->theRBMethodLR->isChecked() ? "LR" : "")
                .arg(c->theSlThresh->value());
        }
        // Any type other than deconvolution is read as the separation panel.
        auto* c = controls<SfGuiDistance>(aType, anIndex);
        return QStringLiteral("%1%2 %3")
            .arg(c->theRbFilled->isChecked() ? "Filled" : "")
            .arg(c->theRbBorders->isChecked() ? "Borders" : "")
            .arg(c->theSlDetails->value());
    }

    static void click(QAbstractButton* aButton) { QTest::mouseClick(aButton, Qt::LeftButton); }
};

// The manipulator's writing of its controls, open to the test.
class StatefulPanelsDegaussWriter : public SfFilterManipDegauss
{
public:
    using SfFilterManipDegauss::writeControls;
};

} // namespace

TEST_F(SievraStatefulPanels, NewPanelsShowTheirDefaults)
{
    for (const auto& [type, expected] :
         {std::pair{int(DeconvolutionFilterType), "LR 2"}, std::pair{int(ObjectSeparationFilterType), "Filled 10"}}) {
        SCOPED_TRACE(type);
        // Adding a filter must push exactly one undo command.
        const int before = undoStack()->count();
        const int index = addFilter(type);
        // The form's slider stands at 30 for the separation; the filter's 10 replaces it.
        EXPECT_EQ(shown(type, index), expected);
        EXPECT_EQ(undoStack()->count(), before + 1);
    }
}

TEST_F(SievraStatefulPanels, AControlChangeWritesTheFilterValues)
{
    const struct Case
    {
        const char* name;
        int type;
        std::function<void(QWidget*)> act;
        QList<QPair<const char*, QVariant>> values;
    } cases[] = {
        {"FFT",
         DeconvolutionFilterType,
         [](QWidget* w) { click(qobject_cast<SfGuiDegauss*>(w)->theRBMethodFFT); },
         {{"Threshold", 2}, {"Method", 0}}},
        {"amount released",
         DeconvolutionFilterType,
         [](QWidget* w) { qobject_cast<SfGuiDegauss*>(w)->theSlThresh->setValue(11); },
         {{"Threshold", 11}, {"Method", 1}}},
        {"borders",
         ObjectSeparationFilterType,
         [](QWidget* w) { click(qobject_cast<SfGuiDistance*>(w)->theRbBorders); },
         {{"Type", 1}, {"Det", 10}}},
        {"details",
         ObjectSeparationFilterType,
         [](QWidget* w) { qobject_cast<SfGuiDistance*>(w)->theSlDetails->setValue(40); },
         {{"Type", 0}, {"Det", 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int index = addFilter(c.type);
        const int before = undoStack()->count();
        // The action works on the widget the manipulator hands out, not on a separately built
        // form.
        c.act(manipulator(c.type)->getFilterGui(index)->getControlsWidget());
        ASSERT_EQ(undoStack()->count(), before + 1);
        // The newest command must be a mergeable CmdChangeObject, so repeated control changes can
        // fold into one undo step.
        const auto* change = dynamic_cast<const CmdChangeObject*>(undoStack()->command(undoStack()->count() - 1));
        ASSERT_NE(change, nullptr);
        EXPECT_TRUE(change->getCanMerge());
        for (const auto& [name, expected] : c.values) {
            SCOPED_TRACE(name);
            const QVariant stored = value(c.type, index, name);
            // Type ids are compared as well as values, so a Threshold stored as a double instead
            // of an int fails even if the number matches.
            EXPECT_EQ(stored.typeId(), expected.typeId());
            EXPECT_EQ(stored, expected);
        }
    }
}

TEST_F(SievraStatefulPanels, TheAmountIsReportedOnReleaseOnly)
{
    const int index = addFilter(DeconvolutionFilterType);
    QSlider* slider = controls<SfGuiDegauss>(DeconvolutionFilterType, index)->theSlThresh;
    const int before = undoStack()->count();
    // While the slider is held down, moves to 3, 6 and 9 push no command and keep Threshold at its
    // default 2. The release then pushes one command carrying 9.
    slider->setSliderDown(true);
    for (int position : {3, 6, 9})
        slider->setSliderPosition(position);
    EXPECT_EQ(undoStack()->count(), before);
    EXPECT_EQ(value(DeconvolutionFilterType, index, "Threshold"), 2);
    slider->setSliderDown(false);
    EXPECT_EQ(undoStack()->count(), before + 1);
    EXPECT_EQ(value(DeconvolutionFilterType, index, "Threshold"), 9);
}

TEST_F(SievraStatefulPanels, KernelValuesAreShownWithoutCommands)
{
    const struct Case
    {
        int type;
        const char* name;
        QVariant value;
        const char* shown;
    } cases[] = {
        {DeconvolutionFilterType, "Method", 0, "FFT 2"},
        {DeconvolutionFilterType, "Threshold", 12, "FFT 12"},
        {DeconvolutionFilterType, "Method", 1, "LR 12"},
        {DeconvolutionFilterType, "Method", 0, "FFT 12"},
        // Every other code shows as LR.
        {DeconvolutionFilterType, "Method", 7, "LR 12"},
        {ObjectSeparationFilterType, "Type", 1, "Borders 10"},
        // A code without a button leaves the buttons as they are.
        {ObjectSeparationFilterType, "Type", 5, "Borders 10"},
        {ObjectSeparationFilterType, "Type", 0, "Filled 10"},
        {ObjectSeparationFilterType, "Det", 77, "Filled 77"},
        {ObjectSeparationFilterType, "Det", 500, "Filled 100"},
    };
    // One filter per type is reused, so each case starts from the one before. For example, "FFT
    // 12" keeps method 0 from the case above.
    QMap<int, int> indexes;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.name << " " << c.value.toInt());
        if (!indexes.contains(c.type))
            indexes[c.type] = addFilter(c.type);
        const int before = undoStack()->count();
        setValue(c.type, indexes[c.type], c.name, c.value);
        EXPECT_EQ(shown(c.type, indexes[c.type]), c.shown);
        // The single new command is the one setValue pushed; updating the panel from the kernel
        // adds none of its own.
        EXPECT_EQ(undoStack()->count(), before + 1);
    }
}

TEST_F(SievraStatefulPanels, UndoingBordersChecksFilledAgain)
{
    const int index = addFilter(ObjectSeparationFilterType);
    click(controls<SfGuiDistance>(ObjectSeparationFilterType, index)->theRbBorders);
    ASSERT_EQ(shown(ObjectSeparationFilterType, index), "Borders 10");
    const int count = undoStack()->count();
    // Undo must restore Filled and Type 0, and redo must bring Borders back, without changing the
    // stack's count.
    undoStack()->undo();
    EXPECT_EQ(shown(ObjectSeparationFilterType, index), "Filled 10");
    EXPECT_EQ(value(ObjectSeparationFilterType, index, "Type"), 0);
    undoStack()->redo();
    EXPECT_EQ(shown(ObjectSeparationFilterType, index), "Borders 10");
    EXPECT_EQ(undoStack()->count(), count);
}

TEST_F(SievraStatefulPanels, TheMethodIsWrittenOnlyWithTheAmount)
{
    // The controls and writer stand alone, outside the tool box. FFT is checked and the amount is
    // 5, so a written method is 0.
    SfGuiDegauss controls;
    controls.theRBMethodFFT->setChecked(true);
    controls.theSlThresh->setValue(5);
    StatefulPanelsDegaussWriter writer;
    const struct Case
    {
        const char* name;
        QMetaType::Type amountType;
        bool written;
    } cases[] = {{"amount taken", QMetaType::Int, true}, {"amount refused", QMetaType::Double, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnKernelObjectDataDescr descr(DeconvolutionFilterType, 3);
        descr.addParamDescr(0, "Enabled", QMetaType::Int, ParamDescr::KeyframeConstant);
        // Only the Threshold type varies. When it is Double the controls' amount is refused, and
        // the method must then stay unwritten too.
        descr.addParamDescr(1, "Threshold", c.amountType, ParamDescr::KeyframeLinear);
        descr.addParamDescr(2, "Method", QMetaType::Int, ParamDescr::KeyframeHold);
        VnParamKeyframeVector values = descr.createKeyframeVector();
        writer.writeControls(&controls, descr, values);
        EXPECT_EQ(!values[Sievra::DegaussAmount].isNull(), c.written);
        EXPECT_EQ(!values[Sievra::DegaussMethod].isNull(), c.written);
        if (c.written)
            EXPECT_EQ(values[Sievra::DegaussMethod].getValue(), 0);
    }
}
