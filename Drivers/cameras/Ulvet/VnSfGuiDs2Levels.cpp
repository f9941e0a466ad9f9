/*
 * A dialog that edits the camera's image adjustments (contrast, saturation, hue, overall gain and
 * red, green and blue gain) with one slider each. Each slider change goes straight to the
 * controller's image-adjust interface, so the camera follows the slider as it moves. Construction
 * connects the sliders first and then reads the camera's current values, so loading a slider
 * writes that value back. The values read at start are kept so restoreCamera can send them again.
 * A timer lets pending events run at a fixed interval while the dialog is open.
 */
#include "VnSfGuiDs2Levels.h"

#include <QCoreApplication>

// A null clock means the system clock. With a null controller, adjust() returns null, so nothing
// is read or written.
VnSfGuiDs2Levels::VnSfGuiDs2Levels(U2Controller* aController, QWidget* aParent, std::shared_ptr<VnViewClock> aClock)
    : QDialog(aParent), theClock(aClock ? std::move(aClock) : VnViewClock::createSystem()), theController(aController)
{
    setupUi(this);
    theTimer = theClock->createTimer([this] { slotTimerTimeout(); });
    connect(thePbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(theSlContrast, &QSlider::valueChanged, this, &VnSfGuiDs2Levels::slotContrastChanged);
    connect(theSlSaturation, &QSlider::valueChanged, this, &VnSfGuiDs2Levels::slotSaturationChanged);
    connect(theSlHue, &QSlider::valueChanged, this, &VnSfGuiDs2Levels::slotHueChanged);
    connect(theSlGain, &QSlider::valueChanged, this, &VnSfGuiDs2Levels::slotGainChanged);
    connect(theSlRGain, &QSlider::valueChanged, this, &VnSfGuiDs2Levels::slotRGainChanged);
    connect(theSlGGain, &QSlider::valueChanged, this, &VnSfGuiDs2Levels::slotGGainChanged);
    connect(theSlBGain, &QSlider::valueChanged, this, &VnSfGuiDs2Levels::slotBGainChanged);
    // This must follow the connects: setting the sliders here also writes their values to the
    // camera.
    initFromCamera();
    theTimer->start(TimerIntervalMs);
}

VnSfGuiDs2Levels::~VnSfGuiDs2Levels() = default;

// Fetched again on every call, and null when the controller refuses.
std::shared_ptr<U2ImageAdjust> VnSfGuiDs2Levels::adjust() const
{
    std::shared_ptr<U2ImageAdjust> adjust;
    if (!theController || u2Failed(theController->imageAdjust(adjust)))
        return nullptr;
    return adjust;
}

void VnSfGuiDs2Levels::initFromCamera()
{
    struct Property
    {
        U2Status (U2ImageAdjust::*getter)(U2ParameterPtr&);
        int* initial;
        QSlider* slider;
    };
    const Property properties[] = {{&U2ImageAdjust::contrast, &theInitialContrast, theSlContrast},
                                   {&U2ImageAdjust::saturation, &theInitialSaturation, theSlSaturation},
                                   {&U2ImageAdjust::hue, &theInitialHue, theSlHue},
                                   {&U2ImageAdjust::gain, &theInitialGain, theSlGain},
                                   {&U2ImageAdjust::redGain, &theInitialRGain, theSlRGain},
                                   {&U2ImageAdjust::greenGain, &theInitialGGain, theSlGGain},
                                   {&U2ImageAdjust::blueGain, &theInitialBGain, theSlBGain}};
    for (const Property& property : properties) {
        // A failure at any step skips only this property, so its initial field and slider keep
        // their earlier values.
        const std::shared_ptr<U2ImageAdjust> adjustment = adjust();
        U2ParameterPtr parameter;
        qint32 value = 0;
        if (!adjustment || u2Failed(((*adjustment).*property.getter)(parameter)) || !parameter ||
            u2Failed(parameter->currentValue(value)))
            continue;
        *property.initial = value;
        // Connected already: a value that moves the slider (clamped or not) goes to the camera.
        property.slider->setValue(value);
    }
}

// Writes straight to the camera without moving the sliders, which stay where the user left them.
void VnSfGuiDs2Levels::restoreCamera()
{
    slotContrastChanged(theInitialContrast);
    slotSaturationChanged(theInitialSaturation);
    slotHueChanged(theInitialHue);
    slotGainChanged(theInitialGain);
    slotRGainChanged(theInitialRGain);
    slotGGainChanged(theInitialGGain);
    slotBGainChanged(theInitialBGain);
}

// Index order matches the properties table: 0 is contrast through 6 is blue gain, so 4 gives red
// gain. Any other index gives 0.
int VnSfGuiDs2Levels::initialValue(int aSlider) const
{
    const int values[] = {theInitialContrast, theInitialSaturation, theInitialHue,  theInitialGain,
                          theInitialRGain,    theInitialGGain,      theInitialBGain};
    return aSlider >= 0 && aSlider < 7 ? values[aSlider] : 0;
}

// The setter's status is ignored.
void VnSfGuiDs2Levels::write(U2Status (U2ImageAdjust::*aSetter)(qint32), int aValue)
{
    // A refused value leaves the slider where the user put it.
    if (const std::shared_ptr<U2ImageAdjust> adjustment = adjust())
        ((*adjustment).*aSetter)(aValue);
}

void VnSfGuiDs2Levels::slotContrastChanged(int aValue)
{
    write(&U2ImageAdjust::setContrast, aValue);
}

void VnSfGuiDs2Levels::slotSaturationChanged(int aValue)
{
    write(&U2ImageAdjust::setSaturation, aValue);
}

void VnSfGuiDs2Levels::slotHueChanged(int aValue)
{
    write(&U2ImageAdjust::setHue, aValue);
}

void VnSfGuiDs2Levels::slotGainChanged(int aValue)
{
    write(&U2ImageAdjust::setGain, aValue);
}

void VnSfGuiDs2Levels::slotRGainChanged(int aValue)
{
    write(&U2ImageAdjust::setRedGain, aValue);
}

void VnSfGuiDs2Levels::slotGGainChanged(int aValue)
{
    write(&U2ImageAdjust::setGreenGain, aValue);
}

void VnSfGuiDs2Levels::slotBGainChanged(int aValue)
{
    write(&U2ImageAdjust::setBlueGain, aValue);
}

void VnSfGuiDs2Levels::slotTimerTimeout()
{
    QCoreApplication::processEvents();
    // The timer is started again after each timeout, so it keeps firing until the dialog is
    // destroyed.
    theTimer->start(TimerIntervalMs);
}
