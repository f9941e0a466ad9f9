#pragma once

#include <QtGlobal>

class VnImage;

// Camera sample data to the frames every part of the system takes: new 3-channel 8-bit VnImages,
// bytes blue, green, red, rows aligned to 4 bytes. Camera data arrives red, green, blue; the
// channels are exchanged inside the copy that making the image needs anyway, and every colour
// operation on the way (contrast, tone mapping) runs while red is still in its own channel.
//
// Sizes come from the camera library and are checked before a byte is read: data shorter than its
// description, or a description no camera gives, yields no image (nullptr). The caller owns what
// is returned.
namespace VnFrameConversion {

// The driver's post-processing switches.
enum PostFlag : unsigned
{
    AutoContrast = 1, // stretch the grey range, or for colour the luminance range, to 0 .. 255
    ToneMapping = 2   // 16-bit data: mean tone mapping instead of linear reduction
};

// Samples as a camera library describes them: 1 (grey) or 3 (red, green, blue interleaved)
// channels, rows aSourceStep bytes apart.
struct Samples
{
    const void* data = nullptr;
    qint64 size = 0; // bytes available at data
    int width = 0;
    int height = 0;
    int channels = 0;
    int sourceStep = 0; // 0: rows packed (8 bits) or padded to 4 bytes (16 bits)
};

// 8-bit samples; AutoContrast is the only flag that applies.
VnImage* from8Bit(const Samples& aSamples, unsigned aFlags);

// 16-bit samples of which aSignificantBits (0 .. 16) carry the value, in the low bits: the
// samples are first shifted left to the full 16-bit range, then reduced to 8 bits linearly or,
// with ToneMapping, by the mean tone mapping (for colour on the lightness of CIE L*u*v* alone, so
// hue and saturation follow the linear reduction).
VnImage* from16Bit(const Samples& aSamples, int aSignificantBits, unsigned aFlags);

// The automatic contrast of an image in red, green, blue (or grey) order, in place: grey values
// stretched from their minimum and maximum to 0 .. 255; colour through Y'UV, only Y' stretched.
void stretchContrast(VnImage* anImage);

// The bytes a description needs: (aHeight - 1) rows of aStep and one full last row.
qint64 bytesNeeded(int aWidth, int aHeight, int aBytesPerRow, int aStep);

} // namespace VnFrameConversion
