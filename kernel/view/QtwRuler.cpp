/*
 * Keeps all ruler state in a LayoutInput, turns it into marks and labels with the static layout(),
 * and has drawContents() draw only that result. Setters and slots update the input and repaint the
 * contents rectangle. slotNewValue instead repaints just the old and new pointer strips, and
 * setLengthFixed and setDir do not call repaintContents. currentLayout() copies the input and adds
 * the widget's current size, so layout() needs no widget.
 */
#include "QtwRuler.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kThickness = 20;
constexpr int kMaxLength = 32767;
// A kind of mark whose loop would run longer than this is left out: a step that is not positive,
// or so small that the marks would lie on top of each other, would otherwise hang the GUI thread.
constexpr double kMaxMarksPerKind = 1.0e6;

// One kind of mark: lines theStep pixels apart, drawn from theFrom to 17 across the ruler, with
// numbers that grow by theNumberStep from one mark to the next.
struct MarkRun
{
    QtwRuler::MarkKind theKind;
    bool theShown;
    double theStep;
    int theFrom;
    int theNumberStep; // 0: no labels
};

} // namespace

QtwRuler::Layout QtwRuler::layout(const LayoutInput& anInput)
{
    Layout result;
    const bool horizontal = anInput.theDir == Qt::Horizontal;
    const int across = horizontal ? anInput.theHeight : anInput.theWidth;
    // With a fixed length the end offset is taken off the breadth across the ruler, so a
    // horizontal ruler 20 high with end offset 5 gets length 15; otherwise the end offset itself
    // is the length.
    const int length = anInput.theLengthFixed ? across - anInput.theEndOffsetLength : anInput.theEndOffsetLength;
    // With the defaults (min 0, offset -20, max 100) and length 15, marks run from pixel 20 to 85,
    // and the label origin is max(0, 20) = 20.
    result.theStart = anInput.theMin - anInput.theOffset;
    result.theEnd = anInput.theMax - length;
    result.theLabelOrigin = qMax(anInput.theMin, result.theStart);

    result.theShowEndLabel = anInput.theShowEndLabel;
    result.theEndLabel = anInput.theEndLabel;
    if (horizontal) {
        result.theEndLabelTranslation = QPoint(result.theLabelOrigin, 0);
    } else {
        result.theEndLabelRotation = -90.0;
        // After the -90 degree rotation, painter x = -a lands at widget y = a, so the label reads
        // bottom to top and ends 4 pixels past the label origin. Example: origin 20 and width 30
        // give a translation of -58, and the text runs from y 54 up to y 24.
        result.theEndLabelTranslation = QPoint(-8 - result.theLabelOrigin - anInput.theEndLabelWidth, 0);
    }

    const double ppm = anInput.thePixelPerMark;
    // Example with the defaults: medium marks every 100 pixels are labelled 0, 10, 20; big marks
    // every 500 are labelled 0, 50, 100. Tiny marks are labelled 0, 1, 2 only when pixelPerMark is
    // at least 30.
    const MarkRun runs[] = {
        {TinyMark, anInput.theShowTinyMarks, ppm, 16, 1},
        {LittleMark, anInput.theShowLittleMarks, anInput.theLittleMarkDistance * ppm, 14, 0},
        {MediumMark, anInput.theShowMediumMarks, anInput.theMediumMarkDistance * ppm, 10,
         anInput.theMediumMarkDistance},
        {BigMark, anInput.theShowBigMarks, anInput.theBigMarkDistance * ppm, 7, anInput.theBigMarkDistance},
    };
    for (const MarkRun& run : runs) {
        // The negated test also skips a NaN step. With a range of 65 pixels, a step of 0.00001
        // would give 6.5 million marks, so that kind is dropped.
        if (!run.theShown || !(run.theStep > 0.0) || (result.theEnd - result.theStart) / run.theStep > kMaxMarksPerKind)
            continue;
        // Labels appear only where marks are at least 30 pixels apart, so numbers do not overlap;
        // little marks, with a number step of 0, never get labels.
        const bool labelled = run.theNumberStep != 0 && run.theStep >= 30.0;
        int n = 0;
        for (double f = result.theStart; f < result.theEnd; f += run.theStep) {
            const int pos = int(f);
            result.theMarks << Mark{run.theKind, pos, run.theFrom, 17};
            if (labelled) {
                QString text;
                // n counts in mark units and is shown divided by the scale: with scale 2 and
                // medium distance 10, the labels read 0, 5, 10.
                text.setNum(float(n / anInput.theScale), 'f', anInput.theLabelDecimals);
                result.theLabels << Label{run.theKind, text, horizontal ? QPoint(pos + 2, 12) : QPoint(pos + 2, -2)};
            }
            n += run.theNumberStep;
        }
    }

    result.theMarks << Mark{EndMark, result.theStart, 3, 17} << Mark{EndMark, result.theEnd, 3, 17};
    if (anInput.theShowPointer)
        result.theMarks << Mark{PointerMark, anInput.theValue, 3, 17};
    return result;
}

