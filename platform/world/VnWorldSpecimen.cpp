/*
 * Renders a procedural stained tissue, or a flat or barred test pattern, as 16-bit transmission
 * samples. A seeded lattice hash gives value noise; NoiseRow precomputes one row of it per
 * wavelength, and TissueRows combines eight such rows into layer values and a tissue mask. Each
 * pixel's focal depth and footprint give a blur variance, whose per-layer attenuation from a
 * shared table flattens the layers towards their means before stain absorbance turns them into
 * colour. Output depends only on the configuration and the field.
 */
#include "VnWorldSpecimen.h"

#include "VnWorldDetail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {
constexpr double Pi = 3.14159265358979323846;

// Stain absorbances per channel (red, green, blue): the purple of nuclei and the pink of tissue.
constexpr float Nuclear[3] = {0.65f * 1.1f, 0.70f * 1.1f, 0.29f * 1.1f};
constexpr float Tissue[3] = {0.07f * 0.9f, 0.99f * 0.9f, 0.11f * 0.9f};

using VnWorldDetail::mix;

// A pseudo-random value in -1 .. 1 at each lattice point: the hash covers the whole 64-bit plane,
// so the pattern never repeats on any slide a stage can reach.
float lattice(int64_t anX, int64_t aY, uint64_t aSeed)
{
    const uint64_t h = mix(aSeed ^ mix(uint64_t(anX) ^ mix(uint64_t(aY) + 0x632BE59BD9B4E019ull)));
    // The top 53 bits, 0 .. 2^53 - 1, less 2^52 and divided by 2^52, give -1 up to just below 1.
    return float(int64_t(h >> 11) - (int64_t(1) << 52)) / float(int64_t(1) << 52);
}

float smooth(float aT)
{
    // The cubic 3t^2 - 2t^3 runs from 0 to 1 with zero slope at both ends, so interpolated noise
    // has no creases at lattice lines.
    return aT * aT * (3.0f - 2.0f * aT);
}

float smoothStep(float anEdge0, float anEdge1, float aValue)
{
    const float t = std::clamp((aValue - anEdge0) / (anEdge1 - anEdge0), 0.0f, 1.0f);
    return smooth(t);
}

// Value noise of one wavelength along one row: the lattice column values for the row are worked
// out once, so each pixel costs one interpolation.
class NoiseRow
{
public:
    void start(double aWavelength, uint64_t aSeed, double aY, double aFirstX, double aLastX)
    {
        theScale = 1.0 / aWavelength;
        const double fy = aY * theScale;
        const double iy = std::floor(fy);
        // The blend between lattice rows iy and iy + 1 is the same for the whole row, so it is
        // done once per column here.
        const float ty = smooth(float(fy - iy));
        theFirst = int64_t(std::floor(std::min(aFirstX, aLastX) * theScale));
        // Columns run one past the last cell so at() can read i + 1: wavelength 12 over x 0 .. 30
        // gives four columns, 0 .. 3, and at(30) reads columns 2 and 3.
        const int64_t last = int64_t(std::floor(std::max(aFirstX, aLastX) * theScale)) + 1;
        theColumns.resize(size_t(last - theFirst + 1));
        for (int64_t i = theFirst; i <= last; ++i) {
            const float a = lattice(i, int64_t(iy), aSeed);
            const float b = lattice(i, int64_t(iy) + 1, aSeed);
            theColumns[size_t(i - theFirst)] = a + (b - a) * ty;
        }
    }
    float at(double anX) const
    {
        const double fx = anX * theScale;
        const double ix = std::floor(fx);
        const size_t i = size_t(int64_t(ix) - theFirst);
        const float t = smooth(float(fx - ix));
        return theColumns[i] + (theColumns[i + 1] - theColumns[i]) * t;
    }

private:
    double theScale = 1.0;
    int64_t theFirst = 0;
    std::vector<float> theColumns;
};

float noiseAt(double anX, double aY, double aWavelength, uint64_t aSeed)
{
    NoiseRow row;
    row.start(aWavelength, aSeed, aY, anX, anX);
    return row.at(anX);
}

// The layers of the tissue: each is shaped noise of one scale, and blur flattens it towards its
// mean by the Gaussian transfer at that scale, exp(-2 pi^2 sigma^2 / lambda^2).
enum Layer
{
    NucleiShape,  // nuclei: blobs about 10 micrometres across
    NucleiGrain,  // chromatin inside them
    TissueShape,  // cytoplasm and stroma
    TissueFibres, // fine fibres
    LayerCount
};
constexpr double LayerScale[LayerCount] = {5.0, 2.0, 8.0, 1.2}; // wavelength of the layer's detail
// The value a layer flattens towards when blurred; the grain and fibre layers, with mean 0, vanish
// entirely.
constexpr float LayerMean[LayerCount] = {0.25f, 0.0f, 0.5f, 0.0f};

