/*
 * Tests the filter chain editor, a tool box with one tab per filter of the image filter pipe. The
 * tests cover drops of filter titles, drags of whole pages between tabs, the bold current tab and
 * the right-click menu. Each test builds a chain with makeChain, drives the editor with
 * synthesized drag, mouse and context-menu events, and checks the result through chainTypes and
 * the undo stack. Timed behaviour, such as removing a drag's placeholder, is driven by advancing
 * the fixture's clock by SfGuiFilterPipe::kDragTimeMs. Menus go to the fixture's prompt, which
 * records each menu it shows and answers with theMenuChoice.
 */
#include "FilterTestSupport.h"
#include "SfGuiImageFilter.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QTest>

namespace {

using namespace FilterTest;
using FilterChainEditor = ChainTest;

// Returns the font weight of each button in the given order, so a test can compare it with a list
// of QFont::Bold and QFont::Normal values.
QList<int> weightsOf(const QList<QWidget*>& aButtons)
{
    QList<int> weights;
    for (const QWidget* button : aButtons)
        weights << button->font().weight();
    return weights;
}

// A right click as the toolkit delivers it to the editor, at aPos of aWidget.
void rightClick(SfGuiFilterPipe* anEditor, QWidget* aWidget, const QPoint& aPos)
{
    // The event is sent to the editor, not to aWidget, so the point is first mapped into editor
    // coordinates; the global position is derived from that same editor point.
    const QPoint at = aWidget->mapTo(anEditor, aPos);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, anEditor->mapToGlobal(at));
    QApplication::sendEvent(anEditor, &event);
}

// A right click away from every tab: into the current page's corner, or anywhere without pages.
void rightClickEmpty(SfGuiFilterPipe* anEditor)
{
    // With no pages, currentIndex() names no page and widget() yields null, so the click falls
    // back to the editor's centre; otherwise the point sits 2 pixels in from the page's
    // bottom-right corner, inside the page.
    QWidget* page = anEditor->widget(anEditor->currentIndex());
    if (page)
        rightClick(anEditor, page, QPoint(page->width() - 2, page->height() - 2));
    else
        rightClick(anEditor, anEditor, QPoint(anEditor->width() / 2, anEditor->height() / 2));
}

// The editor finds its tab buttons through their toolkit class, so the test checks that there is
// one button per page and that the buttons come in page order, each showing its item text.
TEST_F(FilterChainEditor, tabButtonsAreTheToolkitsPrivateTabWidgets)
{
    makeChain({kBlur, kEdges, kContrast});
    const QList<QWidget*> buttons = editor()->collectTabButtons();
    // Should this fail, the toolkit renamed or restructured its tool box tabs: the editor's drags,
    // bold tab and right-click all rest on finding them.
    ASSERT_EQ(buttons.size(), editor()->count()) << "the tool box's tab buttons (class QToolBoxButton) were not found";
    for (int i = 0; i < buttons.size(); ++i) {
        auto* button = qobject_cast<QAbstractButton*>(buttons[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), editor()->itemText(i));
    }
}

