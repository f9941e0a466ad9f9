/*
 * A modal dialog whose controls write straight to the camera through the Dpcam calls on theHandle.
 * initFromCamera sets each control's range from the camera's property range, or from fixed
 * fallbacks. It then reads the current values into theSettings and shows them with all signals
 * blocked, so filling the dialog writes nothing back. Gamma, saturation and the colour gains are
 * shown in hundredths and gain in whole units. The spin box and thumb wheel show exposure in whole
 * units, and the rough slider shows it in steps of theScale. All three exposure controls meet in
 * slotExposureChanged(int, bool), which updates them quietly so they do not feed each other.
 * Cancel (reject) writes theSettings back through restoreCamera, and getSettings reads the camera
 * again.
 */
#include "VnSfGuiDPixLevels.h"

#include "DpcamApi.h"

#include <QSignalBlocker>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {
// A camera value as a whole number for a control: cut towards zero, and a value no int holds
// (the camera's own, unchecked) kept within an int.
int dpixLevelsWhole(double aValue)
{
    // NaN and infinities give 0, since clamping NaN or converting it to int has no defined result.
    if (!std::isfinite(aValue))
        return 0;
    // Truncation towards zero: 2.9 gives 2 and -2.9 gives -2, while 1e12 is held at INT_MAX.
    return int(std::clamp(std::trunc(aValue), double(INT_MIN), double(INT_MAX)));
}

// Rounds before cutting, so float products that land just under a whole number still show it.
// 1.15f * 100.0 is 114.99999..., which shows as 115, where dpixLevelsWhole would give 114.
int dpixLevelsShown(double aValue)
{
    return dpixLevelsWhole(std::isfinite(aValue) ? std::round(aValue) : aValue);
}

// Blocks the widget's signals so that showing a value does not reach the slots and write to the
// camera again. Unchanged values are not set at all.
template <typename Widget> void dpixLevelsSetQuietly(Widget* aWidget, int aValue)
{
    const QSignalBlocker blocker(aWidget);
    if (aWidget->value() != aValue)
        aWidget->setValue(aValue);
}
} // namespace

// The automatic exposure comes from the caller and everything else from the camera. initFromCamera
// runs last, after the connections, and blocks them itself while it fills the controls.
VnSfGuiDPixLevels::VnSfGuiDPixLevels(int aHandle, bool anAutoExposure, QWidget* aParent, Qt::WindowFlags aFlags)
    : QDialog(aParent, aFlags), theHandle(aHandle)
{
    setupUi(this);
    setModal(true);
    theSettings.autoExposure = anAutoExposure;
    connect(thePbOk, &QPushButton::clicked, this, &VnSfGuiDPixLevels::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &VnSfGuiDPixLevels::reject);
    connect(theSlGamma, &QSlider::valueChanged, this, &VnSfGuiDPixLevels::slotGammaChanged);
    connect(theSlSaturation, &QSlider::valueChanged, this, &VnSfGuiDPixLevels::slotSaturationChanged);
    connect(theSlExposure, &QSlider::valueChanged, this, &VnSfGuiDPixLevels::slotRoughExposureChanged);
    // The spin box and the thumb wheel use the one-argument overload, so turning either of them
    // always sends a manual exposure.
    connect(theSbExposure, &QSpinBox::valueChanged, this, qOverload<int>(&VnSfGuiDPixLevels::slotExposureChanged));
    connect(theTwExposure, &QtwThumbWheel::valueChanged, this, qOverload<int>(&VnSfGuiDPixLevels::slotExposureChanged));
    connect(theChBAutoExp, &QCheckBox::toggled, this, &VnSfGuiDPixLevels::slotAutoExposureToggled);
    connect(thePBAutoWB, &QPushButton::clicked, this, &VnSfGuiDPixLevels::slotAutoWBClicked);
    connect(theSlGain, &QSlider::valueChanged, this, &VnSfGuiDPixLevels::slotGainChanged);
    connect(theSlRGain, &QSlider::valueChanged, this, &VnSfGuiDPixLevels::slotRGainChanged);
    connect(theSlGGain, &QSlider::valueChanged, this, &VnSfGuiDPixLevels::slotGGainChanged);
    connect(theSlBGain, &QSlider::valueChanged, this, &VnSfGuiDPixLevels::slotBGainChanged);
    initFromCamera();
}

