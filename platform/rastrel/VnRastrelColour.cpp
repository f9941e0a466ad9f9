// CIE L*u*v* of images and single colours, the colour twist, gamma curves and the located
// extremes of a channel. The L*u*v* conversions use one set of tables for single colours and
// images alike, so an image pixel converts exactly as calcLUV and calcRGB convert its colour.
#include "VnRastrel.h"

#include "RastrelDetail.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

using rastrel::checkPair;
using rastrel::colourChannels;
using rastrel::guarded;
using rastrel::hasPixels;
using rastrel::outputOf;
using rastrel::roiMat;

namespace {

// The white point (D65) in u', v'.
constexpr double kLuvXn = 0.950456, kLuvYn = 1.0, kLuvZn = 1.088754;
constexpr double kLuvUn = 4.0 * kLuvXn / (kLuvXn + 15.0 * kLuvYn + 3.0 * kLuvZn);
constexpr double kLuvVn = 9.0 * kLuvYn / (kLuvXn + 15.0 * kLuvYn + 3.0 * kLuvZn);
// Below this Y (and its L*), lightness is linear in Y.
constexpr double kLuvYKnee = 0.008856;
constexpr double kLuvKappa = 903.3;

// The cube-root table covers Y from 0 to 1 (the largest Y of any colour), interpolated linearly.
constexpr int kLuvCbrtSteps = 1 << 16;
// Linear light to sRGB bytes, one entry per 1/65535.
constexpr int kLuvEncodeSteps = 65535;
// How near a value may come to the rounding boundary before the exact cube root decides: the
// fast path's values lie within a few parts in 10^5 of the exact ones.
constexpr double kLuvMargin = 1e-3;

struct LuvTables
{
    // X, Y, Z contributions of a red, green and blue byte: weight x linear light, the three of one
    // byte side by side.
    struct Xyz
    {
        double theX, theY, theZ;
    };
    std::array<std::array<Xyz, 256>, 3> theXyz;
    std::vector<float> theCbrt;
    // Inverse: Y of an L byte, 1 / (13 L*) (0 for black), u* and v* of a U and a V byte.
    std::array<double, 256> theYOfL, theInv13L, theUOfU, theVOfV;
    std::array<uchar, kLuvEncodeSteps + 1> theEncode;
};

const LuvTables& luvTables()
{
    static const LuvTables tables = [] {
        LuvTables t;
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            t.theXyz[0][size_t(v)] = {0.412453 * linear, 0.212671 * linear, 0.019334 * linear};
            t.theXyz[1][size_t(v)] = {0.357580 * linear, 0.715160 * linear, 0.119193 * linear};
            t.theXyz[2][size_t(v)] = {0.180423 * linear, 0.072169 * linear, 0.950227 * linear};

            const double l = v * 100.0 / 255.0;
            t.theYOfL[size_t(v)] = l > kLuvKappa * kLuvYKnee ? std::pow((l + 16.0) / 116.0, 3.0) : l / kLuvKappa;
            t.theInv13L[size_t(v)] = v == 0 ? 0.0 : 1.0 / (13.0 * l);
            t.theUOfU[size_t(v)] = v * 354.0 / 255.0 - 134.0;
            t.theVOfV[size_t(v)] = v * 262.0 / 255.0 - 140.0;
        }
        t.theCbrt.resize(kLuvCbrtSteps + 2);
        for (size_t i = 0; i < t.theCbrt.size(); ++i)
            t.theCbrt[i] = float(std::cbrt(double(i) / kLuvCbrtSteps));
        for (int i = 0; i <= kLuvEncodeSteps; ++i) {
            const double c = double(i) / kLuvEncodeSteps;
            const double encoded = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
            t.theEncode[size_t(i)] = uchar(std::clamp(int(std::floor(encoded * 255.0 + 0.5)), 0, 255));
        }
        return t;
    }();
    return tables;
}

// The cube root of aY (0 .. about 1) from the table, within a few parts in 10^7.
inline double luvCbrt(const LuvTables& aTables, double aY)
{
    const double at = std::min(aY, 1.0) * kLuvCbrtSteps;
    const int i = int(at);
    const double f = at - i;
    const double low = aTables.theCbrt[size_t(i)];
    return low + f * (double(aTables.theCbrt[size_t(i) + 1]) - low);
}

