// What a user with a reflex camera sees in the camera panel: the camera listed, its live view on
// the panel's canvas, and a picture taken into the document, red where the specimen is red.
#include "DriverPanelSupport.h"
#include "EdsSimulation.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"

#include <QGraphicsPixmapItem>
#include <QSignalSpy>
#include <QTest>

namespace {

class ReflexaInCameraPanel : public CameraTest::DriverPanelTest
{
protected:
    ReflexaInCameraPanel()
        : DriverPanelTest(QStringLiteral(REFLEXA_PLUGIN), QStringLiteral("libReflexa.so"),
                          R"({"clock": "stepped", "noise": 0, "specimen": {"kind": "solid", "colour": [1, 0, 0]}})")
    {
    }
    void checkDriverLeftNothing() override { EXPECT_EQ(EdsSimulation::liveReferences(), 0); }
};

TEST_F(ReflexaInCameraPanel, LiveViewOnTheCanvasAndAPictureIntoTheDocument)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    const QString camera = QStringLiteral("Canon EOS 450D (Canon ED)");
    ASSERT_TRUE(itemsOf(panel.theCbDevices).contains(camera));
    select(camera);
    ASSERT_EQ(panel.theCbDevices->currentText(), camera);

    // Live view: the camera's frames on the panel's canvas.
    ASSERT_TRUE(QTest::qWaitFor([] { return EdsSimulation::isLive(QStringLiteral("Canon EOS 450D")); }, 5000))
        << "live view started with the selection";
    ASSERT_EQ(VnDeviceWorld::instance().pump(1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.previewSprite() != nullptr; }, 5000));
    const QImage preview = panel.previewSprite()->pixmap().toImage();
    const QPoint middle(preview.width() / 2, preview.height() / 2);
    EXPECT_GT(preview.pixelColor(middle).red(), 200);
    EXPECT_LT(preview.pixelColor(middle).green(), 60);

    // A picture: live view pauses, the picture becomes the document's image, live view goes on.
    QSignalSpy transfer(panel.currentDevice(), &VnPhotoDevice::signalPhotoDeviceTransferComplete);
    QTest::mouseClick(panel.theTbCapture, Qt::LeftButton);
    ASSERT_TRUE(transfer.count() > 0 || transfer.wait(10000));
    const VnImage* shown = kernelImage();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(QSize(shown->getWidth(), shown->getHeight()), QSize(1280, 960));
    EXPECT_FALSE(isStartImage(shown));
    const QColor centre = shown->getQImage().pixelColor(640, 480);
    EXPECT_GT(centre.red(), 200) << "red arrives red";
    EXPECT_LT(centre.blue(), 60);
    EXPECT_EQ(VnDeviceWorld::instance().pump(1, 5000), 1) << "live view fetches frames again after the picture";
}

// A live-view stream that breaks off ends live view in the panel: the USB choice is no longer
// checked, the canvas is emptied, and clicking the choice starts live view again.
TEST_F(ReflexaInCameraPanel, ABrokenStreamEndsLiveViewAndAClickStartsItAgain)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    select(QStringLiteral("Canon EOS 450D (Canon ED)"));
    ASSERT_TRUE(QTest::qWaitFor([] { return EdsSimulation::isLive(QStringLiteral("Canon EOS 450D")); }, 5000));
    ASSERT_EQ(VnDeviceWorld::instance().pump(1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.previewSprite() != nullptr; }, 5000));
    ASSERT_TRUE(panel.isLiveVideoOn());

    VnDeviceWorld::instance().injectFault(QStringLiteral("edsdk.shortRead"));
    ASSERT_EQ(VnDeviceWorld::instance().pump(1), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.isLiveVideoOn(); }, 5000)) << "live view ended in the panel";
    EXPECT_FALSE(panel.theRbLive->isChecked());
    EXPECT_EQ(panel.previewSprite(), nullptr);

    click(panel.theRbLive);
    EXPECT_TRUE(panel.theRbLive->isChecked());
    EXPECT_TRUE(panel.isLiveVideoOn());
    ASSERT_EQ(VnDeviceWorld::instance().pump(1, 5000), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.previewSprite() != nullptr; }, 5000)) << "live again";
}

} // namespace
