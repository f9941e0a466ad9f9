#pragma once
// Tiny images with known bytes for the Rastrel tests.

#include "VnImage.h"

#include <QRect>

#include <cstring>
#include <vector>

namespace RastrelTest {

using Bytes = std::vector<uchar>;

// An image (rows aligned to 4 bytes) whose pixels are aPacked, row after row without padding.
inline VnImage makeImage(int aWidth, int aHeight, int aChannels, const Bytes& aPacked)
{
    VnImage image(aWidth, aHeight, aChannels, nullptr, 4);
    const size_t row = size_t(aWidth) * size_t(aChannels);
    for (int y = 0; y < aHeight; ++y)
        std::memcpy(image.getData() + y * image.getStep(), aPacked.data() + y * row, row);
    return image;
}

// An image of one value everywhere (padding included, so stray reads show up as that value).
inline VnImage filledImage(int aWidth, int aHeight, int aChannels, uchar aValue)
{
    VnImage image(aWidth, aHeight, aChannels, nullptr, 4);
    std::memset(image.getData(), aValue, size_t(image.getStep()) * size_t(aHeight));
    return image;
}

// The bytes of aRect (the whole image by default), row after row without padding.
inline Bytes bytesOf(const VnImage& anImage, QRect aRect = QRect())
{
    if (aRect.isNull())
        aRect = QRect(0, 0, anImage.getWidth(), anImage.getHeight());
    Bytes out;
    const int channels = anImage.getChannelNum();
    for (int y = aRect.top(); y <= aRect.bottom(); ++y) {
        const uchar* row = anImage.getData() + y * anImage.getStep() + aRect.x() * channels;
        out.insert(out.end(), row, row + aRect.width() * channels);
    }
    return out;
}

// Every byte of the buffer, padding included.
inline Bytes rawBytes(const VnImage& anImage)
{
    return Bytes(anImage.getData(), anImage.getData() + anImage.getStep() * anImage.getHeight());
}

// A ramp 0, 1, 2, ... over all bytes of a aWidth x aHeight image.
inline Bytes ramp(int aWidth, int aHeight, int aChannels, int aStart = 0)
{
    Bytes out(size_t(aWidth) * size_t(aHeight) * size_t(aChannels));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uchar(aStart + int(i));
    return out;
}

} // namespace RastrelTest
