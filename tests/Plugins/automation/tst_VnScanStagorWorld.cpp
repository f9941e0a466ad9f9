// A scan end to end on the device world: the built DS-U3 camera and stand drivers as the device
// director loads them, a 2 x 2 scan run from the Scan tab, and the mosaic checked against what the
// camera sees at each stage position.
#include "KernelFixtures.h"
#include "VnAppSettings.h"
#include "VnCalibData.h"
#include "VnCameraHandler.h"
#include "VnDeviceDirector.h"
#include "VnDeviceWorld.h"
#include "VnFilterDevice.h"
#include "VnGuiAutomation.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnPhotoEditor.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"
#include "VnScanHandler.h"
#include "VnShutterDevice.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include "CmdCalibrations.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

class ScanStagorWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KernelFixtures::resetKernel();
        ASSERT_TRUE(theProgram.isValid());
        ASSERT_TRUE(QDir(theProgram.path()).mkpath(QStringLiteral("drivers")));
        const QDir drivers(theProgram.filePath(QStringLiteral("drivers")));
        ASSERT_TRUE(QFile::link(QStringLiteral(ULMIT_PLUGIN), drivers.filePath(QStringLiteral("libUlmit.so"))));
        ASSERT_TRUE(QFile::link(QStringLiteral(STAGOR_PLUGIN), drivers.filePath(QStringLiteral("libStagor.so"))));
        theSavedSettingsPath = VnAppSettings::theAppSettingsPath;
        VnAppSettings::theAppSettingsPath = theSettings.path();
        useSpecimen(QString());
        VnDeviceDirector::setProgramFolder(theProgram.path());
    }
    // The world with aSpecimen (a JSON object; empty: the default tissue) under a DS-Fi1 head.
    void useSpecimen(const QString& aSpecimen)
    {
        VnDeviceWorld::instance().reset();
        const QString json =
            QStringLiteral(R"({"clock": "stepped", "noise": 0, "stand": {"xySpeed": 0}, %1
                "cameras": {"snicam": [{"name": "DS-Fi1", "sensor": [1600, 1200],
                "pixelSize": 0.8, "properties": {"type": 23}}]}})")
                .arg(aSpecimen.isEmpty() ? QString() : QStringLiteral("\"specimen\": %1,").arg(aSpecimen));
        VnAppError error;
        ASSERT_TRUE(VnDeviceWorld::instance().configure(json.toUtf8(), error)) << error.getMessage().toStdString();
    }
    void TearDown() override
    {
        thePanel.reset();
        QList<QObject*> accessories;
        if (VnDeviceDirector* director = VnDeviceDirector::getInstance()) {
            for (auto* device : director->getXYDeviceMap())
                accessories << device;
            for (auto* device : director->getZDeviceMap())
                accessories << device;
            for (auto* device : director->getFilterDeviceMap())
                accessories << device;
            for (auto* device : director->getShutterDeviceMap())
                accessories << device;
        }
        VnDeviceDirector::release();
        qDeleteAll(accessories);
        VnDeviceDirector::setProgramFolder(QString());
        VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
        theStack.clear();
        CmdCurrentCalibration(QString()).redo();
        VnDeviceWorld::instance().reset();
    }
    static void choose(QComboBox* aList, const QString& aName)
    {
        const int index = aList->findText(aName);
        ASSERT_GE(index, 0) << aName.toStdString();
        aList->setCurrentIndex(index);
        emit aList->textActivated(aName);
    }

    // The panel over the DS-U3 camera and the stand, with a calibration of the world's scale; the
    // camera, its picture size and the world's micrometres per picture pixel.
    VnPhotoDevice* openPanel(QSize& aPicture, double& aWorldPixel)
    {
        thePanel = std::make_unique<VnGuiAutomation>(nullptr, nullptr, &theStack, Qt::Window);
        VnGuiAutomation& panel = *thePanel;
        EXPECT_EQ(panel.theCbCameras->count(), 2);
        choose(panel.theCbCameras, panel.theCbCameras->itemText(1));
        choose(panel.theCbStages, QStringLiteral("XY Stage (NikonTi Demo)"));
        VnPhotoDevice* camera = panel.cameraHandler()->device();
        if (!camera)
            return nullptr;
        aPicture = camera->getImageSize();
        // The specimen is shown scaled from the sensor to the picture.
        aWorldPixel = aPicture.isEmpty() ? 0.0 : 0.8 * 1600 / aPicture.width();
        CmdCreateCalibration(QStringLiteral("world"),
                             VnCalibData(aPicture.width() * aWorldPixel, QStringLiteral("µm"), 0.0))
            .redo();
        CmdCurrentCalibration(QStringLiteral("world")).redo();
        return camera;
    }
    // Runs a scan of aCols x aRows tiles from the Scan tab until it ends; false when it did not.
    bool runScan(int aCols, int aRows, bool anExposures)
    {
        VnGuiAutomation& panel = *thePanel;
        panel.theTabs->setCurrentIndex(2);
        EXPECT_TRUE(thePrompt.theAsked.isEmpty()) << thePrompt.theAsked.join('\n').toStdString();
        panel.theBgZ->setChecked(false);
        panel.theBgExp->setChecked(anExposures);
        panel.theBgXY->setChecked(true);
        panel.theSbCols->setValue(aCols);
        panel.theSbRows->setValue(aRows);
        if (!panel.thePbRun->isEnabled() || (anExposures && !panel.theBgExp->isEnabled()))
            return false;
        panel.thePbRun->click();
        // The stepped world's camera delivers when the test lets it.
        if (!QTest::qWaitFor(
                [&] {
                    VnDeviceWorld::instance().pump(1);
                    return panel.thePbRun->text() == QStringLiteral("Run");
                },
                60000))
            return false;
        EXPECT_TRUE(thePrompt.theAsked.isEmpty()) << thePrompt.theAsked.join('\n').toStdString();
        return VnSFKernelData::getInstance()->getImage() != nullptr;
    }

    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
    KernelFixtures::ScriptedPrompt thePrompt;
    QUndoStack theStack;
    std::unique_ptr<VnGuiAutomation> thePanel;
};

