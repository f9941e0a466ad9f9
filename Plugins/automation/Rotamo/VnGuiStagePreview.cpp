/*
 * Draws the stage travel as a black rectangle fitted into the widget. On top it shows either the
 * target and current positions or a grid of scan tiles, all in stage units through theTransform.
 * setRange computes the transform and toStage inverts it to turn a press into a stage point;
 * paintEvent reads the public fields as the owners last set them.
 */
#include "VnGuiStagePreview.h"
#include "VnPreviewPainting.h"

#include <algorithm>

#include <QPainter>
#include <QPen>

VnGuiStagePreview::VnGuiStagePreview(QWidget* aParent, Qt::WindowFlags aFlags) : QWidget(aParent, aFlags)
{
}

void VnGuiStagePreview::setRange(double aXMin, double aXMax, double aYMin, double aYMax)
{
    // Worked example: a 200×100 widget and travel 0..1000 on both axes give s = min(0.2, 0.1) =
    // 0.1, dx = (200 − 100)/2 = 50 and dy = 0. The travel then fills the height and is centred
    // horizontally.
    theRange = QRect(QPoint(int(aXMin), int(aYMin)), QPoint(int(aXMax), int(aYMax)));
    const double w = width();
    const double h = height();
    const double spanX = aXMax - aXMin;
    const double spanY = aYMax - aYMin;
    // A stage that reports no travel on an axis would divide by zero: keep a scale that leaves the
    // transform invertible and draw nothing but the range.
    theHasExtent = spanX > 0.0 && spanY > 0.0;
    const double s = theHasExtent ? std::min(w / spanX, h / spanY) : 1.0;
    const double dx = (w - spanX * s) / 2 - aXMin * s;
    const double dy = (h - spanY * s) / 2 - aYMin * s;
    theTransform = QTransform(s, 0, 0, s, dx, dy);
    update();
}

QPoint VnGuiStagePreview::toStage(const QPointF& aWidgetPos) const
{
    // The mapped point is truncated toward zero, so 12.9 becomes 12.
    const QPointF p = theTransform.inverted().map(aWidgetPos);
    return QPoint(int(p.x()), int(p.y()));
}

void VnGuiStagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!automationPaintRange(painter, theTransform, theRange, isEnabled() && theHasExtent))
        return;
    if (theScanDisplay) {
        painter.setPen(QPen(Qt::blue, 0));
        // Tile (r, c) is centred at (c·theStepX + theFirstTileX, r·theStepY + theFirstTileY); the
        // red box is one tile centred on the current position.
        for (int r = 0; r < theRows; ++r)
            for (int c = 0; c < theColumns; ++c)
                painter.drawRect(int(c * theStepX + theFirstTileX - theTileWidth / 2),
                                 int(r * theStepY + theFirstTileY - theTileHeight / 2), int(theTileWidth),
                                 int(theTileHeight));
        painter.setPen(QPen(Qt::red, 0));
        painter.drawRect(int(theCurrentPosition.x() - theTileWidth / 2),
                         int(theCurrentPosition.y() - theTileHeight / 2), int(theTileWidth), int(theTileHeight));
        return;
    }
    painter.setPen(QPen(Qt::blue, 0));
    // The labels are drawn in widget pixels: Y near the top, and X at the bottom edge given by
    // maximumHeight.
    painter.resetTransform();
    painter.drawText(QPointF(0, 10), QStringLiteral("Y:%1 um").arg(theCurrentPosition.y(), 0, 'f', 2));
    painter.drawText(QPointF(0, maximumHeight()), QStringLiteral("X:%1 um").arg(theCurrentPosition.x(), 0, 'f', 2));
    painter.setTransform(theTransform);
    // Arms of about five widget pixels at any scale.
    const double arm = 5 / theTransform.m11();
    // Coordinates are truncated to whole stage units before drawing.
    const auto cross = [&painter, arm](const QPointF& aAt) {
        painter.drawLine(int(aAt.x()), int(aAt.y() - arm), int(aAt.x()), int(aAt.y() + arm));
        painter.drawLine(int(aAt.x() - arm), int(aAt.y()), int(aAt.x() + arm), int(aAt.y()));
    };
    painter.setPen(QPen(Qt::red, 0));
    // The target is drawn first, so the white current-position cross lies on top when the two
    // meet.
    cross(theTargetPosition);
    painter.setPen(QPen(Qt::white, 0));
    cross(theCurrentPosition);
}
