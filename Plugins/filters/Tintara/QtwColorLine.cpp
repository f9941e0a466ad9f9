/*
 * Implements a colour line: a one-dimensional picker along which one component of the current
 * colour, or its alpha, runs from 0 to its maximum. Horizontal lines run left to right, vertical
 * ones bottom to top. valueAlong and positionOfColor map between positions and values, the
 * per-component *At methods build the colour at a point from theColor, and slotPreparePixmap
 * paints the gradient into a thin image. In MidSaturation mode the line runs from full saturation
 * of the opposite hue at one end, through grey in the middle, to full saturation of
 * theRightBoundColor's hue at the other. The range handles and bound lines sit around the marker
 * rectangle, pushed out by the low and high offsets.
 */
#include "QtwColorLine.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLineHueMax = 92159;
constexpr int kLineFull = 65535;
constexpr int kLineHalfTurn = 46080;
constexpr int kLineFullTurn = 92160;

// a / b rounded: plus one when the remainder is above half of b.
qint64 lineRounded(qint64 a, qint64 b)
{
    // Examples for non-negative a: 7 / 4 has remainder 3, above 2, and gives 2; 6 / 4 has
    // remainder 2, not above 2, and gives 1.
    return a / b + (a % b > b / 2 ? 1 : 0);
}

// The hue half a turn away, wrapped: 60000 gives 106080 − 92160 = 13920.
int lineOpposite(int aHue)
{
    const int hue = aHue + kLineHalfTurn;
    return hue >= kLineFullTurn ? hue - kLineFullTurn : hue;
}

} // namespace

QtwColorLine::QtwColorLine(QWidget* aParent, const char* aName) : QtwColorPicker(aParent, aName)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    thePixmapSize.setHeight(2);
}

int QtwColorLine::length() const
{
    const QRect cr = contentsRect();
    // At least 3, so the MidSaturation halves (half, and half + odd − 1) are never zero divisors.
    return std::max(3, theOrientation == Qt::Horizontal ? cr.width() : cr.height());
}

int QtwColorLine::alongAxis(const QPoint& aPoint) const
{
    return theOrientation == Qt::Horizontal ? aPoint.x() : aPoint.y();
}

int QtwColorLine::maximum() const
{
    // Hue stops one unit short of a full turn, since 92160 is the same hue as 0. Alpha and the
    // other components go up to 65535.
    return !theShowAlpha && theComponent == Hue ? kLineHueMax : kLineFull;
}

int QtwColorLine::componentOf(const QtwColor& aColor) const
{
    if (theShowAlpha)
        return aColor.alpha();
    switch (theComponent) {
    case Red:
        return aColor.red();
    case Green:
        return aColor.green();
    case Blue:
        return aColor.blue();
    case Hue:
        return aColor.hue();
    case Saturation:
    case MidSaturation:
        return aColor.saturation();
    case Value:
        return aColor.value();
    }
    return 0;
}

int QtwColorLine::valueAlong(const QPoint& aPoint) const
{
    const qint64 max = maximum();
    // d is the distance from the maximum end: the right end horizontally, the top vertically.
    // Example: extent 256, max 65535, x = 64 on a horizontal line gives d 192 and value 65535 −
    // 49151 = 16384.
    const qint64 d = theOrientation == Qt::Horizontal ? extent() - aPoint.x() : aPoint.y();
    return int(std::clamp<qint64>(max - lineRounded(d * max, extent()), 0, max));
}

QPoint QtwColorLine::positionOfColor(const QtwColor& aColor)
{
    // The side is chosen by hue: within 10 units of the right-bound hue the colour sits right of
    // the middle, otherwise left of it, at a distance proportional to saturation.
    if (theComponent == MidSaturation && !theShowAlpha) {
        const int w = length();
        const int half = w / 2;
        const int odd = w % 2;
        const double s = aColor.saturation();
        int at;
        if (std::abs(aColor.hue() - theRightBoundColor.hue()) <= 10)
            at = half + int(std::floor(s * (half + odd - 1) / 65535.0 + 0.5));
        else
            at = half - int(std::floor(s * half / 65535.0 + 0.5));
        // Vertical lines run their right end at the top.
        return theOrientation == Qt::Horizontal ? QPoint(at, 0) : QPoint(0, w - 1 - at);
    }
    const qint64 max = maximum();
    // The inverse of valueAlong: q is the distance from the maximum end, so a component at max
    // sits at extent horizontally and at 0 vertically.
    const qint64 q = lineRounded((max - componentOf(aColor)) * qint64(extent()), max);
    return theOrientation == Qt::Horizontal ? QPoint(int(extent() - q), 0) : QPoint(0, int(q));
}

