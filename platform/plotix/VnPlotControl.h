#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// What the animation graph asks of the graph control that draws it: operations, properties and
// events under the control's own names. The graph and its markers reach the control through this
// interface only; VnPlotix is the control, tests put a recording stand-in in its place.
//
// - Markers, series and floating labels are addressed by indices numbered from 0 in creation order
//   per kind; the count read before creating a marker or label is the new item's index, the series
//   count after creating a series minus 1 the new series' index, and a removal moves every later
//   item of its kind down by one. Operations on an index that does not exist do nothing.
// - Colours passed as integers are colour references: red + 256 x green + 65536 x blue.
// - Axis titles, units and label texts come wrapped as "<n>" + text + "</>"; the wrapper is not
//   shown.
// - X() and Y() are the mouse position in graph coordinates at the event being delivered;
//   HittingSeries() and hittinglabel() the series and the label under it (negative for none).
// - Series and label hits are found by distance; the series hit is only looked for once
//   setTestSeriesHit(true) was called.
//
// GUI thread only.
class VnPlotControl : public QWidget
{
    Q_OBJECT

public:
    // Marker kinds of SetTypeMarker.
    enum MarkerKind
    {
        VerticalLine = 0,
        HorizontalLine = 1,
        Point = 2
    };
    // Cursors of SetUsersCursor: horizontal sizing, vertical sizing, moving in all directions.
    enum UserCursor
    {
        CursorSizeHorizontal = 32644,
        CursorSizeVertical = 32645,
        CursorSizeAll = 32646
    };

    explicit VnPlotControl(QWidget* aParent = nullptr);
    ~VnPlotControl() override;

    static uint colorRef(const QColor& aColor);
    static QColor fromColorRef(uint aColorRef);
    // aText without its "<n>" ... "</>" wrapper (unchanged when it has none).
    static QString stripMarkup(const QString& aText);

    // --- markers: aParam of the colour is its opacity (0 to 255) ---------------------------------
    virtual void CreateMarker() = 0;
    virtual void SetTypeMarker(int aMarker, int aKind) = 0;
    virtual void SetWidthMarker(int aMarker, int aWidth) = 0;
    virtual void SetMarkerColor(int aMarker, uint aColorRef, int aParam) = 0;
    virtual void ShowMarker(int aMarker, bool aShow) = 0;
    virtual void SetMarkerXPosition(int aMarker, double anX) = 0;
    virtual void SetMarkerYPosition(int aMarker, double aY) = 0;

    // --- series ------------------------------------------------------------------------------------
    // The operations that name a series make it the current one; CreateSeries makes the new one
    // current. SetWidthBar and SetDrawBar apply to the current series.
    virtual void CreateSeries() = 0;
    virtual void RemoveSeries(int aSeries) = 0;
    // aParam: the opacity (255 lines, 128 bars).
    virtual void SetPropertySeries(int aSeries, int aParam, const QColor& aColor) = 0;
    virtual void SetWidth(int aSeries, int aWidth) = 0;
    virtual int NPoints(int aSeries) = 0;
    virtual void RemovePoints(int aSeries, int aFirst, int aCount) = 0;
    virtual void AddPointToSeries(int aSeries, double anX, double aY) = 0;
    // Bar width in pixels.
    virtual void SetWidthBar(int aWidth) = 0;
    // 1: bars from 0 to each point, 0: a line through the points.
    virtual void SetDrawBar(int aBars) = 0;
    // No series, markers or labels remain.
    virtual void RemoveAll() = 0;

    // --- box and axes --------------------------------------------------------------------------------
    // 1: the vertical range follows the points, 0: the box's.
    virtual void SetAutoYScale(int anAuto) = 0;
    // The visible range: left x, lower y, width, height. A new box ends every zoom.
    virtual void SetBox(double anX, double aY, double aWidth, double aHeight) = 0;
    // A shadow behind the graph area: on, its x and y offset in pixels, its opacity and colour.
    virtual void Shadow(int anOn, int aDx, int aDy, int anAlpha, int aRed, int aGreen, int aBlue) = 0;
    virtual void SetTitleXAxis(const QString& aTitle) = 0;
    virtual void SetXUnits(const QString& aUnit) = 0;
    virtual void SetTitleYAxis(const QString& aTitle) = 0;
    virtual void SetYUnits(const QString& aUnit) = 0;

    // --- zoom box and cursors --------------------------------------------------------------------------
    // Starts a zoom rectangle at the mouse, filled with the colour at opacity aParam.
    virtual void BeginDrawZoomBox(uint aColorRef, int aParam) = 0;
    // The rectangle's far corner follows the mouse.
    virtual void DrawZoomBox() = 0;
    // Zooms to the rectangle (a rectangle without area zooms nowhere).
    virtual void EndZoomAndRecalc() = 0;
    // Goes back aSteps zoom steps.
    virtual void UndoZoom(int aSteps) = 0;
    virtual void SetDefaultsCursors() = 0;
    virtual void SetUsersCursor(int aCursor) = 0;

    // --- floating labels ------------------------------------------------------------------------------
    virtual void CreateFloatingLabel(const QString& aText) = 0;
    // Places label aLabel with its anchor at (anX, aY); the other values are the label's offset from
    // its anchor in pixels (aDx, aDy), its largest width in pixels and two unused values.
    virtual void SetShelf(int aLabel, double anX, double aY, int aDx, int aDy, int aWidth, int aSpare1,
                          int aSpare2) = 0;
    virtual void ShowLabel(int aLabel, int aShow) = 0;
    virtual void RemoveLabel(int aLabel) = 0;
    virtual void SetAnchor(int aLabel, double anX, double aY) = 0;

    // Writes what the control shows as a JPEG file; false when it cannot be written.
    virtual bool SaveGraphToJPEG(const QString& aPath) = 0;

    // --- properties ------------------------------------------------------------------------------------
    virtual void setTestSeriesHit(bool aTest) = 0;
    virtual int CountMarker() const = 0;
    virtual int CountSeries() const = 0;
    virtual int CountLabel() const = 0;
    virtual double X() const = 0;
    virtual double Y() const = 0;
    virtual int hittinglabel() const = 0;
    virtual int HittingSeries() const = 0;

signals:
    // The mouse moved.
    void ChangePosition();
    void leftbuttondown();
    void leftbuttonup();
    // A left press or double click on a floating label (before leftbuttondown).
    void leftbuttondownOnLabel();
    void leftdblclkbuttonOnLabel();
    void rightbuttondown();
    void rightbuttonup();
    // A left press found a series under the mouse, or none (each before leftbuttondown).
    void setfocusseries();
    void killfocusseries();
};