// The sharp layer values at one point, from rows already started.
struct TissueRows
{
    NoiseRow nuclei1, nuclei2, grain, tissue1, tissue2, fibres, mask, depth;

    void start(const VnWorldSpecimenConfig& aConfig, double aY, double aFirstX, double aLastX)
    {
        const uint64_t seed = mix(aConfig.seed);
        nuclei1.start(12.0, seed ^ 1, aY, aFirstX, aLastX);
        nuclei2.start(6.0, seed ^ 2, aY, aFirstX, aLastX);
        grain.start(2.0, seed ^ 3, aY, aFirstX, aLastX);
        tissue1.start(30.0, seed ^ 4, aY, aFirstX, aLastX);
        tissue2.start(8.0, seed ^ 5, aY, aFirstX, aLastX);
        fibres.start(1.2, seed ^ 6, aY, aFirstX, aLastX);
        mask.start(500.0, seed ^ 7, aY, aFirstX, aLastX);
        depth.start(800.0, seed ^ 8, aY, aFirstX, aLastX);
    }
    void layers(double anX, float* aLayer, float& aMask) const
    {
        // Two octaves of noise thresholded between 0.25 and 0.55 leave nuclei only where the sum
        // is high and zero stain elsewhere.
        aLayer[NucleiShape] = 1.3f * smoothStep(0.25f, 0.55f, nuclei1.at(anX) + 0.45f * nuclei2.at(anX));
        aLayer[NucleiGrain] = 0.3f * grain.at(anX);
        aLayer[TissueShape] = 0.5f + 0.25f * tissue1.at(anX) + 0.2f * tissue2.at(anX);
        aLayer[TissueFibres] = 0.2f * fibres.at(anX);
        // The 500-micrometre mask is 0 below -0.45 and 1 above -0.05, leaving patches of bare
        // slide between tissue.
        aMask = smoothStep(-0.45f, -0.05f, mask.at(anX));
    }
};

// Attenuation of each layer for a squared blur (micrometres squared), looked up in steps of
// 1/16 square micrometre; beyond the table every layer is flat.
class Attenuation
{
public:
    // 4096 steps of 1/16 cover variances up to 256 square micrometres; past that, Flat's zeros
    // reduce every layer to its mean.
    static constexpr int Steps = 4096;
    static constexpr float PerUnit = 16.0f;

    Attenuation()
    {
        for (int i = 0; i < Steps; ++i) {
            // Entry i is for variance i / 16: at variance 1 the nuclei layer, wavelength 5, keeps
            // exp(-2 pi^2 / 25), about 0.45 of its contrast.
            const double sigma2 = double(i) / PerUnit;
            for (int l = 0; l < LayerCount; ++l)
                theTable[i][l] = float(std::exp(-2.0 * Pi * Pi * sigma2 / (LayerScale[l] * LayerScale[l])));
        }
    }
    const float* at(float aSigma2) const
    {
        static const float Flat[LayerCount] = {};
        const int i = int(aSigma2 * PerUnit + 0.5f);
        return i < Steps ? theTable[i].data() : Flat;
    }

private:
    std::array<std::array<float, LayerCount>, Steps> theTable;
};

const Attenuation& attenuation()
{
    static const Attenuation table;
    return table;
}

void transmission(const float* aLayer, const float* anAttenuation, float aMask, float* aRgb)
{
    float nuclei = 0.0f;
    float tissue = 0.0f;
    nuclei += LayerMean[NucleiShape] + anAttenuation[NucleiShape] * (aLayer[NucleiShape] - LayerMean[NucleiShape]);
    // Grain is weighted by the nuclear amount, so chromatin texture shows mostly inside nuclei.
    nuclei += anAttenuation[NucleiGrain] * aLayer[NucleiGrain] * (0.3f + nuclei);
    tissue += LayerMean[TissueShape] + anAttenuation[TissueShape] * (aLayer[TissueShape] - LayerMean[TissueShape]);
    tissue += anAttenuation[TissueFibres] * aLayer[TissueFibres];
    // Negative amounts are clamped before the mask; where the mask is 0 both amounts are 0 and
    // transmission is exp(0) = 1, bare white glass.
    nuclei = std::max(nuclei, 0.0f) * aMask;
    tissue = std::max(tissue, 0.0f) * aMask;
    for (int c = 0; c < 3; ++c)
        aRgb[c] = std::exp(-(nuclei * Nuclear[c] + tissue * Tissue[c]));
}

quint16 toSample(float aValue)
{
    // 0 .. 1 maps to 0 .. 65535, rounded: 0.5 gives 32767.5 + 0.5, so 32768.
    return quint16(std::clamp(aValue, 0.0f, 1.0f) * 65535.0f + 0.5f);
}

constexpr float Bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
} // namespace

