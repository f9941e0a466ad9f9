/*
 * Runs whole scans through VnScanHandler with a test camera and checks the mosaic held by
 * VnSFKernelData. startScan sets up the calibration, camera size and panel, then starts the run.
 * nextSnapshot then reports each move, exposure and shutter command as finished, stopping when a
 * snapshot is waiting. The test answers each snapshot through slotPictureTaken, so the handler
 * advances only as fast as pictures arrive. The pictures are crops of a random but seeded
 * specimen, taken at each tile's pixel offset. This lets the finished mosaic be compared pixel by
 * pixel with the specimen.
 */
#include "DeviceFixtures.h"
#include "ScanTestSupport.h"
#include "VnGuiAutomation.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"
#include "VnScanCommand.h"
#include "VnScanHandler.h"
#include "VnTestDeviceControl.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

// Pictures of 40 x 30 pixels over a field of 500 x 300 um: a tile step of 32 x 24 pixels.
constexpr int composeW = 40;
// With the 0.2 overlap the step is 0.8 × 40 = 32 and 0.8 × 30 = 24. A mosaic of n columns is 32 ×
// (n − 1) + 40 wide, so 2 columns give 72 and 3 give 104; 2 rows give 24 + 30 = 54.
constexpr int composeH = 30;

// A specimen with texture everywhere, so that every overlap has one best match.
VnImage composeSpecimen(int aWidth, int aHeight)
{
    VnImage image(aWidth, aHeight, 3);
    // The fixed seed gives the same bytes on every call, so a specimen made in a test matches the
    // one the tiles were cropped from. Values stay within 40 .. 209.
    QRandomGenerator random(41);
    for (int y = 0; y < aHeight; ++y) {
        uchar* row = image.getData() + y * image.getStep();
        for (int x = 0; x < aWidth * 3; ++x)
            row[x] = uchar(40 + random.bounded(170));
    }
    return image;
}

// The camera's picture of the specimen at pixel (aX, aY), aBrightness added.
VnImage* composeCrop(const VnImage& aSpecimen, int aX, int aY, int aBrightness = 0)
{
    // The tests hand the returned picture straight to slotPictureTaken.
    auto* tile = new VnImage(composeW, composeH, 3);
    for (int y = 0; y < composeH; ++y) {
        // aX + 40 and aY + 30 must lie within the specimen. For example, tile (1, 1) of the 2 × 2
        // scan reads x 32 .. 71 and y 24 .. 53 of the 72 × 54 specimen.
        const uchar* from = aSpecimen.getData() + (aY + y) * aSpecimen.getStep() + aX * 3;
        uchar* to = tile->getData() + y * tile->getStep();
        for (int x = 0; x < composeW * 3; ++x)
            to[x] = uchar(std::clamp(from[x] + aBrightness, 0, 255));
    }
    return tile;
}

VnImage* composePlain(uchar aB, uchar aG, uchar aR)
{
    auto* image = new VnImage(composeW, composeH, 3);
    // The arguments go in as blue, green, red: PureRedLandsRed passes (0, 0, 255) and finds 255 in
    // channel 2.
    image->fillColor(aB, aG, aR, true);
    return image;
}

int composePixel(const VnImage& anImage, int aX, int aY, int aChannel)
{
    // Pixels are interleaved, so channel 0 is blue, 1 green and 2 red, following composePlain's
    // argument order.
    return anImage.getData()[aY * anImage.getStep() + aX * anImage.getChannelNum() + aChannel];
}

VnImage* composeMosaic()
{
    // The tests fetch this again after pictures arrive, since the kernel data may then hold
    // another image.
    return VnSFKernelData::getInstance()->getImage();
}

// Stacks by handing back a picture of its own; counts what it was given.
class ComposeStacker : public VnScanFocusStacker
{
public:
    // The counter belongs to the test and must outlive the stacker.
    explicit ComposeStacker(int* anAdded) : theAdded(anAdded) {}
    void addImage(const VnImage*) override { ++*theAdded; }
    // Pure blue, so 255 in channel 0 of the mosaic shows that the stacker's output was placed.
    VnImage* createEdf() override { return composePlain(255, 0, 0); }
    void reset() override {}
    int* theAdded;
};

} // namespace

