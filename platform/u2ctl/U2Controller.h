#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

// The U2 camera controller through which the DS-U2 driver drives DS-U2 and DS-L2 camera heads, in
// our own declarations. Behind them stands the simulated controller of this folder, whose heads
// photograph the device world (see README.md and U2ControllerSimulation.h).
//
// Every call answers a status in the manner of an HRESULT: 0 (or any other non-negative value)
// is success, a negative value a failure; u2StatusText gives its text. No exception leaves the
// library. Objects handed out are shared: the caller keeps what it holds alive for as long as it
// needs it, and the controller's own state outlives every client.
//
// Properties come as a getter that gives a parameter object (its current value and the list of
// values the controller offers) and a setter that takes the new value.

using U2Status = qint32;

namespace U2 {
constexpr U2Status Ok = 0;
constexpr U2Status NotImplemented = qint32(0x80004001u);
constexpr U2Status NoInterface = qint32(0x80004002u);
constexpr U2Status Pointer = qint32(0x80004003u); // a null argument or result
constexpr U2Status Failed = qint32(0x80004005u);
constexpr U2Status AccessDenied = qint32(0x80070005u); // another client holds the controller's lock
constexpr U2Status InvalidArgument = qint32(0x80070057u);
constexpr U2Status Timeout = qint32(0x800705B4u);    // the lock was not granted in time
constexpr U2Status NotReady = qint32(0x80070015u);   // no device is open / selected
constexpr U2Status NoFrame = qint32(0x80040200u);    // no frame has been taken yet
constexpr U2Status OutOfRange = qint32(0x8004020Bu); // a value the parameter does not offer

// Capture modes of U2Capture::start.
constexpr qint32 StartLive = 2;
constexpr qint32 StartLiveRecording = 3;
// Image formats.
constexpr qint32 FormatColour = 1; // blue, green, red, rows bottom-up, padded to 4 bytes
constexpr qint32 FormatMono = 8;   // one byte a pixel, rows bottom-up, padded to 4 bytes
} // namespace U2

inline bool u2Failed(U2Status aStatus)
{
    return aStatus < 0;
}

// The text of a status: the system's wording for the known ones, "Unknown error 0x" and eight
// hexadecimal digits for others.
QString u2StatusText(U2Status aStatus);

// One entry of a value list: its text as shown and its value (negative values mark entries that
// are listed but not meant to be offered).
struct U2Entry
{
    QString text;
    qint32 value = 0;
};

class U2ValueList
{
public:
    virtual ~U2ValueList() = default;
    virtual U2Status count(qint32& aCount) = 0;
    // Positions count from 1.
    virtual U2Status entry(qint32 aPosition, U2Entry& anEntry) = 0;
};

class U2Parameter
{
public:
    virtual ~U2Parameter() = default;
    virtual U2Status currentValue(qint32& aValue) = 0;
    virtual U2Status valueList(std::shared_ptr<U2ValueList>& aList) = 0;
};

using U2ParameterPtr = std::shared_ptr<U2Parameter>;

// A frame's bytes as the controller hands them out; the holder frees them by dropping the
// pointer. size() may be larger than the length the frame call reports: only that many bytes
// belong to the frame.
class U2Bytes
{
public:
    virtual ~U2Bytes() = default;
    virtual const uchar* data() const = 0;
    virtual qint64 size() const = 0;
};

// The receiver of a device's events. Events are queued to the thread that subscribed and
// delivered there by its event loop; none arrives once unsubscribe has returned.
class U2DeviceEvents
{
public:
    virtual ~U2DeviceEvents() = default;
    // A new frame can be fetched with U2Device::frame. The argument carries nothing of use.
    virtual void frameReady(quint32 anArgument) = 0;
};

class U2Device
{
public:
    virtual ~U2Device() = default;
    virtual U2Status name(QString& aName) = 0;
    virtual U2Status open() = 0;
    virtual U2Status close() = 0;
    // The last frame taken (live or snapshot): its length in bytes and the bytes.
    virtual U2Status frame(qint32& aLength, std::shared_ptr<U2Bytes>& aBytes) = 0;
    virtual U2Status subscribe(U2DeviceEvents* aSink) = 0;
    virtual U2Status unsubscribe(U2DeviceEvents* aSink) = 0;
};