// Each case drops Contrast at tabMiddle(theTab) moved by theOffset pixels, onto the chain Blur,
// Edges. For example, tab 0 at offset -1 has no tab middle at or above it, so Contrast goes to
// index 0, while tab 1 at offset -1 has only tab 0 above it, so Contrast goes to index 1.
TEST_F(FilterChainEditor, aDropCreatesTheFilterBelowEveryTabWhoseMiddleIsAtOrAboveThePointer)
{
    makeChain({kBlur, kEdges});
    const auto data = textData(QStringLiteral("Contrast"));
    const struct
    {
        int theTab;
        int theOffset;
        QList<int> theChain;
    } cases[] = {
        {0, -1, {kContrast, kBlur, kEdges}},
        {0, 0, {kBlur, kContrast, kEdges}}, // on a middle: that tab counts as
                                            // above
        {0, 1, {kBlur, kContrast, kEdges}},
        {1, -1, {kBlur, kContrast, kEdges}},
        {1, 0, {kBlur, kEdges, kContrast}},
        {1, 1, {kBlur, kEdges, kContrast}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.theTab << " offset " << c.theOffset);
        // In a tool box the current page lies between its tab and the next one. Resetting the
        // current page every round keeps the tab positions, and so tabMiddle, the same for each
        // case.
        editor()->setCurrentIndex(1);
        const QPoint at = tabMiddle(c.theTab) + QPoint(0, c.theOffset);
        // Enter, move and drop are the steps a real drag takes, and each must be accepted for the
        // filter to be created.
        ASSERT_TRUE(dragEnter(editor(), data.get(), at));
        ASSERT_TRUE(dragMove(editor(), data.get(), at));
        ASSERT_TRUE(drop(editor(), data.get(), at));
        EXPECT_EQ(chainTypes(), c.theChain);
        EXPECT_EQ(editor()->count(), 3);
        // Undoing restores Blur, Edges for the next case. The assertion stops the loop if the drop
        // did not leave exactly one step to undo.
        stack.undo();
        ASSERT_EQ(chainTypes(), QList<int>({kBlur, kEdges}));
    }
}

// However little room the control gets, an empty chain keeps an area to drop the first filter on,
// tall enough for the placeholder a drag shows.
TEST_F(FilterChainEditor, anEmptyChainSqueezedToItsMinimumKeepsRoomToDropOn)
{
    // Squeezes the whole control to its minimum size hint while the chain is still empty.
    control->resize(control->minimumSizeHint());
    settle();
    const QRect area = editor()->geometry();
    // The editor's geometry must still lie inside the control, with at least 200 pixels of width
    // and three text lines of height.
    ASSERT_TRUE(control->rect().contains(area));
    EXPECT_GE(area.width(), 200);
    EXPECT_GE(area.height(), 3 * editor()->fontMetrics().height());

    const auto data = textData(QStringLiteral("Contrast"));
    // With no pages there are no tabs to aim at, so the drag goes to the editor's centre.
    const QPoint middle = editor()->rect().center();
    ASSERT_TRUE(dragEnter(editor(), data.get(), middle));
    ASSERT_TRUE(dragMove(editor(), data.get(), middle));
    settle();
    // The placeholder's tab lies inside the area.
    const QWidget* placeholder = editor()->collectTabButtons().value(0);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(editor()->rect().contains(placeholder->geometry()));
    ASSERT_TRUE(drop(editor(), data.get(), middle));
    EXPECT_EQ(chainTypes(), QList<int>({kContrast}));
}

