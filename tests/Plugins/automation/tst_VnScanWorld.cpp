#include "DeviceFixtures.h"
#include "ScanTestSupport.h"
#include "VnDeviceWorld.h"
#include "VnGuiAutomation.h"
#include "VnImage.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"
#include "VnScanCommand.h"
#include "VnScanHandler.h"
#include "VnTestDeviceControl.h"
#include "VnWorldSpecimen.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace {

// The default head: 160 x 120 pixels at 0.5 um each, a field of 80 x 60 um, a tile step of
// 64 x 48 um, which is 128 x 96 pixels.
constexpr int worldW = 160;
constexpr int worldH = 120;

VnImage* worldPicture(VnWorldCamera& aCamera, double anExposureMs)
{
    VnRenderRequest request;
    request.noise = 0.0;
    request.exposureMs = anExposureMs;
    VnFrameLayout layout;
    EXPECT_TRUE(VnWorldCamera::layout(aCamera.getConfig(), request, layout));
    std::vector<uchar> frame(size_t(layout.size));
    VnAppError error;
    EXPECT_TRUE(aCamera.render(request, 0, frame.data(), qint64(frame.size()), error));
    // The world gives red, green, blue; pictures hold blue, green, red.
    auto* picture = new VnImage(layout.width, layout.height, 3);
    for (int y = 0; y < layout.height; ++y) {
        const uchar* from = frame.data() + y * layout.step;
        uchar* to = picture->getData() + y * picture->getStep();
        for (int x = 0; x < layout.width; ++x) {
            to[3 * x] = from[3 * x + 2];
            to[3 * x + 1] = from[3 * x + 1];
            to[3 * x + 2] = from[3 * x];
        }
    }
    return picture;
}

// Mean difference of aTile against the mosaic with the tile's corner at aAt.
double worldDifference(const VnImage& aMosaic, const VnImage& aTile, QPoint aAt)
{
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < aTile.getHeight(); ++y)
        for (int x = 0; x < aTile.getWidth() * 3; ++x) {
            const int my = aAt.y() + y;
            const int mx = aAt.x() * 3 + x;
            if (my < 0 || my >= aMosaic.getHeight() || mx < 0 || mx >= aMosaic.getWidth() * 3)
                continue;
            sum += std::abs(int(aMosaic.getData()[my * aMosaic.getStep() + mx]) -
                            int(aTile.getData()[y * aTile.getStep() + x]));
            ++count;
        }
    return count ? sum / count : 255.0;
}

} // namespace

