#pragma once

#include "ui_VnGuiAutomationData.h"

#include <QWidget>

#include <memory>

class QUndoStack;
struct VnAutomationConfig;
class VnCameraHandler;
class VnCalibData;
class VnGuiCalibWizard;
class VnGuiStagePreview;
class VnGuiZPreview;
class VnScanHandler;
class VnScEditor;
class VnShutterHandler;
class VnStageHandler;
class VnZHandler;

// The "Device Automation" panel: a top-level window of the main window in which the user picks the
// camera and the stand's devices, drives them by hand and calibrates the stage against the camera.
// It is a shell: the device parts drive its form's widgets through it.
class VnGuiAutomation : public QWidget, public Ui_VnGuiAutomationData
{
    Q_OBJECT

public:
    VnGuiAutomation(QWidget* aParent, VnScEditor* anEditor, QUndoStack* anUndoStack, Qt::WindowFlags aFlags);
    ~VnGuiAutomation() override;

    // The first entry of every device list: no device.
    static QString noneEntry();
    // The configuration list's entry for a state that no saved configuration shows.
    static QString currentEntry();
    // The display names of the director's cameras that give live video, the only ones offered.
    static QStringList videoCameraNames();

    VnGuiStagePreview* thePlXY = nullptr;
    VnGuiStagePreview* thePlXY2 = nullptr;
    VnGuiZPreview* thePlZ = nullptr;
    VnGuiZPreview* thePlZ2 = nullptr;
    // Set while a configuration is being loaded, so that the loading's own changes do not mark it
    // as changed.
    bool theConfigLoading = false;

    VnCameraHandler* cameraHandler() const { return theCameraHandler.get(); }
    VnStageHandler* stageHandler() const { return theStageHandler.get(); }
    VnZHandler* zHandler() const { return theZHandler.get(); }
    VnShutterHandler* shutterHandler() const { return theShutterHandler.get(); }
    VnScanHandler* scanHandler() const { return theScanHandler.get(); }

    // The folder of the saved configurations.
    static QString configFolder();
    // Rebuilds the configuration list from the folder: "Current", then every saved configuration.
    void refreshConfigList();
    // Null until "Align and Calibrate" first opens it.
    VnGuiCalibWizard* calibWizard() const { return theCalibWizard; }

signals:
    // (true, 0) while the calibration wizard measures, (false, the angle to compensate) after.
    void signalDisableAngleCompensation(bool aDisable, double anAngle);

public slots:
    void slotConfigSelected(int anIndex);
    void slotConfigSave();
    void slotSpeedSliderReleased();
    void slotCalibrationWizard();
    void guiWidgetsChanged();

protected:
    void customEvent(QEvent* anEvent) override;

private:
    void placePreviews();
    void fillDeviceLists();
    void connectWidgets();
    // Loading a configuration: device choices, the scan set-up, the calibration.
    void applyConfigDevices(const VnAutomationConfig& aConfig);
    void applyConfigScan(const VnAutomationConfig& aConfig);
    void applyConfigCalibration(const VnAutomationConfig& aConfig);
    void dropConfigEntry(int anIndex, const QString& aReason);

    QUndoStack* theUndoStack;
    VnScEditor* theEditor;
    // The device parts, made in this order after the form and destroyed in it before the form.
    std::unique_ptr<VnCameraHandler> theCameraHandler;
    std::unique_ptr<VnStageHandler> theStageHandler;
    std::unique_ptr<VnZHandler> theZHandler;
    std::unique_ptr<VnShutterHandler> theShutterHandler;
    std::unique_ptr<VnScanHandler> theScanHandler;
    // A child of the panel, made at its first use and then hidden and shown again.
    VnGuiCalibWizard* theCalibWizard = nullptr;
};
