// What a user with a compact camera sees in the camera panel: the camera listed, its live view on
// the panel's canvas, and a picture taken into the document, red where the specimen is red.
#include "DriverPanelSupport.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnPtpSimulation.h"

#include <QGraphicsPixmapItem>
#include <QSignalSpy>
#include <QTest>

namespace {

class PictelInCameraPanel : public CameraTest::DriverPanelTest
{
protected:
    PictelInCameraPanel()
        : DriverPanelTest(QStringLiteral(PICTEL_PLUGIN), QStringLiteral("libPictel.so"),
                          R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "solid", "colour": [1, 0, 0]}})")
    {
    }
};

TEST_F(PictelInCameraPanel, LiveViewOnTheCanvasAndAPictureIntoTheDocument)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    const QString camera = QStringLiteral("COOLPIX P6000 (Nikon PTP)");
    ASSERT_TRUE(itemsOf(panel.theCbDevices).contains(camera));
    select(camera);
    ASSERT_EQ(panel.theCbDevices->currentText(), camera);

    // Live view: the camera's frames on the panel's canvas.
    ASSERT_TRUE(QTest::qWaitFor([] { return VnPtpSimulation::isLive(QStringLiteral("COOLPIX P6000")); }, 5000))
        << "live view started with the selection";
    ASSERT_EQ(VnDeviceWorld::instance().pump(1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.previewSprite() != nullptr; }, 5000));
    const QImage preview = panel.previewSprite()->pixmap().toImage();
    EXPECT_EQ(preview.size(), QSize(320, 240));
    EXPECT_GT(preview.pixelColor(160, 120).red(), 200);
    EXPECT_LT(preview.pixelColor(160, 120).green(), 60);

    // A picture: live view pauses, the picture becomes the document's image, live view goes on.
    QSignalSpy transfer(panel.currentDevice(), &VnPhotoDevice::signalPhotoDeviceTransferComplete);
    QTest::mouseClick(panel.theTbCapture, Qt::LeftButton);
    ASSERT_TRUE(transfer.count() > 0 || transfer.wait(10000));
    const VnImage* shown = kernelImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(QSize(shown->getWidth(), shown->getHeight()), QSize(1280, 960));
    EXPECT_FALSE(isStartImage(shown));
    const QColor middle = shown->getQImage().pixelColor(640, 480);
    EXPECT_GT(middle.red(), 200) << "red arrives red";
    EXPECT_LT(middle.blue(), 60);
    EXPECT_TRUE(QTest::qWaitFor([] { return VnPtpSimulation::isLive(QStringLiteral("COOLPIX P6000")); }, 5000))
        << "live view again after the picture";
}

} // namespace
