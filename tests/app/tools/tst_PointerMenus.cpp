// The pointer's object and view menus, answered by a script.
#include "PointerTestSupport.h"

#include "VnKernelObjectData.h"
#include "VnParamKeyframe.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

using namespace PointerTest;

namespace {

class PointerMenus : public PointerFixture
{
protected:
    // One object of toolA with the given flags, current and alone in the selection; its menu is
    // opened at (20, 20).
    DragObject* single(int aFlags)
    {
        // The flags are set before the object is added, so its menu entries are built from them.
        toolA.theFlags = aFlags;
        DragObject* object = toolA.add(1, QRect(10, 10, 20, 20));
        // false replaces the selection; true, as in pair(), adds to it.
        view.setCurrentTrack(object, false);
        return object;
    }
    // Objects 1 of toolA and toolB, both selected, toolA's current.
    void pair()
    {
        DragObject* one = toolA.add(1, QRect(10, 10, 20, 20));
        DragObject* two = toolB.add(1, QRect(60, 10, 20, 20));
        view.setCurrentTrack(one, false);
        view.setCurrentTrack(two, true);
        // Making object one current again after two was added leaves both selected with one
        // current.
        view.setCurrentTrack(one, true);
    }
    QStringList openMenu(const QString& aChoice = QString(), const QPoint& anAt = QPoint(20, 20))
    {
        // The scripted prompt answers with aChoice, or dismisses the menu when it is empty, and
        // records every menu it is shown; the first menu is returned.
        prompt.theChoice = aChoice;
        prompt.theMenus.clear();
        EXPECT_TRUE(contextMenu(anAt));
        return prompt.theMenus.value(0);
    }
    static void setClip(bool aClip)
    {
        // An AVI file format marks a clip, a PNG a still image; only a clip gets the Animations
        // entry.
        VnMediaInfo info;
        info.setFileFormat(aClip ? VnMediaInfo::FF_AVI : VnMediaInfo::FF_PNG);
        VnSFKernelData::getInstance()->setMediaInfo(info);
    }
};

} // namespace

TEST_F(PointerMenus, EntriesFollowTheObjectsFlags)
{
    struct Case
    {
        int theFlags;
        bool theClip;
        QStringList theEntries;
    };
    // In the expected entries, ">" opens a submenu's list, "[ ]" and "[x]" are unchecked and
    // checked entries, "-" is a separator and "(off)" an entry that cannot be chosen. 157 holds
    // neither 64 nor 32, so it has no Display value and no own actions, and although it holds 128
    // there is no Animations entry on a still image.
    const QList<Case> cases = {
        {157, false, names({"Set color", "Lock [ ]", "Hide", "Show all", "Properties", "-", "Delete"})},
        {0, false, names({"Lock [ ]", "Show all"})},
        {64, false, names({"Display value>[Area, Length]", "Lock [ ]", "Show all"})},
        {32, false, names({"Lock [ ]", "Show all", "-", "Measure", "Count"})},
        {128, false, names({"Lock [ ]", "Show all"})},
        {128, true,
         names(
             {"Animations>[On [ ], Clear (off), Hide [ ] (off), -, Copy (off), Paste (off)]", "Lock [ ]", "Show all"})},
    };
    toolA.setValueNames(names({"Area", "Length"}));
    toolA.theActions = {{"Measure", 3}, {"Count", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.theFlags << (c.theClip ? " on a clip" : ""));
        // The kernel is reset per case, so the previous case's object does not linger.
        KernelFixtures::resetKernel();
        setClip(c.theClip);
        single(c.theFlags);
        EXPECT_EQ(openMenu(), c.theEntries);
    }
}

TEST_F(PointerMenus, SeveralObjectsShareTheIntersectionOfTheirFlagsAndNoSingleObjectEntries)
{
    // The shared flags are 4 | 16 | 64; Display value from 64 is a single-object entry, so only
    // the entries of 4 and 16 remain beside Lock and Show all.
    toolA.theFlags = 157 | 64 | 32;
    toolB.theFlags = 4 | 16 | 64;
    toolA.theActions = {{"Measure", 3}};
    pair();
    EXPECT_EQ(openMenu(), names({"Set color", "Lock [ ]", "Show all", "-", "Delete"}));
    EXPECT_EQ(selection().size(), 2) << "the menu of a selected object keeps the selection";

    // The menu of an object outside the selection starts a new one.
    DragObject* three = toolA.add(2, QRect(110, 10, 20, 20));
    openMenu(QString(), QPoint(120, 20));
    EXPECT_EQ(selection(), QStringList{"1300/2"});
    EXPECT_EQ(view.getCurrentTrack(), three);
}

