#pragma once

#include "FuzzBytes.h"
#include "VnImage.h"

#include <QRect>

#include <cstddef>
#include <cstdint>

// What the filter targets read first and last: the shape of a small frame (width and height 1 to
// 24, 1, 3 or 4 channels, any region, clipped or empty), and its pixels.
struct FuzzFrameShape
{
    int theWidth;
    int theHeight;
    int theChannels;
    QRect theRegion;
};

// Width, height, channels and region: 7 bytes.
inline FuzzFrameShape takeFrameShape(FuzzBytes& anIn)
{
    static const int channels[] = {1, 3, 4};
    FuzzFrameShape shape;
    shape.theWidth = 1 + anIn.take<uint8_t>() % 24;
    shape.theHeight = 1 + anIn.take<uint8_t>() % 24;
    shape.theChannels = channels[anIn.take<uint8_t>() % 3];
    const int x = anIn.take<uint8_t>() % shape.theWidth;
    const int y = anIn.take<uint8_t>() % shape.theHeight;
    const int w = anIn.take<uint8_t>() % (shape.theWidth + 1);
    const int h = anIn.take<uint8_t>() % (shape.theHeight + 1);
    shape.theRegion = QRect(x, y, w, h);
    return shape;
}

// A new frame of aShape whose bytes are the rest of the input, repeated (counting up without one).
inline VnImage* takeFrame(const FuzzBytes& anIn, const FuzzFrameShape& aShape)
{
    auto* frame = new VnImage(aShape.theWidth, aShape.theHeight, aShape.theChannels, nullptr, 4);
    uint8_t* pixels = frame->getData();
    const size_t bytes = size_t(frame->getStep()) * size_t(aShape.theHeight);
    for (size_t i = 0; i < bytes; ++i)
        pixels[i] = anIn.restSize() ? anIn.rest()[i % anIn.restSize()] : uint8_t(i);
    frame->setQRoi(aShape.theRegion);
    return frame;
}
