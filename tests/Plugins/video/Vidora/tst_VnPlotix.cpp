/*
 * Drives a shown VnPlotix control through its indexed marker, series and label calls, then checks
 * what reaches the chart, the painted pixels and the emitted signals. The fixture records each
 * mouse signal together with the graph position that the control reports when the signal fires. It
 * also converts graph coordinates to mouse-area pixels, so presses can be aimed at graph points.
 * Series points are buffered and reach the chart after the event loop runs or flushPoints is
 * called, not at once, so the helpers settle or flush before they look. The last test builds the
 * control through VnAxContainer's factory.
 */
#include "GraphTestSupport.h"

#include "VnAxContainer.h"
#include "VnPlotix.h"

#include <QChart>
#include <QCoreApplication>
#include <QImage>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The control shown at 400 x 300 with the box 0 .. 100 by 0 .. 50.
class PlotixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window must be exposed and laid out before SetBox and the checks, because pixel
        // conversions depend on the chart's plot area.
        thePlot.resize(400, 300);
        thePlot.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&thePlot));
        thePlot.SetBox(0.0, 0.0, 100.0, 50.0);
        settle();
        // With more than 100 pixels across a box 100 units wide, one unit spans more than a pixel,
        // so an x rounded to a whole pixel reads back within half a unit.
        ASSERT_GT(thePlot.chart()->plotArea().width(), 100.0);
        // Every event as it arrives, with the mouse the control reports inside it.
        const auto note = [this](const char* aName) {
            // X and Y are read when the signal fires, not when the slot is made, and are rounded
            // to whole graph units.
            return [this, aName] {
                theEvents << QString("%1 %2 %3").arg(aName).arg(std::lround(thePlot.X())).arg(std::lround(thePlot.Y()));
            };
        };
        QObject::connect(&thePlot, &VnPlotControl::leftbuttondown, note("leftbuttondown"));
        QObject::connect(&thePlot, &VnPlotControl::leftbuttonup, note("leftbuttonup"));
        QObject::connect(&thePlot, &VnPlotControl::rightbuttondown, note("rightbuttondown"));
        QObject::connect(&thePlot, &VnPlotControl::rightbuttonup, note("rightbuttonup"));
        QObject::connect(&thePlot, &VnPlotControl::ChangePosition, note("ChangePosition"));
        QObject::connect(&thePlot, &VnPlotControl::leftbuttondownOnLabel, note("leftbuttondownOnLabel"));
        QObject::connect(&thePlot, &VnPlotControl::leftdblclkbuttonOnLabel, note("leftdblclkbuttonOnLabel"));
        QObject::connect(&thePlot, &VnPlotControl::setfocusseries, note("setfocusseries"));
        QObject::connect(&thePlot, &VnPlotControl::killfocusseries, note("killfocusseries"));
    }

    // Three passes of the event loop let layout, repaints and the hand-over of buffered points run
    // before a check.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // toPoint rounds to the nearest pixel, so a press lands within half a pixel of the graph
    // point.
    QPoint at(double anX, double aY) const { return thePlot.toMouseArea(QPointF(anX, aY)).toPoint(); }
    // Swapping leaves the record empty, so each call returns only the signals since the previous
    // call.
    QStringList takeEvents()
    {
        QStringList events;
        events.swap(theEvents);
        return events;
    }
    // Settles first so the latest change is painted, then renders the mouse area and reads the
    // pixel under the graph point.
    QColor shownAt(double anX, double aY)
    {
        settle();
        return thePlot.mouseArea()->grab().toImage().pixelColor(at(anX, aY));
    }
    // Assumes every chart series is a QLineSeries.
    QLineSeries* line(int anIndex) const { return static_cast<QLineSeries*>(thePlot.chart()->series().at(anIndex)); }
    // The points of every line the chart draws.
    QList<QList<QPointF>> shownLines()
    {
        // Flushing first moves buffered points into the chart; hidden series, such as bar series,
        // are skipped.
        thePlot.flushPoints();
        QList<QList<QPointF>> lines;
        for (QAbstractSeries* series : thePlot.chart()->series()) {
            if (series->isVisible())
                lines << static_cast<QLineSeries*>(series)->points();
        }
        return lines;
    }

    VnPlotix thePlot;
    QStringList theEvents;
};

