#include "DeviceFixtures.h"
#include "VnDeviceDirector.h"
#include "VnShutterDevice.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <numbers>

using namespace DeviceFixtures;

using StandMoves = DirectorTest;

// Moves run on the stand driver's threads, which post the stand events to the devices; the
// signals come on the GUI thread.
TEST_F(StandMoves, MovesReportThroughPostedEvents)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    VnXYDevice* stage = director->getXYDeviceMap().value("XY Stage (TestStand)");
    VnZDevice* focus = director->getZDeviceMap().value("Z Drive (TestStand)");
    VnShutterDevice* shutters = director->getShutterDeviceMap().value("Shutters (TestStand)");
    ASSERT_TRUE(stage && focus && shutters);

    QSignalSpy position(stage, &VnXYDevice::signalXYPosition);
    QSignalSpy finished(stage, &VnXYDevice::signalXYMoveFinished);
    ASSERT_TRUE(stage->moveToXY(3.0, 4.0));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(position.count(), 1);
    EXPECT_EQ(finished[0][0].toDouble(), 3.0);
    EXPECT_EQ(finished[0][1].toDouble(), 4.0);

    // With the stage turned by a quarter against the camera, positions come in camera axes.
    stage->setCompensationAngle(std::numbers::pi / 2);
    ASSERT_TRUE(stage->moveToXY(3.0, 4.0));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_NEAR(finished[1][0].toDouble(), 4.0, 1e-9);
    EXPECT_NEAR(finished[1][1].toDouble(), -3.0, 1e-9);

    QSignalSpy zFinished(focus, &VnZDevice::signalZMoveFinished);
    ASSERT_TRUE(focus->moveToZ(12.5));
    ASSERT_TRUE(zFinished.wait(10000));
    EXPECT_EQ(zFinished[0][0].toDouble(), 12.5);

    QSignalSpy shutterFinished(shutters, &VnShutterDevice::signalMoveFinished);
    ASSERT_TRUE(shutters->openShutter(1));
    ASSERT_TRUE(shutterFinished.wait(10000));
    EXPECT_EQ(shutterFinished[0][0].toInt(), 1);
    EXPECT_TRUE(shutterFinished[0][1].toBool());

    // The director leaves accessories alive; the test ends their move threads itself.
    VnDeviceDirector::release();
    delete stage;
    delete focus;
    delete shutters;
}
