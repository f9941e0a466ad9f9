// The tracking panel on its own: its starting form, its two heights and the rows that enable each
// other.
#include "SfGuiTrack.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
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
    // Never narrower than the small tool window it is meant to be.
    EXPECT_GE(panel.width(), 247);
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

TEST_F(TrackPanel, EveryRowFitsInBothHeights)
{
    // Texts are never cut and no field is squeezed below its smallest usable size, with or
    // without the advanced rows (shown by the tracking tool while "Advanced" is checked).
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    for (const bool advanced : {false, true}) {
        SCOPED_TRACE(advanced);
        panel.theGBCheck->setChecked(advanced);
        panel.theGBAdvanced->setVisible(advanced);
        QCoreApplication::processEvents();
        EXPECT_LE(panel.height(), panel.maximumHeight());
        EXPECT_LE(panel.width(), panel.maximumWidth());
        for (QWidget* w : panel.findChildren<QWidget*>()) {
            const bool text = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w);
            if (!w->isVisibleTo(&panel) || !(text || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w)))
                continue;
            SCOPED_TRACE(w->objectName().toStdString());
            const QSize least = text ? w->sizeHint() : w->minimumSizeHint();
            EXPECT_GE(w->width(), least.width());
            EXPECT_GE(w->height(), least.height());
            const QRect onPanel(w->mapTo(&panel, QPoint(0, 0)), w->size());
            EXPECT_TRUE(panel.rect().contains(onPanel))
                << onPanel.x() << "," << onPanel.y() << " " << onPanel.width() << "x" << onPanel.height();
        }
    }
}
