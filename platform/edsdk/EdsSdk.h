#pragma once

#include <QtGlobal>

#include <cstddef>

// The EOS camera library as the Reflexa driver uses it, in our own declarations: cameras listed and
// opened in sessions, their properties with descriptions, commands, memory streams, live-view
// images, directory items (the pictures on the camera) and RAW images decoded to RGB.
//
// Every operation answers a 32-bit result, 0 for success. Objects are reached through references
// counted by the library: an operation that hands out a reference hands out one count of it,
// which its holder gives back with EdsRelease. Thread-safe; event handlers and progress callbacks
// are called on threads of the library (progress on the thread that downloads).
//
// Backed by simulated cameras on the device world (see README.md and EdsSimulation.h).

using EdsError = quint32;
struct EdsObject; // opaque
using EdsBaseRef = EdsObject*;
using EdsCameraListRef = EdsBaseRef;
using EdsCameraRef = EdsBaseRef;
using EdsDirectoryItemRef = EdsBaseRef;
using EdsStreamRef = EdsBaseRef;
using EdsEvfImageRef = EdsBaseRef;
using EdsImageRef = EdsBaseRef;

namespace EdsResult {
constexpr EdsError Ok = 0;
constexpr EdsError InternalError = 0x02;
constexpr EdsError NotSupported = 0x07;
constexpr EdsError OutOfMemory = 0x03;
constexpr EdsError InvalidParameter = 0x60;
constexpr EdsError InvalidHandle = 0x61;
constexpr EdsError InvalidPointer = 0x62;
constexpr EdsError NotInitialized = 0x65;
constexpr EdsError StreamEnd = 0x2A;
constexpr EdsError StreamFull = 0x2B;
constexpr EdsError DeviceNotFound = 0x80;
constexpr EdsError DeviceBusy = 0x81;
constexpr EdsError SessionNotOpen = 0x2003;
constexpr EdsError PropertyUnavailable = 0x50;
constexpr EdsError ValueRefused = 0x51;
constexpr EdsError ObjectNotReady = 0xA102;
constexpr EdsError CommandFailed = 0x8D01;
} // namespace EdsResult

// Event numbers the handlers receive.
namespace EdsEvent {
constexpr quint32 AllObjectEvents = 0x200;
constexpr quint32 VolumeInfoChanged = 0x201;
constexpr quint32 DirItemCreated = 0x204;
constexpr quint32 DirItemRemoved = 0x205;
constexpr quint32 DirItemRequestTransfer = 0x208;
constexpr quint32 AllStateEvents = 0x300;
constexpr quint32 Shutdown = 0x301;
constexpr quint32 WillSoonShutDown = 0x303;
constexpr quint32 CaptureError = 0x305;
} // namespace EdsEvent

// The device information record: the port name, then the camera's description at byte 256.
struct EdsDeviceInfo
{
    char portName[256];
    char description[256];
    quint32 subType;
    quint32 reserved;
};
static_assert(offsetof(EdsDeviceInfo, description) == 256);
static_assert(sizeof(EdsDeviceInfo) == 520);

// A property's description: its form, its access, the count of allowed values and room for 128.
struct EdsPropertyDesc
{
    qint32 form;
    qint32 access;
    qint32 count;
    qint32 values[128];
};
static_assert(sizeof(EdsPropertyDesc) == 12 + 128 * 4);

// A directory item's information: its size in bytes first.
struct EdsDirectoryItemInfo
{
    quint32 size;
    quint32 isFolder;
    quint32 groupId;
    quint32 option;
    char fileName[256];
};

// An image's information for one source: width and height first.
struct EdsImageInfo
{
    quint32 width;
    quint32 height;
    quint32 channels;
    quint32 depth;
};

struct EdsRect
{
    qint32 x, y, width, height;
};

struct EdsSize
{
    qint32 width, height;
};

// Image sources and targets of EdsGetImage.
namespace EdsImage {
constexpr quint32 SourceRawFullView = 4;
constexpr quint32 TargetRgb8 = 9;
} // namespace EdsImage

using EdsObjectEventHandler = EdsError (*)(quint32 anEvent, EdsBaseRef anItem, void* aContext);
using EdsStateEventHandler = EdsError (*)(quint32 anEvent, quint32 aData, void* aContext);
using EdsProgressCallback = EdsError (*)(quint32 aPercent, void* aContext, bool* aCancel);

