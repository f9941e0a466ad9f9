/*
 * Turns pictures read through the Lim library into VnImage images, and those into three-channel
 * frames. convertPicture checks the picture's geometry and copies its rows into an image, by
 * component size. toThreeChannels then either merges the image's channels through the plane
 * colours with mergePlanes, or converts its channel count in place. initPicture sizes a picture
 * from the file attributes before it is read.
 */
#include "SfNd2PictureConverter.h"

#include "VnRastrel.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

uint32_t bytesPerComponent(uint32_t aBits)
{
    // Rounds up to whole bytes: 8 bits give 1, 12 and 16 give 2, and 17 gives 3, which
    // convertPicture refuses.
    return (aBits + 7) / 8;
}

// Component c of pixel x in a row of 16-bit components, whatever the row's alignment.
ushort word(const uint8_t* aRow, size_t anIndex)
{
    // Builds the value low byte first from two single bytes, so it needs no alignment; index i
    // covers bytes 2i and 2i+1.
    return ushort(aRow[2 * anIndex] | aRow[2 * anIndex + 1] << 8);
}

} // namespace

LimResult SfNd2PictureConverter::initPicture(LimPicture* aPicture, const LimAttributes& anAttributes)
{
    // Sized by the bits held in memory, not the significant bits, so the buffer matches the stored
    // rows.
    return Lim_InitPicture(aPicture, anAttributes.theWidth, anAttributes.theHeight, anAttributes.theBitsInMemory,
                           anAttributes.theComponents);
}

bool SfNd2PictureConverter::convertPicture(const LimPicture& aPicture, uint32_t aSignificantBits, VnImage* anImage)
{
    const uint32_t bytes = bytesPerComponent(aPicture.theBitsPerComp);
    const int width = int(aPicture.theWidth);
    const int height = int(aPicture.theHeight);
    const size_t components = aPicture.theComponents;
    const size_t lineBytes = aPicture.theWidthBytes;
    // Each line must hold width × components × bytes, and the data must hold every line. For
    // example, width 100 with three 16-bit components needs at least 600 bytes per line and 600 ×
    // height bytes in all.
    if (!anImage || (bytes != 1 && bytes != 2) || width <= 0 || height <= 0 ||
        lineBytes < size_t(width) * components * bytes || aPicture.theImageData.size() < lineBytes * size_t(height))
        return false;
    // Out-of-range values are pulled in: 0 becomes 8, 12 stays 12, and 20 becomes 16.
    const int significant = std::clamp(int(aSignificantBits), 8, 16);
    const auto row = [&](int y) { return aPicture.theImageData.data() + size_t(y) * lineBytes; };

    // Two components (two planes) take the first two channels of a three-channel image.
    if (components == 2) {
        if (bytes == 1) {
            const int step = VnImage::stepFor(width, 3, 4);
            // Zero-filled, so the third channel of every pixel stays 0, since only the first two
            // are written.
            std::vector<uchar> buffer(size_t(step) * size_t(height), 0);
            for (int y = 0; y < height; ++y) {
                const uint8_t* in = row(y);
                uchar* out = buffer.data() + size_t(y) * size_t(step);
                for (int x = 0; x < width; ++x, in += 2, out += 3) {
                    out[0] = in[0];
                    out[1] = in[1];
                }
            }
            return anImage->setImage(width, height, 3, buffer.data(), 4);
        }
        // Three values per pixel, rounded up to an even count so that a row spans a multiple of
        // four bytes: width 5 gives 15, rounded to 16.
        const size_t step = (size_t(width) * 3 + 1) / 2 * 2;
        std::vector<ushort> buffer(step * size_t(height), 0);
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = row(y);
            ushort* out = buffer.data() + size_t(y) * step;
            for (size_t x = 0; x < size_t(width); ++x) {
                out[3 * x] = word(in, 2 * x);
                out[3 * x + 1] = word(in, 2 * x + 1);
            }
        }
        return anImage->setImage16(width, height, 3, buffer.data(), significant);
    }

    const int channels = int(components);
    if (bytes == 2) {
        const auto* words = reinterpret_cast<const ushort*>(aPicture.theImageData.data());
        // When the data and every row start on a ushort boundary, the picture's buffer is handed
        // over directly with its own line length.
        if (lineBytes % 2 == 0 && reinterpret_cast<uintptr_t>(words) % alignof(ushort) == 0)
            return anImage->setImage16(width, height, channels, words, significant, int(lineBytes));
        // Rows that do not start on a whole word are gathered first.
        const size_t values = size_t(width) * components;
        // Rows are packed here with no padding, so the step passed below is values × 2 bytes.
        std::vector<ushort> buffer(values * size_t(height));
        for (int y = 0; y < height; ++y) {
            for (size_t i = 0; i < values; ++i)
                buffer[size_t(y) * values + i] = word(row(y), i);
        }
        return anImage->setImage16(width, height, channels, buffer.data(), significant, int(values * 2));
    }
    // Sized without source data and then filled row by row, because the image's step may differ
    // from the picture's line length.
    if (!anImage->setImage(width, height, channels, nullptr, 4))
        return false;
    const size_t packed = size_t(width) * components;
    for (int y = 0; y < height; ++y)
        std::memcpy(anImage->getData() + size_t(y) * size_t(anImage->getStep()), row(y), packed);
    return true;
}

