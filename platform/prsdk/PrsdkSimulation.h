#pragma once

#include "VnWorldCamera.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The simulated side of PRSDK: what a test or the README needs beyond the library's calls. The
// cameras are the device world's cameras of the library "prsdk". Faults are the world's
// (VnDeviceWorld::injectFault), named "prsdk.<call>" for any camera or "prsdk.<call>.<camera name>"
// for one, <call> the call's name without "PR_" (e.g. "prsdk.ConnectCamera.Canon A640"). Besides:
// "prsdk.listcount" (the device list counts more cameras than it holds), "prsdk.emptyname[.<name>]"
// (DeviceInfo names no model), "prsdk.noreleased" (a release is never answered),
// "prsdk.releaseerror" (a release is answered by 0xC005), "prsdk.noheader" (a download announces no
// size) and "prsdk.zoommax0" (the zoom description's maximum is 0).
namespace PrsdkSimulation {

inline const QString Library = QStringLiteral("prsdk");

// The camera a world without a "prsdk" list gets: "Canon PowerShot G7".
VnWorldCameraConfig defaultCamera();

// Property values written to a camera, in order: (code, value).
QList<QPair<quint16, quint32>> written(const QString& aCamera);
void clearWritten(const QString& aCamera);
// A property's value as the camera keeps it.
quint32 value(const QString& aCamera, quint16 aCode);
void setValue(const QString& aCamera, quint16 aCode, quint32 aValue);
// The bytes the camera answers for a property's description (empty: its own description again).
void setDescription(const QString& aCamera, quint16 aCode, const QByteArray& aBytes);

// Whether the camera's viewfinder runs, and with a context (frames go to a receiver) or without.
bool viewFinderRunning(const QString& aCamera);
// Pictures released and not yet downloaded, and the bytes of the last one released.
int objectsHeld(const QString& aCamera);
QByteArray lastPicture(const QString& aCamera);

// While held, a download waits (at most two seconds of real time) before each data chunk until
// the hold is let go: a test can unplug a camera or take a picture while one downloads.
void holdTransfers(bool aHold);
// Downloads running now.
int transfersRunning();

// Process-wide: whether the library is started, camera objects alive, connections open, event
// callbacks registered.
bool started();
int cameraObjects();
int connections();
int eventCallbacks();

} // namespace PrsdkSimulation
