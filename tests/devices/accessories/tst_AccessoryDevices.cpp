/*
 * Tests base behaviour shared by stand devices and the stand event types. StillStage stubs every
 * device operation so that only the inherited compensation matrix, error record and names are
 * exercised. The events are checked for their type ids and for keeping payload and type when
 * copied or cloned.
 */
#include "ShutterMoveFinishedEvent.h"
#include "VnXYDevice.h"
#include "XYMoveFinishedEvent.h"
#include "XYPositionEvent.h"
#include "ZMoveFinishedEvent.h"
#include "ZPositionEvent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {
// A stage that moves nowhere; only the compensation is of interest.
class StillStage : public VnXYDevice
{
public:
    void refreshDevice() override {}
    bool activateDevice(bool) override { return true; }
    int getDeviceFlags() override { return 0; }
    void getXYRange(double&, double&, double&, double&) override {}
    void getXYSpeedRange(double&, double&, double&, double&) override {}
    void getXYPosition(double&, double&) override {}
    bool moveToXY(double, double) override { return false; }
    bool moveRelXY(double, double) override { return false; }
    bool moveX(double) override { return false; }
    bool moveY(double) override { return false; }
    bool moveXY(double, double) override { return false; }
    bool resetDevice() override { return false; }

    // Exposes the base class's compensation matrix, which is reachable only from a subclass.
    const QTransform& matrix() const { return theCompensationMatrix; }
    // Fills the inherited error record so that isError() turns true; the values themselves are not
    // checked.
    void fail() { theError.setError(VnAppError::CatGeneral, 1, 2, nullptr, "moveToXY()", "StillStage", "stuck"); }
};
} // namespace

TEST(XYDevice, CompensationAngleGivesTheRotationMatrix)
{
    StillStage stage;
    EXPECT_EQ(stage.getCompensationAngle(), 0.0);
    EXPECT_TRUE(stage.matrix().isIdentity());

    const double pi = std::numbers::pi;
    // Each matrix must match its own angle alone after earlier angles were set, so it is rebuilt
    // rather than composed; 0.0 last gives back the identity.
    for (double angle : {pi / 2, pi, -pi / 6, 0.0}) {
        SCOPED_TRACE(angle);
        stage.setCompensationAngle(angle);
        EXPECT_EQ(stage.getCompensationAngle(), angle);
        const QTransform& m = stage.matrix();
        EXPECT_NEAR(m.m11(), std::cos(angle), 1e-12);
        EXPECT_NEAR(m.m12(), std::sin(angle), 1e-12);
        EXPECT_NEAR(m.m21(), -std::sin(angle), 1e-12);
        EXPECT_NEAR(m.m22(), std::cos(angle), 1e-12);
        EXPECT_EQ(m.dx(), 0.0);
        EXPECT_EQ(m.dy(), 0.0);
    }
    stage.setCompensationAngle(pi / 2);
    // At pi/2 the matrix is m11 0, m12 1, m21 -1, m22 0, so (1, 0) maps to x = 0*1 + (-1)*0 = 0
    // and y = 1*1 + 0*0 = 1.
    const QPointF turned = stage.matrix().map(QPointF(1.0, 0.0));
    EXPECT_NEAR(turned.x(), 0.0, 1e-12);
    EXPECT_NEAR(turned.y(), 1.0, 1e-12);
}

TEST(AutoDevice, ErrorRecordAndNames)
{
    StillStage stage;
    EXPECT_FALSE(stage.isError());
    EXPECT_TRUE(stage.getDeviceName().isEmpty());
    // getDriverName() returns a writable reference, as the assignment through it shows.
    stage.getDriverName() = "Driver";
    EXPECT_EQ(stage.getDriverName(), "Driver");
    stage.fail();
    EXPECT_TRUE(stage.isError());
}

TEST(StandEvents, TypesAndCopies)
{
    const XYPositionEvent xy(1.5, -2.0);
    const ZPositionEvent z(7.25);
    const XYMoveFinishedEvent xyDone(3.0, 4.0);
    const ZMoveFinishedEvent zDone(-1.0);
    const ShutterMoveFinishedEvent shutter(2, true);
    EXPECT_EQ(int(xy.type()), 1200);
    EXPECT_EQ(int(z.type()), 1201);
    EXPECT_EQ(int(xyDone.type()), 1202);
    EXPECT_EQ(int(zDone.type()), 1203);
    EXPECT_EQ(int(shutter.type()), 1205);

    // Copies must keep both the payload and the event type.
    const XYPositionEvent xyCopy(xy);
    EXPECT_EQ(xyCopy.x, 1.5);
    EXPECT_EQ(xyCopy.y, -2.0);
    EXPECT_EQ(int(xyCopy.type()), 1200);
    const ShutterMoveFinishedEvent shutterCopy(shutter);
    EXPECT_EQ(shutterCopy.shutter, 2);
    EXPECT_TRUE(shutterCopy.open);
    // clone() hands back a new object that the unique_ptr then deletes.
    std::unique_ptr<ShutterMoveFinishedEvent> clone(shutter.clone());
    EXPECT_EQ(clone->shutter, 2);
    EXPECT_TRUE(clone->open);
    std::unique_ptr<ZMoveFinishedEvent> zClone(zDone.clone());
    EXPECT_EQ(zClone->z, -1.0);
    EXPECT_EQ(int(zClone->type()), 1203);
}
