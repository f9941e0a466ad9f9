#pragma once

#include <QtGlobal>

// The camera library PRSDK through which Canon PS compact cameras are remote-controlled: starting
// and finishing the library, the device list, camera objects and their connection, the PTP
// datasets DeviceInfo and DevicePropDesc, property values, the camera's events, the viewfinder,
// the shutter release and the download of a released picture. Every call answers a 32-bit result,
// 0 for success.
//
// Callbacks come on threads of the library: events and viewfinder frames on its own threads, the
// chunks of a download on the thread that asked for it. Once PR_ClearEventCallBack or
// PR_RC_TermViewFinder has returned (called from another thread than the callback's), no call of
// that callback runs or follows.

using PrResult = quint32;
// An opaque camera object; the library checks each one it is handed, and a destroyed one is
// refused, never followed.
using PrCameraHandle = quintptr;
using PrObjectHandle = quint32;

namespace PrsdkResult {
constexpr PrResult Ok = 0;
constexpr PrResult GeneralError = 0x00000002;
constexpr PrResult NotStarted = 0x00000101;
constexpr PrResult InvalidHandle = 0x00000102;
constexpr PrResult InvalidParameter = 0x00000103;
constexpr PrResult BufferTooSmall = 0x00000104;
constexpr PrResult NotConnected = 0x00000105;
constexpr PrResult DeviceOffline = 0x00000106;
constexpr PrResult NoSuchObject = 0x00000107;
constexpr PrResult NotSupported = 0x00000108;
} // namespace PrsdkResult

// One step of a download, as PR_RC_GetReleasedData hands it to its callback.
struct PrProgress
{
    enum Message : quint32
    {
        Start = 1,
        Data = 2,
        End = 4
    };
    quint32 message = 0;
    quint32 status = 0;
    quint32 percentComplete = 0;
    quint32 offset = 0; // of this chunk in the picture
    quint32 length = 0; // of this chunk
    // Start: a header block whose 32-bit value at byte 20 is the picture's size, or null when the
    // camera announces none. Data: the chunk's bytes.
    const void* data = nullptr;
};

// aEventData: a PTP event container (its 32-bit length at byte 0 counts its bytes).
using PrEventCallback = PrResult (*)(PrCameraHandle aCamera, void* aContext, const void* anEventData);
// One JPEG viewfinder frame of aSize bytes, lent for the call.
using PrViewFinderCallback = PrResult (*)(PrCameraHandle aCamera, void* aContext, quint32 aSize, const void* aData);
using PrReleasedDataCallback = PrResult (*)(PrCameraHandle aCamera, PrObjectHandle anObject, void* aContext,
                                            const void* aProgress);

namespace PrsdkLayout {
// The device list: a 32-bit camera count, then one record of this size per camera.
constexpr quint32 DeviceRecordSize = 1106;
// PTP event codes the cameras send.
constexpr quint16 EventReleaseError = 0xC005;
constexpr quint16 EventReleasedData = 0xC008;
constexpr quint16 EventDisconnected = 0xD001;
} // namespace PrsdkLayout

PrResult PR_StartSDK();
PrResult PR_FinishSDK();
// *aSize: the buffer's bytes on entry, the bytes written on return.
PrResult PR_GetDeviceList(quint32* aSize, uchar* aBuffer);
PrResult PR_CreateCameraObject(const uchar* aRecord, PrCameraHandle* aCamera);
PrResult PR_DestroyCameraObject(PrCameraHandle aCamera);
PrResult PR_ConnectCamera(PrCameraHandle aCamera);
PrResult PR_DisconnectCamera(PrCameraHandle aCamera);
PrResult PR_GetDeviceInfo(PrCameraHandle aCamera, quint32* aSize, uchar* aBuffer);
PrResult PR_SetEventCallBack(PrCameraHandle aCamera, void* aContext, PrEventCallback aCallback);
PrResult PR_ClearEventCallBack(PrCameraHandle aCamera);
PrResult PR_InitiateReleaseControl(PrCameraHandle aCamera);
PrResult PR_TerminateReleaseControl(PrCameraHandle aCamera);
PrResult PR_RC_StartViewFinder(PrCameraHandle aCamera, void* aContext, PrViewFinderCallback aCallback);
PrResult PR_RC_TermViewFinder(PrCameraHandle aCamera);
// *aSize: the buffer's bytes on entry (at least the property's width), the bytes written on return.
PrResult PR_GetDevicePropValue(PrCameraHandle aCamera, quint16 aCode, quint32* aSize, void* aValue);
PrResult PR_SetDevicePropValue(PrCameraHandle aCamera, quint16 aCode, quint32 aSize, const void* aValue);
PrResult PR_GetDevicePropDesc(PrCameraHandle aCamera, quint16 aCode, quint32* aSize, uchar* aBuffer);
// Answered later by the camera's event 0xC008 with the picture's object handle, or 0xC005.
PrResult PR_RC_Release(PrCameraHandle aCamera);
// Calls aCallback on the calling thread: start, the picture in chunks of at most aChunkSize bytes,
// end; returns when done.
PrResult PR_RC_GetReleasedData(PrCameraHandle aCamera, PrObjectHandle anObject, quint16 anEventCode, quint32 aChunkSize,
                               void* aContext, PrReleasedDataCallback aCallback);
