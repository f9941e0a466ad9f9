// The colour threshold panel: its controls against the filter's 29 values, the model and automatic
// switches, the source colour from the colour button and the lines, and both eyedroppers over a
// real view and pipeline.
#include "SfGuiImageFilter.h"
#include "TintaraFilters.h"
#include "TintaraTestSupport.h"
#include "VnGuiColorSelect.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelData.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

using namespace RastrelTest;
using namespace TintaraTest;
using namespace Tintara;

namespace {

// Document pixels are blue, green, red: rgb(200, 100, 50) in columns 0 .. 3, rgb(100, 150, 60) in
// columns 4 .. 7, grey 90 in rows 4 and 5.
const Bytes kPanelOrange{50, 100, 200}, kPanelGreen{60, 150, 100}, kPanelGrey{90, 90, 90};

// Builds an 8 by 6 three-channel image whose bytes run row by row, three per pixel, in the blue,
// green, red order of the constants above; the new VnImage goes to the caller.
VnImage* panelDocument()
{
    Bytes pixels;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            // Rows are tested first, so rows 4 and 5 are grey across all eight columns; above them
            // columns 0 to 3 are orange and 4 to 7 green, e.g. pixel (3, 3) is orange and (5, 3)
            // green.
            const Bytes& p = y >= 4 ? kPanelGrey : x < 4 ? kPanelOrange : kPanelGreen;
            pixels.insert(pixels.end(), p.begin(), p.end());
        }
    // 8 × 6 pixels × 3 bytes is the 144 bytes the loop appended.
    return new VnImage(makeImage(8, 6, 3, pixels));
}

// One step of a line in its component: what a pixel of it stands for, plus rounding.
int lineStep(QtwColorLine* aLine)
{
    // Hue lines run over a different numeric range than the other components, so their step is
    // scaled from their own maximum.
    const int max = aLine->getComponent() == QtwColorPicker::Hue ? 92159 : 65535;
    // A line of w content pixels has w - 1 gaps, so one pixel stands for max / (w - 1); the + 1
    // rounds the integer division up, and std::max keeps a one-pixel or empty line from dividing
    // by zero. Example: 256 pixels wide gives 65535 / 255 + 1 = 258.
    return max / std::max(1, aLine->contentsRect().width() - 1) + 1;
}

// The three values one range line holds in its own component: marker, lower bound and upper bound.
struct LineReading
{
    int theSource, theLow, theHigh;
};

LineReading readLine(const VnGuiColorSelect::RangeLine& aLine)
{
    // theGet is a pointer to a component getter, so the same getter reads the marker colour and
    // both bound colours; for the red line all three readings are red values.
    return {(aLine.theLine->getColor().*aLine.theGet)(), (aLine.theLine->lowBoundColor().*aLine.theGet)(),
            (aLine.theLine->highBoundColor().*aLine.theGet)()};
}

// Each test gets a panel with real widths and, where it needs one, a document under the fixture's
// view.
class ThresholdPanel : public TintaraViewFixture
{
protected:
    // A new colour threshold with its panel laid out at a useful width.
    VnGuiColorSelect* addPanel(int* anIndex = nullptr)
    {
        const int index = addThreshold();
        if (anIndex)
            *anIndex = index;
        // EXPECT rather than ASSERT, because ASSERT_* can only be used in functions returning
        // void; callers check the null themselves.
        VnGuiColorSelect* p = thresholdPanel(index);
        EXPECT_NE(p, nullptr);
        if (p) {
            // A fixed size and an immediate layout give the lines a width before any event loop
            // runs.
            p->resize(460, 198);
            p->layout()->activate();
            // Every stacked page, hidden ones included, is sized to the stack and laid out;
            // otherwise the lines on pages not shown keep the length they were built with, and one
            // pixel of them would cover a much larger span of values.
            for (QWidget* page : {p->WStackPage, p->WStackPage1, p->WStackPage2})
                page->resize(p->theWsPanels->size());
            for (QWidget* page : {p->WStackPage, p->WStackPage1, p->WStackPage2})
                page->layout()->activate();
        }
        return p;
    }
    // Every parameter but "Enabled", as the kernel holds it now.
    QVariantList thresholdValues(int anIndex) const
    {
        QVariantList all;
        const SfFilterDescr& row = filterDescr(ColorThresholdFilterType);
        // Starts just past SelectEnabled, so every parameter at or before that index is left out;
        // descriptor order is kept, which lets two readings be compared as whole lists.
        for (int i = SelectEnabled + 1; i < row.theParams.size(); ++i)
            all << thresholdValue(anIndex, row.theParams[i].theName);
        return all;
    }
    // The source eyedropper's colours under the view: the region starts at (2, 1), so canvas
    // (1, 2) is image (3, 3), orange; canvas (3, 2) is image (5, 3), green.
    void showDocument()
    {
        VnImage* document = panelDocument();
        // The region is 6 by 5 from (2, 1) inside the 8 by 6 image, so canvas (x, y) reads image
        // (x + 2, y + 1); canvas (1, 4) lands on image (3, 5), grey.
        document->setQRoi(QRect(2, 1, 6, 5));
        // Installed as the kernel's image, this is what the view shows and the eyedroppers sample.
        VnSFKernelData::getInstance()->setImage(document);
    }
    // A range narrower than the marker reads at the marker's edges, up to five steps off.
    static void expectRange(const VnGuiColorSelect::RangeLine& aLine, int aLow, int aHigh, const char* aName,
                            int aSteps = 1)
    {
        SCOPED_TRACE(aName);
        const LineReading r = readLine(aLine);
        // The tolerance is aSteps whole pixel steps of this very line, so a longer line gives a
        // tighter check.
        const int step = aSteps * lineStep(aLine.theLine);
        EXPECT_NEAR(r.theLow, aLow, step);
        EXPECT_NEAR(r.theHigh, aHigh, step);
        // The marker in the middle of its range.
        EXPECT_NEAR(r.theSource, (aLow + aHigh) / 2, step);
    }
};

} // namespace