QtwRuler::QtwRuler(QWidget* aParent) : QFrame(aParent)
{
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    setDir(Qt::Horizontal);
}

QtwRuler::~QtwRuler() = default;

QtwRuler::Layout QtwRuler::currentLayout() const
{
    LayoutInput input = theInput;
    input.theWidth = width();
    input.theHeight = height();
    return layout(input);
}

void QtwRuler::repaintContents()
{
    update(contentsRect());
}

// The range keeps min <= max: a bound set across the other one takes it along.
void QtwRuler::setMinValue(int aValue)
{
    if (aValue == theInput.theMin)
        return;
    theInput.theMin = aValue;
    if (theInput.theMax < theInput.theMin)
        theInput.theMax = theInput.theMin;
    // The value is clamped again, since a moved bound can leave it outside. Example: max 100 and
    // value 80, then setMaxValue(50), gives value 50.
    theInput.theValue = bounded(theInput.theValue);
    repaintContents();
}

void QtwRuler::setMaxValue(int aValue)
{
    if (aValue == theInput.theMax)
        return;
    theInput.theMax = aValue;
    if (theInput.theMin > theInput.theMax)
        theInput.theMin = theInput.theMax;
    theInput.theValue = bounded(theInput.theValue);
    repaintContents();
}

void QtwRuler::setValue(int aValue)
{
    theInput.theValue = bounded(aValue);
    repaintContents();
}

#define TAVREL_RULER_SETTER(Name, Member, Type)                                                                        \
    void QtwRuler::Name(Type aValue)                                                                                   \
    {                                                                                                                  \
        if (Member == aValue)                                                                                          \
            return;                                                                                                    \
        Member = aValue;                                                                                               \
        repaintContents();                                                                                             \
    }

TAVREL_RULER_SETTER(setShowTinyMarks, theInput.theShowTinyMarks, bool)
TAVREL_RULER_SETTER(setShowLittleMarks, theInput.theShowLittleMarks, bool)
TAVREL_RULER_SETTER(setShowMediumMarks, theInput.theShowMediumMarks, bool)
TAVREL_RULER_SETTER(setShowBigMarks, theInput.theShowBigMarks, bool)
TAVREL_RULER_SETTER(setShowPointer, theInput.theShowPointer, bool)
TAVREL_RULER_SETTER(setShowEndLabel, theInput.theShowEndLabel, bool)
TAVREL_RULER_SETTER(setTinyMarkDistance, theTinyMarkDistance, int)
TAVREL_RULER_SETTER(setLittleMarkDistance, theInput.theLittleMarkDistance, int)
TAVREL_RULER_SETTER(setMediumMarkDistance, theInput.theMediumMarkDistance, int)
TAVREL_RULER_SETTER(setBigMarkDistance, theInput.theBigMarkDistance, int)

#undef TAVREL_RULER_SETTER

void QtwRuler::setPixelPerMark(double aPixels)
{
    // Unlike the macro setters there is no equality check. Any step is stored; layout() skips a
    // kind whose step is not positive.
    theInput.thePixelPerMark = aPixels;
    repaintContents();
}

void QtwRuler::setLengthFixed(bool aFixed)
{
    // Nothing is repainted here, yet every later layout() reads the flag, and it changes how
    // slotEndOffset turns its argument into a length.
    theInput.theLengthFixed = aFixed;
}

void QtwRuler::setEndLabel(const QString& aLabel)
{
    theInput.theEndLabel = aLabel;
    // The width is measured only for a vertical ruler, in the 8-point font that drawContents uses,
    // since only the vertical translation needs it. A later setDir does not measure again.
    if (theInput.theDir == Qt::Vertical) {
        QFont font = this->font();
        font.setPointSize(8);
        theInput.theEndLabelWidth = QFontMetrics(font).horizontalAdvance(theInput.theEndLabel);
    }
    repaintContents();
}

