#pragma once

#include "DpcamApi.h"
#include "VnWorldCamera.h"

#include <QSize>
#include <QString>

// The simulated side of dpcamapi: what a test, a benchmark or the README needs beyond the
// library's own calls.
//
// Cameras are the device world's cameras of the library "dpcam", at positions 1 .. n in the
// world's order. Their "properties" give the model id ("model", default 1304, the Invenio 5S)
// and may replace the range of any property ("ranges": {"20": [1, 5000]}, or null for a range the
// camera does not know). Faults are the world's: "dpcam.open", "dpcam.id", "dpcam.getformat",
// "dpcam.setformat", "dpcam.bitmap" and "dpcam.snapshot".
namespace DpcamSimulation {

inline const QString Library = QStringLiteral("dpcam");

// The camera a world without a "dpcam" list gets: an Invenio 5S.
VnWorldCameraConfig defaultCamera();

// The sensor of a model (2048 x 1536 for the Invenio 3S and 3SII, 2592 x 1920 for the 5S and 5D,
// 2592 x 1936 for the 5SII and 5MSII); an empty size for other models, which read out the world
// camera's own sensor. The world camera's sensor is mapped onto the model's.
QSize sensorOfModel(quint32 aModel);

// The frame a format gives on a model; an empty size for a format the model cannot read out.
QSize frameSize(quint32 aModel, const DpcamFrameFormat& aFormat);

// Cameras open now, and the frame format a position's camera uses (false for none).
int openCameras();
bool currentFormat(int aPosition, DpcamFrameFormat& aFormat);

} // namespace DpcamSimulation
