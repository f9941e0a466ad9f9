/*
 * Implements the DS-U3 filter settings dialog. Each widget's signal reaches a slot that writes the
 * value through the driver's shared Ds3Settings record, which passes it to the camera. The widgets
 * are set back from the record with their signals blocked, so showing a value never sends it
 * again. reject applies and restores the backup that updateFromDevice last took. While automatic
 * exposure is on, a timer from the driver's clock refreshes exposure and gain and is restarted on
 * each timeout; accept, reject, switching off, reset or destruction drops it.
 */
#include "VnSfGuiDs3Levels.h"

#include "VnDs3Device.h"

#include <QSignalBlocker>

namespace {
constexpr int PollMs = 1000;

// Blocks the widget's signals so that showing a value does not run its slot and write it back to
// the camera; the value is only set when it differs.
template <typename Widget> void setQuietly(Widget* aWidget, int aValue)
{
    const QSignalBlocker blocker(aWidget);
    if (aWidget->value() != aValue)
        aWidget->setValue(aValue);
}
} // namespace

VnSfGuiDs3Levels::VnSfGuiDs3Levels(VnDs3Device* aDriver, SniCamHandle aHandle, QWidget* aCanvas,
                                   std::shared_ptr<VnViewClock> aClock)
    : QDialog(nullptr), theHandle(aHandle), theCanvas(aCanvas), theDriver(aDriver), theClock(std::move(aClock))
{
    setupUi(this);
    setModal(false);
    // The form allows a bias from 1; the camera's neutral range starts at 0.
    theSlBias->setMinimum(0);
    // The white balance sliders show the camera's values divided by 100: a camera value of 400
    // shows as 4, and slotWBChanged multiplies by 100 again.
    theSlWbRed->setMaximum(255);
    theSlWbBlue->setMaximum(255);

    // The spin box and thumb wheel share one slot; the rough slider goes through
    // slotRoughExposureChanged, which scales its position by 100 first.
    connect(theSlExposure, &QSlider::valueChanged, this, &VnSfGuiDs3Levels::slotRoughExposureChanged);
    connect(theSbExposure, &QSpinBox::valueChanged, this, &VnSfGuiDs3Levels::slotExposureChanged);
    connect(theTwExposure, &QtwThumbWheel::valueChanged, this, &VnSfGuiDs3Levels::slotExposureChanged);
    connect(theSlBias, &QSlider::valueChanged, this, &VnSfGuiDs3Levels::slotBiasChanged);
    connect(theChBAutoExp, &QCheckBox::toggled, this, &VnSfGuiDs3Levels::slotAutoExposureToggled);
    connect(theSlGain, &QSlider::valueChanged, this, &VnSfGuiDs3Levels::slotGainChanged);
    connect(theSlBrightness, &QSlider::valueChanged, this, &VnSfGuiDs3Levels::slotBrightnessChanged);
    connect(theSlSaturation, &QSlider::valueChanged, this, &VnSfGuiDs3Levels::slotSaturationChanged);
    connect(theSlHue, &QSlider::valueChanged, this, &VnSfGuiDs3Levels::slotHueChanged);
    connect(theSlWbRed, &QSlider::valueChanged, this, &VnSfGuiDs3Levels::slotWBChanged);
    connect(theSlWbBlue, &QSlider::valueChanged, this, &VnSfGuiDs3Levels::slotWBChanged);
    connect(theChBAutoC, &QCheckBox::toggled, this, &VnSfGuiDs3Levels::slotAutoContrastToggled);
    connect(thePBAutoWB, &QPushButton::clicked, this, &VnSfGuiDs3Levels::slotAutoWBClicked);
    connect(thePbReset, &QPushButton::clicked, this, &VnSfGuiDs3Levels::slotResetClicked);
    connect(thePbOk, &QPushButton::clicked, this, &VnSfGuiDs3Levels::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &VnSfGuiDs3Levels::reject);
}