TEST_F(ThresholdPanel, FreshPanelShowsTheDefaultsWithTheRangeControlsOff)
{
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    // ASSERT ends the test here, since every line below dereferences the panel.
    ASSERT_NE(p, nullptr);
    // The red line must be long enough that one pixel step stays small against the ranges the
    // other tests compare.
    EXPECT_GT(p->theClR->contentsRect().width(), 150);
    EXPECT_TRUE(p->theChbAutoThresh->isChecked());
    EXPECT_EQ(p->theBgModel->checkedId(), 0);
    EXPECT_EQ(p->theWsPanels->currentIndex(), 0);
    // The casts give the initializer list one element type; all four must be off while automatic
    // thresholding is on.
    for (QWidget* w : {static_cast<QWidget*>(p->theWsPanels), static_cast<QWidget*>(p->theTbSourceEye),
                       static_cast<QWidget*>(p->theCpSourceColor), static_cast<QWidget*>(p->theClH)})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Only the destination eyedropper stays usable among these while automatic thresholding is on.
    EXPECT_TRUE(p->theTbDestEye->isEnabled());
    EXPECT_EQ(p->theCpDestColor->currentColor(), QColor(Qt::white));
    EXPECT_EQ(p->theCpBkgrColor->currentColor(), QColor(Qt::black));
    EXPECT_TRUE(p->theChBUseBkgr->isChecked());
    EXPECT_EQ(p->theSlOpen->minimum(), -10);
    EXPECT_EQ(p->theSlSmooth->maximum(), 10);
    EXPECT_GT(p->theCpDestColor->colorCount(), 0);
    EXPECT_EQ(p->theChBUseBkgr->toolTip(), "Background colour on/off");
    EXPECT_EQ(p->theCpBkgrColor->whatsThis(), "Use to select backgroun colour from the colour dialog.");
    // Only the filter's creation: the panel's own reset at construction commits nothing.
    EXPECT_EQ(undoStack()->count(), 1);
}

