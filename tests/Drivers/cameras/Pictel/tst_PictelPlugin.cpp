// The built plug-in as the device director loads it from the program's driver folder: its cameras,
// a picture through the camera facade, and a camera that goes while the program runs.
#include "VnAppSettings.h"
#include "VnDeviceDirector.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnPtpSimulation.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PictelPlugin : public ::testing::Test
{
protected:
    // Each test starts from a reset world with two PTP cameras. The plug-in is linked into a
    // temporary program's drivers folder, and the settings path points at a temporary folder. The
    // director finds the plug-in through setProgramFolder.
    void SetUp() override
    {
        VnDeviceWorld::instance().reset();
        VnAppError error;
        // Two PTP devices are configured, yet the list checks below expect only the COOLPIX, so
        // the device with type 1 must be left out.
        ASSERT_TRUE(VnDeviceWorld::instance().configure(
            R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "solid", "colour": [1, 0, 0]},
                "cameras": {"ptp": [{"name": "COOLPIX P6000", "properties": {"chunks": [50, 50]}},
                                    {"name": "Flatbed", "properties": {"type": 1}}]}})",
            error));
        ASSERT_TRUE(QDir(theProgram.path()).mkpath(QStringLiteral("drivers")));
        ASSERT_TRUE(QFile::link(QStringLiteral(PICTEL_PLUGIN),
                                QDir(theProgram.path()).filePath(QStringLiteral("drivers/libPictel.so"))));
        // Saved so TearDown can restore the settings path for later tests.
        theSavedSettingsPath = VnAppSettings::theAppSettingsPath;
        VnAppSettings::theAppSettingsPath = theSettings.path();
        VnDeviceDirector::setProgramFolder(theProgram.path());
    }
    void TearDown() override
    {
        // The director is released first, so the driver has dropped its subscriptions and channels
        // before they are counted. The world is reset last, after which no frame buffer may still
        // be out.
        VnDeviceDirector::release();
        VnDeviceDirector::setProgramFolder(QString());
        EXPECT_EQ(VnPtpSimulation::subscriptions(), 0) << "the driver revoked its subscriptions";
        EXPECT_EQ(VnPtpSimulation::channelsRegistered(), 0);
        VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
        VnDeviceWorld::instance().reset();
        EXPECT_EQ(VnDeviceWorld::instance().buffersOut(), 0);
    }

    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
};

TEST_F(PictelPlugin, TheDirectorListsTheCameraAndTakesItsPicture)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    // The listed name is the camera's name followed by the driver's suffix.
    EXPECT_EQ(director->getPhotoDeviceNameList(), QStringList{QStringLiteral("COOLPIX P6000 (Nikon PTP)")});
    VnPhotoDevice* camera = director->getPhotoDevice(QStringLiteral("COOLPIX P6000 (Nikon PTP)"));
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->activateDevice(true));
    EXPECT_EQ(camera->getDevicePossibilities(), 0x3F);
    EXPECT_FALSE(camera->isVideoDevice());
    EXPECT_EQ(camera->getZoom(), 10);

    QSignalSpy picture(camera, &VnPhotoDevice::signalPhotoDeviceTransferComplete);
    ASSERT_TRUE(camera->takePicture(false));
    ASSERT_TRUE(picture.wait(10000));
    // The first signal argument is the image, which the receiver owns, hence the delete below. The
    // second argument is a flag expected to be true.
    auto* image = picture[0][0].value<VnImage*>();
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(picture[0][1].toBool());
    EXPECT_EQ(QSize(image->getWidth(), image->getHeight()), QSize(1280, 960));
    const QColor middle = image->getQImage().pixelColor(640, 480);
    EXPECT_GT(middle.red(), 200) << "red stays red";
    EXPECT_LT(middle.blue(), 60);
    delete image;
    EXPECT_TRUE(camera->activateDevice(false));
}

TEST_F(PictelPlugin, ACameraThatGoesLeavesTheList)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    ASSERT_EQ(director->getPhotoDeviceNameList().size(), 1);
    QSignalSpy gone(director, &VnDeviceDirector::signalPhotoDeviceDisconnected);
    // Unplugging must raise the disconnect signal, after which the list is empty.
    ASSERT_TRUE(VnDeviceWorld::instance().unplugCamera(VnPtpSimulation::Library, QStringLiteral("COOLPIX P6000")));
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_TRUE(director->getPhotoDeviceNameList().isEmpty());

    QSignalSpy came(director, &VnDeviceDirector::signalNewPhotoDeviceConnected);
    VnWorldCameraConfig camera = VnPtpSimulation::defaultCamera();
    // Plugging the default camera back must raise the connect signal and list it under the same
    // name.
    VnDeviceWorld::instance().plugCamera(camera);
    ASSERT_TRUE(came.wait(5000));
    EXPECT_EQ(director->getPhotoDeviceNameList(), QStringList{QStringLiteral("COOLPIX P6000 (Nikon PTP)")});
}

} // namespace
