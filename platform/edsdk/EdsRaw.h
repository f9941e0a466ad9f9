#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

// The RAW files of the simulated EOS cameras, a container of our own: "TRAW", a version, width,
// height and bits, then width x height red, green, blue samples of 16 bits (little-endian, the
// low `bits` significant). The library's image calls decode it to 8-bit RGB.
namespace EdsRaw {

constexpr int HeaderSize = 20;
constexpr quint32 Version = 1;
// Larger pictures are a damaged file, not a camera's.
constexpr quint32 MaxSide = 16384;

// 8-bit RGB rows (3 x aWidth bytes each, packed) as a RAW file of aBits (8 to 16) per sample.
QByteArray encode(const uchar* aRgb, int aWidth, int aHeight, int aStep, int aBits = 12);

struct Picture
{
    quint32 width = 0;
    quint32 height = 0;
    std::vector<uchar> rgb; // width x height x 3, packed rows
};

// Decodes a RAW file; false for anything that is not a whole one (nothing is read past aSize).
bool decode(const uchar* aData, qint64 aSize, Picture& aPicture);

} // namespace EdsRaw
