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
        VnAppError error;
        ASSERT_TRUE(VnDeviceWorld::instance().configure(
            R"({"clock": "stepped", "noise": 0, "stand": {"xySpeed": 0},
                "cameras": {"snicam": [{"name": "DS-Fi1", "sensor": [1600, 1200],
                "pixelSize": 0.8, "properties": {"type": 23}}]}})",
            error))
            << error.getMessage().toStdString();
        VnDeviceDirector::setProgramFolder(theProgram.path());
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

    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
    KernelFixtures::ScriptedPrompt thePrompt;
    QUndoStack theStack;
    std::unique_ptr<VnGuiAutomation> thePanel;
};

TEST_F(ScanStagorWorld, TwoByTwoScanShowsTheSpecimenWhereTheStagePutIt)
{
    thePanel = std::make_unique<VnGuiAutomation>(nullptr, nullptr, &theStack, Qt::Window);
    VnGuiAutomation& panel = *thePanel;
    ASSERT_EQ(panel.theCbCameras->count(), 2);
    choose(panel.theCbCameras, panel.theCbCameras->itemText(1));
    choose(panel.theCbStages, QStringLiteral("XY Stage (NikonTi Demo)"));
    VnPhotoDevice* camera = panel.cameraHandler()->device();
    ASSERT_NE(camera, nullptr);
    const QSize picture = camera->getImageSize();
    ASSERT_FALSE(picture.isEmpty());
    // The specimen is shown scaled from the sensor to the picture.
    const double worldPixel = 0.8 * 1600 / picture.width();
    CmdCreateCalibration(QStringLiteral("world"), VnCalibData(picture.width() * worldPixel, QStringLiteral("µm"), 0.0))
        .redo();
    CmdCurrentCalibration(QStringLiteral("world")).redo();

    panel.theTabs->setCurrentIndex(2);
    ASSERT_TRUE(thePrompt.theAsked.isEmpty()) << thePrompt.theAsked.join('\n').toStdString();
    panel.theBgZ->setChecked(false);
    panel.theBgExp->setChecked(false);
    panel.theBgXY->setChecked(true);
    panel.theSbCols->setValue(2);
    panel.theSbRows->setValue(2);
    ASSERT_TRUE(panel.thePbRun->isEnabled());
    panel.thePbRun->click();
    // The stepped world's camera delivers when the test lets it.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            VnDeviceWorld::instance().pump(1);
            return panel.thePbRun->text() == QStringLiteral("Run");
        },
        60000));
    EXPECT_TRUE(thePrompt.theAsked.isEmpty()) << thePrompt.theAsked.join('\n').toStdString();
    ASSERT_NE(VnSFKernelData::getInstance()->getImage(), nullptr);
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

} // namespace
