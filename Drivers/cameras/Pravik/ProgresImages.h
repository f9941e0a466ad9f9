#pragma once

#include "MexJCam.h"

class VnImage;

// MexJCam's images to the frames every part of the system takes: new 3-channel 8-bit VnImages,
// blue, green, red. The camera's colour already comes blue, green, red (interleaved rows or
// planes), so the copies keep the order; what works on colour (the luminance stretch, the
// L*u*v* tone mapping) is told that red is last.
//
// The image record comes back from the library: sizes and pointers are checked against the
// record's buffer size before a byte is read, and a record no camera gives yields no image
// (nullptr). aPost holds the driver's post-processing flags (ProgresSettings::Post). The caller
// owns what is returned.

// A live image: interleaved, rows padded to 4 bytes; automatic contrast stretches the luminance.
VnImage* progresLiveImage(const MexImage& anImage, int aPost);
// An 8-bit snapshot: one channel (rows packed) or three planes.
VnImage* progresConvert8Bit(const MexImage& anImage, int aPost);
// A 16-bit snapshot, brought to full range by the bit length of the largest sample, then reduced
// linearly or by tone mapping.
VnImage* progresConvert16Bit(const MexImage& anImage, int aPost);
// The automatic contrast in place: grey stretched, colour (blue, green, red) by its luminance.
void progresStretch(VnImage* anImage);
