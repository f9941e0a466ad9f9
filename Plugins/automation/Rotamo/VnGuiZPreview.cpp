/*
 * Draws the focus travel as a black band, with horizontal lines at z positions mapped by
 * theTransform, which scales only y; toStage inverts the transform for presses.
 */
#include "VnGuiZPreview.h"
#include "VnPreviewPainting.h"

#include <QPainter>
#include <QPen>

VnGuiZPreview::VnGuiZPreview(QWidget* aParent, Qt::WindowFlags aFlags) : QWidget(aParent, aFlags)
{
}

void VnGuiZPreview::setRange(double aZMin, double aZMax)
{
    theRange = QRect(QPoint(0, int(aZMin)), QPoint(width(), int(aZMax)));
    const double h = height();
    const double span = aZMax - aZMin;
    // A drive without travel would divide by zero: scale 1 around the middle, range only.
    theHasExtent = span > 0.0;
    // Worked example: height 100 and travel 0..5000 give scale 0.02 and dy 0, so z 2500 lands at
    // pixel 50.
    const double scale = theHasExtent ? h / span : 1.0;
    const double dy = (h - span * scale) / 2 - aZMin * scale;
    theTransform = QTransform(1, 0, 0, scale, 0, dy);
    update();
}

int VnGuiZPreview::toStage(const QPointF& aWidgetPos) const
{
    return int(theTransform.inverted().map(aWidgetPos).y());
}

void VnGuiZPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!automationPaintRange(painter, theTransform, theRange, isEnabled() && theHasExtent))
        return;
    const auto line = [&painter, this](double aZ) { painter.drawLine(0, int(aZ), width(), int(aZ)); };
    if (theScanDisplay) {
        painter.setPen(QPen(Qt::blue, 0));
        // Slice i lies at theFirstSlice + i·theSliceStep; a theSlices of 0 or less draws none.
        for (int i = 0; i < theSlices; ++i)
            line(theFirstSlice + i * theSliceStep);
        painter.setPen(QPen(Qt::red, 0));
    } else {
        painter.setPen(QPen(Qt::red, 0));
        line(theTargetPosition);
        painter.setPen(QPen(Qt::white, 0));
    }
    // The current position is drawn last, over the slices or the target.
    line(theCurrentPosition);
}