using U2DevicePtr = std::shared_ptr<U2Device>;

class U2DeviceList
{
public:
    virtual ~U2DeviceList() = default;
    virtual U2Status count(qint32& aCount) = 0;
    // Positions count from 0.
    virtual U2Status item(qint32 aPosition, U2DevicePtr& aDevice) = 0;
};

class U2Exposure
{
public:
    virtual ~U2Exposure() = default;
    virtual U2Status mode(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setMode(qint32 aValue) = 0;
    virtual U2Status bias(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setBias(qint32 aValue) = 0;
    virtual U2Status time(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setTime(qint32 aValue) = 0;
    virtual U2Status gain(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setGain(qint32 aValue) = 0;
};

class U2ImageAdjust
{
public:
    virtual ~U2ImageAdjust() = default;
    virtual U2Status gain(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setGain(qint32 aValue) = 0;
    virtual U2Status redGain(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setRedGain(qint32 aValue) = 0;
    virtual U2Status blueGain(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setBlueGain(qint32 aValue) = 0;
    virtual U2Status greenGain(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setGreenGain(qint32 aValue) = 0;
    virtual U2Status hue(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setHue(qint32 aValue) = 0;
    virtual U2Status saturation(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setSaturation(qint32 aValue) = 0;
    virtual U2Status contrast(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setContrast(qint32 aValue) = 0;
};

class U2Capture
{
public:
    virtual ~U2Capture() = default;
    // Streams frames of the selected device (U2::StartLive), or streams and records them into the
    // recording file (U2::StartLiveRecording).
    virtual U2Status start(qint32 aMode) = 0;
    virtual U2Status stop() = 0;
    // Takes one frame at the current settings; U2Device::frame then gives it.
    virtual U2Status snapshot(qint32 aMode) = 0;
    // The clip file of the next recording; empty: none.
    virtual U2Status setRecordingFile(const QString& aFile) = 0;
    // Settles the device after live view was paused.
    virtual U2Status pauseFollowUp() = 0;
    virtual U2Status resolution(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setResolution(qint32 aValue) = 0;
    virtual U2Status imageFormat(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setImageFormat(qint32 aValue) = 0;
    virtual U2Status field(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setField(qint32 aValue) = 0;
    virtual U2Status fieldOffsetX(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setFieldOffsetX(qint32 aValue) = 0;
    virtual U2Status fieldOffsetY(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setFieldOffsetY(qint32 aValue) = 0;
};

// One client of the controller. Clients share the devices and their settings; the lock keeps
// other clients' changes out while one client holds it.
class U2Controller
{
public:
    virtual ~U2Controller() = default;
    // Waits up to aTimeoutMs for the lock (a stepped world clock does not wait: the lock is either
    // free or not).
    virtual U2Status lock(double aTimeoutMs) = 0;
    virtual U2Status unlock() = 0;
    virtual U2Status exposure(std::shared_ptr<U2Exposure>& anInterface) = 0;
    virtual U2Status imageAdjust(std::shared_ptr<U2ImageAdjust>& anInterface) = 0;
    virtual U2Status capture(std::shared_ptr<U2Capture>& anInterface) = 0;
    virtual U2Status cameraType(U2ParameterPtr& aParameter) = 0;
    virtual U2Status scanMode(U2ParameterPtr& aParameter) = 0;
    virtual U2Status setScanMode(qint32 aValue) = 0;
    virtual U2Status currentDevice(U2DevicePtr& aDevice) = 0;
    virtual U2Status selectDevice(const U2DevicePtr& aDevice) = 0;
    virtual U2Status deviceList(std::shared_ptr<U2DeviceList>& aList) = 0;
};

// A new client of the controller.
U2Status u2CreateController(std::unique_ptr<U2Controller>& aController);
