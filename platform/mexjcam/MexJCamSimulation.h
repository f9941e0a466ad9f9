#pragma once

#include "MexJCam.h"
#include "VnWorldCamera.h"

#include <QList>
#include <QString>

// The simulated side of MexJCam: what a test or the README needs beyond the library's own calls.
//
// Cameras are the device world's cameras of the library "mexjcam". Their "properties" give the id
// ("id", 64 bits; else 2^32 + 1 + the camera's place in the world) and the mode table ("modes", a
// list of [code, name, width, height]; else codes 1, 2, 3 reading the sensor whole, at half and
// at a quarter of its size). Mode 1 reads the parameter record's sensor rectangle at full size.
// Faults are the world's: "mexjcam.init", "mexjcam.find", "mexjcam.typeinfo" (the next type
// information), "mexjcam.open", "mexjcam.acqinfo", "mexjcam.acquire" (the acquisition is
// refused) and "mexjcam.callback" (the next image reaches the callback with a failing status).
// Connecting a camera sends notice 2, disconnecting one notice 3, on a thread of the library.
namespace MexJCamSimulation {

inline const QString Library = QStringLiteral("mexjcam");

// The camera a world without a "mexjcam" list gets: a colour "ProgRes C5", 2580 x 1944, 12 bits.
VnWorldCameraConfig defaultCamera();

// A parameter record as the library received it, and through which call.
struct Received
{
    enum Call
    {
        Acquire,
        AcquisitionInfo
    };
    Call call = Acquire;
    MexAcqParams params;
};
// Records received since the last clearReceived (at most the last 64).
QList<Received> received();
void clearReceived();

// A camera's values as the library applies them; false when no open camera has that id.
struct Values
{
    quint32 exposureUs = 0;
    double gain = 1.0;
    double whiteBalance[3] = {1.0, 1.0, 1.0}; // red, green, blue
    bool autoExposure = false;
    double target = 0.5;
    bool gammaOn = false;
    double gamma = 1.0;
    int saturationMode = 0;
    double saturation = 0.0;
    int disposeCalls = 0;
};
bool values(MexCameraId anId, Values& aValues);

// Cameras open now, and whether one acquires.
int openCameras();
bool isAcquiring(MexCameraId anId);
// Whether the library is initialised (between mexInit2 and mexExit).
bool isInitialised();

} // namespace MexJCamSimulation
