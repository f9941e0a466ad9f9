#include "SfEdfComposer.h"

#include "VnImage.h"
#include "VnRastrel.h"

#include <QMutexLocker>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The template widths tried around the nominal one: about 1 % either way.
constexpr float kEdfWidthBelow = 0.99f;
constexpr float kEdfWidthAbove = 1.01f;

cv::Mat edfMat(const VnImage& anImage)
{
    return cv::Mat(anImage.getHeight(), anImage.getWidth(), CV_8UC(anImage.getChannelNum()),
                   const_cast<uchar*>(anImage.getData()), size_t(anImage.getStep()));
}

// The grey copy of anImage's top-left aWidth x aHeight region, the channels weighted in stored
// order; false when the picture is not of three channels or smaller than the region.
bool edfGrey(const VnImage& anImage, int aWidth, int aHeight, VnImage& aGrey)
{
    if (anImage.isNull() || anImage.getChannelNum() != 3 || anImage.getWidth() < aWidth ||
        anImage.getHeight() < aHeight || aWidth < 1 || aHeight < 1)
        return false;
    if (!aGrey.setImage(aWidth, aHeight, 1, nullptr, 4))
        return false;
    const cv::Mat source = edfMat(anImage)(cv::Rect(0, 0, aWidth, aHeight));
    cv::Mat grey = edfMat(aGrey);
    cv::cvtColor(source, grey, cv::COLOR_RGB2GRAY);
    return grey.data == aGrey.getData();
}

// The lightness byte of a relative luminance Y (0 .. 1) as the L*u*v* conversion of the image
// library rounds it: L* = 116 Y^(1/3) - 16 above the knee, 903.3 Y below, scaled to 255.
int edfLightnessOf(double aY)
{
    constexpr double knee = 0.008856, kappa = 903.3;
    const double l = aY <= knee ? kappa * aY : 116.0 * std::cbrt(aY) - 16.0;
    return std::clamp(int(std::clamp(l * 255.0 / 100.0 + 0.5, -1.0, 256.0)), 0, 255);
}

// Y of each byte of channels 0, 1 and 2 (red, green, blue: sRGB made linear, times its weight), as
// the library sums them; and the lightness of every Y in bins of 1 / kEdfBins where one byte covers
// the whole bin. Only Y near a step between two bytes (a few in a thousand) takes the cube root.
constexpr int kEdfBins = 1 << 16;
constexpr uint16_t kEdfStep = 0xFFFF;

struct EdfLightnessTables
{
    double y[3][256];
    std::vector<uint16_t> bins;
};

const EdfLightnessTables& edfLightnessTables()
{
    static const EdfLightnessTables tables = [] {
        EdfLightnessTables t;
        constexpr double weights[3] = {0.212671, 0.715160, 0.072169};
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
            for (int channel = 0; channel < 3; ++channel)
                t.y[channel][v] = weights[channel] * linear;
        }
        t.bins.resize(kEdfBins);
        int low = edfLightnessOf(0.0);
        for (int i = 0; i < kEdfBins; ++i) {
            const int high = edfLightnessOf(double(i + 1) / kEdfBins);
            t.bins[size_t(i)] = low == high ? uint16_t(low) : kEdfStep;
            low = high;
        }
        return t;
    }();
    return tables;
}

inline uchar edfDiv255(unsigned aValue)
{
    aValue += 128;
    return uchar((aValue + (aValue >> 8)) >> 8);
}

} // namespace

SfEdfComposer::SfEdfComposer() = default;

SfEdfComposer::~SfEdfComposer()
{
    clear();
}

void SfEdfComposer::setParameters(int aWindow, int aSmoothness)
{
    theWindow = std::clamp(aWindow, 1, kMaxWindow);
    theSmoothness = std::clamp(aSmoothness, 0, (VnRastrel::kMaxWindow - 1) / 2);
}

bool SfEdfComposer::imageRestoration(const VnImage* anImage, bool aFirst)
{
    if (!anImage)
        return false;
    if (aFirst) {
        thePreviousImage = nullptr;
        theTransforms.clear();
    }
    if (thePreviousImage)
        findTransform(thePreviousImage, anImage);
    thePreviousImage = anImage;
    return true;
}

