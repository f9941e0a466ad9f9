/*
 * Tests the filter manipulator that keeps the kernel's filter chain, the tool box of filter panels
 * and the undo stack in step. Each test creates, removes, moves, enables or animates filters
 * through the manipulator or a panel's widgets. It then compares the chain order from chain() with
 * the page order from pages() and inspects the commands pushed on the stack. The fixture resets
 * the kernel before wiring the manipulator to its tool box and stack, and clears the stack
 * afterwards. Filters are named by their index, and panel() looks a panel up by that index.
 */
#include "KernelFixtures.h"
#include "SfGuiImageFilter.h"
#include "VnAppError.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>
#include <QToolBox>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace KernelFixtures;

namespace {
class FilterBases : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The kernel is reset before the manipulator is wired, so no filter from an earlier test
        // remains and the first filter a test creates gets index 1.
        resetKernel();
        manipulator.initManipulator(&toolBox);
        manipulator.setUndoStack(&stack);
    }
    void TearDown() override { stack.clear(); }

    // Filter indexes in chain order, and the indexes of the tool box pages in page order.
    QList<int> chain() const
    {
        QList<int> indexes;
        VnImageFilterPipe* pipe = kd->getImageFilterPipe();
        for (int i = 0; i < pipe->getFilterCount(); ++i)
            indexes << pipe->getFilter(i)->getFilterIndex();
        return indexes;
    }
    QList<int> pages() const
    {
        QList<int> indexes;
        for (int i = 0; i < toolBox.count(); ++i)
            indexes << manipulator.getFilterIdx(static_cast<SfGuiImageFilter*>(toolBox.widget(i)));
        return indexes;
    }
    SfGuiImageFilter* panel(int anIndex) { return manipulator.getFilterGui(anIndex); }

    VnSFKernelData* kd = VnSFKernelData::getInstance();
    QToolBox toolBox;
    QUndoStack stack;
    TestFilterManipulator manipulator;
};
} // namespace

// A new index is the largest in use plus one, not the lowest free one: with 1, 2, 3 created and 2
// removed, the next filter gets 3 + 1 = 4.
TEST_F(FilterBases, IndexesGrowFromTheLargestInUse)
{
    EXPECT_TRUE(manipulator.createFilter(0));
    EXPECT_TRUE(manipulator.createFilter(1));
    EXPECT_TRUE(manipulator.createFilter(2));
    EXPECT_EQ(chain(), QList<int>({1, 2, 3}));
    manipulator.removeFilter(panel(2));
    // The argument is a chain position: after the removal the chain is {1, 3}, and position 2
    // appends filter 4 at its end.
    EXPECT_TRUE(manipulator.createFilter(2));
    EXPECT_EQ(chain(), QList<int>({1, 3, 4}));
    for (int index : {1, 3, 4})
        manipulator.removeFilter(panel(index));
    EXPECT_TRUE(chain().isEmpty());
    EXPECT_EQ(toolBox.count(), 0);
    // With no filter left, the largest in use plays no part and numbering starts again at 1.
    EXPECT_TRUE(manipulator.createFilter(0));
    EXPECT_EQ(chain(), QList<int>{1});
}

TEST_F(FilterBases, CreatedFilterTakesItsPositionInChainAndToolBox)
{
    manipulator.createFilter(0);
    manipulator.createFilter(1);
    // Position 0 puts the third filter in front of the chain and makes its page the first and
    // current one, titled with its index.
    EXPECT_TRUE(manipulator.createFilter(0));
    EXPECT_EQ(chain(), QList<int>({3, 1, 2}));
    EXPECT_EQ(pages(), QList<int>({3, 1, 2}));
    EXPECT_EQ(toolBox.itemText(0), "Test (3)");
    EXPECT_EQ(toolBox.currentIndex(), 0);
    EXPECT_NE(kd->getObject(FilterType, 3), nullptr);
    EXPECT_EQ(stack.text(stack.count() - 1), "Insert filter");
}