void QtwRuler::setDir(Qt::Orientation aDir)
{
    theInput.theDir = aDir;
    if (theInput.theDir == Qt::Horizontal) {
        setFixedHeight(kThickness);
        setMinimumWidth(0);
        setMaximumWidth(kMaxLength);
    } else {
        setFixedWidth(kThickness);
        setMinimumHeight(0);
        setMaximumHeight(kMaxLength);
    }
}

void QtwRuler::setScale(double aScale)
{
    theInput.theScale = aScale > 0.0 ? aScale : 1.0;
    repaintContents();
}

void QtwRuler::setLabelDecimals(int aDecimals)
{
    theInput.theLabelDecimals = aDecimals;
    repaintContents();
}

QRect QtwRuler::pointerStrip(int aPos) const
{
    return theInput.theDir == Qt::Horizontal ? QRect(aPos - 5, 0, 11, kThickness) : QRect(0, aPos - 5, kThickness, 11);
}

void QtwRuler::slotNewValue(int aValue)
{
    if (aValue == theInput.theValue)
        return;
    const int old = theInput.theValue;
    theInput.theValue = bounded(aValue);
    // This second check catches a value clamped to the current one, such as a value below min
    // while the pointer already sits at min.
    if (theInput.theValue == old)
        return;
    // repaint() rather than update(), so the pointer moves at once; the region joins the strips
    // around both positions.
    repaint(QRegion(pointerStrip(old)) + pointerStrip(theInput.theValue));
}

void QtwRuler::slotNewOffset(int anOffset)
{
    if (anOffset == theInput.theOffset)
        return;
    theInput.theOffset = anOffset;
    repaintContents();
}

void QtwRuler::slotEndOffset(int anOffset)
{
    // With a fixed length, the argument is turned into a length from the widget's width: width 300
    // and offset 50 store 250. The repaint is skipped when that length is unchanged.
    const int length = theInput.theLengthFixed ? width() - anOffset : anOffset;
    if (length == theInput.theEndOffsetLength)
        return;
    theInput.theEndOffsetLength = length;
    repaintContents();
}

void QtwRuler::paintEvent(QPaintEvent* anEvent)
{
    QFrame::paintEvent(anEvent);
    if (!anEvent->rect().intersects(contentsRect()))
        return;
    QPainter painter(this);
    painter.setClipRegion(anEvent->region().intersected(contentsRect()));
    drawContents(&painter);
}

void QtwRuler::drawContents(QPainter* aPainter)
{
    const Layout marks = currentLayout();
    const bool horizontal = theInput.theDir == Qt::Horizontal;
    QFont font = aPainter->font();
    font.setPointSize(8);
    aPainter->setFont(font);

    if (marks.theShowEndLabel) {
        aPainter->rotate(marks.theEndLabelRotation);
        aPainter->translate(marks.theEndLabelTranslation);
        aPainter->drawText(4, 10, marks.theEndLabel);
        aPainter->resetTransform();
    }

    auto drawMark = [&](const Mark& aMark) {
        if (horizontal)
            aPainter->drawLine(aMark.thePos, aMark.theFrom, aMark.thePos, aMark.theTo);
        else
            aPainter->drawLine(aMark.theFrom, aMark.thePos, aMark.theTo, aMark.thePos);
    };
    // The order is plain marks, then labels, then the pointer, so the pointer lies on top and its
    // dotted pen touches nothing else.
    for (const Mark& mark : marks.theMarks) {
        if (mark.theKind == PointerMark)
            continue;
        drawMark(mark);
    }
    for (const Label& label : marks.theLabels) {
        // Rotating by 90 degrees sends painter (x, y) to widget (-y, x), so a label at (pos + 2,
        // -2) lands at (2, pos + 2) and reads top to bottom.
        if (!horizontal)
            aPainter->rotate(90.0);
        aPainter->drawText(label.thePos, label.theText);
        aPainter->resetTransform();
    }
    for (const Mark& mark : marks.theMarks) {
        if (mark.theKind != PointerMark)
            continue;
        QPen pen = aPainter->pen();
        pen.setStyle(Qt::DotLine);
        aPainter->setPen(pen);
        drawMark(mark);
    }
}
