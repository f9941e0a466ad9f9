/*
 * Runs each kernel undo command through a QUndoStack against a fixed scene and checks what the
 * signal centre emits and what the store holds. Each CommandCase row builds one command and gives
 * its expected ok flag, its signal names and the checks to run after redo, undo and redo again.
 * The kernel is reset and the scene rebuilt before every row, so rows never see each other's
 * changes. Further tests cover merging of frame changes and who deletes mask objects and filters
 * as commands and stacks go away, using the live counters of the fixtures.
 */
#include "KernelFixtures.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QUndoStack>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace KernelFixtures;

namespace {
// Shortcut to the kernel store singleton used by every helper and case.
VnSFKernelData* kd()
{
    return VnSFKernelData::getInstance();
}

// Reads the filters' own indexes in chain order; the expectations rely on TestFilter(n) reporting
// n, so the scene's chain reads {1, 2, 3}.
QList<int> chainIndexes()
{
    QList<int> indexes;
    VnImageFilterPipe* pipe = kd()->getImageFilterPipe();
    for (int i = 0; i < pipe->getFilterCount(); ++i)
        indexes << pipe->getFilter(i)->getFilterIndex();
    return indexes;
}

// Packs the current view's type and index into a point; (-1, -1) is what a reset store reports, as
// the undo checks expect.
QPoint currentView()
{
    int type = 0, idx = 0;
    kd()->getCurrentView(type, idx);
    return QPoint(type, idx);
}

// A mask at (1, 1), a viewport, a filter object at index 1 and a chain of filters 1, 2, 3; a
// calibration "10x" that is current.
void standardScene()
{
    QUndoStack setup;
    setup.push(
        new CmdCreateObject(MaskType, 1, makeMask({1, 1}, QPolygon({QPoint(0, 0), QPoint(4, 0), QPoint(4, 4)}))));
    setup.push(new CmdCreateObject(ViewType, 1, makeViewport({50, 40}, 20, 10)));
    setup.push(new CmdCreateObject(FilterType, 1, makeFilterObject(true)));
    // The chain is filled straight through the pipe, not through commands, so no undo entry exists
    // for these filters.
    for (int i = 1; i <= 3; ++i)
        kd()->getImageFilterPipe()->appendFilter(new TestFilter(i));
    // The calibration must be created before it can be made current, since selecting an unknown
    // name is refused.
    setup.push(new CmdCreateCalibration("10x", VnCalibData(0.645, "µm", 1280)));
    setup.push(new CmdCurrentCalibration("10x"));
    // The setup's commands go with the stack; what they created stays in the store.
}

// One table row; an ok of false goes with empty signal lists, because a refused command changes
// nothing on redo or undo.
struct CommandCase
{
    const char* name;
    // Called only after the scene is built, because a command reads the store when it is
    // constructed.
    std::function<VnSFKernelCommand*()> make;
    bool ok;
    // Signal names as the recorder formats them, with object and filter pointers shown as "ptr".
    QStringList redoSignals;
    std::function<void()> afterRedo;
    QStringList undoSignals;
    std::function<void()> afterUndo;
};
} // namespace