bool SfNd2PictureConverter::mergePlanes(const VnImage* aSource, VnImage* aDestination,
                                        std::span<const LimPlaneDesc> aPlanes)
{
    if (!aSource || !aDestination)
        return false;
    // One scratch frame serves every plane; each pass overwrites all three of its channels, so
    // nothing is cleared between planes.
    VnImage work(aSource->getWidth(), aSource->getHeight(), 3, nullptr, 4);
    const VnRastrel* rastrel = VnRastrel::getInstance(nullptr);
    // Holds the result of the latest addition. With no planes, nothing is added and the merge
    // reports success.
    int added = VnRastrel::StsOk;
    for (size_t i = 0; i < aPlanes.size(); ++i) {
        for (int j = 0; j < 3; ++j) {
            if (rastrel->copyChannel(aSource, int(i), &work, j) != VnRastrel::StsOk)
                return false;
        }
        const uint32_t colour = aPlanes[i].theColor;
        // Colour 0x00FF8000 gives factors 255, 128 and 0.
        const uint factors[3] = {colour >> 16 & 255, colour >> 8 & 255, colour & 255};
        if (rastrel->mulC(&work, factors, false) != VnRastrel::StsOk)
            return false;
        added = rastrel->add(aDestination, &work);
    }
    return added == VnRastrel::StsOk;
}

bool SfNd2PictureConverter::toThreeChannels(VnImage* aPicture, const LimMetadataDesc& aMetadata, VnImage* aFrame)
{
    if (!aPicture || !aFrame || aPicture->isNull())
        return false;
    // A one-channel picture takes the merge even with a single plane. With no planes at all, the
    // frame stays black and the call still succeeds.
    if (aMetadata.thePlanes.size() > 1 || aPicture->getChannelNum() == 1) {
        if (!aFrame->setImage(aPicture->getWidth(), aPicture->getHeight(), 3, nullptr, 4))
            return false;
        aFrame->setQRoi(QRect());
        // Black first, because mergePlanes only adds into the frame.
        aFrame->fillColor(0, 0, 0, true);
        return mergePlanes(aPicture, aFrame, aMetadata.thePlanes);
    }
    // Converts aPicture itself in place, so the caller's image is changed before it is assigned to
    // aFrame.
    if (VnRastrel::getInstance(nullptr)->convertChannelNum(aPicture, 3) != VnRastrel::StsOk)
        return false;
    *aFrame = *aPicture;
    return true;
}
