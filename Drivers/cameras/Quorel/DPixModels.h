#pragma once

#include <QList>
#include <QMap>
#include <QSize>
#include <QString>

// What the DeltaPix driver knows of the camera models and their resolutions: the model names,
// which models it opens, the resolution codes with their frame sizes and list names, the codes
// each model offers, the sensor area and binning a code asks for, and the code a reported format
// stands for.
namespace DPixModels {

enum Model : int
{
    TestDevice = 0, // the debug device without a camera
    Invenio3S = 792,
    Invenio5S = 1304,
    Invenio5D = 1424,
    Invenio3SII = 12688,
    Invenio5SII = 20880
};

// The model's name; "Unknown" for an id the driver does not list.
QString modelName(quint32 anId);
// Whether the driver opens cameras of this model.
bool isAccepted(quint32 anId);

// The frame size of a resolution code (1 .. 10); the invalid size for any other.
QSize codeSize(int aCode);
// The code's name in the resolution list ("800x600 ROI" ...); empty for an unknown code.
QString codeName(int aCode);
// The codes a model offers, in the driver's order (the test device: the Invenio 5S's); none for
// other models.
QList<int> codesOf(int aModel);
// The code activation sets (0 for models that are not accepted).
int activationCode(int aModel);

// The area of the sensor and the binning that a code's frame size asks for on a model: binned
// codes read twice (four times) the frame from the sensor; the Invenio 5D reads its two-by-two
// frames with binning 3.
struct Readout
{
    int binning = 1;
    QSize area;
};
Readout readoutFor(int aModel, int aCode, const QSize& aFrame);

// The whole sensor the output dialog shows.
QSize fullFrameOf(int aModel);
// The code of a format the camera reports after the output dialog; aCurrent when the width says
// nothing.
int codeFromFormat(int aModel, int aWidth, int aHeight, int aBinningX, int aCurrent);

// Frames that may wait in a recording's source at a code.
int queueLength(int aCode);

} // namespace DPixModels
