/*
 * Drives the manipulator base class through a fixture that wires a canvas, a tool bar, an undo
 * stack and an editor view to two recording tools of different kernel types. Each test then checks
 * one feature by comparing undo-stack entries, kernel values and the state of the scene objects.
 * Kernel state lives in the VnSFKernelData singleton and in the manipulator's static keyframe
 * clipboard, so SetUp resets both before every test. Commands pushed on a separate setup stack
 * change the kernel without adding to the tools' own stack. Signals emitted through
 * VnSFSignalCenter show how the tools react to kernel notifications they did not cause.
 */
#include "KernelFixtures.h"
#include "ViewTestSupport.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

// Short accessor for the kernel data singleton, which the tests read and the fixture resets.
VnSFKernelData* kd()
{
    return VnSFKernelData::getInstance();
}

class Manipulator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerTypes();
        KernelFixtures::resetKernel();
        // The clipboard is static, so without this it would carry keyframes from one test into the
        // next.
        VnScManipulator::theClipboardKeyframes.clear();
        view.setCanvas(&canvas);
        view.setUndoStack(&stack);
        // Both tools share the fixture's stack and view, so commands from either land on stack and
        // stack.count() counts them together.
        for (RecordingTool* tool : {&a, &b}) {
            tool->setUndoStack(&stack);
            tool->setScEditor(&view);
        }
        // Clicking a's button last makes a the current tool, which ButtonsSwitchToolsOneAtATime
        // asserts first.
        a.getToolButton()->click();
    }

    void pressDelete(Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        // A key release is what reaches the tool; the event is ignored first so that isAccepted
        // afterwards reports only whether keyReleaseEvent accepted it.
        QKeyEvent event(QEvent::KeyRelease, Qt::Key_Delete, aModifiers);
        event.ignore();
        a.keyReleaseEvent(&event);
        theDeleteAccepted = event.isAccepted();
    }

    // Members are destroyed in reverse order, so the tools go before the view, stack, bar and
    // canvas they point at.
    MyQCanvas canvas{200, 100};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    // Both tools take bar as parent, which the button test sees as the button's parent widget.
    RecordingTool a{kTypeA, &bar};
    RecordingTool b{kTypeB, &bar};
    // Written by pressDelete and read by DeleteKeyRemovesTheSelection.
    bool theDeleteAccepted = false;
};

} // namespace

TEST_F(Manipulator, ButtonIsBuiltForTheToolBar)
{
    // Checks the fixed size, icon size and style of the tool button, and that the view lists only
    // tools with a button, in creation order.
    QToolButton* button = a.getToolButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->objectName(), "manipulator button");
    EXPECT_EQ(button->parentWidget(), &bar);
    EXPECT_EQ(button->minimumSize(), QSize(36, 36));
    EXPECT_EQ(button->maximumSize(), QSize(36, 36));
    EXPECT_EQ(button->iconSize(), QSize(32, 32));
    EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button->isCheckable());
    EXPECT_FALSE(button->autoRaise());
    EXPECT_EQ(view.getManipulators(), (QList<VnScManipulator*>{&a, &b}));

    // A tool without a button never joins the view.
    VnScManipulator plain;
    plain.setScEditor(&view);
    EXPECT_EQ(view.getManipulators().size(), 2);
    EXPECT_EQ(plain.getScObjectFlags(nullptr), 157);
}

TEST_F(Manipulator, ButtonsSwitchToolsOneAtATime)
{
    ASSERT_EQ(view.getManipulator(), &a);
    EXPECT_TRUE(a.getToolButton()->isChecked());

    // Clicking the checked button of the current tool leaves it checked.
    a.getToolButton()->click();
    EXPECT_TRUE(a.getToolButton()->isChecked());
    EXPECT_EQ(view.getManipulator(), &a);

    b.getToolButton()->click();
    EXPECT_EQ(view.getManipulator(), &b);
    EXPECT_TRUE(b.getToolButton()->isChecked());
    EXPECT_FALSE(a.getToolButton()->isChecked());

    // No switching while a tool grabs the mouse.
    view.setMouseGrabber(&b, true);
    a.getToolButton()->click();
    EXPECT_FALSE(a.getToolButton()->isChecked());
    EXPECT_EQ(view.getManipulator(), &b);
    view.setMouseGrabber(nullptr, false);

    // makeCurrent clicks the button with a short animation.
    a.makeCurrent();
    // makeCurrent does not switch at once, so the test polls for up to 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.getManipulator() == &a; }, 2000));
    EXPECT_FALSE(b.getToolButton()->isChecked());
}

