// The built plug-in as the device director loads it from the program's driver folder: its cameras,
// a picture through the camera facade, and a camera that goes while the program runs.
#include "PrsdkSimulation.h"
#include "VnAppSettings.h"
#include "VnDeviceDirector.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Fixture that builds a program folder whose drivers subfolder links to the built plug-in, and
// points settings and the device director at temporary folders. Afterwards it checks that the
// driver gave back every library object, callback and buffer.
class ShotraPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VnDeviceWorld::instance().reset();
        VnAppError error;
        // A stepped clock, no noise and a solid red specimen make the picture's colours
        // predictable for the first test.
        ASSERT_TRUE(VnDeviceWorld::instance().configure(
            R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "solid", "colour": [1, 0, 0]}})", error));
        ASSERT_TRUE(QDir(theProgram.path()).mkpath(QStringLiteral("drivers")));
        ASSERT_TRUE(QFile::link(QStringLiteral(SHOTRA_PLUGIN),
                                QDir(theProgram.path()).filePath(QStringLiteral("drivers/libShotra.so"))));
        // The global settings path is saved here and restored in TearDown, so later tests see it
        // unchanged.
        theSavedSettingsPath = VnAppSettings::theAppSettingsPath;
        VnAppSettings::theAppSettingsPath = theSettings.path();
        VnDeviceDirector::setProgramFolder(theProgram.path());
    }
    void TearDown() override
    {
        // The director is released before the counts are checked, so they show what the driver
        // left behind once it was let go.
        VnDeviceDirector::release();
        VnDeviceDirector::setProgramFolder(QString());
        EXPECT_EQ(PrsdkSimulation::cameraObjects(), 0) << "the driver destroyed its camera objects";
        EXPECT_EQ(PrsdkSimulation::eventCallbacks(), 0);
        VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
        VnDeviceWorld::instance().reset();
        EXPECT_EQ(VnDeviceWorld::instance().buffersOut(), 0);
    }

    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
};

TEST_F(ShotraPlugin, TheDirectorListsTheCameraAndTakesItsPicture)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    // The director shortens long model names.
    const QString name = QStringLiteral("Canon PowerSho... (Canon PS)");
    EXPECT_EQ(director->getPhotoDeviceNameList(), QStringList{name});
    VnPhotoDevice* camera = director->getPhotoDevice(name);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->activateDevice(true));
    EXPECT_EQ(camera->getDevicePossibilities(), 0x3F);
    // 30 is the 3.0x optical zoom in tenths, as in the property tests.
    EXPECT_EQ(camera->getZoomRange(), 30);

    QSignalSpy picture(camera, &VnPhotoDevice::signalPhotoDeviceTransferComplete);
    ASSERT_TRUE(camera->takePicture(false));
    // The signal may already have fired before waiting begins, so an existing count is accepted;
    // otherwise the wait runs the event loop for up to 10 s.
    ASSERT_TRUE(picture.count() > 0 || picture.wait(10000));
    // The image travels as the signal's first argument and is deleted by the test.
    auto* image = picture[0][0].value<VnImage*>();
    ASSERT_NE(image, nullptr);
    // The configured 1280 × 960 size and a middle pixel high in red and low in blue show the red
    // specimen came through.
    EXPECT_EQ(QSize(image->getWidth(), image->getHeight()), QSize(1280, 960));
    const QColor middle = image->getQImage().pixelColor(640, 480);
    EXPECT_GT(middle.red(), 200) << "red stays red";
    EXPECT_LT(middle.blue(), 60);
    delete image;
    EXPECT_TRUE(camera->activateDevice(false));
}

TEST_F(ShotraPlugin, ACameraThatGoesLeavesTheList)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    ASSERT_EQ(director->getPhotoDeviceNameList().size(), 1);
    QSignalSpy gone(director, &VnDeviceDirector::signalPhotoDeviceDisconnected);
    // Unplugging the simulated camera by model name must make the director emit its disconnect
    // signal and empty its list.
    ASSERT_TRUE(VnDeviceWorld::instance().unplugCamera(PrsdkSimulation::Library, QStringLiteral("Canon PowerShot G7")));
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_TRUE(director->getPhotoDeviceNameList().isEmpty());
}

} // namespace
