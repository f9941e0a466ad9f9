/*
 * Writes and reads the simulated RAW container. encode lays down the 20-byte header as
 * little-endian 32-bit words after the "TRAW" tag, then widens each 8-bit sample to the chosen
 * depth. decode checks the tag, header and length before it reads a byte of the samples, then
 * scales each sample back to 8 bits. Both scalings round to the nearest step.
 */
#include "EdsRaw.h"

#include <algorithm>
#include <cstring>

namespace {

// Appends the low byte first, so the word is little-endian on any host.
void edsRawPut32(QByteArray& aBytes, quint32 aValue)
{
    for (int i = 0; i < 4; ++i)
        aBytes.append(char((aValue >> (8 * i)) & 0xFF));
}

// Reads four bytes, low byte first; the caller must have checked that they are there.
quint32 edsRawGet32(const uchar* aData)
{
    return quint32(aData[0]) | (quint32(aData[1]) << 8) | (quint32(aData[2]) << 16) | (quint32(aData[3]) << 24);
}

} // namespace

namespace EdsRaw {

QByteArray encode(const uchar* aRgb, int aWidth, int aHeight, int aStep, int aBits)
{
    // An out-of-range depth is clamped, not refused: 4 becomes 8 and 20 becomes 16.
    const int bits = std::clamp(aBits, 8, 16);
    QByteArray bytes("TRAW", 4);
    edsRawPut32(bytes, Version);
    edsRawPut32(bytes, quint32(aWidth));
    edsRawPut32(bytes, quint32(aHeight));
    edsRawPut32(bytes, quint32(bits));
    // Three channels of two bytes per pixel, so 640 x 480 gives 20 + 1843200 bytes. The qsizetype
    // cast keeps the product from overflowing int.
    bytes.resize(HeaderSize + qsizetype(aWidth) * aHeight * 6);
    auto* out = reinterpret_cast<uchar*>(bytes.data()) + HeaderSize;
    for (int y = 0; y < aHeight; ++y) {
        // aStep lets source rows carry padding; only the first 3 x aWidth bytes of each row are
        // read.
        const uchar* row = aRgb + qsizetype(y) * aStep;
        for (int x = 0; x < aWidth * 3; ++x) {
            // 8 bits spread over the sample's range, as a sensor's would be.
            const quint32 sample = (quint32(row[x]) * ((1u << bits) - 1) + 127) / 255;
            *out++ = uchar(sample & 0xFF);
            *out++ = uchar(sample >> 8);
        }
    }
    return bytes;
}

bool decode(const uchar* aData, qint64 aSize, Picture& aPicture)
{
    // Cleared first, so a false return always leaves an empty picture.
    aPicture = Picture();
    if (!aData || aSize < HeaderSize || std::memcmp(aData, "TRAW", 4) != 0)
        return false;
    const quint32 version = edsRawGet32(aData + 4);
    const quint32 width = edsRawGet32(aData + 8);
    const quint32 height = edsRawGet32(aData + 12);
    const quint32 bits = edsRawGet32(aData + 16);
    // The MaxSide bound also keeps samples x 2 below about 1.6e9, so the length test below cannot
    // overflow.
    if (version != Version || width == 0 || height == 0 || width > MaxSide || height > MaxSide || bits < 8 || bits > 16)
        return false;
    const qint64 samples = qint64(width) * height * 3;
    if (aSize - HeaderSize < samples * 2)
        return false;
    aPicture.width = width;
    aPicture.height = height;
    aPicture.rgb.resize(size_t(samples));
    const uchar* in = aData + HeaderSize;
    const quint32 top = (1u << bits) - 1;
    for (qint64 i = 0; i < samples; ++i) {
        // A sample above the declared depth is clamped to top so the result stays within 255. At
        // 12 bits, 2056 gives (2056 x 255 + 2047) / 4095 = 128.
        const quint32 sample = std::min<quint32>(quint32(in[2 * i]) | (quint32(in[2 * i + 1]) << 8), top);
        aPicture.rgb[size_t(i)] = uchar((sample * 255 + top / 2) / top);
    }
    return true;
}

} // namespace EdsRaw