TEST_F(Manipulator, ShowHideIsABlockedPushThatUndoes)
{
    RectObject* object = a.addObject(1, QRect(0, 0, 10, 10));
    view.setCurrentTrack(object, false);

    a.showScObject(object, true); // already visible: nothing
    EXPECT_EQ(stack.count(), 0);

    // Hiding pushes one command, sets the kernel "vis" value, clears the current track and
    // deactivates the object, and the tool is no longer blocked once the push returns.
    a.showScObject(object, false);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Show/hide object");
    EXPECT_EQ(KernelFixtures::currentValue(kTypeA, 1, "vis"), false);
    EXPECT_FALSE(object->isVisible());
    // The tool's own slot ignored the signal of its own push: one setVisible, from the push.
    EXPECT_EQ(object->theVisibleCalls, 1);
    EXPECT_EQ(view.getCurrentTrack(), nullptr);
    EXPECT_FALSE(object->isActive());
    EXPECT_FALSE(a.blocked());

    // Undo reaches the object through the slot.
    stack.undo();
    EXPECT_TRUE(object->isVisible());
    EXPECT_EQ(object->theVisibleCalls, 2);

    // Another tool's object is not this tool's business.
    b.showScObject(object, false);
    EXPECT_EQ(stack.count(), 1);
}

TEST_F(Manipulator, ColourRemovalAndDisplayedValueGoThroughCommands)
{
    RectObject* object = a.addObject(1, QRect(0, 0, 10, 10), Qt::red);
    a.setColorScObject(object, QColor(255, 0, 0, 80)); // the same RGB
    EXPECT_EQ(stack.count(), 0);
    // Only a change of RGB pushes; the kernel stores the colour without alpha while the object
    // keeps the requested alpha of 80.
    a.setColorScObject(object, QColor(0, 0, 255, 80));
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(KernelFixtures::currentValue(kTypeA, 1, "col"), QColor(0, 0, 255));
    EXPECT_EQ(object->getColor(), QColor(0, 0, 255, 80));

    // 2.5 with unit mm is shown as "2.50mm": two decimals with the unit appended directly.
    a.theValue = 2.5;
    a.theUnit = "mm";
    a.setValueNameToDisplay(object, "Length");
    EXPECT_EQ(stack.text(1), "Change displayed value");
    EXPECT_EQ(KernelFixtures::currentValue(kTypeA, 1, "dispv"), "Length");
    EXPECT_EQ(a.getValueNameToDisplay(object), "Length");
    EXPECT_EQ(object->getDisplayValue(), "2.50mm");
    // Setting the same name again pushes nothing, so the count stays at 2.
    a.setValueNameToDisplay(object, "Length");
    EXPECT_EQ(stack.count(), 2);

    // Removal deletes both the scene object, leaving no RectObject alive, and the kernel object;
    // undo is then checked on the kernel side.
    a.removeScObject(object);
    EXPECT_EQ(stack.text(2), "Remove object");
    EXPECT_EQ(a.getScObject(1), nullptr);
    EXPECT_EQ(kd()->getObject(kTypeA, 1), nullptr);
    EXPECT_EQ(RectObject::theLive, 0);
    stack.undo();
    EXPECT_NE(kd()->getObject(kTypeA, 1), nullptr);
}