class ScanComposition : public ScanPanelTest
{
protected:
    VnScanHandler& startScan(bool anXY, int aRows, int aCols, int aSlices, bool anExp, bool aSeams = true)
    {
        // A 0.5 mm calibration with 40-pixel pictures gives the 500 × 300 µm field.
        setCalibration(QStringLiteral("Compose"), 0.5, QStringLiteral("mm"));
        VnGuiAutomation& panel = makeScanPanel();
        VnTestCameraControl* camera = DeviceFixtures::cameraControl(QStringLiteral("TestCam"));
        camera->setPictureKind(VnTestCameraControl::PictureSilent);
        VnTestCameraSetup setup;
        setup.sizeByResolution[0] = QSize(composeW, composeH);
        // All four camera setups get the 40 × 30 size at resolution 0, so whichever setup is used
        // reports that size.
        for (int i = 0; i < 4; ++i)
            camera->setCameraSetup(i, setup);
        panel.theCbCameras->setCurrentIndex(panel.theCbCameras->findText(QStringLiteral("Video Cam (TestCam)")));
        panel.theCbStages->setCurrentIndex(panel.theCbStages->findText(QStringLiteral("XY Stage (TestStand)")));
        panel.theCbZAxis->setCurrentIndex(panel.theCbZAxis->findText(QStringLiteral("Z Drive (TestStand)")));
        panel.theTabs->setCurrentIndex(2);
        panel.theBgXY->setChecked(anXY);
        // The Z group is used only when more than one slice is asked for.
        panel.theBgZ->setChecked(aSlices > 1);
        panel.theBgExp->setChecked(anExp);
        panel.theSbCols->setValue(aCols);
        panel.theSbRows->setValue(aRows);
        panel.theSbZStep->setValue(10);
        panel.theSbZSlices->setValue(aSlices);
        VnScanHandler& scan = *panel.scanHandler();
        // Set before slotRunScan, which plans the scan from the handler's settings.
        scan.theSmoothSeams = aSeams;
        scan.slotRunScan();
        return scan;
    }

    // Reports every move, exposure and shutter command as done until a snapshot is current.
    static VnScanCommandSnapshot* nextSnapshot(VnScanHandler& aScan)
    {
        // Each acknowledgement makes the next queued command current. When the queue is done,
        // currentCommand yields null and the loop ends.
        while (VnScanCommand* command = aScan.currentCommand()) {
            if (auto* move = dynamic_cast<VnScanCommandMoveXY*>(command))
                aScan.slotXYMoveFinished(move->theX, move->theY);
            else if (auto* z = dynamic_cast<VnScanCommandMoveZ*>(command))
                aScan.slotZMoveFinished(z->theZ);
            else if (auto* exposure = dynamic_cast<VnScanCommandSetExp*>(command))
                aScan.slotExposureSetReady(exposure->theExposure);
            else if (auto* shutter = dynamic_cast<VnScanCommandShutter*>(command))
                aScan.slotShutterMoveFinished(shutter->theShutter, !shutter->theClose);
            else
                return dynamic_cast<VnScanCommandSnapshot*>(command);
        }
        return nullptr;
    }
};

// Every tile lands where the stage put it, so the mosaic is the specimen; seams blend equal
// content into itself.
TEST_F(ScanComposition, TwoByTwoMosaicIsTheSpecimen)
{
    VnScanHandler& scan = startScan(true, 2, 2, 1, false);
    VnImage* mosaic = composeMosaic();
    ASSERT_NE(mosaic, nullptr);
    EXPECT_EQ(mosaic->getWidth(), 72);
    EXPECT_EQ(mosaic->getHeight(), 54);
    EXPECT_EQ(VnSFKernelData::getInstance()->getMediaInfo().getMediaName(), QStringLiteral("Scanned mosaic"));
    // The zoom is the picture width over the mosaic width, 40 / 72.
    EXPECT_DOUBLE_EQ(VnSFKernelData::getInstance()->getCurrentZoom(), 40.0 / 72.0);
    // A fresh mosaic starts white, so its last pixel is 255 before any tile arrives.
    EXPECT_EQ(composePixel(*mosaic, 71, 53, 0), 255) << "white before any tile";

    const VnImage specimen = composeSpecimen(72, 54);
    QStringList order;
    while (VnScanCommandSnapshot* snapshot = nextSnapshot(scan)) {
        order << QStringLiteral("%1,%2").arg(snapshot->theRow).arg(snapshot->theColumn);
        // Column × 32 and row × 24 crop exactly the part of the specimen that the tile covers.
        scan.slotPictureTaken(composeCrop(specimen, snapshot->theColumn * 32, snapshot->theRow * 24), true);
    }
    // Serpentine order: row 0 runs left to right and row 1 comes back right to left. On failure
    // the prompts asked so far are printed.
    EXPECT_EQ(order, QStringList({"0,0", "0,1", "1,1", "1,0"}))
        << thePrompt.theAsked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(thePanel->thePbRun->text(), QStringLiteral("Run"));
    mosaic = composeMosaic();
    int worst = 0;
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 72; ++x)
            for (int ch = 0; ch < 3; ++ch)
                worst = std::max(worst, std::abs(composePixel(*mosaic, x, y, ch) - composePixel(specimen, x, y, ch)));
    // A difference of 1 allows for rounding in the seam blend of equal content.
    EXPECT_LE(worst, 1);
}

