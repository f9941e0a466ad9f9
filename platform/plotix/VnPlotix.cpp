/*
 * Implements VnPlotControl on Qt Charts: a QChart with two value axes shown in a VnPlotixView. The
 * chart draws only the line series. Bars, markers, the zoom rectangle and floating labels are
 * painted from the control's own state through the view's foreground and background hooks, mapped
 * by toScene. Points are kept in each Series and copied to its QLineSeries by flushPoints, which
 * runs from a zero-interval single-shot timer, before each paint and before saving. applyRanges
 * sets the axes from the box, the zoom stack or the data. Mouse events reach mouseEvent, which
 * records the graph position and hits before emitting signals.
 */
#include "VnPlotix.h"

#include "VnAppError.h"
#include "VnSafeFile.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QImage>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Pixels around a line, a bar or a label anchor that still count as a hit.
constexpr double kHitTolerance = 4.0;
// Half the arm of a point marker, in pixels.
constexpr double kPointArm = 5.0;
// Space between a label's text and its frame, in pixels.
constexpr double kLabelPadding = 2.0;

// Points with a NaN or infinite coordinate are skipped when flushing, ranging, hit-testing and
// painting.
bool isFinitePoint(const QPointF& aPoint)
{
    return std::isfinite(aPoint.x()) && std::isfinite(aPoint.y());
}

// A span the axes can show: finite, positive and wide enough to be told from its start.
void fitSpan(double& aLow, double& aSpan)
{
    // Low 5 with span 0 becomes span 1. Low 1e20 with span 1 leaves low + span equal to low, so
    // the span becomes 1e11.
    if (!std::isfinite(aLow))
        aLow = 0.0;
    if (!std::isfinite(aSpan) || aSpan <= 0.0 || aLow + aSpan <= aLow)
        aSpan = std::max(1.0, std::abs(aLow) * 1e-9);
}

// Projects the point onto the segment with t clamped to 0..1; a zero-length segment measures to
// aFrom. Point (2, 1) against (0, 0)–(4, 0) gives t 0.5, nearest (2, 0), distance 1.
double distanceToSegment(const QPointF& aPoint, const QPointF& aFrom, const QPointF& aTo)
{
    const QPointF d = aTo - aFrom;
    const double length2 = QPointF::dotProduct(d, d);
    double t = length2 > 0.0 ? QPointF::dotProduct(aPoint - aFrom, d) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF nearest = aFrom + t * d;
    return std::hypot(aPoint.x() - nearest.x(), aPoint.y() - nearest.y());
}

// aKnown is false for any other value, and the caller then keeps the current cursor.
Qt::CursorShape cursorShape(int aCursor, bool* aKnown)
{
    *aKnown = true;
    switch (aCursor) {
    case VnPlotControl::CursorSizeHorizontal:
        return Qt::SizeHorCursor;
    case VnPlotControl::CursorSizeVertical:
        return Qt::SizeVerCursor;
    case VnPlotControl::CursorSizeAll:
        return Qt::SizeAllCursor;
    default:
        *aKnown = false;
        return Qt::ArrowCursor;
    }
}

} // namespace

// The chart's view: hands the mouse and the painting around the chart to the control.
class VnPlotixView : public QChartView
{
public:
    VnPlotixView(QChart* aChart, VnPlotix* anOwner) : QChartView(aChart, anOwner), theOwner(anOwner)
    {
        setRenderHint(QPainter::Antialiasing);
        // Tracking on the view and its viewport delivers moves without a pressed button, so
        // ChangePosition fires on every move.
        setMouseTracking(true);
        viewport()->setMouseTracking(true);
        setFrameShape(QFrame::NoFrame);
    }

protected:
    void mousePressEvent(QMouseEvent* anEvent) override { forward(anEvent); }
    void mouseMoveEvent(QMouseEvent* anEvent) override { forward(anEvent); }
    void mouseReleaseEvent(QMouseEvent* anEvent) override { forward(anEvent); }
    void mouseDoubleClickEvent(QMouseEvent* anEvent) override { forward(anEvent); }
    void paintEvent(QPaintEvent* anEvent) override
    {
        // Copies points added since the last timer run into the lines before the chart is drawn.
        theOwner->flushPoints();
        QChartView::paintEvent(anEvent);
    }
    // Replaces the view's background entirely; the chart's own background is hidden in VnPlotix's
    // constructor.
    void drawBackground(QPainter* aPainter, const QRectF& aRect) override { theOwner->paintUnder(aPainter, aRect); }
    void drawForeground(QPainter* aPainter, const QRectF&) override { theOwner->paintOver(aPainter); }

private:
    // The base class's mouse handling is never run; every event is accepted after the control has
    // handled it.
    void forward(QMouseEvent* anEvent)
    {
        theOwner->mouseEvent(anEvent);
        anEvent->accept();
    }