TEST_F(Manipulator, DisplayValuesAreNumberAndUnitWithoutSeparator)
{
    RectObject* object = a.addObject(1, QRect(0, 0, 10, 10));
    // Each case runs with fromKernel true and false; 3.14159 gives "3.14" and -0.005 gives
    // "-0.01", integers stay whole, an invalid value shows nothing and a string value leaves only
    // the unit.
    const struct
    {
        QVariant value;
        QString unit;
        QString text;
    } cases[] = {
        {3.14159, "µm", "3.14µm"}, {12, "px", "12px"},         {7u, "", "7"},
        {QVariant(), "px", ""},    {QString("x"), "px", "px"}, {-0.005, "", "-0.01"},
    };
    for (bool fromKernel : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString("%1 %2").arg(c.text).arg(fromKernel).toStdString());
            a.theValue = c.value;
            a.theUnit = c.unit;
            a.updateDisplayValue(object, "v", fromKernel, false);
            EXPECT_EQ(object->getDisplayValue(), c.text);
        }
    }
    // No name and nothing shown: nothing is asked.
    a.theValue = 1;
    object->setDisplayValue(QString());
    a.updateDisplayValue(object, QString(), true, true);
    EXPECT_EQ(object->getDisplayValue(), "");
}

TEST_F(Manipulator, DeleteKeyRemovesTheSelection)
{
    // Nothing selected: an empty "Delete objects" step.
    pressDelete();
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Delete objects");
    EXPECT_EQ(stack.command(0)->childCount(), 0);
    EXPECT_TRUE(theDeleteAccepted);

    RectObject* a1 = a.addObject(1, QRect(0, 0, 10, 10));
    RectObject* a2 = a.addObject(2, QRect(20, 0, 10, 10));
    RectObject* b1 = b.addObject(1, QRect(40, 0, 10, 10));

    // Control held: taken, nothing removed.
    view.setCurrentTrack(a1, false);
    // With a1 current, Control makes the key accepted without any new command.
    pressDelete(Qt::ControlModifier);
    EXPECT_TRUE(theDeleteAccepted);
    EXPECT_EQ(stack.count(), 1);

    // One own object: removed on its own.
    pressDelete();
    EXPECT_EQ(stack.text(1), "Remove object");
    EXPECT_EQ(a.getScObject(1), nullptr);

    // One object of another tool: that tool decides.
    view.setCurrentTrack(b1, false);
    b.theEvents.clear();
    // With b1 current, the key reaches b, which records exactly one event and removes its own
    // object.
    pressDelete();
    ASSERT_EQ(b.theEvents.size(), 1u);
    EXPECT_EQ(b.getScObject(1), nullptr);

    // Several: one step holding every removal.
    RectObject* b2 = b.addObject(2, QRect(60, 0, 10, 10));
    view.setCurrentTrack(a2, false);
    view.addToSelection(b2);
    // a2 is current and b2 is added to the selection, so objects of two tools end in one "Delete
    // objects" command with two children; afterwards no RectObject remains and the selection is
    // empty.
    pressDelete();
    EXPECT_EQ(stack.text(stack.count() - 1), "Delete objects");
    EXPECT_EQ(stack.command(stack.count() - 1)->childCount(), 2);
    EXPECT_EQ(RectObject::theLive, 0);
    EXPECT_TRUE(view.getSelectedTracks().isEmpty());
}

