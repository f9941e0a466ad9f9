/*
 * Implements the tool button that shows one colour component as a swatch and lets a vertical drag
 * step that component. The colour slots store into theColor and repaint through slotShowColor. A
 * press records the cursor position. Each move turns the vertical distance into whole steps,
 * applies only the change since the last move, and emits signalColorChanged, with
 * signalStartInteraction before the first change of the press. A release emits
 * signalStopInteraction only if a start went out. The cursor is read and moved through a
 * replaceable seam, by default the real screen cursor.
 */
#include "QtwColorComponentButton.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

#include <algorithm>

namespace {

constexpr int kButtonStep = 256;
constexpr int kButtonFullHue = 92160;

// The default seam, using QCursor and the screen under the point. It falls back to the primary
// screen, and to an empty rectangle when there is no screen at all.
class ButtonScreenCursor : public QtwCursorSeam
{
public:
    QPoint pos() const override { return QCursor::pos(); }
    void setPos(const QPoint& aPos) override { QCursor::setPos(aPos); }
    QRect screenGeometry(const QPoint& aPos) const override
    {
        QScreen* screen = QGuiApplication::screenAt(aPos);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        return screen ? screen->geometry() : QRect();
    }
};

} // namespace

QtwColorComponentButton::QtwColorComponentButton(QWidget* aParent, const char* aName)
    : QToolButton(aParent), theCursor(std::make_unique<ButtonScreenCursor>())
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    // The swatch is the button's own background.
    setAutoFillBackground(true);
    // Paints the swatch and the "R" caption for the default colour and component before the button
    // is first shown.
    slotShowColor(theColor);
    slotShowComponent(theComponent);
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
}

QtwColorComponentButton::~QtwColorComponentButton() = default;

// A null seam is ignored, so theCursor is never null and the mouse handlers can dereference it
// without checking.
void QtwColorComponentButton::setCursorSeam(std::unique_ptr<QtwCursorSeam> aSeam)
{
    if (aSeam)
        theCursor = std::move(aSeam);
}

void QtwColorComponentButton::slotColor(const QColor& aColor)
{
    theColor.setRgb(aColor);
    slotShowColor(theColor);
}

void QtwColorComponentButton::slotColor(const QtwColor& aColor)
{
    theColor = aColor;
    slotShowColor(theColor);
}

void QtwColorComponentButton::slotRed(float aFraction)
{
    // The fraction is scaled to 0..65535 and rounded; values outside 0..1 end up clamped by setRgb
    // inside setRed.
    theColor.setRed(int(aFraction * 65535.0 + 0.5));
    slotShowColor(theColor);
}

void QtwColorComponentButton::slotGreen(float aFraction)
{
    theColor.setGreen(int(aFraction * 65535.0 + 0.5));
    slotShowColor(theColor);
}

void QtwColorComponentButton::slotBlue(float aFraction)
{
    theColor.setBlue(int(aFraction * 65535.0 + 0.5));
    slotShowColor(theColor);
}

void QtwColorComponentButton::slotShowComponent(QtwColorComponentButton::Component aComponent)
{
    theComponent = aComponent;
    static const char* const captions[] = {QT_TR_NOOP("R"), QT_TR_NOOP("G"), QT_TR_NOOP("B"),
                                           QT_TR_NOOP("H"), QT_TR_NOOP("S"), QT_TR_NOOP("V")};
    // An out-of-range component keeps the previous caption. It is still stored, and since no case
    // below matches it, the swatch is opaque black.
    if (aComponent >= Red && aComponent <= Value)
        setText(tr(captions[aComponent]));
    slotShowColor(theColor);
}

void QtwColorComponentButton::slotShowColor(const QtwColor& aColor)
{
    // Starts from opaque black, so Red, Green and Blue show only their own channel; red 40000
    // gives a pure red of that level. Hue shows the hue at full saturation and value, while
    // Saturation and Value each vary only their own field.
    QtwColor swatch;
    switch (theComponent) {
    case Red:
        swatch.setRed(aColor.red());
        break;
    case Green:
        swatch.setGreen(aColor.green());
        break;
    case Blue:
        swatch.setBlue(aColor.blue());
        break;
    case Hue:
        swatch.setHsv(aColor.hue(), 65535, 65535);
        break;
    case Saturation:
        swatch.setHsv(aColor.hue(), aColor.saturation(), 65535);
        break;
    case Value:
        swatch.setHsv(aColor.hue(), 65535, aColor.value());
        break;
    }
    int r, g, b;
    swatch.getRgb(r, g, b);
    // Swatches brighter than half scale by this weighting get a black caption; the rest get a
    // white one.
    const bool light = 0.3f * float(r) + 0.6f * float(g) + 0.1f * float(b) > 32767.0f;
    QPalette p = palette();
    const QColor back = swatch.toQColor();
    const QColor caption(light ? "black" : "white");
    for (const QPalette::ColorRole role : {QPalette::Button, QPalette::Window})
        p.setColor(role, back);
    for (const QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText})
        p.setColor(role, caption);
    setPalette(p);
    repaint();
}

