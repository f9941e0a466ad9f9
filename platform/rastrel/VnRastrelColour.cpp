// CIE L*u*v* of images and single colours, the colour twist, gamma curves and the located extremes
// of a channel. An image pixel converts exactly as calcLUV and calcRGB convert its colour: back to
// sRGB both run the same double-precision arithmetic, and to L*u*v* an image's fast
// single-precision path hands every colour it cannot vouch for to calcLUV's arithmetic.
#include "VnRastrel.h"

#include "RastrelDetail.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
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

// Linear light to sRGB bytes, one entry per 1/65535.
constexpr int kLuvEncodeSteps = 65535;
// How near a value may come to a rounding boundary before the exact arithmetic decides: the image
// fast path's single-precision values lie within 2 x 10^-4 of the exact ones (0 .. 256) for every
// colour.
constexpr float kLuvMargin = 1e-3f;
// Pixels converted together: a block's values fit in the first-level cache, and its arithmetic is a
// plain loop over arrays that the compiler turns into vector code.
constexpr int kLuvBlock = 128;

struct LuvTables
{
    // X, Y, Z contributions of a red, green and blue byte: weight x linear light, the three of one
    // byte side by side.
    struct Xyz
    {
        double theX, theY, theZ;
    };
    std::array<std::array<Xyz, 256>, 3> theXyz;
    // The same contributions in single precision, one array per component, for the image fast path:
    // a block's sums then load plainly and the arithmetic on them runs four pixels at once.
    std::array<std::array<float, 256>, 3> theXf, theYf, theZf;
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
            for (size_t c = 0; c < 3; ++c) {
                t.theXf[c][size_t(v)] = float(t.theXyz[c][size_t(v)].theX);
                t.theYf[c][size_t(v)] = float(t.theXyz[c][size_t(v)].theY);
                t.theZf[c][size_t(v)] = float(t.theXyz[c][size_t(v)].theZ);
            }

            const double l = v * 100.0 / 255.0;
            t.theYOfL[size_t(v)] = l > kLuvKappa * kLuvYKnee ? std::pow((l + 16.0) / 116.0, 3.0) : l / kLuvKappa;
            t.theInv13L[size_t(v)] = v == 0 ? 0.0 : 1.0 / (13.0 * l);
            t.theUOfU[size_t(v)] = v * 354.0 / 255.0 - 134.0;
            t.theVOfV[size_t(v)] = v * 262.0 / 255.0 - 140.0;
        }
        for (int i = 0; i <= kLuvEncodeSteps; ++i) {
            const double c = double(i) / kLuvEncodeSteps;
            const double encoded = c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
            t.theEncode[size_t(i)] = uchar(std::clamp(int(std::floor(encoded * 255.0 + 0.5)), 0, 255));
        }
        return t;
    }();
    return tables;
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

// The L*u*v* bytes of one colour, in double precision throughout: the bytes every conversion gives.
inline void luvOf(const LuvTables& aTables, int aRed, int aGreen, int aBlue, uchar* anOut)
{
    const LuvTables::Xyz& r = aTables.theXyz[0][size_t(aRed)];
    const LuvTables::Xyz& g = aTables.theXyz[1][size_t(aGreen)];
    const LuvTables::Xyz& b = aTables.theXyz[2][size_t(aBlue)];
    const double x = r.theX + g.theX + b.theX;
    const double y = r.theY + g.theY + b.theY;
    const double z = r.theZ + g.theZ + b.theZ;
    double scaled[3];
    luvScaled(x, y, z, y <= kLuvYKnee ? kLuvKappa * y : 116.0 * std::cbrt(y) - 16.0, scaled);
    anOut[0] = luvByte(luvFloor(scaled[0]));
    anOut[1] = luvByte(luvFloor(scaled[1]));
    anOut[2] = luvByte(luvFloor(scaled[2]));
}

// Whether a single-precision value + 0.5 lies so near a rounding boundary (or outside 0 .. 256)
// that the exact value could round to another byte than aFloor.
inline int luvDoubtful(float aScaled, int aFloor)
{
    const float f = aScaled - float(aFloor);
    return int(f < kLuvMargin) | int(f > 1.0f - kLuvMargin) | int(unsigned(aFloor) > 255u);
}