TEST_F(ScanStagorWorld, TwoByTwoScanShowsTheSpecimenWhereTheStagePutIt)
{
    QSize picture;
    double worldPixel = 0.0;
    VnPhotoDevice* camera = openPanel(picture, worldPixel);
    ASSERT_NE(camera, nullptr);
    ASSERT_FALSE(picture.isEmpty());
    VnGuiAutomation& panel = *thePanel;
    ASSERT_TRUE(runScan(2, 2, false));
    const VnImage mosaic(*VnSFKernelData::getInstance()->getImage());
    ASSERT_EQ(mosaic.getWidth(), int((picture.width() - picture.width() * 0.2) * 2 + picture.width() * 0.2));
    const double field = picture.width() * worldPixel;
    const int stepX = int(picture.width() * 0.8);
    const int stepY = int(picture.height() * 0.8);

    // What the camera sees with the stage at each tile's place is in the mosaic at that tile's
    // place, within a pixel.
    VnImage seen;
    QObject::connect(camera, &VnPhotoDevice::signalPhotoDeviceTransferComplete, &panel,
                     [&seen](VnImage* anImage, bool) {
                         if (anImage)
                             seen = *anImage;
                     });
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(QStringLiteral("%1,%2").arg(r).arg(c).toStdString());
            VnDeviceWorld::instance().stand().moveXY(c * field * 0.8,
                                                     r * field * 0.8 * picture.height() / picture.width());
            seen = VnImage();
            ASSERT_TRUE(camera->takePicture(false));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    VnDeviceWorld::instance().pump(1);
                    return !seen.isNull();
                },
                10000));
            ASSERT_EQ(QSize(seen.getWidth(), seen.getHeight()), picture);
            double best = 255.0;
            QPoint bestAt;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    double sum = 0.0;
                    int count = 0;
                    // A central patch: the tile's own, away from the seams.
                    for (int y = picture.height() / 3; y < picture.height() * 2 / 3; y += 2)
                        for (int x = picture.width() / 3; x < picture.width() * 2 / 3; x += 2) {
                            uchar b1, g1, r1, b2, g2, r2;
                            if (!mosaic.getDataAt(c * stepX + x + dx, r * stepY + y + dy, b1, g1, r1, 1))
                                continue;
                            seen.getDataAt(x, y, b2, g2, r2, 1);
                            sum += std::abs(int(g1) - int(g2));
                            ++count;
                        }
                    const double mean = count ? sum / count : 255.0;
                    if (mean < best) {
                        best = mean;
                        bestAt = QPoint(dx, dy);
                    }
                }
            EXPECT_LE(std::abs(bestAt.x()), 1);
            EXPECT_LE(std::abs(bestAt.y()), 1);
            EXPECT_LT(best, 2.0);
        }
    }
}

