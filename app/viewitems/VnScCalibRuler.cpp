/*
 * Draws the calibration ruler, a scale bar whose length is a round number of calibration units,
 * next to the unit name, and lets the user drag it. barFor derives the bar from the step (canvas
 * pixels per unit) and the zoom. adjustScale fits the pen, font and mark lengths to the zoom, then
 * recomputes the bar and the label sizes; setStep does the same for a new calibration and also
 * places the ruler. drawShape lays out the unit, bar, marks and labels from pos(), and areaPoints
 * bounds that same layout. A step of 0 draws nothing and takes no press.
 */
#include "VnScCalibRuler.h"

#include "MyQCanvas.h"
#include "VnScEditor.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The measuring rectangle the labels are laid out against.
const QRect kMeasureRect(0, 0, 10, 10);
const int kUnitFlags = Qt::AlignRight | Qt::AlignBottom;
const int kReferenceFlags = Qt::AlignHCenter | Qt::AlignBottom | Qt::AlignVCenter;
// A label wider than "0000" is drawn whole rather than cut to the reference width.
const int kLabelFlags = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip;

int truncated(double aValue)
{
    return int(std::trunc(aValue));
}

int onPixel(double aValue)
{
    return int(std::ceil(aValue - 0.5));
}

} // namespace

VnScCalibRuler::Bar VnScCalibRuler::barFor(double aStep, double aZoom)
{
    // kReferenceLength is in screen pixels; dividing by the zoom gives canvas pixels, and units is
    // how many calibration units that length spans.
    const double reference = kReferenceLength / aZoom;
    const double units = reference / aStep;
    if (!std::isfinite(units) || !(units > 0.0))
        return Bar();
    // The mantissa is units scaled into [1, 10) by powers of ten; power below is the matching
    // power of ten, counted in units.
    double mantissa = units;
    while (mantissa >= 10.0)
        mantissa /= 10.0;
    while (mantissa < 1.0)
        mantissa *= 10.0;
    const double power = reference / (mantissa * aStep);
    Bar bar;
    // Example: if reference / aStep is 37, the mantissa is 3.7, power is 10 and units is 5. The
    // bar spans 50 units, with minor marks every 10 units and labels stepping by 10.
    bar.units = mantissa < 1.2 ? 1 : mantissa <= 2.0 ? 2 : mantissa <= 5.0 ? 5 : 10;
    bar.length = bar.units * power * aStep;
    bar.minorSpacing = power * aStep;
    // Only a ten-unit bar gets labelled middle marks at its half; otherwise the middle spacing is
    // the whole bar.
    bar.middleSpacing = bar.units == 10 ? bar.length / 2.0 : bar.length;
    bar.labelStep = power;
    return bar;
}

int VnScCalibRuler::fontSizeFor(double aZoom)
{
    // The point size shrinks as the zoom grows, so text keeps one size on screen, but never below
    // kMinFontSize; adding 0.5 before floor rounds to the nearest size.
    return int(std::floor(std::max(double(kFontSize) / aZoom, double(kMinFontSize)) + 0.5));
}

QList<int> VnScCalibRuler::markLengthsFor(double aZoom)
{
    // The marks stay at least 3, 2 and 1 canvas pixels long, so the three lengths remain distinct
    // at high zoom.
    return {std::max(3, truncated(kMajorMark / aZoom)), std::max(2, truncated(kMiddleMark / aZoom)),
            std::max(1, truncated(kMinorMark / aZoom))};
}

QString VnScCalibRuler::labelText(double aValue)
{
    // Six significant digits hide sums like 0.1 * 3, which shows as 0.3.
    return QString::number(aValue, 'g', 6);
}