TEST(Commands, EveryCommandRedoesAndUndoes)
{
    // Colours appear in signal names as HexArgb text; red is the scene mask's colour, which undo
    // restores.
    const QString red = QColor(Qt::red).name(QColor::HexArgb);
    const QString blue = QColor(Qt::blue).name(QColor::HexArgb);
    // Copied into the [=] lambdas that compare the chain with the scene's order.
    const QList<int> chain123{1, 2, 3};
    auto none = [] {};

    // In the frame case, (1 << 32) + 7 = 4294967303 is emitted whole, while getCurrentFrame reads
    // back 7, the lower 32 bits.
    const CommandCase cases[] = {
        {"show object",
         [] { return new CmdShowObject(MaskType, 1, false); },
         true,
         {"signalObjectShow(1201,1,false)"},
         [] { EXPECT_EQ(currentValue(MaskType, 1, "vis"), QVariant(false)); },
         {"signalObjectShow(1201,1,true)"},
         [] { EXPECT_EQ(currentValue(MaskType, 1, "vis"), QVariant(true)); }},
        {"show missing object", [] { return new CmdShowObject(MaskType, 7, false); }, false, {}, none, {}, none},
        {"show value",
         [] { return new CmdShowObjectValue(MaskType, 1, "area"); },
         true,
         {"signalObjectShowValue(1201,1,area)"},
         [] { EXPECT_EQ(currentValue(MaskType, 1, "dispv"), QVariant("area")); },
         {"signalObjectShowValue(1201,1,)"},
         [] { EXPECT_EQ(currentValue(MaskType, 1, "dispv").toString(), ""); }},
        {"create object",
         [] {
             // Slot 2 is free in the scene, so creation is ok; undo emits the before-remove signal
             // ahead of the removal.
             return new CmdCreateObject(MaskType, 2, makeMask({5, 5}, QPolygon()));
         },
         true,
         {"signalObjectCreated(1201,2,ptr)"},
         [] { EXPECT_NE(kd()->getObject(MaskType, 2), nullptr); },
         {"signalObjectBeforeRemove(1201,2)", "signalObjectRemoved(1201,2)"},
         [] { EXPECT_EQ(kd()->getObject(MaskType, 2), nullptr); }},
        {"create on occupied slot",
         [] {
             // Slot 1 already holds the scene's mask, so the command is refused.
             return new CmdCreateObject(MaskType, 1, makeMask({5, 5}, QPolygon()));
         },
         false,
         {},
         none,
         {},
         none},
        {"create for unregistered type",
         [] {
             // A type with no registered map still yields an ok command and its signals, but the
             // store keeps no map for it.
             return new CmdCreateObject(4711, 1, makeMask({5, 5}, QPolygon()));
         },
         true,
         {"signalObjectCreated(4711,1,ptr)"},
         [] { EXPECT_TRUE(kd()->isNullMap(kd()->getObjectsOfType(4711))); },
         {"signalObjectBeforeRemove(4711,1)", "signalObjectRemoved(4711,1)"},
         none},
        {"remove object",
         [] { return new CmdRemoveObject(MaskType, 1); },
         true,
         {"signalObjectBeforeRemove(1201,1)", "signalObjectRemoved(1201,1)"},
         [] { EXPECT_EQ(kd()->getObject(MaskType, 1), nullptr); },
         {"signalObjectCreated(1201,1,ptr)"},
         [] { EXPECT_NE(kd()->getObject(MaskType, 1), nullptr); }},
        {"remove missing object", [] { return new CmdRemoveObject(MaskType, 9); }, false, {}, none, {}, none},
        {"change object",
         [] {
             // Fills a full value vector from the mask's descriptor and changes only "pos"; undo
             // brings back the scene's (1, 1).
             const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(MaskType);
             VnParamKeyframeVector v = d->createKeyframeVector();
             d->setValue(v, "pos", QPoint(7, 8));
             return new CmdChangeObject(MaskType, 1, v, true);
         },
         true,
         {"signalObjectChanged(1201,1,ptr)"},
         [] { EXPECT_EQ(currentValue(MaskType, 1, "pos"), QVariant(QPoint(7, 8))); },
         {"signalObjectChanged(1201,1,ptr)"},
         [] { EXPECT_EQ(currentValue(MaskType, 1, "pos"), QVariant(QPoint(1, 1))); }},
        {"change object with values of another type",
         [] {
             // A vector built for the viewport type is handed to a mask: the command counts as ok,
             // yet redo and undo emit nothing.
             return new CmdChangeObject(MaskType, 1, kd()->getDataDescriptor(ViewType)->createKeyframeVector(), false);
         },
         true,
         {},
         none,
         {},
         none},
        {"set current view",
         [] { return new CmdSetCurrentView(ViewType, 1); },
         true,
         {"signalCurrentView(1202,1)"},
         [] { EXPECT_EQ(currentView(), QPoint(ViewType, 1)); },
         {"signalCurrentView(-1,-1)"},
         [] { EXPECT_EQ(currentView(), QPoint(-1, -1)); }},
        {"set view of missing object", [] { return new CmdSetCurrentView(ViewType, 5); }, false, {}, none, {}, none},
        {"set whole image as view",
         [] { return new CmdSetCurrentView(-1, 3); },
         true,
         {"signalCurrentView(-1,3)"},
         none,
         {"signalCurrentView(-1,-1)"},
         none},
        {"change colour",
         [] { return new CmdChangeObjectColor(MaskType, 1, Qt::blue); },
         true,
         {"signalObjectColorChanged(1201,1," + blue + ")"},
         [] { EXPECT_EQ(currentValue(MaskType, 1, "col"), QVariant(QColor(Qt::blue))); },
         {"signalObjectColorChanged(1201,1," + red + ")"},
         [] { EXPECT_EQ(currentValue(MaskType, 1, "col"), QVariant(QColor(Qt::red))); }},
        {"preview settings",
         [] { return new CmdChangePreviewSettings(PreviewOverlay, Qt::blue); },
         true,
         {"signalPreviewSettingsChanged(2," + blue + ")"},
         [] {
             // Redo switches to overlay preview in blue; undo returns to the scene's red with
             // neither overlay nor segmented preview on.
             EXPECT_TRUE(kd()->isOverlayPreview());
             EXPECT_EQ(kd()->getOverlayColor(), QColor(Qt::blue));
         },
         {"signalPreviewSettingsChanged(0," + red + ")"},
         [] {
             EXPECT_FALSE(kd()->isOverlayPreview());
             EXPECT_FALSE(kd()->isSegmentedPreview());
         }},
        {"change frame",
         [] { return new CmdChangeFrame((qint64(1) << 32) + 7); },
         true,
         {"signalFrameChanged(4294967303)"},
         [] { EXPECT_EQ(kd()->getCurrentFrame(), 7u); },
         {"signalFrameChanged(0)"},
         [] { EXPECT_EQ(kd()->getCurrentFrame(), 0u); }},
        {"switch animation",
         [] { return new CmdSwitchAnimation(MaskType, 1, true); },
         true,
         {"signalObjectChanged(1201,1,ptr)"},
         [] { EXPECT_TRUE(kd()->getObject(MaskType, 1)->isAnimated()); },
         {"signalObjectChanged(1201,1,ptr)"},
         [] { EXPECT_FALSE(kd()->getObject(MaskType, 1)->isAnimated()); }},
        {"switch animation to its state",
         [] { return new CmdSwitchAnimation(MaskType, 1, false); },
         false,
         {},
         none,
         {},
         none},
        {"show animation",
         [] { return new CmdShowAnimation(MaskType, 1, false); },
         true,
         {"signalObjectChanged(1201,1,ptr)"},
         [] { EXPECT_FALSE(kd()->getObject(MaskType, 1)->isAnimationVisible()); },
         {"signalObjectChanged(1201,1,ptr)"},
         [] { EXPECT_TRUE(kd()->getObject(MaskType, 1)->isAnimationVisible()); }},
        {"show animation in its state",
         [] { return new CmdShowAnimation(MaskType, 1, true); },
         false,
         {},
         none,
         {},
         none},
        {"set animation",
         [] {
             // Replaces the keyframes of parameter 6, which holds the position, with two entries.
             return new CmdSetAnimation(MaskType, 1, 6,
                                        {VnParamKeyframe(-1, QPoint(2, 2)), VnParamKeyframe(10, QPoint(3, 3))});
         },
         true,
         {"signalObjectChanged(1201,1,ptr)"},
         [] { EXPECT_EQ(kd()->getObject(MaskType, 1)->getAnimationKeyframes(6).size(), 2); },
         {"signalObjectChanged(1201,1,ptr)"},
         [] {
             // Before the set, parameter 6 holds one keyframe carrying the scene's position (1,
             // 1), and undo restores exactly that.
             const auto& list = kd()->getObject(MaskType, 1)->getAnimationKeyframes(6);
             // ASSERT leaves the lambda before first() could run on an empty list.
             ASSERT_EQ(list.size(), 1);
             EXPECT_EQ(list.first().getValue(), QVariant(QPoint(1, 1)));
         }},
        {"update animation",
         [] { return new CmdUpdateAnimation(MaskType, 1, 6, {VnParamKeyframe(10, QPoint(3, 3))}); },
         true,
         {"signalObjectChanged(1201,1,ptr)"},
         [] { EXPECT_EQ(kd()->getObject(MaskType, 1)->getKeyframedFrames(), QList<qint64>{10}); },
         {"signalObjectChanged(1201,1,ptr)"},
         [] { EXPECT_TRUE(kd()->getObject(MaskType, 1)->getKeyframedFrames().isEmpty()); }},
        {"insert filter at head",
         [] { return new CmdInsertFilter(new TestFilter(4), 0); },
         true,
         {"signalFilterInserted(ptr,0)"},
         [] {
             // Position 0 puts filter 4 in front; undo removes it from the same position.
             EXPECT_EQ(chainIndexes(), QList<int>({4, 1, 2, 3}));
         },
         {"signalFilterRemoved(ptr,0)"},
         [=] { EXPECT_EQ(chainIndexes(), chain123); }},
        {"insert filter at end",
         [] { return new CmdInsertFilter(new TestFilter(4), 3); },
         true,
         {"signalFilterInserted(ptr,3)"},
         [] {
             // Position 3 equals the filter count, so the filter is appended.
             EXPECT_EQ(chainIndexes(), QList<int>({1, 2, 3, 4}));
         },
         {"signalFilterRemoved(ptr,3)"},
         [=] { EXPECT_EQ(chainIndexes(), chain123); }},
        {"insert filter at negative position",
         [] { return new CmdInsertFilter(new TestFilter(4), -1); },
         false,
         {},
         [=] { EXPECT_EQ(chainIndexes(), chain123); },
         {},
         none},
        {"remove filter",
         [] { return new CmdRemoveFilter(1); },
         true,
         {"signalFilterRemoved(ptr,1)"},
         [] {
             // Index 1 holds filter 2, so {1, 3} remains.
             EXPECT_EQ(chainIndexes(), QList<int>({1, 3}));
         },
         {"signalFilterInserted(ptr,1)"},
         [=] { EXPECT_EQ(chainIndexes(), chain123); }},
        {"remove filter where none stands", [] { return new CmdRemoveFilter(3); }, false, {}, none, {}, none},
        {"move filter forward",
         [] { return new CmdMoveFilter(0, 2); },
         true,
         {"signalFilterMoved(ptr,0,2)"},
         [] {
             // The target counts positions in the chain before the move: filter 1 lands in front
             // of what stood at index 2, giving {2, 1, 3}. Undo emits the pair reversed.
             EXPECT_EQ(chainIndexes(), QList<int>({2, 1, 3}));
         },
         {"signalFilterMoved(ptr,2,0)"},
         [=] { EXPECT_EQ(chainIndexes(), chain123); }},
        {"move filter to the end",
         [] { return new CmdMoveFilter(0, 3); },
         true,
         {"signalFilterMoved(ptr,0,3)"},
         [] {
             // A target equal to the count moves the filter to the end.
             EXPECT_EQ(chainIndexes(), QList<int>({2, 3, 1}));
         },
         {"signalFilterMoved(ptr,3,0)"},
         [=] { EXPECT_EQ(chainIndexes(), chain123); }},
        {"move filter back",
         [] { return new CmdMoveFilter(2, 0); },
         true,
         {"signalFilterMoved(ptr,2,0)"},
         [] {
             // Moving backwards: the filter from index 2 goes to the front, giving {3, 1, 2}.
             EXPECT_EQ(chainIndexes(), QList<int>({3, 1, 2}));
         },
         {"signalFilterMoved(ptr,0,2)"},
         [=] { EXPECT_EQ(chainIndexes(), chain123); }},
        {"move filter onto itself",
         [] { return new CmdMoveFilter(1, 1); },
         true,
         {},
         [=] { EXPECT_EQ(chainIndexes(), chain123); },
         {},
         [=] { EXPECT_EQ(chainIndexes(), chain123); }},
        {"move filter in front of its successor",
         [] { return new CmdMoveFilter(0, 1); },
         true,
         {},
         [=] { EXPECT_EQ(chainIndexes(), chain123); },
         {},
         [=] { EXPECT_EQ(chainIndexes(), chain123); }},
        {"move from an empty position", [] { return new CmdMoveFilter(5, 0); }, false, {}, none, {}, none},
        {"enable filter",
         [] { return new CmdEnableFilter(FilterType, 1, false); },
         true,
         {"signalObjectChanged(2001,1,ptr)"},
         [] { EXPECT_EQ(currentValue(FilterType, 1, "on"), QVariant(false)); },
         {"signalObjectChanged(2001,1,ptr)"},
         [] { EXPECT_EQ(currentValue(FilterType, 1, "on"), QVariant(true)); }},
        {"create calibration",
         [] { return new CmdCreateCalibration("4x", VnCalibData(2.5, "mm", 2560)); },
         true,
         {"signalCalibrationCreated(4x,2.5 mm 2560)"},
         [] { EXPECT_EQ(kd()->getCalibrations().value("4x"), VnCalibData(2.5, "mm", 2560)); },
         {"signalCalibrationRemoved(4x)"},
         [] { EXPECT_FALSE(kd()->getCalibrations().contains("4x")); }},
        {"create existing calibration",
         [] { return new CmdCreateCalibration("10x", VnCalibData()); },
         false,
         {},
         none,
         {},
         none},
        // The stored calibration table separates its fields by ";" and its entries by "/".
        {"create calibration named with ;",
         [] { return new CmdCreateCalibration("10x;oil", VnCalibData(1, "mm")); },
         false,
         {},
         [] { EXPECT_FALSE(kd()->getCalibrations().contains("10x;oil")); },
         {},
         none},
        {"create calibration named with /",
         [] { return new CmdCreateCalibration("1/2", VnCalibData(1, "mm")); },
         false,
         {},
         [] { EXPECT_FALSE(kd()->getCalibrations().contains("1/2")); },
         {},
         none},
        {"create calibration of a unit with /",
         [] { return new CmdCreateCalibration("4x", VnCalibData(1, "mm/2")); },
         false,
         {},
         none,
         {},
         none},
        {"rename calibration to a name with /",
         [] { return new CmdRenameCalibration("10x", "10x/oil"); },
         false,
         {},
         none,
         {},
         none},
        {"change calibration to a unit with ;",
         [] { return new CmdChangeCalibration("10x", VnCalibData(1, "a;b")); },
         false,
         {},
         none,
         {},
         none},
        {"remove calibration",
         [] { return new CmdRemoveCalibration("10x"); },
         true,
         {"signalCalibrationRemoved(10x)"},
         [] { EXPECT_FALSE(kd()->getCalibrations().contains("10x")); },
         {"signalCalibrationCreated(10x,0.645 µm 1280)"},
         [] { EXPECT_EQ(kd()->getCalibrations().value("10x"), VnCalibData(0.645, "µm", 1280)); }},
        {"change calibration",
         [] { return new CmdChangeCalibration("10x", VnCalibData(0.5, "µm", 640)); },
         true,
         {"signalCalibrationChanged(10x,0.5 µm 640)", "signalAfterCalibrationChanged(10x,0.5 µm 640)"},
         none,
         {"signalCalibrationChanged(10x,0.645 µm 1280)", "signalAfterCalibrationChanged(10x,0.645 µm 1280)"},
         none},
        {"change missing calibration",
         [] { return new CmdChangeCalibration("1x", VnCalibData()); },
         false,
         {},
         none,
         {},
         none},
        {"select no calibration",
         [] { return new CmdCurrentCalibration(QString()); },
         true,
         {"signalCalibrationCurrent(,0 pix 0)", "signalAfterCalibrationChanged(,0 pix 0)"},
         [] { EXPECT_TRUE(kd()->getCurrentCalibName().isEmpty()); },
         {"signalCalibrationCurrent(10x,0.645 µm 1280)", "signalAfterCalibrationChanged(10x,0.645 µm 1280)"},
         [] { EXPECT_EQ(kd()->getCurrentCalibName(), "10x"); }},
        {"select missing calibration", [] { return new CmdCurrentCalibration("1x"); }, false, {}, none, {}, none},
        {"rename current calibration",
         [] { return new CmdRenameCalibration("10x", "10x oil"); },
         true,
         {"signalCalibrationRenamed(10x,10x oil)"},
         [] {
             // Renaming the current calibration carries the current name along, and the old key is
             // gone from the table.
             EXPECT_EQ(kd()->getCurrentCalibName(), "10x oil");
             EXPECT_EQ(kd()->getCalibrations().keys(), QStringList{"10x oil"});
         },
         {"signalCalibrationRenamed(10x oil,10x)"},
         [] {
             // Undo restores both the name and the data under it.
             EXPECT_EQ(kd()->getCurrentCalibName(), "10x");
             EXPECT_EQ(kd()->getCalibrations().value("10x"), VnCalibData(0.645, "µm", 1280));
         }},
        {"rename onto existing name", [] { return new CmdRenameCalibration("10x", "10x"); }, false, {}, none, {}, none},
    };

    // Attached once; takeNames empties the record, so each check sees only the names since the
    // previous call.
    SignalRecorder recorder(VnSFSignalCenter::getInstance());
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from a fresh kernel and the same scene, so a row's changes cannot leak
        // into the next.
        resetKernel();
        standardScene();
        // Marks the store saved so the check below can see whether building the command changed
        // that flag.
        kd()->setSavedState(true);
        recorder.takeNames();

        QUndoStack stack;
        VnSFKernelCommand* command = c.make();
        // Building any command but a frame change marks the document changed, ok or not.
        EXPECT_EQ(kd()->isSavedState(), command->text() == "Change frame");
        // A command knows whether it is ok as soon as it is built, before any redo.
        EXPECT_EQ(command->isCommandOk(), c.ok);
        // push runs redo, so the redo signals are recorded by this line.
        stack.push(command);
        EXPECT_EQ(recorder.takeNames(), c.redoSignals);
        c.afterRedo();
        stack.undo();
        EXPECT_EQ(recorder.takeNames(), c.undoSignals);
        c.afterUndo();
        // Redo after undo lands in the redo state again.
        stack.redo();
        EXPECT_EQ(recorder.takeNames(), c.redoSignals);
        c.afterRedo();
    }
}

