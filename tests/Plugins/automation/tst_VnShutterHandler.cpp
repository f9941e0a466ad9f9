#include "AutomationTestSupport.h"
#include "VnDeviceDirector.h"
#include "VnShutterDevice.h"
#include "VnShutterHandler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString shutterTestSet = QStringLiteral("Shutters (TestStand)");

} // namespace

using ShutterHandler = AutomationPanelTest;

// Closed -> opening -> open -> closing -> closed, each move ending with the device's report; a
// click while the shutter moves is undone.
TEST_F(ShutterHandler, BoxCyclesThroughTheMovesTheDeviceReports)
{
    VnGuiAutomation& panel = makePanel();
    chooseEntry(panel.theCbShutters, shutterTestSet);
    VnShutterDevice* device = panel.shutterHandler()->device();
    ASSERT_NE(device, nullptr);
    QCheckBox* box = panel.theChbCloseShutter;
    ASSERT_EQ(panel.theCbShutter->count(), 2);
    EXPECT_TRUE(panel.theCbShutter->isEnabled());
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->checkState(), Qt::Checked);

    QSignalSpy finished(device, &VnShutterDevice::signalMoveFinished);
    box->click();
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    bool open = false;
    ASSERT_TRUE(device->getOpenClose(0, open));
    EXPECT_TRUE(open);

    box->click();
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    box->click();
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(box->checkState(), Qt::Checked);
    ASSERT_TRUE(device->getOpenClose(0, open));
    EXPECT_FALSE(open);
}

TEST_F(ShutterHandler, FollowsOnlyTheSelectedShutter)
{
    VnGuiAutomation& panel = makePanel();
    chooseEntry(panel.theCbShutters, shutterTestSet);
    VnShutterDevice* device = panel.shutterHandler()->device();
    ASSERT_NE(device, nullptr);
    QCheckBox* box = panel.theChbCloseShutter;

    // Another shutter's report changes nothing.
    emit device->signalMoveFinished(1, true);
    EXPECT_EQ(box->checkState(), Qt::Checked);
    emit device->signalMoveFinished(0, true);
    EXPECT_EQ(box->checkState(), Qt::Unchecked);

    // Choosing another shutter shows its state as the device has it and sends nothing.
    QSignalSpy finished(device, &VnShutterDevice::signalMoveFinished);
    ASSERT_TRUE(device->openShutter(1));
    ASSERT_TRUE(finished.wait(10000));
    chooseEntry(panel.theCbShutter, QStringLiteral("1"));
    EXPECT_EQ(box->checkState(), Qt::Unchecked);
    chooseEntry(panel.theCbShutter, QStringLiteral("0"));
    EXPECT_EQ(box->checkState(), Qt::Checked);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);

    // "None" lets the device go and disables the shutter's widgets.
    chooseEntry(panel.theCbShutters, VnGuiAutomation::noneEntry());
    EXPECT_EQ(panel.shutterHandler()->device(), nullptr);
    EXPECT_EQ(panel.theCbShutter->count(), 0);
    EXPECT_FALSE(panel.theCbShutter->isEnabled());
    EXPECT_FALSE(box->isEnabled());
    box->setEnabled(true);
    box->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1);
}

// A set that has no shutters leaves an empty number list; the box shows the unanswered shutter 0
// as closed.
TEST_F(ShutterHandler, SetWithoutShuttersShowsAnEmptyList)
{
    DeviceFixtures::standPlugin()->setShutterCount(0);
    VnGuiAutomation& panel = makePanel();
    chooseEntry(panel.theCbShutters, shutterTestSet);
    ASSERT_NE(panel.shutterHandler()->device(), nullptr);
    EXPECT_EQ(panel.theCbShutter->count(), 0);
    EXPECT_TRUE(panel.theCbShutter->isEnabled());
    EXPECT_EQ(panel.theChbCloseShutter->checkState(), Qt::Checked);
}