// The cube root of aY (0 .. 1) in single precision: a guess from the exponent's bits, then two
// Halley steps, each tripling the correct digits (3 % -> 10^-5 -> rounding error). No table and no
// call, so the loop around it stays vector code.
inline float luvCbrtFloat(float aY)
{
    float c = std::bit_cast<float>(std::bit_cast<std::uint32_t>(aY) / 3u + 709921077u);
    for (int step = 0; step < 2; ++step) {
        const float c3 = c * c * c;
        c *= (c3 + 2.0f * aY) / (2.0f * c3 + aY);
    }
    return c;
}

// The fast path of a block of colours given as X, Y, Z sums: L, U, V bytes as the single-precision
// arithmetic rounds them, and a flag for each colour whose bytes that arithmetic cannot vouch for
// (near a rounding boundary or the knee, outside the byte range, or black).
void luvBlockFast(const float* aX, const float* aY, const float* aZ, int aCount, int* anL, int* aU, int* aV,
                  int* aDoubtful)
{
    constexpr float knee = float(kLuvYKnee), kappa = float(kLuvKappa);
    constexpr float un = float(kLuvUn), vn = float(kLuvVn);
    constexpr float scaleU = float(255.0 / 354.0), scaleV = float(255.0 / 262.0);
    constexpr float offsetU = float(134.0 * 255.0 / 354.0 + 0.5), offsetV = float(140.0 * 255.0 / 262.0 + 0.5);
    for (int i = 0; i < aCount; ++i) {
        const float x = aX[i], y = aY[i], z = aZ[i];
        // Both branches are worked out and one chosen: a branch would keep the loop scalar.
        const float above = 116.0f * luvCbrtFloat(y) - 16.0f;
        const float l = y > knee ? above : kappa * y;
        const float d = x + 15.0f * y + 3.0f * z;
        const float inverse = 1.0f / (d > 0.0f ? d : 1.0f);
        const float thirteenL = 13.0f * l;
        const float scaledL = l * 2.55f + 0.5f;
        const float scaledU = thirteenL * (4.0f * x * inverse - un) * scaleU + offsetU;
        const float scaledV = thirteenL * (9.0f * y * inverse - vn) * scaleV + offsetV;
        // Truncation is the floor for the values that pass; the others are doubtful anyway.
        anL[i] = int(scaledL);
        aU[i] = int(scaledU);
        aV[i] = int(scaledV);
        aDoubtful[i] = luvDoubtful(scaledL, anL[i]) | luvDoubtful(scaledU, aU[i]) | luvDoubtful(scaledV, aV[i]) |
                       int(!(d > 0.0f)) | int(std::fabs(y - knee) < 2e-6f);
    }
}

// The exact L*u*v* bytes of a block of at most kLuvBlock pixels: the fast path for all, luvOf for
// the few it cannot vouch for.
void luvBlock(const LuvTables& aTables, const uchar* anIn, int aCount, int aChannels, int* anL, int* aU, int* aV)
{
    alignas(32) float xs[kLuvBlock], ys[kLuvBlock], zs[kLuvBlock];
    alignas(32) int doubtful[kLuvBlock];
    for (int i = 0; i < aCount; ++i) {
        const uchar* p = anIn + std::ptrdiff_t(i) * aChannels;
        xs[i] = aTables.theXf[0][p[0]] + aTables.theXf[1][p[1]] + aTables.theXf[2][p[2]];
        ys[i] = aTables.theYf[0][p[0]] + aTables.theYf[1][p[1]] + aTables.theYf[2][p[2]];
        zs[i] = aTables.theZf[0][p[0]] + aTables.theZf[1][p[1]] + aTables.theZf[2][p[2]];
    }
    luvBlockFast(xs, ys, zs, aCount, anL, aU, aV, doubtful);
    for (int i = 0; i < aCount; ++i) {
        if (doubtful[i]) {
            const uchar* p = anIn + std::ptrdiff_t(i) * aChannels;
            uchar luv[3];
            luvOf(aTables, p[0], p[1], p[2], luv);
            anL[i] = luv[0];
            aU[i] = luv[1];
            aV[i] = luv[2];
        }
    }
}