TEST_F(Manipulator, KeyframeClipboardCopiesAndPastesPositions)
{
    RectObject* source = a.addObject(1, QRect(0, 0, 10, 10), Qt::red, true, QPoint(5, 5));
    RectObject* target = a.addObject(2, QRect(20, 0, 10, 10));
    const int pos = 3;
    // The clipboard is filled beforehand, so the next check shows that copying from an object with
    // only its default key frame empties it instead of leaving old content.
    VnScManipulator::theClipboardKeyframes << VnParamKeyframe(7, QPoint(1, 1));

    // Only the default key frame: the clipboard empties.
    a.copyAnimKeyframes(source, QPoint());
    EXPECT_FALSE(VnScManipulator::isClipboardKeyframes());

    QUndoStack setup;
    const QList<VnParamKeyframe> keyframes{VnParamKeyframe(-1, QPoint(5, 5)), VnParamKeyframe(10, QPoint(8, 8)),
                                           VnParamKeyframe(20, QPoint(9, 2))};
    // The setup stack gives object 1 a default key frame (-1) and key frames at frames 10 and 20
    // for parameter index pos, without touching the fixture's stack.
    setup.push(new CmdSetAnimation(kTypeA, 1, pos, keyframes));
    a.copyAnimKeyframes(source, QPoint());
    ASSERT_EQ(VnScManipulator::getClipboardKeyframes().size(), 3);

    ASSERT_FALSE(kd()->getObject(kTypeA, 2)->isAnimated());
    // Pasting onto the unanimated target is one "Setting animation" command with two children, and
    // undo leaves the target unanimated again.
    a.pasteAnimKeyframes(target, QPoint());
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Setting animation");
    EXPECT_EQ(stack.command(0)->childCount(), 2);
    const VnKernelObjectData* pasted = kd()->getObject(kTypeA, 2);
    EXPECT_TRUE(pasted->isAnimated());
    // Frame 15 lies halfway between the key frames at 10 and 20.
    EXPECT_EQ(pasted->getKeyframesAt(15)[pos].getValue().toPoint(), QPoint(9, 5));
    stack.undo();
    EXPECT_FALSE(kd()->getObject(kTypeA, 2)->isAnimated());
}

TEST_F(Manipulator, AnimationSwitchesWithInitialKeyframes)
{
    RectObject* object = a.addObject(1, QRect(0, 0, 10, 10), Qt::red, true, QPoint(3, 4));
    QUndoStack setup;
    // The current frame is set to 12 from the setup stack, so initializing the animation puts its
    // key frame at 12.
    setup.push(new CmdChangeFrame(12));
    a.changeAnimationScObject(object, true, true, false);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Initialize animation");
    const VnKernelObjectData* data = kd()->getObject(kTypeA, 1);
    EXPECT_TRUE(data->isAnimated());
    EXPECT_EQ(data->getKeyframedFrames(), QList<qint64>{12});
    // Nothing left without a key frame: no second command.
    EXPECT_FALSE(a.initialKeyframes(1));

    // With the other two flags, the call pushes a show/hide step and then a reset step; the reset
    // keeps the key frame at 12.
    a.changeAnimationScObject(object, true, false, true);
    EXPECT_EQ(stack.text(1), "Animation Show/Hide");
    EXPECT_FALSE(data->isAnimationVisible());
    EXPECT_EQ(stack.text(2), "Reset animation");
    EXPECT_EQ(data->getKeyframedFrames(), QList<qint64>{12});
    // The reset keeps every default value.
    EXPECT_EQ(KernelFixtures::currentValue(kTypeA, 1, "col"), QColor(Qt::red));
    EXPECT_EQ(KernelFixtures::currentValue(kTypeA, 1, "pos"), QPoint(3, 4));
}

