// The mask tool's display side: the overlay over the raw image, the re-run of the main image
// through the frame pipeline, and the reactions to the mask buttons, the preview style, a camera's
// new resolution and the frames of a clip.
#include "VnScManipMask.h"

#include "MaskToolSupport.h"
#include "VnCanvasImage.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnPixelOrder.h"
#include "VnRastrel.h"
#include "VnSFKernelCommand.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScMask.h"
#include "VnViewGeometry.h"

#include <QToolButton>

#include <algorithm>

using namespace MaskToolSupport;

namespace {

// Half opaque where the view is tinted.
constexpr uchar kTinted = 128;

int scaled(int aValue, double aFactor)
{
    const double limit = kCoordinateLimit;
    return VnViewGeometry::roundHalfUp(std::clamp(aValue * aFactor, -limit, limit));
}

} // namespace

const VnImage* VnScManipMask::getOverlayImage() const
{
    return theOverlayItem ? theOverlayItem->getImage() : nullptr;
}

void VnScManipMask::updateMaskImage()
{
    if (!theOverlayItem)
        return;
    const VnImage* image = theKernelData->getImage();
    const bool hasImage = image && !image->isNull();
    const QSize size = hasImage ? QSize(image->getWidth(), image->getHeight()) : theKernelData->getCurrentImageSize();
    if (theScObjects.isEmpty() || !itemsShown() || size.isEmpty()) {
        theOverlayItem->hide();
        theOverlayItem->setImage(VnCanvasImage::OwnImage, nullptr);
        updateCanvas();
        return;
    }
    // The overlay is the item's own image, kept between updates and made anew only for its first
    // showing or a main image of another size (a camera may have changed its resolution since).
    VnImage* overlay = theOverlayItem->getImage();
    if (!overlay || overlay->getWidth() != size.width() || overlay->getHeight() != size.height() ||
        overlay->getChannelNum() != 4) {
        const VnImage fresh(size.width(), size.height(), 4, nullptr, 4);
        if (fresh.isNull())
            return;
        theOverlayItem->setImage(VnCanvasImage::OwnImage, &fresh);
        overlay = theOverlayItem->getImage();
        if (!overlay)
            return;
    }

    // One pass writes colour and alpha together (the raw image's order: blue, green, red): the
    // same pixels as an alpha channel painted apart and copied in, at a third of the memory
    // traffic, so that the overlay keeps up with a played clip.
    const uchar blue = uchar(theMaskColor.blue());
    const uchar green = uchar(theMaskColor.green());
    const uchar red = uchar(theMaskColor.red());
    const bool inverted = theKernelData->isMaskInverted();
    const uchar background[4] = {blue, green, red, uchar(inverted ? kTinted : 0)};
    const uchar inside[4] = {blue, green, red, uchar(inverted ? 0 : kTinted)};
    VnRastrel* rastrel = VnRastrel::getInstance();
    overlay->setQRoi(QRect());
    rastrel->fillColor(overlay, background);
    // Items are in canvas coordinates; the overlay covers the whole image.
    const QRect region = hasImage ? image->getQRoi() : QRect(QPoint(0, 0), size);
    for (VnScObject* item : std::as_const(theScObjects)) {
        if (const auto* mask = dynamic_cast<const VnScMask*>(item))
            rastrel->paintPolygon(overlay, placed(mask->getPoints(), region.topLeft()), inside);
    }

    theOverlayItem->hide();
    overlay->setQRoi(region);
    // The item's own image again: no copy, but the item lets go of what it rendered from the old
    // pixels.
    theOverlayItem->setImage(VnCanvasImage::OwnImage, overlay);
    theOverlayItem->show();
    updateCanvas();
}

void VnScManipMask::reprocessMainImage()
{
    // The mask filter rebuilds its cached mask only when told, so it hears of every change, also of
    // one that no frame follows now: the next live frame must not be masked by the old outlines.
    theKernelData->invalidateCachedMask(QColor());
    VnImageFilterPipe* pipe = theKernelData->getImageFilterPipe();
    VnImage* image = theKernelData->getImage();
    if (!pipe || !pipe->canProcess() || !image || image->isNull())
        return;
    std::unique_ptr<VnImage> copy = VnPixelOrder::pipelineCopy(image);
    if (copy && pipe->pushImageToInput(copy.get(), qint64(theKernelData->getCurrentFrame()), false))
        copy.release(); // the pipeline owns it now
}