// Every write through this helper carries DpcamFlagManual.
void VnSfGuiDPixLevels::setProperty(quint32 aProperty, float aValue) const
{
    DpcamSetProperty(theHandle, aProperty, aValue, DpcamFlagManual);
}

// Returns 0.0f when the call leaves the value untouched. The flags are read and dropped.
float VnSfGuiDPixLevels::readProperty(quint32 aProperty) const
{
    float value = 0.0f;
    quint32 flags = 0;
    DpcamGetProperty(theHandle, aProperty, &value, &flags);
    return value;
}

void VnSfGuiDPixLevels::initFromCamera()
{
    // Blocks all ten controls until the function returns. Without this, setRange, setValue and
    // setChecked would emit, and for example setChecked would run slotAutoExposureToggled and
    // write to the camera.
    const std::vector<QSignalBlocker> blockers = [this] {
        std::vector<QSignalBlocker> list;
        for (QObject* control :
             std::initializer_list<QObject*>{theChBAutoExp, theSlExposure, theTwExposure, theSbExposure, theSlGain,
                                             theSlGamma, theSlSaturation, theSlRGain, theSlGGain, theSlBGain})
            list.emplace_back(control);
        return list;
    }();
    // True only when the camera answers nonzero and both bounds are finite; otherwise the caller
    // falls back to fixed ranges.
    auto range = [this](quint32 aProperty, float& aMinimum, float& aMaximum) {
        float step = 0.0f;
        quint32 flags = 0;
        return DpcamPropertyRange(theHandle, aProperty, &aMinimum, &aMaximum, &step, &flags) != 0 &&
               std::isfinite(aMinimum) && std::isfinite(aMaximum);
    };
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (range(DpcamExposure, minimum, maximum)) {
        // The maximum is capped at 2000. A maximum of 200 or less switches the rough slider to
        // steps of 10 instead of the default 100. A maximum of 2000 gives a slider of 0..20, and a
        // maximum of 150 gives 0..15. theScale is only ever lowered here, never set back to 100.
        maximum = std::min(maximum, 2000.0f);
        if (maximum <= 200.0f)
            theScale = 10.0;
        theSlExposure->setRange(0, dpixLevelsWhole(maximum / theScale));
        theSbExposure->setRange(dpixLevelsWhole(minimum), dpixLevelsWhole(maximum));
        theTwExposure->setRange(dpixLevelsWhole(minimum), dpixLevelsWhole(maximum));
    } else {
        // The fallback matches the default scale, since 20 steps of 100 reach 2000.
        theSlExposure->setRange(0, 20);
        theSbExposure->setRange(0, 2000);
        theTwExposure->setRange(0, 2000);
    }
    // Gamma in hundredths, fixed at 0.01 to 2.00.
    theSlGamma->setRange(1, 200);
    // A camera range of 0..2 becomes a slider range of 0..200.
    if (range(DpcamSaturation, minimum, maximum))
        theSlSaturation->setRange(dpixLevelsShown(minimum * 100.0), dpixLevelsShown(maximum * 100.0));
    else
        theSlSaturation->setRange(0, 100);
    if (range(DpcamGain, minimum, maximum))
        theSlGain->setRange(dpixLevelsShown(minimum), dpixLevelsShown(maximum));
    else
        theSlGain->setRange(2, 16);
    // The colour gains also use hundredths; the fallback 100..800 stands for 1.00 to 8.00.
    for (auto [slider, property] : {std::pair{theSlRGain, DpcamRedGain}, std::pair{theSlGGain, DpcamGreenGain},
                                    std::pair{theSlBGain, DpcamBlueGain}}) {
        if (range(property, minimum, maximum))
            slider->setRange(dpixLevelsShown(minimum * 100.0), dpixLevelsShown(maximum * 100.0));
        else
            slider->setRange(100, 800);
    }

    // The exposure is read with its flags, so that switching to automatic keeps those flags and
    // only adds DpcamFlagAuto.
    float exposure = 0.0f;
    quint32 flags = 0;
    DpcamGetProperty(theHandle, DpcamExposure, &exposure, &flags);
    theSettings.exposure = exposure;
    theChBAutoExp->setChecked(theSettings.autoExposure);
    // The automatic exposure passed by the driver is put on the camera here, not only shown in the
    // check box.
    if (theSettings.autoExposure)
        DpcamSetProperty(theHandle, DpcamExposure, exposure, flags | DpcamFlagAuto);
    // An exposure of 12.6 shows as 13 in the spin box and the wheel. With a scale of 100, the
    // rough slider shows 0.
    showExposure(dpixLevelsShown(exposure));
    for (QWidget* control : std::initializer_list<QWidget*>{theSlExposure, theTwExposure, theSbExposure})
        control->setEnabled(!theSettings.autoExposure);

    // These are the values that Cancel writes back, and that getSettings reads again.
    theSettings.gamma = readProperty(DpcamGamma);
    theSettings.saturation = readProperty(DpcamSaturation);
    theSettings.gain = readProperty(DpcamGain);
    theSettings.redGain = readProperty(DpcamRedGain);
    theSettings.greenGain = readProperty(DpcamGreenGain);
    theSettings.blueGain = readProperty(DpcamBlueGain);
    // A gamma of 1.0 puts the slider at 100; QSlider clamps values that fall outside its range.
    theSlGamma->setValue(dpixLevelsShown(theSettings.gamma * 100.0));
    theSlSaturation->setValue(dpixLevelsShown(theSettings.saturation * 100.0));
    theSlGain->setValue(dpixLevelsShown(theSettings.gain));
    theSlRGain->setValue(dpixLevelsShown(theSettings.redGain * 100.0));
    theSlGGain->setValue(dpixLevelsShown(theSettings.greenGain * 100.0));
    theSlBGain->setValue(dpixLevelsShown(theSettings.blueGain * 100.0));
}