QPoint QtwColorLine::currentPosition()
{
    return positionOfColor(theColor);
}

QtwColor QtwColorLine::colorAt(const QPoint& aPoint)
{
    return theShowAlpha ? alphaAt(aPoint) : QtwColorPicker::colorAt(aPoint);
}

// The member-function pointer lets every *At method share this one body. All fields other than the
// one set come from theColor.
QtwColor QtwColorLine::withValueAt(const QPoint& aPoint, void (QtwColor::*aSetter)(int)) const
{
    QtwColor c = theColor;
    (c.*aSetter)(valueAlong(aPoint));
    return c;
}

QtwColor QtwColorLine::hueAt(const QPoint& aPoint)
{
    return withValueAt(aPoint, &QtwColor::setHue);
}

QtwColor QtwColorLine::saturationAt(const QPoint& aPoint)
{
    return withValueAt(aPoint, &QtwColor::setSaturation);
}

QtwColor QtwColorLine::valueAt(const QPoint& aPoint)
{
    return withValueAt(aPoint, &QtwColor::setValue);
}

QtwColor QtwColorLine::redAt(const QPoint& aPoint)
{
    return withValueAt(aPoint, &QtwColor::setRed);
}

QtwColor QtwColorLine::greenAt(const QPoint& aPoint)
{
    return withValueAt(aPoint, &QtwColor::setGreen);
}

QtwColor QtwColorLine::blueAt(const QPoint& aPoint)
{
    return withValueAt(aPoint, &QtwColor::setBlue);
}

QtwColor QtwColorLine::alphaAt(const QPoint& aPoint)
{
    return withValueAt(aPoint, &QtwColor::setAlpha);
}

QtwColor QtwColorLine::midSaturationAt(const QPoint& aPoint)
{
    const int w = length();
    const int half = w / 2;
    const int odd = w % 2;
    // Vertical lines are flipped so that the right end is at the top, matching positionOfColor and
    // the painted gradient.
    const qint64 at = theOrientation == Qt::Horizontal ? aPoint.x() : w - 1 - aPoint.y();
    QtwColor c = theColor;
    if (at >= half) {
        // The right half spans 0..65535 over half + odd − 1 pixels with the bound hue; the left
        // half spans it over half pixels with the opposite hue. Example, length 9: half 4, odd 1,
        // so at 8 gives (8 − 4) × 65535 / 4 = 65535, and at 4 is grey. Points past the ends cap at
        // 65536, which setSaturation then clamps.
        c.setSaturation(int(std::min<qint64>((at - half) * kLineFull / (half + odd - 1), kLineFull + 1)));
        c.setHue(theRightBoundColor.hue());
    } else {
        c.setSaturation(int(std::min<qint64>((half - at) * kLineFull / half, kLineFull + 1)));
        c.setHue(lineOpposite(theRightBoundColor.hue()));
    }
    return c;
}

QRect QtwColorLine::markerRect()
{
    return markerRect(theColor);
}

QRect QtwColorLine::markerRect(const QtwColor& aColor)
{
    const QRect cr = contentsRect();
    // positionOfColor works in contents coordinates, so the contents' top-left is added. The
    // marker is 9 pixels along the line (±4) and spans the contents across it.
    const QPoint p = positionOfColor(aColor) + cr.topLeft();
    if (theOrientation == Qt::Horizontal)
        return QRect(QPoint(p.x() - 4, cr.top()), QPoint(p.x() + 4, cr.bottom()));
    return QRect(QPoint(cr.left(), p.y() - 4), QPoint(cr.right(), p.y() + 4));
}

QPoint QtwColorLine::clampedOnLine(int anAlong) const
{
    const int at = std::clamp(anAlong, 0, length() - 1);
    return theOrientation == Qt::Horizontal ? QPoint(at, 1) : QPoint(1, at);
}