TEST_F(FilterBases, RefusedFilterLeavesNothingBehind)
{
    struct Case
    {
        bool refuseFilter, refuseControls;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuseFilter);
        // Both refusals, of the filter itself or of its controls, must leave no filter alive, no
        // page, no command and no kernel object.
        manipulator.theRefuseFilter = c.refuseFilter;
        manipulator.theRefuseControls = c.refuseControls;
        // theLive counts the test filter's instances, so an unchanged count shows the refused
        // filter was deleted.
        const int liveFilters = TestFilter::theLive;
        EXPECT_FALSE(manipulator.createFilter(0));
        EXPECT_EQ(TestFilter::theLive, liveFilters);
        EXPECT_EQ(toolBox.count(), 0);
        EXPECT_EQ(stack.count(), 0);
        EXPECT_TRUE(kd->getObjectsOfType(FilterType).isEmpty());
    }
}

TEST_F(FilterBases, UndoAndRedoKeepChainAndPagesInStep)
{
    manipulator.createFilter(0);
    manipulator.createFilter(1);
    manipulator.createFilter(1); // index 3 between 1 and 2
    ASSERT_EQ(pages(), QList<int>({1, 3, 2}));

    // Undo removes the last insertion from both the chain and the tool box and deletes its panel,
    // so panel(3) is null; redo builds a new panel at page 1.
    stack.undo();
    EXPECT_EQ(chain(), QList<int>({1, 2}));
    EXPECT_EQ(pages(), QList<int>({1, 2}));
    EXPECT_EQ(panel(3), nullptr);
    stack.redo();
    EXPECT_EQ(chain(), QList<int>({1, 3, 2}));
    EXPECT_EQ(pages(), QList<int>({1, 3, 2}));
    ASSERT_NE(panel(3), nullptr);
    EXPECT_EQ(toolBox.itemText(1), "Test (3)");

    // Removal and its undo.
    manipulator.removeFilter(panel(1));
    // Removing filter 1 drops it from chain and pages alike, and undo puts it back at position 0.
    EXPECT_EQ(chain(), QList<int>({3, 2}));
    EXPECT_EQ(pages(), QList<int>({3, 2}));
    stack.undo();
    EXPECT_EQ(chain(), QList<int>({1, 3, 2}));
    EXPECT_EQ(pages(), QList<int>({1, 3, 2}));
}

TEST_F(FilterBases, MovingAPanelMovesTheFilter)
{
    for (int i = 0; i < 3; ++i)
        manipulator.createFilter(i);
    // The moved panel goes after the target: filter 1 after filter 2 gives {2, 1, 3}.
    manipulator.moveFilter(panel(1), panel(2));
    EXPECT_EQ(chain(), QList<int>({2, 1, 3}));
    EXPECT_EQ(pages(), QList<int>({2, 1, 3}));
    stack.undo();
    EXPECT_EQ(chain(), QList<int>({1, 2, 3}));
    EXPECT_EQ(pages(), QList<int>({1, 2, 3}));
    // A null target moves the filter to the front, giving {3, 1, 2}.
    manipulator.moveFilter(panel(3), nullptr);
    EXPECT_EQ(chain(), QList<int>({3, 1, 2}));
    EXPECT_EQ(pages(), QList<int>({3, 1, 2}));
    const int commands = stack.count();
    // A move onto itself changes nothing and pushes no command.
    manipulator.moveFilter(panel(1), panel(1));
    EXPECT_EQ(stack.count(), commands);
}

TEST_F(FilterBases, EnablingPushesOnlyAChange)
{
    manipulator.createFilter(0);
    const int commands = stack.count();
    // A new filter starts enabled, so enabling it again pushes nothing.
    manipulator.enableFilter(1, true);
    EXPECT_EQ(stack.count(), commands);
    // The panel's box drives the switch.
    panel(1)->theChBFilterOn->setChecked(false);
    // Unchecking the panel's box pushes one command that writes false into the filter's first
    // default keyframe.
    EXPECT_EQ(stack.count(), commands + 1);
    EXPECT_EQ(stack.text(stack.count() - 1), "Enable/Disable filter");
    EXPECT_EQ(kd->getObject(FilterType, 1)->getDefaultKeyframes()[0].getValue(), QVariant(false));
    stack.undo();
    EXPECT_TRUE(panel(1)->theChBFilterOn->isChecked());
}