VnScCalibRuler::VnScCalibRuler(VnScManipulator* aTool, MyQCanvas* aCanvas, const QString& aName, VnScEditor* aView)
    : VnScObject(aTool, aCanvas, aName, aView)
{
    theDrawPen = QPen(QBrush(Qt::black), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    theFont = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    theFont.setPointSize(kFontSize);
    // The order matters: the label sizes read the bar, and the position reads both.
    updateScale();
    updateLabel();
    resetPosition();
}

VnScCalibRuler::~VnScCalibRuler()
{
    hide();
}

void VnScCalibRuler::updateScale()
{
    // An uncalibrated ruler keeps its previous bar.
    if (theStep == 0.0)
        return;
    theBar = barFor(theStep, theZoom);
}

void VnScCalibRuler::updateLabel()
{
    const QFontMetrics metrics(theFont);
    // The sizes are measured here once and reused by drawShape, areaPoints and resetPosition, so
    // any change of font or unit must call this.
    theUnitRect = metrics.boundingRect(kMeasureRect, kUnitFlags, theUnit);
    theReferenceRect = metrics.boundingRect(kMeasureRect, kReferenceFlags, QStringLiteral("0000"));
    // The end label is the widest one; the outline must hold it when it is wider than "0000".
    theEndLabelWidth = 0;
    if (theBar.units > 0 && theBar.minorSpacing > 0.0) {
        // The end value is labelStep times the number of minor spacings in the bar, e.g. 10 × 5 =
        // 50.
        const QString end = labelText(theBar.labelStep * theBar.length / theBar.minorSpacing);
        theEndLabelWidth = metrics.boundingRect(kMeasureRect, kReferenceFlags, end).width();
    }
    update();
}

void VnScCalibRuler::setStep(double aStep, const QString& aUnit)
{
    invalidate();
    theStep = aStep;
    theUnit = aUnit;
    // With step 0 only the unit is stored; the bar, label sizes and position stay as they were.
    if (theStep != 0.0) {
        updateScale();
        updateLabel();
        resetPosition();
    }
    update();
}

void VnScCalibRuler::adjustScale(const QTransform& aMatrix)
{
    const double zoom = aMatrix.m11();
    // A zero, negative or non-finite zoom would break the divisions below, so such a matrix is
    // ignored.
    if (!(zoom > 0.0) || !std::isfinite(zoom))
        return;
    invalidate();
    // Two screen pixels wide at any zoom.
    theDrawPen.setWidthF(2.0 / zoom);
    theZoom = zoom;
    theFont.setPointSize(fontSizeFor(zoom));
    const QList<int> marks = markLengthsFor(zoom);
    theMajor = marks[0];
    theMiddle = marks[1];
    theMinor = marks[2];
    updateScale();
    update();
    updateLabel();
}

void VnScCalibRuler::resetPosition()
{
    const MyQCanvas* board = canvas();
    if (!board)
        return;
    // The ruler is placed so that the unit, the bar and one reference width fit inside the right
    // edge, 20 canvas pixels above the bottom.
    const double x = board->width() - (theUnitRect.width() + theBar.length + theReferenceRect.width());
    const double y = board->height() - 20;
    move(x, pos().y());
    move(x, y);
}

void VnScCalibRuler::setMarksVisible(bool aVisible)
{
    invalidate();
    theMarksVisible = aVisible;
    update();
}

QPolygon VnScCalibRuler::areaPoints() const
{
    const double x = pos().x();
    const double y = pos().y();
    const int unitWidth = theUnitRect.width();
    const int labelHeight = theReferenceRect.height();
    // This is half the wider of "0000" and the end label, since labels are centred on their marks.
    const int halfLabel = std::max(theReferenceRect.width(), theEndLabelWidth) / 2;
    const int left = truncated(x - unitWidth - 1);
    const int right = truncated(x + theBar.length + halfLabel + 1);
    const int top = truncated(y - theMajor - labelHeight - 1);
    const int bottom = truncated(y + 2);
    return QPolygon({QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom)});
}

bool VnScCalibRuler::isPointOnObject(const QPoint&, int* aNode, int)
{
    if (aNode)
        *aNode = -1;
    return false;
}

void VnScCalibRuler::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // Unlike the grid, the ruler takes a press anywhere in the bounding box of its outline.
    if (!isVisible() || theStep == 0.0 || !areaPoints().boundingRect().contains(aPoint)) {
        anEvent->ignore();
        return;
    }
    theDragging = true;
    theLastX = aPoint.x();
    theLastY = aPoint.y();
    anEvent->accept();
}