void QtwColorComponentButton::mousePressEvent(QMouseEvent*)
{
    // The press position comes from the seam, not from the event, so it is in the same coordinates
    // as later moves and as the wrapped setPos.
    thePressPos = theCursor->pos();
    theWrapCount = 0;
    theLastSteps = 0;
    setDown(true);
    theInteracting = true;
}

void QtwColorComponentButton::mouseMoveEvent(QMouseEvent*)
{
    const QPoint at = theCursor->pos();
    const QRect screen = theCursor->screenGeometry(at);
    const int height = screen.height();
    const int y = at.y();
    // Upward motion counts as positive. Each wrap adds the screen height less two pixels, which is
    // the distance one jump covers. Example: 5 pixels per step, pressed at y 500, now at 480 with
    // no wrap: (500 − 480) / 5 = 4 steps.
    const int steps = (theWrapCount * (height - 2) - y + thePressPos.y()) / std::max(1, thePixelsPerStep);
    // The wrap counts from the next move on, so the steps go on without a jump.
    if (height > 2 && y <= screen.top()) {
        ++theWrapCount;
        theCursor->setPos(QPoint(at.x(), screen.top() + height - 2));
    } else if (height > 2 && y >= screen.top() + height - 1) {
        --theWrapCount;
        theCursor->setPos(QPoint(at.x(), screen.top() + 1));
    }
    // Only the change since the last move is applied, so repeated events within one step do
    // nothing and the colour follows the total drag.
    if (steps == theLastSteps)
        return;
    const int delta = steps - theLastSteps;
    theLastSteps = steps;

    int r, g, b;
    theColor.getRgb(r, g, b);
    int k = 0;
    switch (theComponent) {
    case Red:
        k = r;
        break;
    case Green:
        k = g;
        break;
    case Blue:
        k = b;
        break;
    case Hue:
        k = theColor.hue();
        break;
    case Saturation:
        k = theColor.saturation();
        break;
    case Value:
        k = theColor.value();
        break;
    }
    // One step is 256 units. Hue wraps around a full turn in both directions, and the other
    // components clamp to 0..65535. Example: hue 92000 plus one step gives 92256 mod 92160 = 96.
    const qint64 moved = qint64(k) + qint64(kButtonStep) * delta;
    const int next = theComponent == Hue ? int(((moved % kButtonFullHue) + kButtonFullHue) % kButtonFullHue)
                                         : int(std::clamp<qint64>(moved, 0, 65535));
    // Built on a copy and compared with the stored colour, so a step that changes nothing, such as
    // one at a clamped end, emits nothing.
    QtwColor changed = theColor;
    switch (theComponent) {
    case Red:
        changed.setRgb(next, g, b);
        break;
    case Green:
        changed.setRgb(r, next, b);
        break;
    case Blue:
        changed.setRgb(r, g, next);
        break;
    case Hue:
        changed.setHsv(next, theColor.saturation(), theColor.value());
        break;
    case Saturation:
        changed.setHsv(theColor.hue(), next, theColor.value());
        break;
    case Value:
        changed.setHsv(theColor.hue(), theColor.saturation(), next);
        break;
    }
    if (changed == theColor)
        return;
    theColor = changed;
    slotShowColor(theColor);
    emit signalColorChanged(theColor);
    // theInteracting, set on press, turns false once the start signal has gone out. The release
    // reads it to decide whether a stop is due.
    if (theInteracting) {
        emit signalStartInteraction();
        theInteracting = false;
    }
}

void QtwColorComponentButton::mouseReleaseEvent(QMouseEvent*)
{
    // A press with no changing move emitted no start, so it emits no stop either.
    if (!theInteracting)
        emit signalStopInteraction();
    theInteracting = false;
    theWrapCount = 0;
    theLastSteps = 0;
    setDown(false);
}

void QtwColorComponentButton::dragLeaveEvent(QDragLeaveEvent*)
{
    // Repaints with the stored colour and emits it as the preview.
    slotShowColor(theColor);
    emit signalPreviewColor(theColor);
}