TEST_F(PointerMenus, DisplayValueShowsTheChosenValueAndTheCheckedOneAgainShowsNone)
{
    toolA.setValueNames(names({"Area", "Length"}));
    single(64);
    // The first choice sets "dispv" to Length; choosing the now checked Length again clears it to
    // an empty string.
    openMenu("Display value/Length");
    EXPECT_EQ(toolA.kernelValue(1, "dispv").toString(), "Length");
    EXPECT_EQ(openMenu("Display value/Length").value(0), "Display value>[Area, Length [x]]");
    EXPECT_EQ(toolA.kernelValue(1, "dispv").toString(), QString());
}

TEST_F(PointerMenus, AnimationEntriesOnAClipFollowAnimationAndTheClipboard)
{
    setClip(true);
    DragObject* one = single(128);
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // Switching animation on is an undo step named "Switch objects animations", after which Clear
    // and Copy can be chosen.
    openMenu("Animations/On");
    ASSERT_TRUE(kd->getObject(ViewTest::kTypeA, 1)->isAnimated());
    EXPECT_EQ(stack.text(stack.count() - 1), "Switch objects animations");
    EXPECT_EQ(openMenu().value(0), "Animations>[On [x], Clear, Hide [ ], -, Copy, Paste (off)]");

    // Two "pos" key frames (the default and one at frame 0) go to the clipboard.
    openMenu("Animations/Copy");
    // The copy fills the static clipboard that every manipulator shares, and Paste becomes
    // choosable.
    EXPECT_EQ(VnScManipulator::theClipboardKeyframes.size(), 2);
    EXPECT_EQ(openMenu().value(0), "Animations>[On [x], Clear, Hide [ ], -, Copy, Paste]");

    // Several selected: neither copy nor paste.
    DragObject* two = toolB.add(1, QRect(60, 10, 20, 20));
    // Only after toolB holds 128 does its object have animations to share in the menu.
    toolB.theFlags = 128;
    view.setCurrentTrack(two, true);
    view.setCurrentTrack(one, true);
    // With two objects selected and not all animated, On is unchecked and Clear, Hide, Copy and
    // Paste cannot be chosen.
    EXPECT_EQ(openMenu().value(0), "Animations>[On [ ], Clear (off), Hide [ ] (off), -, Copy (off), Paste (off)]");

    // "On" switches on only those that are off.
    openMenu("Animations/On");
    EXPECT_TRUE(kd->getObject(ViewTest::kTypeA, 1)->isAnimated());
    EXPECT_TRUE(kd->getObject(ViewTest::kTypeB, 1)->isAnimated());
    // And off again for all.
    openMenu("Animations/On");
    EXPECT_FALSE(kd->getObject(ViewTest::kTypeA, 1)->isAnimated());
    EXPECT_FALSE(kd->getObject(ViewTest::kTypeB, 1)->isAnimated());
}

TEST_F(PointerMenus, HidingAnimationPathsShowsThemAgainWhenNoneIsShown)
{
    setClip(true);
    toolA.theFlags = toolB.theFlags = 128;
    pair();
    openMenu("Animations/On");
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // Hide acts on both selected objects; choosing it again while all are hidden shows them again.
    openMenu("Animations/Hide");
    EXPECT_FALSE(kd->getObject(ViewTest::kTypeA, 1)->isAnimationVisible());
    EXPECT_FALSE(kd->getObject(ViewTest::kTypeB, 1)->isAnimationVisible());
    EXPECT_EQ(openMenu().value(0), "Animations>[On [x], Clear, Hide [x], -, Copy (off), Paste (off)]");
    openMenu("Animations/Hide");
    EXPECT_TRUE(kd->getObject(ViewTest::kTypeA, 1)->isAnimationVisible());
    EXPECT_TRUE(kd->getObject(ViewTest::kTypeB, 1)->isAnimationVisible());
}

TEST_F(PointerMenus, CopyingAnObjectWithoutKeyFramesEmptiesTheClipboard)
{
    setClip(true);
    single(128);
    // A stale key frame is planted so the copy must replace the clipboard, not add to it.
    VnScManipulator::theClipboardKeyframes << VnParamKeyframe(3, QPoint(1, 1));
    // Animated, but "pos" holds its default key frame only.
    stack.push(new CmdSwitchAnimation(ViewTest::kTypeA, 1, true));
    EXPECT_EQ(openMenu("Animations/Copy").value(0), "Animations>[On [x], Clear, Hide [ ], -, Copy, Paste]");
    EXPECT_TRUE(VnScManipulator::theClipboardKeyframes.isEmpty());
}

