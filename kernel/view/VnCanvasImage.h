#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QTransform>

#include <memory>

class MyQCanvas;
class VnImage;
class VnScEditor;

// The canvas item that shows an image: it paints straight from a VnImage and, at any zoom,
// resamples only the part that is visible in its view, once, to screen resolution. That rendition
// is kept, and every later repaint of a part of the view only cuts the needed rectangle out of it,
// until the zoom changes by 0.01 or more, the viewport changes size, the view scrolls while the
// image is only partly visible, or setImage() is called. So a 10,000 x 10,000 image in a
// 1000 x 800 viewport costs one resize of the visible part, never of the whole image.
//
// The item shows the region of interest of its image; its rectangle on the canvas is (x, y, region
// width, region height). Painting into another view or device (printing, rendering the scene into
// an image) resamples the painted part directly and leaves the rendition alone.
class VnCanvasImage : public QGraphicsItem
{
public:
    enum ImageType
    {
        DocumentImage = 0,  // the kernel data store's document image, read afresh at every use
        SegmentedImage = 1, // the store's segmented image, likewise
        OwnImage = 2        // a deep copy that the item owns
    };
    enum
    {
        Type = 1024
    };

    // Starts hidden; its creator sets its z and shows it. anImage is copied for OwnImage and not
    // used otherwise.
    VnCanvasImage(ImageType aKind, MyQCanvas* aCanvas, VnScEditor* aView, const VnImage* anImage);
    ~VnCanvasImage() override;

    // Shows another image (null: none); the rendition is dropped and rebuilt on the next paint.
    // Call it for every new image: the rendition does not notice pixels that change underneath.
    void setImage(ImageType aKind, const VnImage* anImage);
    ImageType getImageType() const { return theKind; }
    // The item's own image, null unless the kind is OwnImage.
    VnImage* getImage() const { return theOwnImage.get(); }
    // For a picture composed straight into the item, without a copy: the item shows its own image
    // of aWidth x aHeight pixels of aChannelNum channels, keeping its buffer when the geometry is
    // the same as before, and hands it out to be written; then call ownImageChanged(). The pixels
    // are unspecified until written. Null when no such image can be made.
    VnImage* ownImageToWrite(int aWidth, int aHeight, int aChannelNum);
    // The own image's pixels changed: the rendition is dropped and the item painted again.
    void ownImageChanged();
    // The image the kind selects, null when there is none.
    const VnImage* getShownImage() const;

    void setZ(double aZ) { setZValue(aZ); }
    double z() const { return zValue(); }

    void setCanvasView(VnScEditor* aView);
    VnScEditor* getCanvasView() const { return theView; }
    void adjustScale(const QTransform&) {}

    int rtti() const { return Type; }
    int type() const override { return Type; }
    // Whether anOther's bounding rectangle meets the item's rectangle; false without an image.
    bool collidesWith(const QGraphicsItem* anOther) const;

    // How many renditions the item has made so far.
    int getRenditionCount() const { return theRenditionCount; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* aPainter, const QStyleOptionGraphicsItem* anOption, QWidget* aWidget) override;

private:
    void dropRendition();
    // The item's rectangle in canvas coordinates; empty without an image.
    QRect itemRect() const;
    void paintInView(QPainter* aPainter, const QStyleOptionGraphicsItem* anOption, const VnImage& anImage);
    void paintDirect(QPainter* aPainter, const QStyleOptionGraphicsItem* anOption, const VnImage& anImage);
    // Resamples the source rectangle aSource (canvas coordinates, inside the item) into a new
    // rendition of aSize pixels.
    bool makeRendition(const VnImage& anImage, const QRect& aSource, const QSize& aSize);

    ImageType theKind;
    std::unique_ptr<VnImage> theOwnImage;
    // The rendition: the visible source pixels resampled to screen pixels, as the image library
    // made it and converted once into the screen's pixel format for painting. There is one while
    // the picture is not null; the resize target outlives a drop, to be resized into again. A
    // colour rendition's picture shows the pixels of theRenditionPixels (four channels, the screen's
    // layout), which outlive a drop too.
    std::unique_ptr<VnImage> theRendition;
    std::unique_ptr<VnImage> theRenditionPixels;
    QImage theRenditionPicture;
    double theRenditionZoom = 0.0;
    QPointF theRenditionScroll; // the view's scroll position when the rendition was made
    QRect theRenditionViewport;
    QRect theRenditionSource; // canvas pixels the rendition covers
    int theRenditionCount = 0;
    QPointer<VnScEditor> theView;
};