void SfEdfComposer::findTransform(const VnImage* aPrevious, const VnImage* aCurrent)
{
    // Failures are dropped: a pair that cannot be aligned counts as not displaced.
    if (!aPrevious || !aCurrent)
        return;
    const int w4 = aPrevious->getWidth() / 4 * 4;
    const int h4 = aPrevious->getHeight() / 4 * 4;
    VnImage previousGrey, currentGrey;
    if (!edfGrey(*aPrevious, w4, h4, previousGrey) || !edfGrey(*aCurrent, w4, h4, currentGrey))
        return;
    VnRastrel* lib = VnRastrel::getInstance();
    const int halfW = w4 / 2, halfH = h4 / 2;
    VnImage pattern(halfW, halfH, 1, nullptr, 4);
    previousGrey.setInnerRoi(w4 / 4, h4 / 4, halfW, halfH);
    if (lib->copy(&previousGrey, &pattern) != VnRastrel::StsOk)
        return;

    float best = 0.0f;
    Transform entry;
    const int widthMin = int(double(halfW) * double(kEdfWidthBelow));
    const int widthMax = int(double(halfW) * double(kEdfWidthAbove));
    VnImage candidate;
    for (int width = widthMin; width <= widthMax; ++width) {
        if (breakSet())
            return;
        const float s = float(width) / float(halfW);
        const int cw = int(float(halfW) * s), ch = int(float(halfH) * s);
        if (cw < 1 || ch < 1 || !candidate.setImage(cw, ch, 1, nullptr, 4))
            return;
        if (lib->resize(&pattern, &candidate, VnRastrel::ScaleSmooth) != VnRastrel::StsOk)
            return;
        QPoint position;
        float score = 0.0f;
        if (lib->findPattern(&currentGrey, &candidate, VnRastrel::MatchZeroMeanNormed, position, score) !=
            VnRastrel::StsOk)
            return;
        // Strictly greater: of equal scores the narrower template wins.
        if (score > best) {
            entry = Transform{double(position.x() - w4 / 4), double(position.y() - h4 / 4), 1.0};
            best = score;
        }
    }
    theTransforms.append(entry);
}

void SfEdfComposer::accumulateTransform(double aCx, double aCy, double& aScale, double& anOffsetX,
                                        double& anOffsetY) const
{
    const int n = int(theTransforms.size());
    aScale = 1.0;
    anOffsetX = aCx;
    anOffsetY = aCy;
    for (int i = 0; i < n; ++i) {
        const Transform& t = theTransforms.at(i);
        aScale *= t.scale;
        const double later = std::pow(t.scale, double(n - 1 - i));
        anOffsetX += t.dx * later;
        anOffsetY += t.dy * later;
    }
}

bool SfEdfComposer::updateEdf(const VnImage* anImage, bool aFirst, bool aLast)
{
    if (!anImage || anImage->isNull())
        return false;
    if (aFirst) {
        if (anImage->getChannelNum() != 3)
            return false;
        theWidth = anImage->getWidth();
        theHeight = anImage->getHeight();
        theChannels = anImage->getChannelNum();
        {
            QMutexLocker lock(&theResultLock);
            delete theResult;
            theResult = new VnImage(*anImage);
        }
        theLightness.assign(size_t(theWidth) * size_t(theHeight), 0);
        theMask = std::make_unique<VnImage>(theWidth, theHeight, 1, nullptr, 4);
        theFocusMap.assign(size_t(theWidth) * size_t(theHeight), 0);
    }
    // Only pictures of the first one's size fit the buffers.
    if (theLightness.empty() || !theMask || anImage->getWidth() != theWidth || anImage->getHeight() != theHeight ||
        anImage->getChannelNum() != theChannels)
        return false;
    if (breakSet())
        return false;
    composeEdf(anImage, aFirst);
    if (breakSet())
        return false;
    if (aLast)
        releaseBuffers();
    return true;
}

