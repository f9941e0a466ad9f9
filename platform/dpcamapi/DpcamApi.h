#pragma once

#include <QtGlobal>

#include <cstddef>

// The calls of dpcamapi, the library through which the DeltaPix driver talks to its cameras, in
// our own declarations. Behind them stands the simulated library of this folder, whose cameras
// photograph the device world (see README.md and DpcamSimulation.h).
//
// Every call is synchronous and thread-safe: the GUI thread and the driver's live-view thread
// call it at the same time. Cameras are addressed by their position 1 .. DpcamNumCameras(); an
// open camera by the handle DpcamCameraOpen gave. A call that fails leaves the reason for
// DpcamGetLastError (per calling thread).
//
// Results: most calls answer non-zero on success and 0 on failure; DpcamGetBitmap answers 0 on
// success and the failure's code otherwise.

using DpcamHandle = int; // 0: no camera

// DpcamGetLastError codes.
enum DpcamError : int
{
    DpcamOk = 0,
    DpcamErrorInvalidHandle = 1,  // no open camera has this handle
    DpcamErrorNoCamera = 2,       // no camera at this position, or it was unplugged
    DpcamErrorBusy = 3,           // the camera is open already
    DpcamErrorRefused = 4,        // the camera does not take this value or format
    DpcamErrorBufferTooSmall = 5, // the frame does not fit the buffer given
    DpcamErrorUnknownProperty = 6,
    DpcamErrorBadArgument = 7, // a null pointer or a negative size
    DpcamErrorFailed = 8       // the camera did not do it
};

// Property numbers, each with a float value.
enum DpcamProperty : quint32
{
    DpcamSaturation = 3, // 0 .. 1, 0.5 leaves the colours as they are
    DpcamGamma = 5,      // 1.0 is linear
    DpcamExposure = 20,  // milliseconds
    DpcamGain = 40,      // linear, 1.0 at the sensor's base sensitivity
    DpcamRedGain = 41,   // the white balance: linear factors per colour
    DpcamBlueGain = 42,
    DpcamGreenGain = 43,
    DpcamReadoutMode = 0x80000000u // the sensor's read-out mode (0 normal); read only
};

// The flag word that goes with every property value.
constexpr quint32 DpcamFlagAuto = 0x40000000u;   // the camera adjusts the value itself
constexpr quint32 DpcamFlagManual = 0x80000000u; // the value holds as set

#pragma pack(push, 1)
// The frame format: the area of the sensor read out (offsets and size in sensor pixels) and the
// binning. A frame has (width / binning X) x (height / binning Y) pixels; the Invenio 5D's
// binning 3 is its two-by-two mode and gives half of each dimension.
struct DpcamFrameFormat
{
    qint32 xOffset;
    qint32 yOffset;
    qint32 width;
    qint32 height;
    quint32 mode;
    quint16 binningX;
    quint16 flagsX;
    quint16 binningY;
    quint16 flagsY;
};

// What a snapshot is taken with: one exposure with its own exposure, gains and format.
struct DpcamSnapshotParams
{
    float exposure; // milliseconds
    float gain;
    float redGain;
    float blueGain;
    float greenGain;
    float secondGreenGain;
    qint32 readoutMode;
    float reserved28;
    qint32 reserved32;
    float timeout; // milliseconds the camera may take
    DpcamFrameFormat format;
    quint32 reserved68[6];
};

// What DpcamGetBitmap says of the frame it delivered.
struct DpcamBitmapInfo
{
    qint32 width;
    qint32 height;
    qint32 bitsPerPixel; // 24
    qint32 frameIndex;   // frames of this camera since it was plugged in
};
#pragma pack(pop)

static_assert(sizeof(DpcamFrameFormat) == 28, "a frame format record is 28 bytes");
static_assert(offsetof(DpcamFrameFormat, mode) == 16 && offsetof(DpcamFrameFormat, binningX) == 20 &&
                  offsetof(DpcamFrameFormat, flagsY) == 26,
              "the frame format record's fields lie where the library reads them");
static_assert(sizeof(DpcamSnapshotParams) == 92, "a snapshot record is 92 bytes");
static_assert(offsetof(DpcamSnapshotParams, readoutMode) == 24 && offsetof(DpcamSnapshotParams, timeout) == 36 &&
                  offsetof(DpcamSnapshotParams, format) == 40 && offsetof(DpcamSnapshotParams, reserved68) == 68,
              "the snapshot record's fields lie where the library reads them");

// Cameras connected now.
int DpcamNumCameras();
// Opens the camera at aPosition (1 .. DpcamNumCameras()); 0 on failure.
DpcamHandle DpcamCameraOpen(int aPosition);
int DpcamCameraClose(DpcamHandle aHandle);
// The camera's model id.
int DpcamGetCameraId(DpcamHandle aHandle, quint32* anId);
// The current frame format and the frame rate it allows.
int DpcamGetFormat(DpcamHandle aHandle, DpcamFrameFormat* aFormat, float* aRate);
// Takes a format the sensor can read out (else refused, the old one staying). Offsets are moved
// so that the area lies on the sensor.
int DpcamSetFormat(DpcamHandle aHandle, const DpcamFrameFormat* aFormat, float aRate);
int DpcamGetProperty(DpcamHandle aHandle, quint32 aProperty, float* aValue, quint32* aFlags);
// Values outside the property's range are refused.
int DpcamSetProperty(DpcamHandle aHandle, quint32 aProperty, float aValue, quint32 aFlags);
// Non-zero when the camera knows the property's range.
int DpcamPropertyRange(DpcamHandle aHandle, quint32 aProperty, float* aMinimum, float* aMaximum, float* aStep,
                       quint32* aFlags);
// The reason of the calling thread's last failure (DpcamError).
int DpcamGetLastError();
// The next frame of the current format, once the camera has exposed it (on the device world's
// clock): rows packed, three bytes a pixel in the order blue, green, red. 0 on success; the
// failure's code when the frame does not fit aBufferSize bytes (nothing is written then) or the
// camera does not deliver.
int DpcamGetBitmap(DpcamHandle aHandle, DpcamBitmapInfo* anInfo, uchar* aBuffer, qint64 aBufferSize);
// One exposure with the record's values into aBuffer (laid out as DpcamGetBitmap's).
int DpcamTakeSnapshot(DpcamHandle aHandle, const DpcamSnapshotParams* aParams, uchar* aBuffer, qint64 aBufferSize);
// Sets the colour gains so that the brightest parts of the given area of the current frame
// (frame pixels) come out neutral.
int DpcamOneShotAutoWhiteBalance(DpcamHandle aHandle, int anX, int aY, int aWidth, int aHeight);
