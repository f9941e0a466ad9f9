#include "VnFrameConversion.h"

#include "VnImage.h"
#include "VnPrimitives.h"
#include "VnRastrel.h"

#include <QByteArray>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {
// No camera has frames larger than this: anything beyond is a damaged description.
constexpr int MaxSide = 1 << 15;

bool plausible(const VnFrameConversion::Samples& aSamples, int aBytesPerSample, int& aStep)
{
    if (!aSamples.data || aSamples.width <= 0 || aSamples.height <= 0 || aSamples.width > MaxSide ||
        aSamples.height > MaxSide || (aSamples.channels != 1 && aSamples.channels != 3))
        return false;
    const int rowBytes = aSamples.width * aSamples.channels * aBytesPerSample;
    aStep = aSamples.sourceStep != 0 ? aSamples.sourceStep : (aBytesPerSample == 1 ? rowBytes : (rowBytes + 3) & ~3);
    if (aStep < rowBytes || aStep % aBytesPerSample != 0)
        return false;
    return aSamples.size >= VnFrameConversion::bytesNeeded(aSamples.width, aSamples.height, rowBytes, aStep);
}

// Rows of red, green, blue into the image as blue, green, red, and grey rows into its three
// channels: every live frame passes here, so the vector code of the image library does it.
void copySwapped(const uchar* aSource, int aSourceStep, VnImage& anImage)
{
    const cv::Mat source(anImage.getHeight(), anImage.getWidth(), CV_8UC3, const_cast<uchar*>(aSource),
                         size_t(aSourceStep));
    cv::Mat target(anImage.getHeight(), anImage.getWidth(), CV_8UC3, anImage.getData(), size_t(anImage.getStep()));
    cv::cvtColor(source, target, cv::COLOR_RGB2BGR);
}

void copyGrey(const uchar* aSource, int aSourceStep, VnImage& anImage)
{
    const cv::Mat source(anImage.getHeight(), anImage.getWidth(), CV_8UC1, const_cast<uchar*>(aSource),
                         size_t(aSourceStep));
    cv::Mat target(anImage.getHeight(), anImage.getWidth(), CV_8UC3, anImage.getData(), size_t(anImage.getStep()));
    cv::cvtColor(source, target, cv::COLOR_GRAY2BGR);
}

// An image from rows that are already 8 bits: grey or red, green, blue, with the automatic
// contrast where asked, as blue, green, red.
VnImage* finish8(const uchar* aRows, int aStep, int aWidth, int aHeight, int aChannels, bool anAutoContrast)
{
    auto image = std::make_unique<VnImage>(aWidth, aHeight, 3);
    if (image->isNull())
        return nullptr;
    if (!anAutoContrast) {
        if (aChannels == 3)
            copySwapped(aRows, aStep, *image);
        else
            copyGrey(aRows, aStep, *image);
        return image.release();
    }
    VnImage work(aWidth, aHeight, aChannels);
    if (work.isNull())
        return nullptr;
    for (int y = 0; y < aHeight; ++y)
        std::memcpy(work.getData() + qsizetype(y) * work.getStep(), aRows + qsizetype(y) * aStep,
                    size_t(aWidth) * aChannels);
    VnFrameConversion::stretchContrast(&work);
    if (aChannels == 3)
        copySwapped(work.getData(), work.getStep(), *image);
    else
        copyGrey(work.getData(), work.getStep(), *image);
    return image.release();
}
} // namespace

qint64 VnFrameConversion::bytesNeeded(int aWidth, int aHeight, int aBytesPerRow, int aStep)
{
    if (aWidth <= 0 || aHeight <= 0)
        return 0;
    return qint64(aHeight - 1) * aStep + aBytesPerRow;
}

