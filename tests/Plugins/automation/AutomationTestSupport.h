#pragma once

#include "DeviceFixtures.h"
#include "VnGuiAutomation.h"

#include <memory>

// A panel over the test drivers' devices: the camera plug-in's "Still Cam" and "Video Cam" and the
// test stand's "XY Stage (TestStand)", "Z Drive (TestStand)", "Filter Wheel (TestStand)" and
// "Shutters (TestStand)". Tests script the stand before calling makePanel, which builds the
// director and the panel.
class AutomationPanelTest : public DeviceFixtures::DirectorTest
{
protected:
    void TearDown() override;
    // aParent stands for the main window (its status bar shows the live view's frame rate).
    VnGuiAutomation& makePanel(VnScEditor* anEditor = nullptr, QUndoStack* anUndoStack = nullptr,
                               QWidget* aParent = nullptr);
    // Chooses aName in aList as the user does: the list's activation signals follow.
    static void chooseEntry(QComboBox* aList, const QString& aName);

    std::unique_ptr<VnGuiAutomation> thePanel;
};
