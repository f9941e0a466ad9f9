#pragma once

#include "VnPlotControl.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <vector>

class QChart;
class QEvent;
class QLineSeries;
class QMouseEvent;
class QPainter;
class QValueAxis;
class VnPlotixView;

// The graph control over Qt Charts: line series are Qt Charts line series on one pair of value
// axes; bars, markers, floating labels, the zoom rectangle and the area's shadow are painted over
// and under the chart by its view.
//
// Points are handed to Qt Charts in one batch per series (Qt Charts redraws and rescales on every
// single added point): AddPointToSeries only collects them, and they reach the chart before the
// next paint, when the event loop runs, or with flushPoints().
class VnPlotix : public VnPlotControl
{
    Q_OBJECT

public:
    // The class identifier under which the graph asks for this control.
    static QString classId();

    explicit VnPlotix(QWidget* aParent = nullptr);
    ~VnPlotix() override;

    void CreateMarker() override;
    void SetTypeMarker(int aMarker, int aKind) override;
    void SetWidthMarker(int aMarker, int aWidth) override;
    void SetMarkerColor(int aMarker, uint aColorRef, int aParam) override;
    void ShowMarker(int aMarker, bool aShow) override;
    void SetMarkerXPosition(int aMarker, double anX) override;
    void SetMarkerYPosition(int aMarker, double aY) override;

    void CreateSeries() override;
    void RemoveSeries(int aSeries) override;
    void SetPropertySeries(int aSeries, int aParam, const QColor& aColor) override;
    void SetWidth(int aSeries, int aWidth) override;
    int NPoints(int aSeries) override;
    void RemovePoints(int aSeries, int aFirst, int aCount) override;
    void AddPointToSeries(int aSeries, double anX, double aY) override;
    void SetWidthBar(int aWidth) override;
    void SetDrawBar(int aBars) override;
    void RemoveAll() override;

    void SetAutoYScale(int anAuto) override;
    void SetBox(double anX, double aY, double aWidth, double aHeight) override;
    void Shadow(int anOn, int aDx, int aDy, int anAlpha, int aRed, int aGreen, int aBlue) override;
    void SetTitleXAxis(const QString& aTitle) override;
    void SetXUnits(const QString& aUnit) override;
    void SetTitleYAxis(const QString& aTitle) override;
    void SetYUnits(const QString& aUnit) override;

    void BeginDrawZoomBox(uint aColorRef, int aParam) override;
    void DrawZoomBox() override;
    void EndZoomAndRecalc() override;
    void UndoZoom(int aSteps) override;
    void SetDefaultsCursors() override;
    void SetUsersCursor(int aCursor) override;

    void CreateFloatingLabel(const QString& aText) override;
    void SetShelf(int aLabel, double anX, double aY, int aDx, int aDy, int aWidth, int aSpare1, int aSpare2) override;
    void ShowLabel(int aLabel, int aShow) override;
    void RemoveLabel(int aLabel) override;
    void SetAnchor(int aLabel, double anX, double aY) override;

    bool SaveGraphToJPEG(const QString& aPath) override;

    void setTestSeriesHit(bool aTest) override { theTestSeriesHit = aTest; }
    int CountMarker() const override { return int(theMarkers.size()); }
    int CountSeries() const override { return int(theSeries.size()); }
    int CountLabel() const override { return int(theLabels.size()); }
    double X() const override { return theMouse.x(); }
    double Y() const override { return theMouse.y(); }
    int hittinglabel() const override { return theHitLabel; }
    int HittingSeries() const override { return theHitSeries; }

    // Hands the points collected since the last batch to the chart.
    void flushPoints();

    // --- what the control shows (for the graph's tests and benchmarks) -------------------------------
    QChart* chart() const { return theChart; }
    // The widget that receives the mouse.
    QWidget* mouseArea() const;
    QList<QPointF> seriesPoints(int aSeries) const;
    bool isBarSeries(int aSeries) const;
    QColor seriesColor(int aSeries) const;
    int seriesWidth(int aSeries) const;
    // The visible range: left x, lower y, width, height.
    QRectF visibleRange() const;
    // A graph point in the coordinates of mouseArea().
    QPointF toMouseArea(const QPointF& aGraphPoint) const;
    // The axis titles as shown.
    QString shownTitleX() const;
    QString shownTitleY() const;
    QString labelText(int aLabel) const;
    QPointF markerPosition(int aMarker) const;
    bool isZoomed() const { return !theZooms.empty(); }

private:
    friend class VnPlotixView;

    struct Series
    {
        QLineSeries* theLine = nullptr; // owned by the chart
        QList<QPointF> thePoints;
        QColor theColor{Qt::black};
        int theWidth = 1;
        int theBarWidth = 15;
        bool theBars = false;
        bool theDirty = false;
    };
    struct Marker
    {
        int theKind = VerticalLine;
        double theX = 0.0, theY = 0.0;
        int theWidth = 1;
        QColor theColor{Qt::black};
        bool theShown = false;
    };
    struct Label
    {
        QString theText;
        double theX = 0.0, theY = 0.0;
        int theDx = 20, theDy = 20, theMaxWidth = 100;
        bool theShown = false;
    };

    Series* series(int anIndex);
    const Series* series(int anIndex) const;
    Marker* marker(int anIndex);
    Label* label(int anIndex);
    void setCurrent(int aSeries) { theCurrent = aSeries; }
    void markDirty(Series& aSeries);
    void applyPen(Series& aSeries);
    // Puts the box, the zoom and the automatic vertical range onto the axes.
    void applyRanges();
    // The range of every finite point (bars from 0); false when there is none.
    bool dataRange(QRectF& aRange) const;
    void applyTitles();
    void repaintOverlay();

    // Graph and scene coordinates (the view paints in scene coordinates).
    QRectF plotRectInScene() const;
    QPointF toScene(const QPointF& aGraphPoint) const;
    QPointF fromMouseArea(const QPointF& aPos) const;
    int seriesAt(const QPointF& aScenePos) const;
    int labelAt(const QPointF& aScenePos) const;
    QRectF labelRect(const Label& aLabel) const;
    QRectF barRect(const Series& aSeries, const QPointF& aPoint) const;

    // From the view.
    void mouseEvent(QMouseEvent* anEvent);
    void paintUnder(QPainter* aPainter, const QRectF& aRect);
    void paintOver(QPainter* aPainter);

    QChart* theChart;
    QValueAxis* theAxisX;
    QValueAxis* theAxisY;
    VnPlotixView* theView;
    QTimer theFlushTimer;

    std::vector<Series> theSeries;
    // Lines of removed series, hidden and empty, for the next series to take: a graph rebuilt anew draws
    // through the chart items it already has (owned by the chart).
    std::vector<QLineSeries*> theSpareLines;
    std::vector<Marker> theMarkers;
    std::vector<Label> theLabels;
    int theCurrent = -1;

    QRectF theBox{0.0, 0.0, 1.0, 1.0};
    bool theAutoY = false;
    // The zoom steps, the last one in force.
    std::vector<QRectF> theZooms;
    bool theZoomDrawing = false;
    QPointF theZoomStart, theZoomEnd;
    QColor theZoomColor{Qt::yellow};

    bool theShadow = false;
    QPointF theShadowOffset;
    QColor theShadowColor;

    QString theTitleX, theUnitX, theTitleY, theUnitY;

    bool theTestSeriesHit = false;
    QPointF theMouse;
    int theHitLabel = -1;
    int theHitSeries = -1;
};
