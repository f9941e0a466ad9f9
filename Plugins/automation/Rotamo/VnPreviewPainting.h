#pragma once

#include <QPainter>
#include <QPen>
#include <QRect>
#include <QTransform>

// What the stage and focus previews paint alike: the travel range filled black, in the preview's
// stage-to-widget transform. Pens are hairlines: the travel is scaled by a hundredth or less,
// which would thin any wider pen away. True when marks go on the range (aMarks: an enabled
// preview whose range has an extent); the painter then has no brush.
inline bool automationPaintRange(QPainter& aPainter, const QTransform& aTransform, const QRect& aRange, bool aMarks)
{
    aPainter.setPen(QPen(Qt::black, 0));
    aPainter.setBrush(Qt::black);
    aPainter.setTransform(aTransform);
    aPainter.drawRect(aRange);
    if (!aMarks)
        return false;
    aPainter.setBrush(Qt::NoBrush);
    return true;
}
