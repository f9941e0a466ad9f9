// The automation panel's saved configurations: listing, saving and loading them.
#include "CmdCalibrations.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnAutomationConfig.h"
#include "VnCameraHandler.h"
#include "VnGuiAutomation.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnSafeFile.h"
#include "VnScanHandler.h"
#include "VnShutterHandler.h"
#include "VnStageHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>
#include <QUndoStack>

namespace {

// Appended to a configuration name to form its file name, and used in the listing filter
// "*.aconf".
const char* const automationConfigSuffix = ".aconf";

// The operation name tells the log record which slot failed.
void automationConfigError(const QString& anOperation)
{
    // The record goes to the error log; the user sees the box the caller shows.
    const VnAppError error(VnAppError::CatGeneral, 0, -1, nullptr, anOperation, QStringLiteral("VnGuiAutomation"),
                           QStringLiteral("File open error."));
    (void)error.errMsg(true, true);
}

} // namespace

QString VnGuiAutomation::configFolder()
{
    // Saved configurations live in a subfolder of the application settings path.
    return VnAppSettings::theAppSettingsPath + QStringLiteral("/automation_config");
}

void VnGuiAutomation::refreshConfigList()
{
    // "Current" is always index 0 after a rebuild. Files are listed unsorted, so saved entries
    // follow whatever order the file system returns. With "day.1.aconf", completeBaseName gives
    // "day.1" where baseName would give "day".
    theCbConfig->clear();
    theCbConfig->addItem(currentEntry());
    const QFileInfoList files =
        QDir(configFolder())
            .entryInfoList({QStringLiteral("*") + QLatin1String(automationConfigSuffix)}, QDir::Files, QDir::Unsorted);
    // The complete base name: a name holding a dot must list as itself, or it would never load.
    for (const QFileInfo& file : files)
        theCbConfig->addItem(file.completeBaseName());
}