// A drag leave does not remove the placeholder at once. It stays for kDragTimeMs, so a drag that
// wanders briefly off the editor and comes back finds it still there.
TEST_F(FilterChainEditor, thePlaceholderStaysOverAShortLeaveAndGoesAfterTheLeaveTime)
{
    makeChain({kBlur, kEdges});
    const auto data = textData(QStringLiteral("Contrast"));
    // One pixel above tab 0's middle, so no middle is at or above the pointer and the placeholder
    // becomes the first of three items.
    const QPoint top = tabMiddle(0) - QPoint(0, 1);
    ASSERT_TRUE(dragEnter(editor(), data.get(), top));
    ASSERT_TRUE(dragMove(editor(), data.get(), top));
    ASSERT_EQ(editor()->count(), 3);
    EXPECT_EQ(editor()->itemText(0), QStringLiteral("Contrast"));
    // The placeholder's page is a plain QLabel, not a filter page, and the chain itself is not
    // changed yet.
    EXPECT_NE(qobject_cast<QLabel*>(editor()->widget(0)), nullptr);

    dragLeave(editor());
    // Advancing by one millisecond less than the leave time leaves the placeholder in place.
    clock->advance(SfGuiFilterPipe::kDragTimeMs - 1);
    EXPECT_EQ(editor()->count(), 3);
    // Back in time: the same placeholder, accepted at once.
    EXPECT_TRUE(dragEnter(editor(), data.get(), top));
    dragLeave(editor());
    // After a second leave, the full leave time removes the placeholder: two items are left, and
    // the chain was never touched.
    clock->advance(SfGuiFilterPipe::kDragTimeMs);
    EXPECT_EQ(editor()->count(), 2);
    EXPECT_EQ(chainTypes(), QList<int>({kBlur, kEdges}));
    // The current tab is bold again once the placeholder has gone.
    editor()->setCurrentIndex(0);
    // Checks that the placeholder's removal does not leave the bold weight on the wrong tab.
    EXPECT_EQ(weightsOf(editor()->collectTabButtons()), QList<int>({QFont::Bold, QFont::Normal}));

    // After a drop the next drag shows its placeholder at once, even at the index of the last.
    ASSERT_TRUE(dragEnter(editor(), data.get(), top));
    ASSERT_TRUE(dragMove(editor(), data.get(), top));
    ASSERT_TRUE(drop(editor(), data.get(), top));
    ASSERT_EQ(chainTypes(), QList<int>({kContrast, kBlur, kEdges}));
    // The point is recomputed because the drop added a tab and moved tab 0's middle; the count of
    // 4 is three filters plus the new placeholder.
    const QPoint again = tabMiddle(0) - QPoint(0, 1);
    ASSERT_TRUE(dragEnter(editor(), data.get(), again));
    ASSERT_TRUE(dragMove(editor(), data.get(), again));
    EXPECT_EQ(editor()->count(), 4);
}

// Each case must be refused at enter, at move and at drop, so neither a placeholder nor a filter
// appears.
TEST_F(FilterChainEditor, dragsAreRefusedWithoutAnImageOrAFilterOfTheirTitle)
{
    makeChain({kBlur});
    // The data carries only HTML, with no plain text, even though its visible text is a known
    // title.
    auto html = std::make_unique<QMimeData>();
    html->setHtml(QStringLiteral("<b>Blur</b>"));
    const struct
    {
        const char* theName;
        bool theImage;
        // The case array owns its mime data through unique_ptr, so the HTML data is moved in
        // rather than copied.
        std::unique_ptr<QMimeData> theData;
    } cases[] = {
        {"no image", false, textData(QStringLiteral("Edges"))},
        {"unknown title", true, textData(QStringLiteral("Sharpen"))},
        {"title with another case", true, textData(QStringLiteral("edges"))},
        {"not plain text", true, std::move(html)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        // The "no image" case sets a default-constructed VnImage; the other cases set a VnImage
        // built with sizes.
        VnSFKernelData::getInstance()->setImage(c.theImage ? new VnImage(5, 3, 3) : new VnImage());
        const QPoint at = tabMiddle(0) + QPoint(0, 1);
        EXPECT_FALSE(dragEnter(editor(), c.theData.get(), at));
        EXPECT_FALSE(dragMove(editor(), c.theData.get(), at));
        EXPECT_FALSE(drop(editor(), c.theData.get(), at));
        EXPECT_EQ(editor()->count(), 1);
        EXPECT_EQ(chainTypes(), QList<int>({kBlur}));
    }
}

// --- page drags ---------------------------------------------------------------------------------

class PageDrag : public ChainTest
{
protected:
    // Presses on tab anIndex and moves the pointer by aMove with the button held.
    void dragTab(int anIndex, const QPoint& aMove)
    {
        QWidget* button = editor()->collectTabButtons().value(anIndex);
        ASSERT_NE(button, nullptr);
        const QPoint start(button->width() / 2, button->height() / 2);
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(button, start + aMove);
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, start + aMove);
    }
    // While the drag runs: the page is dropped on the editor at aPos.
    void dropAt(const QPoint& aPos)
    {
        // The scripted drag calls theDuring while it runs. The callback drops the dragged data on
        // the editor at aPos and reports CopyAction as the drag's result.
        drags.theDuring = [this, aPos](const QMimeData* aData) {
            EXPECT_TRUE(dragEnter(editor(), aData, aPos));
            EXPECT_TRUE(dragMove(editor(), aData, aPos));
            EXPECT_TRUE(drop(editor(), aData, aPos));
            return Qt::CopyAction;
        };
    }

    // Stands in for the toolkit's drag. It records the text and the offered actions of every drag
    // that starts, and runs theDuring as the drag's body.
    ScriptedDrag drags;
};

