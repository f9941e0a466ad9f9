/*
 * Converts rows of samples between 16-bit, 8-bit and float planes, and between linear RGB and
 * L*u*v* packed three samples to a pixel. Each public method first checks its pointers and byte
 * steps with fits, returns false when they fail, and then walks the rows through row, since steps
 * are counted in bytes and may be larger than the row's values. No state is shared between calls
 * except the table of Y for 8-bit L*, built on first use.
 */
#include "VnPrimitives.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>

namespace {
// The white point's u' and v', subtracted in rgbToLuv and added back in luvToRgb.
constexpr double UnWhite = 0.19784;
constexpr double VnWhite = 0.46834;
// L*, u* and v* ranges spread over the sample range.
constexpr double LRange = 100.0;
// A value of Min maps to sample 0 and Min + Range to full scale; for example u* = 43 is (43 + 134)
// / 354 = 0.5, which becomes 32768 in 16 bits.
constexpr double UMin = -134.0;
constexpr double URange = 354.0;
constexpr double VMin = -140.0;
constexpr double VRange = 262.0;

// Source and target share aValues and aHeight; only null pointers, empty sizes and steps too short
// for a row of aValues values of the given bytes are refused.
bool fits(const void* aSource, int aSourceStep, int aSourceBytes, const void* aTarget, int aTargetStep,
          int aTargetBytes, int aValues, int aHeight)
{
    return aSource && aTarget && aValues > 0 && aHeight > 0 && aSourceStep >= aValues * aSourceBytes &&
           aTargetStep >= aValues * aTargetBytes;
}

// The offset is taken in std::ptrdiff_t, so aY * aStep is not computed in int.
template <typename T> T* row(T* aData, int aStep, int aY)
{
    using Byte = std::conditional_t<std::is_const_v<T>, const char, char>;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(aData) + std::ptrdiff_t(aY) * aStep);
}

// Rounds half away from zero (as lround) and clamps to 0 .. aMax. Every sample of a frame passes
// here, so the rounding is done inline: for 0 <= v < 2^52, v - trunc(v) is exact.
template <typename T> T saturate(double aValue, double aMax)
{
    // Catches NaN as well as zero and negative values, which all give 0.
    if (!(aValue > 0.0))
        return T(0);
    if (aValue >= aMax)
        return T(aMax);
    // For example 2.5 truncates to 2, and the remainder 0.5 raises it to 3.
    long rounded = long(aValue);
    if (aValue - double(rounded) >= 0.5)
        ++rounded;
    return T(std::min(rounded, long(aMax)));
}

// One pixel of linear RGB (0 .. 1) as L*, u*, v*.
void rgbToLuv(double aRed, double aGreen, double aBlue, double& anL, double& aU, double& aV)
{
    const double x = 0.412453 * aRed + 0.357580 * aGreen + 0.180423 * aBlue;
    const double y = 0.212671 * aRed + 0.715160 * aGreen + 0.072169 * aBlue;
    const double z = 0.019334 * aRed + 0.119193 * aGreen + 0.950227 * aBlue;
    // Below the knee Y = 0.008856 the linear segment replaces the cube root.
    anL = y > 0.008856 ? 116.0 * std::cbrt(y) - 16.0 : 903.3 * y;
    const double denominator = x + 15.0 * y + 3.0 * z;
    // With inputs in 0 .. 1 this sum is only zero for black; the guard keeps the divisions below
    // from dividing by zero.
    if (denominator <= 0.0) {
        aU = aV = 0.0;
        return;
    }
    aU = 13.0 * anL * (4.0 * x / denominator - UnWhite);
    aV = 13.0 * anL * (9.0 * y / denominator - VnWhite);
}

double lightnessToY(double anL)
{
    // The inverse of L*: the knee at L* = 8 matches the one at Y = 0.008856.
    return anL > 8.0 ? std::pow((anL + 16.0) / 116.0, 3.0) : anL / 903.3;
}

// Y of each 8-bit L* sample, worked out once: the power is the dearest step of a frame.
const double* yOf8BitLightness()
{
    // A function-local static is initialised once, on the first call.
    static const auto table = [] {
        std::array<double, 256> values{};
        for (int l = 0; l < 256; ++l)
            values[size_t(l)] = lightnessToY(l * LRange / 255.0);
        return values;
    }();
    return table.data();
}

// One pixel of L*, u*, v* as linear RGB; aY is L*'s luminance (lightnessToY).
void luvToRgb(double anL, double aU, double aV, double aY, double& aRed, double& aGreen, double& aBlue)
{
    // Black, which also keeps the division by 13 L* below from dividing by zero.
    if (anL <= 0.0) {
        aRed = aGreen = aBlue = 0.0;
        return;
    }
    const double y = aY;
    const double u = aU / (13.0 * anL) + UnWhite;
    const double v = aV / (13.0 * anL) + VnWhite;
    const double x = v != 0.0 ? y * 9.0 * u / (4.0 * v) : 0.0;
    const double z = v != 0.0 ? y * (12.0 - 3.0 * u - 20.0 * v) / (4.0 * v) : 0.0;
    aRed = 3.240479 * x - 1.537150 * y - 0.498535 * z;
    aGreen = -0.969256 * x + 1.875992 * y + 0.041556 * z;
    aBlue = 0.055648 * x - 0.204043 * y + 1.057311 * z;
}
} // namespace

