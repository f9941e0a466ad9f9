// The built plug-in as the device director loads it from the program's driver folder: its camera,
// settings by name, a picture through the camera facade, and a camera that shuts down.
#include "EdsSimulation.h"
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

const QString kReflexaCamera = QStringLiteral("Canon EOS 450D (Canon ED)");

class ReflexaPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VnDeviceWorld::instance().reset();
        VnAppError error;
        ASSERT_TRUE(VnDeviceWorld::instance().configure(
            R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "solid", "colour": [1, 0, 0]}})", error));
        ASSERT_TRUE(QDir(theProgram.path()).mkpath(QStringLiteral("drivers")));
        ASSERT_TRUE(QFile::link(QStringLiteral(REFLEXA_PLUGIN),
                                QDir(theProgram.path()).filePath(QStringLiteral("drivers/libReflexa.so"))));
        theSavedSettingsPath = VnAppSettings::theAppSettingsPath;
        VnAppSettings::theAppSettingsPath = theSettings.path();
        VnDeviceDirector::setProgramFolder(theProgram.path());
    }
    void TearDown() override
    {
        VnDeviceDirector::release();
        VnDeviceDirector::setProgramFolder(QString());
        EXPECT_EQ(EdsSimulation::liveReferences(), 0) << "the driver gave every reference back";
        EXPECT_EQ(EdsSimulation::initialisations(), 0);
        VnAppSettings::theAppSettingsPath = theSavedSettingsPath;
        VnDeviceWorld::instance().reset();
        EXPECT_EQ(VnDeviceWorld::instance().buffersOut(), 0);
    }

    QTemporaryDir theProgram;
    QTemporaryDir theSettings;
    QString theSavedSettingsPath;
};

TEST_F(ReflexaPlugin, TheDirectorListsTheCameraAndTakesItsPicture)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    EXPECT_EQ(director->getPhotoDeviceNameList(), QStringList{kReflexaCamera});
    VnPhotoDevice* camera = director->getPhotoDevice(kReflexaCamera);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->activateDevice(true));
    EXPECT_EQ(camera->getDevicePossibilities(), 0x1F);
    EXPECT_TRUE(camera->getQualityModes().contains(QStringLiteral("Raw")));
    ASSERT_TRUE(camera->setQualityMode(4));

    QSignalSpy picture(camera, &VnPhotoDevice::signalPhotoDeviceTransferComplete);
    ASSERT_TRUE(camera->takePicture(false));
    ASSERT_TRUE(picture.count() > 0 || picture.wait(10000));
    auto* image = picture[0][0].value<VnImage*>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(QSize(image->getWidth(), image->getHeight()), QSize(1280, 960));
    const QColor middle = image->getQImage().pixelColor(640, 480);
    EXPECT_GT(middle.red(), 200) << "a RAW picture arrives red";
    EXPECT_LT(middle.blue(), 60);
    delete image;
    EXPECT_TRUE(camera->activateDevice(false));
}

TEST_F(ReflexaPlugin, ACameraThatShutsDownIsListedAnew)
{
    VnDeviceDirector* director = VnDeviceDirector::getInstance();
    VnPhotoDevice* camera = director->getPhotoDevice(kReflexaCamera);
    ASSERT_NE(camera, nullptr);
    ASSERT_TRUE(camera->activateDevice(true));
    QSignalSpy gone(director, &VnDeviceDirector::signalPhotoDeviceDisconnected);
    EdsSimulation::sendStateEvent(QStringLiteral("Canon EOS 450D"), 0x301, 0);
    ASSERT_TRUE(gone.wait(5000));
    EXPECT_EQ(director->getPhotoDeviceNameList(), QStringList{kReflexaCamera});
}

} // namespace
