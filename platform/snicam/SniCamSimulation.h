#pragma once

#include "VnWorldCamera.h"

#include <QSize>
#include <QString>

// The simulated side of SniCam: what a test or the README needs beyond the library's own calls.
//
// Cameras are the device world's cameras of the library "snicam". Their "properties" give the
// camera type ("type": 16, 21, 22, 23 or 32; any other number makes a camera the driver does not
// know) and optionally the id discovery reports ("id"; else 1 + the camera's place in the world).
// Faults are the world's: "snicam.discover", "snicam.open", "snicam.get.<Name>",
// "snicam.set.<Name>" (the camera refuses that value), "snicam.fetch" (SniCamGetImageData fails)
// and "snicam.grab" (a single image is accepted but never delivered). Connecting or disconnecting
// a camera (VnDeviceWorld::plugCamera, unplugCamera) sends notice 3 to every open camera.
namespace SniCamSimulation {

inline const QString Library = QStringLiteral("snicam");

// The camera a world without a "snicam" list gets: a colour camera of type 16 named "DS-Fi2".
VnWorldCameraConfig defaultCamera();

// The sensor that the camera type has (2560 x 1920 for 16 and 32, 1280 x 1024 for 21 and 22,
// 1600 x 1200 for 23); an empty size for other types. The world camera's own sensor is mapped
// onto it, so any world camera serves any type.
QSize sensorOfType(int aType);

// A value of the camera with that id: as set (aApplied false) or as the camera uses it since the
// last flush or acquisition start (aApplied true). False when the library has no such camera or
// value (a camera is known from its first opening until SniCamTerminate).
bool value(int aCameraId, const QString& aName, int& aValue, bool aApplied = true);
// Flushes of the camera since it was first opened.
int flushCount(int aCameraId);
// Cameras open now, and images delivered but not yet released.
int openCameras();
int imagesHeld();

} // namespace SniCamSimulation