// The bounds are read at the range markers, kept on the line: a range reaching the end reads the
// end's colour, never one beyond it.
QtwColor QtwColorLine::lowBoundColor()
{
    const QRect mk = markerRect();
    return colorAt(
        clampedOnLine(theOrientation == Qt::Horizontal ? mk.left() - theLowOffset : mk.top() - theLowOffset));
}

QtwColor QtwColorLine::highBoundColor()
{
    const QRect mk = markerRect();
    return colorAt(
        clampedOnLine(theOrientation == Qt::Horizontal ? mk.right() + theHighOffset : mk.bottom() + theHighOffset));
}

void QtwColorLine::lowBoundLine(QPoint& aFrom, QPoint& aTo)
{
    const QRect mk = markerRect();
    if (theOrientation == Qt::Horizontal) {
        aFrom = QPoint(mk.left() - theLowOffset, mk.top());
        aTo = QPoint(mk.left() - theLowOffset, mk.bottom());
    } else {
        aFrom = QPoint(mk.left(), mk.top() - theLowOffset);
        aTo = QPoint(mk.right(), mk.top() - theLowOffset);
    }
}

void QtwColorLine::highBoundLine(QPoint& aFrom, QPoint& aTo)
{
    const QRect mk = markerRect();
    if (theOrientation == Qt::Horizontal) {
        aFrom = QPoint(mk.right() + theHighOffset, mk.top());
        aTo = QPoint(mk.right() + theHighOffset, mk.bottom());
    } else {
        aFrom = QPoint(mk.left(), mk.bottom() + theHighOffset);
        aTo = QPoint(mk.right(), mk.bottom() + theHighOffset);
    }
}

QRect QtwColorLine::lowBoundRect()
{
    const QRect mk = markerRect();
    if (theOrientation == Qt::Horizontal) {
        const int lowX = mk.left() - theLowOffset;
        // Rectangles are inclusive of both corners. On horizontal lines the low handle is 11 × 11,
        // hanging from the marker's bottom, and the high handle is 7 pixels wide over the marker's
        // height. On vertical lines the low handle reaches 10 pixels past the marker's right edge.
        return QRect(QPoint(lowX - 5, mk.bottom() - 10), QPoint(lowX + 5, mk.bottom()));
    }
    const int lowY = mk.top() - theLowOffset;
    return QRect(QPoint(mk.left(), lowY - 5), QPoint(mk.right() + 10, lowY + 5));
}

QRect QtwColorLine::highBoundRect()
{
    const QRect mk = markerRect();
    if (theOrientation == Qt::Horizontal) {
        const int highX = mk.right() + theHighOffset;
        return QRect(QPoint(highX - 3, mk.top()), QPoint(highX + 3, mk.bottom()));
    }
    const int highY = mk.bottom() + theHighOffset;
    return QRect(QPoint(mk.left(), highY - 3), QPoint(mk.right(), highY + 3));
}

// Tells whether moving to aColor changes the painted gradient. The gradient depends on every field
// except the line's own, so only the others are compared. MidSaturation paints from
// theRightBoundColor, so a change of theColor never requires a repaint for it.
bool QtwColorLine::needsNewPixmap(const QtwColor& aColor)
{
    const QtwColor& c = theColor;
    // An alpha line shows the whole colour.
    if (theShowAlpha)
        return aColor.hue() != c.hue() || aColor.saturation() != c.saturation() || aColor.value() != c.value();
    switch (theComponent) {
    case Red:
        return aColor.green() != c.green() || aColor.blue() != c.blue();
    case Green:
        return aColor.red() != c.red() || aColor.blue() != c.blue();
    case Blue:
        return aColor.red() != c.red() || aColor.green() != c.green();
    case Hue:
        return aColor.saturation() != c.saturation() || aColor.value() != c.value();
    case Saturation:
        return aColor.hue() != c.hue() || aColor.value() != c.value();
    case Value:
        return aColor.hue() != c.hue() || aColor.saturation() != c.saturation();
    case MidSaturation:
        return false;
    }
    return true;
}

QSize QtwColorLine::sizeHint() const
{
    return theOrientation == Qt::Horizontal ? QSize(258, 22) : QSize(22, 258);
}

