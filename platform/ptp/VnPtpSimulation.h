#pragma once

#include "VnWorldCamera.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The simulated side of the PTP acquisition service: what a test or the README needs beyond the
// service's own calls. Cameras are the device world's cameras of the library "ptp"; their
// "properties" are described in README.md. Faults are the world's (VnDeviceWorld::injectFault):
// "ptp.<call>" for the service's calls, and per operation (four lower-case hexadecimal digits):
// "ptp.escape.<op>" (the escape fails), "ptp.short.<op>" (a reply without data),
// "ptp.oversized.<op>" (the event list counts more events than it holds, a partial object sends
// more than was asked for, an object claims a size beyond any picture), "ptp.busy" (the
// device-ready query answers busy) and "ptp.noevent" (a capture adds no event).
namespace VnPtpSimulation {

inline const QString Library = QStringLiteral("ptp");

// PTP codes the simulated cameras answer.
namespace Response {
constexpr quint16 Ok = 0x2001;
constexpr quint16 GeneralError = 0x2002;
constexpr quint16 OperationNotSupported = 0x2005;
constexpr quint16 InvalidObjectHandle = 0x2009;
constexpr quint16 PropertyNotSupported = 0x200A;
constexpr quint16 DeviceBusy = 0x2019;
} // namespace Response

// The camera a world without a "ptp" list gets: "COOLPIX P6000", 1280 x 960.
VnWorldCameraConfig defaultCamera();

// One operation as the camera received it.
struct Request
{
    quint16 operation = 0;
    quint32 parameters[5] = {0, 0, 0, 0, 0};
    quint32 parameterCount = 0;
    quint32 phase = 0;
    int requestSize = 0;
    int responseSize = 0;
    QByteArray data; // the data phase written to the camera
};
QList<Request> requests(const QString& aCamera);
void clearRequests(const QString& aCamera);

// A property's value as the camera keeps it (little-endian bytes, or a PTP string).
QByteArray value(const QString& aCamera, quint16 aCode);
void setValue(const QString& aCamera, quint16 aCode, const QByteArray& aValue);
// The bytes the camera answers for a property's description (empty: its own description again).
void setDescription(const QString& aCamera, quint16 aCode, const QByteArray& aBytes);

// Objects (pictures) the camera holds, events waiting to be read, whether live view runs.
int objectsHeld(const QString& aCamera);
int pendingEvents(const QString& aCamera);
bool isLive(const QString& aCamera);

// While held, partial-object replies wait (at most two seconds) until the hold is let go: a test
// can take a picture while another one is still downloading.
void holdTransfers(bool aHold);

// Sessions open, subscriptions in force and channels registered for cookies, process-wide.
int sessionsOpen();
int subscriptions();
int channelsRegistered();

} // namespace VnPtpSimulation
