#pragma once

// Whether an annotation object paints only inside the area it asks the view to repaint: whatever
// it draws outside stays on the screen as a smear when it moves.

#include "VnScEditor.h"
#include "VnScObject.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>

#include <cmath>

namespace NotavoPaintCheck {

// The device pixels anItem paints outside its repaint area when the view shows it at aZoom, on a
// canvas of aCanvasSize. The item is scaled to aZoom first, as the view does when it zooms.
inline int pixelsOutsideArea(VnScObject& anItem, double aZoom, const QSize& aCanvasSize)
{
    anItem.adjustScale(QTransform::fromScale(aZoom, aZoom));
    QImage image(int(std::ceil(aCanvasSize.width() * aZoom)), int(std::ceil(aCanvasSize.height() * aZoom)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.scale(aZoom, aZoom);
        // The view paints an item in its own coordinates, whose origin is the item's position.
        painter.translate(anItem.pos());
        anItem.paint(&painter, nullptr, nullptr);
    }
    const QRectF area = anItem.boundingRect().translated(anItem.pos());
    const int left = int(std::floor(area.left() * aZoom));
    const int top = int(std::floor(area.top() * aZoom));
    const int right = int(std::ceil(area.right() * aZoom));
    const int bottom = int(std::ceil(area.bottom() * aZoom));
    int outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0 && (x < left || x >= right || y < top || y >= bottom))
                ++outside;
        }
    }
    return outside;
}

} // namespace NotavoPaintCheck