// Compares x, y, width and height separately, each within the tolerance.
bool near(const QRectF& aRange, const QRectF& anExpected, double aTolerance)
{
    return std::abs(aRange.x() - anExpected.x()) <= aTolerance && std::abs(aRange.y() - anExpected.y()) <= aTolerance &&
           std::abs(aRange.width() - anExpected.width()) <= aTolerance &&
           std::abs(aRange.height() - anExpected.height()) <= aTolerance;
}

} // namespace

TEST_F(PlotixTest, IndicesCountFromZeroAndRemovalMovesLaterItemsDown)
{
    EXPECT_EQ(thePlot.CountMarker(), 0);
    thePlot.CreateMarker();
    thePlot.CreateMarker();
    EXPECT_EQ(thePlot.CountMarker(), 2);
    thePlot.SetMarkerXPosition(1, 7.5);
    // Setting only X leaves the marker's y at 0.
    EXPECT_EQ(thePlot.markerPosition(1), QPointF(7.5, 0.0));

    for (int i = 0; i < 3; ++i) {
        thePlot.CreateSeries();
        EXPECT_EQ(thePlot.CountSeries(), i + 1);
        thePlot.AddPointToSeries(i, i, 10.0 * i);
    }
    // Removing index 1 moves the third series down to index 1, as the next checks show.
    thePlot.RemoveSeries(1);
    EXPECT_EQ(thePlot.CountSeries(), 2);
    EXPECT_EQ(thePlot.seriesPoints(1), QList<QPointF>{QPointF(2.0, 20.0)});
    EXPECT_EQ(shownLines(), (QList<QList<QPointF>>{{{0.0, 0.0}}, {{2.0, 20.0}}}));
    // A series made after a removal shows its own points only.
    thePlot.CreateSeries();
    EXPECT_EQ(thePlot.CountSeries(), 3);
    thePlot.AddPointToSeries(2, 9.0, 90.0);
    QList<QList<QPointF>> shown = shownLines();
    // Sorted by first x, so the check does not depend on the order in which the chart lists its
    // series.
    std::sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first().x() < b.first().x(); });
    EXPECT_EQ(shown, (QList<QList<QPointF>>{{{0.0, 0.0}}, {{2.0, 20.0}}, {{9.0, 90.0}}}));
    thePlot.RemoveSeries(2);
    thePlot.AddPointToSeries(1, 3.0, 30.0);
    thePlot.AddPointToSeries(1, 4.0, 40.0);
    EXPECT_EQ(thePlot.NPoints(1), 3);
    // Removing from 0 for the full count empties the series.
    thePlot.RemovePoints(1, 0, thePlot.NPoints(1));
    EXPECT_EQ(thePlot.NPoints(1), 0);
    // Indices that do not exist change nothing.
    thePlot.AddPointToSeries(5, 1.0, 1.0);
    thePlot.RemoveSeries(-1);
    EXPECT_EQ(thePlot.NPoints(5), 0);
    EXPECT_EQ(thePlot.CountSeries(), 2);

    for (const char* text : {"<n>a</>", "<n>b</>", "plain"})
        thePlot.CreateFloatingLabel(text);
    thePlot.RemoveLabel(1);
    EXPECT_EQ(thePlot.CountLabel(), 2);
    // The <n> and </> markup is stripped, and plain text is kept as given.
    EXPECT_EQ(thePlot.labelText(0), "a");
    EXPECT_EQ(thePlot.labelText(1), "plain");

    thePlot.RemoveAll();
    EXPECT_EQ(thePlot.CountMarker(), 0);
    EXPECT_EQ(thePlot.CountSeries(), 0);
    EXPECT_EQ(thePlot.CountLabel(), 0);
    // RemoveAll also takes the lines out of the chart.
    EXPECT_TRUE(thePlot.chart()->series().isEmpty());
}