    VnPlotix* theOwner;
};

QString VnPlotix::classId()
{
    return QStringLiteral("{49ACC7FF-537F-47b7-AFD6-A053E6B6F934}");
}

VnPlotix::VnPlotix(QWidget* aParent)
    : VnPlotControl(aParent), theChart(new QChart()), theAxisX(new QValueAxis()), theAxisY(new QValueAxis())
{
    theChart->legend()->hide();
    theChart->setMargins(QMargins(4, 4, 4, 4));
    // The background is painted by the view, under the area's shadow; the area keeps its own.
    theChart->setBackgroundVisible(false);
    theChart->setPlotAreaBackgroundBrush(Qt::white);
    theChart->setPlotAreaBackgroundVisible(true);
    theChart->addAxis(theAxisX, Qt::AlignBottom);
    theChart->addAxis(theAxisY, Qt::AlignLeft);
    theView = new VnPlotixView(theChart, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(theView);
    // A zero-interval single-shot timer fires once control returns to the event loop, so a burst
    // of AddPointToSeries calls costs one replace per series.
    theFlushTimer.setSingleShot(true);
    theFlushTimer.setInterval(0);
    connect(&theFlushTimer, &QTimer::timeout, this, &VnPlotix::flushPoints);
    // The view repaints the overlay when the chart lays its area out anew.
    connect(theChart, &QChart::plotAreaChanged, this, &VnPlotix::repaintOverlay);
    applyRanges();
}

VnPlotix::~VnPlotix() = default;

// --- markers ---------------------------------------------------------------------------------------

VnPlotix::Marker* VnPlotix::marker(int anIndex)
{
    // Out-of-range indices give null, which makes every marker setter a no-op for them.
    return anIndex >= 0 && anIndex < int(theMarkers.size()) ? &theMarkers[size_t(anIndex)] : nullptr;
}

void VnPlotix::CreateMarker()
{
    // The new marker's index is the count before this call.
    theMarkers.emplace_back();
    repaintOverlay();
}

void VnPlotix::SetTypeMarker(int aMarker, int aKind)
{
    if (Marker* m = marker(aMarker)) {
        m->theKind = aKind;
        repaintOverlay();
    }
}

void VnPlotix::SetWidthMarker(int aMarker, int aWidth)
{
    if (Marker* m = marker(aMarker)) {
        // Widths below 1 are raised to 1.
        m->theWidth = std::max(1, aWidth);
        repaintOverlay();
    }
}

void VnPlotix::SetMarkerColor(int aMarker, uint aColorRef, int aParam)
{
    if (Marker* m = marker(aMarker)) {
        m->theColor = fromColorRef(aColorRef);
        // aParam becomes the alpha, clamped to 0..255.
        m->theColor.setAlpha(std::clamp(aParam, 0, 255));
        repaintOverlay();
    }
}

void VnPlotix::ShowMarker(int aMarker, bool aShow)
{
    if (Marker* m = marker(aMarker)) {
        m->theShown = aShow;
        repaintOverlay();
    }
}

void VnPlotix::SetMarkerXPosition(int aMarker, double anX)
{
    if (Marker* m = marker(aMarker)) {
        m->theX = anX;
        repaintOverlay();
    }
}

void VnPlotix::SetMarkerYPosition(int aMarker, double aY)
{
    if (Marker* m = marker(aMarker)) {
        m->theY = aY;
        repaintOverlay();
    }
}

// --- series ----------------------------------------------------------------------------------------

VnPlotix::Series* VnPlotix::series(int anIndex)
{
    return anIndex >= 0 && anIndex < int(theSeries.size()) ? &theSeries[size_t(anIndex)] : nullptr;
}

const VnPlotix::Series* VnPlotix::series(int anIndex) const
{
    return anIndex >= 0 && anIndex < int(theSeries.size()) ? &theSeries[size_t(anIndex)] : nullptr;
}

void VnPlotix::markDirty(Series& aSeries)
{
    aSeries.theDirty = true;
    if (!theFlushTimer.isActive())
        theFlushTimer.start();
}

void VnPlotix::applyPen(Series& aSeries)
{
    QPen pen(aSeries.theColor);
    pen.setWidth(aSeries.theWidth);
    aSeries.theLine->setPen(pen);
}

// Reuses a hidden spare line if one exists; otherwise adds a new line to the chart and attaches it
// to both axes. The new series becomes current at index count − 1.
void VnPlotix::CreateSeries()
{
    Series created;
    if (!theSpareLines.empty()) {
        created.theLine = theSpareLines.back();
        theSpareLines.pop_back();
        created.theLine->setVisible(true);
    } else {
        created.theLine = new QLineSeries();
        theChart->addSeries(created.theLine);
        created.theLine->attachAxis(theAxisX);
        created.theLine->attachAxis(theAxisY);
    }
    applyPen(created);
    theSeries.push_back(created);
    theCurrent = int(theSeries.size()) - 1;
}

void VnPlotix::RemoveSeries(int aSeries)
{
    Series* s = series(aSeries);
    if (!s)
        return;
    // The line stays in the chart, hidden and empty, for the next series: making chart items anew
    // costs a rebuilt graph several times what filling them does.
    s->theLine->setVisible(false);
    // Existing indices shift down, so the current index follows: removing 1 while 3 is current
    // makes 2 current. Removing the current series leaves none current, and SetWidthBar and
    // SetDrawBar then do nothing until a series is named.
    s->theLine->clear();
    theSpareLines.push_back(s->theLine);
    theSeries.erase(theSeries.begin() + aSeries);
    if (theCurrent == aSeries)
        theCurrent = -1;
    else if (theCurrent > aSeries)
        --theCurrent;
    // The removed points may have set the vertical range.
    if (theAutoY)
        applyRanges();
    repaintOverlay();
}

void VnPlotix::SetPropertySeries(int aSeries, int aParam, const QColor& aColor)
{
    if (Series* s = series(aSeries)) {
        setCurrent(aSeries);
        // An invalid colour becomes black before the alpha is applied.
        s->theColor = aColor.isValid() ? aColor.toRgb() : QColor(Qt::black);
        s->theColor.setAlpha(std::clamp(aParam, 0, 255));
        applyPen(*s);
        repaintOverlay();
    }
}

void VnPlotix::SetWidth(int aSeries, int aWidth)
{
    if (Series* s = series(aSeries)) {
        setCurrent(aSeries);
        s->theWidth = std::max(1, aWidth);
        applyPen(*s);
    }
}

int VnPlotix::NPoints(int aSeries)
{
    const Series* s = series(aSeries);
    if (!s)
        return 0;
    setCurrent(aSeries);
    return int(s->thePoints.size());
}

void VnPlotix::RemovePoints(int aSeries, int aFirst, int aCount)
{
    Series* s = series(aSeries);
    if (!s)
        return;
    setCurrent(aSeries);
    // With 5 points, first 3 and count 10 gives count 2; first −1 becomes 0; first 7 becomes 5 and
    // count 0, which returns without marking.
    const qsizetype first = std::clamp<qsizetype>(aFirst, 0, s->thePoints.size());
    const qsizetype count = std::clamp<qsizetype>(aCount, 0, s->thePoints.size() - first);
    if (count == 0)
        return;
    s->thePoints.remove(first, count);
    markDirty(*s);
}

void VnPlotix::AddPointToSeries(int aSeries, double anX, double aY)
{
    if (Series* s = series(aSeries)) {
        theCurrent = aSeries;
        s->thePoints.append(QPointF(anX, aY));
        markDirty(*s);
    }
}

void VnPlotix::SetWidthBar(int aWidth)
{
    if (Series* s = series(theCurrent)) {
        s->theBarWidth = std::max(1, aWidth);
        repaintOverlay();
    }
}

void VnPlotix::SetDrawBar(int aBars)
{
    if (Series* s = series(theCurrent)) {
        // Bars hide the line and are painted by paintOver; marking the series dirty lets
        // flushPoints empty the line's copy of the points.
        s->theBars = aBars != 0;
        s->theLine->setVisible(!s->theBars);
        markDirty(*s);
    }
}

void VnPlotix::RemoveAll()
{
    // removeAllSeries deletes the line series, spare ones included, so the spare pointers must be
    // dropped with them. Zooms and hits are reset as well.
    theChart->removeAllSeries();
    theSpareLines.clear();
    theSeries.clear();
    theMarkers.clear();
    theLabels.clear();
    theCurrent = -1;
    theHitLabel = -1;
    theHitSeries = -1;
    theZooms.clear();
    theZoomDrawing = false;
    applyRanges();
    repaintOverlay();
}

void VnPlotix::flushPoints()
{
    // Stops a pending timer so the same points are not copied a second time.
    if (theFlushTimer.isActive())
        theFlushTimer.stop();
    bool any = false;
    for (Series& s : theSeries) {
        if (!s.theDirty)
            continue;
        s.theDirty = false;
        any = true;
        if (s.theBars) {
            // Bars are painted over the chart; the line keeps no copy.
            if (s.theLine->count() > 0)
                s.theLine->clear();
            continue;
        }
        // When every point is finite the list is handed over as it is; otherwise only the finite
        // points go to the line.
        if (std::all_of(s.thePoints.cbegin(), s.thePoints.cend(), isFinitePoint)) {
            s.theLine->replace(s.thePoints);
        } else {
            // Qt Charts draws a point that is not finite as a stroke to the edge of the world.
            QList<QPointF> shown;
            shown.reserve(s.thePoints.size());
            std::copy_if(s.thePoints.cbegin(), s.thePoints.cend(), std::back_inserter(shown), isFinitePoint);
            s.theLine->replace(shown);
        }
    }
    // With nothing dirty, neither the ranges nor the overlay change.
    if (!any)
        return;
    if (theAutoY)
        applyRanges();
    repaintOverlay();
}

// --- box and axes ----------------------------------------------------------------------------------

bool VnPlotix::dataRange(QRectF& aRange) const
{
    // Starting from ±infinity lets the first finite point set all four bounds. Without any finite
    // point xMin stays above xMax and false is returned. A bar series with y values 3 and 7 gives
    // yMin 0 and yMax 7.
    double xMin = std::numeric_limits<double>::infinity(), xMax = -xMin;
    double yMin = xMin, yMax = -xMin;
    for (const Series& s : theSeries) {
        for (const QPointF& p : s.thePoints) {
            if (!isFinitePoint(p))
                continue;
            xMin = std::min(xMin, p.x());
            xMax = std::max(xMax, p.x());
            yMin = std::min(yMin, p.y());
            yMax = std::max(yMax, p.y());
        }
        if (s.theBars && !s.thePoints.isEmpty()) {
            // Bars stand on 0.
            yMin = std::min(yMin, 0.0);
            yMax = std::max(yMax, 0.0);
        }
    }
    if (xMin > xMax)
        return false;
    aRange = QRectF(xMin, yMin, xMax - xMin, yMax - yMin);
    return true;
}

void VnPlotix::applyRanges()
{
    // The top zoom wins outright. Otherwise, with auto Y and data, the box's x range is combined
    // with the data's y range: box (0, 0, 10, 1) and data y 2..8 give x 0..10 and y 2..8. Flat
    // data at y 2 has height 0, which fitSpan widens to 2..3.
    QRectF range = theBox;
    QRectF data;
    if (!theZooms.empty()) {
        range = theZooms.back();
    } else if (theAutoY && dataRange(data)) {
        range.setY(data.y());
        range.setHeight(data.height());
    }
    double xLow = range.x(), xSpan = range.width();
    double yLow = range.y(), ySpan = range.height();
    fitSpan(xLow, xSpan);
    fitSpan(yLow, ySpan);
    theAxisX->setRange(xLow, xLow + xSpan);
    theAxisY->setRange(yLow, yLow + ySpan);
    repaintOverlay();
}

void VnPlotix::SetAutoYScale(int anAuto)
{
    theAutoY = anAuto != 0;
    applyRanges();
}

void VnPlotix::SetBox(double anX, double aY, double aWidth, double aHeight)
{
    theBox = QRectF(anX, aY, aWidth, aHeight);
    // A new box ends every zoom, including one being drawn.
    theZooms.clear();
    theZoomDrawing = false;
    applyRanges();
}

void VnPlotix::Shadow(int anOn, int aDx, int aDy, int anAlpha, int aRed, int aGreen, int aBlue)
{
    theShadow = anOn != 0;
    theShadowOffset = QPointF(aDx, aDy);
    theShadowColor = QColor(std::clamp(aRed, 0, 255), std::clamp(aGreen, 0, 255), std::clamp(aBlue, 0, 255),
                            std::clamp(anAlpha, 0, 255));
    // The shadow is painted in paintUnder, so the viewport only needs repainting.
    theView->viewport()->update();
}

void VnPlotix::applyTitles()
{
    auto shown = [](const QString& aTitle, const QString& aUnit) {
        // Title "Time" with unit "s" shows as "Time [s]"; an empty unit shows the title alone.
        return aUnit.isEmpty() ? aTitle : aTitle + QStringLiteral(" [") + aUnit + QLatin1Char(']');
    };
    theAxisX->setTitleText(shown(theTitleX, theUnitX));
    theAxisY->setTitleText(shown(theTitleY, theUnitY));
}

void VnPlotix::SetTitleXAxis(const QString& aTitle)
{
    theTitleX = stripMarkup(aTitle);
    applyTitles();
}

void VnPlotix::SetXUnits(const QString& aUnit)
{
    theUnitX = stripMarkup(aUnit);
    applyTitles();
}

void VnPlotix::SetTitleYAxis(const QString& aTitle)
{
    theTitleY = stripMarkup(aTitle);
    applyTitles();
}

void VnPlotix::SetYUnits(const QString& aUnit)
{
    theUnitY = stripMarkup(aUnit);
    applyTitles();
}

QString VnPlotix::shownTitleX() const
{
    // The axis text as composed by applyTitles, unit included.
    return theAxisX->titleText();
}

QString VnPlotix::shownTitleY() const
{
    return theAxisY->titleText();
}

QRectF VnPlotix::visibleRange() const
{
    // Read from the axes, so it is the range after fitSpan, never the raw box.
    return QRectF(theAxisX->min(), theAxisY->min(), theAxisX->max() - theAxisX->min(),
                  theAxisY->max() - theAxisY->min());
}

// --- zoom box and cursors --------------------------------------------------------------------------

void VnPlotix::BeginDrawZoomBox(uint aColorRef, int aParam)
{
    theZoomColor = fromColorRef(aColorRef);
    theZoomColor.setAlpha(std::clamp(aParam, 0, 255));
    // theMouse holds the graph position of the last mouse event.
    theZoomStart = theZoomEnd = theMouse;
    theZoomDrawing = true;
    repaintOverlay();
}

void VnPlotix::DrawZoomBox()
{
    if (!theZoomDrawing)
        return;
    theZoomEnd = theMouse;
    repaintOverlay();
}

void VnPlotix::EndZoomAndRecalc()
{
    if (!theZoomDrawing)
        return;
    theZoomDrawing = false;
    // Normalising makes a drag leftwards or downwards count. A zero-size or non-finite rectangle
    // pushes nothing, but drawing still ends and the ranges are applied again.
    const QRectF box = QRectF(theZoomStart, theZoomEnd).normalized();
    if (box.width() > 0.0 && box.height() > 0.0 && std::isfinite(box.width()) && std::isfinite(box.height()))
        theZooms.push_back(box);
    applyRanges();
}

void VnPlotix::UndoZoom(int aSteps)
{
    // Asking for more steps than there are zooms empties the stack; zero or negative steps only
    // reapply the ranges.
    for (int i = 0; i < aSteps && !theZooms.empty(); ++i)
        theZooms.pop_back();
    applyRanges();
}

void VnPlotix::SetDefaultsCursors()
{
    theView->viewport()->unsetCursor();
}

void VnPlotix::SetUsersCursor(int aCursor)
{
    bool known = false;
    const Qt::CursorShape shape = cursorShape(aCursor, &known);
    if (known)
        theView->viewport()->setCursor(shape);
}

// --- floating labels --------------------------------------------------------------------------------

VnPlotix::Label* VnPlotix::label(int anIndex)
{
    return anIndex >= 0 && anIndex < int(theLabels.size()) ? &theLabels[size_t(anIndex)] : nullptr;
}

void VnPlotix::CreateFloatingLabel(const QString& aText)
{
    Label created;
    // The new label's index is the count before this call.
    created.theText = stripMarkup(aText);
    theLabels.push_back(created);
}

void VnPlotix::SetShelf(int aLabel, double anX, double aY, int aDx, int aDy, int aWidth, int, int)
{
    if (Label* l = label(aLabel)) {
        l->theX = anX;
        l->theY = aY;
        l->theDx = aDx;
        l->theDy = aDy;
        // The largest width is at least 10 pixels; the last two parameters are ignored.
        l->theMaxWidth = std::max(10, aWidth);
        repaintOverlay();
    }
}

void VnPlotix::ShowLabel(int aLabel, int aShow)
{
    if (Label* l = label(aLabel)) {
        l->theShown = aShow != 0;
        repaintOverlay();
    }
}

void VnPlotix::RemoveLabel(int aLabel)
{
    if (!label(aLabel))
        return;
    theLabels.erase(theLabels.begin() + aLabel);
    // The hit label index follows removals the same way the current series does.
    if (theHitLabel == aLabel)
        theHitLabel = -1;
    else if (theHitLabel > aLabel)
        --theHitLabel;
    repaintOverlay();
}

void VnPlotix::SetAnchor(int aLabel, double anX, double aY)
{
    if (Label* l = label(aLabel)) {
        l->theX = anX;
        l->theY = aY;
        repaintOverlay();
    }
}

QString VnPlotix::labelText(int aLabel) const
{
    // Out-of-range indices give an empty text, and markerPosition gives (0, 0).
    return aLabel >= 0 && aLabel < int(theLabels.size()) ? theLabels[size_t(aLabel)].theText : QString();
}

QPointF VnPlotix::markerPosition(int aMarker) const
{
    if (aMarker < 0 || aMarker >= int(theMarkers.size()))
        return QPointF();
    return QPointF(theMarkers[size_t(aMarker)].theX, theMarkers[size_t(aMarker)].theY);
}

bool VnPlotix::SaveGraphToJPEG(const QString& aPath)
{
    // Flushed first so the grabbed picture holds the latest points.
    flushPoints();
    const QImage picture = grab().toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as JPEG at quality 90 into memory before anything is written to aPath; a write
    // failure is logged with its reason.
    if (picture.isNull() || !picture.save(&buffer, "JPG", 90))
        return false;
    QString why;
    if (VnSafeFile::write(aPath, bytes, why))
        return true;
    VnAppError::logError(why);
    return false;
}

// --- what the control shows -----------------------------------------------------------------------------

QWidget* VnPlotix::mouseArea() const
{
    // The viewport receives the mouse events, and its coordinates are the ones fromMouseArea
    // expects.
    return theView->viewport();
}

QList<QPointF> VnPlotix::seriesPoints(int aSeries) const
{
    const Series* s = series(aSeries);
    return s ? s->thePoints : QList<QPointF>();
}

bool VnPlotix::isBarSeries(int aSeries) const
{
    const Series* s = series(aSeries);
    return s && s->theBars;
}

QColor VnPlotix::seriesColor(int aSeries) const
{
    const Series* s = series(aSeries);
    return s ? s->theColor : QColor();
}

int VnPlotix::seriesWidth(int aSeries) const
{
    const Series* s = series(aSeries);
    return s ? s->theWidth : 0;
}

// --- coordinates and hits ---------------------------------------------------------------------------------

QRectF VnPlotix::plotRectInScene() const
{
    // The overlay painter and the hit tests work in scene coordinates, so the plot area is mapped
    // there.
    return theChart->mapRectToScene(theChart->plotArea());
}

QPointF VnPlotix::toScene(const QPointF& aGraphPoint) const
{
    const QRectF area = plotRectInScene();
    const QRectF range = visibleRange();
    if (range.width() <= 0.0 || range.height() <= 0.0)
        return area.bottomLeft();
    // Linear in each axis with y flipped. With x range 0..10 over an area from left 50 and width
    // 200, x 5 maps to 150. With y range 0..4 over an area with bottom 300 and height 100, y 1
    // maps to 275.
    return QPointF(area.left() + (aGraphPoint.x() - range.x()) / range.width() * area.width(),
                   area.bottom() - (aGraphPoint.y() - range.y()) / range.height() * area.height());
}

QPointF VnPlotix::toMouseArea(const QPointF& aGraphPoint) const
{
    return theView->viewportTransform().map(toScene(aGraphPoint));
}

QPointF VnPlotix::fromMouseArea(const QPointF& aPos) const
{
    // Inverse of toScene after undoing the viewport transform: in the example above, scene x 150
    // comes back as 5.
    const QPointF scene = theView->viewportTransform().inverted().map(aPos);
    const QRectF area = plotRectInScene();
    const QRectF range = visibleRange();
    if (area.width() <= 0.0 || area.height() <= 0.0)
        return range.topLeft();
    return QPointF(range.x() + (scene.x() - area.left()) / area.width() * range.width(),
                   range.y() + (area.bottom() - scene.y()) / area.height() * range.height());
}

QRectF VnPlotix::barRect(const Series& aSeries, const QPointF& aPoint) const
{
    const QPointF top = toScene(aPoint);
    const double base = toScene(QPointF(aPoint.x(), 0.0)).y();
    const double half = aSeries.theBarWidth / 2.0;
    // The bar spans from y 0 to the point, theBarWidth pixels wide and centred on x; min and max
    // keep negative bars upright.
    return QRectF(QPointF(top.x() - half, std::min(base, top.y())), QPointF(top.x() + half, std::max(base, top.y())));
}

int VnPlotix::seriesAt(const QPointF& aScenePos) const
{
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    // The series drawn last lies on top: it wins a tie.
    for (int i = int(theSeries.size()) - 1; i >= 0; --i) {
        const Series& s = theSeries[size_t(i)];
        // The tolerance grows with the line: width 2 gives 5 pixels. Any bar whose rectangle,
        // grown by 4 pixels, holds the position counts as distance 0.
        const double tolerance = kHitTolerance + s.theWidth / 2.0;
        double nearest = std::numeric_limits<double>::infinity();
        if (s.theBars) {
            for (const QPointF& p : s.thePoints) {
                if (isFinitePoint(p) && barRect(s, p)
                                            .adjusted(-kHitTolerance, -kHitTolerance, kHitTolerance, kHitTolerance)
                                            .contains(aScenePos)) {
                    nearest = 0.0;
                    break;
                }
            }
        } else {
            bool havePrevious = false;
            QPointF previous;
            for (const QPointF& p : s.thePoints) {
                if (!isFinitePoint(p))
                    continue;
                const QPointF here = toScene(p);
                // The first finite point pairs with itself, so a lone point can be hit. Non-finite
                // points are skipped, which joins their neighbours. The grown bounding box filters
                // segments before the exact distance is computed.
                const QPointF from = havePrevious ? previous : here;
                const QRectF reach =
                    QRectF(from, here).normalized().adjusted(-tolerance, -tolerance, tolerance, tolerance);
                if (reach.contains(aScenePos))
                    nearest = std::min(nearest, distanceToSegment(aScenePos, from, here));
                previous = here;
                havePrevious = true;
            }
        }
        if (nearest <= tolerance && nearest < bestDistance) {
            bestDistance = nearest;
            best = i;
        }
    }
    return best;
}

QRectF VnPlotix::labelRect(const Label& aLabel) const
{
    // The text wraps within the largest width, with 2 pixels of padding on each side. Its
    // bottom-left corner sits at anchor + (dx, −dy): anchor (100, 200), dx 10, dy 20 and text 50 ×
    // 14 give a 54 × 18 box at (110, 162).
    const QFontMetricsF metrics(font());
    const QRectF text = metrics.boundingRect(QRectF(0.0, 0.0, aLabel.theMaxWidth, 10000.0),
                                             Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, aLabel.theText);
    const QPointF anchor = toScene(QPointF(aLabel.theX, aLabel.theY));
    const QSizeF size(text.width() + 2 * kLabelPadding, text.height() + 2 * kLabelPadding);
    return QRectF(QPointF(anchor.x() + aLabel.theDx, anchor.y() - aLabel.theDy - size.height()), size);
}

int VnPlotix::labelAt(const QPointF& aScenePos) const
{
    // Searches from the last label down so the one drawn on top wins; hidden labels are skipped. A
    // hit is on the box or within 4 pixels of the anchor.
    for (int i = int(theLabels.size()) - 1; i >= 0; --i) {
        const Label& l = theLabels[size_t(i)];
        if (!l.theShown)
            continue;
        const QPointF anchor = toScene(QPointF(l.theX, l.theY));
        if (labelRect(l).contains(aScenePos) ||
            std::hypot(anchor.x() - aScenePos.x(), anchor.y() - aScenePos.y()) <= kHitTolerance)
            return i;
    }
    return -1;
}

// --- mouse and painting --------------------------------------------------------------------------------

void VnPlotix::mouseEvent(QMouseEvent* anEvent)
{
    const QPointF scene = theView->viewportTransform().inverted().map(anEvent->position());
    // Set before any signal so handlers read the new X() and Y(). For a left press the order is
    // the series focus signal, the label signal, then leftbuttondown. A right press updates the
    // hit label without a label signal. A double click signals only on a label.
    theMouse = fromMouseArea(anEvent->position());
    switch (anEvent->type()) {
    case QEvent::MouseButtonPress:
        if (anEvent->button() == Qt::LeftButton) {
            if (theTestSeriesHit) {
                theHitSeries = seriesAt(scene);
                if (theHitSeries >= 0)
                    emit setfocusseries();
                else
                    emit killfocusseries();
            }
            theHitLabel = labelAt(scene);
            if (theHitLabel >= 0)
                emit leftbuttondownOnLabel();
            emit leftbuttondown();
        } else if (anEvent->button() == Qt::RightButton) {
            theHitLabel = labelAt(scene);
            emit rightbuttondown();
        }
        break;
    case QEvent::MouseMove:
        emit ChangePosition();
        break;
    case QEvent::MouseButtonRelease:
        if (anEvent->button() == Qt::LeftButton)
            emit leftbuttonup();
        else if (anEvent->button() == Qt::RightButton)
            emit rightbuttonup();
        break;
    case QEvent::MouseButtonDblClick:
        if (anEvent->button() == Qt::LeftButton) {
            theHitLabel = labelAt(scene);
            if (theHitLabel >= 0)
                emit leftdblclkbuttonOnLabel();
        }
        break;
    default:
        break;
    }
}

void VnPlotix::repaintOverlay()
{
    theView->viewport()->update();
}

void VnPlotix::paintUnder(QPainter* aPainter, const QRectF& aRect)
{
    // Fills with the widget's window colour, then the shadow as the plot area moved by its offset.
    aPainter->fillRect(aRect, palette().window());
    if (theShadow)
        aPainter->fillRect(plotRectInScene().translated(theShadowOffset), theShadowColor);
}

// Bars, markers and the zoom rectangle are clipped to the plot area. Labels are drawn after the
// restore, so they may reach beyond it. Marker kinds other than the two lines are drawn as a
// cross.
void VnPlotix::paintOver(QPainter* aPainter)
{
    const QRectF area = plotRectInScene();
    aPainter->save();
    aPainter->setRenderHint(QPainter::Antialiasing);
    aPainter->setClipRect(area);
    for (const Series& s : theSeries) {
        if (!s.theBars)
            continue;
        aPainter->setPen(Qt::NoPen);
        aPainter->setBrush(s.theColor);
        for (const QPointF& p : s.thePoints) {
            if (isFinitePoint(p))
                aPainter->drawRect(barRect(s, p));
        }
    }
    for (const Marker& m : theMarkers) {
        if (!m.theShown)
            continue;
        aPainter->setPen(QPen(m.theColor, m.theWidth));
        const QPointF at = toScene(QPointF(m.theX, m.theY));
        if (m.theKind == VerticalLine) {
            aPainter->drawLine(QPointF(at.x(), area.top()), QPointF(at.x(), area.bottom()));
        } else if (m.theKind == HorizontalLine) {
            aPainter->drawLine(QPointF(area.left(), at.y()), QPointF(area.right(), at.y()));
        } else {
            aPainter->drawLine(at - QPointF(kPointArm, 0.0), at + QPointF(kPointArm, 0.0));
            aPainter->drawLine(at - QPointF(0.0, kPointArm), at + QPointF(0.0, kPointArm));
        }
    }
    if (theZoomDrawing) {
        QColor outline = theZoomColor;
        outline.setAlpha(255);
        // The outline is drawn opaque and dashed, while the fill keeps the chosen opacity.
        aPainter->setPen(QPen(outline, 1, Qt::DashLine));
        aPainter->setBrush(theZoomColor);
        aPainter->drawRect(QRectF(toScene(theZoomStart), toScene(theZoomEnd)).normalized());
    }
    aPainter->restore();

    aPainter->save();
    for (const Label& l : theLabels) {
        if (!l.theShown)
            continue;
        const QRectF box = labelRect(l);
        aPainter->setPen(QPen(Qt::black, 1));
        // A leader line runs from the anchor to the box's bottom-left corner.
        aPainter->drawLine(toScene(QPointF(l.theX, l.theY)), box.bottomLeft());
        aPainter->setBrush(QColor(255, 255, 225));
        aPainter->drawRect(box);
        aPainter->drawText(box.adjusted(kLabelPadding, kLabelPadding, -kLabelPadding, -kLabelPadding),
                           Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, l.theText);
    }
    aPainter->restore();
}
