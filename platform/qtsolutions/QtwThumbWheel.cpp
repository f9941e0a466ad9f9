/*
 * A value-editing thumb wheel built on QAbstractSlider's range and value. A press stores an
 * anchor: the pointer position along the axis and the value at that moment. Each move then
 * recomputes the value from that anchor times unitsPerPixel, and fitted wraps or clamps the result
 * into the range. Mouse-wheel deltas collect in theWheelRest until they make whole notches, which
 * step the value. paintEvent turns the same value back into a rotation angle, so the drawn cogs
 * follow the pointer.
 */
#include "QtwThumbWheel.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// One notch of a common mouse wheel, in eighths of a degree.
constexpr int kNotch = 120;
} // namespace

QtwThumbWheel::QtwThumbWheel(QWidget* aParent) : QAbstractSlider(aParent)
{
    // Qt::WheelFocus lets the wheel take focus by tab, by click and by mouse wheel, and the focus
    // frame drawn in paintEvent shows it.
    setFocusPolicy(Qt::WheelFocus);
    setOrientation(Qt::Horizontal);
}

QtwThumbWheel::QtwThumbWheel(int aMinValue, int aMaxValue, int aPageStep, int aValue, Qt::Orientation anOrientation,
                             QWidget* aParent)
    : QtwThumbWheel(aParent)
{
    // The range is set before the value because setValue clamps to the current range; against the
    // default range a larger initial value would be cut short.
    setRange(aMinValue, aMaxValue);
    setPageStep(aPageStep);
    setValue(aValue);
    setOrientation(anOrientation);
}

void QtwThumbWheel::setTransmissionRatio(double aRatio)
{
    // Written as a negated comparison so that NaN is rejected along with zero and negative ratios.
    if (!(aRatio > 0.0))
        return;
    theRatio = aRatio;
    update();
}

void QtwThumbWheel::setCogCount(int aCount)
{
    // Keeps the cog pitch in paintEvent, 2π / count, from dividing by zero.
    theCogCount = std::max(1, aCount);
    update();
}

QSize QtwThumbWheel::sizeHint() const
{
    return orientation() == Qt::Horizontal ? QSize(120, 15) : QSize(15, 120);
}

QSize QtwThumbWheel::minimumSizeHint() const
{
    return orientation() == Qt::Horizontal ? QSize(30, 10) : QSize(10, 30);
}

int QtwThumbWheel::length() const
{
    // Never below 1, so unitsPerPixel does not divide by zero while the widget has collapsed to
    // nothing.
    return std::max(1, orientation() == Qt::Horizontal ? width() : height());
}

double QtwThumbWheel::along(const QPointF& aPos) const
{
    // Up raises a vertical wheel's value, as on a slider.
    return orientation() == Qt::Horizontal ? aPos.x() : -aPos.y();
}

double QtwThumbWheel::unitsPerPixel() const
{
    // Worked in double so that maximum - minimum cannot overflow int. For example, a range of
    // 0..1000 on a 200-pixel wheel gives 5 units per pixel at ratio 1, and 1.25 at ratio 4.
    return (double(maximum()) - double(minimum())) / (length() * theRatio);
}

int QtwThumbWheel::fitted(qint64 aValue) const
{
    // 64-bit so that high - low + 1 stays exact even for the full int range.
    const qint64 low = minimum();
    const qint64 high = maximum();
    if (!theWrapsAround)
        return int(std::clamp(aValue, low, high));
    const qint64 size = high - low + 1;
    // The remainder can be negative, so it is shifted up into 0..size-1. For a range of 0..9, -3
    // gives -3 % 10 = -3, then 7; 12 gives 2.
    qint64 offset = (aValue - low) % size;
    if (offset < 0)
        offset += size;
    return int(low + offset);
}

void QtwThumbWheel::mousePressEvent(QMouseEvent* anEvent)
{
    if (anEvent->button() != Qt::LeftButton) {
        anEvent->ignore();
        return;
    }
    theDragging = true;
    theGrabPos = along(anEvent->position());
    theGrabValue = value();
    // Marks the slider as down so isSliderDown reports the drag and QAbstractSlider emits
    // sliderPressed, and later sliderReleased.
    setSliderDown(true);
    anEvent->accept();
}