QSize QtwColorLine::minimumSizeHint() const
{
    return theOrientation == Qt::Horizontal ? QSize(66, 22) : QSize(22, 66);
}

void QtwColorLine::slotRightBoundColor(const QtwColor& aColor)
{
    // The position is taken before the bound changes, while positionOfColor still uses the old
    // hue. The marker therefore stays in place and the colour at that spot is recomputed for the
    // new bound.
    const QPoint p = currentPosition();
    theRightBoundColor = aColor;
    slotColor(midSaturationAt(p));
    slotDirtyPixmap();
}

void QtwColorLine::slotRightBoundColor(const QColor& aColor)
{
    // Starts from the current bound, so a grey or black QColor keeps its hue, which setRgb leaves
    // alone in those cases.
    QtwColor c = theRightBoundColor;
    c.setRgb(aColor);
    slotRightBoundColor(c);
}

void QtwColorLine::slotOrientation(Qt::Orientation anOrientation)
{
    if (anOrientation == theOrientation)
        return;
    theOrientation = anOrientation;
    // The thickness of 2 stays across the line while the length swaps axes: a 256 × 2 horizontal
    // pixmap becomes 2 × 256.
    if (anOrientation == Qt::Horizontal)
        thePixmapSize = QSize(thePixmapSize.height(), 2);
    else
        thePixmapSize = QSize(2, thePixmapSize.width());
    slotDirtyPixmap();
    updateGeometry();
    adjustSize();
}

void QtwColorLine::slotShowAlpha(bool aShow)
{
    if (aShow == theShowAlpha)
        return;
    theShowAlpha = aShow;
    slotDirtyPixmap();
}

void QtwColorLine::slotPreparePixmap()
{
    // At least 1 × 1, so the image is never empty and the divisions by w and h below never divide
    // by zero.
    const int w = std::max(1, thePixmapSize.width());
    const int h = std::max(1, thePixmapSize.height());
    const bool horizontal = theOrientation == Qt::Horizontal;
    const qint64 max = maximum();
    QImage image(w, h, QImage::Format_RGB32);
    QtwColor background;
    background.setRgb(palette().color(backgroundRole()));
    const int length = horizontal ? w : h;
    const int half = std::max(1, length / 2);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // k rises from 0 at the left, or falls from max at the top. Example: w 256 and the hue
            // maximum 92159 give x 128 → 128 × 92159 / 256 = 46079.
            const int k = int(horizontal ? x * max / w : max - y * max / h);
            QtwColor c = theColor;
            if (theShowAlpha) {
                c.setAlpha(k);
                // Alpha lines blend the current colour over the widget's background colour, so low
                // alpha shows mostly background.
                row[x] = QtwColor::blendOver(c, background).rgb();
                continue;
            }
            switch (theComponent) {
            case Red:
                c.setRed(k);
                break;
            case Green:
                c.setGreen(k);
                break;
            case Blue:
                c.setBlue(k);
                break;
            case Hue:
                c.setHue(k);
                break;
            case Saturation:
                c.setSaturation(k);
                break;
            case Value:
                c.setValue(k);
                break;
            case MidSaturation: {
                // The right end at the top of a vertical line.
                const int at = horizontal ? x : length - 1 - y;
                c = theRightBoundColor;
                // Example, length 256: half 128. At 255 the saturation is 127 × 65535 / 128 =
                // 65023 with the bound hue, at 0 it is 65535 with the opposite hue, and at 128 the
                // colour is grey. half is at least 1 so that a length of 1 does not divide by
                // zero.
                if (at > length / 2) {
                    c.setSaturation((at - length / 2) * kLineFull / half);
                    c.setHue(theRightBoundColor.hue());
                } else {
                    c.setSaturation((length / 2 - at) * kLineFull / half);
                    c.setHue(lineOpposite(theRightBoundColor.hue()));
                }
                break;
            }
            }
            // Sets the top byte to 0xff on the 0x00RRGGBB value, since Format_RGB32 stores pixels
            // as 0xffRRGGBB.
            row[x] = 0xff000000u | c.toRgb();
        }
    }
    thePixmap = QPixmap::fromImage(image);
}