// The moves have Manhattan lengths 19, 19 and 20: (0,19) and (-10,9) stay below the threshold and
// start no drag, while (-10,10) reaches it, so a drag starts once the length is 20.
TEST_F(PageDrag, startsAtTwentyPixelsWithTheFiltersTitleAndHidesThePage)
{
    makeChain({kBlur, kEdges});
    settle();
    dragTab(1, QPoint(0, 19));
    dragTab(1, QPoint(-10, 9));
    EXPECT_TRUE(drags.theTexts.isEmpty());
    dragTab(1, QPoint(-10, 10));
    ASSERT_EQ(drags.theTexts, QStringList({"Edges"}));
    // The page drag offers only a copy, never a move.
    EXPECT_EQ(drags.theActions.value(0), Qt::DropActions(Qt::CopyAction));
    // Hidden until the drop is dealt with.
    EXPECT_TRUE(editor()->widget(1)->isHidden());
    EXPECT_TRUE(editor()->collectTabButtons().value(1)->isHidden());
}

TEST_F(PageDrag, aPageDroppedAboveTheFirstTabMovesItsFilterToTheHead)
{
    makeChain({kBlur, kEdges, kContrast});
    const int steps = stack.count();
    dropAt(tabMiddle(0) - QPoint(0, 1));
    // Drags the third tab 30 pixels upwards; the drop position was set by dropAt before the drag
    // begins.
    dragTab(2, QPoint(0, -30));
    // The move waits for the drag to be over.
    EXPECT_EQ(chainTypes(), QList<int>({kBlur, kEdges, kContrast}));
    // Once the leave time passes, Contrast is at the head, its page is shown again, and the move
    // is a single undo step.
    clock->advance(SfGuiFilterPipe::kDragTimeMs);
    EXPECT_EQ(chainTypes(), QList<int>({kContrast, kBlur, kEdges}));
    EXPECT_EQ(editor()->itemText(0), QStringLiteral("Contrast (1)"));
    EXPECT_FALSE(editor()->widget(0)->isHidden());
    EXPECT_EQ(editor()->count(), 3);
    EXPECT_EQ(stack.count(), steps + 1);
    stack.undo();
    EXPECT_EQ(chainTypes(), QList<int>({kBlur, kEdges, kContrast}));
}

TEST_F(PageDrag, aPageDroppedRightBelowItsOwnTabComesBackUnchanged)
{
    makeChain({kBlur, kEdges, kContrast});
    editor()->setCurrentIndex(1);
    const int steps = stack.count();
    // Between the middles of its own tab and the next one.
    dropAt(tabMiddle(1) + QPoint(0, (tabMiddle(2).y() - tabMiddle(1).y()) / 2));
    dragTab(1, QPoint(0, 25));
    clock->advance(SfGuiFilterPipe::kDragTimeMs);
    EXPECT_EQ(chainTypes(), QList<int>({kBlur, kEdges, kContrast}));
    // A drop back on the same place pushes no command and leaves page 1 current.
    EXPECT_EQ(stack.count(), steps);
    EXPECT_EQ(editor()->currentIndex(), 1);
    EXPECT_FALSE(editor()->widget(1)->isHidden());
    QWidget* tab = editor()->collectTabButtons().value(1);
    EXPECT_FALSE(tab->isHidden());
    // The tab must not stay pressed after the mouse release was consumed by the drag.
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(tab)->isDown());
}

