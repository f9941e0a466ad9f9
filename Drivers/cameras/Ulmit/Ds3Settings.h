#pragma once

#include "SniCam.h"
#include "VnSharedValue.h"

#include <QPoint>

// The open DS-U3 camera's picture settings as the driver last set or read them. Every setter
// acts on the open camera through SniCam and keeps a value only when the camera took it; the
// getters read the camera and fall back to the record's value when it cannot be read.
//
// The record is a plain value: the levels dialog copies it whole to restore on Cancel. The two
// values that the camera library's and the live-view thread read (post-processing flags,
// recording interval) are atomic.
class Ds3Settings
{
public:
    // Post-processing flags.
    enum Post : int
    {
        AutoContrast = 1, // 8-bit images: contrast stretched automatically
        ToneMapping = 2   // 16-bit images: mean tone mapping to 8 bits
    };
    static constexpr int NeutralBias = 7;

    // The camera the record acts on (one is open at a time; 0: none). Set by the driver.
    static void setCameraHandle(SniCamHandle aHandle);
    static SniCamHandle cameraHandle();

    // Each sets the camera value of that name and flushes.
    bool setGain(int aGain);
    bool setExposureBias(int aBias);
    bool setBrightness(int aBrightness);
    bool setSaturation(int aSaturation);
    bool setHue(int aHue);
    bool setShutter(int aShutter);
    // Red and blue, then one flush; each kept when the camera took it. True when both were.
    bool setWhiteBalance(int aRed, int aBlue);
    // On: exposure mode 0 with the record's bias; off: mode 4 with the neutral bias (the record's
    // bias stays). The flag is kept when the camera took the mode.
    bool setAutoExposure(bool on);
    // Both kept, and flushed, only when the camera took both.
    bool setRoi(int aLeft, int aTop);
    // Set without a flush: it takes effect with the next acquisition.
    bool setCaptureColorMode(int aMode);

    int getGain();
    int getShutter();
    int getCaptureColorMode();
    // Reads both into the record; each is handed out when its read succeeded. True when both were.
    bool getWhiteBalance(int* aRed, int* aBlue);
    // Both kept only when both reads succeeded; the record's pair.
    QPoint getRoi();

    // Writes the record to the camera (gain, white balance, exposure mode and bias, brightness, hue,
    // saturation, shutter, ROI) with one flush at the end.
    void applyToCamera();

    bool colourCamera = true;
    VnSharedValue<int> postProcessing = 0;
    int gain = 10;
    int hue = 0;
    int whiteBalanceRed = 2000;
    int whiteBalanceBlue = 1000;
    bool autoExposure = false;
    int exposureBias = NeutralBias;
    int brightness = 0;
    int saturation = 0;
    int shutter = 2000;                             // units of 10 microseconds: 100 = 1 ms
    VnSharedValue<double> recordingInterval = 40.0; // milliseconds between recorded frames
    int roiLeft = 0;
    int roiTop = 0;
    int captureColorMode = SniCamColor8;

private:
    bool setFlushed(const char16_t* aName, int aValue, int& aField);
};

// SniCam's value calls on the open camera, by name; a failed get leaves aValue unchanged.
namespace Ds3Camera {
int get(const char16_t* aName, int& aValue);
int set(const char16_t* aName, int aValue);
int flush();
} // namespace Ds3Camera
