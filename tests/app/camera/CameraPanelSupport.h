#pragma once

// The camera panel's tests: a real panel over the device director, which loads the test camera
// driver from a program folder of the test's own, with a document image, an image view, a status
// bar and a progress bar as the main window gives them, and a clock the test moves by hand.

#include "AppTestSupport.h"
#include "DeviceFixtures.h"
#include "KernelFixtures.h"
#include "SfGuiDeviceControler.h"
#include "ViewTestSupport.h"

#include <QProgressBar>
#include <QStatusBar>
#include <QStringList>

#include <memory>
#include <ostream>

class VnImage;

// Texts in failure messages as text.
inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}
class VnScEditor;

namespace CameraTest {

constexpr const char* kStill = "Still Cam (TestCam)";
constexpr const char* kVideo = "Video Cam (TestCam)";
constexpr int kStillIndex = 0;
constexpr int kVideoIndex = 1;

class PanelTest : public AppTest::ProgramTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Puts the drivers the panel's director finds into the program folder: the test driver, with
    // a still and a video camera.
    virtual void installDrivers();

    // The panel as the main window builds it, over a saved document showing the start image; the
    // director it creates loads the test driver. Video-input devices: the synthetic ones named
    // (none when empty).
    void makePanel(const QStringList& aVideoInputs = {});
    // The test driver of that name (after makePanel).
    VnTestCameraControl* camera(const QString& aDriver = QStringLiteral("TestCam"));
    // Changes what camera anIndex reports from now on (before it is selected).
    void setup(int anIndex, const std::function<void(VnTestCameraSetup&)>& aChange);

    // Picks aName in the device list as a user does (the list's keys), "No device" included.
    void select(const QString& aName);
    // Clicks a preview choice on its round indicator (the click area of a radio button is its
    // indicator and text, not all of it).
    static void click(QRadioButton* aChoice);
    // The texts of a list, in order.
    static QStringList itemsOf(const QComboBox* aBox);
    // Picks aText in any list of the panel as a user does.
    static void choose(QComboBox* aBox, const QString& aText);
    // The driver posts aCount live frames; they are handled (or dropped) by the panel.
    void pump(int aCount);
    // Delivers the live frames already posted to the panel.
    void deliver();

    // The kernel's main image (what the document shows).
    static VnImage* kernelImage();
    // The document image as it stands before live view: 8 x 6 pixels of blue, green, red (1, 2, 3).
    static bool isStartImage(const VnImage* anImage);
    // An image whose every pixel is pure red in the document's byte order.
    static bool isRed(const VnImage* anImage, const QSize& aSize);

    KernelFixtures::ScriptedPrompt& asked() { return prompt; }

    DeviceFixtures::ProgramFolder theFolder;
    std::shared_ptr<ViewTest::ManualClock> theClock = std::make_shared<ViewTest::ManualClock>();
    std::unique_ptr<VnScEditor> theView;
    std::unique_ptr<QStatusBar> theStatus;
    std::unique_ptr<QProgressBar> theProgress;
    std::unique_ptr<SfGuiDeviceControler> thePanel;
};

} // namespace CameraTest
