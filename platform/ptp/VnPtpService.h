#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// The acquisition service through which Tavrel reaches compact cameras that speak the Picture
// Transfer Protocol (PTP), in our own declarations, by its roles: the device list (the device
// manager), a device and its PTP channel, the escape call that carries one PTP operation, a
// session each thread opens for itself (cameras are handed between threads by a cookie), and
// connect and disconnect events through revocable subscriptions, delivered on a thread of the
// service. Behind it stand the simulated cameras of this folder (README.md, VnPtpSimulation.h).
//
// Every call answers a status: 0 or 1 for success, a negative code for a failure.
namespace VnPtpResult {
constexpr qint32 Ok = 0;
constexpr qint32 NoMore = 1; // success, but nothing (more) to hand out
constexpr qint32 Failed = qint32(0x80004005);
constexpr qint32 InvalidArgument = qint32(0x80070057);
constexpr qint32 WrongThread = qint32(0x8001010E); // the object belongs to another thread's session
constexpr qint32 GeneralFailure = qint32(0x80210001);
constexpr qint32 DeviceOffline = qint32(0x80210005);
constexpr qint32 CommunicationError = qint32(0x8021000A);
constexpr qint32 NotAvailable = qint32(0x80210015);
inline bool failed(qint32 aStatus)
{
    return aStatus < 0;
}
} // namespace VnPtpResult

// The one escape code that carries a PTP operation.
constexpr quint32 VnPtpEscapeCode = 0x100;

// Device kinds, in the upper 16 bits of a device's type.
namespace VnPtpDeviceKind {
constexpr quint32 Scanner = 1;
constexpr quint32 Camera = 2;
} // namespace VnPtpDeviceKind

// What the device list tells of a device.
struct VnPtpDeviceProperties
{
    QString id;
    quint32 type = 0;
    QString name;
};

// One entry of the device list.
class VnPtpDeviceStorage
{
public:
    explicit VnPtpDeviceStorage(const VnPtpDeviceProperties& aProperties) : theProperties(aProperties) {}
    qint32 readProperties(VnPtpDeviceProperties& aProperties) const;

private:
    VnPtpDeviceProperties theProperties;
};

// A walk through the devices present when it was made.
class VnPtpDeviceEnumerator
{
public:
    explicit VnPtpDeviceEnumerator(QList<VnPtpDeviceProperties> aDevices) : theDevices(std::move(aDevices)) {}
    // Ok with the next entry, NoMore at the end, or a failure.
    qint32 next(std::unique_ptr<VnPtpDeviceStorage>& aStorage);

private:
    QList<VnPtpDeviceProperties> theDevices;
    int thePlace = 0;
};

struct VnPtpCamera;

// A device's PTP channel. It belongs to the thread that obtained it: calls from another thread
// fail with WrongThread, so a worker thread gets a channel of its own through its session.
class VnPtpChannel
{
public:
    VnPtpChannel(std::shared_ptr<VnPtpCamera> aCamera);
    // Sends one request record (aRequestSize bytes) and writes the response record into
    // aResponse (at most aResponseSize bytes); *aReturned gets the bytes written. Every call ends
    // in bounded time, also when the camera has gone (then it fails at once).
    qint32 escape(quint32 anEscapeCode, const uchar* aRequest, int aRequestSize, uchar* aResponse, int aResponseSize,
                  int* aReturned);
    QString getDeviceId() const;

private:
    friend class VnPtpSession;
    std::shared_ptr<VnPtpCamera> theCamera;
    quint64 theThread;
};

// An entry of a device's command or event list, for the debug listing.
struct VnPtpCapability
{
    QString name;
    QString description;
};

// A device opened from its identifier (the root item).
class VnPtpDevice
{
public:
    explicit VnPtpDevice(std::shared_ptr<VnPtpCamera> aCamera) : theCamera(std::move(aCamera)) {}
    qint32 getChannel(std::shared_ptr<VnPtpChannel>& aChannel) const;
    // aKind 1: the commands, 2: the events the device knows.
    qint32 getCapabilities(int aKind, QList<VnPtpCapability>& aList) const;

private:
    std::shared_ptr<VnPtpCamera> theCamera;
};

enum class VnPtpEvent
{
    DeviceConnected,
    DeviceDisconnected,
    ItemCreated // a device made a new picture (no driver here listens for it)
};
using VnPtpEventHandler = std::function<void(VnPtpEvent anEvent, const QString& aDeviceId)>;

// One subscription to device events. Destroying it revokes it: once the destructor has returned,
// its handler neither runs nor will run, so the handler's object may go next.
class VnPtpSubscription
{
public:
    explicit VnPtpSubscription(int anId) : theId(anId) {}
    ~VnPtpSubscription();
    VnPtpSubscription(const VnPtpSubscription&) = delete;
    VnPtpSubscription& operator=(const VnPtpSubscription&) = delete;

private:
    int theId;
};

// The device list and the events.
class VnPtpDeviceManager
{
public:
    static qint32 create(std::unique_ptr<VnPtpDeviceManager>& aManager);
    qint32 enumerateDevices(std::unique_ptr<VnPtpDeviceEnumerator>& anEnumerator) const;
    qint32 createDevice(const QString& anId, std::shared_ptr<VnPtpDevice>& aDevice) const;
    // The events of the device anId, or of every device for an empty anId, delivered on the
    // service's thread.
    qint32 subscribe(const QString& anId, VnPtpEventHandler aHandler,
                     std::unique_ptr<VnPtpSubscription>& aSubscription);
};

// A thread's own session with the service. Channels are handed to another thread by registering
// them for a cookie in one session and getting them from the cookie in the other thread's session.
class VnPtpSession
{
public:
    // Opens a session on the calling thread.
    static qint32 open(std::unique_ptr<VnPtpSession>& aSession);
    ~VnPtpSession();
    VnPtpSession(const VnPtpSession&) = delete;
    VnPtpSession& operator=(const VnPtpSession&) = delete;

    qint32 registerChannel(const std::shared_ptr<VnPtpChannel>& aChannel, quint32& aCookie);
    qint32 revokeChannel(quint32 aCookie);
    // A channel of the calling thread to the device registered under the cookie.
    qint32 getChannel(quint32 aCookie, std::shared_ptr<VnPtpChannel>& aChannel) const;

private:
    VnPtpSession() = default;
    quint64 theThread = 0;
};