// L, U, V before rounding (each + 0.5, to be floored) of X, Y, Z with lightness L* = anL.
inline void luvScaled(double aX, double aY, double aZ, double anL, double* anOut)
{
    const double d = aX + 15.0 * aY + 3.0 * aZ;
    const double u = d > 0.0 ? 13.0 * anL * (4.0 * aX / d - kLuvUn) : 0.0;
    const double v = d > 0.0 ? 13.0 * anL * (9.0 * aY / d - kLuvVn) : 0.0;
    anOut[0] = anL * 255.0 / 100.0 + 0.5;
    anOut[1] = (u + 134.0) * 255.0 / 354.0 + 0.5;
    anOut[2] = (v + 140.0) * 255.0 / 262.0 + 0.5;
}

// The same with multiplications in place of divisions, for the fast path: within a few parts in
// 10^15 of luvScaled's values. Only for colours above the knee, whose X + 15 Y + 3 Z is above 0.
inline void luvScaledFast(double aX, double aY, double aZ, double anL, double* anOut)
{
    constexpr double scaleU = 255.0 / 354.0, scaleV = 255.0 / 262.0;
    const double inverse = 1.0 / (aX + 15.0 * aY + 3.0 * aZ);
    const double thirteenL = 13.0 * anL;
    anOut[0] = anL * 2.55 + 0.5;
    anOut[1] = thirteenL * (4.0 * aX * inverse - kLuvUn) * scaleU + (134.0 * scaleU + 0.5);
    anOut[2] = thirteenL * (9.0 * aY * inverse - kLuvVn) * scaleV + (140.0 * scaleV + 0.5);
}

// The byte of a value + 0.5: its floor, clamped. Truncation is the floor wherever it matters (a
// negative value clamps to 0 either way), and it is one instruction where floor is a call.
inline int luvFloor(double aScaled)
{
    return int(std::clamp(aScaled, -1.0, 256.0));
}

inline uchar luvByte(int aFloor)
{
    return uchar(std::clamp(aFloor, 0, 255));
}

// Whether a value lies so near a rounding boundary that an approximation could round it apart.
inline int luvNearBoundary(double aScaled, int aFloor)
{
    const double f = aScaled - double(aFloor);
    return int(f < kLuvMargin) | int(f > 1.0 - kLuvMargin);
}

// The L*u*v* bytes of one colour. With aFast the cube root comes from the seed table, and the
// exact root is taken only where a value lies so near a rounding boundary that the two could
// round apart: the bytes are the exact ones either way.
inline void luvOf(const LuvTables& aTables, int aRed, int aGreen, int aBlue, uchar* anOut, bool aFast)
{
    const LuvTables::Xyz& r = aTables.theXyz[0][size_t(aRed)];
    const LuvTables::Xyz& g = aTables.theXyz[1][size_t(aGreen)];
    const LuvTables::Xyz& b = aTables.theXyz[2][size_t(aBlue)];
    const double x = r.theX + g.theX + b.theX;
    const double y = r.theY + g.theY + b.theY;
    const double z = r.theZ + g.theZ + b.theZ;
    double scaled[3];
    if (y <= kLuvYKnee) {
        luvScaled(x, y, z, kLuvKappa * y, scaled);
    } else {
        bool exact = !aFast;
        if (aFast) {
            luvScaledFast(x, y, z, 116.0 * luvCbrt(aTables, y) - 16.0, scaled);
            // Above the knee every value lies well inside 0 .. 256, where truncation is the floor;
            // one that does not goes the exact way, which clamps.
            const int l = int(scaled[0]), u = int(scaled[1]), v = int(scaled[2]);
            exact = (luvNearBoundary(scaled[0], l) | luvNearBoundary(scaled[1], u) | luvNearBoundary(scaled[2], v) |
                     int(unsigned(l | u | v) > 255u)) != 0;
            if (!exact) {
                anOut[0] = uchar(l);
                anOut[1] = uchar(u);
                anOut[2] = uchar(v);
                return;
            }
        }
        luvScaled(x, y, z, 116.0 * std::cbrt(y) - 16.0, scaled);
    }
    anOut[0] = luvByte(luvFloor(scaled[0]));
    anOut[1] = luvByte(luvFloor(scaled[1]));
    anOut[2] = luvByte(luvFloor(scaled[2]));
}