// The scan drives the world's stand and photographs the world's specimen: every picture is what
// the stage put under the camera.
class ScanWorld : public ScanPanelTest
{
protected:
    void SetUp() override
    {
        ScanPanelTest::SetUp();
        useWorld(R"({"clock": "stepped", "noise": 0, "stand": {"xySpeed": 0, "zSpeed": 0},
                     "cameras": {"scan": [{"name": "Head", "sensor": [160, 120], "pixelSize": 0.5}]}})");
    }
    // The world configured anew from aJson, its camera head "Head" of the library "scan".
    void useWorld(const char* aJson)
    {
        theHead.reset();
        VnDeviceWorld::instance().reset();
        VnAppError error;
        ASSERT_TRUE(VnDeviceWorld::instance().configure(aJson, error)) << error.getMessage().toStdString();
        theHead = VnDeviceWorld::instance().cameras(QStringLiteral("scan"), VnWorldCameraConfig()).value(0);
        ASSERT_NE(theHead, nullptr);
    }
    void TearDown() override
    {
        theHead.reset();
        ScanPanelTest::TearDown();
        VnDeviceWorld::instance().reset();
    }

    // A scan of the test devices whose camera's pictures have the head's size; aSlices focus slices
    // ten drive units apart from the focus's position down.
    VnScanHandler& startScan(int aRows, int aCols, bool anExp, int aSlices = 1)
    {
        const VnWorldCameraConfig& head = theHead->getConfig();
        setCalibration(QStringLiteral("World"), head.sensorWidth * head.pixelSize, QStringLiteral("µm"));
        VnGuiAutomation& panel = makeScanPanel();
        VnTestCameraControl* camera = DeviceFixtures::cameraControl(QStringLiteral("TestCam"));
        camera->setPictureKind(VnTestCameraControl::PictureSilent);
        VnTestCameraSetup setup;
        setup.sizeByResolution[0] = QSize(head.sensorWidth, head.sensorHeight);
        setup.exposure = 20.0;
        for (int i = 0; i < 4; ++i)
            camera->setCameraSetup(i, setup);
        panel.theCbCameras->setCurrentIndex(panel.theCbCameras->findText(QStringLiteral("Video Cam (TestCam)")));
        panel.theCbStages->setCurrentIndex(panel.theCbStages->findText(QStringLiteral("XY Stage (TestStand)")));
        panel.theCbZAxis->setCurrentIndex(panel.theCbZAxis->findText(QStringLiteral("Z Drive (TestStand)")));
        panel.theTabs->setCurrentIndex(2);
        // One position is photographed where the stand stands.
        panel.theBgXY->setChecked(aRows * aCols > 1);
        panel.theBgZ->setChecked(aSlices > 1);
        panel.theBgExp->setChecked(anExp);
        panel.theSbCols->setValue(aCols);
        panel.theSbRows->setValue(aRows);
        panel.theSbZStep->setValue(10);
        panel.theSbZSlices->setValue(aSlices);
        panel.scanHandler()->slotRunScan();
        return *panel.scanHandler();
    }

    // Carries out the queue on the world: moves move its stand, exposures set the next picture's,
    // snapshots photograph it. Each picture taken, as the handler got it, with its cell.
    struct Taken
    {
        int row, column, power;
        VnImage picture;
    };
    QList<Taken> runOnTheWorld(VnScanHandler& aScan)
    {
        QList<Taken> taken;
        double exposure = 20.0;
        while (VnScanCommand* command = aScan.currentCommand()) {
            if (auto* move = dynamic_cast<VnScanCommandMoveXY*>(command)) {
                VnDeviceWorld::instance().stand().moveXY(move->theX, move->theY);
                const QPointF at = VnDeviceWorld::instance().stand().getXY();
                aScan.slotXYMoveFinished(at.x(), at.y());
            } else if (auto* moveZ = dynamic_cast<VnScanCommandMoveZ*>(command)) {
                VnDeviceWorld::instance().stand().moveZ(theWorldZ ? theWorldZ(moveZ->theZ) : moveZ->theZ);
                aScan.slotZMoveFinished(moveZ->theZ);
            } else if (auto* setExp = dynamic_cast<VnScanCommandSetExp*>(command)) {
                exposure = setExp->theExposure;
                aScan.slotExposureSetReady(exposure);
            } else if (auto* snapshot = dynamic_cast<VnScanCommandSnapshot*>(command)) {
                VnImage* picture = worldPicture(*theHead, exposure);
                taken << Taken{snapshot->theRow, snapshot->theColumn, snapshot->thePower, *picture};
                aScan.slotPictureTaken(picture, true);
            } else {
                ADD_FAILURE() << command->describe().toStdString();
                break;
            }
        }
        return taken;
    }

    std::shared_ptr<VnWorldCamera> theHead;
    // The world's focus (micrometres) at a position of the test focus drive; none: the same number.
    std::function<double(double)> theWorldZ;
};

TEST_F(ScanWorld, TwoByTwoTilesLandWhereTheStagePutThem)
{
    VnScanHandler& scan = startScan(2, 2, false);
    const QList<Taken> taken = runOnTheWorld(scan);
    ASSERT_EQ(taken.size(), 4);
    const VnImage* mosaic = VnSFKernelData::getInstance()->getImage();
    ASSERT_EQ(mosaic->getWidth(), 288);
    ASSERT_EQ(mosaic->getHeight(), 216);
    for (const Taken& tile : taken) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(tile.row).arg(tile.column).toStdString());
        // The stage moved 64 um (128 pixels) per column and 48 um (96 pixels) per row.
        const QPoint expected(tile.column * 128, tile.row * 96);
        double best = 255.0;
        QPoint bestAt;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const double d = worldDifference(*mosaic, tile.picture, expected + QPoint(dx, dy));
                if (d < best) {
                    best = d;
                    bestAt = QPoint(dx, dy);
                }
            }
        EXPECT_LE(std::abs(bestAt.x()), 1);
        EXPECT_LE(std::abs(bestAt.y()), 1);
        EXPECT_LT(best, 1.0) << "the mosaic shows the specimen the camera saw there";
    }
}