TEST_F(Manipulator, ContoursComeFromTheShownImage)
{
    // A bright 6 x 4 block at (10, 8) in a dark image; the segmented image has it at (30, 20).
    auto block = [](const QPoint& aAt) {
        auto* image = new VnImage(60, 40, 3);
        image->fillColor(0, 0, 0, true);
        image->setQRoi(QRect(aAt, QSize(6, 4)));
        image->fillColor(250, 250, 250, false);
        image->setQRoi(QRect());
        return image;
    };
    kd()->setImage(block(QPoint(10, 8)));
    kd()->setImageSegmented(block(QPoint(30, 20)));
    // One bound per channel of the three-channel images.
    int lower[3] = {1, 1, 1}, upper[3] = {1, 1, 1};

    // The seed (12, 9) lies inside the block at (10, 8) of the plain image, so the contour's
    // bounding rectangle, moved by the contour origin, is that block's 6 x 4 rectangle.
    a.findAndCreate(QPoint(12, 9), false, -1, lower, upper, "Region");
    ASSERT_EQ(a.theCreatedFrom.size(), 1);
    EXPECT_EQ(a.theCreatedFrom[0].calculateBoundingRect().translated(a.theCreatedFrom[0].getOrigin()),
              QRect(10, 8, 6, 4));
    // With the modify flag and id 4, the same seed changes object 4 instead of creating one.
    a.findAndCreate(QPoint(12, 9), true, 4, lower, upper, "Region");
    EXPECT_EQ(a.theModified, QList<int>{4});

    QUndoStack setup;
    // Switching the preview to the segmented image makes the search use it: the seed (32, 21)
    // finds the block at (30, 20).
    setup.push(new CmdChangePreviewSettings(PreviewSegmented, Qt::red));
    a.findAndCreate(QPoint(32, 21), false, -1, lower, upper, "Region");
    ASSERT_EQ(a.theCreatedFrom.size(), 2);
    EXPECT_EQ(a.theCreatedFrom[1].getOrigin(), QPoint(30, 20));

    // A seed whose area is too small to be an object finds nothing, and nothing is made.
    kd()->setImageSegmented(block(QPoint(50, 30)));
    auto* speck = new VnImage(60, 40, 3);
    speck->fillColor(0, 0, 0, true);
    speck->setQRoi(QRect(5, 5, 1, 1));
    speck->fillColor(255, 255, 255, false);
    speck->setQRoi(QRect());
    kd()->setImageSegmented(speck);
    a.findAndCreate(QPoint(5, 5), false, -1, lower, upper, "Region");
    EXPECT_EQ(a.theCreatedFrom.size(), 2);
}

TEST_F(Manipulator, KeyframesFromAContourSitAtItsCentre)
{
    RectObject* object = a.addObject(1, QRect(0, 0, 10, 10));
    VnSCSequence contour;
    contour.setOrigin(QPoint(100, 50));
    for (const QPoint& p : {QPoint(0, 0), QPoint(10, 0), QPoint(10, 6), QPoint(0, 6)})
        contour.putPoint(contour.getPointNum(), p.x(), p.y());
    // The four corners span (0, 0) to (10, 6), centre (5, 3); adding the origin (100, 50) gives
    // the expected position (105, 53), with frame 42 in slot 3 while slot 0 stays null.
    const VnParamKeyframeVector values = a.createKeyframesFromContour(object, contour, 42);
    const VnKernelObjectDataDescr* descr = kd()->getDataDescriptor(kTypeA);
    EXPECT_EQ(values.getType(), kTypeA);
    EXPECT_EQ(descr->getValue(values, "pos"), QPoint(105, 53));
    EXPECT_EQ(values[3].getFrame(), 42);
    EXPECT_TRUE(values[0].isNull());

    // An object that is not the tool's gets the plain vector; a type without "pos" an empty one.
    RectObject stranger(kTypeA, &a, &canvas, &view, QRect());
    EXPECT_TRUE(a.createKeyframesFromContour(&stranger, contour, 42)[3].isNull());
    RecordingTool masks(KernelFixtures::FilterType, &bar);
    EXPECT_EQ(masks.createKeyframesFromContour(object, contour, 42).getSize(), 0u);
}

TEST_F(Manipulator, KernelSlotsFollowTheKernel)
{
    RectObject* object = a.addObject(1, QRect(0, 0, 10, 10));
    view.setCurrentTrack(object, false);
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();

    center->emitSignalObjectColorChanged(kTypeB, 1, Qt::green); // another type
    EXPECT_EQ(object->getColor(), QColor(Qt::red));
    center->emitSignalObjectColorChanged(kTypeA, 1, Qt::green);
    EXPECT_EQ(object->getColor(), QColor(Qt::green));

    a.theValue = 4;
    a.theUnit = "px";
    // The show-value signal builds the display text from theValue and theUnit: 4 and px give
    // "4px".
    center->emitSignalObjectShowValue(kTypeA, 1, "Area");
    EXPECT_EQ(object->getDisplayValue(), "4px");

    // The calibration gives every object its step: image width x zoom / scale, 0 at 0.001 or less.
    kd()->setImage(new VnImage(500, 10, 3));
    // A 500-pixel-wide image at scale 2.0 gives 500 / 2.0 = 250, with the unit mm; a scale of
    // 0.001 then falls into the zero case.
    center->emitSignalCalibrationCurrent("c", VnCalibData(2.0, "mm", 0.0));
    EXPECT_EQ(object->getStep(), 250.0);
    EXPECT_EQ(object->getUnit(), "mm");
    center->emitSignalCalibrationChanged("c", VnCalibData(0.001, "mm", 0.0));
    EXPECT_EQ(object->getStep(), 0.0);

    // The removal signal deletes the scene object and clears the current track that pointed at it.
    center->emitSignalObjectRemoved(kTypeA, 1);
    EXPECT_EQ(a.getScObject(1), nullptr);
    EXPECT_EQ(view.getCurrentTrack(), nullptr);
    EXPECT_EQ(RectObject::theLive, 0);
}

