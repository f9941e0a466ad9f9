#pragma once

#include <QtGlobal>

#include <cstddef>

// The calls of the SniCam camera library through which the DS-U3 driver talks to its cameras, in
// our own declarations. Behind them stands the simulated library of this folder, whose cameras
// photograph the device world (see README.md and SniCamSimulation.h).
//
// Every call answers a status: SniCamOk (0) on success, one of SniCamError otherwise.
// Values are set and read by name ("Gain", "Format" ...); what is set takes effect on the next
// SniCamFlushSettings (or when an acquisition starts). Images are handed to the image callback on
// a thread of the library; the callback fetches the samples with SniCamGetImageData and gives the
// image back with SniCamReleaseImage.

using SniCamHandle = quintptr; // 0: no camera
using SniCamImageId = quint32;

enum SniCamError : int
{
    SniCamOk = 0,
    SniCamErrorFailed = 1,        // the camera did not do it
    SniCamErrorInvalidHandle = 2, // no open camera has this handle
    SniCamErrorUnknownName = 3,   // no value or feature of this name
    SniCamErrorOutOfRange = 4,    // the camera refuses this value
    SniCamErrorNoImage = 5,       // no image of this identifier waits
    SniCamErrorBadArgument = 6,   // a null pointer, a wrong size, a name too long
    SniCamErrorNoCamera = 7,      // the camera of the record is not connected
    SniCamErrorReadOnly = 8       // the value can be read, not set
};

// "AcquireState" values.
enum SniCamAcquireState : int
{
    SniCamAcquireLive = 2,   // stream images until aborted
    SniCamAcquireSingle = 3, // deliver one image
    SniCamAcquireAbort = 5   // stop; no image callback runs once the call has returned
};

// "CaptureColorMode" values: the samples of the delivered images.
enum SniCamColorMode : int
{
    SniCamGray8 = 1,  // one byte per sample, rows packed
    SniCamGray16 = 3, // two bytes per sample (the low significant bits), rows padded to 4 bytes
    SniCamColor8 = 4, // red, green, blue, one byte each, rows packed
    SniCamColor16 = 6 // red, green, blue, two bytes each, rows padded to 4 bytes
};

// Notice codes of the notice callback.
enum SniCamNotice : int
{
    SniCamNoticeCamerasChanged = 3 // a camera was connected or disconnected
};

// The state of a feature that makes it adjust itself once ("WhiteBalance": one-shot automatic
// white balance).
constexpr int SniCamFeatureOnePush = 4;

// One camera as discovery reports it: 404 bytes, the name as zero-terminated UTF-16 from byte 0,
// the camera's id as a 32-bit integer in bytes 392 to 395.
struct SniCamCameraRecord
{
    char16_t name[196];
    qint32 id;
    quint8 reserved[8];
};
static_assert(sizeof(SniCamCameraRecord) == 404, "a discovery record is 404 bytes");
static_assert(offsetof(SniCamCameraRecord, id) == 392, "the camera id is at byte 392");

// What the image callback is told about an image.
struct SniCamImageDescription
{
    qint32 captureColorMode; // SniCamColorMode
    qint32 significantBits;  // bits of each sample that carry the value (8 for 8-bit modes)
    qint32 channels;         // 1 grey, 3 red-green-blue
    qint32 width;
    qint32 height;
    qint32 reserved;
    qint32 dataSize; // bytes of sample data
};

struct SniCamFeatureList; // owned by the library, valid while the camera is open

using SniCamImageCallback = int (*)(qintptr aContext, const SniCamImageDescription* aDescription,
                                    SniCamImageId anImage);
using SniCamNoticeCallback = int (*)(qintptr aValue, int aNotice, qintptr aContext);

// The connected cameras. *aList points into a list the library keeps until SniCamTerminate.
int SniCamDiscoverCameras(const SniCamCameraRecord** aList, int* aCount);
// Opens the camera of a record (a copy of a discovered one will do).
int SniCamOpenCamera(const SniCamCameraRecord* aRecord, SniCamHandle* aHandle);
int SniCamCloseCamera(SniCamHandle aHandle);
// Names are zero-terminated UTF-16 of at most 64 characters.
int SniCamGetValueByName(SniCamHandle aHandle, const char16_t* aName, int* aValue);
int SniCamSetValueByName(SniCamHandle aHandle, const char16_t* aName, int aValue);
int SniCamFlushSettings(SniCamHandle aHandle);
int SniCamSetImageCallback(SniCamHandle aHandle, SniCamImageCallback aCallback, qintptr aContext);
// The samples of a delivered image; aDataSize must be the description's dataSize. The pointer
// stays valid until the image is released.
int SniCamGetImageData(SniCamHandle aHandle, SniCamImageId anImage, int aDataSize, const void** aData);
int SniCamReleaseImage(SniCamHandle aHandle, const SniCamImageId* anImage);
int SniCamSetNoticeCallback(SniCamHandle aHandle, SniCamNoticeCallback aCallback, qintptr aContext);
int SniCamGetFeatures(SniCamHandle aHandle, SniCamFeatureList** aList);
// The feature's id, -1 for a name the list does not hold.
int SniCamGetFeatureIdByName(const SniCamFeatureList* aList, const char16_t* aName);
int SniCamSetState(SniCamHandle aHandle, int aFeature, int aState);
// Closes every camera and forgets the discovery lists.
int SniCamTerminate();
