#pragma once

#include "MexJCam.h"
#include "VnSharedValue.h"

// The open ProgRes camera's settings as the driver last set or read them. The operations act on
// the camera of the record's id through MexJCam; the getters read the camera into the record and
// keep the record's value when the camera cannot be read.
//
// A plain value: the levels dialog copies it whole to restore on Cancel. The post-processing
// flags (read by the library's thread) and the recording interval (read by the live-view thread)
// are atomic.
class ProgresSettings
{
public:
    // Post-processing flags.
    enum Post : int
    {
        AutoContrast = 1, // software contrast on live images and 8-bit pictures
        ToneMapping = 2   // 16-bit pictures: mean tone mapping to 8 bits
    };
    // Snapshot formats.
    static constexpr int FullDepth = 0;
    static constexpr int EightBits = 4;

    ProgresSettings() = default;

    // Gain, white balance, exposure control, gamma, saturation and exposure time to the camera,
    // in this order, whatever each answers.
    void applyToCamera() const;
    void setGain(double aGain);
    double getGain();
    void setWhiteBalance(double aRed, double aGreen, double aBlue);
    void getWhiteBalance(double& aRed, double& aGreen, double& aBlue);
    // Automatic exposure towards the mid target 0.5; the flag is kept only when the camera took it.
    bool setAutoExposure(bool on);
    void setTarget(double aTarget);
    void setGamma(double aGamma);
    void setSaturation(double aSaturation);
    // Sets the exposure time and answers the camera's own afterwards.
    quint32 setExposure(quint32 aMicroseconds);
    quint32 getExposure();
    // The white balance read from the camera is not neutral: red differs from green or blue by
    // 0.01 or more.
    bool isWhiteBalanceNeutral() const;

    MexCameraId cameraId = 0;
    VnSharedValue<int> postProcessing = 0;
    double gain = 1.0;
    double whiteBalanceRed = 1.0;
    double whiteBalanceGreen = 1.0;
    double whiteBalanceBlue = 1.0;
    bool autoExposure = false;
    double targetBrightness = 0.5;
    double gamma = 1.0;
    double saturation = 0.0;
    quint32 exposure = 20000; // microseconds
    int mode = 1;             // the camera's mode code
    int snapshotFormat = FullDepth;
    VnSharedValue<double> recordingInterval = 40.0; // milliseconds between recorded frames
    // The sensor region of mode 1 in sensor pixels, right and bottom exclusive.
    int regionLeft = 0;
    int regionTop = 0;
    int regionRight = -1;
    int regionBottom = -1;
};
