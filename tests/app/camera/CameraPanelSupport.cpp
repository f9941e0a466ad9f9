/*
 * Test fixture for the camera panel: builds the panel over a fresh document and view, and provides
 * helpers that drive its controls and check the images it produces. SetUp installs a test camera
 * driver in a temporary program folder, then creates the view and attaches it to the document.
 * makePanel must run before any helper that uses thePanel; it sets a known start image, installs
 * the synthetic video inputs and wires the panel to the document, view and status widgets. pump
 * and deliver advance the test camera and hand the panel its queued preview events. isStartImage
 * and isRed check the image in the kernel.
 */
#include "CameraPanelSupport.h"

#include "PreviewReadyEvent.h"
#include "VnDeviceDirector.h"
#include "VnImage.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"

#include <QCoreApplication>
#include <QTest>

namespace CameraTest {

// Runs the program base set-up, then installs the test driver; a fatal assertion inside
// installDrivers only leaves that function, so the failure check stops set-up here.
void PanelTest::SetUp()
{
    ProgramTest::SetUp();
    installDrivers();
    if (HasFatalFailure())
        return;
    // Points the device director at the temporary folder that holds the test driver.
    VnDeviceDirector::setProgramFolder(theFolder.path());

    VnPhotoEditor* document = VnPhotoEditor::getInstance();
    // The view shows the document's canvas and is registered with the document; TearDown undoes
    // this in reverse.
    theView = std::make_unique<VnScEditor>(document->getCanvas(), nullptr);
    document->setScEditor(theView.get());
    theStatus = std::make_unique<QStatusBar>();
    theProgress = std::make_unique<QProgressBar>();
}

void PanelTest::installDrivers()
{
    ASSERT_NE(DeviceFixtures::cameraPlugin(), nullptr);
    // The plugin reports one driver and two cameras, which the panel lists.
    DeviceFixtures::cameraPlugin()->setDriverNames({QStringLiteral("TestCam")});
    DeviceFixtures::cameraPlugin()->setCameraNames({QStringLiteral("Still Cam"), QStringLiteral("Video Cam")});
    theFolder.addDriver(QStringLiteral("test_camera_driver"));
}

void PanelTest::TearDown()
{
    // The panel goes first, while the inputs, the view and the document it uses still exist; the
    // document is detached from the view before the view is destroyed.
    thePanel.reset();
    DeviceFixtures::uninstallSyntheticVideoInputs();
    VnPhotoEditor::getInstance()->setScEditor(nullptr);
    theView.reset();
    ProgramTest::TearDown();
}

void PanelTest::makePanel(const QStringList& aVideoInputs)
{
    // Every panel starts over a saved document showing the start image.
    auto* start = new VnImage(8, 6, 3);
    // An 8 × 6 three-channel image filled with (1, 2, 3), the values isStartImage checks later.
    start->fillColor(1, 2, 3, true);
    VnPhotoEditor::getInstance()->setCapturedPhoto(start, 1.0, QStringLiteral("Start"));
    // Marks the document as saved.
    VnSFKernelData::getInstance()->setSavedState(true);
    DeviceFixtures::installSyntheticVideoInputs(aVideoInputs);
    thePanel = std::make_unique<SfGuiDeviceControler>(nullptr, "theControler", Qt::WindowFlags(), theClock);
    thePanel->setPhotoEditor(VnPhotoEditor::getInstance());
    thePanel->setScEditor(theView.get());
    thePanel->setMainProgressBar(theProgress.get());
    thePanel->setMainStatusBar(theStatus.get());
}

VnImage* PanelTest::kernelImage()
{
    return VnSFKernelData::getInstance()->getImage();
}

VnTestCameraControl* PanelTest::camera(const QString& aDriver)
{
    return DeviceFixtures::cameraControl(aDriver);
}

void PanelTest::setup(int anIndex, const std::function<void(VnTestCameraSetup&)>& aChange)
{
    // Reads the camera's setup at the index, lets the caller change the copy, and writes it back.
    VnTestCameraSetup values = camera()->cameraSetup(anIndex);
    aChange(values);
    camera()->setCameraSetup(anIndex, values);
}

void PanelTest::select(const QString& aName)
{
    choose(thePanel->theCbDevices, aName);
}

QStringList PanelTest::itemsOf(const QComboBox* aBox)
{
    QStringList items;
    for (int i = 0; i < aBox->count(); ++i)
        items << aBox->itemText(i);
    return items;
}

void PanelTest::click(QRadioButton* aChoice)
{
    QTest::mouseClick(aChoice, Qt::LeftButton, Qt::KeyboardModifiers(), QPoint(6, aChoice->height() / 2));
}

void PanelTest::choose(QComboBox* aBox, const QString& aText)
{
    const int index = aBox->findText(aText);
    ASSERT_GE(index, 0) << aText.toStdString();
    // A single entry has no neighbour to step from, so it is set and its activation signal emitted
    // directly.
    if (aBox->count() == 1) {
        aBox->setCurrentIndex(0);
        emit aBox->textActivated(aText);
        return;
    }
    // The entry above (or below) it, then one key step onto it, as from the keyboard.
    const bool blocked = aBox->blockSignals(true);
    aBox->setCurrentIndex(index > 0 ? index - 1 : 1);
    aBox->blockSignals(blocked);
    QTest::keyClick(aBox, index > 0 ? Qt::Key_Down : Qt::Key_Up);
}

void PanelTest::pump(int aCount)
{
    // Has the test camera produce the frames, then hands the panel the preview events they queued.
    camera()->pumpFrames(aCount);
    deliver();
}

void PanelTest::deliver()
{
    // Sends only the panel's pending preview events, now, without running the rest of the event
    // loop.
    QCoreApplication::sendPostedEvents(thePanel.get(), PreviewReadyEvent::EventType);
}

bool PanelTest::isStartImage(const VnImage* anImage)
{
    // Size and channel count must match the start image before any pixel is read.
    if (!anImage || anImage->getWidth() != 8 || anImage->getHeight() != 6 || anImage->getChannelNum() != 3)
        return false;
    uchar c0 = 0, c1 = 0, c2 = 0;
    // Checks the bottom-right pixel (7, 5) against the fill values 1, 2, 3.
    return anImage->getDataAt(7, 5, c0, c1, c2, 1) && c0 == 1 && c1 == 2 && c2 == 3;
}

bool PanelTest::isRed(const VnImage* anImage, const QSize& aSize)
{
    if (!anImage || QSize(anImage->getWidth(), anImage->getHeight()) != aSize)
        return false;
    for (int y = 0; y < aSize.height(); ++y) {
        for (int x = 0; x < aSize.width(); ++x) {
            uchar b = 0, g = 0, r = 0;
            // Every pixel is read in blue, green, red order and must be pure red; a failed read
            // also counts as not red.
            if (!anImage->getDataAt(x, y, b, g, r, 1) || b != 0 || g != 0 || r != 255)
                return false;
        }
    }
    return true;
}

} // namespace CameraTest
