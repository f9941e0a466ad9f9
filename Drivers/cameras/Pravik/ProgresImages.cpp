#include "ProgresImages.h"

#include "ProgresSettings.h"
#include "VnFrameConversion.h"
#include "VnImage.h"

#include <opencv2/core.hpp>

#include <bit>
#include <memory>
#include <vector>

namespace {
// No camera has frames larger than this: anything beyond is a damaged record.
constexpr int ProgresMaxSide = 1 << 15;

bool progresPlausible(const MexImage& anImage, int aBytesPerSample)
{
    return anImage.width > 0 && anImage.height > 0 && anImage.width <= ProgresMaxSide &&
           anImage.height <= ProgresMaxSide && anImage.bytesPerSample == aBytesPerSample;
}

// The three planes, each width x height samples, inside the record's buffer size.
bool progresPlanesPlausible(const MexImage& anImage, int aBytesPerSample)
{
    const qint64 plane = qint64(anImage.width) * anImage.height * aBytesPerSample;
    return anImage.planes[0] && anImage.planes[1] && anImage.planes[2] && qint64(anImage.bufferSize) >= 3 * plane;
}
} // namespace

void progresStretch(VnImage* anImage)
{
    // The shared stretch reads red first.
    const bool colour = anImage->getChannelNum() == 3;
    if (colour)
        anImage->swapRB();
    VnFrameConversion::stretchContrast(anImage);
    if (colour)
        anImage->swapRB();
}

VnImage* progresLiveImage(const MexImage& anImage, int aPost)
{
    if (!progresPlausible(anImage, 1) || anImage.channels != 3 || !anImage.data)
        return nullptr;
    const qint64 step = (qint64(anImage.width) * 3 + 3) & ~qint64(3);
    if (qint64(anImage.bufferSize) < step * anImage.height)
        return nullptr;
    // Same layout on both sides: the frame is one copy of the buffer.
    auto image = std::make_unique<VnImage>(anImage.width, anImage.height, 3, static_cast<const uchar*>(anImage.data));
    if (image->isNull())
        return nullptr;
    if (aPost & ProgresSettings::AutoContrast)
        progresStretch(image.get());
    return image.release();
}

VnImage* progresConvert8Bit(const MexImage& anImage, int aPost)
{
    if (!progresPlausible(anImage, 1))
        return nullptr;
    if (anImage.channels == 1) {
        if (!anImage.data)
            return nullptr;
        VnFrameConversion::Samples samples;
        samples.data = anImage.data;
        samples.size = anImage.bufferSize;
        samples.width = anImage.width;
        samples.height = anImage.height;
        samples.channels = 1;
        samples.sourceStep = anImage.width; // rows packed, whatever the width
        return VnFrameConversion::from8Bit(samples, unsigned(aPost) & VnFrameConversion::AutoContrast);
    }
    if (anImage.channels != 3 || !progresPlanesPlausible(anImage, 1))
        return nullptr;
    auto image = std::make_unique<VnImage>(anImage.width, anImage.height, 3);
    if (image->isNull())
        return nullptr;
    // Plane 1 to channel 0, 2 to 1, 3 to 2: blue, green, red as they come.
    std::vector<cv::Mat> planes;
    for (void* plane : anImage.planes)
        planes.emplace_back(anImage.height, anImage.width, CV_8UC1, plane);
    cv::Mat target(anImage.height, anImage.width, CV_8UC3, image->getData(), size_t(image->getStep()));
    cv::merge(planes, target);
    if (aPost & ProgresSettings::AutoContrast)
        progresStretch(image.get());
    return image.release();
}

VnImage* progresConvert16Bit(const MexImage& anImage, int aPost)
{
    if (!progresPlausible(anImage, 2))
        return nullptr;
    const int bits = int(std::bit_width(anImage.maxSample));
    if (bits > 16)
        return nullptr; // no 16-bit sample is that large
    const unsigned flags = unsigned(aPost) & VnFrameConversion::ToneMapping;
    VnFrameConversion::Samples samples;
    samples.width = anImage.width;
    samples.height = anImage.height;
    if (anImage.channels == 1) {
        if (!anImage.data)
            return nullptr;
        // Rows are packed: each is copied on its own into the padded work plane, so that odd
        // widths are not sheared.
        samples.data = anImage.data;
        samples.size = anImage.bufferSize;
        samples.channels = 1;
        samples.sourceStep = anImage.width * 2;
        return VnFrameConversion::from16Bit(samples, bits, flags);
    }
    if (anImage.channels != 3 || !progresPlanesPlausible(anImage, 2))
        return nullptr;
    // The reduction and the L*u*v* tone mapping read red first: the planes are interleaved red,
    // green, blue for them, and the result comes back blue, green, red.
    std::vector<quint16> work(size_t(anImage.width) * anImage.height * 3);
    const std::vector<cv::Mat> planes = {cv::Mat(anImage.height, anImage.width, CV_16UC1, anImage.planes[2]),
                                         cv::Mat(anImage.height, anImage.width, CV_16UC1, anImage.planes[1]),
                                         cv::Mat(anImage.height, anImage.width, CV_16UC1, anImage.planes[0])};
    cv::Mat target(anImage.height, anImage.width, CV_16UC3, work.data());
    cv::merge(planes, target);
    samples.data = work.data();
    samples.size = qint64(work.size()) * 2;
    samples.channels = 3;
    samples.sourceStep = anImage.width * 6;
    return VnFrameConversion::from16Bit(samples, bits, flags);
}
