#pragma once

#include "Nd2Read.h"
#include "VnImage.h"

#include <span>

// Turns the pictures of an ND2 file into images: one implementation for the ND2 reader (one
// picture) and the sequence exporter (every picture), so that both show a file alike.
class SfNd2PictureConverter
{
public:
    // Prepares aPicture for the pictures of a file, by the bits their components are stored in.
    static LimResult initPicture(LimPicture* aPicture, const LimAttributes& anAttributes);

    // Puts a read picture into anImage by its stored bits: 8-bit components as they are, 16-bit
    // ones brought to 8 bits by aSignificantBits (below 8 counts as 8), rows taken at the picture's
    // own bytes per line. Two components become three, the third 0. False, with anImage unchanged,
    // for components stored in other than 8 or 16 bits, or more components than an image holds.
    static bool convertPicture(const LimPicture& aPicture, uint32_t aSignificantBits, VnImage* anImage);

    // Adds channel i of aSource, weighted by the colour of plane i, into the three channels of
    // aDestination, for every plane: a plane's colour 0x00RRGGBB scales channels 0, 1 and 2 by
    // RR, GG and BB / 255, and the sums saturate. False when a channel cannot be copied or
    // scaled (the planes outnumber aSource's channels), or when the last addition failed.
    static bool mergePlanes(const VnImage* aSource, VnImage* aDestination, std::span<const LimPlaneDesc> aPlanes);

    // aPicture (a converted picture) as a three-channel image in aFrame: merged through the plane
    // colours (from black) when the file has several planes or the picture one channel, otherwise
    // converted (a fourth channel is dropped). Channels stay red first. False when the merge or
    // the conversion fails.
    static bool toThreeChannels(VnImage* aPicture, const LimMetadataDesc& aMetadata, VnImage* aFrame);
};