void VnGuiAutomation::slotConfigSave()
{
    QString name;
    QString path;
    // Asks until the name is new or overwriting is confirmed. Cancel or an empty name ends the
    // save with nothing written, and answering No asks for another name.
    for (;;) {
        bool ok = false;
        name = VnPrompt::get()->text(this, tr("Save configuration"), tr("Name:"), QString(), &ok);
        if (!ok || name.isEmpty())
            return;
        path = configFolder() + QLatin1Char('/') + name + QLatin1String(automationConfigSuffix);
        if (!QFileInfo::exists(path))
            break;
        if (VnPrompt::get()->message(QMessageBox::Warning, this, tr("Save configuration"),
                                     tr("Configuration exists. Overwrite?"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
            break;
    }

    VnAutomationConfig config;
    config.theCamera = theCbCameras->currentText();
    config.theResolution = theCbRes->currentText();
    config.theStage = theCbStages->currentText();
    config.theZAxis = theCbZAxis->currentText();
    config.theShutters = theCbShutters->currentText();
    config.theFilters = theCbFilters->currentText();
    QString calibName = QStringLiteral(" ");
    const VnCalibData calib = VnSFKernelData::getInstance()->getCurrentCalibData(calibName);
    config.theCalibName = calibName;
    config.theCalibAngle = calib.theFrameWidth;
    config.theCalibWidth = calib.theScale;
    config.theCalibUnit = calib.theUnit;
    // Start positions, focus-stack values, overlap, seams and tile path come from the scan part's
    // fields, not from widgets on this panel.
    const VnScanHandler* scan = theScanHandler.get();
    config.theXYEnable = theBgXY->isChecked();
    config.theStartX = scan->theStartX;
    config.theStartY = scan->theStartY;
    config.theXYCenter = theRbXYCenter->isChecked();
    config.theRows = theSbRows->value();
    config.theCols = theSbCols->value();
    config.theZEnable = theBgZ->isChecked();
    config.theStartZ = scan->theStartZ;
    config.theZCenter = theRbZCenter->isChecked();
    config.theZStep = theSbZStep->value();
    config.theSlices = theSbZSlices->value();
    config.theExpEnable = theBgExp->isChecked();
    config.theActiveShutterEnable = theBgActiveShutter->isChecked();
    config.theActiveShutterNum = theCbActiveShutter->currentText();
    config.theEdfDetails = scan->theEdfDetails;
    config.theEdfSmooth = scan->theEdfSmooth;
    config.theMargins = scan->theOverlap;
    config.theSmoothSeams = scan->theSmoothSeams;
    config.theTilesPath = scan->theTilesPath;

    // Nothing else makes the folder; the saved file replaces an old one only once it is complete.
    QDir().mkpath(configFolder());
    QString why;
    // On failure the general record and the write's reason are both logged, the user is warned,
    // and the list is left as it was.
    if (!VnSafeFile::write(QFileInfo(path).absoluteFilePath(), config.toXml(), why)) {
        automationConfigError(QStringLiteral("slotConfigSave()"));
        VnAppError::logError(why);
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Save configuration"), tr("File open error."));
        return;
    }
    // The list is rebuilt so the new file appears. The blocker silences the box while the saved
    // name is selected, so the selection is not handled as the user's choice.
    refreshConfigList();
    const QSignalBlocker block(theCbConfig);
    theCbConfig->setCurrentIndex(theCbConfig->findText(QFileInfo(path).completeBaseName()));
}

void VnGuiAutomation::dropConfigEntry(int anIndex, const QString& aReason)
{
    // The failing entry is removed so it cannot be picked again until the next rebuild. "Current"
    // is found again by text, because removing an item shifts the indexes after it.
    VnPrompt::get()->message(QMessageBox::Warning, this, tr("Load failed"), aReason);
    const QSignalBlocker block(theCbConfig);
    theCbConfig->removeItem(anIndex);
    theCbConfig->setCurrentIndex(theCbConfig->findText(currentEntry()));
}

void VnGuiAutomation::slotConfigSelected(int anIndex)
{
    // The index is checked as well as the name, for the case of no valid index. Choosing "Current"
    // loads nothing.
    const QString name = theCbConfig->itemText(anIndex);
    if (anIndex < 0 || name == currentEntry())
        return;
    QFile file(configFolder() + QLatin1Char('/') + name + QLatin1String(automationConfigSuffix));
    if (!file.open(QIODevice::ReadOnly)) {
        automationConfigError(QStringLiteral("slotConfigSelected()"));
        dropConfigEntry(anIndex, tr("File open error"));
        return;
    }
    VnAutomationConfig config;
    // A set-up is small: a file far larger is refused before it is read whole.
    const bool read =
        file.size() <= VnAutomationConfig::kMaxFileSize && VnAutomationConfig::fromXml(file.readAll(), config);
    if (!read) {
        dropConfigEntry(anIndex, tr("Invalid file"));
        return;
    }
    // Devices go first, since switching the camera relists its resolutions. The scan part's
    // settings are updated before the saved scan values replace its fields, then calibration
    // follows and the scan GUI is refreshed last.
    applyConfigDevices(config);
    theScanHandler->updateScanSettings();
    applyConfigScan(config);
    applyConfigCalibration(config);
    theScanHandler->slotRefreshGui();
}

void VnGuiAutomation::applyConfigDevices(const VnAutomationConfig& aConfig)
{
    // name refers into aConfig, which outlives the loop. what is only marked for translation here
    // and translated when the message is built. Filters have no handler, so for them only the box
    // changes.
    struct Device
    {
        QComboBox* list;
        const QString& name;
        const char* what;
        std::function<void(const QString&)> select;
    };
    const Device devices[] = {
        {theCbCameras, aConfig.theCamera, QT_TR_NOOP("The camera: "),
         [this](const QString& aName) { theCameraHandler->slotCameraActivated(aName); }},
        {theCbStages, aConfig.theStage, QT_TR_NOOP("The stage: "),
         [this](const QString& aName) { theStageHandler->slotStageSelected(aName); }},
        {theCbZAxis, aConfig.theZAxis, QT_TR_NOOP("The Z axis: "),
         [this](const QString& aName) { theZHandler->slotZSelected(aName); }},
        {theCbShutters, aConfig.theShutters, QT_TR_NOOP("The shutters: "),
         [this](const QString& aName) { theShutterHandler->slotShutterSelected(aName); }},
        {theCbFilters, aConfig.theFilters, QT_TR_NOOP("The filters: "), [](const QString&) {}},
    };
    for (const Device& device : devices) {
        // A device already shown is skipped, so its handler is not called again. For the camera
        // this also skips the saved resolution.
        if (device.name == device.list->currentText())
            continue;
        // Exact, case-sensitive match. A missing device is reported and the configuration list
        // falls back to "Current", since the state no longer matches the file; the other devices
        // are still tried.
        const int index = device.list->findText(device.name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        if (index < 0) {
            VnPrompt::get()->message(QMessageBox::Warning, this, tr("Configuration mismatch"),
                                     tr(device.what) + device.name + tr(" saved in configuration cannot be found."));
            const QSignalBlocker block(theCbConfig);
            theCbConfig->setCurrentIndex(theCbConfig->findText(currentEntry()));
            continue;
        }
        // setCurrentIndex does not emit textActivated, so the handler is called directly with the
        // saved name.
        device.list->setCurrentIndex(index);
        device.select(device.name);
        if (device.list != theCbCameras)
            continue;
        // The camera part lists the new camera's resolutions when it takes the camera over.
        const int res = theCbRes->findText(aConfig.theResolution, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        // A resolution the new camera does not list is reported, and the list falls back to
        // "Current" as for a missing device.
        if (res >= 0) {
            theCbRes->setCurrentIndex(res);
            theCameraHandler->slotResolutionSelected(aConfig.theResolution);
        } else {
            VnPrompt::get()->message(QMessageBox::Warning, this, tr("Configuration mismatch"),
                                     tr("The resolution: ") + aConfig.theResolution +
                                         tr(" saved in configuration is not accepted by the camera."));
            const QSignalBlocker block(theCbConfig);
            theCbConfig->setCurrentIndex(theCbConfig->findText(currentEntry()));
        }
    }
}

void VnGuiAutomation::applyConfigScan(const VnAutomationConfig& aConfig)
{
    VnScanHandler* scan = theScanHandler.get();
    {
        // The blockers keep these programmatic changes from reaching guiWidgetsChanged and
        // flipping the list to "Current". Each maximum is set before its value because setValue
        // clamps: 12 saved rows under a maximum of 10 would load as 10. The maximum then equals
        // the saved count.
        const QSignalBlocker b1(theBgXY), b2(theRbXYTopleft), b3(theRbXYCenter), b4(theSbRows), b5(theSbCols);
        theBgXY->setChecked(aConfig.theXYEnable);
        theRbXYCenter->setChecked(aConfig.theXYCenter);
        theRbXYTopleft->setChecked(!aConfig.theXYCenter);
        theSbRows->setMaximum(aConfig.theRows);
        theSbRows->setValue(aConfig.theRows);
        theSbCols->setMaximum(aConfig.theCols);
        theSbCols->setValue(aConfig.theCols);
    }
    {
        const QSignalBlocker b1(theBgZ), b2(theRbZCenter), b3(theRbZTop), b4(theSbZStep), b5(theSbZSlices);
        theBgZ->setChecked(aConfig.theZEnable);
        scan->theStartX = aConfig.theStartX;
        scan->theStartY = aConfig.theStartY;
        scan->theStartZ = aConfig.theStartZ;
        theRbZCenter->setChecked(aConfig.theZCenter);
        theRbZTop->setChecked(!aConfig.theZCenter);
        theSbZStep->setValue(aConfig.theZStep);
        theSbZSlices->setMaximum(aConfig.theSlices);
        theSbZSlices->setValue(aConfig.theSlices);
    }
    {
        const QSignalBlocker block(theBgExp);
        theBgExp->setChecked(aConfig.theExpEnable);
    }
    {
        const QSignalBlocker b1(theBgActiveShutter), b2(theCbActiveShutter);
        theBgActiveShutter->setChecked(aConfig.theActiveShutterEnable);
        // On a non-editable box, setCurrentText selects a matching item and otherwise leaves the
        // selection unchanged.
        theCbActiveShutter->setCurrentText(aConfig.theActiveShutterNum);
    }
    // The scan uses the shutter the box shows, as when the user picks it.
    scan->slotActiveShutterSelected(theCbActiveShutter->currentText());
    scan->theEdfDetails = aConfig.theEdfDetails;
    scan->theEdfSmooth = aConfig.theEdfSmooth;
    scan->theOverlap = aConfig.theMargins;
    scan->theSmoothSeams = aConfig.theSmoothSeams;
    scan->theTilesPath = aConfig.theTilesPath;
}

void VnGuiAutomation::applyConfigCalibration(const VnAutomationConfig& aConfig)
{
    // With no saved calibration name, calibrations are left untouched.
    if (aConfig.theCalibName.isEmpty())
        return;
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    // The current calibration's name decides below whether a switch is needed.
    QString current = QStringLiteral(" ");
    kernel->getCurrentCalibData(current);
    const VnCalibData stored(aConfig.theCalibWidth, aConfig.theCalibUnit, aConfig.theCalibAngle);
    const QString& name = aConfig.theCalibName;
    // theConfigLoading is set around each command so the calibration signals it causes do not flip
    // the list to "Current". With no undo stack the command is run and deleted here; otherwise the
    // stack takes ownership.
    const auto push = [this](QUndoCommand* aCommand) {
        theConfigLoading = true;
        if (theUndoStack)
            theUndoStack->push(aCommand);
        else {
            aCommand->redo();
            delete aCommand;
        }
        theConfigLoading = false;
    };
    const auto calibrations = kernel->getCalibrations();
    const auto found = calibrations.constFind(name);
    // An unknown name is created and made current only on Yes. Either answer ends the load of the
    // calibration here.
    if (found == calibrations.cend()) {
        if (VnPrompt::get()->message(QMessageBox::Warning, this, tr("Calibration not found"),
                                     tr("The calibration stored in configuration doesn't exist. Create and apply?"),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            push(new CmdCreateCalibration(name, stored));
            push(new CmdCurrentCalibration(name));
        }
        return;
    }
    // Equal parameters ask nothing. If the user answers No, the existing calibration keeps its
    // parameters but still becomes current below.
    if (!(found.value() == stored) &&
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Calibration mismatch"),
                                 tr("The calibration stored in configuration exists, but has different parameters. "
                                    "Modify and apply?"),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        push(new CmdChangeCalibration(name, stored));
    // Switching only when the name differs avoids a redundant command on the undo stack.
    if (name != current)
        push(new CmdCurrentCalibration(name));
}
