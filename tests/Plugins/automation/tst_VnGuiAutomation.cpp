/*
 * Tests the automation panel through the AutomationPanelTest fixture, whose makePanel builds a
 * VnGuiAutomation over the test camera and stand devices and whose chooseEntry selects a combo box
 * item by text. The tests reach into the panel's widgets directly and compare combo box contents
 * as joined strings. KernelFixtures::ScriptedPrompt captures the prompts the panel raises, so a
 * refusal can be checked by its text. The last test drives VnAutomationWidgetCreator to check that
 * only one panel exists at a time and that closing it deletes it.
 */
#include "AutomationTestSupport.h"
#include "KernelFixtures.h"
#include "VnAutomationWidgetCreator.h"
#include "VnCalibData.h"
#include "VnGuiStagePreview.h"
#include "VnGuiZPreview.h"
#include "VnSFSignalCenter.h"

#include <QMainWindow>

#include <gtest/gtest.h>

namespace {

// The list's entries as one readable text.
std::string panelTestEntries(const QComboBox* aList)
{
    QStringList entries;
    for (int i = 0; i < aList->count(); ++i)
        entries << aList->itemText(i);
    return entries.join(QStringLiteral(" | ")).toStdString();
}

// Uses the same separator as panelTestEntries, so an expected list and a combo box compare as one
// string and a failure prints both in full.
std::string panelTestJoined(const QStringList& aTexts)
{
    return aTexts.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

using AutomationPanel = AutomationPanelTest;

// Only video cameras can run live view in the panel; every accessory is offered.
TEST_F(AutomationPanel, OffersVideoCamerasAndEveryAccessoryFromNone)
{
    VnGuiAutomation& panel = makePanel();
    EXPECT_EQ(panel.theTabs->currentIndex(), 0);
    // Read from the panel rather than written out, so the tests follow whatever text the panel
    // uses for its first, empty choice.
    const QString none = VnGuiAutomation::noneEntry();
    EXPECT_EQ(panelTestEntries(panel.theCbCameras), panelTestJoined({none, "Video Cam (TestCam)"}));
    EXPECT_EQ(panelTestEntries(panel.theCbStages), panelTestJoined({none, "XY Stage (TestStand)"}));
    EXPECT_EQ(panelTestEntries(panel.theCbZAxis), panelTestJoined({none, "Z Drive (TestStand)"}));
    EXPECT_EQ(panelTestEntries(panel.theCbFilters), panelTestJoined({none, "Filter Wheel (TestStand)"}));
    EXPECT_EQ(panelTestEntries(panel.theCbShutters), panelTestJoined({none, "Shutters (TestStand)"}));
    for (const QComboBox* list :
         {panel.theCbCameras, panel.theCbStages, panel.theCbZAxis, panel.theCbFilters, panel.theCbShutters})
        EXPECT_EQ(list->currentIndex(), 0) << list->objectName().toStdString();
    // The previews took their placeholders' places.
    EXPECT_EQ(panel.findChild<QLabel*>(QStringLiteral("thePlXYDummy")), nullptr);
    // Each preview ends up under the parent its placeholder had: the XY preview in groupBox4 and
    // the second Z preview in the Z scan group.
    EXPECT_EQ(panel.thePlXY->parentWidget(), panel.groupBox4);
    EXPECT_EQ(panel.thePlZ2->parentWidget(), panel.theBgZ);
    EXPECT_EQ(panel.thePlXY->size(), QSize(185, 150));
    // The previews named with 2 are the Scan tab's ones, and only those are built with the scan
    // display on.
    EXPECT_TRUE(panel.thePlXY2->theScanDisplay);
    EXPECT_FALSE(panel.thePlZ->theScanDisplay);
}

// The calibration wizard needs a camera and a stage: it says which one is missing.
TEST_F(AutomationPanel, CalibrationRefusesWithoutCameraOrStage)
{
    // Records each prompt as title and text joined by |, which is the form the assertion at the
    // end compares.
    KernelFixtures::ScriptedPrompt prompt;
    VnGuiAutomation& panel = makePanel();
    // The first click has neither device chosen, yet only the camera prompt is expected, so the
    // camera is checked before the stage; the second click, with a camera chosen, reaches the
    // stage check.
    panel.thePbCalibrate->click();
    chooseEntry(panel.theCbCameras, QStringLiteral("Video Cam (TestCam)"));
    panel.thePbCalibrate->click();
    EXPECT_EQ(panelTestJoined(prompt.theAsked),
              panelTestJoined({"Camera error|No camera selected or the camera not activated.",
                               "XY error|No XY stage selected or the stage not activated."}));
}

// Any change to what a saved configuration holds, here or in the calibrations, marks the list as
// "Current"; a configuration being loaded does not.
TEST_F(AutomationPanel, ChangesMarkTheConfigurationAsCurrent)
{
    VnGuiAutomation& panel = makePanel();
    const QString current = VnGuiAutomation::currentEntry();
    struct Change
    {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"Z scan group", [&] { panel.theBgZ->setChecked(!panel.theBgZ->isChecked()); }},
        {"rows", [&] { panel.theSbRows->setValue(panel.theSbRows->value() + 1); }},
        {"start from current", [&] { panel.thePbStartFromCur->click(); }},
        {"calibration",
         [] {
             // The calibration change reaches the panel through the signal center singleton rather
             // than through one of its widgets.
             VnSFSignalCenter::getInstance()->emitSignalCalibrationChanged(QStringLiteral("c"),
                                                                           VnCalibData(1.0, QStringLiteral("mm"), 0.0));
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Each round starts from a list holding only one saved name, so marking it as current
        // shows as the current text moving away from saved.
        panel.theCbConfig->clear();
        panel.theCbConfig->addItem(QStringLiteral("saved"));
        // With the loading flag set, the same change must leave the saved entry selected; the flag
        // is cleared before the second call, which must switch the list to the current entry.
        panel.theConfigLoading = true;
        c.make();
        EXPECT_EQ(panel.theCbConfig->currentText(), QStringLiteral("saved"));
        panel.theConfigLoading = false;
        c.make();
        EXPECT_EQ(panel.theCbConfig->currentText(), current);
    }
}

// One panel at a time; closing it lets it go, and the next opening starts afresh.
TEST_F(AutomationPanel, CreatorOpensOnePanelAndAFreshOneAfterClosing)
{
    // The Scan tab tells why no scan can run yet.
    KernelFixtures::ScriptedPrompt prompt;
    QMainWindow window;
    auto* creator = new VnAutomationWidgetCreator(&window, nullptr, nullptr);
    EXPECT_EQ(creator->objectName(), QStringLiteral("automation creator"));
    creator->slotCreateWidgets();
    // A QPointer becomes null once the panel object is deleted, which lets the test observe the
    // deferred delete below.
    QPointer<VnGuiAutomation> first = creator->panel();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isWindow());
    EXPECT_EQ(first->parentWidget(), &window);
    // A second call while the panel is open hands back the same panel and builds no other one
    // under the window.
    creator->slotCreateWidgets();
    EXPECT_EQ(creator->panel(), first.data());
    EXPECT_EQ(window.findChildren<VnGuiAutomation*>().size(), 1);

    // Moving to the Scan tab and leaving the stage choice at none gives the fresh panel something
    // to reset: it must open on the first tab with no stage chosen.
    first->theTabs->setCurrentIndex(2);
    first->close();
    // The creator forgets the panel as soon as it closes, while the object itself is deleted only
    // when the deferred deletes are processed on the next line.
    EXPECT_EQ(creator->panel(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);

    creator->slotCreateWidgets();
    ASSERT_NE(creator->panel(), nullptr);
    EXPECT_EQ(creator->panel()->theTabs->currentIndex(), 0);
    EXPECT_EQ(creator->panel()->theCbStages->currentIndex(), 0);
}