// Two frame changes pushed in turn stay two separate stack entries, yet mergeMeWith still joins
// two frame-change commands handed to it directly.
TEST(Commands, UndoStackNeverMerges)
{
    resetKernel();
    QUndoStack stack;
    stack.push(new CmdChangeFrame(3));
    stack.push(new CmdChangeFrame(4));
    EXPECT_EQ(stack.count(), 2);

    CmdChangeFrame first(5), second(9);
    CmdShowObject other(MaskType, 1, true);
    // A command of another kind is refused for merging.
    EXPECT_FALSE(first.mergeMeWith(&other));
    EXPECT_TRUE(first.mergeMeWith(&second));
    first.redo();
    // After the merge, redo goes to the later frame, 9.
    EXPECT_EQ(kd()->getCurrentFrame(), 9u);
    first.undo();
    // Undo returns to 4, the frame that was current when first was built after the two pushes, not
    // to 5.
    EXPECT_EQ(kd()->getCurrentFrame(), 4u);
}

TEST(Commands, ObjectOwnership)
{
    // CountedObject::theLive counts mask objects alive; each case compares it with the count taken
    // after the reset.
    struct Case
    {
        const char* name;
        bool undo;           // undo the creation before the command goes
        bool refill;         // another object takes the slot after the undo
        int liveAfterDelete; // objects of the case still alive once the command is gone
    } cases[] = {
        {"creation in effect: the store owns it", false, false, 1},
        {"creation undone: the command deletes it", true, false, 0},
        {"creation undone, slot taken by another: deleted", true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetKernel();
        const int before = CountedObject::theLive;
        {
            QUndoStack stack;
            stack.push(new CmdCreateObject(MaskType, 2, makeMask({1, 1}, QPolygon())));
            if (c.undo)
                stack.undo();
            if (c.refill)
                CmdCreateObject(MaskType, 2, makeMask({2, 2}, QPolygon())).redo();
        }
        EXPECT_EQ(CountedObject::theLive - before, c.liveAfterDelete);
    }

    // A removal in effect when its command goes: nothing else can reach the object any more.
    resetKernel();
    const int before = CountedObject::theLive;
    {
        QUndoStack stack;
        stack.push(new CmdCreateObject(MaskType, 3, makeMask({1, 1}, QPolygon())));
        stack.push(new CmdRemoveObject(MaskType, 3));
        // While the removal is in effect, its command still keeps the removed object alive.
        EXPECT_EQ(CountedObject::theLive - before, 1);
    }
    // Once the stack and its commands go, the removed object is freed and the count is back where
    // it started.
    EXPECT_EQ(CountedObject::theLive, before);
    // Undone removal: the object is back in the store, which keeps it.
    {
        QUndoStack stack;
        stack.push(new CmdCreateObject(MaskType, 3, makeMask({1, 1}, QPolygon())));
        stack.push(new CmdRemoveObject(MaskType, 3));
        stack.undo();
    }
    // The undone removal put the object back into the store, so it outlives the commands.
    EXPECT_EQ(CountedObject::theLive - before, 1);
    EXPECT_NE(kd()->getObject(MaskType, 3), nullptr);
}

TEST(Commands, FilterOwnership)
{
    resetKernel();
    // TestFilter::theLive counts filters alive; all checks are relative to the count after the
    // reset.
    const int before = TestFilter::theLive;
    VnImageFilterPipe* pipe = kd()->getImageFilterPipe();

    // Negative position: deleted at once.
    {
        // A negative position is refused, and the command's constructor has already deleted the
        // filter.
        CmdInsertFilter inert(new TestFilter(1), -1);
        EXPECT_EQ(TestFilter::theLive, before);
    }

    // Inserted and undone: the command deletes it with itself.
    {
        QUndoStack stack;
        stack.push(new CmdInsertFilter(new TestFilter(1), 0));
        stack.undo();
        // The undone insertion still holds its filter while the stack lives.
        EXPECT_EQ(TestFilter::theLive, before + 1);
    }
    EXPECT_EQ(TestFilter::theLive, before);

    // Inserted and in effect: the chain keeps it after the command is gone.
    {
        QUndoStack stack;
        stack.push(new CmdInsertFilter(new TestFilter(1), 0));
    }
    // The insertion in effect left the filter in the chain, so it survives the stack.
    EXPECT_EQ(TestFilter::theLive, before + 1);
    EXPECT_EQ(pipe->getFilterCount(), 1);

    // Removed, and every command that could bring it back is gone: freed once.
    {
        QUndoStack stack;
        // With one filter in the chain, position 1 appends; the removal then takes this new filter
        // out again.
        stack.push(new CmdInsertFilter(new TestFilter(2), 1));
        stack.push(new CmdRemoveFilter(1));
        stack.push(new CmdMoveFilter(0, 0));
        // Both are alive while the stack lives: the kept filter and the removed one held by its
        // command.
        EXPECT_EQ(TestFilter::theLive, before + 2);
    }
    // Only the filter left in the chain outlives the stack.
    EXPECT_EQ(TestFilter::theLive, before + 1);

    // Removed, then the removal undone: back in the chain, which keeps it.
    {
        QUndoStack stack;
        // Removes the filter kept in the chain; the undo puts it back, so the chain owns it again.
        stack.push(new CmdRemoveFilter(0));
        stack.undo();
    }
    EXPECT_EQ(TestFilter::theLive, before + 1);
    EXPECT_EQ(pipe->getFilterCount(), 1);
}
