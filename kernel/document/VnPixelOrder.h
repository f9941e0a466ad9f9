#pragma once

#include <memory>

class QColor;
class VnImage;

// Which byte of a pixel holds which colour. Document images and the kernel data store's images
// are blue, green, red (as FreeImage loads them); frames inside the filter pipeline are red,
// green, blue. Every colour the user picks reaches pixels through fillColor() below, so that the
// choice of order is made once, where the image is filled, and red comes out as red on either
// side of the pipeline.
namespace VnPixelOrder {

enum Order
{
    RedGreenBlue, // pipeline frames and what is composited over them (the cached mask)
    BlueGreenRed  // document images and what is composited over them (the overlay layer)
};

// Sets the colour channels of every pixel in anImage's region of interest (or of the whole image
// with aWholeImage) to aColor in anOrder; a fourth channel keeps its values, a grey image takes
// the colour's grey value. An invalid colour fills black. False for an image without pixels.
bool fillColor(VnImage* anImage, const QColor& aColor, Order anOrder, bool aWholeImage);

// A copy of anImage's region of interest in the pipeline's order (red and blue exchanged on the
// way, grey copied as it is): one pass over the pixels, for every frame fed to the pipeline. Null
// for an image without pixels or when the copy cannot be made.
std::unique_ptr<VnImage> pipelineCopy(VnImage* anImage);

} // namespace VnPixelOrder
