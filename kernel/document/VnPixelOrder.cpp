/*
 * Holds the two places where byte order matters. fillColor writes a QColor into an image in the
 * channel order the caller names. pipelineCopy makes a new image of the source's region of
 * interest with red and blue exchanged.
 */
#include "VnPixelOrder.h"

#include "VnImage.h"
#include "VnRastrel.h"

#include <QColor>

namespace VnPixelOrder {

bool fillColor(VnImage* anImage, const QColor& aColor, Order anOrder, bool aWholeImage)
{
    if (!anImage || anImage->isNull())
        return false;
    // An invalid colour falls back to black instead of failing the fill.
    const QRgb rgb = aColor.isValid() ? aColor.rgb() : qRgb(0, 0, 0);
    // A one-channel image ignores anOrder: all three arguments carry the qGray value of the
    // colour.
    if (anImage->getChannelNum() == 1) {
        const int grey = qGray(rgb);
        return anImage->fillColor(grey, grey, grey, aWholeImage);
    }
    // The image library writes its three values in memory order.
    if (anOrder == BlueGreenRed)
        return anImage->fillColor(qBlue(rgb), qGreen(rgb), qRed(rgb), aWholeImage);
    return anImage->fillColor(qRed(rgb), qGreen(rgb), qBlue(rgb), aWholeImage);
}

std::unique_ptr<VnImage> pipelineCopy(VnImage* anImage)
{
    if (!anImage || anImage->isNull())
        return nullptr;
    const QSize region = anImage->getRoiSize();
    auto copy = std::make_unique<VnImage>(region.width(), region.height(), anImage->getChannelNum(), nullptr, 4);
    if (copy->isNull())
        return nullptr;
    VnRastrel* rastrel = VnRastrel::getInstance();
    const int status =
        anImage->getChannelNum() >= 3 ? rastrel->swapRB(anImage, copy.get()) : rastrel->copy(anImage, copy.get());
    // Any status other than StsOk yields null, and the unique_ptr frees the copy that was made.
    return status == VnRastrel::StsOk ? std::move(copy) : nullptr;
}

} // namespace VnPixelOrder