// The places in the encoding table of the sRGB bytes of an L*u*v* colour, given by its Y,
// 1 / (13 L*) and u*, v*; colours outside the sRGB gamut are clipped per channel. Single colours and
// blocks of an image go through this very arithmetic, so both give the same bytes.
inline void rgbPlacesOf(double aY, double anInv13L, double aUStar, double aVStar, int* aPlaces)
{
    const double up = aUStar * anInv13L + kLuvUn;
    const double vp = aVStar * anInv13L + kLuvVn;
    // A v' at or below 0 has no colour; only its lightness is kept. Both values are worked out and
    // one chosen: a branch would keep a block's loop scalar.
    const bool coloured = vp > 1e-9;
    const double q = aY / (4.0 * (coloured ? vp : 1.0));
    const double colouredX = 9.0 * up * q;
    const double colouredZ = (12.0 - 3.0 * up - 20.0 * vp) * q;
    const double x = coloured ? colouredX : 0.0;
    const double z = coloured ? colouredZ : 0.0;
    const double linear[3] = {3.240479 * x - 1.537150 * aY - 0.498535 * z, -0.969256 * x + 1.875992 * aY + 0.041556 * z,
                              0.055648 * x - 0.204043 * aY + 1.057311 * z};
    // Minimum and maximum rather than a clamp: no branch for the many colours clipped at 0 or 1.
    for (int c = 0; c < 3; ++c)
        aPlaces[c] = int(std::min(std::max(linear[c], 0.0), 1.0) * kLuvEncodeSteps + 0.5);
}

// The sRGB bytes of L*u*v* bytes.
inline void rgbOfLuv(const LuvTables& aTables, int anL, int aU, int aV, uchar* anOut)
{
    int places[3];
    rgbPlacesOf(aTables.theYOfL[size_t(anL)], aTables.theInv13L[size_t(anL)], aTables.theUOfU[size_t(aU)],
                aTables.theVOfV[size_t(aV)], places);
    for (int c = 0; c < 3; ++c)
        anOut[c] = aTables.theEncode[size_t(places[c])];
}

// The sRGB bytes of a block of at most kLuvBlock L*u*v* colours into channels 0 .. 2 of anOut. The
// table values are gathered first, so that the arithmetic runs over plain arrays.
void rgbBlock(const LuvTables& aTables, const int* anL, const int* aU, const int* aV, int aCount, uchar* anOut,
              int aChannels)
{
    alignas(32) double ys[kLuvBlock], inverses[kLuvBlock], us[kLuvBlock], vs[kLuvBlock];
    alignas(32) int places[3][kLuvBlock];
    for (int i = 0; i < aCount; ++i) {
        ys[i] = aTables.theYOfL[size_t(anL[i])];
        inverses[i] = aTables.theInv13L[size_t(anL[i])];
        us[i] = aTables.theUOfU[size_t(aU[i])];
        vs[i] = aTables.theVOfV[size_t(aV[i])];
    }
    for (int i = 0; i < aCount; ++i) {
        int at[3];
        rgbPlacesOf(ys[i], inverses[i], us[i], vs[i], at);
        places[0][i] = at[0];
        places[1][i] = at[1];
        places[2][i] = at[2];
    }
    for (int i = 0; i < aCount; ++i, anOut += aChannels) {
        anOut[0] = aTables.theEncode[size_t(places[0][i])];
        anOut[1] = aTables.theEncode[size_t(places[1][i])];
        anOut[2] = aTables.theEncode[size_t(places[2][i])];
    }
}