TEST_F(ThresholdPanel, ValuesWrittenShownAndWrittenAgainStayTheSame)
{
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    ASSERT_NE(p, nullptr);
    // Model 2 with automatic off: the stack must turn to page 2 and the HSL lines must be enabled.
    setThresholdValues(index, {{"Model", 2},        {"AThr", false},
                               {"UseBkgr", false},  {"Smooth", 3},
                               {"Open", -2},        {"DestColor", QColor(10, 20, 30)},
                               {"HSource", 30000},  {"HLo", 20000},
                               {"HHi", 40000},      {"SSource", 40000},
                               {"SLo", 30000},      {"SHi", 50000},
                               {"LSource", 20000},  {"LLo", 10000},
                               {"LHi", 30000},      {"RSource", 10000},
                               {"RLo", 0},          {"RHi", 20000},
                               {"GrSource", 60000}, {"GrLo", 50000},
                               {"GrHi", 65535},     {"BkgrColor", QColor(1, 2, 3)}});
    EXPECT_EQ(p->theWsPanels->currentIndex(), 2);
    EXPECT_TRUE(p->theClH->isEnabled());
    EXPECT_EQ(p->theCpBkgrColor->currentColor(), QColor(1, 2, 3));
    EXPECT_EQ(p->theSlOpen->value(), -2);
    // The source colour button shows the HSL page's colour whatever the model.
    EXPECT_EQ(p->theCpSourceColor->currentColor(), QtwColor(30000, 40000, 20000).toQColor());
    // Counting after the values are shown lets the next check see that only applyGuiToData adds a
    // command.
    const int shown = undoStack()->count();

    // Writes every control back to the kernel as one undo command.
    thresholdManipulator()->applyGuiToData(index);
    ASSERT_EQ(undoStack()->count(), shown + 1);
    const QVariantList first = thresholdValues(index);
    EXPECT_EQ(thresholdValue(index, "Model"), QVariant(2));
    EXPECT_EQ(thresholdValue(index, "Open"), QVariant(-2));
    EXPECT_EQ(thresholdValue(index, "UseBkgr"), QVariant(false));
    EXPECT_EQ(thresholdValue(index, "DestColor").value<QColor>(), QColor(10, 20, 30));
    // Values that travel through a line return only to within one pixel step of it, so these use
    // EXPECT_NEAR while switches and colours must match exactly.
    EXPECT_NEAR(thresholdValue(index, "HHi").toInt(), 40000, lineStep(p->theClH));
    EXPECT_NEAR(thresholdValue(index, "LLo").toInt(), 10000, lineStep(p->theClL));
    EXPECT_NEAR(thresholdValue(index, "RSource").toInt(), 10000, lineStep(p->theClR));

    // Reloads the panel from what was stored and writes it again; the second write must equal the
    // first exactly, so rounding through the lines settles after one pass instead of drifting on
    // each round trip.
    thresholdManipulator()->updateGuiFromData(
        index, VnSFKernelData::getInstance()->getObject(ColorThresholdFilterType, index));
    thresholdManipulator()->applyGuiToData(index);
    EXPECT_EQ(thresholdValues(index), first);
}

TEST_F(ThresholdPanel, RangesStayWhenTheLinesChangeLength)
{
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    setThresholdValues(index, {{"AThr", false},
                               {"Model", 2},
                               {"LSource", 20000},
                               {"LLo", 10000},
                               {"LHi", 30000},
                               {"HSource", 30000},
                               {"HLo", 20000},
                               {"HHi", 40000}});
    QWidget* window = p->window();
    // Showing the window and running pending events gives the lines their real geometry before the
    // width is measured.
    window->show();
    QCoreApplication::processEvents();
    const int before = p->theClL->contentsRect().width();
    // Narrower, as a pipe panel beside the view would hold it.
    p->resize(p->width() / 2, p->height());
    // Only the panel and the HSL page are laid out again, since the lines compared below sit on
    // that page.
    p->layout()->activate();
    p->WStackPage2->layout()->activate();
    ASSERT_NE(p->theClL->contentsRect().width(), before) << "the line must change its length";

    // After the resize every stored value must come back within one step of the line at its new
    // length, so the panel holds values rather than pixel positions.
    thresholdManipulator()->applyGuiToData(index);
    const struct
    {
        const char* theName;
        int theValue;
        QtwColorLine* theLine;
    } expected[] = {{"LSource", 20000, p->theClL}, {"LLo", 10000, p->theClL}, {"LHi", 30000, p->theClL},
                    {"HSource", 30000, p->theClH}, {"HLo", 20000, p->theClH}, {"HHi", 40000, p->theClH}};
    for (const auto& e : expected) {
        // SCOPED_TRACE names the value in any failure message from this loop.
        SCOPED_TRACE(e.theName);
        EXPECT_NEAR(thresholdValue(index, e.theName).toInt(), e.theValue, lineStep(e.theLine));
    }
    window->hide();
}