TEST_F(FilterBases, SwitchingAnimationOnSetsFirstKeyframes)
{
    manipulator.createFilter(0);
    // Redoing the command directly moves the current frame to 7 without putting it on the stack.
    CmdChangeFrame(7).redo();
    const int commands = stack.count();
    panel(1)->theChBAnimOn->setChecked(true);
    ASSERT_EQ(stack.count(), commands + 1);
    const QUndoCommand* macro = stack.command(stack.count() - 1);
    EXPECT_EQ(macro->text(), "Initialize animation");
    // Switching animation on for the first time pushes the switch together with an object change
    // that keys every parameter at the current frame 7.
    ASSERT_EQ(macro->childCount(), 2);
    EXPECT_EQ(macro->child(0)->text(), "Animation On/Off");
    EXPECT_EQ(macro->child(1)->text(), "Change object");
    const VnKernelObjectData* object = kd->getObject(FilterType, 1);
    EXPECT_TRUE(object->isAnimated());
    EXPECT_EQ(object->getKeyframedFrames(), QList<qint64>{7});

    // Off and on again: every parameter still has its key frames, so only the switch.
    panel(1)->theChBAnimOn->setChecked(false);
    panel(1)->theChBAnimOn->setChecked(true);
    // The second time, every parameter already has its keyframes, so the macro holds only the
    // switch.
    EXPECT_EQ(stack.command(stack.count() - 1)->childCount(), 1);
}

TEST_F(FilterBases, ResettingAnimationKeepsOneKeyframeAtTheCurrentFrame)
{
    // Animation belongs to clips; the panel's animation controls work only then.
    VnMediaInfo clip(QSize(8, 8), 10, 25.0, 24, QString(), VnMediaInfo::PF_RGB2);
    clip.setFileFormat(VnMediaInfo::FF_AVI);
    kd->setMediaInfo(clip);
    manipulator.createFilter(0);
    CmdChangeFrame(3).redo();
    panel(1)->theChBAnimOn->setChecked(true);
    CmdChangeFrame(9).redo();
    const VnKernelObjectDataDescr* d = kd->getDataDescriptor(FilterType);
    VnParamKeyframeVector values = d->createKeyframeVector();
    d->setKeyframe(values, "on", 9, false);
    // The vector holds only the "on" keyframe at frame 9, so frames 3 and 9 are now keyed.
    stack.push(new CmdChangeObject(FilterType, 1, values, false));
    ASSERT_EQ(kd->getObject(FilterType, 1)->getKeyframedFrames(), QList<qint64>({3, 9}));

    CmdChangeFrame(5).redo();
    // At frame 5 the reset replaces the keyframes at 3 and 9 with a single one at 5.
    QTest::mouseClick(panel(1)->thePbAnimReset, Qt::LeftButton);
    const VnKernelObjectData* object = kd->getObject(FilterType, 1);
    EXPECT_EQ(object->getKeyframedFrames(), QList<qint64>{5});
    // The default value survives the reset, so the filter keeps a value for every frame.
    EXPECT_EQ(object->getDefaultKeyframes()[0].getValue(), QVariant(true));
    EXPECT_EQ(object->getKeyframesAt(5)[0].getValue(), QVariant(true));
    EXPECT_EQ(stack.command(stack.count() - 1)->text(), "Reset animation");
}

TEST_F(FilterBases, PanelFollowsPlayback)
{
    manipulator.createFilter(0);
    manipulator.createFilter(1);
    VnSFSignalCenter* sc = VnSFSignalCenter::getInstance();
    {
        // With the box's signals blocked, checking it pushes no command; only its checked state
        // changes.
        QSignalBlocker block(panel(1)->theChBAnimOn);
        panel(1)->theChBAnimOn->setChecked(true);
    }
    sc->emitSignalPlayoutStarted(0);
    // During playout the panel whose animation box is checked is disabled together with its
    // controls, while panel 2, whose box is unchecked, stays enabled.
    EXPECT_FALSE(panel(1)->isEnabled());
    EXPECT_FALSE(panel(1)->getControlsWidget()->isEnabled());
    EXPECT_TRUE(panel(2)->isEnabled());
    // The stop signal enables the panel again.
    sc->emitSignalFrameReadyStop(4);
    EXPECT_TRUE(panel(1)->isEnabled());
    EXPECT_TRUE(panel(1)->getControlsWidget()->isEnabled());
}