void SfEdfComposer::focusValues(const unsigned char* aLightness, int aStep, int aWidth, int aHeight, int aWindow,
                                std::vector<unsigned char>& aValues)
{
    const int n = std::clamp(aWindow, 1, kMaxWindow);
    const int columns = aWidth - n, rows = aHeight - n;
    if (columns <= 0 || rows <= 0) {
        aValues.clear();
        return;
    }
    aValues.resize(size_t(columns) * size_t(rows));
    const int64_t area = int64_t(n) * n;
    // Sums of L and L^2 down each column over the window's rows, moved one row at a time, then
    // along the row through running totals: a window costs the same whatever its size.
    std::vector<uint32_t> sums(size_t(aWidth), 0), squares(size_t(aWidth), 0);
    for (int y = 0; y < n; ++y) {
        const unsigned char* line = aLightness + qsizetype(y) * aStep;
        for (int x = 0; x < aWidth; ++x) {
            const uint32_t l = line[x];
            sums[size_t(x)] += l;
            squares[size_t(x)] += l * l;
        }
    }
    // Running totals wrap around 2^32, but a window's difference of two of them is its true sum
    // while that stays below 2^32: up to n = 255 for the squares. Up to kFastWindow the sums also
    // fit an int, and the spread n^2 q - s^2 (below 2^53) is exact in a double, whose square root
    // divided by n^2 then truncates to the exact whole deviation: an integer spread lies too far
    // from the next square for rounding to cross it.
    constexpr int kFastWindow = 181;
    std::vector<uint32_t> runningSums(size_t(aWidth) + 1, 0), runningSquares(size_t(aWidth) + 1, 0);
    const double areaValue = double(area);
    for (int y = 0; y < rows; ++y) {
        if (y > 0) {
            const unsigned char* leaving = aLightness + qsizetype(y - 1) * aStep;
            const unsigned char* entering = aLightness + qsizetype(y + n - 1) * aStep;
            for (int x = 0; x < aWidth; ++x) {
                const uint32_t a = entering[x];
                const uint32_t b = leaving[x];
                sums[size_t(x)] += a - b;
                squares[size_t(x)] += a * a - b * b;
            }
        }
        unsigned char* out = aValues.data() + size_t(y) * size_t(columns);
        if (n <= kFastWindow) {
            for (int x = 0; x < aWidth; ++x) {
                runningSums[size_t(x) + 1] = runningSums[size_t(x)] + sums[size_t(x)];
                runningSquares[size_t(x) + 1] = runningSquares[size_t(x)] + squares[size_t(x)];
            }
            for (int x = 0; x < columns; ++x) {
                const int s = int(runningSums[size_t(x + n)] - runningSums[size_t(x)]);
                const int q = int(runningSquares[size_t(x + n)] - runningSquares[size_t(x)]);
                const double spread = areaValue * double(q) - double(s) * double(s);
                out[x] = uchar(int(std::sqrt(spread) / areaValue));
            }
            continue;
        }
        int64_t s = 0, q = 0;
        for (int x = 0; x < n; ++x) {
            s += sums[size_t(x)];
            q += squares[size_t(x)];
        }
        for (int x = 0; x < columns; ++x) {
            // Wide windows: the spread in 64 bits, the square root's estimate corrected by one
            // either way.
            const int64_t spread = area * q - s * s;
            int v = int(std::sqrt(double(spread)) / double(area));
            const int64_t low = int64_t(v) * area;
            if (low * low > spread)
                --v;
            else if ((low + area) * (low + area) <= spread)
                ++v;
            out[x] = uchar(v);
            s += int64_t(sums[size_t(x + n)]) - int64_t(sums[size_t(x)]);
            q += int64_t(squares[size_t(x + n)]) - int64_t(squares[size_t(x)]);
        }
    }
}

void SfEdfComposer::lightness(const VnImage& anImage, unsigned char* aPlane)
{
    const EdfLightnessTables& t = edfLightnessTables();
    const int w = anImage.getWidth(), h = anImage.getHeight();
    for (int y = 0; y < h; ++y) {
        const uchar* pixel = anImage.getData() + qsizetype(y) * anImage.getStep();
        unsigned char* out = aPlane + qsizetype(y) * w;
        for (int x = 0; x < w; ++x, pixel += 3) {
            const double luminance = t.y[0][pixel[0]] + t.y[1][pixel[1]] + t.y[2][pixel[2]];
            const int bin = int(luminance * kEdfBins);
            const uint16_t known = bin < kEdfBins ? t.bins[size_t(bin)] : kEdfStep;
            out[x] = uchar(known != kEdfStep ? known : edfLightnessOf(luminance));
        }
    }
}