TEST_F(PageDrag, aPageDroppedOutsideOrCancelledRemovesItsFilterInOneStep)
{
    makeChain({kBlur, kEdges});
    // Cancelled, or taken by another window: nothing reaches the editor.
    for (Qt::DropAction result : {Qt::IgnoreAction, Qt::CopyAction}) {
        SCOPED_TRACE(int(result));
        // stack.index() is used rather than count(). After undo, the undone command stays on the
        // stack until the next push replaces it, so only the index rises by exactly one each
        // round.
        const int steps = stack.index();
        drags.theDuring = [result](const QMimeData*) { return result; };
        dragTab(0, QPoint(0, 40));
        clock->advance(SfGuiFilterPipe::kDragTimeMs);
        EXPECT_EQ(chainTypes(), QList<int>({kEdges}));
        EXPECT_EQ(editor()->count(), 1);
        EXPECT_EQ(stack.index(), steps + 1);
        stack.undo();
        EXPECT_EQ(chainTypes(), QList<int>({kBlur, kEdges}));
        EXPECT_EQ(editor()->count(), 2);
    }
}

// --- current tab and right-click menu -----------------------------------------------------------

TEST_F(FilterChainEditor, onlyTheCurrentTabIsBold)
{
    makeChain({kBlur, kEdges, kContrast});
    // The order 0, 2, 1 makes the bold weight move both down and up the list of tabs.
    for (int current : {0, 2, 1}) {
        SCOPED_TRACE(current);
        editor()->setCurrentIndex(current);
        QList<int> expected(3, QFont::Normal);
        expected[current] = QFont::Bold;
        EXPECT_EQ(weightsOf(editor()->collectTabButtons()), expected);
    }
}

TEST_F(FilterChainEditor, theMenuListsEveryFilterAndEnablesWhatTheChainAllows)
{
    // The prompt records a submenu as its title followed by its entries. A disabled entry ends in
    // " (off)" and a separator is "-".
    const QString filters = QStringLiteral(">[Test filter, Blur, Edges, Contrast]");
    const struct
    {
        const char* theName;
        bool theImage;
        bool thePage;
        QStringList theMenu;
    } cases[] = {
        {"no image",
         false,
         true,
         {"Filter append" + filters + " (off)", "Filter insert above" + filters + " (off)",
          "Filter insert below" + filters + " (off)", "-", "Remove current filter (off)", "Remove all filters (off)"}},
        {"an image, no page",
         true,
         false,
         {"Filter append" + filters, "Filter insert above" + filters + " (off)",
          "Filter insert below" + filters + " (off)", "-", "Remove current filter (off)", "Remove all filters (off)"}},
        {"an image and a page",
         true,
         true,
         {"Filter append" + filters, "Filter insert above" + filters, "Filter insert below" + filters, "-",
          "Remove current filter", "Remove all filters"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theName);
        // The cases run in order: the first builds Blur, the second undoes it to an empty chain,
        // and the third builds Blur again.
        if (c.thePage && editor()->count() == 0)
            makeChain({kBlur});
        if (!c.thePage && editor()->count() > 0)
            stack.undo();
        VnSFKernelData::getInstance()->setImage(c.theImage ? new VnImage(5, 3, 3) : new VnImage());
        const int steps = stack.count();
        // Clears the recorded menus so that exactly this right click's menu is checked.
        prompt.theMenus.clear();
        rightClickEmpty(editor());
        ASSERT_EQ(prompt.theMenus.size(), 1);
        EXPECT_EQ(prompt.theMenus.first(), c.theMenu);
        // Closed without a choice: nothing changes.
        EXPECT_EQ(stack.count(), steps);
    }
}

TEST_F(FilterChainEditor, menuInsertionsGoAboveOrBelowTheCurrentPageOrAtTheEnd)
{
    const struct
    {
        const char* theChoice;
        int theCurrent;
        QList<int> theChain;
    } cases[] = {
        {"Filter insert above/Contrast", 0, {kContrast, kBlur, kEdges}},
        {"Filter insert above/Contrast", 1, {kBlur, kContrast, kEdges}},
        {"Filter insert below/Contrast", 0, {kBlur, kContrast, kEdges}},
        {"Filter insert below/Contrast", 1, {kBlur, kEdges, kContrast}},
        {"Filter append/Contrast", 0, {kBlur, kEdges, kContrast}},
    };
    makeChain({kBlur, kEdges});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.theChoice << " on " << c.theCurrent);
        editor()->setCurrentIndex(c.theCurrent);
        // A choice names a submenu entry as "submenu/entry".
        prompt.theMenuChoice = QString::fromLatin1(c.theChoice);
        rightClickEmpty(editor());
        EXPECT_EQ(chainTypes(), c.theChain);
        // Undo after every insertion returns the chain to Blur, Edges for the next case.
        stack.undo();
        ASSERT_EQ(chainTypes(), QList<int>({kBlur, kEdges}));
    }
}

