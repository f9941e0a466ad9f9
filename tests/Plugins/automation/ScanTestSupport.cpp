/*
 * Scripted answers for name prompts, message boxes and dialogs, plus a fixture that points the
 * application settings at a temporary folder, puts the scan part on a manual clock and clears
 * calibrations afterwards. ScanTestPrompt records each question it is asked in theAsked and hands
 * out theTexts one by one. theWhileAsking can run one action inside the next message box.
 * ScanPanelTest saves the settings path in SetUp and restores it in TearDown after the panel is
 * gone.
 */
#include "ScanTestSupport.h"

#include "CmdCalibrations.h"
#include "VnAppSettings.h"
#include "VnSFKernelData.h"
#include "VnScanHandler.h"

#include <gtest/gtest.h>

QString ScanTestPrompt::text(QWidget*, const QString& aTitle, const QString& aLabel, const QString& aValue, bool* anOk)
{
    // Counted and recorded even when no text is left. An empty list answers as a cancel, with an
    // empty string and *anOk false.
    ++theTextDialogs;
    theAsked << aTitle + QLatin1Char('|') + aLabel + QLatin1Char('|') + aValue;
    const bool ok = !theTexts.isEmpty();
    if (anOk)
        *anOk = ok;
    return ok ? theTexts.takeFirst() : QString();
}

int ScanTestPrompt::dialog(QDialog* aDialog)
{
    theDialogs << aDialog;
    if (theDialogEdit)
        theDialogEdit(aDialog);
    return theDialogCode;
}

void ScanPanelTest::SetUp()
{
    AutomationPanelTest::SetUp();
    // The old path is kept so TearDown can put it back.
    theOldSettingsPath = VnAppSettings::theAppSettingsPath;
    VnAppSettings::theAppSettingsPath = theSettings.path();
}

void ScanPanelTest::TearDown()
{
    AutomationPanelTest::TearDown();
    VnAppSettings::theAppSettingsPath = theOldSettingsPath;
    // Calibrations live in the kernel's single instance and would outlast the test, so they are
    // removed here.
    TearDownCalibrations();
}

void ScanPanelTest::TearDownCalibrations()
{
    // First makes no calibration current, then removes each one by name.
    CmdCurrentCalibration(QString()).redo();
    const QStringList names = VnSFKernelData::getInstance()->getCalibrations().keys();
    for (const QString& name : names)
        CmdRemoveCalibration(name).redo();
}

VnGuiAutomation& ScanPanelTest::makeScanPanel()
{
    VnGuiAutomation& panel = makePanel();
    panel.scanHandler()->setClock(theClock);
    return panel;
}

void ScanPanelTest::setCalibration(const QString& aName, double aWidth, const QString& aUnit, double anAngle)
{
    CmdCreateCalibration(aName, VnCalibData(aWidth, aUnit, anAngle)).redo();
    CmdCurrentCalibration(aName).redo();
}

QMessageBox::StandardButton ScanTestPrompt::message(QMessageBox::Icon anIcon, QWidget* aParent, const QString& aTitle,
                                                    const QString& aText, QMessageBox::StandardButtons aButtons,
                                                    QMessageBox::StandardButton aDefault)
{
    // std::exchange empties the action before it runs, so it fires once, even if it opens another
    // box itself.
    if (auto action = std::exchange(theWhileAsking, nullptr))
        action();
    // The Scan tab's warnings come whenever the scan part reads the devices; they take no answer.
    if (aTitle == QStringLiteral("Wrong scan parameter")) {
        // Recorded without the button list and answered Ok, so no scripted answer is used up by
        // these warnings.
        theAsked << aTitle + QLatin1Char('|') + aText;
        return QMessageBox::Ok;
    }
    return ScriptedPrompt::message(anIcon, aParent, aTitle, aText, aButtons, aDefault);
}

void ScanPanelTest::selectEntry(QComboBox* aList, const QString& aName)
{
    const int index = aList->findText(aName);
    ASSERT_GE(index, 0) << aName.toStdString();
    // Only setCurrentIndex: neither activated nor textActivated is emitted, unlike chooseEntry.
    aList->setCurrentIndex(index);
}