bool VnPrimitives::shiftLeft16u(quint16* aData, int aStep, int aValues, int aHeight, int aShift)
{
    if (!fits(aData, aStep, 2, aData, aStep, 2, aValues, aHeight) || aShift < 0 || aShift > 16)
        return false;
    // A shift of 16 is accepted and clears every sample, since only the low 16 bits of the shifted
    // value are kept; 0x0FFF shifted by 4 gives 0xFFF0.
    if (aShift == 0)
        return true;
    for (int y = 0; y < aHeight; ++y) {
        quint16* samples = row(aData, aStep, y);
        for (int i = 0; i < aValues; ++i)
            samples[i] = quint16(unsigned(samples[i]) << aShift);
    }
    return true;
}

bool VnPrimitives::scale16uTo8u(const quint16* aSource, int aSourceStep, uchar* aTarget, int aTargetStep, int aValues,
                                int aHeight)
{
    if (!fits(aSource, aSourceStep, 2, aTarget, aTargetStep, 1, aValues, aHeight))
        return false;
    // The largest product, 65535 x 255 + 32767, fits in unsigned; 65535 gives 255 and 128 gives 0.
    for (int y = 0; y < aHeight; ++y) {
        const quint16* source = row(aSource, aSourceStep, y);
        uchar* target = row(aTarget, aTargetStep, y);
        // 65535 is odd, so v x 255 / 65535 never ends in exactly one half.
        for (int i = 0; i < aValues; ++i)
            target[i] = uchar((unsigned(source[i]) * 255u + 32767u) / 65535u);
    }
    return true;
}

bool VnPrimitives::convert16uTo32f(const quint16* aSource, int aSourceStep, float* aTarget, int aTargetStep,
                                   int aValues, int aHeight)
{
    if (!fits(aSource, aSourceStep, 2, aTarget, aTargetStep, 4, aValues, aHeight))
        return false;
    for (int y = 0; y < aHeight; ++y) {
        const quint16* source = row(aSource, aSourceStep, y);
        float* target = row(aTarget, aTargetStep, y);
        for (int i = 0; i < aValues; ++i)
            target[i] = float(source[i]);
    }
    return true;
}

bool VnPrimitives::toneMapMean32fTo8u(const float* aSource, int aSourceStep, uchar* aTarget, int aTargetStep,
                                      int aValues, int aHeight)
{
    if (!fits(aSource, aSourceStep, 4, aTarget, aTargetStep, 1, aValues, aHeight))
        return false;
    double sum = 0.0;
    for (int y = 0; y < aHeight; ++y) {
        const float* source = row(aSource, aSourceStep, y);
        for (int i = 0; i < aValues; ++i)
            sum += double(source[i]);
    }
    // The factor maps twice the mean to 255, so a sample equal to the mean becomes floor(127.5 +
    // 0.5) = 128; a mean of zero or less makes every target 0.
    const double mean = sum / (double(aValues) * double(aHeight));
    const double factor = mean > 0.0 ? 255.0 / (2.0 * mean) : 0.0;
    for (int y = 0; y < aHeight; ++y) {
        const float* source = row(aSource, aSourceStep, y);
        uchar* target = row(aTarget, aTargetStep, y);
        for (int i = 0; i < aValues; ++i) {
            const double value = std::floor(double(source[i]) * factor + 0.5);
            target[i] = uchar(std::clamp(value, 0.0, 255.0));
        }
    }
    return true;
}

bool VnPrimitives::rgb16uToLuv16u(const quint16* aSource, int aSourceStep, quint16* aTarget, int aTargetStep,
                                  int aPixels, int aHeight)
{
    // Six bytes per pixel: three 16-bit samples each way.
    if (!fits(aSource, aSourceStep, 6, aTarget, aTargetStep, 6, aPixels, aHeight))
        return false;
    for (int y = 0; y < aHeight; ++y) {
        const quint16* source = row(aSource, aSourceStep, y);
        quint16* target = row(aTarget, aTargetStep, y);
        for (int i = 0; i < aPixels; ++i) {
            double l, u, v;
            rgbToLuv(source[3 * i] / 65535.0, source[3 * i + 1] / 65535.0, source[3 * i + 2] / 65535.0, l, u, v);
            target[3 * i] = saturate<quint16>(l * 65535.0 / LRange, 65535.0);
            target[3 * i + 1] = saturate<quint16>((u - UMin) * 65535.0 / URange, 65535.0);
            target[3 * i + 2] = saturate<quint16>((v - VMin) * 65535.0 / VRange, 65535.0);
        }
    }
    return true;
}

bool VnPrimitives::luv8uToRgb8u(const uchar* aSource, int aSourceStep, uchar* aTarget, int aTargetStep, int aPixels,
                                int aHeight)
{
    if (!fits(aSource, aSourceStep, 3, aTarget, aTargetStep, 3, aPixels, aHeight))
        return false;
    // Indexed directly by the 8-bit L* sample, avoiding a power per pixel.
    const double* yOfL = yOf8BitLightness();
    for (int y = 0; y < aHeight; ++y) {
        const uchar* source = row(aSource, aSourceStep, y);
        uchar* target = row(aTarget, aTargetStep, y);
        for (int i = 0; i < aPixels; ++i) {
            double red, green, blue;
            luvToRgb(source[3 * i] * LRange / 255.0, source[3 * i + 1] * URange / 255.0 + UMin,
                     source[3 * i + 2] * VRange / 255.0 + VMin, yOfL[source[3 * i]], red, green, blue);
            // Colours outside the RGB range come out below 0 or above 1 and are clamped by
            // saturate.
            target[3 * i] = saturate<uchar>(red * 255.0, 255.0);
            target[3 * i + 1] = saturate<uchar>(green * 255.0, 255.0);
            target[3 * i + 2] = saturate<uchar>(blue * 255.0, 255.0);
        }
    }
    return true;
}
