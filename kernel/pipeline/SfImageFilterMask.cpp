/*
 * Blends a mask image onto each frame in place, where the image's alpha marks the areas of the
 * user's mask outlines. The mask image is cached in the kernel data store. When the cache is
 * invalid or its size differs from the frame's, the mask is rebuilt from the mask objects at that
 * frame, shifted into the current viewport's coordinates, and published back to the store. The
 * frame passes unchanged while the mask is hidden or no mask object exists.
 */
#include "SfImageFilterMask.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnKernelTypes.h"
#include "VnPixelOrder.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"

#include <QColor>
#include <QPoint>
#include <QPolygon>

namespace {
// Parameter positions the mask and viewport tools declare.
constexpr uint MaskColour = 1;
constexpr uint MaskOutline = 4;
constexpr uint MaskPosition = 6;
constexpr uint ViewCentre = 2;
constexpr uint ViewWidth = 3;
constexpr uint ViewHeight = 4;

// A parameter beyond the vector's end or without a keyframe gives a null QVariant, so a missing
// point reads as (0,0), a missing size as 0 and a missing colour as an invalid QColor.
QVariant valueOf(const VnParamKeyframeVector& aValues, uint aParam)
{
    if (aParam >= aValues.getSize() || aValues[aParam].isNull())
        return QVariant();
    return aValues[aParam].getValue();
}
} // namespace

int SfImageFilterMask::getFilterType() const
{
    return VnKernelTypeIds::MaskFilter;
}

VnImage* SfImageFilterMask::processImage(VnImage* anImage, qint64 aFrame)
{
    if (!anImage)
        return nullptr;
    // An empty frame is handed back unchanged rather than dropped: only a null pointer gives null
    // here.
    if (anImage->isNull())
        return anImage;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    if (!kd->isMaskVisible())
        return anImage;

    // Filled in by getCachedMaskRef; the same generation goes back with any mask published below.
    quint64 generation = 0;
    bool valid = false;
    std::shared_ptr<const VnImage> mask = kd->getCachedMaskRef(&generation, &valid);
    // A mask that is null, empty or of another width or height forces a rebuild even when the
    // cache reports itself valid.
    const bool sameSize = mask && !mask->isNull() && mask->getWidth() == anImage->getWidth() &&
                          mask->getHeight() == anImage->getHeight();
    VnRastrel* rastrel = VnRastrel::getInstance(nullptr);

    // A frame of another size (the camera changed its resolution) gets a mask of its own size.
    if (!valid || !sameSize) {
        // Without masks the cache stays invalid and every frame comes here: ask for nothing more.
        const QList<VnSFKernelData::ObjectValues> masks = kd->getObjectValuesOfTypeAt(VnKernelTypeIds::Mask, aFrame);
        if (masks.isEmpty())
            return anImage;

        // Mask outlines are in full-image coordinates; a viewport shows only part of the image.
        QPoint offset;
        bool viewAnimated = false;
        int viewType = -1, viewIdx = -1;
        kd->getCurrentView(viewType, viewIdx);
        if (viewType >= 0 && viewIdx >= 0) {
            if (auto view = kd->getObjectValuesAt(viewType, viewIdx, aFrame)) {
                viewAnimated = view->theAnimated;
                // Example: a view centred at (640,360), 320 wide and 240 high, gives the offset
                // (480,240), so an outline point at (500,250) with position (0,0) lands at (20,10)
                // in the frame. Without a current view the offset stays (0,0).
                const QPoint centre = valueOf(view->theValues, ViewCentre).toPoint();
                offset = QPoint(centre.x() - valueOf(view->theValues, ViewWidth).toInt() / 2,
                                centre.y() - valueOf(view->theValues, ViewHeight).toInt() / 2);
            }
        }

        // Built apart and swapped in: other workers may be composing from the current one.
        std::shared_ptr<VnImage> rebuilt;
        if (sameSize) {
            // The copy keeps the cached colour channels; only its alpha channel is rewritten
            // below.
            rebuilt = std::make_shared<VnImage>(*mask);
        } else {
            // Only the first mask object's colour fills the whole fresh mask, whatever colours the
            // others carry.
            const QColor colour = valueOf(masks.first().theValues, MaskColour).value<QColor>();
            rebuilt = std::make_shared<VnImage>(anImage->getWidth(), anImage->getHeight(), 4, nullptr, 4);
            VnPixelOrder::fillColor(rebuilt.get(), colour, VnPixelOrder::RedGreenBlue, true);
        }
        // One channel at the frame's size, cleared to zero and then painted wherever an outline
        // lies.
        VnImage coverage(anImage->getWidth(), anImage->getHeight(), 1, nullptr, 4);
        const uchar none[4] = {0, 0, 0, 0};
        rastrel->fillColor(&coverage, none);
        const uchar inside[4] = {255, 255, 255, 0};
        for (const VnSFKernelData::ObjectValues& object : masks) {
            const QPoint position = valueOf(object.theValues, MaskPosition).toPoint();
            const QPolygon outline = valueOf(object.theValues, MaskOutline).value<QPolygon>();
            // Each outline is moved by its own position and then back by the view offset.
            rastrel->paintPolygon(&coverage, outline.translated(position - offset), inside);
        }
        // Inverting swaps covered and uncovered areas, so the mask then applies outside the
        // outlines.
        if (kd->isMaskInverted())
            rastrel->invert(&coverage, nullptr);
        // The coverage becomes the rebuilt image's alpha, channel 3.
        rastrel->copyChannel(&coverage, 0, rebuilt.get(), 3);
        // The second argument is true only when neither the mask nor the view is animated.
        kd->publishCachedMask(rebuilt, !kd->isMaskAnimated() && !viewAnimated, generation);
        // This frame uses the freshly built image whatever the store does with it.
        mask = rebuilt;
    }

    // Combined into the frame in place; anImage itself is the result.
    rastrel->alphaCombine(anImage, mask.get(), 0, nullptr);
    if (VnAppSettings::theDebugMessages)
        VnAppError::logError(QStringLiteral("Mask applied for frame ") + QString::number(aFrame));
    return anImage;
}
