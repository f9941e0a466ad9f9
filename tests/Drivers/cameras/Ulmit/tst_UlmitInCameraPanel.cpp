// A new user's first look through the camera panel: with nothing configured and no settings
// stored, the DS-U3 camera is in the panel's device list; picked and played, the document shows
// the specimen, well exposed and in focus, and gets its own image back when live view ends.
#include "DriverPanelSupport.h"
#include "SpecimenCheck.h"
#include "VnDeviceDirector.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnSFSignalCenter.h"

#include <QSignalSpy>
#include <QTest>

namespace {

class UlmitInCameraPanel : public CameraTest::DriverPanelTest
{
protected:
    // The built plug-in alone in the program's driver folder, in the default world; only the clock
    // is stepped, so that frames come when the test lets them.
    UlmitInCameraPanel()
        : DriverPanelTest(QStringLiteral(ULMIT_PLUGIN), QStringLiteral("libUlmit.so"), R"({"clock": "stepped"})")
    {
    }
};

TEST_F(UlmitInCameraPanel, TheDefaultCameraPlayedShowsTheSpecimenWellExposedAndInFocus)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    const QStringList listed = itemsOf(panel.theCbDevices);
    ASSERT_EQ(listed.size(), 2) << "no device, and the default camera";
    const QString camera = listed.last();
    EXPECT_TRUE(camera.endsWith(QStringLiteral(" (U3)"))) << camera.toStdString();

    select(camera);
    ASSERT_EQ(panel.theCbDevices->currentText(), camera);
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    ASSERT_TRUE(panel.isLiveVideoOn());

    QSignalSpy played(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout);
    SpecimenCheck::expectWellExposedAndInFocus(
        [&played] {
            const qsizetype wanted = played.count() + 1;
            EXPECT_EQ(VnDeviceWorld::instance().pump(1), 1);
            EXPECT_TRUE(QTest::qWaitFor([&] { return played.count() >= wanted; }, 10000));
        },
        [] {
            const VnImage* shown = kernelImage();
            return shown ? shown->getQImage() : QImage();
        });
    const VnImage* shown = kernelImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(QSize(shown->getWidth(), shown->getHeight()),
              VnDeviceDirector::getInstance()->getPhotoDevice(camera)->getImageSize())
        << "the whole frame on screen";

    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    EXPECT_FALSE(panel.isLiveVideoOn());
    EXPECT_TRUE(isStartImage(kernelImage())) << "the document's own image is back";
}

} // namespace
