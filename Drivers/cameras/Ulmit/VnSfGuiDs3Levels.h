#pragma once

#include "Ds3Settings.h"
#include "SniCam.h"
#include "VnViewClock.h"

#include "ui_VnSfGuiDs3LevelsData.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class VnDs3Device;

// The DS-U3 "Filter settings" dialog: exposure (by hand or automatic towards a target bias), gain,
// brightness, saturation, hue, white balance (by hand or once automatically) and the software's
// automatic contrast. Every change goes to the open camera at once, so the live picture follows;
// Cancel puts back what the dialog found when it was last shown. Not modal; the driver makes it
// once and shows it again and again.
//
// While automatic exposure runs (switched on here), the exposure and gain controls follow the
// camera once a second, on the driver's clock.
class VnSfGuiDs3Levels : public QDialog, public Ui_VnSfGuiDs3LevelsData
{
    Q_OBJECT

public:
    VnSfGuiDs3Levels(VnDs3Device* aDriver, SniCamHandle aHandle, QWidget* aCanvas, std::shared_ptr<VnViewClock> aClock);
    ~VnSfGuiDs3Levels() override;

    // Takes the driver's record as the one Cancel restores and shows it.
    void updateFromDevice();
    // Shows a record (and the camera's exposure, gain and white balance) without acting on it.
    void setValues(const Ds3Settings& aSettings);
    bool isPolling() const { return thePollTimer && thePollTimer->isActive(); }

public slots:
    void accept() override;
    void reject() override;

private slots:
    void slotRoughExposureChanged(int aValue);
    void slotExposureChanged(int aMs);
    void slotBiasChanged(int aBias);
    void slotAutoExposureToggled(bool on);
    void slotExpTimerTimeout();
    void slotGainChanged(int aGain);
    void slotBrightnessChanged(int aBrightness);
    void slotSaturationChanged(int aSaturation);
    void slotHueChanged();
    void slotWBChanged();
    void slotAutoContrastToggled(bool on);
    void slotAutoWBClicked();
    void slotResetClicked();

private:
    Ds3Settings& record();
    // Exposure widgets from the camera's shutter (signals blocked).
    void showShutter(int aShutter);
    void enableExposureControls(bool anAuto);
    void stopPolling();

    Ds3Settings theBackup;
    SniCamHandle theHandle;
    QPointer<QWidget> theCanvas;
    VnDs3Device* theDriver;
    std::shared_ptr<VnViewClock> theClock;
    std::unique_ptr<VnViewClock::Timer> thePollTimer; // the exposure poll, restarted each second
};