TEST_F(PointerMenus, AStillImageHasNoAnimationsEntry)
{
    setClip(false);
    single(128);
    // Every entry of a still image's menu is checked, not only the first.
    for (const QString& entry : openMenu())
        EXPECT_FALSE(entry.startsWith("Animations"));
}

TEST_F(PointerMenus, LockLocksAllWhenNoneIsLockedElseUnlocksAll)
{
    pair();
    // Locking is not recorded on the undo stack.
    openMenu("Lock");
    EXPECT_TRUE(toolA.item(1)->isLocked());
    EXPECT_TRUE(toolB.item(1)->isLocked());
    EXPECT_EQ(stack.count(), 0) << "a lock is no undo step";
    // With only object A still locked, the menu shows Lock checked and choosing it unlocks both.
    toolB.item(1)->setLocked(false);
    EXPECT_EQ(openMenu("Lock").value(1), "Lock [x]");
    EXPECT_FALSE(toolA.item(1)->isLocked());
    EXPECT_FALSE(toolB.item(1)->isLocked());
    EXPECT_EQ(openMenu().value(1), "Lock [ ]");
}

TEST_F(PointerMenus, SetColorColoursEverySelectedObjectInOneStepAndACancelChangesNothing)
{
    pair();
    // An invalid colour stands for a cancelled colour question.
    prompt.theColor = QColor();
    openMenu("Set color");
    // One question covers both selected objects.
    EXPECT_EQ(prompt.theColorQuestions, 1);
    EXPECT_EQ(stack.count(), 0) << "a cancelled colour leaves no step";

    prompt.theColor = QColor(0, 128, 255);
    openMenu("Set color");
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Change objects color");
    EXPECT_EQ(toolA.kernelValue(1, "col").value<QColor>(), QColor(0, 128, 255));
    EXPECT_EQ(toolB.kernelValue(1, "col").value<QColor>(), QColor(0, 128, 255));
    EXPECT_EQ(toolA.item(1)->getColor(), QColor(0, 128, 255));
}

TEST_F(PointerMenus, HideAndDeleteActOnTheWholeSelectionInOneStep)
{
    struct Case
    {
        const char* theChoice;
        const char* theStep;
    };
    // Each case starts from an empty stack and kernel, so Delete does not follow Hide on the same
    // objects.
    for (const Case& c : {Case{"Hide", "Hide objects"}, Case{"Delete", "Delete objects"}}) {
        SCOPED_TRACE(c.theChoice);
        stack.clear();
        KernelFixtures::resetKernel();
        pair();
        openMenu(c.theChoice);
        ASSERT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.text(0), c.theStep);
        for (FlagTool* tool : {&toolA, &toolB}) {
            // Hide clears "vis" in the kernel while the objects stay; Delete removes them from the
            // kernel altogether.
            if (QString(c.theChoice) == "Hide") {
                EXPECT_FALSE(tool->kernelValue(1, "vis").toBool());
            } else {
                EXPECT_EQ(VnSFKernelData::getInstance()->getObject(tool->getObjectType(), 1), nullptr);
            }
        }
    }
}

TEST_F(PointerMenus, OwnActionsPropertiesAndADismissedMenuReachTheChosenObjectsTool)
{
    toolA.theActions = {{"Measure", 3}};
    // 1 | 32 gives both the Properties entry and the tool's own Measure action.
    single(1 | 32);
    openMenu("Measure");
    openMenu("Properties");
    openMenu();
    // Measure reaches the tool as action 3, Properties as an edit, and the dismissed menu as
    // action -15, all for object 1300/1.
    EXPECT_EQ(toolA.theLog, names({"action 1300/1 3", "edit 1300/1", "action 1300/1 -15"}));
    // The tool and the prompt both get the press point mapped to global screen coordinates.
    EXPECT_EQ(toolA.theLastGlobal, view.viewport()->mapToGlobal(QPoint(20, 20)));
    EXPECT_EQ(prompt.theMenuAt, view.viewport()->mapToGlobal(QPoint(20, 20)));
}

TEST_F(PointerMenus, AKeyboardRaisedMenuIsIgnored)
{
    single(157);
    // A menu asked for from the keyboard is not handled, and no menu is shown.
    EXPECT_FALSE(contextMenu(QPoint(20, 20), QContextMenuEvent::Keyboard));
    EXPECT_TRUE(prompt.theMenus.isEmpty());
}

