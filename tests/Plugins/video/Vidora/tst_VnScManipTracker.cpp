// The tracking tool with its panel, before any object or clip: the state it puts the panel in and
// the rows the panel's choices enable.
#include "SfGuiTrack.h"
#include "VnScEditor.h"
#include "VnScManipTracker.h"

#include <QAction>
#include <QMainWindow>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

// Before setTrackPanel, each panel widget is first put in a state the tool does not start it in,
// so the checks show what setTrackPanel resets.
class TrackTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A panel left in another state than the one the tool starts it in.
        panel.theGBCheck->setChecked(true);
        panel.theRBPosAndCont->setChecked(true);
        panel.theChBTrackOnly->setChecked(true);
        panel.theSBTrackFrames->setValue(40);
        panel.theSBUpdatePattern->setValue(7);
        // The action starts disabled so that setTrackPanel enabling it can be seen.
        action.setEnabled(false);
        tool.setTrackPanel(&action, &panel);
    }

    QMainWindow window;
    // window is declared before panel because the panel is built with it as parent; Qt::Tool makes
    // the panel a tool window.
    SfGuiTrack panel{&window, Qt::Tool};
    QAction action{"Tracking...", nullptr};
    VnScManipTracker tool;
};

} // namespace

TEST_F(TrackTool, SetTrackPanelPutsThePanelIntoItsStartingState)
{
    EXPECT_TRUE(action.isEnabled());
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_FALSE(panel.theGBCheck->isChecked());
    // isVisibleTo and isEnabledTo are used because the panel is never shown in this test and is
    // itself disabled.
    EXPECT_FALSE(panel.theGBAdvanced->isVisibleTo(&panel));
    EXPECT_EQ(panel.height(), SfGuiTrack::kBasicHeight);
    EXPECT_TRUE(panel.theRBPos->isChecked());
    EXPECT_FALSE(panel.theChBTrackOnly->isChecked());
    EXPECT_FALSE(panel.theSBTrackFrames->isEnabledTo(&panel));
    // The spin boxes are back at 5 and 2 after being set to 40 and 7.
    EXPECT_EQ(panel.theSBTrackFrames->value(), 5);
    EXPECT_EQ(panel.theSBUpdatePattern->value(), 2);
    EXPECT_TRUE(panel.theCBMethod->isEnabledTo(&panel));
    EXPECT_EQ(tool.getTracker(), nullptr);
    EXPECT_FALSE(tool.isTracking());
}

TEST_F(TrackTool, TheAdvancedBoxAndTheMethodFollowThePanelsChoices)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Shown with no object to track, the panel stays disabled.
    EXPECT_FALSE(panel.isEnabled());
    // Enabled by hand so that the clicks below reach the buttons.
    panel.setEnabled(true);
    panel.theGBCheck->setChecked(true);
    EXPECT_TRUE(panel.theGBAdvanced->isVisible());
    EXPECT_EQ(panel.height(), SfGuiTrack::kAdvancedHeight);

    const struct
    {
        QRadioButton* button;
        bool methodEnabled;
    } cases[] = {{panel.theRBPosAndCont, false}, {panel.theRBPos, true}, {panel.theRBPosAndCont, false}};
    // The sequence switches to position and contour, back to position, then to position and
    // contour again, so the method box is seen disabled, re-enabled and disabled once more.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button->text().toStdString());
        // Clicked 4 px from the left edge at half height, inside the button.
        QTest::mouseClick(c.button, Qt::LeftButton, {}, QPoint(4, c.button->height() / 2));
        EXPECT_TRUE(c.button->isChecked());
        EXPECT_EQ(panel.theCBMethod->isEnabled(), c.methodEnabled);
    }
    panel.theGBCheck->setChecked(false);
    EXPECT_FALSE(panel.theGBAdvanced->isVisible());
    EXPECT_EQ(panel.height(), SfGuiTrack::kBasicHeight);
}

TEST_F(TrackTool, StartingWithoutAnObjectDoesNothing)
{
    QUndoStack stack;
    tool.setUndoStack(&stack);
    // With no object or clip, starting pushes nothing onto the undo stack.
    tool.slotStartTracking();
    EXPECT_FALSE(tool.isTracking());
    EXPECT_EQ(stack.count(), 0);
    // Cleared before the local stack goes out of scope, since the fixture's tool outlives it.
    tool.setUndoStack(nullptr);
}
