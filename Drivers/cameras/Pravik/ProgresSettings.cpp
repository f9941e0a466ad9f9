/*
 * Carries each setting to the camera through MexJCam calls and mirrors it in the record's fields.
 * The three local helpers build the library's exposure-control, gamma and saturation records. The
 * setters send first, then either store the requested value or, for gain, white balance and
 * exposure time, read the camera back, so that the record holds what the camera reports rather
 * than what was asked. A getter whose read fails keeps the field's previous value, so the outputs
 * then equal the last value known.
 */
#include "ProgresSettings.h"

#include <cmath>

namespace {
// The library's status is handed back, so that setAutoExposure can tell whether the camera took
// the switch; setTarget and applyToCamera ignore it.
int progresSendExposureControl(MexCameraId anId, bool on, double aTarget)
{
    MexExposureControl control;
    control.on = on ? 1 : 0;
    control.target = aTarget;
    return mexActivateExposureControl(anId, &control, 0);
}

void progresSendGamma(MexCameraId anId, double aGamma)
{
    MexGamma record;
    // Gamma processing is switched on only when the value differs from exactly 1.0, so the default
    // 1.0 sends an off record.
    record.on = aGamma != 1.0 ? 1 : 0;
    record.gamma = aGamma;
    mexActivateGammaProcessing(anId, &record);
}

void progresSendSaturation(MexCameraId anId, double aSaturation)
{
    MexSaturation record;
    // A saturation of exactly 0.0 sends mode 0; any other value sends mode 2.
    record.mode = aSaturation != 0.0 ? 2 : 0;
    record.saturation = aSaturation;
    mexActivateSaturationControl(anId, &record);
}
} // namespace

void ProgresSettings::applyToCamera() const
{
    mexSetGain(cameraId, gain);
    mexSetWhiteBalance(cameraId, whiteBalanceRed, whiteBalanceGreen, whiteBalanceBlue);
    progresSendExposureControl(cameraId, autoExposure, targetBrightness);
    progresSendGamma(cameraId, gamma);
    progresSendSaturation(cameraId, saturation);
    mexSetExposureTime(cameraId, exposure);
}

void ProgresSettings::setGain(double aGain)
{
    mexSetGain(cameraId, aGain);
    // The record ends with whatever the camera reports back, not aGain; if the read fails, the old
    // gain stays.
    getGain();
}

double ProgresSettings::getGain()
{
    double value = gain;
    if (mexGetGain(cameraId, &value) == MexOk)
        gain = value;
    return gain;
}

void ProgresSettings::setWhiteBalance(double aRed, double aGreen, double aBlue)
{
    mexSetWhiteBalance(cameraId, aRed, aGreen, aBlue);
    // The read values are thrown away: the call is made only to refresh the record's three fields
    // from the camera.
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    getWhiteBalance(red, green, blue);
}

void ProgresSettings::getWhiteBalance(double& aRed, double& aGreen, double& aBlue)
{
    double red = whiteBalanceRed;
    double green = whiteBalanceGreen;
    double blue = whiteBalanceBlue;
    // The locals start at the record's values, so a failed read leaves all three fields and
    // outputs as they were.
    if (mexGetCurrentWhiteBalance(cameraId, &red, &green, &blue) == MexOk) {
        whiteBalanceRed = red;
        whiteBalanceGreen = green;
        whiteBalanceBlue = blue;
    }
    aRed = whiteBalanceRed;
    aGreen = whiteBalanceGreen;
    aBlue = whiteBalanceBlue;
}

bool ProgresSettings::setAutoExposure(bool on)
{
    // Switching it on aims at the mid target whatever the record holds; the target slider moves
    // it later.
    if (progresSendExposureControl(cameraId, on, 0.5) != MexOk)
        return false;
    // On failure the flag keeps its old value, and targetBrightness is never changed here even
    // though 0.5 was sent.
    autoExposure = on;
    return true;
}

void ProgresSettings::setTarget(double aTarget)
{
    progresSendExposureControl(cameraId, autoExposure, aTarget);
    // Unlike setAutoExposure, the target is stored even when the camera refuses it.
    targetBrightness = aTarget;
}

void ProgresSettings::setGamma(double aGamma)
{
    progresSendGamma(cameraId, aGamma);
    gamma = aGamma;
}

void ProgresSettings::setSaturation(double aSaturation)
{
    progresSendSaturation(cameraId, aSaturation);
    saturation = aSaturation;
}

quint32 ProgresSettings::setExposure(quint32 aMicroseconds)
{
    mexSetExposureTime(cameraId, aMicroseconds);
    return getExposure();
}

quint32 ProgresSettings::getExposure()
{
    quint32 value = exposure;
    if (mexGetExposureTime(cameraId, &value) == MexOk)
        exposure = value;
    return exposure;
}

bool ProgresSettings::isWhiteBalanceNeutral() const
{
    // Red is compared to green and to blue, but green and blue not to each other: red 1.0, green
    // 0.995, blue 1.005 counts as neutral although green and blue differ by 0.01.
    return std::abs(whiteBalanceRed - whiteBalanceGreen) < 0.01 && std::abs(whiteBalanceRed - whiteBalanceBlue) < 0.01;
}