// In the overlap of the first two tiles (x 32 .. 39) the second tile, 60 levels brighter, is
// blended in from its left edge with seams on, and covers it wholly with seams off.
TEST_F(ScanComposition, SeamsBlendOnlyWhenAskedFor)
{
    const VnImage specimen = composeSpecimen(72, 54);
    for (const bool seams : {true, false}) {
        SCOPED_TRACE(seams);
        VnScanHandler& scan = startScan(true, 1, 2, 1, false, seams);
        VnScanCommandSnapshot* snapshot = nextSnapshot(scan);
        scan.slotPictureTaken(composeCrop(specimen, 0, 0), true);
        snapshot = nextSnapshot(scan);
        ASSERT_NE(snapshot, nullptr);
        scan.slotPictureTaken(composeCrop(specimen, 32, 0, 60), true);
        const VnImage* mosaic = composeMosaic();
        EXPECT_EQ(mosaic->getChannelNum(), 3);
        // x 35 lies in both the first tile (0 .. 39) and the second (32 .. 71).
        const int x = 35;
        const int y = 15;
        const int first = composePixel(specimen, x, y, 1);
        // The second tile's value there is 60 brighter, clamped like in composeCrop.
        const int second = std::min(first + 60, 255);
        const int shown = composePixel(*mosaic, x, y, 1);
        if (seams) {
            // With seams on, the pixel is strictly between the two tiles' values.
            EXPECT_GT(shown, first);
            EXPECT_LT(shown, second);
        } else {
            EXPECT_EQ(shown, second);
        }
        // Right of the overlap only the second tile is seen.
        EXPECT_EQ(composePixel(*mosaic, 50, y, 1), std::min(composePixel(specimen, 50, y, 1) + 60, 255));
        // Dropping the panel and calibrations lets the next pass build its scan afresh.
        thePanel.reset();
        TearDownCalibrations();
    }
}

TEST_F(ScanComposition, PureRedLandsRed)
{
    // XY off and one slice make a single snapshot.
    VnScanHandler& scan = startScan(false, 1, 1, 1, false);
    ASSERT_NE(nextSnapshot(scan), nullptr);
    scan.slotPictureTaken(composePlain(0, 0, 255), true);
    const VnImage* mosaic = composeMosaic();
    ASSERT_EQ(mosaic->getWidth(), composeW);
    for (const QPoint p : {QPoint(0, 0), QPoint(composeW - 1, composeH - 1), QPoint(17, 9)}) {
        EXPECT_EQ(composePixel(*mosaic, p.x(), p.y(), 0), 0);
        EXPECT_EQ(composePixel(*mosaic, p.x(), p.y(), 1), 0);
        EXPECT_EQ(composePixel(*mosaic, p.x(), p.y(), 2), 255);
    }
}

// A still larger than the live view is brought to the planned size before it is placed.
TEST_F(ScanComposition, PictureOfAnotherSizeIsScaledToThePlannedOne)
{
    VnScanHandler& scan = startScan(false, 1, 1, 1, false);
    ASSERT_NE(nextSnapshot(scan), nullptr);
    // A 120 × 90 green still, three times the planned 40 × 30 size.
    auto* large = new VnImage(composeW * 3, composeH * 3, 3);
    large->fillColor(0, 255, 0, true);
    scan.slotPictureTaken(large, true);
    const VnImage* mosaic = composeMosaic();
    ASSERT_EQ(mosaic->getWidth(), composeW);
    // The far corner is green with no blue, so the whole 40 × 30 mosaic came from the scaled
    // still.
    EXPECT_EQ(composePixel(*mosaic, composeW - 1, composeH - 1, 1), 255);
    EXPECT_EQ(composePixel(*mosaic, composeW - 1, composeH - 1, 0), 0);
}

