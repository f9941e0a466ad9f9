#pragma once

#include <QtGlobal>

// The calls of MexJCam, the library through which the ProgRes driver talks to its cameras, in our
// own declarations. Behind them stands the simulated library of this folder, whose cameras
// photograph the device world (see README.md and MexJCamSimulation.h).
//
// Every call answers a status: MexOk (0) on success, one of MexError otherwise. A camera is named
// by its 64-bit id. Records carry their kind and size in their first two words; a record of
// another kind or size is refused (MexErrorBadRecord) before anything is read from it. Images
// reach the acquisition callback on a thread of the library, notices the notice callback.

using MexCameraId = quint64;

enum MexError : int
{
    MexOk = 0,
    MexErrorFailed = 1,         // the camera did not do it
    MexErrorNotInitialised = 2, // mexInit2 has not succeeded
    MexErrorNoCamera = 3,       // no connected camera has this id
    MexErrorNotOpen = 4,        // the camera is not open
    MexErrorBadRecord = 5,      // a null record, or one of another kind or size
    MexErrorBadMode = 6,        // the camera has no such mode or format
    MexErrorOutOfRange = 7,     // the camera refuses this value
    MexErrorBusy = 8,           // the camera is open elsewhere or acquires already
    MexErrorBuffer = 9          // a buffer is missing or too small for the images asked for
};

// Notices of the notice callback.
enum MexNotice : int
{
    MexNoticeCameraConnected = 2,
    MexNoticeCameraDisconnected = 3
};

// Kinds and sizes of the records the driver hands over.
constexpr quint32 MexAcqParamsKind = 0x56303032;
constexpr quint32 MexAcqParamsSize = 100;
constexpr quint32 MexImageKind = 0x56303033;
constexpr quint32 MexImageSize = 128;

// Format codes of an acquisition.
enum MexFormat : int
{
    MexFormat16Bit = 0, // snapshots at the camera's full bit depth, two bytes a sample
    MexFormat8Bit = 4,  // snapshots, previews and size queries at one byte a sample
    MexFormatLive = 219 // live images: blue, green, red interleaved, rows padded to 4 bytes
};

constexpr int MexMaxModes = 16;
constexpr int MexNameLength = 64;

struct MexMode
{
    qint32 code = 0;            // 0: an empty entry
    char name[MexNameLength]{}; // zero-terminated
};

// What mexGetCameraTypeInfo tells of a camera type.
struct MexCameraTypeInfo
{
    char name[MexNameLength]{}; // zero-terminated
    qint32 colour = 0;          // non-zero for a colour camera
    qint32 sensorWidth = 0;
    qint32 sensorHeight = 0;
    qint32 bitDepth = 0;
    qint32 modeCount = 0; // entries of modes in use
    MexMode modes[MexMaxModes];
};

struct MexImage;
// Called once per filled image with the status of the image, its record and the user value of
// the acquisition; a non-zero answer is the callback's own failure.
using MexImageCallback = int (*)(int aStatus, MexImage* anImage, quint32 aUserValue);
// Called with a notice and a value (the low half of the camera's id; -1 when the library lost
// track of an open camera).
using MexNoticeCallback = void (*)(int aNotice, qint32 aValue);

// What to acquire.
struct MexAcqParams
{
    quint32 kind = MexAcqParamsKind;
    quint32 size = MexAcqParamsSize;
    qint32 live = 0;
    qint32 mode = 1;
    // The sensor rectangle of mode 1 (right and bottom exclusive); other modes read the whole sensor.
    qint32 left = 0, top = 0, right = 0, bottom = 0;
    qint32 whiteBalance = 0; // non-zero: the camera's white balance is applied
    qint32 fullSnapshot = 0;
    qint32 format = MexFormat8Bit;
    MexImageCallback callback = nullptr;
    quint32 userValue = 0;
};

// The images an acquisition delivers.
struct MexAcqInfo
{
    qint32 width = 0;
    qint32 height = 0;
    qint32 bytesPerSample = 0; // 1 or 2
    qint32 channels = 0;       // 1 or 3
};

// An image buffer. Live images fill the interleaved buffer (rows padded to 4 bytes); snapshots
// fill the interleaved buffer with one channel (rows packed) or the three planes blue, green,
// red (each width x height samples).
struct MexImage
{
    quint32 kind = MexImageKind;
    quint32 size = MexImageSize;
    qint32 width = 0;
    qint32 height = 0;
    void* data = nullptr;
    void* planes[3] = {nullptr, nullptr, nullptr};
    qint32 channels = 0;
    quint32 maxSample = 0;  // set by the library: the largest sample of the image
    quint32 bufferSize = 0; // bytes at data, or at planes[0] for all three planes together
    qint32 bytesPerSample = 0;
};

struct MexExposureControl
{
    qint32 on = 0;
    double target = 0.5; // mean brightness aimed at, 0 .. 1
};

struct MexGamma
{
    qint32 on = 0;
    double gamma = 1.0;
};

struct MexSaturation
{
    qint32 mode = 0; // 2: saturation applied
    double saturation = 0.0;
};

int mexInit2(MexNoticeCallback aNotice, int aReserved, int aVersion, quint32* anOutput);
int mexExit();
// aCount: in, the ids' capacity; out, the cameras connected (which may exceed the capacity; only
// as many ids as fit are written).
int mexFindCameras(int* aCount, MexCameraId* anIds);
quint32 mexGetCameraType(MexCameraId anId);
int mexGetCameraTypeInfo(quint32 aType, int aReserved, MexCameraTypeInfo* anInfo);
int mexOpenCamera(MexCameraId anId);
int mexCloseCamera(MexCameraId anId);
int mexDispose(MexCameraId anId, int aWhat, int aHow);
int mexGetAcquisitionInfo(MexCameraId anId, const MexAcqParams* aParams, MexAcqInfo* anInfo);
// Starts an acquisition into the images (3 for live view, filled in turn; 1 for a snapshot).
int mexAcquire(MexCameraId anId, const MexAcqParams* aParams, MexImage* const* anImages, int aCount);
// Returns when no acquisition callback of the camera runs any more and none will.
int mexAbortAcquisition(MexCameraId anId);
int mexSetExposureTime(MexCameraId anId, quint32 aMicroseconds);
int mexGetExposureTime(MexCameraId anId, quint32* aMicroseconds);
int mexActivateExposureControl(MexCameraId anId, const MexExposureControl* aControl, int aReserved);
int mexActivateGammaProcessing(MexCameraId anId, const MexGamma* aGamma);
int mexActivateSaturationControl(MexCameraId anId, const MexSaturation* aSaturation);
int mexSetGain(MexCameraId anId, double aGain);
int mexGetGain(MexCameraId anId, double* aGain);
int mexSetWhiteBalance(MexCameraId anId, double aRed, double aGreen, double aBlue);
int mexGetCurrentWhiteBalance(MexCameraId anId, double* aRed, double* aGreen, double* aBlue);
// Balances the camera so that the colour (red, green, blue, each 0 .. 1) becomes neutral.
int mexSetImageWhiteBalance(MexCameraId anId, double aRed, double aGreen, double aBlue);
