#include "VnVideoView.h"

#include <QPainter>

VnVideoView::VnVideoView(QWidget* aParent) : QWidget(aParent)
{
    // Every pixel is painted from the frame; nothing of the parent shows through.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VnVideoView::setFrame(const QImage& aFrame)
{
    theFrame = aFrame;
    update();
}

void VnVideoView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (theFrame.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), theFrame);
}