inline uchar luvEncode(const LuvTables& aTables, double aLinear)
{
    // Minimum and maximum rather than a clamp: no branch for the many colours clipped at 0 or 1.
    const double at = std::min(std::max(aLinear, 0.0), 1.0) * kLuvEncodeSteps + 0.5;
    return aTables.theEncode[size_t(at)];
}

// The sRGB bytes of L*u*v* bytes; colours outside the sRGB gamut are clipped per channel.
inline void rgbOfLuv(const LuvTables& aTables, int anL, int aU, int aV, uchar* anOut)
{
    const double y = aTables.theYOfL[size_t(anL)];
    const double inv13L = aTables.theInv13L[size_t(anL)];
    const double up = aTables.theUOfU[size_t(aU)] * inv13L + kLuvUn;
    const double vp = aTables.theVOfV[size_t(aV)] * inv13L + kLuvVn;
    double x = 0.0, z = 0.0;
    // A v' at or below 0 has no colour; only its lightness is kept.
    if (vp > 1e-9) {
        const double q = y / (4.0 * vp);
        x = 9.0 * up * q;
        z = (12.0 - 3.0 * up - 20.0 * vp) * q;
    }
    anOut[0] = luvEncode(aTables, 3.240479 * x - 1.537150 * y - 0.498535 * z);
    anOut[1] = luvEncode(aTables, -0.969256 * x + 1.875992 * y + 0.041556 * z);
    anOut[2] = luvEncode(aTables, 0.055648 * x - 0.204043 * y + 1.057311 * z);
}

// Converts the colour channels of every pixel with aPixel(c0, c1, c2, out); a fourth channel is
// carried.
template <typename PixelWork> int luvConvert(VnImage* anImage, VnImage* aTarget, PixelWork aPixel)
{
    VnImage* output = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, output, true))
        return status;
    if (!colourChannels(anImage))
        return VnRastrel::StsChannelMismatch;
    const cv::Mat source = roiMat(*anImage);
    cv::Mat target = roiMat(*output);
    const int channels = source.channels();
    rastrel::forRows(source, [&](int aFirst, int anEnd) {
        for (int row = aFirst; row < anEnd; ++row) {
            const uchar* in = source.ptr<uchar>(row);
            uchar* out = target.ptr<uchar>(row);
            for (int x = 0; x < source.cols; ++x, in += channels, out += channels) {
                uchar result[3];
                aPixel(in[0], in[1], in[2], result);
                std::memcpy(out, result, 3);
                if (channels == 4)
                    out[3] = in[3];
            }
        }
    });
    return VnRastrel::StsOk;
}

// 256 values per channel of a gamma curve: 255 (v / 255)^(1 / gamma), rounded; gamma 1 is the
// identity itself.
bool luvGammaTable(double aGamma, uchar* aTable, int aStride)
{
    if (!std::isfinite(aGamma) || aGamma <= 0.0)
        return false;
    for (int v = 0; v < 256; ++v) {
        const double curve = aGamma == 1.0 ? v : 255.0 * std::pow(v / 255.0, 1.0 / aGamma);
        aTable[v * aStride] = uchar(std::clamp(int(std::floor(curve + 0.5)), 0, 255));
    }
    return true;
}

} // namespace

int VnRastrel::calcLUV(int aRed, int aGreen, int aBlue, uchar& anL, uchar& aU, uchar& aV) const
{
    if (aRed < 0 || aRed > 255 || aGreen < 0 || aGreen > 255 || aBlue < 0 || aBlue > 255)
        return failed(StsBadArgument, "calcLUV()");
    uchar luv[3];
    luvOf(luvTables(), aRed, aGreen, aBlue, luv, false);
    anL = luv[0];
    aU = luv[1];
    aV = luv[2];
    return StsOk;
}

int VnRastrel::calcRGB(int anL, int aU, int aV, uchar& aRed, uchar& aGreen, uchar& aBlue) const
{
    if (anL < 0 || anL > 255 || aU < 0 || aU > 255 || aV < 0 || aV > 255)
        return failed(StsBadArgument, "calcRGB()");
    uchar rgb[3];
    rgbOfLuv(luvTables(), anL, aU, aV, rgb);
    aRed = rgb[0];
    aGreen = rgb[1];
    aBlue = rgb[2];
    return StsOk;
}

