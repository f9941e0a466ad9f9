/*
 * Binds the picture-settings record to the one open camera. A single shared handle, set by the
 * driver on open and cleared on close, is what every Ds3Camera call and every Ds3Settings instance
 * addresses, so a copy of the record acts on the same camera as the original. Setters write a
 * named value, keep it in the record only on success, and mostly flush. Getters read into the
 * record's own field, which a failed read leaves intact.
 */
#include "Ds3Settings.h"

#include <atomic>

namespace {
// Read by the library's image callback through cameraHandle as well as by the driver.
std::atomic<SniCamHandle> theHandle{0};
}

int Ds3Camera::get(const char16_t* aName, int& aValue)
{
    // A failed read leaves the value as it was, whatever the library wrote meanwhile.
    int value = aValue;
    const int status = SniCamGetValueByName(theHandle, aName, &value);
    if (status == SniCamOk)
        aValue = value;
    return status;
}

int Ds3Camera::set(const char16_t* aName, int aValue)
{
    return SniCamSetValueByName(theHandle, aName, aValue);
}

int Ds3Camera::flush()
{
    return SniCamFlushSettings(theHandle);
}

void Ds3Settings::setCameraHandle(SniCamHandle aHandle)
{
    theHandle = aHandle;
}

SniCamHandle Ds3Settings::cameraHandle()
{
    return theHandle;
}

bool Ds3Settings::setFlushed(const char16_t* aName, int aValue, int& aField)
{
    // The flush follows even when the value was refused.
    const bool taken = Ds3Camera::set(aName, aValue) == SniCamOk;
    if (taken)
        aField = aValue;
    Ds3Camera::flush();
    return taken;
}

bool Ds3Settings::setGain(int aGain)
{
    return setFlushed(u"Gain", aGain, gain);
}

bool Ds3Settings::setExposureBias(int aBias)
{
    return setFlushed(u"ExposureBias", aBias, exposureBias);
}

bool Ds3Settings::setBrightness(int aBrightness)
{
    return setFlushed(u"Brightness", aBrightness, brightness);
}

bool Ds3Settings::setSaturation(int aSaturation)
{
    return setFlushed(u"Saturation", aSaturation, saturation);
}

bool Ds3Settings::setHue(int aHue)
{
    return setFlushed(u"Hue", aHue, hue);
}

bool Ds3Settings::setShutter(int aShutter)
{
    return setFlushed(u"Shutter", aShutter, shutter);
}

bool Ds3Settings::setWhiteBalance(int aRed, int aBlue)
{
    // Blue is tried even when red was refused, so one half can change on its own.
    const bool red = Ds3Camera::set(u"WhiteBalanceRed", aRed) == SniCamOk;
    if (red)
        whiteBalanceRed = aRed;
    const bool blue = Ds3Camera::set(u"WhiteBalanceBlue", aBlue) == SniCamOk;
    if (blue)
        whiteBalanceBlue = aBlue;
    Ds3Camera::flush();
    return red && blue;
}

bool Ds3Settings::setAutoExposure(bool on)
{
    // The status of the bias write does not affect the result.
    const bool taken = Ds3Camera::set(u"ExposureMode", on ? 0 : 4) == SniCamOk;
    if (taken)
        autoExposure = on;
    // With automatic exposure the bias is its target; without, the neutral bias keeps the camera's
    // own processing out of the way, while the record keeps the user's bias for next time.
    Ds3Camera::set(u"ExposureBias", on ? exposureBias : NeutralBias);
    Ds3Camera::flush();
    return taken;
}

bool Ds3Settings::setRoi(int aLeft, int aTop)
{
    // When the left value is refused, the top is not tried and nothing is flushed.
    if (Ds3Camera::set(u"RoiLeft", aLeft) != SniCamOk || Ds3Camera::set(u"RoiTop", aTop) != SniCamOk)
        return false;
    roiLeft = aLeft;
    roiTop = aTop;
    Ds3Camera::flush();
    return true;
}

bool Ds3Settings::setCaptureColorMode(int aMode)
{
    const bool taken = Ds3Camera::set(u"CaptureColorMode", aMode) == SniCamOk;
    if (taken)
        captureColorMode = aMode;
    return taken;
}

int Ds3Settings::getGain()
{
    // The field itself is the target, so a failed read returns the last known value.
    Ds3Camera::get(u"Gain", gain);
    return gain;
}

int Ds3Settings::getShutter()
{
    Ds3Camera::get(u"Shutter", shutter);
    return shutter;
}

int Ds3Settings::getCaptureColorMode()
{
    Ds3Camera::get(u"CaptureColorMode", captureColorMode);
    return captureColorMode;
}

bool Ds3Settings::getWhiteBalance(int* aRed, int* aBlue)
{
    int red = 0;
    int blue = 0;
    // Both reads are made whatever the first one gives.
    const bool redRead = Ds3Camera::get(u"WhiteBalanceRed", red) == SniCamOk;
    const bool blueRead = Ds3Camera::get(u"WhiteBalanceBlue", blue) == SniCamOk;
    if (redRead) {
        whiteBalanceRed = red;
        if (aRed)
            *aRed = red;
    }
    if (blueRead) {
        whiteBalanceBlue = blue;
        if (aBlue)
            *aBlue = blue;
    }
    return redRead && blueRead;
}

QPoint Ds3Settings::getRoi()
{
    int left = 0;
    int top = 0;
    // A failed left read skips the top read, and the record then keeps both old values.
    if (Ds3Camera::get(u"RoiLeft", left) == SniCamOk && Ds3Camera::get(u"RoiTop", top) == SniCamOk) {
        roiLeft = left;
        roiTop = top;
    }
    return QPoint(roiLeft, roiTop);
}

void Ds3Settings::applyToCamera()
{
    // Statuses are ignored, so the record stays as it is even where the camera refuses a value.
    // ExposureMode comes before ExposureBias, as in setAutoExposure.
    Ds3Camera::set(u"Gain", gain);
    Ds3Camera::set(u"WhiteBalanceRed", whiteBalanceRed);
    Ds3Camera::set(u"WhiteBalanceBlue", whiteBalanceBlue);
    Ds3Camera::set(u"ExposureMode", autoExposure ? 0 : 4);
    Ds3Camera::set(u"ExposureBias", autoExposure ? exposureBias : NeutralBias);
    Ds3Camera::set(u"Brightness", brightness);
    Ds3Camera::set(u"Hue", hue);
    Ds3Camera::set(u"Saturation", saturation);
    Ds3Camera::set(u"Shutter", shutter);
    Ds3Camera::set(u"RoiLeft", roiLeft);
    Ds3Camera::set(u"RoiTop", roiTop);
    Ds3Camera::flush();
}