TEST_F(PlotixTest, PointsReachTheChartInOneBatch)
{
    thePlot.CreateSeries();
    for (int i = 0; i < 1000; ++i)
        thePlot.AddPointToSeries(0, i, i % 7);
    EXPECT_EQ(thePlot.NPoints(0), 1000);
    // The added points wait in the control, so the chart line is still empty before the event loop
    // runs.
    EXPECT_EQ(line(0)->count(), 0);
    settle(); // the event loop hands them over
    EXPECT_EQ(line(0)->count(), 1000);
    EXPECT_EQ(line(0)->at(999), QPointF(999.0, 999 % 7));

    // Points that are not finite are kept and counted, but not drawn.
    thePlot.AddPointToSeries(0, 1000.0, std::numeric_limits<double>::quiet_NaN());
    thePlot.AddPointToSeries(0, std::numeric_limits<double>::infinity(), 1.0);
    // A flush without settling hands over the pending points directly.
    thePlot.flushPoints();
    EXPECT_EQ(thePlot.NPoints(0), 1002);
    // 1000 points plus one NaN and one infinite point are counted as 1002, while the chart still
    // holds 1000.
    EXPECT_EQ(line(0)->count(), 1000);

    // A bar series is painted by the control; the chart's line stays empty.
    thePlot.SetDrawBar(1);
    thePlot.flushPoints();
    // Series 0 is reported as a bar series and its chart line is emptied and hidden.
    EXPECT_TRUE(thePlot.isBarSeries(0));
    EXPECT_EQ(line(0)->count(), 0);
    EXPECT_FALSE(line(0)->isVisible());
}

TEST_F(PlotixTest, BoxAutoScaleAndAxisTexts)
{
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(0, 0, 100, 50), 1e-9));
    thePlot.CreateSeries();
    thePlot.AddPointToSeries(0, 10.0, 2.0);
    thePlot.AddPointToSeries(0, 20.0, 8.0);
    thePlot.SetAutoYScale(1);
    thePlot.flushPoints();
    // Auto Y fits the points' y from 2 to 8, a height of 6, while x keeps the box.
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(0, 2, 100, 6), 1e-9));
    thePlot.SetDrawBar(1); // bars stand on 0
    thePlot.flushPoints();
    // With bars, the y range reaches down to 0, giving 0 to 8.
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(0, 0, 100, 8), 1e-9));
    thePlot.SetAutoYScale(0);
    // Turning auto Y off restores the set box.
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(0, 0, 100, 50), 1e-9));

    // A box without width or height, or not finite, still gives the axes a range.
    thePlot.SetBox(5.0, 1.0, 0.0, -3.0);
    // The zero and negative extents each become 1, and the origin stays at (5, 1).
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(5, 1, 1, 1), 1e-9));
    thePlot.SetBox(std::nan(""), 0.0, std::numeric_limits<double>::infinity(), 10.0);
    // The NaN start becomes 0 and the infinite extent becomes 1, while the finite y values are
    // kept.
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(0, 0, 1, 10), 1e-9));

    thePlot.SetTitleXAxis("<n>Time</>");
    thePlot.SetXUnits("<n>s</>");
    thePlot.SetTitleYAxis("<n>Width</>");
    thePlot.SetYUnits("<n></>");
    // Units follow the title in brackets; a unit that is empty after stripping adds no brackets.
    EXPECT_EQ(thePlot.shownTitleX(), "Time [s]");
    EXPECT_EQ(thePlot.shownTitleY(), "Width");
}

TEST_F(PlotixTest, MouseEventsCarryTheGraphPosition)
{
    QTest::mousePress(thePlot.mouseArea(), Qt::LeftButton, {}, at(25, 10));
    // The move is reported as ChangePosition at the new position, before the release.
    QTest::mouseMove(thePlot.mouseArea(), at(60, 40));
    QTest::mouseRelease(thePlot.mouseArea(), Qt::LeftButton, {}, at(60, 40));
    QTest::mousePress(thePlot.mouseArea(), Qt::RightButton, {}, at(90, 5));
    QTest::mouseRelease(thePlot.mouseArea(), Qt::RightButton, {}, at(90, 5));
    // Without the series test no focus events come.
    EXPECT_EQ(takeEvents(), QStringList({"leftbuttondown 25 10", "ChangePosition 60 40", "leftbuttonup 60 40",
                                         "rightbuttondown 90 5", "rightbuttonup 90 5"}));
    // X and Y keep the last position, here the right release at (90, 5).
    EXPECT_NEAR(thePlot.X(), 90.0, 0.5);
    EXPECT_NEAR(thePlot.Y(), 5.0, 0.5);
}

