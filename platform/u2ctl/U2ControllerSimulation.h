#pragma once

#include "VnWorldCamera.h"

#include <QSize>
#include <QString>
#include <QStringList>

// The simulated side of the U2 camera controller: what a test or the README needs beyond the
// controller's own calls.
//
// The device list is the test device (the world's cameras of the library "u2test", by default
// one colour head named "U2 Test Device") at position 0, then the world's cameras of the library
// "u2" (by default one colour head "DS-Fi1"). A camera's "properties" give the head's camera type
// ("type", 0 to 12; default 0 for colour and 6 for monochrome cameras) and whether it hands out
// JPEG frames while a recording file is set ("mjpeg": true).
//
// Faults are the world's: "u2.create", "u2.lock", "u2.<call>" for the calls of the devices and
// the capture ("open", "close", "frame", "start", "stop", "snapshot", "recordingFile",
// "pauseFollowUp", "deviceList", "count", "item", "name", "selectDevice", "currentDevice",
// "exposure", "imageAdjust", "capture", "subscribe"), "u2.get.<property>" and "u2.set.<property>"
// for the properties (cameraType, scanMode, exposureMode, exposureBias, exposureTime,
// exposureGain, gain, redGain, greenGain, blueGain, hue, saturation, contrast, resolution,
// imageFormat, field, fieldOffsetX, fieldOffsetY), "u2.value" (a parameter's current value),
// "u2.valueList" and "u2.entry" (value lists) and "u2.length" (a frame reports one row more than
// its bytes hold).
namespace U2ControllerSimulation {

inline const QString Library = QStringLiteral("u2");
inline const QString TestLibrary = QStringLiteral("u2test");

VnWorldCameraConfig defaultHead();
VnWorldCameraConfig testDevice();

// The sensor of a camera type: 2560 x 1920 for types 0 to 3, 10 and 11, 1600 x 1200 for others.
QSize sensorOfType(int aType);
// The frame size of a resolution value; empty for values the controller does not know.
QSize resolutionSize(int aValue);

// A property's value of the head of that name (false for an unknown head or property). The names
// are those of the faults above.
bool value(const QString& aHead, const QString& aProperty, int& aValue);
// Calls made by any client since the last reset, by name ("start", "stop", "snapshot",
// "pauseFollowUp", "lock", "unlock", "set.<property>").
int calls(const QString& aCall);
// The same calls in the order they came (the last 512).
QStringList log();
// Whether any client holds the lock now, and sinks subscribed now.
bool isLocked();
int subscribers();
// Whether a head streams, and the recording file it was given.
bool isStreaming(const QString& aHead);
QString recordingFile(const QString& aHead);
// Forgets every head, setting, subscription and count (tests call it between cases; no client
// may live across it).
void reset();

} // namespace U2ControllerSimulation