VnSfGuiDs3Levels::~VnSfGuiDs3Levels()
{
    stopPolling();
}

Ds3Settings& VnSfGuiDs3Levels::record()
{
    return theDriver->settings();
}

void VnSfGuiDs3Levels::updateFromDevice()
{
    // What Cancel restores is the camera as it is now: the values the camera changes by itself
    // (automatic exposure, white balance) are read into the record first, or Cancel would set
    // old ones.
    record().getShutter();
    record().getGain();
    record().getWhiteBalance(nullptr, nullptr);
    theBackup = record();
    // A monochrome record disables the colour sliders.
    const bool colour = record().colourCamera;
    for (QSlider* slider : {theSlSaturation, theSlHue, theSlWbRed, theSlWbBlue})
        slider->setEnabled(colour);
    setValues(record());
}

void VnSfGuiDs3Levels::setValues(const Ds3Settings& aSettings)
{
    {
        const QSignalBlocker blocker(theChBAutoExp);
        theChBAutoExp->setChecked(aSettings.autoExposure);
    }
    // Shutter, gain and white balance are read through the record rather than taken from
    // aSettings, so under automatic exposure the controls show the values in use now.
    showShutter(record().getShutter());
    enableExposureControls(aSettings.autoExposure);
    setQuietly(theSlBias, aSettings.exposureBias);
    setQuietly(theSlBrightness, aSettings.brightness);
    setQuietly(theSlHue, aSettings.hue);
    setQuietly(theSlSaturation, aSettings.saturation);
    setQuietly(theSlGain, record().getGain());
    int red = record().whiteBalanceRed;
    int blue = record().whiteBalanceBlue;
    record().getWhiteBalance(&red, &blue);
    setQuietly(theSlWbRed, red / 100);
    setQuietly(theSlWbBlue, blue / 100);
    const QSignalBlocker blocker(theChBAutoC);
    theChBAutoC->setChecked(aSettings.postProcessing & Ds3Settings::AutoContrast);
}

void VnSfGuiDs3Levels::showShutter(int aShutter)
{
    // The shutter is shown at two scales: a shutter of 30000 puts the rough slider at 3 and the
    // spin box and wheel at 300.
    setQuietly(theSlExposure, aShutter / 10000);
    setQuietly(theSbExposure, aShutter / 100);
    setQuietly(theTwExposure, aShutter / 100);
}

void VnSfGuiDs3Levels::enableExposureControls(bool anAuto)
{
    theSlExposure->setEnabled(!anAuto);
    theSbExposure->setEnabled(!anAuto);
    theTwExposure->setEnabled(!anAuto);
    theSlBias->setEnabled(anAuto);
}

void VnSfGuiDs3Levels::slotRoughExposureChanged(int aValue)
{
    // Position 0 maps to 1 rather than 0, so the lowest rough setting still gives a non-zero
    // shutter; position 5 gives 500, a shutter of 50000.
    slotExposureChanged(aValue == 0 ? 1 : aValue * 100);
}

void VnSfGuiDs3Levels::slotExposureChanged(int aMs)
{
    // All three controls are set quietly so none of them re-enters this slot; 250 puts the rough
    // slider at 2 and the shutter at 25000.
    setQuietly(theSlExposure, aMs / 100);
    setQuietly(theTwExposure, aMs);
    setQuietly(theSbExposure, aMs);
    record().setShutter(aMs * 100);
}

void VnSfGuiDs3Levels::slotBiasChanged(int aBias)
{
    record().setExposureBias(aBias);
}

