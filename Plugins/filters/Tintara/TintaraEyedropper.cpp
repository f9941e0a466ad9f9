#include "TintaraEyedropper.h"

#include "SfGuiImageFilter.h"
#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnPixelOrder.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"

#include <QPixmap>

#include <cmath>

VnImageFilter* TintaraEyedropper::ownImageFilter(const QWidget* aPanel, int aType)
{
    const auto* page = aPanel ? qobject_cast<const SfGuiImageFilter*>(aPanel->parentWidget()) : nullptr;
    if (!page || page->getFilterIndex() < 0)
        return nullptr;
    VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
    for (int p = 0; p < pipe->getFilterCount(); ++p) {
        VnImageFilter* filter = pipe->getFilter(p);
        if (filter && filter->getFilterType() == aType && filter->getFilterIndex() == page->getFilterIndex())
            return filter;
    }
    return nullptr;
}

void TintaraEyedropper::stopInFrontOf(const VnImageFilter* anOwn)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnImageFilterPipe* pipe = kd->getImageFilterPipe();
    pipe->setStopFilter(anOwn ? pipe->getFilterPosition(anOwn) : -1);

    // Shown without waiting for the pacing; a full pipeline shows the next frame that passes.
    if (VnImage* image = kd->getImage(); image && !image->isNull() && pipe->canProcess()) {
        std::unique_ptr<VnImage> sample = VnPixelOrder::pipelineCopy(image);
        if (sample && pipe->pushImageToInput(sample.get(), qint64(kd->getCurrentFrame()), true))
            sample.release();
    }
}

void TintaraEyedropper::runWholeChain()
{
    VnSFKernelData::getInstance()->getImageFilterPipe()->setStopFilter(-1);
}

void TintaraEyedropper::watch(VnScEditor* anEditor, QObject* aWatcher)
{
    if (!anEditor || theViewport)
        return;
    theViewport = anEditor->viewport();
    theSavedCursor = theViewport->cursor();
    theViewport->setCursor(QCursor(QPixmap(QStringLiteral(":/EyedropCursor.png")), 7, 24));
    theViewport->installEventFilter(aWatcher);
}

void TintaraEyedropper::unwatch(QObject* aWatcher)
{
    if (theViewport) {
        theViewport->removeEventFilter(aWatcher);
        theViewport->setCursor(theSavedCursor);
    }
    theViewport = nullptr;
}

bool TintaraEyedropper::sampleAt(const VnScEditor* anEditor, const QPointF& aPos, QColor& aColor)
{
    if (!anEditor)
        return false;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const bool processed = kd->isSegmentedPreview() || kd->isOverlayPreview();
    const VnImage* image = processed ? kd->getImageSegmented() : kd->getImage();
    if (!image || image->isNull())
        return false;
    // The canvas pixel that holds the pointer: a zoomed-in pixel covers several screen pixels, and
    // every one of them samples it (rounding the point would take the next pixel from its middle
    // on).
    const QPointF canvas =
        anEditor->transform().inverted().map(aPos + QPointF(anEditor->contentsX(), anEditor->contentsY()));
    // Canvas points are image points less the origin of the shown image's region; a region wholly
    // outside the image shows it from its own origin.
    const QRect region = image->getQRoi();
    const QPoint at = QPoint(int(std::floor(canvas.x())), int(std::floor(canvas.y()))) +
                      (region.isEmpty() ? QPoint() : region.topLeft());
    uchar c0 = 0, c1 = 0, c2 = 0;
    if (!image->getDataAt(at.x(), at.y(), c0, c1, c2, 1))
        return false;
    // Shown images are blue, green, red.
    aColor = QColor(c2, c1, c0);
    return true;
}