double VnWorldSpecimen::depthAt(double aX, double aY) const
{
    if (theConfig.kind != VnWorldSpecimenConfig::Tissue)
        return theConfig.depth;
    // Same wavelength and seed as TissueRows::depth, so this ground truth matches the depth
    // renderRows uses.
    return theConfig.depth + theConfig.depthRange * double(noiseAt(aX, aY, 800.0, mix(theConfig.seed) ^ 8));
}

QVector3D VnWorldSpecimen::transmissionAt(double aX, double aY) const
{
    VnWorldField field;
    field.originX = aX;
    field.originY = aY;
    // Focus is set to the point's own depth and the tiny step makes the footprint negligible, so
    // the sample has no blur.
    field.stepX = field.stepY = 1e-6; // a point: no footprint
    field.width = field.height = 1;
    field.z = depthAt(aX, aY);
    quint16 rgb[3];
    render(field, rgb, 3);
    return QVector3D(rgb[0] / 65535.0f, rgb[1] / 65535.0f, rgb[2] / 65535.0f);
}

void VnWorldSpecimen::render(const VnWorldField& aField, quint16* anOut, int aRowSamples) const
{
    if (aField.width <= 0 || aField.height <= 0)
        return;
    if (theConfig.kind != VnWorldSpecimenConfig::Tissue) {
        renderPattern(aField, anOut, aRowSamples);
        return;
    }
    // Rows are independent: large fields are shared among a few threads.
    VnWorldDetail::parallelRows(
        aField.height, qint64(aField.width) * aField.height, 200000,
        [&](int aFirst, int aCount) { renderRows(aField, anOut, aRowSamples, aFirst, aCount); });
}

void VnWorldSpecimen::renderRows(const VnWorldField& aField, quint16* anOut, int aRowSamples, int aFirstRow,
                                 int aRowCount) const
{
    const Attenuation& table = attenuation();
    // The pixel's footprint blurs like a box of its size: variance step^2 / 12.
    const double footprint2 = (aField.stepX * aField.stepX + aField.stepY * aField.stepY) / 24.0;
    // The /24 above averages the x and y box variances: steps of 0.5 give (0.25 + 0.25) / 24,
    // about 0.021.
    const double blurPerDepth = theConfig.defocusBlur;
    TissueRows rows;
    const double lastX = aField.originX + (aField.width - 1) * aField.stepX;
    for (int j = aFirstRow; j < aFirstRow + aRowCount; ++j) {
        const double y = aField.originY + j * aField.stepY;
        rows.start(theConfig, y, aField.originX, lastX);
        quint16* out = anOut + qsizetype(j) * aRowSamples;
        for (int i = 0; i < aField.width; ++i) {
            const double x = aField.originX + i * aField.stepX;
            float layer[LayerCount];
            float mask = 0.0f;
            rows.layers(x, layer, mask);
            const double depth = theConfig.depth + theConfig.depthRange * double(rows.depth.at(x));
            // Blur grows linearly with the distance from the point's focal plane: 2 micrometres
            // off at 0.3 per micrometre gives 0.6, variance 0.36 + 0.021, table index 6.
            const double blur = (aField.z - depth) * blurPerDepth;
            const float* attenuationNow = table.at(float(blur * blur + footprint2));
            float rgb[3];
            transmission(layer, attenuationNow, mask, rgb);
            if (aField.channels == 3) {
                out[3 * i] = toSample(rgb[0]);
                out[3 * i + 1] = toSample(rgb[1]);
                out[3 * i + 2] = toSample(rgb[2]);
            } else {
                out[i] = toSample(0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2]);
            }
        }
    }
}

void VnWorldSpecimen::renderPattern(const VnWorldField& aField, quint16* anOut, int aRowSamples) const
{
    // Test patterns ignore position, focus and blur; Solid gives the configured colour on every
    // pixel.
    const QVector3D colour = theConfig.colour;
    for (int j = 0; j < aField.height; ++j) {
        quint16* out = anOut + qsizetype(j) * aRowSamples;
        for (int i = 0; i < aField.width; ++i) {
            float rgb[3] = {colour.x(), colour.y(), colour.z()};
            if (theConfig.kind == VnWorldSpecimenConfig::Bars) {
                const double column = aField.sensorOriginX + i * aField.sensorStepX;
                // Bars follow the sensor column, not the world: with sensorWidth 1280, column 700
                // gives 700 x 8 / 1280 = 4.375, bar 4; the clamp keeps edge columns in 0 .. 7.
                const int bar = std::clamp(int(column * 8.0 / aField.sensorWidth), 0, 7);
                std::copy(Bars[bar], Bars[bar] + 3, rgb);
            }
            if (aField.channels == 3) {
                for (int c = 0; c < 3; ++c)
                    out[3 * i + c] = toSample(rgb[c]);
            } else {
                out[i] = toSample(0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2]);
            }
        }
    }
}