// Runs aBlock(in, out, pixels, L, u, v) over the blocks of a row of aCount pixels, with room for
// the block's L*u*v* values, then carries a fourth channel. Each block reads all its pixels before
// it writes any, so anIn and anOut may be the same pixels.
template <typename BlockWork>
void luvBlocks(const uchar* anIn, uchar* anOut, int aCount, int aChannels, BlockWork aBlock)
{
    alignas(32) int ls[kLuvBlock], us[kLuvBlock], vs[kLuvBlock];
    for (int start = 0; start < aCount; start += kLuvBlock) {
        const int count = std::min(kLuvBlock, aCount - start);
        const uchar* in = anIn + std::ptrdiff_t(start) * aChannels;
        uchar* out = anOut + std::ptrdiff_t(start) * aChannels;
        aBlock(in, out, count, ls, us, vs);
        if (aChannels == 4 && in != out) {
            for (int i = 0; i < count; ++i)
                out[4 * i + 3] = in[4 * i + 3];
        }
    }
}

// Converts the colour channels of every pixel, a row of blocks at a time, with
// aBlock(tables, in, out, pixels, channels, L, u, v); a fourth channel is carried.
template <typename BlockWork> int luvConvert(VnImage* anImage, VnImage* aTarget, BlockWork aBlock)
{
    VnImage* output = outputOf(anImage, aTarget);
    if (const int status = checkPair(anImage, output, true))
        return status;
    if (!colourChannels(anImage))
        return VnRastrel::StsChannelMismatch;
    const LuvTables& tables = luvTables();
    const cv::Mat source = roiMat(*anImage);
    cv::Mat target = roiMat(*output);
    const int channels = source.channels();
    rastrel::forRows(source, [&](int aFirst, int anEnd) {
        for (int row = aFirst; row < anEnd; ++row) {
            luvBlocks(source.ptr<uchar>(row), target.ptr<uchar>(row), source.cols, channels,
                      [&](const uchar* anIn, uchar* anOut, int aCount, int* anL, int* aU, int* aV) {
                          aBlock(tables, anIn, anOut, aCount, channels, anL, aU, aV);
                      });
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
    luvOf(luvTables(), aRed, aGreen, aBlue, luv);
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
    const auto toLuv = [](const LuvTables& aTables, const uchar* anIn, uchar* anOut, int aCount, int aChannels,
                          int* anL, int* aU, int* aV) {
        luvBlock(aTables, anIn, aCount, aChannels, anL, aU, aV);
        for (int i = 0; i < aCount; ++i, anOut += aChannels) {
            anOut[0] = uchar(anL[i]);
            anOut[1] = uchar(aU[i]);
            anOut[2] = uchar(aV[i]);
        }
    };
    return failed(luvConvert(anImage, aTarget, toLuv), "RGBtoLUV()");
}

int VnRastrel::LUVtoRGB(VnImage* anImage, VnImage* aTarget) const
{
    const auto toRgb = [](const LuvTables& aTables, const uchar* anIn, uchar* anOut, int aCount, int aChannels,
                          int* anL, int* aU, int* aV) {
        for (int i = 0; i < aCount; ++i, anIn += aChannels) {
            anL[i] = anIn[0];
            aU[i] = anIn[1];
            aV[i] = anIn[2];
        }
        rgbBlock(aTables, anL, aU, aV, aCount, anOut, aChannels);
    };
    return failed(luvConvert(anImage, aTarget, toRgb), "LUVtoRGB()");
}

int VnRastrel::shiftLUV(VnImage* anImage, int aU, int aV, VnImage* aTarget) const
{
    // A shift beyond the byte range saturates every value alike.
    const int shiftU = std::clamp(aU, -255, 255), shiftV = std::clamp(aV, -255, 255);
    const auto shifted = [shiftU, shiftV](const LuvTables& aTables, const uchar* anIn, uchar* anOut, int aCount,
                                          int aChannels, int* anL, int* aU, int* aV) {
        luvBlock(aTables, anIn, aCount, aChannels, anL, aU, aV);
        for (int i = 0; i < aCount; ++i) {
            aU[i] = std::clamp(aU[i] + shiftU, 0, 255);
            aV[i] = std::clamp(aV[i] + shiftV, 0, 255);
        }
        rgbBlock(aTables, anL, aU, aV, aCount, anOut, aChannels);
    };
    return failed(luvConvert(anImage, aTarget, shifted), "shiftLUV()");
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
