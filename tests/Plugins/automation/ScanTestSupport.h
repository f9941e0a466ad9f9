#pragma once

#include "AutomationTestSupport.h"
#include "KernelFixtures.h"
#include "ViewTestSupport.h"

#include <QTemporaryDir>

#include <functional>

// The scripted prompt with answers for name dialogs and for the dialogs the panel runs.
class ScanTestPrompt : public KernelFixtures::ScriptedPrompt
{
public:
    QString text(QWidget* aParent, const QString& aTitle, const QString& aLabel, const QString& aValue,
                 bool* anOk) override;
    int dialog(QDialog* aDialog) override;
    QMessageBox::StandardButton message(QMessageBox::Icon anIcon, QWidget* aParent, const QString& aTitle,
                                        const QString& aText, QMessageBox::StandardButtons aButtons,
                                        QMessageBox::StandardButton aDefault) override;
    // Runs while the next message box is open (once).
    std::function<void()> theWhileAsking;

    // Names typed in turn; none left: the dialog is cancelled.
    QStringList theTexts;
    int theTextDialogs = 0;
    // Runs on the dialog before it closes; the code it closes with.
    std::function<void(QDialog*)> theDialogEdit;
    int theDialogCode = 1;
};

// A panel over the test devices with its configuration folder in a temporary folder and its scan
// part's time-outs on a manual clock.
class ScanPanelTest : public AutomationPanelTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    VnGuiAutomation& makeScanPanel();
    // A current calibration of the whole picture's width aWidth in aUnit.
    // Picks aName in aList without the user's activation signals, as a loaded set-up does.
    static void selectEntry(QComboBox* aList, const QString& aName);
    // Removes every calibration and makes none current.
    static void TearDownCalibrations();
    static void setCalibration(const QString& aName, double aWidth, const QString& aUnit, double anAngle = 0.0);

    QTemporaryDir theSettings;
    QString theOldSettingsPath;
    std::shared_ptr<ViewTest::ManualClock> theClock = std::make_shared<ViewTest::ManualClock>();
    ScanTestPrompt thePrompt;
};