TEST_F(ScanComposition, ThreeSlicesAreStackedIntoOnePicture)
{
    for (const bool withStacker : {true, false}) {
        SCOPED_TRACE(withStacker);
        int added = 0;
        VnScanHandler& scan = startScan(false, 1, 1, 3, false);
        if (withStacker)
            scan.setStackerFactory([&added](int, int) { return std::make_unique<ComposeStacker>(&added); });
        else
            scan.setStackerFactory({});
        QList<int> slices;
        const uchar greens[] = {10, 20, 30};
        while (VnScanCommandSnapshot* snapshot = nextSnapshot(scan)) {
            slices << snapshot->theSlice;
            // The green value follows the slice order: 10, 20, 30.
            scan.slotPictureTaken(composePlain(0, greens[slices.size() - 1], 0), true);
        }
        EXPECT_EQ(slices, QList<int>({0, 1, 2}));
        const VnImage* mosaic = composeMosaic();
        EXPECT_EQ(mosaic->getWidth(), composeW);
        EXPECT_EQ(mosaic->getHeight(), composeH);
        if (withStacker) {
            EXPECT_EQ(added, 3);
            // Channel 0 at 255 is ComposeStacker's blue picture, placed instead of any slice.
            EXPECT_EQ(composePixel(*mosaic, 5, 5, 0), 255);
        } else {
            // Without a stacker the last slice stands for the position.
            EXPECT_EQ(composePixel(*mosaic, 5, 5, 1), 30);
        }
        thePanel.reset();
        TearDownCalibrations();
    }
}

TEST_F(ScanComposition, ExposureBracketIsToneMapped)
{
    VnScanHandler& scan = startScan(false, 1, 1, 1, true);
    const VnImage specimen = composeSpecimen(composeW, composeH);
    QList<VnImage> taken;
    // Three pictures of one view, 60 levels darker, unchanged and 60 brighter.
    const int shifts[] = {-60, 0, 60};
    while (nextSnapshot(scan)) {
        VnImage* picture = composeCrop(specimen, 0, 0, shifts[taken.size()]);
        // A copy of each picture is kept to feed the reference tone mapping below.
        taken << *picture;
        scan.slotPictureTaken(picture, true);
    }
    ASSERT_EQ(taken.size(), 3);
    std::unique_ptr<VnImage> expected(
        VnRastrel::getInstance()->applyToneMapping(&taken[0], &taken[1], &taken[2], 4.0f, 2.2f, 0.0f));
    ASSERT_NE(expected, nullptr);
    const VnImage* mosaic = composeMosaic();
    for (int y = 0; y < composeH; ++y)
        for (int x = 0; x < composeW; ++x)
            ASSERT_EQ(composePixel(*mosaic, x, y, 2), composePixel(*expected, x, y, 2)) << x << "," << y;
}

TEST_F(ScanComposition, StoppedScanKeepsItsTilesOnWhite)
{
    // 2 rows by 3 columns: the three snapshots below are all of row 0, and the mosaic is 104 × 54.
    VnScanHandler& scan = startScan(true, 2, 3, 1, false);
    const VnImage specimen = composeSpecimen(104, 54);
    for (int i = 0; i < 3; ++i) {
        VnScanCommandSnapshot* snapshot = nextSnapshot(scan);
        ASSERT_NE(snapshot, nullptr);
        scan.slotPictureTaken(composeCrop(specimen, snapshot->theColumn * 32, snapshot->theRow * 24), true);
    }
    // Clicking Run during a scan stops it, and the button reads "Run" again.
    thePanel->thePbRun->click();
    EXPECT_EQ(thePanel->thePbRun->text(), QStringLiteral("Run"));
    const VnImage* mosaic = composeMosaic();
    ASSERT_EQ(mosaic->getWidth(), 104);
    // x 100 lies in the third tile of row 0 and x 20 in the first, so both show the specimen.
    EXPECT_EQ(composePixel(*mosaic, 100, 10, 0), composePixel(specimen, 100, 10, 0));
    EXPECT_EQ(composePixel(*mosaic, 20, 10, 2), composePixel(specimen, 20, 10, 2));
    // These points lie below row 0's 30 pixels, where only row 1 tiles would have drawn. They stay
    // white in all channels.
    for (const QPoint p : {QPoint(0, 53), QPoint(60, 40), QPoint(103, 53)})
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(composePixel(*mosaic, p.x(), p.y(), ch), 255);
}

// The user opened another image meanwhile: the scan ends instead of drawing into it.
TEST_F(ScanComposition, AnotherDocumentImageEndsTheScanUntouched)
{
    VnScanHandler& scan = startScan(true, 1, 2, 1, false);
    ASSERT_NE(nextSnapshot(scan), nullptr);
    auto* other = new VnImage(composeW, composeH, 3);
    other->fillColor(7, 7, 7, true);
    // The document image is replaced while the scan waits for its first picture.
    VnPhotoEditor::getInstance()->setCapturedPhoto(other, 1.0, QStringLiteral("other"));
    scan.slotPictureTaken(composePlain(0, 0, 255), true);
    EXPECT_EQ(thePanel->thePbRun->text(), QStringLiteral("Run"));
    // The mosaic is still the other image and keeps its 7s: the picture was not drawn into it.
    ASSERT_EQ(composeMosaic(), other);
    EXPECT_EQ(composePixel(*other, 3, 3, 2), 7);
}
