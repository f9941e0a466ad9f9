#pragma once

#include "U2Controller.h"
#include "VnSfGuiDs2LevelsData.h"
#include "VnViewClock.h"

#include <QDialog>

#include <memory>

// The DS-U2 "Filter settings" dialog: contrast, saturation, hue, total gain and the red, green and
// blue gains that the controller applies in the camera. Every slider movement goes to the
// controller at once, so the live picture follows; after Cancel the driver writes back what the
// camera had when the dialog opened. Made anew for each opening and run modally.
//
// While it is open the application's pending events are processed every 100 ms of aClock, so that
// the controller's frame events keep the live picture moving.
class VnSfGuiDs2Levels : public QDialog, public Ui_VnSfGuiDs2LevelsData
{
    Q_OBJECT

public:
    static constexpr int TimerIntervalMs = 100;

    // aController is not owned.
    VnSfGuiDs2Levels(U2Controller* aController, QWidget* aParent, std::shared_ptr<VnViewClock> aClock);
    ~VnSfGuiDs2Levels() override;

    // The camera's seven values into the opening values and the sliders (a value the camera
    // refuses to tell leaves its slider and opening value as they were).
    void initFromCamera();
    // The opening values back to the camera, through the slots.
    void restoreCamera();

    int initialValue(int aSlider) const;

public slots:
    void slotContrastChanged(int aValue);
    void slotSaturationChanged(int aValue);
    void slotHueChanged(int aValue);
    void slotGainChanged(int aValue);
    void slotRGainChanged(int aValue);
    void slotGGainChanged(int aValue);
    void slotBGainChanged(int aValue);
    void slotTimerTimeout();

private:
    // The image-adjustment interface, null when the controller does not give it.
    std::shared_ptr<U2ImageAdjust> adjust() const;
    void write(U2Status (U2ImageAdjust::*aSetter)(qint32), int aValue);

    std::shared_ptr<VnViewClock> theClock;
    std::unique_ptr<VnViewClock::Timer> theTimer;
    int theInitialContrast = 0;
    int theInitialSaturation = 0;
    int theInitialHue = 0;
    int theInitialGain = 20;
    int theInitialRGain = 100;
    int theInitialGGain = 100;
    int theInitialBGain = 100;
    U2Controller* theController;
};
