#include "VnCanvasImage.h"

#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnViewGeometry.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

VnCanvasImage::VnCanvasImage(ImageType aKind, MyQCanvas* aCanvas, VnScEditor* aView, const VnImage* anImage)
    : theKind(aKind), theView(aView)
{
    if (theKind == OwnImage && anImage)
        theOwnImage = std::make_unique<VnImage>(*anImage);
    // The painted part of the view decides which part of the rendition is cut out.
    setFlag(QGraphicsItem::ItemUsesExtendedStyleOption);
    hide();
    if (aCanvas)
        aCanvas->addItem(this);
}

VnCanvasImage::~VnCanvasImage() = default;

const VnImage* VnCanvasImage::getShownImage() const
{
    const VnImage* image = nullptr;
    switch (theKind) {
    case DocumentImage:
        image = VnSFKernelData::getInstance()->getImage();
        break;
    case SegmentedImage:
        image = VnSFKernelData::getInstance()->getImageSegmented();
        break;
    case OwnImage:
        image = theOwnImage.get();
        break;
    }
    return image && !image->isNull() ? image : nullptr;
}

void VnCanvasImage::setImage(ImageType aKind, const VnImage* anImage)
{
    prepareGeometryChange();
    dropRendition();
    if (aKind == OwnImage && anImage) {
        // Into the buffer the item has when the size is the same: an overlay refreshed after every
        // change keeps its size, and a fresh buffer of many megabytes costs more than the copy.
        // anImage may be the item's own image.
        if (anImage != theOwnImage.get()) {
            if (!theOwnImage)
                theOwnImage = std::make_unique<VnImage>();
            *theOwnImage = *anImage;
            if (theOwnImage->getWidth() != anImage->getWidth() || theOwnImage->getHeight() != anImage->getHeight() ||
                theOwnImage->getChannelNum() != anImage->getChannelNum())
                theOwnImage.reset();
        }
    } else {
        theOwnImage.reset();
    }
    theKind = aKind;
    update();
}

VnImage* VnCanvasImage::ownImageToWrite(int aWidth, int aHeight, int aChannelNum)
{
    prepareGeometryChange();
    dropRendition();
    theKind = OwnImage;
    if (!theOwnImage)
        theOwnImage = std::make_unique<VnImage>();
    if (!theOwnImage->setImage(aWidth, aHeight, aChannelNum, nullptr, 4)) {
        theOwnImage.reset();
        return nullptr;
    }
    theOwnImage->setQRoi(QRect());
    return theOwnImage.get();
}

void VnCanvasImage::ownImageChanged()
{
    dropRendition();
    update();
}

void VnCanvasImage::setCanvasView(VnScEditor* aView)
{
    theView = aView;
    dropRendition();
}

void VnCanvasImage::dropRendition()
{
    // theRendition keeps its buffer: a live stream brings a new image of the same size with every
    // frame, and the next rendition is usually of the same size too.
    theRenditionPicture = QImage();
    theRenditionZoom = 0.0;
    theRenditionScroll = QPointF();
    theRenditionViewport = QRect();
    theRenditionSource = QRect();
}

QRect VnCanvasImage::itemRect() const
{
    const VnImage* image = getShownImage();
    if (!image)
        return QRect();
    return QRect(int(x()), int(y()), image->getRoiSize().width(), image->getRoiSize().height());
}

QRectF VnCanvasImage::boundingRect() const
{
    const VnImage* image = getShownImage();
    if (!image)
        return QRectF();
    return QRectF(QPointF(0, 0), QSizeF(image->getRoiSize()));
}

QPainterPath VnCanvasImage::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

bool VnCanvasImage::collidesWith(const QGraphicsItem* anOther) const
{
    const QRect rect = itemRect();
    if (!anOther || rect.isEmpty())
        return false;
    return anOther->sceneBoundingRect().intersects(QRectF(rect));
}

void VnCanvasImage::paint(QPainter* aPainter, const QStyleOptionGraphicsItem* anOption, QWidget* aWidget)
{
    const VnImage* image = getShownImage();
    if (!image || image->getRoiSize().isEmpty())
        return;
    if (theView && aWidget && aWidget == theView->viewport())
        paintInView(aPainter, anOption, *image);
    else
        paintDirect(aPainter, anOption, *image);
}