TEST_F(ThresholdPanel, ResetGivesTheDarkRangesAndCommitsOnce)
{
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    // Automatic off, a red destination and a raised lightness range give the reset something to
    // change.
    setThresholdValues(index, {{"AThr", false}, {"DestColor", QColor(Qt::red)}, {"LLo", 30000}, {"LHi", 60000}});
    // The spy counts the panel's commit signal.
    QSignalSpy committed(p, &VnGuiColorSelect::signalColorSelect);
    // This call unchecks the background box and leaves the red destination, yet emits nothing, so
    // nothing reaches the undo stack.
    p->resetRanges(true, false);
    EXPECT_EQ(committed.count(), 0);
    EXPECT_EQ(p->theCpDestColor->currentColor(), QColor(Qt::red));
    EXPECT_FALSE(p->theChBUseBkgr->isChecked());

    const int count = undoStack()->count();
    // The slot does the full reset and commits it: one signal, one command, white destination and
    // black source.
    p->slotResetAdjust();
    EXPECT_EQ(committed.count(), 1);
    EXPECT_EQ(undoStack()->count(), count + 1);
    EXPECT_EQ(p->theCpDestColor->currentColor(), QColor(Qt::white));
    EXPECT_EQ(p->theCpSourceColor->currentColor(), QColor(Qt::black));
    const QList<VnGuiColorSelect::RangeLine> lines = p->rangeLines();
    const char* names[] = {"grey", "red", "green", "blue", "value", "saturation", "hue"};
    // The expected high bounds are derived from this colour's components rather than written as
    // literals, so they follow QtwColor's own conversion.
    QtwColor dark(4095, 4095, 4095);
    // Grey weights red, green and blue by 0.299, 0.587 and 0.114; the weights sum to 1, so with
    // equal components grey equals that component up to rounding.
    const int greyHigh = int(0.299 * dark.red() + 0.587 * dark.green() + 0.114 * dark.blue());
    const int highs[] = {greyHigh, dark.red(), dark.green(), dark.blue(), 4095, 4095, 4095};
    // names and highs are indexed in step with rangeLines(), which must come in this order: grey,
    // red, green, blue, value, saturation, hue.
    for (int i = 0; i < lines.size(); ++i)
        expectRange(lines[i], 0, highs[i], names[i]);
    EXPECT_EQ(thresholdValue(index, "LLo"), QVariant(0));
    // LHi passes through its line and is compared within a step; LLo at 0 must be exact.
    EXPECT_NEAR(thresholdValue(index, "LHi").toInt(), 4095, lineStep(p->theClL));
    EXPECT_EQ(thresholdValue(index, "UseBkgr"), QVariant(false));
}