void QtwThumbWheel::mouseMoveEvent(QMouseEvent* anEvent)
{
    if (!theDragging) {
        anEvent->ignore();
        return;
    }
    const double pos = along(anEvent->position());
    // The value is always derived from the anchor rather than from the last move, so rounding does
    // not build up. For example, grabbed at value 100 at x = 50, with 5 units per pixel, x = 60
    // gives 100 + 50 = 150.
    const qint64 wanted = theGrabValue + qint64(std::llround((pos - theGrabPos) * unitsPerPixel()));
    const int next = fitted(wanted);
    // next differs from wanted only when clamping cut it. Without limitedDrag the anchor stays, so
    // the pointer has to travel back over the lost distance first.
    if (!theWrapsAround && theLimitedDrag && next != wanted) {
        // Past an end: the drag starts anew from here, so turning back moves away from the end at once.
        theGrabPos = pos;
        theGrabValue = next;
    }
    // QAbstractSlider emits valueChanged only when the value really changes, so a clamped move at
    // an end emits nothing.
    setValue(next);
    anEvent->accept();
}

void QtwThumbWheel::mouseReleaseEvent(QMouseEvent* anEvent)
{
    // Releasing another button in mid-drag leaves the left-button drag going.
    if (!theDragging || anEvent->button() != Qt::LeftButton) {
        anEvent->ignore();
        return;
    }
    theDragging = false;
    setSliderDown(false);
    anEvent->accept();
}

void QtwThumbWheel::wheelEvent(QWheelEvent* anEvent)
{
    const QPoint delta = anEvent->angleDelta();
    // Fine-grained wheels send parts of a notch; the value moves once a whole notch has come.
    theWheelRest += delta.y() != 0 ? delta.y() : delta.x();
    // Division truncates toward zero, so both directions keep their remainder. For example, 40 +
    // 40 + 40 makes one notch with rest 0, and -130 makes -1 with rest -10.
    const int notches = theWheelRest / kNotch;
    theWheelRest -= notches * kNotch;
    if (notches != 0) {
        // A positive delta, meaning the wheel turned away from the user, lowers the value unless
        // mouseWheelRevert is set.
        const qint64 step = qint64(notches) * singleStep() * (theWheelRevert ? 1 : -1);
        // The sum is formed in 64 bits before fitting, so a large step at the ends of the int
        // range neither overflows nor skips wrapping.
        setValue(fitted(qint64(value()) + step));
    }
    anEvent->accept();
}

void QtwThumbWheel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool horizontal = orientation() == Qt::Horizontal;
    const QRect area = rect();
    // The widget's length is taken as the wheel's diameter, seen from the side.
    const int span = length();
    const double radius = span / 2.0;

    // The wheel's face: light where it faces the user, dark where it turns away.
    QLinearGradient shade(area.topLeft(), horizontal ? area.topRight() : area.bottomLeft());
    const QColor light = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Button);
    const QColor dark = light.darker(220);
    shade.setColorAt(0.0, dark);
    shade.setColorAt(0.5, light.lighter(115));
    shade.setColorAt(1.0, dark);
    painter.fillRect(area, shade);

    // The cogs turn with the value as the surface follows the pointer: a drag of d pixels turns
    // the wheel by d / radius.
    const double perPixel = unitsPerPixel();
    // The value's offset is converted back to pixels, then to radians by dividing by the radius.
    // For example, an offset of 50 at 5 units per pixel is 10 px, which on radius 60 is 1/6 rad.
    // An empty range gives perPixel 0 and no turn.
    const double turned = perPixel > 0.0 ? (value() - minimum()) / perPixel / radius : 0.0;
    const double pitch = 2.0 * std::numbers::pi / theCogCount;
    const QColor ridge = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Dark);
    for (int k = 0; k < theCogCount; ++k) {
        // Both terms are never negative, because value ≥ minimum, so fmod leaves the angle in [0,
        // 2π).
        const double angle = std::fmod(k * pitch + turned, 2.0 * std::numbers::pi);
        // Only the front half of the wheel, 0 < angle < π, is visible. Cogs on the back half and
        // exactly at the edge are skipped.
        if (angle <= 0.0 || angle >= std::numbers::pi)
            continue;
        // Projection of the cog onto the axis. Angles 0 and π land at the two ends, and the cosine
        // crowds cogs toward the edges the way a real cylinder looks.
        const double pos = radius * (1.0 - std::cos(angle));
        QColor color = ridge;
        // Opacity runs from 0.35 at the edges to 1.0 at the middle (angle π/2), which adds to the
        // face's shading.
        color.setAlphaF(float(0.35 + 0.65 * std::sin(angle)));
        painter.setPen(QPen(color, 1.0));
        if (horizontal)
            painter.drawLine(QPointF(pos, area.top() + 2), QPointF(pos, area.bottom() - 1));
        else
            painter.drawLine(QPointF(area.left() + 2, span - pos), QPointF(area.right() - 1, span - pos));
    }

    painter.setPen(palette().color(QPalette::Shadow));
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one pixel so that the 1-pixel pen draws inside the widget rather than past its
    // right and bottom edges.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.0, Qt::DotLine));
        // The dotted focus frame sits one pixel inside the border.
        painter.drawRect(area.adjusted(1, 1, -2, -2));
    }
}