void VnScManipMask::setMaskItemsVisible(bool aVisible)
{
    if (!aVisible)
        finishDrawing();
    for (VnScObject* item : std::as_const(theScObjects)) {
        if (!aVisible && theScEditor && theScEditor->getCurrentTrack() == item) {
            item->setActive(false);
            theScEditor->setCurrentTrack(nullptr, false);
        }
        item->setVisible(aVisible);
    }
    updateMaskImage();
}

void VnScManipMask::slotShowMasks(bool aShow)
{
    theKernelData->setMaskVisible(aShow);
    const bool shown = aShow && theKernelData->getPreviewStyle() == PreviewPlain;
    if (theToolButton)
        theToolButton->setEnabled(shown);
    setMaskItemsVisible(shown);
    reprocessMainImage();
}

void VnScManipMask::slotInvertMasks(bool anInvert)
{
    theKernelData->setMaskInverted(anInvert);
    reprocessMainImage();
    updateMaskImage();
}

void VnScManipMask::slotPreviewSettingsChangedInKernel(PreviewStyle aStyle, QColor)
{
    if (aStyle != PreviewPlain) {
        if (thePointerTool && theToolButton && theToolButton->isChecked()) {
            // Without the rubber line's mouse grab, which would keep the pointer from taking over.
            finishDrawing();
            thePointerTool->makeCurrent();
        }
        if (theToolButton)
            theToolButton->setEnabled(false);
        setMaskItemsVisible(false);
        return;
    }
    const bool visible = theKernelData->isMaskVisible();
    if (theToolButton)
        theToolButton->setEnabled(visible);
    setMaskItemsVisible(visible);
}

void VnScManipMask::slotCurrentResChangedByCameraInKernel(QSize anOldSize, QSize aNewSize)
{
    // Without two real widths there is no factor: the masks stay as they are.
    if (anOldSize.width() <= 0 || aNewSize.width() <= 0)
        return;
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(MaskObjectType);
    if (!descr)
        return;
    const double factor = double(aNewSize.width()) / double(anOldSize.width());
    const QMap<int, VnKernelObjectData*> objects = theKernelData->getObjectsOfType(MaskObjectType);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!theScObjects.contains(it.key()) || !it.value())
            continue;
        const VnParamKeyframeVector defaults = it.value()->getDefaultKeyframes();
        const QPoint pos = valueAt(defaults, MaskParams::Position).toPoint();
        QPolygon points = valueAt(defaults, MaskParams::Points).value<QPolygon>();
        for (QPoint& point : points)
            point = QPoint(scaled(point.x(), factor), scaled(point.y(), factor));
        VnParamKeyframeVector values = descr->createKeyframeVector();
        // Key frames of animated masks keep their values.
        setValues(
            *descr, values,
            {{kPos, QPoint(scaled(pos.x(), factor), scaled(pos.y(), factor))}, {kPts, QVariant::fromValue(points)}});
        StoreDefaults(it.value(), values).redo();
    }
    // The items and the overlay follow the scaled values, or the next edit would store the old
    // geometry again.
    recreateCanvasObjects(regionOrigin(), -1, true);
}

void VnScManipMask::recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool)
{
    const qint64 frame = aFrame < 0 ? qint64(theKernelData->getCurrentFrame()) : aFrame;
    // Copies made under the store's lock: the workers may hold the same values.
    for (const VnSFKernelData::ObjectValues& object : theKernelData->getObjectValuesOfTypeAt(MaskObjectType, frame)) {
        if (VnScMask* item = getMask(object.theIndex))
            setItemFromValues(item, object.theValues, anOrigin);
    }
    updateMaskImage();
}

void VnScManipMask::slotFrameReadyStopInKernel(Int64 aFrame)
{
    if (slotsBlocked())
        return;
    // The frame is on its way through the pipeline already: only the items and the overlay follow.
    recreateCanvasObjects(regionOrigin(), aFrame, true);
}