// Page 2 is current, but the right click on tab 0 makes page 0 current first, so "Remove current
// filter" removes Blur rather than Contrast.
TEST_F(FilterChainEditor, aRightClickOnATabMakesItsPageCurrentSoThatItsFilterIsRemoved)
{
    makeChain({kBlur, kEdges, kContrast});
    editor()->setCurrentIndex(2);
    prompt.theMenuChoice = QStringLiteral("Remove current filter");
    QWidget* tab = editor()->collectTabButtons().value(0);
    settle();
    rightClick(editor(), tab, QPoint(tab->width() / 2, tab->height() / 2));
    EXPECT_EQ(chainTypes(), QList<int>({kEdges, kContrast}));
    stack.undo();
    EXPECT_EQ(chainTypes(), QList<int>({kBlur, kEdges, kContrast}));
}

// The click lands on the page's filter-on check box. The menu is still shown once, but the box
// keeps its check and no command is pushed.
TEST_F(FilterChainEditor, aRightClickOverAPagesControlLeavesTheControlAlone)
{
    makeChain({kBlur});
    auto* page = qobject_cast<SfGuiImageFilter*>(editor()->widget(0));
    ASSERT_NE(page, nullptr);
    settle();
    ASSERT_TRUE(page->theChBFilterOn->isChecked());
    const int steps = stack.count();
    rightClick(editor(), page->theChBFilterOn, QPoint(5, page->theChBFilterOn->height() / 2));
    EXPECT_EQ(prompt.theMenus.size(), 1);
    EXPECT_TRUE(page->theChBFilterOn->isChecked());
    EXPECT_EQ(stack.count(), steps);
}

TEST_F(FilterChainEditor, removingAllFiltersIsOneStepAndClearsWhatThePagesMissed)
{
    makeChain({kBlur, kEdges});
    const int steps = stack.count();
    prompt.theMenuChoice = QStringLiteral("Remove all filters");
    rightClickEmpty(editor());
    EXPECT_TRUE(chainTypes().isEmpty());
    EXPECT_EQ(editor()->count(), 0);
    ASSERT_EQ(stack.count(), steps + 1);
    // Both pages go in one command with this text, and no warning is logged.
    EXPECT_EQ(stack.text(steps), QStringLiteral("Remove filters"));
    EXPECT_TRUE(logged.isEmpty());
    stack.undo();
    EXPECT_EQ(chainTypes(), QList<int>({kBlur, kEdges}));
    EXPECT_EQ(editor()->count(), 2);

    // A filter in the chain without a page (a plug-in that failed to make one) goes too.
    VnSFKernelData::getInstance()->getImageFilterPipe()->appendFilter(new ChainFilter(kContrast, 99));
    rightClickEmpty(editor());
    EXPECT_TRUE(chainTypes().isEmpty());
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains(QStringLiteral("Not all filters removed!!!")));
    EXPECT_TRUE(logged.first().contains(QStringLiteral("SfGuiFilterPipe")));
}

} // namespace