TEST_F(PlotixTest, PressesFindSeriesAndLabelsByDistance)
{
    // Series hit testing is off unless switched on; once on, every left press emits a focus
    // signal.
    thePlot.setTestSeriesHit(true);
    thePlot.CreateSeries(); // a level line at 10
    thePlot.AddPointToSeries(0, 0.0, 10.0);
    thePlot.AddPointToSeries(0, 100.0, 10.0);
    thePlot.CreateSeries(); // a bar at 70 up to 30
    thePlot.SetDrawBar(1);
    thePlot.SetWidthBar(15);
    thePlot.AddPointToSeries(1, 70.0, 30.0);
    thePlot.CreateFloatingLabel("<n>note</>");
    thePlot.SetShelf(0, 30.0, 40.0, 20, 20, 100, 0, 0);
    thePlot.ShowLabel(0, 1);
    // Settling lets the bar and the label be laid out before they are hit.
    settle();

    // (50, 10) lies on the level line at 10 and (70, 15) halfway up the bar, while (50, 25)
    // touches neither and so kills the focus. In each case the focus signal and any label signal
    // come before leftbuttondown.
    struct Case
    {
        double x, y;
        int series;
        int label;
        QStringList events;
    } cases[] = {
        {50, 10, 0, -1, {"setfocusseries 50 10", "leftbuttondown 50 10"}},
        {70, 15, 1, -1, {"setfocusseries 70 15", "leftbuttondown 70 15"}},
        {50, 25, -1, -1, {"killfocusseries 50 25", "leftbuttondown 50 25"}},
        {30, 40, -1, 0, {"killfocusseries 30 40", "leftbuttondownOnLabel 30 40", "leftbuttondown 30 40"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        QTest::mousePress(thePlot.mouseArea(), Qt::LeftButton, {}, at(c.x, c.y));
        QTest::mouseRelease(thePlot.mouseArea(), Qt::LeftButton, {}, at(c.x, c.y));
        EXPECT_EQ(thePlot.HittingSeries(), c.series);
        EXPECT_EQ(thePlot.hittinglabel(), c.label);
        QStringList events = takeEvents();
        events.removeLast(); // the release
        EXPECT_EQ(events, c.events);
    }
    // A double-click on the shown label emits leftdblclkbuttonOnLabel as well as the ordinary
    // press signals.
    QTest::mouseDClick(thePlot.mouseArea(), Qt::LeftButton, {}, at(30, 40));
    EXPECT_TRUE(takeEvents().contains("leftdblclkbuttonOnLabel 30 40"));
    // A hidden label is not hit.
    thePlot.ShowLabel(0, 0);
    // A right press is enough to update hittinglabel.
    QTest::mousePress(thePlot.mouseArea(), Qt::RightButton, {}, at(30, 40));
    EXPECT_EQ(thePlot.hittinglabel(), -1);
}

TEST_F(PlotixTest, ZoomBoxZoomsAndUndoes)
{
    // The zoom box starts at the last press and follows the mouse, so (20, 10) to (60, 40) gives x
    // 20 with width 40 and y 10 with height 30.
    QTest::mousePress(thePlot.mouseArea(), Qt::LeftButton, {}, at(20, 10));
    thePlot.BeginDrawZoomBox(65535, 128);
    QTest::mouseMove(thePlot.mouseArea(), at(60, 40));
    thePlot.DrawZoomBox();
    thePlot.EndZoomAndRecalc();
    EXPECT_TRUE(thePlot.isZoomed());
    // Half a unit allows for the pixel rounding in at().
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(20, 10, 40, 30), 0.5));
    // A second step inside the first, then back one step at a time.
    settle();
    // The nested box from (30, 20) to (40, 30) has width 10 and height 10.
    QTest::mousePress(thePlot.mouseArea(), Qt::LeftButton, {}, at(30, 20));
    thePlot.BeginDrawZoomBox(65535, 128);
    QTest::mouseMove(thePlot.mouseArea(), at(40, 30));
    thePlot.DrawZoomBox();
    thePlot.EndZoomAndRecalc();
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(30, 20, 10, 10), 0.5));
    // Each UndoZoom steps back one level, first to the outer zoom and then to the box.
    thePlot.UndoZoom(1);
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(20, 10, 40, 30), 0.5));
    thePlot.UndoZoom(1);
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(0, 0, 100, 50), 1e-9));
    // The third undo finds no zoom left, and the control reports itself unzoomed.
    thePlot.UndoZoom(1);
    EXPECT_FALSE(thePlot.isZoomed());

    // A rectangle without area zooms nowhere; a new box ends a zoom.
    thePlot.BeginDrawZoomBox(65535, 128);
    thePlot.EndZoomAndRecalc();
    EXPECT_FALSE(thePlot.isZoomed());
    QTest::mousePress(thePlot.mouseArea(), Qt::LeftButton, {}, at(20, 10));
    thePlot.BeginDrawZoomBox(65535, 128);
    QTest::mouseMove(thePlot.mouseArea(), at(60, 40));
    thePlot.DrawZoomBox();
    thePlot.EndZoomAndRecalc();
    // SetBox while zoomed drops the zoom and shows the new box.
    thePlot.SetBox(0.0, 0.0, 10.0, 5.0);
    EXPECT_FALSE(thePlot.isZoomed());
    EXPECT_TRUE(near(thePlot.visibleRange(), QRectF(0, 0, 10, 5), 1e-9));
}

