/*
 * Builds the pan window's picture. updatePanImage() scales the kernel's main image into a
 * thumbnail the size of the window. It lays a white layer over the part the view shows, with alpha
 * 128 there and 0 elsewhere. The result goes into theComposed, which paintEvent() draws. The four
 * images are made at the first refresh and kept, so later refreshes only rewrite their pixels.
 */
#include "VnPanWindow.h"

#include "VnImage.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"

#include <QPaintEvent>
#include <QPainter>

VnPanWindow::VnPanWindow(VnScEditor* aView, const QString& aName, Qt::WindowFlags aFlags)
    : QFrame(aView, aFlags), theView(aView)
{
    setObjectName(aName);
}

VnPanWindow::~VnPanWindow() = default;

void VnPanWindow::updatePanImage()
{
    const VnImage* main = VnSFKernelData::getInstance()->getImage();
    const int w = width();
    const int h = height();
    if (!main || main->isNull() || main->getRoiSize().isEmpty() || w <= 0 || h <= 0)
        return;
    VnRastrel* rastrel = VnRastrel::getInstance();
    const int channels = main->getChannelNum();

    // A main image of another channel count (a grey camera after a colour file) needs new images.
    if (theThumbnail && theThumbnail->getChannelNum() != channels) {
        theThumbnail.reset();
        theComposed.reset();
    }
    if (!theThumbnail)
        theThumbnail = std::make_unique<VnImage>(w, h, channels, nullptr, 4);
    rastrel->resize(main, theThumbnail.get(), VnRastrel::ScaleSmooth);
    if (!theWhiteLayer) {
        theWhiteLayer = std::make_unique<VnImage>(w, h, 4, nullptr, 4);
        const uchar white[4] = {255, 255, 255, 255};
        rastrel->fillColor(theWhiteLayer.get(), white);
    }
    // The blend needs colour; a grey main image gets a colour thumbnail for it.
    const int composedChannels = channels == 1 ? 3 : channels;
    if (!theComposed)
        theComposed = std::make_unique<VnImage>(w, h, composedChannels, nullptr, 4);
    if (!theVeilMask)
        theVeilMask = std::make_unique<VnImage>(w, h, 1, nullptr, 4);

    const uchar zero = 0;
    // The mask's region of interest is set from an empty rectangle for the zero fill and again
    // before the channel copy, while the half fill runs inside the veil rectangle alone.
    theVeilMask->setQRoi(QRect());
    rastrel->fillColor(theVeilMask.get(), &zero);

    // Example: main ROI 2000 wide, thumbnail 160, so ratio 0.08; zoom 0.5 and scroll x 400 give
    // canvas corner 800, so veil x 64; a 600 px viewport gives width 600 * 0.08 / 0.5 = 96; 64 +
    // 96 = 160 fits.
    const double ratio = double(theVeilMask->getWidth()) / main->getRoiSize().width();
    const QTransform world = theView->transform();
    const double zoom = world.m11();
    const QPointF corner = world.inverted().map(QPointF(theView->contentsX(), theView->contentsY()));
    const QRect veil(int(corner.x() * ratio), int(corner.y() * ratio), int(theView->viewport()->width() * ratio / zoom),
                     int(theView->viewport()->height() * ratio / zoom));
    const QRect whole(0, 0, theVeilMask->getWidth(), theVeilMask->getHeight());
    theVeilRect = veil.x() + veil.width() <= whole.width() && veil.y() + veil.height() <= whole.height() ? veil : whole;
    theVeilMask->setQRoi(theVeilRect);
    const uchar half = 128;
    if (!theVeilMask->getRoiSize().isEmpty())
        rastrel->fillColor(theVeilMask.get(), &half);
    theVeilMask->setQRoi(QRect());

    // The mask becomes the white layer's alpha, so the Atop blend lightens the thumbnail only
    // inside the veil.
    rastrel->copyChannel(theVeilMask.get(), 0, theWhiteLayer.get(), 3);
    if (channels == 1) {
        VnImage colour(w, h, 3, nullptr, 4);
        rastrel->convertChannelNum(theThumbnail.get(), 3, &colour);
        rastrel->alphaCombine(&colour, theWhiteLayer.get(), VnRastrel::AlphaAtop, theComposed.get());
    } else {
        rastrel->alphaCombine(theThumbnail.get(), theWhiteLayer.get(), VnRastrel::AlphaAtop, theComposed.get());
    }
    update();
}

void VnPanWindow::paintEvent(QPaintEvent* anEvent)
{
    // The frame paints first and the picture goes over it.
    QFrame::paintEvent(anEvent);
    QPainter painter(this);
    drawContents(&painter);
}

void VnPanWindow::drawContents(QPainter* aPainter)
{
    if (theComposed)
        aPainter->drawImage(0, 0, theComposed->getQImage());
}