void VnCanvasImage::paintInView(QPainter* aPainter, const QStyleOptionGraphicsItem* anOption, const VnImage& anImage)
{
    // V maps canvas coordinates to viewport pixels; the painter paints the viewport.
    const QTransform view = theView->viewportTransform();
    const double sx = view.m11();
    const double sy = view.m22();
    if (sx <= 0.0 || sy <= 0.0 || view.type() > QTransform::TxScale)
        return paintDirect(aPainter, anOption, anImage);

    const QRect viewport = theView->viewport()->rect();
    const QRect item = itemRect();
    const QRectF itemInView = view.mapRect(QRectF(item));
    const QRect painted = VnViewGeometry::coveringRect(aPainter->worldTransform().mapRect(anOption->exposedRect));
    const QRect target = VnViewGeometry::coveringRect(itemInView) & viewport & painted;
    if (target.isEmpty())
        return;
    const QRectF visible = view.inverted().mapRect(QRectF(viewport));
    const QRect source = VnViewGeometry::coveringRect(visible & QRectF(item)) & item;
    if (source.isEmpty())
        return;

    const QPointF scroll(-view.dx(), -view.dy());
    const bool wholeItem = source == item;
    auto pictureRect = [&] {
        return QRect(VnViewGeometry::map(view, theRenditionSource.topLeft()), theRenditionPicture.size());
    };
    const bool reuse = !theRenditionPicture.isNull() && std::abs(sx - theRenditionZoom) < 0.01 &&
                       viewport.size() == theRenditionViewport.size() &&
                       (scroll == theRenditionScroll || (wholeItem && theRenditionSource == item)) &&
                       pictureRect().contains(target);
    if (!reuse) {
        // The rendition covers whole image pixels at exactly the view's scale and is placed where
        // the view maps its first pixel, so the image stays under the objects at any zoom.
        const QSize size(qMax(1, VnViewGeometry::roundHalfUp(source.width() * sx)),
                         qMax(1, VnViewGeometry::roundHalfUp(source.height() * sy)));
        theRenditionZoom = sx;
        theRenditionScroll = scroll;
        theRenditionViewport = viewport;
        if (!makeRendition(anImage, source, size)) {
            dropRendition();
            return;
        }
    }

    const QRect picture = pictureRect();
    const QRect drawn = target & picture;
    if (drawn.isEmpty())
        return;
    // Device pixels, so that the rendition is copied rather than scaled again.
    aPainter->setWorldMatrixEnabled(false);
    aPainter->drawImage(drawn.topLeft(), theRenditionPicture, drawn.translated(-picture.topLeft()));
    aPainter->setWorldMatrixEnabled(true);
}

bool VnCanvasImage::makeRendition(const VnImage& anImage, const QRect& aSource, const QSize& aSize)
{
    // The shown image is the store's or the item's own, changed only on the GUI thread; its region
    // of interest is narrowed for the resize and put back at once.
    VnImage& image = const_cast<VnImage&>(anImage);
    const QRect roi = image.getQRoi();
    const QRect item = itemRect();
    const QRect region = aSource.translated(roi.topLeft() - item.topLeft());
    if (!theRendition || theRendition->getWidth() != aSize.width() || theRendition->getHeight() != aSize.height() ||
        theRendition->getChannelNum() != image.getChannelNum())
        theRendition = std::make_unique<VnImage>(aSize.width(), aSize.height(), image.getChannelNum(), nullptr, 4);
    if (theRendition->isNull())
        return false;
    theRendition->setQRoi(QRect());
    if (!image.setQRoi(region)) {
        image.setQRoi(roi);
        return false;
    }
    const int status = VnRastrel::getInstance()->resize(&image, theRendition.get(), VnRastrel::ScaleSmooth);
    image.setQRoi(roi);
    if (status != VnRastrel::StsOk)
        return false;
    theRenditionSource = aSource;
    if (theRendition->getChannelNum() == 3 && QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        // Blue, green, red and an opaque fourth byte are the screen's 32-bit layout in memory. Qt
        // would convert three-byte pixels one by one; the image library converts them at once,
        // into a buffer that, like the rendition's, is used again.
        if (!theRenditionPixels || theRenditionPixels->getWidth() != aSize.width() ||
            theRenditionPixels->getHeight() != aSize.height())
            theRenditionPixels = std::make_unique<VnImage>(aSize.width(), aSize.height(), 4, nullptr, 4);
        if (theRenditionPixels->isNull() || VnRastrel::getInstance()->convertChannelNum(
                                                theRendition.get(), 4, theRenditionPixels.get()) != VnRastrel::StsOk)
            return false;
        theRenditionPicture = QImage(theRenditionPixels->getData(), aSize.width(), aSize.height(),
                                     theRenditionPixels->getStep(), QImage::Format_RGB32);
    } else {
        const QImage picture = theRendition->getQImage();
        theRenditionPicture = picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                                : QImage::Format_RGB32);
    }
    ++theRenditionCount;
    return true;
}

void VnCanvasImage::paintDirect(QPainter* aPainter, const QStyleOptionGraphicsItem* anOption, const VnImage& anImage)
{
    const QRect roi = anImage.getQRoi();
    const QRect local =
        VnViewGeometry::coveringRect(anOption->exposedRect & boundingRect()) & QRect(QPoint(0, 0), roi.size());
    if (local.isEmpty())
        return;
    const QImage part = anImage.getQImage(local.translated(roi.topLeft()));
    aPainter->save();
    aPainter->setRenderHint(QPainter::SmoothPixmapTransform);
    aPainter->drawImage(QRectF(local), part);
    aPainter->restore();
}
