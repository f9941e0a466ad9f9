// What the U2 camera controller hands the DS-U2 driver, as a damaged controller might: a frame's
// reported length and bytes for a head of some frame size and channel count, and the text of a
// value-list entry that the driver reads as an exposure time. Layout: bytes 0-1 width, 2-3 height
// (little-endian, taken modulo 1024, plus 1), byte 4 flags (bit 0: three channels, bit 1: turned
// upright, bit 2: a compressed frame, the encoded picture a head hands out while it records),
// bytes 5-8 the reported length (little-endian, signed), byte 9 the text's length n, then n bytes
// of text (UTF-8), then the frame's bytes.
#include "VnDs2Device.h"
#include "VnImage.h"

#include <QGuiApplication>
#include <QImage>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Compressed frames are decoded by the toolkit's image plug-ins, which need the GUI application.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 10)
        return 0;
    const int width = 1 + (aData[0] | (aData[1] << 8)) % 1024;
    const int height = 1 + (aData[2] | (aData[3] << 8)) % 1024;
    const int channels = (aData[4] & 1) ? 3 : 1;
    const bool upright = (aData[4] & 2) != 0;
    const bool compressed = (aData[4] & 4) != 0;
    qint32 length = 0;
    std::memcpy(&length, aData + 5, sizeof(length));
    const size_t textLength = std::min<size_t>(aData[9], aSize - 10);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(aData + 10), qsizetype(textLength));
    double ms = 0.0;
    VnDs2Device::exposureTextMs(text, ms);
    // The bytes live in a buffer of exactly their size, so a read past them is caught.
    std::vector<uchar> bytes(aData + 10 + textLength, aData + aSize);
    if (compressed) {
        std::unique_ptr<QImage> image(VnDs2Device::compressedFrame(bytes.data(), qint64(bytes.size()), length));
        if (image && image->isNull())
            __builtin_trap();
        return 0;
    }
    std::unique_ptr<VnImage> image(
        VnDs2Device::frameImage(bytes.data(), qint64(bytes.size()), length, width, height, channels, upright));
    if (image && (image->getWidth() != width || image->getHeight() != height || image->getChannelNum() != 3))
        __builtin_trap();
    return 0;
}
