#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// The camera settings' names and the arithmetic that turns the camera's values into what the
// camera panel shows.
namespace CnNames {

// Code -> name of image size (0xD008), compression quality (0xD006), flash (0xD00A), focus range
// (0xD011) and ISO speed (0xD01C).
const QMap<int, QString>& imageSizes();
const QMap<int, QString>& qualities();
const QMap<int, QString>& flashModes();
const QMap<int, QString>& focusModes();
const QMap<int, QString>& isoSpeeds();

// Name -> code of the values a description lists (a range's minimum, maximum and step count as
// three values); values without a name are left out, a later equal name replaces the code.
QMap<QString, int> byName(const QList<QVariant>& aValues, const QMap<int, QString>& aNames);
// The image sizes keep the first code of each name, and a value without a name counts under the
// name before it.
QMap<QString, int> imageSizesByName(const QList<QVariant>& aValues);

// The battery status as a percentage, -1 for a status the camera does not define.
int batteryPercent(qint64 aStatus);

// Zoom values are tenths of magnification (10: 1.0x). A camera's positions 0 .. aHighest span its
// optical range aFactor; a highest position of 0 describes no range, and positions stay tenths.
double zoomStep(double aFactor, int aHighest);
int zoomRange(double aFactor);
int zoomOfPosition(int aPosition, double aStep);
quint16 positionOfZoom(int aZoom, double aStep);

} // namespace CnNames