TEST_F(ScanWorld, EachTileIsTheToneMappingOfItsThreeExposures)
{
    VnScanHandler& scan = startScan(1, 2, true);
    const QList<Taken> taken = runOnTheWorld(scan);
    ASSERT_EQ(taken.size(), 6);
    EXPECT_EQ(taken[0].power, -2);
    const VnImage* mosaic = VnSFKernelData::getInstance()->getImage();
    // The first tile, left of the overlap, is the tone mapping of its bracket alone.
    std::unique_ptr<VnImage> expected(VnRastrel::getInstance()->applyToneMapping(&taken[0].picture, &taken[1].picture,
                                                                                 &taken[2].picture, 4.0f, 2.2f, 0.0f));
    ASSERT_NE(expected, nullptr);
    int worst = 0;
    for (int y = 0; y < worldH; ++y)
        for (int x = 0; x < 128 * 3; ++x)
            worst = std::max(worst, std::abs(int(mosaic->getData()[y * mosaic->getStep() + x]) -
                                             int(expected->getData()[y * expected->getStep() + x])));
    EXPECT_EQ(worst, 0);
}

// One position photographed at three depths of a tissue whose focal plane tilts across the field:
// the tile the scan places is sharper than any single slice, by the same margin the focus composer
// keeps on its own (a third of the error of the best slice against the all-in-focus rendering).
TEST_F(ScanWorld, ThreeSlicesOfOnePositionAreFocusStacked)
{
    // The focus composer's tissue series: a stretch of slide 160 x 122 um seen in 0.8 um pixels.
    const char* tissue = R"({"clock": "stepped", "noise": 0,
        "specimen": {"depthRange": 60, "defocusBlur": %1},
        "stand": {"x": 3680, "y": 1660.8, "xySpeed": 0, "zSpeed": 0},
        "cameras": {"scan": [{"name": "Head", "sensor": [200, 152], "pixelSize": 0.8}]}})";
    useWorld(QString::fromLatin1(tissue).arg(0.12).toLatin1().constData());
    VnScanHandler& scan = startScan(1, 1, false, 3);
    scan.theEdfDetails = 7;
    scan.theEdfSmooth = 1;
    // The ten focus counts between slices are a third of the focal depths of the field under the
    // camera: each slice is sharp in the middle of one third of them.
    const double top = scan.theStartZ;
    std::optional<QPointF> stage;
    double low = 0.0, high = 0.0;
    theWorldZ = [&](double aZ) {
        if (stage != VnDeviceWorld::instance().stand().getXY()) {
            stage = VnDeviceWorld::instance().stand().getXY();
            low = 1e9;
            high = -1e9;
            const VnWorldSpecimen specimen = VnDeviceWorld::instance().specimen();
            for (int y = 0; y < 152; y += 4)
                for (int x = 0; x < 200; x += 4) {
                    const QPointF at = theHead->worldPosition(VnRenderRequest(), x, y);
                    low = std::min(low, specimen.depthAt(at.x(), at.y()));
                    high = std::max(high, specimen.depthAt(at.x(), at.y()));
                }
        }
        return low + (high - low) / 6.0 + (aZ - top) * (high - low) / 30.0;
    };
    const QList<Taken> taken = runOnTheWorld(scan);
    ASSERT_EQ(taken.size(), 3);
    EXPECT_EQ(thePanel->thePbRun->text(), QStringLiteral("Run"));
    ASSERT_GT(high - low, 20.0) << "the field spans depths that no single slice shows sharp";
    const VnImage mosaic(*VnSFKernelData::getInstance()->getImage());
    ASSERT_EQ(mosaic.getWidth(), 200);
    ASSERT_EQ(mosaic.getHeight(), 152);

    // The same field without defocus, through the same camera.
    useWorld(QString::fromLatin1(tissue).arg(0).toLatin1().constData());
    ASSERT_TRUE(stage);
    ASSERT_EQ(VnDeviceWorld::instance().stand().getXY(), *stage);
    const std::unique_ptr<VnImage> sharp(worldPicture(*theHead, 20.0));
    const int border = 7 + 6;
    const auto meanError = [&](const VnImage& anImage) {
        double sum = 0.0;
        long count = 0;
        for (int y = border; y < 152 - border; ++y)
            for (int x = border * 3; x < (200 - border) * 3; ++x) {
                sum += std::abs(int(anImage.getData()[y * anImage.getStep() + x]) -
                                int(sharp->getData()[y * sharp->getStep() + x]));
                ++count;
            }
        return sum / double(count);
    };
    double bestSlice = 1e9;
    for (const Taken& slice : taken)
        bestSlice = std::min(bestSlice, meanError(slice.picture));
    const double composed = meanError(mosaic);
    EXPECT_LE(composed, bestSlice / 3.0) << "composed " << composed << ", best slice " << bestSlice;
}