void VnScCalibRuler::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    if (!theDragging) {
        anEvent->ignore();
        return;
    }
    // moveBy shifts pos(), which drawShape and areaPoints read, so the whole layout follows the
    // drag.
    moveBy(aPoint.x() - theLastX, aPoint.y() - theLastY);
    theLastX = aPoint.x();
    theLastY = aPoint.y();
    anEvent->accept();
}

void VnScCalibRuler::mouseReleaseOnObject(QMouseEvent*, const QPoint&)
{
    theDragging = false;
}

QRect VnScCalibRuler::labelRect(const QRect& aRect, int aX, int aBaseline, int aBottom)
{
    QRect rect = aRect;
    // The rectangle is centred on aX horizontally; its vertical position is then set by the bottom
    // edge.
    rect.moveCenter(QPoint(aX, aBaseline));
    rect.moveBottom(aBottom);
    return rect;
}

void VnScCalibRuler::drawShape(QPainter& aPainter)
{
    // A units value of 0 means barFor refused the step and zoom, which also keeps minorSpacing
    // from being 0 in the divisions below.
    if (theStep == 0.0 || theBar.units == 0 || !isVisible())
        return;
    aPainter.setPen(isSelected() || isActive() ? theDrawPen : theThinPen);
    aPainter.setFont(theFont);
    const double x = pos().x();
    const double y = pos().y();
    const int baseline = truncated(y);
    const int labelBottom = truncated(y - theMajor);

    // The unit stands left of the bar, on its base line.
    QRect unit = theUnitRect;
    unit.moveBottomRight(QPoint(truncated(x - 1), baseline));
    aPainter.drawText(unit, kUnitFlags, theUnit);

    const int left = onPixel(x);
    const int right = onPixel(x + theBar.length);
    aPainter.drawLine(left, baseline, right, baseline);
    aPainter.drawLine(left, baseline, left, truncated(y - theMajor));
    aPainter.drawLine(right, baseline, right, truncated(y - theMajor));
    aPainter.drawText(labelRect(theReferenceRect, truncated(x), baseline, labelBottom), kLabelFlags,
                      QStringLiteral("0"));

    if (!theMarksVisible) {
        // Without marks, only the end value is labelled, e.g. 50 for the five-step bar with label
        // step 10.
        const double units = theBar.labelStep * theBar.length / theBar.minorSpacing;
        aPainter.drawText(labelRect(theReferenceRect, right, baseline, labelBottom), kLabelFlags, labelText(units));
        return;
    }
    // A mark at every power of ten, a labelled middle mark wherever the marks so far add up to the
    // middle spacing; the sum is compared at a thousandth so that rounding never loses a label.
    const double end = std::ceil(x + theBar.length) + 1;
    const qint64 middle = qint64(std::trunc(theBar.middleSpacing * 1000.0));
    double accumulated = 0.0;
    int markLength = theMinor;
    int index = 0;
    // index counts minor spacings from x, so index × labelStep is the value at each mark; the
    // first mark is minor and unlabelled.
    for (double p = x; p < end; p += theBar.minorSpacing, ++index) {
        const int at = onPixel(p);
        aPainter.drawLine(at, baseline, at, truncated(y - markLength));
        if (markLength == theMiddle)
            aPainter.drawText(labelRect(theReferenceRect, at, baseline, labelBottom), kLabelFlags,
                              labelText(index * theBar.labelStep));
        accumulated += theBar.minorSpacing;
        // Example: a ten-unit bar with power 1 has a middle spacing of five minor spacings. After
        // five additions the sum reaches it, so the mark at index 5 is drawn at middle length and
        // labelled 5, and the sum starts again.
        if (qint64(std::trunc(accumulated * 1000.0)) >= middle) {
            accumulated = 0.0;
            markLength = theMiddle;
        } else {
            markLength = theMinor;
        }
    }
}
