// The tracking panel on its own: its starting form, its two heights and the rows that enable each
// other.
#include "SfGuiTrack.h"

#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TrackPanel : public ::testing::Test
{
protected:
    QMainWindow window;
    SfGuiTrack panel{&window, Qt::Tool};
};

} // namespace

TEST_F(TrackPanel, StartsAsASmallToolWindowWithTheUsualSettings)
{
    EXPECT_EQ(panel.objectName(), "Tracking widget");
    EXPECT_EQ(panel.windowTitle(), "Tracking");
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Tool));
    EXPECT_EQ(panel.parentWidget(), &window);
    EXPECT_EQ(panel.height(), 140);
    EXPECT_EQ(panel.maximumWidth(), 260);
    EXPECT_TRUE(panel.theRBPos->isChecked());
    EXPECT_FALSE(panel.theGBCheck->isChecked());
    EXPECT_EQ(panel.theSBSensitivity->value(), 50);
    EXPECT_EQ(panel.theSBSensitivity->maximum(), 100);
    EXPECT_EQ(panel.theCBMethod->currentIndex(), 2);
    ASSERT_EQ(panel.theCBMethod->count(), 3);
    EXPECT_EQ(panel.theCBMethod->itemText(0), "Square difference");
    EXPECT_EQ(panel.theSBCreateNode->value(), 1);
    EXPECT_EQ(panel.theSBUpdatePattern->value(), 2);
    EXPECT_EQ(panel.theSBTrackFrames->maximum(), 65536);
    EXPECT_FALSE(panel.theSBTrackFrames->isEnabled());
    // Both buttons of the type belong to one group, so that choosing one clears the other.
    EXPECT_EQ(panel.theRBPos->group(), panel.theRBPosAndCont->group());
    EXPECT_NE(panel.theRBPos->group(), nullptr);
}

TEST_F(TrackPanel, AdvancedSettingsMakeThePanelTallerAndBack)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const struct
    {
        bool advanced;
        int height;
    } cases[] = {{true, 270}, {false, 140}, {true, 270}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.advanced);
        panel.theGBCheck->setChecked(c.advanced);
        EXPECT_EQ(panel.height(), c.height);
        EXPECT_EQ(panel.minimumHeight(), c.height);
        EXPECT_EQ(panel.maximumHeight(), c.height);
    }
}

TEST_F(TrackPanel, TheNextFrameCountFollowsTrackOnly)
{
    panel.show();
    for (const bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        QTest::mouseClick(panel.theChBTrackOnly, Qt::LeftButton, {}, QPoint(4, panel.theChBTrackOnly->height() / 2));
        EXPECT_EQ(panel.theChBTrackOnly->isChecked(), on);
        EXPECT_EQ(panel.theSBTrackFrames->isEnabled(), on);
    }
}

TEST_F(TrackPanel, ReportsBeingShownAndHidden)
{
    QSignalSpy spy(&panel, &SfGuiTrack::signalShow);
    panel.show();
    panel.hide();
    panel.show();
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toBool(), true);
    EXPECT_EQ(spy.at(1).at(0).toBool(), false);
    EXPECT_EQ(spy.at(2).at(0).toBool(), true);
}
