#pragma once

#include "AutomationTestSupport.h"
#include "KernelFixtures.h"
#include "VnViewClock.h"

#include <QTemporaryDir>

#include <functional>
#include <list>

// A clock that moves only when told to.
class ScanTestClock : public VnViewClock
{
public:
    std::unique_ptr<Timer> createTimer(std::function<void()> anAction) override;
    qint64 now() const override { return theNow; }
    void advance(int aMs);

private:
    struct Entry
    {
        std::function<void()> theAction;
        qint64 theDue = -1; // -1: stopped
    };
    class ScanTestTimer;
    qint64 theNow = 0;
    std::list<Entry> theEntries;
};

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
    // Removes every calibration and makes none current.
    static void TearDownCalibrations();
    static void setCalibration(const QString& aName, double aWidth, const QString& aUnit, double anAngle = 0.0);

    QTemporaryDir theSettings;
    QString theOldSettingsPath;
    std::shared_ptr<ScanTestClock> theClock = std::make_shared<ScanTestClock>();
    ScanTestPrompt thePrompt;
};