// A panel as the filter chain shows it: only the page of the model in use was ever laid out; the
// lines of the other pages keep the length they were made with.
TEST_F(ThresholdPanel, ACommitKeepsEveryRangeTheUserDidNotTouch)
{
    // Every range has its own distinct values, so a commit that rewrote any of them from a line's
    // pixel position would show.
    const QList<QPair<const char*, QVariant>> ranges = {
        {"GrSource", 35000}, {"GrLo", 30000}, {"GrHi", 40000}, {"RSource", 2000},  {"RLo", 1000},  {"RHi", 3000},
        {"GSource", 500},    {"GLo", 0},      {"GHi", 1001},   {"BSource", 60000}, {"BLo", 55555}, {"BHi", 65535},
        {"LSource", 2047},   {"LLo", 0},      {"LHi", 4095},   {"SSource", 2047},  {"SLo", 0},     {"SHi", 4095},
        {"HSource", 2047},   {"HLo", 0},      {"HHi", 4095}};
    // Model 0 keeps the grey page current, so only that page is laid out once the window shows.
    const QList<QPair<const char*, QVariant>> stored =
        ranges + QList<QPair<const char*, QVariant>>{{"AThr", false}, {"Model", 0}};
    const struct
    {
        const char* what;
        std::function<void(VnGuiColorSelect*)> gesture;
        QStringList touched;
    } cases[] = {
        {"the smooth slider", [](VnGuiColorSelect* p) { QTest::keyClick(p->theSlSmooth, Qt::Key_Right); }, {}},
        {"another model", [](VnGuiColorSelect* p) { QTest::mouseClick(p->theTbHSL, Qt::LeftButton); }, {}},
        {"the background box", [](VnGuiColorSelect* p) { p->theChBUseBkgr->click(); }, {}},
        {"the grey line's marker",
         [](VnGuiColorSelect* p) {
             // Presses on the grey marker's centre and drags it 30 pixels left.
             const QPoint marker = p->theClGray->markerRect().center();
             sendMouse(p->theClGray, QEvent::MouseButtonPress, marker);
             sendMouse(p->theClGray, QEvent::MouseMove, marker - QPoint(30, 0));
             sendMouse(p->theClGray, QEvent::MouseButtonRelease, marker - QPoint(30, 0));
         },
         {"GrSource", "GrLo", "GrHi"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh filter and panel per case, so no layout from an earlier case carries over.
        const int index = addThreshold();
        VnGuiColorSelect* p = thresholdPanel(index);
        ASSERT_NE(p, nullptr);
        p->window()->show();
        // Waits until the window is exposed so the current page has its real geometry.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(p->window()));
        setThresholdValues(index, stored);
        // If the HSL line were as long as the grey line the case would not cover lines left at
        // their built length, so the test stops.
        ASSERT_LT(p->theClH->contentsRect().width(), p->theClGray->contentsRect().width() / 2)
            << "the HSL page must never have been laid out";
        const int count = undoStack()->count();

        c.gesture(p);
        // Each gesture must push exactly one command.
        ASSERT_EQ(undoStack()->count(), count + 1);
        for (const auto& [name, value] : ranges) {
            // Untouched values use EXPECT_EQ, not a step's tolerance: the commit must keep them as
            // stored, not rounded through their lines.
            if (!c.touched.contains(QLatin1String(name))) {
                EXPECT_EQ(thresholdValue(index, name), value) << name;
            }
        }
        if (!c.touched.isEmpty()) {
            // For the drag the grey source must have moved off its stored 35000.
            EXPECT_NE(thresholdValue(index, "GrSource"), QVariant(35000));
        }
        p->window()->hide();
        // Removing the filter keeps later cases from sharing a panel.
        thresholdManipulator()->removeFilter(thresholdManipulator()->getFilterGui(index));
    }

    // Reset sets every range to the dark one, on every page alike, to the unit.
    const int index = addThreshold();
    VnGuiColorSelect* p = thresholdPanel(index);
    p->window()->show();
    setThresholdValues(index, stored);
    // Resets from the same stored values, with the HSL page again never laid out.
    p->slotResetAdjust();
    for (const char* name : {"LHi", "SHi", "HHi"})
        EXPECT_EQ(thresholdValue(index, name), QVariant(4095)) << name;
    for (const char* name : {"LLo", "SLo", "HLo", "RLo", "GLo", "BLo", "GrLo"})
        EXPECT_EQ(thresholdValue(index, name), QVariant(0)) << name;
    // 2047 is the middle of 0 and 4095 in integer division, (0 + 4095) / 2.
    EXPECT_EQ(thresholdValue(index, "HSource"), QVariant(2047));
    const QtwColor dark(4095, 4095, 4095);
    EXPECT_EQ(thresholdValue(index, "RHi"), QVariant(dark.red()));
    EXPECT_EQ(thresholdValue(index, "GrHi"),
              QVariant(int(0.299 * dark.red() + 0.587 * dark.green() + 0.114 * dark.blue())));
    // Eight-bit bounds as the filter takes them.
    EXPECT_EQ(thresholdValue(index, "HHi").toInt() / 360, 11);
    EXPECT_EQ(thresholdValue(index, "LHi").toInt() >> 8, 15);
    p->window()->hide();
}

TEST_F(ThresholdPanel, ModelAndAutomaticSwitchesSetPageAndEnablingAlsoOnUndo)
{
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    // Each lambda needs every listed control to agree, so a half-enabled panel fails both.
    const auto rangeControlsOn = [p] {
        return p->theWsPanels->isEnabled() && p->theClGray->isEnabled() && p->theClH->isEnabled() &&
               p->theTbSourceEye->isEnabled() && p->theCpSourceColor->isEnabled();
    };
    const auto rangeControlsOff = [p] {
        return !p->theWsPanels->isEnabled() && !p->theClGray->isEnabled() && !p->theClH->isEnabled() &&
               !p->theTbSourceEye->isEnabled() && !p->theCpSourceColor->isEnabled();
    };
    ASSERT_TRUE(rangeControlsOff());
    const int count = undoStack()->count();

    // Clicking the automatic box commits AThr false and enables the range controls.
    p->theChbAutoThresh->click();
    EXPECT_EQ(thresholdValue(index, "AThr"), QVariant(false));
    EXPECT_TRUE(rangeControlsOn());
    p->theTbHSL->click();
    EXPECT_EQ(thresholdValue(index, "Model"), QVariant(2));
    EXPECT_EQ(p->theWsPanels->currentIndex(), 2);
    p->theTbRGB->click();
    EXPECT_EQ(p->theWsPanels->currentIndex(), 1);
    // Three clicks give three commands: automatic off, HSL model, RGB model.
    EXPECT_EQ(undoStack()->count(), count + 3);

    // Each undo must restore the page and the checked model button, not only the stored value.
    undoStack()->undo();
    EXPECT_EQ(p->theWsPanels->currentIndex(), 2);
    EXPECT_TRUE(p->theTbHSL->isChecked());
    undoStack()->undo();
    EXPECT_EQ(p->theWsPanels->currentIndex(), 0);
    EXPECT_TRUE(p->theTbGray->isChecked());
    EXPECT_TRUE(rangeControlsOn());
    undoStack()->undo();
    EXPECT_TRUE(p->theChbAutoThresh->isChecked());
    EXPECT_TRUE(rangeControlsOff());
    undoStack()->redo();
    EXPECT_TRUE(rangeControlsOn());
    // Showing pushes nothing.
    EXPECT_EQ(undoStack()->count(), count + 3);
}

TEST_F(ThresholdPanel, SourceColourPickedInTheButtonMovesAllSevenLinesAndCommitsOnce)
{
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    // Automatic off enables the source colour button.
    setThresholdValues(index, {{"AThr", false}});
    // The popup is opened from a shown window.
    p->window()->show();
    const int count = undoStack()->count();
    QTest::mouseClick(p->theCpSourceColor, Qt::LeftButton);
    ASSERT_NE(p->theCpSourceColor->popup(), nullptr);
    QToolButton* red = nullptr;
    // The swatch is found by its "Red" tool tip; if several matched, the last would be used.
    for (QToolButton* swatch : p->theCpSourceColor->popup()->findChildren<QToolButton*>())
        if (swatch->toolTip() == "Red")
            red = swatch;
    ASSERT_NE(red, nullptr);
    // Picking one swatch commits once and sets all seven sources.
    QTest::mouseClick(red, Qt::LeftButton);

    EXPECT_EQ(undoStack()->count(), count + 1);
    const struct
    {
        const char* theName;
        int theSource;
    } expected[] = {{"GrSource", 65280}, {"RSource", 65280}, {"GSource", 0}, {"BSource", 0},
                    {"LSource", 65280},  {"SSource", 65535}, {"HSource", 0}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.theName);
        EXPECT_EQ(thresholdValue(index, e.theName), QVariant(e.theSource));
    }
    // The ranges keep their width around the markers.
    EXPECT_GT(thresholdValue(index, "RHi").toInt() - thresholdValue(index, "RLo").toInt(), 3000);
}

TEST_F(ThresholdPanel, LineDragShowsTheSourceColourAndCommitsOnceOnRelease)
{
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    // Model 1 shows the RGB page, where the red line sits.
    setThresholdValues(index, {{"AThr", false}, {"Model", 1}});
    QtwColorLine* line = p->theClR;
    const QPoint marker = line->markerRect().center();
    const int count = undoStack()->count();
    QSignalSpy committed(p, &VnGuiColorSelect::signalColorSelect);
    // Press on the marker's centre, then two moves, 60 and 120 pixels right.
    sendMouse(line, QEvent::MouseButtonPress, marker);
    sendMouse(line, QEvent::MouseMove, marker + QPoint(60, 0));
    sendMouse(line, QEvent::MouseMove, marker + QPoint(120, 0));
    // While the drag lasts nothing is committed.
    EXPECT_EQ(committed.count(), 0);
    EXPECT_EQ(undoStack()->count(), count);
    // The source colour follows the red line's colour with the green and blue lines'.
    EXPECT_EQ(p->theCpSourceColor->currentColor().red(), line->getColor().red() >> 8);
    EXPECT_GT(p->theCpSourceColor->currentColor().red(), 100);
    sendMouse(line, QEvent::MouseButtonRelease, marker + QPoint(120, 0));
    EXPECT_EQ(committed.count(), 1);
    EXPECT_EQ(undoStack()->count(), count + 1);
    // The stored source equals the line's colour exactly, with no rounding between release and
    // commit.
    EXPECT_EQ(thresholdValue(index, "RSource"), QVariant(line->getColor().red()));
}

TEST_F(ThresholdPanel, SourceEyedropperClickTakesTheColourWithItsMarginAndCommitsOnRelease)
{
    // Kept to read the pipe's stop filter while the eyedropper is on and after.
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    showDocument();
    // An extra threshold before the one under test, so the panel's filter is not the first in the
    // chain.
    addThreshold();
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    setThresholdValues(index, {{"AThr", false}, {"UseBkgr", true}});
    const int count = undoStack()->count();

    // Turning the source eyedropper on sets the pipe's stop filter to 1, a bitmap cursor on the
    // viewport and disables the destination eyedropper.
    p->theTbSourceEye->setChecked(true);
    EXPECT_EQ(pipe->getStopFilter(), 1);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(p->theTbDestEye->isEnabled());
    // On: no background and the dark ranges, without a command.
    EXPECT_FALSE(p->theChBUseBkgr->isChecked());
    EXPECT_EQ(undoStack()->count(), count);
    expectRange(p->rangeLines()[4], 0, 4095, "value when on");

    bool taken = false;
    // Canvas (1, 2) reads image (3, 3), orange (200, 100, 50); taken reports that the view
    // consumed the press.
    sendMouse(view.viewport(), QEvent::MouseButtonPress, over(QPoint(1, 2)), &taken);
    EXPECT_TRUE(taken);
    EXPECT_EQ(p->theCpSourceColor->currentColor(), QColor(200, 100, 50));
    // The same pixel as a QtwColor, so the value, saturation and hue expected come from its own
    // conversions.
    QtwColor clicked;
    clicked.setRgb(QColor(200, 100, 50));
    const QList<VnGuiColorSelect::RangeLine> lines = p->rangeLines();
    // A click spans the pixel's value plus and minus 4095: red 200 × 256 = 51200 gives 47105 to
    // 55295.
    expectRange(lines[1], 200 * 256 - 4095, 200 * 256 + 4095, "red");
    expectRange(lines[2], 100 * 256 - 4095, 100 * 256 + 4095, "green");
    expectRange(lines[3], 50 * 256 - 4095, 50 * 256 + 4095, "blue");
    // Value is capped at 65535 at the top.
    expectRange(lines[4], clicked.value() - 4095, std::min(65535, clicked.value() + 4095), "value");
    expectRange(lines[5], clicked.saturation() - 4095, clicked.saturation() + 4095, "saturation");
    expectRange(lines[6], clicked.hue() - 4095, clicked.hue() + 4095, "hue");
    // Grey weights the sixteen-bit components: 0.299 × 51200 + 0.587 × 25600 + 0.114 × 12800 =
    // 31795.2, so the range is about 27700 to 35890.
    const double grey = 0.299 * 200 * 256 + 0.587 * 100 * 256 + 0.114 * 50 * 256;
    expectRange(lines[0], int(grey - 4095), int(grey + 4095), "grey");
    // Sampling commits nothing before the release.
    EXPECT_EQ(undoStack()->count(), count);

    // Release ends sampling: the button unchecks itself, the stop filter returns to -1, the cross
    // cursor comes back and so does the destination eyedropper.
    sendMouse(view.viewport(), QEvent::MouseButtonRelease, over(QPoint(1, 2)), &taken);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(p->theTbSourceEye->isChecked());
    EXPECT_EQ(pipe->getStopFilter(), -1);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(p->theTbDestEye->isEnabled());
    // Off: the background box as it was, and one command with the ranges.
    EXPECT_TRUE(p->theChBUseBkgr->isChecked());
    EXPECT_EQ(undoStack()->count(), count + 1);
    EXPECT_NEAR(thresholdValue(index, "RLo").toInt(), 200 * 256 - 4095, lineStep(p->theClR));
    EXPECT_EQ(thresholdValue(index, "UseBkgr"), QVariant(true));
}

TEST_F(ThresholdPanel, SourceEyedropperDragSpansThePixelsPassedAndOutsideChangesNothing)
{
    showDocument();
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    setThresholdValues(index, {{"AThr", false}});
    // Sampling is on, but no button is pressed yet.
    p->theTbSourceEye->setChecked(true);
    // A move before any press is sound: the range is that pixel's.
    sendMouse(view.viewport(), QEvent::MouseMove, over(QPoint(3, 2)));
    // One pixel gives a zero-width range, 25600 to 25600, which reads at the marker's edges, hence
    // six steps of tolerance.
    expectRange(p->rangeLines()[1], 100 * 256, 100 * 256, "red of the first move", 6);

    // Press on orange and move to green: the ranges grow to span both pixels, with no margin
    // added.
    sendMouse(view.viewport(), QEvent::MouseButtonPress, over(QPoint(1, 2)));
    sendMouse(view.viewport(), QEvent::MouseMove, over(QPoint(1, 2)));
    sendMouse(view.viewport(), QEvent::MouseMove, over(QPoint(3, 2)));
    const QList<VnGuiColorSelect::RangeLine> lines = p->rangeLines();
    // Red 25600 to 51200, green 25600 to 38400, blue 12800 to 15360.
    expectRange(lines[1], 100 * 256, 200 * 256, "red");
    expectRange(lines[2], 100 * 256, 150 * 256, "green");
    expectRange(lines[3], 50 * 256, 60 * 256, "blue");

    // Outside the image: the colour and every range stay.
    QList<LineReading> before;
    for (const auto& line : lines)
        before << readLine(line);
    const QColor source = p->theCpSourceColor->currentColor();
    // One point past the image and one at a negative x, each tried as a move and as a press.
    for (const QPoint& outside : {QPoint(50, 50), QPoint(-3, 1)}) {
        sendMouse(view.viewport(), QEvent::MouseMove, over(outside));
        sendMouse(view.viewport(), QEvent::MouseButtonPress, over(outside));
    }
    EXPECT_EQ(p->theCpSourceColor->currentColor(), source);
    for (int i = 0; i < lines.size(); ++i) {
        const LineReading now = readLine(lines[i]);
        EXPECT_EQ(now.theLow, before[i].theLow) << i;
        EXPECT_EQ(now.theHigh, before[i].theHigh) << i;
    }
    // Switched off so the panel is not left sampling.
    p->theTbSourceEye->setChecked(false);
}

TEST_F(ThresholdPanel, SourceEyedropperOffByItsButtonRestoresTheBackgroundAndCommits)
{
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    setThresholdValues(index, {{"AThr", false}, {"UseBkgr", true}});
    const int count = undoStack()->count();
    QSignalSpy committed(p, &VnGuiColorSelect::signalColorSelect);
    // No pixel is sampled, so the ranges committed later are the dark ones set when it turned on.
    p->theTbSourceEye->setChecked(true);
    EXPECT_FALSE(p->theChBUseBkgr->isChecked());
    EXPECT_EQ(committed.count(), 0);
    // Switching the button off commits once and checks the background box again.
    p->theTbSourceEye->setChecked(false);
    EXPECT_TRUE(p->theChBUseBkgr->isChecked());
    EXPECT_EQ(committed.count(), 1);
    EXPECT_EQ(undoStack()->count(), count + 1);
    EXPECT_EQ(thresholdValue(index, "LLo"), QVariant(0));
    EXPECT_NEAR(thresholdValue(index, "LHi").toInt(), 4095, lineStep(p->theClL));
}

TEST_F(ThresholdPanel, DestinationEyedropperTakesTheColourUnderThePointer)
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    showDocument();
    int index = -1;
    VnGuiColorSelect* p = addPanel(&index);
    setThresholdValues(index, {{"AThr", false}});
    const int count = undoStack()->count();
    // The destination eyedropper disables the source one but leaves the stop filter at -1.
    p->theTbDestEye->setChecked(true);
    EXPECT_FALSE(p->theTbSourceEye->isEnabled());
    EXPECT_EQ(pipe->getStopFilter(), -1);
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BitmapCursor);

    // A press outside the image leaves the default white.
    sendMouse(view.viewport(), QEvent::MouseButtonPress, over(QPoint(50, 50)));
    EXPECT_EQ(p->theCpDestColor->currentColor(), QColor(Qt::white));
    // Canvas (1, 2) gives orange; the move after it to canvas (1, 4), image (3, 5), gives grey.
    sendMouse(view.viewport(), QEvent::MouseButtonPress, over(QPoint(1, 2)));
    EXPECT_EQ(p->theCpDestColor->currentColor(), QColor(200, 100, 50));
    sendMouse(view.viewport(), QEvent::MouseMove, over(QPoint(1, 4)));
    EXPECT_EQ(p->theCpDestColor->currentColor(), QColor(90, 90, 90));
    // Nothing commits until release.
    EXPECT_EQ(undoStack()->count(), count);

    sendMouse(view.viewport(), QEvent::MouseButtonRelease, over(QPoint(1, 4)));
    EXPECT_FALSE(p->theTbDestEye->isChecked());
    EXPECT_TRUE(p->theTbSourceEye->isEnabled());
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
    // Release commits the last colour taken, grey.
    EXPECT_EQ(undoStack()->count(), count + 1);
    EXPECT_EQ(thresholdValue(index, "DestColor").value<QColor>(), QColor(90, 90, 90));

    // A region wholly outside the image shows the image from its own origin.
    VnImage* document = panelDocument();
    // Canvas (1, 2) then reads image (1, 2), which is orange.
    document->setQRoi(QRect(20, 20, 5, 5));
    VnSFKernelData::getInstance()->setImage(document);
    p->theTbDestEye->setChecked(true);
    sendMouse(view.viewport(), QEvent::MouseButtonPress, over(QPoint(1, 2)));
    EXPECT_EQ(p->theCpDestColor->currentColor(), QColor(200, 100, 50));
    p->theTbDestEye->setChecked(false);
}

TEST_F(ThresholdPanel, PanelDestroyedWhileSamplingLeavesNoTrace)
{
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    showDocument();
    // A member pointer runs the same steps once with each eyedropper.
    for (QToolButton* VnGuiColorSelect::*eye : {&VnGuiColorSelect::theTbSourceEye, &VnGuiColorSelect::theTbDestEye}) {
        int index = -1;
        VnGuiColorSelect* p = addPanel(&index);
        setThresholdValues(index, {{"AThr", false}});
        (p->*eye)->setChecked(true);
        // Removing the filter while its eyedropper is on must take back the stop filter and the
        // cursor.
        thresholdManipulator()->removeFilter(thresholdManipulator()->getFilterGui(index));
        EXPECT_EQ(pipe->getStopFilter(), -1);
        EXPECT_EQ(view.viewport()->cursor().shape(), Qt::CrossCursor);
        // taken starts true, so a false afterwards shows the release went unhandled.
        bool taken = true;
        sendMouse(view.viewport(), QEvent::MouseButtonRelease, QPoint(3, 3), &taken);
        EXPECT_FALSE(taken);
    }
}