TEST_F(FilterBases, AnimationControlsOnlyForClips)
{
    VnMediaInfo clip(QSize(8, 8), 10, 25.0, 24, QString(), VnMediaInfo::PF_RGB2);
    clip.setFileFormat(VnMediaInfo::FF_AVI);
    kd->setMediaInfo(clip);
    manipulator.createFilter(0);
    EXPECT_TRUE(panel(1)->theGrBoxAnimation->isEnabled());

    VnMediaInfo still;
    still.setFileFormat(VnMediaInfo::FF_PNG);
    kd->setMediaInfo(still);
    // The panel checks the media type again only on the media-loaded signal, so this still image
    // disables its animation group.
    VnSFSignalCenter::getInstance()->emitSignalMediaLoaded();
    EXPECT_FALSE(panel(1)->theGrBoxAnimation->isEnabled());
}

TEST_F(FilterBases, LoadsFiltersFromXmlAndRefusesAnIndexInUse)
{
    QDomDocument doc;
    QDomElement element = doc.createElement("Filter");
    auto* object = makeFilterObject(false);
    // The element is written for index 6 from a filter object made with false, which the loaded
    // panel shows as an unchecked box.
    kd->getDataDescriptor(FilterType)->createXMLFromObjectData(6, object, doc, element, nullptr);
    delete object;

    manipulator.createFilter(0);
    manipulator.constructDataObject(element);
    EXPECT_EQ(chain(), QList<int>({1, 6}));
    EXPECT_EQ(pages(), QList<int>({1, 6}));
    EXPECT_FALSE(panel(6)->theChBFilterOn->isChecked());

    // The list is static because the callback is a lambda without captures, which can reach only
    // static storage.
    static QStringList logged;
    logged.clear();
    auto saved = VnAppError::theLogCB;
    VnAppError::theLogCB = [](const QString& aText) { logged << aText; };
    const VnKernelObjectData* loaded = kd->getObject(FilterType, 6);
    const int commands = stack.count();
    // Loading the same index again changes nothing: the existing object is kept, no command is
    // pushed, and one log line names the index.
    manipulator.constructDataObject(element); // a damaged preset naming index 6 again
    // The callback is restored before the assertions, since a failing ASSERT would return early
    // and leave it set.
    VnAppError::theLogCB = saved;
    EXPECT_EQ(chain(), QList<int>({1, 6}));
    EXPECT_EQ(kd->getObject(FilterType, 6), loaded);
    EXPECT_EQ(stack.count(), commands);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains("6"));
}

TEST_F(FilterBases, IndexesReadFromFilesStayInRange)
{
    // An index near the top of int would make the next filter's index (the largest plus one)
    // overflow; one below 0 belongs to no filter of the user.
    const struct
    {
        const char* index;
        bool loaded;
        int next; // index of the filter created afterwards
    } cases[] = {
        {"2147483647", false, 2}, {"-3", false, 2}, {"1000001", false, 2}, {"1000000", true, -1}, {"0", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Each round starts from an empty stack and kernel, and filter 1 is then the only filter
        // before loading.
        stack.clear();
        resetKernel();
        manipulator.createFilter(0);
        QDomDocument doc;
        ASSERT_TRUE(bool(doc.setContent(
            QStringLiteral(R"(<Filter index="%1" anim="0"><on><KF F="-1" V="1"/></on></Filter>)").arg(c.index))));
        manipulator.constructDataObject(doc.documentElement());
        // A refused index leaves only filter 1, so the next filter gets 1 + 1 = 2; an accepted 0
        // is below 1, so the next is still 2.
        EXPECT_EQ(chain().size(), c.loaded ? 2 : 1);
        if (c.next < 0) {
            // The range is full: no index is left for a new filter.
            EXPECT_FALSE(manipulator.createFilter(0));
            continue;
        }
        ASSERT_TRUE(manipulator.createFilter(0));
        // Position 0 puts the new filter first in the chain.
        EXPECT_EQ(chain().first(), c.next);
    }
}