EdsError EdsInitializeSDK();
EdsError EdsTerminateSDK();
EdsError EdsRetain(EdsBaseRef aRef);
EdsError EdsRelease(EdsBaseRef aRef);

// --- Cameras ---------------------------------------------------------------------------------------
EdsError EdsGetCameraList(EdsCameraListRef* aList);
EdsError EdsGetChildCount(EdsBaseRef aList, quint32* aCount);
EdsError EdsGetChildAtIndex(EdsBaseRef aList, qint32 anIndex, EdsBaseRef* aChild);
EdsError EdsGetDeviceInfo(EdsCameraRef aCamera, EdsDeviceInfo* anInfo);
// A null handler removes the one in place; it returns once no call of the removed handler runs.
EdsError EdsSetObjectEventHandler(EdsCameraRef aCamera, quint32 anEvent, EdsObjectEventHandler aHandler,
                                  void* aContext);
EdsError EdsSetCameraStateEventHandler(EdsCameraRef aCamera, quint32 anEvent, EdsStateEventHandler aHandler,
                                       void* aContext);
EdsError EdsOpenSession(EdsCameraRef aCamera);
EdsError EdsCloseSession(EdsCameraRef aCamera);
// Command 0 releases the shutter, 1 extends the camera's automatic shut-down timer.
EdsError EdsSendCommand(EdsCameraRef aCamera, quint32 aCommand, qint32 aParameter);
// Status command 0 locks the camera's own controls, 1 unlocks them.
EdsError EdsSendStatusCommand(EdsCameraRef aCamera, quint32 aCommand, qint32 aParameter);

// --- Properties ------------------------------------------------------------------------------------
EdsError EdsGetPropertyData(EdsBaseRef aRef, quint32 aProperty, qint32 aParameter, quint32 aSize, void* aData);
EdsError EdsSetPropertyData(EdsBaseRef aRef, quint32 aProperty, qint32 aParameter, quint32 aSize, const void* aData);
EdsError EdsGetPropertyDesc(EdsBaseRef aRef, quint32 aProperty, EdsPropertyDesc* aDesc);

// --- Streams -----------------------------------------------------------------------------------------
// A memory stream that grows as it is written.
EdsError EdsCreateMemoryStream(quint64 aSize, EdsStreamRef* aStream);
// A stream that writes into the caller's aSize bytes and fails when they are full.
EdsError EdsCreateMemoryStreamFromPointer(void* aBuffer, quint64 aSize, EdsStreamRef* aStream);
// anOrigin: 0 from the position, 1 from the start, 2 from the end.
EdsError EdsSeek(EdsStreamRef aStream, qint64 anOffset, quint32 anOrigin);
EdsError EdsGetLength(EdsStreamRef aStream, quint32* aLength);
EdsError EdsRead(EdsStreamRef aStream, quint64 aSize, void* aBuffer, quint64* aRead);
// anOption 2: called periodically while the stream is written; a null callback removes it.
EdsError EdsSetProgressCallback(EdsBaseRef aRef, EdsProgressCallback aCallback, quint32 anOption, void* aContext);

// --- Live view --------------------------------------------------------------------------------------
EdsError EdsCreateEvfImageRef(EdsStreamRef aStream, EdsEvfImageRef* anImage);
// Writes the current live-view picture (a JPEG file) into the image's stream; fails with
// ObjectNotReady while the camera has none ready.
EdsError EdsDownloadEvfImage(EdsCameraRef aCamera, EdsEvfImageRef anImage);

// --- Pictures -------------------------------------------------------------------------------------
EdsError EdsGetDirectoryItemInfo(EdsDirectoryItemRef anItem, EdsDirectoryItemInfo* anInfo);
EdsError EdsDownload(EdsDirectoryItemRef anItem, quint64 aSize, EdsStreamRef aStream);
EdsError EdsDownloadComplete(EdsDirectoryItemRef anItem);
EdsError EdsDownloadCancel(EdsDirectoryItemRef anItem);
EdsError EdsDeleteDirectoryItem(EdsDirectoryItemRef anItem);

// --- RAW images ------------------------------------------------------------------------------------
EdsError EdsCreateImageRef(EdsStreamRef aStream, EdsImageRef* anImage);
EdsError EdsGetImageInfo(EdsImageRef anImage, quint32 aSource, EdsImageInfo* anInfo);
EdsError EdsGetImage(EdsImageRef anImage, quint32 aSource, quint32 aTarget, EdsRect aRect, EdsSize aSize,
                     EdsStreamRef aStream);
