#pragma once

#include <QVector3D>
#include <QtGlobal>

// What lies under the objective of the device world.
struct VnWorldSpecimenConfig
{
    enum Kind
    {
        Tissue, // a stained tissue section: procedural, deterministic, never repeating
        Solid,  // one colour everywhere, fixed to the camera (test pattern)
        Bars    // eight vertical bars across the sensor, white, yellow, cyan, green, magenta, red,
                // blue, black (test pattern)
    };
    Kind kind = Tissue;
    quint64 seed = 1;
    QVector3D colour{1.0f, 0.0f, 0.0f}; // Solid: red, green, blue transmission, 0 .. 1
    double depth = 0.0;                 // micrometres: the mean height of the section's focal plane
    double depthRange = 2.0;            // micrometres: how far the focal plane wanders over the slide
    double defocusBlur = 0.3;           // micrometres of blur per micrometre out of focus
};

// The field one picture samples: output pixel (i, j) has its centre at world position
// (originX + i * stepX, originY + j * stepY) micrometres and covers a footprint of stepX x stepY;
// sensorX(i) is its column on the sensor, for the test patterns fixed to the camera.
struct VnWorldField
{
    double originX = 0.0, originY = 0.0;
    double stepX = 0.5, stepY = 0.5;
    double sensorOriginX = 0.0, sensorStepX = 1.0; // sensor column of output pixel i: origin + i * step
    double sensorWidth = 1.0;
    int width = 0, height = 0;
    double z = 0.0; // focus position, micrometres
    int channels = 3;
};

// The specimen: transmission of light in red, green and blue at every point, and the depth at
// which each point is sharp. Thread-safe: it holds only its configuration.
class VnWorldSpecimen
{
public:
    VnWorldSpecimen() = default;
    explicit VnWorldSpecimen(const VnWorldSpecimenConfig& aConfig) : theConfig(aConfig) {}

    const VnWorldSpecimenConfig& getConfig() const { return theConfig; }

    // Ground truth: the focal depth at a point, and the sharp transmission there (0 .. 1).
    double depthAt(double aX, double aY) const;
    QVector3D transmissionAt(double aX, double aY) const;

    // The field as seen with the focus at aField.z: each point blurred by how far it is out of
    // focus and by the pixel's footprint. Writes transmission x 65535 per sample, red, green,
    // blue interleaved (or one grey luminance sample), rows aRowSamples apart.
    void render(const VnWorldField& aField, quint16* anOut, int aRowSamples) const;

private:
    void renderRows(const VnWorldField& aField, quint16* anOut, int aRowSamples, int aFirstRow, int aRowCount) const;
    void renderPattern(const VnWorldField& aField, quint16* anOut, int aRowSamples) const;

    VnWorldSpecimenConfig theConfig;
};