int VnRastrel::RGBtoLUV(VnImage* anImage, VnImage* aTarget) const
{
    const LuvTables& tables = luvTables();
    return failed(luvConvert(anImage, aTarget,
                             [&tables](int aRed, int aGreen, int aBlue, uchar* anOut) {
                                 luvOf(tables, aRed, aGreen, aBlue, anOut, true);
                             }),
                  "RGBtoLUV()");
}

int VnRastrel::LUVtoRGB(VnImage* anImage, VnImage* aTarget) const
{
    const LuvTables& tables = luvTables();
    return failed(
        luvConvert(anImage, aTarget,
                   [&tables](int anL, int aU, int aV, uchar* anOut) { rgbOfLuv(tables, anL, aU, aV, anOut); }),
        "LUVtoRGB()");
}

int VnRastrel::colorTwist(VnImage* anImage, const float aTwist[3][4], VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "colorTwist()");
    if (!aTwist)
        return failed(StsBadArgument, "colorTwist()");
    if (!colourChannels(anImage))
        return failed(StsChannelMismatch, "colorTwist()");
    const int channels = anImage->getChannelNum();
    return failed(guarded([&] {
                      // A fourth channel passes through the matrix's identity row.
                      cv::Mat twist = cv::Mat::zeros(channels, channels + 1, CV_32F);
                      for (int r = 0; r < 3; ++r) {
                          for (int c = 0; c < 3; ++c)
                              twist.at<float>(r, c) = aTwist[r][c];
                          twist.at<float>(r, channels) = aTwist[r][3];
                      }
                      if (channels == 4)
                          twist.at<float>(3, 3) = 1.0f;
                      cv::Mat out = roiMat(*target);
                      const uchar* before = out.data;
                      cv::transform(roiMat(*anImage), out, twist);
                      return out.data == before ? int(StsOk) : int(StsFailure);
                  }),
                  "colorTwist()");
}

int VnRastrel::lut(VnImage* anImage, double aGamma, VnImage* aTarget) const
{
    const double gammas[3] = {aGamma, aGamma, aGamma};
    return lut3(anImage, gammas, aTarget);
}

int VnRastrel::lut3(VnImage* anImage, const double* aGammas, VnImage* aTarget) const
{
    VnImage* target = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, target, true))
        return failed(status, "lut()");
    if (!aGammas)
        return failed(StsBadArgument, "lut()");
    const int channels = anImage->getChannelNum();
    return failed(guarded([&] {
                      cv::Mat table(1, 256, CV_8UC(channels));
                      uchar* entries = table.ptr<uchar>(0);
                      for (int c = 0; c < channels; ++c) {
                          // A fourth channel (alpha) keeps its values.
                          if (!luvGammaTable(c < 3 ? aGammas[c] : 1.0, entries + c, channels))
                              return int(StsBadArgument);
                      }
                      cv::Mat out = roiMat(*target);
                      const uchar* before = out.data;
                      cv::LUT(roiMat(*anImage), table, out);
                      return out.data == before ? int(StsOk) : int(StsFailure);
                  }),
                  "lut()");
}

int VnRastrel::findMinMax(const VnImage* anImage, int aChannel, int& aMin, int& aMax, QPoint& aMinPos,
                          QPoint& aMaxPos) const
{
    if (!hasPixels(anImage))
        return failed(StsNullImage, "findMinMax()");
    if (aChannel < 0 || aChannel >= anImage->getChannelNum())
        return failed(StsBadArgument, "findMinMax()");
    const cv::Mat pixels = roiMat(*anImage);
    const int channels = pixels.channels();
    int low = 256, high = -1;
    for (int y = 0; y < pixels.rows; ++y) {
        const uchar* value = pixels.ptr<uchar>(y) + aChannel;
        for (int x = 0; x < pixels.cols; ++x, value += channels) {
            // The first pixel in row order wins among equals.
            if (*value < low) {
                low = *value;
                aMinPos = QPoint(x, y);
            }
            if (*value > high) {
                high = *value;
                aMaxPos = QPoint(x, y);
            }
        }
    }
    aMin = low;
    aMax = high;
    return StsOk;
}