bool SfEdfComposer::composeEdf(const VnImage* anImage, bool aFirst)
{
    const int w = anImage->getWidth(), h = anImage->getHeight();
    const double cx = w / 2.0, cy = h / 2.0;
    double k = 1.0, ox = cx, oy = cy;
    accumulateTransform(cx, cy, k, ox, oy);
    const double bx = ox - cx * k, by = oy - cy * k;
    const int n = theWindow;

    VnRastrel* lib = VnRastrel::getInstance();
    lightness(*anImage, theLightness.data());
    focusValues(theLightness.data(), w, w, h, n, theValues);
    const int columns = w - n, rows = h - n;

    const uchar* source = anImage->getData();
    const int sourceStep = anImage->getStep();
    uchar* mask = theMask->getData();
    const int maskStep = theMask->getStep();
    const uchar firstValue = aFirst ? 255 : 0;

    // The transforms hold whole-pixel translations (findTransform stores scale 1 and whole offsets),
    // so a result pixel's window corner lies at (x + tx, y + ty); a shift beyond the picture leaves
    // no window that fits.
    const int tx = int(std::clamp(std::trunc(bx), -double(w) - 1.0, double(w) + 1.0));
    const int ty = int(std::clamp(std::trunc(by), -double(h) - 1.0, double(h) + 1.0));
    // The selection: where the window fits, the picture is taken when it is sharper than every
    // earlier one (equal values keep the earlier picture); elsewhere only the first picture counts.
    // Each row's window corners that fit form one run of columns, so the loops over it carry no test
    // per pixel.
    auto fitting = [&](int aY, int& aFrom, int& anEnd) {
        const int my = aY + ty;
        aFrom = std::max(0, -tx);
        anEnd = (columns > 0 && my >= 0 && my < rows) ? std::min(w, columns - tx) : 0;
        anEnd = std::max(anEnd, aFrom);
    };
    for (int y = 0; y < h; ++y) {
        int from = 0, end = 0;
        fitting(y, from, end);
        uchar* maskRow = mask + qsizetype(y) * maskStep;
        unsigned char* best = theFocusMap.data() + size_t(y) * size_t(w);
        std::fill(maskRow, maskRow + from, firstValue);
        std::fill(maskRow + end, maskRow + w, firstValue);
        if (end <= from)
            continue;
        const unsigned char* values = theValues.data() + size_t(y + ty) * size_t(columns);
        if (aFirst) {
            std::copy(values + from + tx, values + end + tx, best + from);
            std::fill(maskRow + from, maskRow + end, uchar(255));
            continue;
        }
        for (int x = from; x < end; ++x) {
            const unsigned char v = values[x + tx];
            const bool sharper = best[x] < v;
            maskRow[x] = sharper ? 255 : 0;
            best[x] = sharper ? v : best[x];
        }
    }
    // The first picture is the result already: every mask byte is 255 and nothing is out of place.
    if (aFirst)
        return true;
    if (theSmoothness > 0)
        lib->blur(theMask.get(), 2 * theSmoothness + 1);
    QMutexLocker lock(&theResultLock);
    if (!theResult)
        return true;
    // The blend: each result pixel takes the picture's pixel at its window's corner, weighted by the
    // mask, which the blur may have spread; only where the window fits does a later picture have
    // weight.
    uchar* result = theResult->getData();
    const int resultStep = theResult->getStep();
    for (int y = 0; y < h; ++y) {
        int from = 0, end = 0;
        fitting(y, from, end);
        if (end <= from)
            continue;
        const uchar* maskRow = mask + qsizetype(y) * maskStep;
        uchar* to = result + qsizetype(y) * resultStep;
        const uchar* row = source + qsizetype(y + ty) * sourceStep;
        for (int x = from; x < end; ++x) {
            const unsigned a = maskRow[x];
            if (a == 0)
                continue;
            const uchar* in = row + 3 * qsizetype(x + tx);
            uchar* out = to + 3 * qsizetype(x);
            if (a == 255) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            } else {
                const unsigned keep = 255u - a;
                for (int c = 0; c < 3; ++c)
                    out[c] = edfDiv255(out[c] * keep + in[c] * a);
            }
        }
    }
    return true;
}

void SfEdfComposer::releaseBuffers()
{
    theFocusMap = {};
    theValues = {};
    theLightness = {};
    theMask.reset();
}

void SfEdfComposer::clear()
{
    releaseBuffers();
    QMutexLocker lock(&theResultLock);
    delete theResult;
    theResult = nullptr;
}

VnImage* SfEdfComposer::copyResult() const
{
    QMutexLocker lock(&theResultLock);
    return theResult && !theResult->isNull() ? new VnImage(*theResult) : nullptr;
}

void SfEdfComposer::dropResult()
{
    QMutexLocker lock(&theResultLock);
    delete theResult;
    theResult = nullptr;
}