// Reads the camera again, so the result holds the values as the user left them, not those read on
// opening. It also replaces what a later reject would restore.
DPixSettings VnSfGuiDPixLevels::getSettings()
{
    initFromCamera();
    return theSettings;
}

// The camera keeps what the controls last set.
void VnSfGuiDPixLevels::accept()
{
    QDialog::accept();
}

void VnSfGuiDPixLevels::reject()
{
    restoreCamera();
    QDialog::reject();
}

void VnSfGuiDPixLevels::restoreCamera()
{
    // The hundredths are truncated, so a gamma of 1.237 goes back as 1.23, the unit the sliders
    // use. Exposure goes through the slot, so the exposure controls follow it as well.
    auto cut = [](float aValue) { return float(dpixLevelsWhole(double(aValue) * 100.0)) / 100.0f; };
    setProperty(DpcamGamma, cut(theSettings.gamma));
    setProperty(DpcamSaturation, cut(theSettings.saturation));
    // The automatic exposure as the check box left it.
    slotExposureChanged(dpixLevelsWhole(theSettings.exposure), theSettings.autoExposure);
    // Gain goes back as a whole number, matching the gain slider's unit.
    setProperty(DpcamGain, float(dpixLevelsWhole(theSettings.gain)));
    setProperty(DpcamRedGain, cut(theSettings.redGain));
    setProperty(DpcamGreenGain, cut(theSettings.greenGain));
    setProperty(DpcamBlueGain, cut(theSettings.blueGain));
}

void VnSfGuiDPixLevels::showExposure(int aValue)
{
    // With a scale of 100, an exposure of 1234 puts the rough slider at 12, while the wheel and
    // spin box show 1234 exactly.
    dpixLevelsSetQuietly(theSlExposure, dpixLevelsWhole(aValue / theScale));
    dpixLevelsSetQuietly(theTwExposure, aValue);
    dpixLevelsSetQuietly(theSbExposure, aValue);
}

