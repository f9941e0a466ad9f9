#pragma once

#include <QImage>

// The live picture of one opened video-input device. readFrame runs on the reader's own
// thread; interrupt may come from any other.
class VnVideoInputStream
{
public:
    virtual ~VnVideoInputStream() = default;

    // Blocks until the next frame has arrived and puts it into aFrame as QImage::Format_RGB32
    // (bytes blue, green, red, 255 in memory). False at the end of the stream, on a read error
    // and once interrupt() was called.
    virtual bool readFrame(QImage& aFrame) = 0;

    // Makes a waiting readFrame and every later one return false.
    virtual void interrupt() = 0;
};