void VnSfGuiDs3Levels::slotAutoExposureToggled(bool on)
{
    record().setAutoExposure(on);
    if (on) {
        // The timer is made once and reused each time automatic exposure is switched on.
        if (!thePollTimer)
            thePollTimer = theClock->createTimer([this] { slotExpTimerTimeout(); });
        thePollTimer->start(PollMs);
    } else {
        // Switching off puts the bias back to neutral on the camera and the slider, and shows the
        // shutter automatic exposure left behind.
        record().setExposureBias(Ds3Settings::NeutralBias);
        setQuietly(theSlBias, Ds3Settings::NeutralBias);
        stopPolling();
        showShutter(record().getShutter());
    }
    // Gain is refreshed in both cases because the automatic exposure setting can change it.
    setQuietly(theSlGain, record().getGain());
    enableExposureControls(on);
}

void VnSfGuiDs3Levels::slotExpTimerTimeout()
{
    showShutter(record().getShutter());
    setQuietly(theSlGain, record().getGain());
    // The camera keeps adjusting while automatic exposure runs: look again in a second.
    if (thePollTimer)
        thePollTimer->start(PollMs);
}

void VnSfGuiDs3Levels::stopPolling()
{
    thePollTimer.reset();
}

void VnSfGuiDs3Levels::slotGainChanged(int aGain)
{
    record().setGain(aGain);
}

void VnSfGuiDs3Levels::slotBrightnessChanged(int aBrightness)
{
    record().setBrightness(aBrightness);
}

void VnSfGuiDs3Levels::slotSaturationChanged(int aSaturation)
{
    record().setSaturation(aSaturation);
}

void VnSfGuiDs3Levels::slotHueChanged()
{
    record().setHue(theSlHue->value());
}

void VnSfGuiDs3Levels::slotWBChanged()
{
    record().setWhiteBalance(theSlWbRed->value() * 100, theSlWbBlue->value() * 100);
}

void VnSfGuiDs3Levels::slotAutoContrastToggled(bool on)
{
    const int flags = record().postProcessing;
    record().postProcessing = on ? flags | Ds3Settings::AutoContrast : flags & ~Ds3Settings::AutoContrast;
}

void VnSfGuiDs3Levels::slotAutoWBClicked()
{
    SniCamFeatureList* features = nullptr;
    // A single automatic white balance pass is requested only when the feature list can be read;
    // the sliders are refreshed from the camera either way.
    if (SniCamGetFeatures(theHandle, &features) == SniCamOk)
        SniCamSetState(theHandle, SniCamGetFeatureIdByName(features, u"WhiteBalance"), SniCamFeatureOnePush);
    int red = record().whiteBalanceRed;
    int blue = record().whiteBalanceBlue;
    record().getWhiteBalance(&red, &blue);
    setQuietly(theSlWbRed, red / 100);
    setQuietly(theSlWbBlue, blue / 100);
}

void VnSfGuiDs3Levels::slotResetClicked()
{
    // Restores the defaults: manual exposure at spin value 20 (shutter 2000), gain 10, white
    // balance 400 and 800 (shown as 4 and 8), and automatic contrast off.
    record().setBrightness(0);
    record().setSaturation(0);
    record().setHue(0);
    {
        const QSignalBlocker blocker(theChBAutoExp);
        // The box is cleared with its signals blocked, so the slot below runs exactly once and
        // resets the bias, polling and controls.
        theChBAutoExp->setChecked(false);
    }
    slotAutoExposureToggled(false);
    slotExposureChanged(20);
    record().postProcessing = record().postProcessing & ~Ds3Settings::AutoContrast;
    record().setGain(10);
    setQuietly(theSlHue, 0);
    setQuietly(theSlWbRed, 4);
    setQuietly(theSlWbBlue, 8);
    record().setWhiteBalance(400, 800);
    // Redraws every control from the record, which now holds the reset values.
    setValues(record());
}

void VnSfGuiDs3Levels::accept()
{
    stopPolling();
    QDialog::accept();
}

void VnSfGuiDs3Levels::reject()
{
    // The backup goes to the camera before it replaces the record, so the camera and the record
    // both return to what updateFromDevice found.
    theBackup.applyToCamera();
    record() = theBackup;
    stopPolling();
    QDialog::reject();
}