void VnSfGuiDPixLevels::slotRoughExposureChanged(int aValue)
{
    // Slider position 7 at a scale of 10 gives 70. Position 0 gives 1, never 0. The result is
    // always sent as manual.
    slotExposureChanged(std::max(1, dpixLevelsWhole(aValue * theScale)), false);
}

void VnSfGuiDPixLevels::slotExposureChanged(int aValue, bool anAuto)
{
    // The controls are updated quietly first, then the camera is written, auto or manual according
    // to anAuto.
    showExposure(aValue);
    DpcamSetProperty(theHandle, DpcamExposure, float(aValue), anAuto ? DpcamFlagAuto : DpcamFlagManual);
}

void VnSfGuiDPixLevels::slotExposureChanged(int aValue)
{
    slotExposureChanged(aValue, false);
}

void VnSfGuiDPixLevels::slotAutoExposureToggled(bool on)
{
    // Switching on sends the camera's current exposure back with DpcamFlagAuto added, then shows
    // what the camera reports. Switching off sends the spin box value as manual.
    float exposure = 0.0f;
    quint32 flags = 0;
    if (on) {
        DpcamGetProperty(theHandle, DpcamExposure, &exposure, &flags);
        DpcamSetProperty(theHandle, DpcamExposure, exposure, flags | DpcamFlagAuto);
        theSettings.autoExposure = true;
        showExposure(dpixLevelsShown(readProperty(DpcamExposure)));
    } else {
        theSettings.autoExposure = false;
        DpcamSetProperty(theHandle, DpcamExposure, float(theSbExposure->value()), DpcamFlagManual);
        readProperty(DpcamExposure);
    }
    // The gain slider is refreshed quietly after either switch, so it shows the gain the camera
    // holds once the switch is done.
    dpixLevelsSetQuietly(theSlGain, dpixLevelsShown(readProperty(DpcamGain)));
    for (QWidget* control : std::initializer_list<QWidget*>{theSlExposure, theTwExposure, theSbExposure})
        control->setEnabled(!theSettings.autoExposure);
}

void VnSfGuiDPixLevels::slotGammaChanged(int aValue)
{
    // Slider 150 is sent as 1.50.
    setProperty(DpcamGamma, float(aValue) / 100.0f);
}

void VnSfGuiDPixLevels::slotSaturationChanged(int aValue)
{
    setProperty(DpcamSaturation, float(aValue) / 100.0f);
}

void VnSfGuiDPixLevels::slotGainChanged(int aValue)
{
    // Slider 4 is sent as 4.0.
    setProperty(DpcamGain, float(aValue));
}

void VnSfGuiDPixLevels::slotAutoWBClicked()
{
    DpcamFrameFormat format{};
    float rate = 0.0f;
    // The current format sizes the white-balance area as the binned frame. A width of 2592 with
    // binning 2 gives 1296.
    DpcamGetFormat(theHandle, &format, &rate);
    // A binning of 0 from the camera is no binning at all.
    const int width = format.width / std::max<int>(1, format.binningX);
    const int height = format.height / std::max<int>(1, format.binningY);
    // The balance covers the frame from its corner. The sliders are then set with signals on, so
    // each changed one writes its gain back to the camera, cut to hundredths.
    DpcamOneShotAutoWhiteBalance(theHandle, 0, 0, width, height);
    theSlRGain->setValue(dpixLevelsShown(readProperty(DpcamRedGain) * 100.0));
    theSlGGain->setValue(dpixLevelsShown(readProperty(DpcamGreenGain) * 100.0));
    theSlBGain->setValue(dpixLevelsShown(readProperty(DpcamBlueGain) * 100.0));
}

void VnSfGuiDPixLevels::slotRGainChanged(int aValue)
{
    setProperty(DpcamRedGain, float(aValue) / 100.0f);
}

void VnSfGuiDPixLevels::slotGGainChanged(int aValue)
{
    setProperty(DpcamGreenGain, float(aValue) / 100.0f);
}

void VnSfGuiDPixLevels::slotBGainChanged(int aValue)
{
    setProperty(DpcamBlueGain, float(aValue) / 100.0f);
}