TEST_F(Manipulator, CurrentViewGivesTheObjectsTheirOffset)
{
    // The viewport lies inside the image, so its region is its own rectangle.
    kd()->setImage(new VnImage(200, 100, 3));
    QUndoStack setup;
    // A viewport at (50, 40) of size 21 x 11 gives (50 - 10, 40 - 5) = (40, 35), taking halves of
    // 10 and 5.
    setup.push(new CmdCreateObject(KernelFixtures::ViewType, 3, KernelFixtures::makeViewport({50, 40}, 21, 11)));
    setup.push(new CmdSetCurrentView(KernelFixtures::ViewType, 3));
    EXPECT_EQ(a.theRecreateOffset, QPoint(40, 35));
    EXPECT_FALSE(VnScManipulator::theCurrentViewAnimated);
    // Making the view animated and then clearing the current view resets the offset; undoing the
    // clear makes view 3 current again, and the animated flag follows it.
    setup.push(new CmdSwitchAnimation(KernelFixtures::ViewType, 3, true));
    setup.push(new CmdSetCurrentView(-1, -1));
    EXPECT_EQ(a.theRecreateOffset, QPoint(0, 0));
    setup.undo();
    EXPECT_TRUE(VnScManipulator::theCurrentViewAnimated);
    // Both tools were told to recreate the same number of times.
    EXPECT_EQ(a.theRecreates, b.theRecreates);
}

TEST_F(Manipulator, CurrentViewOriginIsTheClippedRegionCorner)
{
    // The objects are placed from the region the image really shows, not from the viewport's
    // unclipped corner: a viewport sticking out left and top shows the image from (0, 0).
    struct Case
    {
        const char* name;
        QSize image;
        QPoint pos;
        int width;
        int height;
        QPoint origin;
    };
    // Out right and bottom: (190 - 20, 90 - 15) = (170, 75) lies inside the 200 x 100 image. Out
    // left and top: (10 - 64, 10 - 32) is negative and clips to (0, 0). Wholly outside, zero width
    // and no image all give (0, 0).
    const Case cases[] = {
        {"inside", {200, 100}, {50, 40}, 21, 11, {40, 35}},
        {"out left and top", {200, 100}, {10, 10}, 128, 64, {0, 0}},
        {"out right and bottom", {200, 100}, {190, 90}, 40, 30, {170, 75}},
        {"wholly outside", {200, 100}, {-300, 50}, 128, 64, {0, 0}},
        {"no area", {200, 100}, {50, 40}, 0, 11, {0, 0}},
        {"no image", {0, 0}, {50, 40}, 21, 11, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh kernel, so no viewport or image from the previous case
        // remains.
        KernelFixtures::resetKernel();
        kd()->setImage(c.image.isEmpty() ? new VnImage() : new VnImage(c.image.width(), c.image.height(), 3));
        // A value no case expects, so a case in which the offset is never updated fails.
        a.theRecreateOffset = QPoint(-1, -1);
        QUndoStack setup;
        setup.push(
            new CmdCreateObject(KernelFixtures::ViewType, 3, KernelFixtures::makeViewport(c.pos, c.width, c.height)));
        setup.push(new CmdSetCurrentView(KernelFixtures::ViewType, 3));
        EXPECT_EQ(a.theRecreateOffset, c.origin);
    }
}