TEST_F(PlotixTest, MarkersBarsAndCursorsAreShown)
{
    thePlot.CreateMarker();
    thePlot.SetTypeMarker(0, VnPlotControl::VerticalLine);
    thePlot.SetWidthMarker(0, 3);
    thePlot.SetMarkerColor(0, 255, 255);
    thePlot.SetMarkerXPosition(0, 50.0);
    // A created marker stays hidden until ShowMarker.
    EXPECT_NE(shownAt(50, 25), QColor(Qt::red)); // not shown yet
    thePlot.ShowMarker(0, true);
    EXPECT_EQ(shownAt(50, 25), QColor(Qt::red));

    thePlot.CreateSeries();
    thePlot.SetPropertySeries(0, 255, QColor(Qt::blue));
    thePlot.SetDrawBar(1);
    thePlot.AddPointToSeries(0, 20.0, 30.0);
    // The bar stands at x 20 and reaches up to 30, so y 15 lies inside it and is painted in the
    // series colour, while y 35 lies above it.
    EXPECT_EQ(shownAt(20, 15), QColor(Qt::blue));
    EXPECT_NE(shownAt(20, 35), QColor(Qt::blue));

    thePlot.SetUsersCursor(VnPlotControl::CursorSizeHorizontal);
    // The cursor is set on the mouse area, not on the control.
    EXPECT_EQ(thePlot.mouseArea()->cursor().shape(), Qt::SizeHorCursor);
    thePlot.SetUsersCursor(VnPlotControl::CursorSizeAll);
    EXPECT_EQ(thePlot.mouseArea()->cursor().shape(), Qt::SizeAllCursor);
    thePlot.SetDefaultsCursors();
    // SetDefaultsCursors unsets the mouse area's own cursor, which clears WA_SetCursor.
    EXPECT_FALSE(thePlot.mouseArea()->testAttribute(Qt::WA_SetCursor));
}

TEST_F(PlotixTest, SavesAPictureOfTheGraph)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    thePlot.CreateSeries();
    thePlot.AddPointToSeries(0, 0.0, 0.0);
    thePlot.AddPointToSeries(0, 100.0, 50.0);
    const QString path = dir.filePath("graph.jpg");
    ASSERT_TRUE(thePlot.SaveGraphToJPEG(path));
    QImage picture;
    ASSERT_TRUE(picture.load(path, "JPG"));
    // The picture has the control's size in pixels.
    EXPECT_EQ(picture.size(), thePlot.size());
    // A folder that does not exist makes the save return false.
    EXPECT_FALSE(thePlot.SaveGraphToJPEG(dir.filePath("missing/graph.jpg")));
}

TEST(VnAxContainer, StandardFactoryKnowsPlotixOnly)
{
    // The factory is set on the class, not on one container, so it is reset here before a
    // container is made.
    VnAxContainer::setControlFactory(nullptr);
    VnAxContainer container;
    // Without a control or a preferred size, the hint is 400 x 300.
    EXPECT_EQ(container.sizeHint(), QSize(400, 300));
    EXPECT_FALSE(container.setControl("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(container.control(), nullptr);
    ASSERT_TRUE(container.setControl("{49acc7ff-537f-47b7-afd6-a053e6b6f934}"));
    ASSERT_NE(dynamic_cast<VnPlotix*>(container.control()), nullptr);
    // The created control is made a child of the container.
    EXPECT_EQ(container.control()->parentWidget(), &container);
    container.setPreferredSize(QSize(640, 120));
    // A preferred size replaces the 400 x 300 hint.
    EXPECT_EQ(container.sizeHint(), QSize(640, 120));
}