void VnFrameConversion::stretchContrast(VnImage* anImage)
{
    VnRastrel* rastrel = VnRastrel::getInstance();
    int low[3] = {0, 0, 0};
    int high[3] = {255, 255, 255};
    if (anImage->getChannelNum() == 1) {
        rastrel->minMax(anImage, low, high);
        rastrel->contrast(anImage, low, high);
        return;
    }
    // Colour: the luminance Y' is stretched while U and V stay, and U and V are fixed multiples
    // of B - Y' and R - Y' (G - Y' follows from them), so every channel moves by what its pixel's
    // Y' moves. Done so, no intermediate has to fit in a byte: a saturated colour's V, 0.877
    // (R - Y'), does not, and a byte image of Y'UV would clip it and darken the colour.
    VnImage luminance(anImage->getWidth(), anImage->getHeight(), 1);
    if (luminance.isNull() || rastrel->RGBtoGrayscale(anImage, &luminance) != VnRastrel::StsOk)
        return;
    rastrel->minMax(&luminance, low, high);
    // The stretch of every luminance value, by the contrast operation itself.
    VnImage ramp(256, 1, 1);
    if (ramp.isNull())
        return;
    for (int y = 0; y < 256; ++y)
        ramp.getData()[y] = uchar(y);
    if (rastrel->contrast(&ramp, low, high) != VnRastrel::StsOk)
        return;
    int shift[256];
    for (int y = 0; y < 256; ++y)
        shift[y] = ramp.getData()[y] - y;
    const int channels = anImage->getChannelNum();
    for (int row = 0; row < anImage->getHeight(); ++row) {
        uchar* pixel = anImage->getData() + qsizetype(row) * anImage->getStep();
        const uchar* y = luminance.getData() + qsizetype(row) * luminance.getStep();
        for (int x = 0; x < anImage->getWidth(); ++x, pixel += channels) {
            const int by = shift[y[x]];
            for (int c = 0; c < 3; ++c)
                pixel[c] = uchar(std::clamp(pixel[c] + by, 0, 255));
        }
    }
}

VnImage* VnFrameConversion::from8Bit(const Samples& aSamples, unsigned aFlags)
{
    int step = 0;
    if (!plausible(aSamples, 1, step))
        return nullptr;
    return finish8(static_cast<const uchar*>(aSamples.data), step, aSamples.width, aSamples.height, aSamples.channels,
                   aFlags & AutoContrast);
}

VnImage* VnFrameConversion::from16Bit(const Samples& aSamples, int aSignificantBits, unsigned aFlags)
{
    int step = 0;
    if (!plausible(aSamples, 2, step) || aSignificantBits < 0 || aSignificantBits > 16)
        return nullptr;
    const int width = aSamples.width;
    const int height = aSamples.height;
    const int values = width * aSamples.channels;
    const int shift = 16 - aSignificantBits;

    // The work plane: the samples at full range, rows aligned to 4 bytes.
    const int workStep = (values * 2 + 3) & ~3;
    std::vector<quint16> work(size_t(workStep / 2) * height);
    const auto* source = static_cast<const uchar*>(aSamples.data);
    for (int y = 0; y < height; ++y)
        std::memcpy(reinterpret_cast<uchar*>(work.data()) + qsizetype(y) * workStep, source + qsizetype(y) * step,
                    size_t(values) * 2);
    VnPrimitives::shiftLeft16u(work.data(), workStep, values, height, shift);

    const int step8 = (values + 3) & ~3;
    std::vector<uchar> reduced(size_t(step8) * height);
    if (!(aFlags & ToneMapping)) {
        VnPrimitives::scale16uTo8u(work.data(), workStep, reduced.data(), step8, values, height);
        return finish8(reduced.data(), step8, width, height, aSamples.channels, false);
    }

    if (aSamples.channels == 1) {
        std::vector<float> floats(size_t(width) * height);
        VnPrimitives::convert16uTo32f(work.data(), workStep, floats.data(), width * 4, width, height);
        VnPrimitives::toneMapMean32fTo8u(floats.data(), width * 4, reduced.data(), step8, width, height);
        return finish8(reduced.data(), step8, width, height, 1, false);
    }

    // Colour: only the lightness is tone-mapped; u* and v* are reduced linearly.
    std::vector<quint16> luv(work.size());
    VnPrimitives::rgb16uToLuv16u(work.data(), workStep, luv.data(), workStep, width, height);
    std::vector<float> lightness(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const quint16* samples = luv.data() + qsizetype(y) * (workStep / 2);
        float* target = lightness.data() + qsizetype(y) * width;
        for (int x = 0; x < width; ++x)
            target[x] = float(samples[3 * x]);
    }
    std::vector<uchar> mapped(size_t((width + 3) & ~3) * height);
    VnPrimitives::toneMapMean32fTo8u(lightness.data(), width * 4, mapped.data(), (width + 3) & ~3, width, height);
    VnPrimitives::scale16uTo8u(luv.data(), workStep, reduced.data(), step8, values, height);
    for (int y = 0; y < height; ++y) {
        uchar* samples = reduced.data() + qsizetype(y) * step8;
        const uchar* l = mapped.data() + qsizetype(y) * ((width + 3) & ~3);
        for (int x = 0; x < width; ++x)
            samples[3 * x] = l[x];
    }
    VnPrimitives::luv8uToRgb8u(reduced.data(), step8, reduced.data(), step8, width, height);
    return finish8(reduced.data(), step8, width, height, 3, false);
}
