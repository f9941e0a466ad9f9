// The camera panel's devices: the list, selection with the capability bits, activation, the
// director's announcements, exclusive access and shutdown.
#include "CameraPanelSupport.h"

#include "VnAppSettings.h"
#include "VnDeviceDirector.h"
#include "VnImage.h"
#include "VnPhotoDevice.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QDockWidget>
#include <QGraphicsPixmapItem>
#include <QTest>

using namespace CameraTest;

namespace {

using CameraDevices = PanelTest;

TEST_F(CameraDevices, ListAfterConstructionAndRefresh)
{
    // The setting is set before the panel is built, because the constructor fills the capture file
    // field from it.
    VnAppSettings::theLastAviFile = QStringLiteral("/data/ScCapture.avi");
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    // "No device" comes first, followed by the driver's cameras in their order.
    EXPECT_EQ(itemsOf(panel.theCbDevices), (QStringList{"No device", kStill, kVideo}));
    EXPECT_EQ(panel.theCbDevices->currentIndex(), 0);
    EXPECT_EQ(panel.currentDevice(), nullptr);
    const QStringList compressors = VnDeviceDirector::getInstance()->getVideoCompressorList().keys();
    // Compressors follow "No Compression" in the director's key order, with no filtering while no
    // camera is chosen.
    EXPECT_EQ(itemsOf(panel.theCbCapComp), QStringList{"No Compression"} + compressors);
    EXPECT_EQ(panel.theLeCapFile->text(), "/data/ScCapture.avi");
    EXPECT_FALSE(panel.theTbCapture->isEnabled());
    EXPECT_FALSE(panel.thePrBBattery->isEnabled());
    EXPECT_EQ(panel.thePrBBattery->value(), 0);
    EXPECT_FALSE(panel.theRbVideo->isEnabled()) << "no video-input device in the system";
    // Before any device the preview canvas has a 320 x 240 default scene.
    EXPECT_EQ(panel.previewCanvas()->sceneRect(), QRectF(0, 0, 320, 240));

    // A refresh drops the device, asks the drivers again and looks for video inputs again.
    select(kStill);
    // A baseline, so that exactly one release caused by the refresh can be counted.
    const int released = camera()->releaseCount();
    // The input appears only now, so the refresh is what enables the video choice.
    DeviceFixtures::setSyntheticVideoInputs({"Capture Card"});
    QTest::mouseClick(panel.thePbRefresh, Qt::LeftButton);
    EXPECT_EQ(panel.currentDevice(), nullptr);
    EXPECT_EQ(panel.theCbDevices->currentIndex(), 0);
    EXPECT_EQ(itemsOf(panel.theCbDevices), (QStringList{"No device", kStill, kVideo}));
    EXPECT_EQ(camera()->releaseCount(), released + 1);
    EXPECT_TRUE(panel.theRbVideo->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CameraDevices, SelectionFollowsTheCapabilitiesAndRestartsThePreview)
{
    // The preview choices by their initials: U "USB", L "LCD", V "Video Out".
    const struct Case
    {
        const char* what;
        int camera;
        int possibilities;
        char before;         // checked before the selection
        const char* enabled; // open after it
        char after;          // checked after it
        QStringList calls;
    } cases[] = {
        {"still camera with a cable preview",
         kStillIndex,
         0x01,
         'U',
         "U",
         'U',
         {"activate 0 on", "setLiveVideo 0 on", "dummyShot 0"}},
        {"no cable preview: the monitor takes over",
         kStillIndex,
         0x04 | 0x08 | 0x20,
         'U',
         "L",
         'L',
         {"activate 0 on", "switchLCD 0 on", "dummyShot 0"}},
        {"video out kept",
         kStillIndex,
         0x01 | 0x02,
         'V',
         "UV",
         'V',
         {"activate 0 on", "switchVideo 0 on", "dummyShot 0"}},
        {"no video out: the check moves to the monitor",
         kStillIndex,
         0x01 | 0x04,
         'V',
         "UL",
         'L',
         {"activate 0 on", "switchVideo 0 off", "switchLCD 0 on", "dummyShot 0"}},
        {"a video device never starts live view here",
         kVideoIndex,
         0x01,
         'U',
         "U",
         'U',
         {"activate 1 on", "dummyShot 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A capture card is present, so V is enabled and can be checked before the selection.
        makePanel({"Capture Card"});
        SfGuiDeviceControler& panel = *thePanel;
        setup(c.camera, [&](VnTestCameraSetup& s) { s.possibilities = c.possibilities; });
        const QMap<char, QRadioButton*> choices{{'U', panel.theRbLive}, {'L', panel.theRbLCD}, {'V', panel.theRbVideo}};
        click(choices[c.before]);
        ASSERT_TRUE(choices[c.before]->isChecked());
        camera()->takeCalls();

        select(c.camera == kStillIndex ? kStill : kVideo);
        EXPECT_EQ(panel.currentDevice(),
                  VnDeviceDirector::getInstance()->getPhotoDevice(c.camera == kStillIndex ? kStill : kVideo));
        EXPECT_EQ(camera()->takeCalls(), c.calls);
        for (auto choice = choices.constBegin(); choice != choices.constEnd(); ++choice)
            EXPECT_EQ(choice.value()->isEnabled(), QByteArray(c.enabled).contains(choice.key())) << choice.key();
        EXPECT_TRUE(choices[c.after]->isChecked());
        EXPECT_EQ(panel.theWsDeviceType->currentWidget(),
                  c.camera == kVideoIndex ? panel.theWsPageVideo : panel.theWsPageStill);
        EXPECT_EQ(panel.thePrBBattery->isEnabled(), (c.possibilities & 0x08) != 0);
        EXPECT_EQ(panel.theSlZoom->isEnabled(), (c.possibilities & 0x20) != 0);
        EXPECT_TRUE(panel.theTbCapture->isEnabled());
        // Live view runs only for the still camera previewing over the cable.
        EXPECT_EQ(panel.isLiveVideoOn(), c.after == 'U' && c.camera == kStillIndex);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        thePanel.reset();
    }
}

TEST_F(CameraDevices, AChoiceADeviceLackedIsOpenAgainForTheNextDevice)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    // The still camera lacks the cable preview and the video camera has it, so switching devices
    // must enable U again.
    setup(kStillIndex, [](VnTestCameraSetup& s) { s.possibilities = 0x04; });
    setup(kVideoIndex, [](VnTestCameraSetup& s) { s.possibilities = 0x01; });
    select(kStill);
    ASSERT_FALSE(panel.theRbLive->isEnabled());
    select(kVideo);
    EXPECT_TRUE(panel.theRbLive->isEnabled());
}

TEST_F(CameraDevices, ActivationFailureLeavesNoDevice)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    setup(kStillIndex, [](VnTestCameraSetup& s) { s.activates = false; });
    select(kStill);
    EXPECT_EQ(asked().theAsked,
              QStringList{"Device activation failed|Cannot activate device. Check if it was properly installed."});
    EXPECT_EQ(panel.currentDevice(), nullptr);
    EXPECT_EQ(panel.theCbDevices->currentIndex(), 0);
    EXPECT_FALSE(panel.theTbCapture->isEnabled());
    EXPECT_FALSE(panel.isLiveVideoOn());
    // Leaving the failed device runs the usual switch-off on it.
    EXPECT_EQ(camera()->takeCalls(), (QStringList{"activate 0 on", "setLiveVideo 0 off", "activate 0 off"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(CameraDevices, ExclusiveAccessIsTakenRefusedToAThirdPartyAndGivenBack)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    int automation = 0;
    int other = 0;
    select(kStill);
    camera()->takeCalls();

    // The holder is identified by pointer, so the panel's own pointer does not lock the panel out.
    center->emitSignalExclusiveCameraAccess(&panel, true);
    EXPECT_TRUE(panel.isEnabled()) << "the panel's own announcement";

    // Any other pointer taking access disables the panel and switches its device off.
    center->emitSignalExclusiveCameraAccess(&automation, true);
    EXPECT_FALSE(panel.isEnabled());
    EXPECT_EQ(panel.currentDevice(), nullptr);
    EXPECT_EQ(camera()->takeCalls(), (QStringList{"setLiveVideo 0 off", "activate 0 off"}));

    // While another holds the camera, the director's announcements are not ours.
    camera()->plugCamera("Late Cam");
    EXPECT_TRUE(asked().theAsked.isEmpty());

    // A second party's take and release are ignored while automation holds the camera.
    center->emitSignalExclusiveCameraAccess(&other, true);
    center->emitSignalExclusiveCameraAccess(&other, false);
    EXPECT_FALSE(panel.isEnabled()) << "only the holder gives the camera back";

    center->emitSignalExclusiveCameraAccess(&automation, false);
    EXPECT_TRUE(panel.isEnabled());
    // Once the panel is enabled again, announcements prompt again, and there is no current device
    // left to call.
    camera()->plugCamera("Later Cam");
    EXPECT_EQ(asked().theAsked.size(), 1);
    EXPECT_TRUE(camera()->takeCalls().isEmpty());
}

// The director deletes and re-creates every device of a driver when one of its cameras comes or
// goes; the panel drops a device that is no longer the director's without calling it.
TEST_F(CameraDevices, ConnectAndDisconnectNeverTouchAFreedDevice)
{
    const QString connected =
        "New connection|New device was connected. As it can affects other devices, \nno device will be active. "
        "You should select an active device again.";
    const QString lost = "Connection lost|Device '%1' was disconnected.\nAs it can affects other devices, no device "
                         "will be active.\nYou should select an active device again.";
    const struct Case
    {
        const char* what;
        const char* device;
        std::function<void(VnTestCameraControl*)> event;
        QString message;
    } cases[] = {
        {"a camera of the driver came", kVideo, [](VnTestCameraControl* c) { c->plugCamera("Late Cam"); }, connected},
        {"another camera of the driver went", kVideo, [](VnTestCameraControl* c) { c->unplugCamera(kStillIndex); },
         lost.arg("Still Cam")},
        {"the current camera went", kVideo, [](VnTestCameraControl* c) { c->unplugCamera(kVideoIndex); },
         lost.arg("Video Cam")},
        {"the still camera's preview", kStill, [](VnTestCameraControl* c) { c->plugCamera("Late Cam"); }, connected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The names are set again for each case because earlier cases plug and unplug cameras.
        DeviceFixtures::cameraPlugin()->setCameraNames({"Still Cam", "Video Cam"});
        makePanel();
        SfGuiDeviceControler& panel = *thePanel;
        asked().theAsked.clear();
        select(c.device);
        // A still camera starts its preview on selection, while a video camera needs Play.
        if (QString(c.device) == kVideo)
            QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
        pump(1);
        ASSERT_TRUE(panel.isLiveVideoOn());
        // Video frames go into the document image, while still-camera frames go into the preview
        // sprite.
        ASSERT_TRUE(QString(c.device) == kVideo ? !isStartImage(VnSFKernelData::getInstance()->getImage())
                                                : panel.previewSprite() != nullptr);
        camera()->takeCalls();
        camera()->pumpFrames(1); // on its way when the device goes

        c.event(camera());
        EXPECT_EQ(asked().theAsked, QStringList{c.message});
        EXPECT_EQ(panel.currentDevice(), nullptr);
        EXPECT_TRUE(camera()->takeCalls().isEmpty()) << "the old device is not called";
        EXPECT_FALSE(panel.isLiveVideoOn());
        EXPECT_TRUE(isStartImage(VnSFKernelData::getInstance()->getImage())) << "the saved image is back";
        EXPECT_EQ(panel.previewSprite(), nullptr);
        EXPECT_FALSE(panel.theTbPlay->isChecked());
        EXPECT_FALSE(panel.theTbPause->isEnabled());
        EXPECT_FALSE(panel.theTbCaptureVideo->isEnabled());
        EXPECT_EQ(panel.theCbDevices->currentIndex(), 0);
        // The list is rebuilt from the director: "No device" plus each of its devices.
        EXPECT_EQ(panel.theCbDevices->count(), 1 + VnDeviceDirector::getInstance()->getPhotoDeviceNameList().size());

        // The frame that was on its way is dropped.
        deliver();
        EXPECT_TRUE(isStartImage(VnSFKernelData::getInstance()->getImage()));
        EXPECT_EQ(panel.previewSprite(), nullptr);
        thePanel.reset();
    }
}

TEST_F(CameraDevices, AnAnnouncementOfAnotherDriverSwitchesALivingDeviceOffProperly)
{
    // Two drivers, so an announcement from OtherCam concerns a device the director does not
    // recreate.
    DeviceFixtures::cameraPlugin()->setDriverNames({"TestCam", "OtherCam"});
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    select(kVideo);
    QTest::mouseClick(panel.theTbPlay, Qt::LeftButton);
    camera()->takeCalls();
    camera("OtherCam")->plugCamera("Late Cam");
    // The device still belongs to the director, so unlike a freed device it is switched off with
    // the usual calls.
    EXPECT_EQ(camera()->takeCalls(), (QStringList{"setLiveVideo 1 off", "activate 1 off"}));
    EXPECT_EQ(panel.currentDevice(), nullptr);
    EXPECT_TRUE(isStartImage(VnSFKernelData::getInstance()->getImage()));
}

TEST_F(CameraDevices, ShutdownSwitchesTheDeviceOffAndDropsTheCanvas)
{
    makePanel();
    SfGuiDeviceControler& panel = *thePanel;
    select(kStill);
    pump(1);
    ASSERT_NE(panel.previewSprite(), nullptr);
    camera()->takeCalls();
    // App shutdown switches the device off and deletes the preview canvas.
    VnSFSignalCenter::getInstance()->emitSignalAppAboutToClose();
    EXPECT_EQ(camera()->takeCalls(), (QStringList{"setLiveVideo 0 off", "activate 0 off"}));
    EXPECT_EQ(panel.currentDevice(), nullptr);
    EXPECT_EQ(panel.previewCanvas(), nullptr);
    EXPECT_EQ(panel.previewSprite(), nullptr);
    // Nothing of the panel may run on the deleted canvas afterwards.
    click(panel.theRbLCD);
    thePanel.reset();
    // No TestCam driver remains once the panel is reset.
    EXPECT_EQ(DeviceFixtures::cameraDriver("TestCam"), nullptr) << "the director went with the panel";
}

TEST_F(CameraDevices, TheMainWindowPutsThePanelIntoItsCameraDock)
{
    auto window = makeWindow();
    auto* panel = qobject_cast<SfGuiDeviceControler*>(window->getCameraDock()->widget());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel, window->getDeviceControler());
    EXPECT_EQ(panel->objectName(), "theControler");
    // Three entries: "No device" plus the test driver's still and video cameras.
    EXPECT_EQ(panel->theCbDevices->count(), 3) << "the test driver's cameras";
}

} // namespace