TEST_F(PointerMenus, TheViewMenuOverEmptyCanvasActsOnAllObjectsAndLeavesTheSelection)
{
    DragObject* one = toolA.add(1, QRect(10, 10, 20, 20));
    toolB.add(1, QRect(60, 10, 20, 20));
    view.setCurrentTrack(one, false);
    const QPoint empty(200, 200);
    // Over empty canvas the view menu offers actions on all objects, whatever is selected.
    EXPECT_EQ(openMenu("Hide all", empty), names({"Hide all", "Show all", "-", "Delete all"}));
    EXPECT_FALSE(toolA.kernelValue(1, "vis").toBool());
    EXPECT_FALSE(toolB.kernelValue(1, "vis").toBool());
    openMenu("Show all", empty);
    EXPECT_TRUE(toolA.kernelValue(1, "vis").toBool());
    EXPECT_TRUE(toolB.kernelValue(1, "vis").toBool());
    EXPECT_EQ(selection(), QStringList()) << "hiding the current object dropped it";
    view.setCurrentTrack(one, false);
    // A dismissed view menu keeps the current object and selection.
    openMenu(QString(), empty);
    EXPECT_EQ(selection(), QStringList{"1300/1"});
    openMenu("Delete all", empty);
    EXPECT_TRUE(toolA.objects().isEmpty());
    EXPECT_TRUE(toolB.objects().isEmpty());
}

TEST_F(PointerMenus, AnObjectWithoutToolBecomesCurrentButOpensNoMenu)
{
    // Locked objects still get their menu, to be unlocked.
    DragObject* one = single(157);
    // The lock shows as checked, so the menu is the way to unlock the object.
    one->setLocked(true);
    EXPECT_EQ(openMenu().value(1), "Lock [x]");

    // An object of type C with no tool behind it; the test deletes it itself at the end.
    auto* taking = new DragObject(ViewTest::kTypeC, nullptr, &canvas, &view, QRect(100, 100, 20, 20));
    taking->setName("orphan");
    taking->show();
    prompt.theMenus.clear();
    // The event is taken and the object becomes current, but no menu is shown.
    EXPECT_TRUE(contextMenu(QPoint(110, 110)));
    EXPECT_TRUE(prompt.theMenus.isEmpty());
    EXPECT_EQ(current(), "orphan");
    delete taking;
}

TEST_F(PointerMenus, PasteGivesAnotherObjectTheCopiedPathAndClearKeepsOnlyTheDefaults)
{
    setClip(true);
    toolA.theFlags = toolB.theFlags = 128;
    DragObject* one = toolA.add(1, QRect(10, 10, 20, 20));
    DragObject* two = toolB.add(1, QRect(60, 10, 20, 20));
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // Two key frames at frames -1 and 4 stand in the clipboard before the paste.
    VnScManipulator::theClipboardKeyframes = {VnParamKeyframe(-1, QPoint(5, 5)), VnParamKeyframe(4, QPoint(9, 9))};

    view.setCurrentTrack(two, false);
    // Only the current object two at (70, 20) gets the paste.
    openMenu("Animations/Paste", QPoint(70, 20));
    const VnKernelObjectData* pasted = kd->getObject(ViewTest::kTypeB, 1);
    EXPECT_TRUE(pasted->isAnimated()) << "a paste switches the animation on";
    ASSERT_EQ(pasted->getAnimationKeyframes(3).size(), 2);
    EXPECT_EQ(pasted->getAnimationKeyframes(3).last().getFrame(), 4);
    EXPECT_EQ(pasted->getAnimationKeyframes(3).last().getValue().toPoint(), QPoint(9, 9));
    EXPECT_EQ(toolA.kernelPos(1), QPoint(10, 10)) << "only the chosen object gets the path";

    // "Clear" on both: every parameter back to its default and a key frame at the current frame.
    view.setCurrentTrack(one, false);
    openMenu("Animations/On");
    view.setCurrentTrack(two, true);
    view.setCurrentTrack(one, true);
    const int steps = stack.count();
    openMenu("Animations/Clear");
    // Clear on both objects is a single undo step.
    ASSERT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(stack.text(stack.count() - 1), "Reset objects animations");
    for (int type : {ViewTest::kTypeA, ViewTest::kTypeB}) {
        const QList<VnParamKeyframe>& keys = kd->getObject(type, 1)->getAnimationKeyframes(3);
        ASSERT_EQ(keys.size(), 2);
        // Each keeps two "pos" key frames, the last now at frame 0.
        EXPECT_EQ(keys.last().getFrame(), 0);
    }
}
