// End to end on the device world: the built DS-U3 camera and stand drivers as the device director
// loads them, the automation panel's live view into the document, a stage move from the panel,
// and the calibration wizard measuring how far the stage travels per picture pixel.
#include "KernelFixtures.h"
#include "MyQCanvas.h"
#include "VnAppSettings.h"
#include "VnCalibData.h"
#include "VnCameraHandler.h"
#include "VnDeviceDirector.h"
#include "VnDeviceWorld.h"
#include "VnFilterDevice.h"
#include "VnGuiAutomation.h"
#include "VnGuiCalibWizard.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnShutterDevice.h"
#include "VnStageHandler.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

constexpr int worldPatch = 24; // side of the patch that stands for the feature

// The brightness of pixel (anX, aY) of the document's image, as the eye sees it.
int worldGrey(const VnImage& anImage, int anX, int aY)
{
    uchar b = 0, g = 0, r = 0;
    anImage.getDataAt(anX, aY, b, g, r, 1);
    return (int(r) * 299 + int(g) * 587 + int(b) * 114) / 1000;
}

// Where the patch of aBefore centred on aFeature lies in anAfter: the best match of its grey
// values along the feature's row (within aRows of it), over the whole width.
QPoint worldFindFeature(const VnImage& aBefore, QPoint aFeature, const VnImage& anAfter, int aRows)
{
    const int half = worldPatch / 2;
    QPoint best;
    qint64 bestDifference = std::numeric_limits<qint64>::max();
    for (int y = aFeature.y() - aRows; y <= aFeature.y() + aRows; ++y) {
        for (int x = half; x < anAfter.getWidth() - half; ++x) {
            qint64 difference = 0;
            for (int dy = -half; dy < half && difference < bestDifference; ++dy)
                for (int dx = -half; dx < half; ++dx)
                    difference += std::abs(worldGrey(anAfter, x + dx, y + dy) -
                                           worldGrey(aBefore, aFeature.x() + dx, aFeature.y() + dy));
            if (difference < bestDifference) {
                bestDifference = difference;
                best = QPoint(x, y);
            }
        }
    }
    return best;
}

class CalibWizardWorld : public ::testing::Test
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
        // A 1600 x 1200 camera whose sensor pixels see 0.8 µm of the specimen each; frames come
        // when the test lets them.
        VnAppError error;
        ASSERT_TRUE(VnDeviceWorld::instance().configure(
            R"({"clock": "stepped", "noise": 0, "cameras": {"snicam": [{"name": "DS-Fi1", "sensor": [1600, 1200],
                "pixelSize": 0.8, "properties": {"type": 23}}]}})",
            error))
            << error.getMessage().toStdString();
        VnDeviceDirector::setProgramFolder(theProgram.path());

        VnPhotoEditor::getInstance()->setScEditor(&theView);
        theView.setFrameStyle(QFrame::NoFrame);
        theView.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        theView.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        theView.resize(1700, 1300);
        auto* start = new VnImage(8, 6, 3);
        start->fillColor(1, 2, 3, true);
        VnPhotoEditor::getInstance()->setCapturedPhoto(start, 1.0, QStringLiteral("Start"));
    }
    void TearDown() override
    {
        thePanel.reset();
        // The director leaves the stand's devices to their holder: here, the test.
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
        VnPhotoEditor::getInstance()->setScEditor(nullptr);
        VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
        theStack.clear();
        VnDeviceWorld::instance().reset();
        EXPECT_EQ(VnDeviceWorld::instance().buffersOut(), 0) << "every frame buffer went back";
    }

    // The camera delivers one more frame and the document shows it.
    void nextFrame()
    {
        QSignalSpy played(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout);
        ASSERT_EQ(VnDeviceWorld::instance().pump(1), 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !played.isEmpty(); }, 10000));
    }
    static void choose(QComboBox* aList, const QString& aName)
    {
        const int index = aList->findText(aName);
        ASSERT_GE(index, 0) << aName.toStdString();
        aList->setCurrentIndex(index);
        emit aList->textActivated(aName);
    }
    // A press on the view where the canvas point aPoint shows.
    void mark(QPoint aPoint)
    {
        const QPoint at = theView.mapFromScene(QPointF(aPoint));
        ASSERT_EQ(theView.mapToScene(at).toPoint(), aPoint) << "the whole picture is in view at zoom 1";
        QTest::mousePress(theView.viewport(), Qt::LeftButton, {}, at);
    }

    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
    KernelFixtures::ScriptedPrompt thePrompt;
    VnScEditor theView{VnPhotoEditor::getInstance()->getCanvas(), nullptr};
    QUndoStack theStack;
    std::unique_ptr<VnGuiAutomation> thePanel;
};