// The camera delivers blue, green and red in the document's order all the way into the mosaic.
TEST_F(ScanStagorWorld, PureRedPictureLandsRedInTheMosaic)
{
    useSpecimen(QStringLiteral(R"({"kind": "solid", "colour": [1, 0, 0]})"));
    QSize picture;
    double worldPixel = 0.0;
    ASSERT_NE(openPanel(picture, worldPixel), nullptr);
    ASSERT_TRUE(runScan(1, 1, false));
    const VnImage* mosaic = VnSFKernelData::getInstance()->getImage();
    ASSERT_EQ(QSize(mosaic->getWidth(), mosaic->getHeight()), picture);
    for (int y = 0; y < mosaic->getHeight(); y += 7)
        for (int x = 0; x < mosaic->getWidth(); x += 7) {
            uchar b, g, r;
            ASSERT_TRUE(mosaic->getDataAt(x, y, b, g, r, 1));
            ASSERT_EQ(b, 0) << x << "," << y;
            ASSERT_EQ(g, 0) << x << "," << y;
            ASSERT_GE(r, 128) << x << "," << y;
        }
}

// With exposure steps the camera takes each position at a quarter, once and four times its
// exposure; the tile is the tone mapping of exactly those three pictures.
TEST_F(ScanStagorWorld, ExposureStepsGiveTheToneMappingOfTheirPictures)
{
    QSize picture;
    double worldPixel = 0.0;
    VnPhotoDevice* camera = openPanel(picture, worldPixel);
    ASSERT_NE(camera, nullptr);
    QList<VnImage> taken;
    QList<double> exposures;
    // Connected before the scan's own slot: it sees each picture before the scan takes it over.
    QObject::connect(camera, &VnPhotoDevice::signalPhotoDeviceTransferComplete, thePanel.get(),
                     [&](VnImage* anImage, bool) {
                         if (anImage) {
                             taken << *anImage;
                             exposures << camera->getExpTime();
                         }
                     });
    const double base = camera->getExpTime();
    ASSERT_TRUE(runScan(1, 1, true));
    ASSERT_EQ(taken.size(), 3);
    EXPECT_EQ(exposures, QList<double>({base / 4, base, base * 4}));
    std::unique_ptr<VnImage> expected(
        VnRastrel::getInstance()->applyToneMapping(&taken[0], &taken[1], &taken[2], 4.0f, 2.2f, 0.0f));
    ASSERT_NE(expected, nullptr);
    const VnImage* mosaic = VnSFKernelData::getInstance()->getImage();
    ASSERT_EQ(QSize(mosaic->getWidth(), mosaic->getHeight()), picture);
    ASSERT_EQ(QSize(expected->getWidth(), expected->getHeight()), picture);
    int worst = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() * 3; ++x)
            worst = std::max(worst, std::abs(int(mosaic->getData()[y * mosaic->getStep() + x]) -
                                             int(expected->getData()[y * expected->getStep() + x])));
    EXPECT_EQ(worst, 0);
    // The camera took the brackets at their own exposures: each is brighter than the one before.
    const auto brightness = [](const VnImage& anImage) {
        qint64 sum = 0;
        for (int y = 0; y < anImage.getHeight(); y += 5)
            for (int x = 0; x < anImage.getWidth() * 3; x += 5)
                sum += anImage.getData()[y * anImage.getStep() + x];
        return sum;
    };
    EXPECT_LT(brightness(taken[0]), brightness(taken[1]));
    EXPECT_LT(brightness(taken[1]), brightness(taken[2]));
}

} // namespace
