// End to end: the device director loads the stand driver from its "drivers" folder, and a move of
// its XY stage moves the device world's stage under a simulated microscope camera.
#include "VnDeviceDirector.h"
#include "VnDeviceWorld.h"
#include "VnFilterDevice.h"
#include "VnShutterDevice.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Sizes the buffer from the layout that the camera's config and the request give, then renders
// into it. Both steps are non-fatal expectations, so a failed render still returns the zero-filled
// frame.
std::vector<uchar> render(VnWorldCamera& aCamera, const VnRenderRequest& aRequest)
{
    VnFrameLayout layout;
    EXPECT_TRUE(VnWorldCamera::layout(aCamera.getConfig(), aRequest, layout));
    std::vector<uchar> frame(size_t(layout.size));
    VnAppError error;
    EXPECT_TRUE(aCamera.render(aRequest, 0, frame.data(), qint64(frame.size()), error));
    return frame;
}

// The shift s (whole pixels, within aRange) for which after(x) best matches before(x + s).
QPoint shiftBetween(const std::vector<uchar>& aBefore, const std::vector<uchar>& anAfter, int aWidth, int aHeight,
                    int aRange)
{
    // Brute force over every whole-pixel shift: with aRange 40 that is 81 × 81 = 6561 candidates,
    // each scored by mean absolute difference. Strict less-than keeps the first-scanned shift on
    // ties; if nothing scores, (0, 0) is returned.
    QPoint best;
    double bestDifference = std::numeric_limits<double>::max();
    for (int sy = -aRange; sy <= aRange; ++sy) {
        for (int sx = -aRange; sx <= aRange; ++sx) {
            double sum = 0.0;
            int count = 0;
            // The bounds keep both y and y + sy inside the frame. For example, sy = -3 and a
            // height of 120 give y from 3 to 119, reading rows 0 to 116 of aBefore.
            for (int y = std::max(0, -sy); y < std::min(aHeight, aHeight - sy); ++y)
                for (int x = std::max(0, -sx); x < std::min(aWidth, aWidth - sx); ++x) {
                    sum += std::abs(int(anAfter[size_t(y * aWidth + x)]) -
                                    int(aBefore[size_t((y + sy) * aWidth + x + sx)]));
                    ++count;
                }
            // Averaging over the overlap stops large shifts, which compare fewer pixels, from
            // winning just by summing less. The count guard skips shifts with no overlap.
            if (count > 0 && sum / count < bestDifference) {
                bestDifference = sum / count;
                best = QPoint(sx, sy);
            }
        }
    }
    return best;
}

class StagorDirector : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(theFolder.isValid());
        // The plugin is linked into a "drivers" subfolder of a fresh temporary folder. The world
        // gets a stepped clock and no noise before the program folder is set. This happens before
        // the test's first getInstance() call.
        ASSERT_TRUE(QDir(theFolder.path()).mkdir(QStringLiteral("drivers")));
        ASSERT_TRUE(QFile::link(QStringLiteral(TAVREL_STAGOR_PLUGIN),
                                theFolder.filePath(QStringLiteral("drivers/libStagor.so"))));
        VnAppError error;
        ASSERT_TRUE(VnDeviceWorld::instance().configure(R"({"clock": "stepped", "noise": 0})", error));
        VnDeviceDirector::setProgramFolder(theFolder.path());
    }
    void TearDown() override
    {
        // The director leaves the accessory devices to their holder: here, the test.
        QList<QObject*> devices;
        // Devices are gathered while the director still answers, and deleted only after release().
        if (VnDeviceDirector* director = VnDeviceDirector::getInstance()) {
            for (auto* device : director->getXYDeviceMap())
                devices << device;
            for (auto* device : director->getZDeviceMap())
                devices << device;
            for (auto* device : director->getFilterDeviceMap())
                devices << device;
            for (auto* device : director->getShutterDeviceMap())
                devices << device;
        }
        VnDeviceDirector::release();
        qDeleteAll(devices);
        // The program folder and the world are cleared, so the next test starts from nothing.
        VnDeviceDirector::setProgramFolder(QString());
        VnDeviceWorld::instance().reset();
    }

    QTemporaryDir theFolder;
};

TEST_F(StagorDirector, StageMoveShiftsTheCameraPicture)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    EXPECT_EQ(director->getXYDeviceMap().keys(), QStringList({"XY Stage (NikonTi Demo)"}));
    EXPECT_EQ(director->getZDeviceMap().keys(), QStringList({"Z Axis (NikonTi Demo)"}));
    EXPECT_EQ(director->getFilterDeviceMap().keys(), QStringList({"Exc. Filter Wheel (NikonTi Demo)"}));
    EXPECT_EQ(director->getShutterDeviceMap().keys(), QStringList({"Shutters (NikonTi Demo)"}));
    VnXYDevice* stage = director->getXYDeviceMap().value(QStringLiteral("XY Stage (NikonTi Demo)"));
    ASSERT_NE(stage, nullptr);

    VnWorldCameraConfig head;
    head.sdk = QStringLiteral("test");
    head.name = QStringLiteral("microscope camera");
    head.sensorWidth = 160;
    head.sensorHeight = 120;
    // At 0.5 µm per pixel, the 12 µm by -8 µm move should appear as a shift of 24 by -16 pixels,
    // well inside the search range of 40.
    head.pixelSize = 0.5;
    VnWorldCamera camera(VnDeviceWorld::instance(), head);
    VnRenderRequest request;
    request.channels = 1;
    // With request noise and world noise both zero, the two frames differ only by the stage move.
    request.noise = 0.0;
    const std::vector<uchar> before = render(camera, request);

    ASSERT_TRUE(stage->activateDevice(true));
    // The spy is attached before the move starts, so a quickly emitted finish is still counted.
    QSignalSpy finished(stage, &VnXYDevice::signalXYMoveFinished);
    ASSERT_TRUE(stage->moveToXY(12.0, -8.0)); // micrometres
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.size() == 1; }, 10000));
    EXPECT_DOUBLE_EQ(finished.at(0).at(0).toDouble(), 12.0);
    EXPECT_DOUBLE_EQ(finished.at(0).at(1).toDouble(), -8.0);
    EXPECT_EQ(VnDeviceWorld::instance().stand().getXY(), QPointF(12.0, -8.0));

    // After the move, after(x) should match before(x + s) with s near (24, -16), within one pixel
    // per axis.
    const QPoint shift = shiftBetween(before, render(camera, request), 160, 120, 40);
    EXPECT_NEAR(shift.x(), 12.0 / 0.5, 1.0);
    EXPECT_NEAR(shift.y(), -8.0 / 0.5, 1.0);
}
} // namespace