TEST_F(CalibWizardWorld, MarksOfOneFeatureAroundAStageMoveGiveTheWorldsPixelSize)
{
    thePanel = std::make_unique<VnGuiAutomation>(nullptr, &theView, &theStack, Qt::Window);
    VnGuiAutomation& panel = *thePanel;
    ASSERT_EQ(panel.theCbCameras->count(), 2) << "None and the DS-U3 camera";
    const QString cameraName = panel.theCbCameras->itemText(1);
    choose(panel.theCbCameras, cameraName);
    choose(panel.theCbStages, QStringLiteral("XY Stage (NikonTi Demo)"));
    ASSERT_NE(panel.cameraHandler()->device(), nullptr);
    ASSERT_NE(panel.stageHandler()->device(), nullptr);
    const QSize picture = panel.cameraHandler()->device()->getImageSize();
    ASSERT_FALSE(picture.isEmpty());
    // The specimen is shown scaled from the sensor to the picture.
    const double worldPixel = 0.8 * 1600 / picture.width();

    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    ASSERT_TRUE(panel.cameraHandler()->isLive());
    nextFrame();
    const VnImage* shown = VnSFKernelData::getInstance()->getImage();
    ASSERT_TRUE(shown);
    ASSERT_EQ(QSize(shown->getWidth(), shown->getHeight()), picture);

    panel.thePbCalibrate->click();
    VnGuiCalibWizard* wizard = panel.calibWizard();
    ASSERT_TRUE(wizard);
    ASSERT_TRUE(thePrompt.theAsked.isEmpty()) << thePrompt.theAsked.join('\n').toStdString();

    // A feature near the right edge, marked where it shows.
    wizard->next();
    const QPoint feature(picture.width() * 3 / 4, picture.height() / 2);
    const VnImage before(*shown);
    mark(feature);

    // The stage moves by a quarter of the picture's width along x, from the panel.
    const int travel = int(std::lround(picture.width() / 4 * worldPixel));
    QSignalSpy arrived(panel.stageHandler()->device(), &VnXYDevice::signalXYMoveFinished);
    panel.theSbX->setValue(panel.theSbX->value() + travel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !arrived.isEmpty(); }, 10000));
    nextFrame();
    nextFrame();
    const QPoint found = worldFindFeature(before, feature, *VnSFKernelData::getInstance()->getImage(), 3);
    wizard->next();
    mark(found);

    wizard->next();
    ASSERT_EQ(wizard->currentPage()->title(), QStringLiteral("Calibrate"));
    EXPECT_TRUE(thePrompt.theAsked.isEmpty()) << thePrompt.theAsked.join('\n').toStdString();
    wizard->calibrationNameEdit()->setText(QStringLiteral("stage"));
    ASSERT_TRUE(wizard->button(QWizard::FinishButton)->isEnabled());
    wizard->button(QWizard::FinishButton)->click();

    QString name = QStringLiteral("none");
    const VnCalibData made = VnSFKernelData::getInstance()->getCurrentCalibData(name);
    EXPECT_EQ(name, QStringLiteral("stage"));
    EXPECT_EQ(made.theUnit, QStringLiteral("µm"));
    EXPECT_NEAR(made.theScale / picture.width(), worldPixel, worldPixel * 0.01)
        << "the feature moved from " << feature.x() << " to " << found.x() << " in a picture " << picture.width()
        << " wide";
    EXPECT_NEAR(made.theFrameWidth, 0.0, 0.01) << "camera and stage axes agree";

    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    EXPECT_FALSE(panel.cameraHandler()->isLive());
}

} // namespace
