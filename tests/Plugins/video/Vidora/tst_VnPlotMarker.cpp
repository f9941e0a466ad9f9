/*
 * Checks VnPlotMarker against a RecordingPlot that the fixture installs through VnAxContainer's
 * control factory; the plot records each call as text, and take() hands over the calls so far so a
 * test can compare the exact sequence. The tests cover index assignment and the setup calls, hit
 * bounds for each marker kind, snapping to a step, and dragging together with the
 * signalPositionChanged reports it produces.
 */
#include "GraphTestSupport.h"

#include "VnAxContainer.h"
#include "VnPlotMarker.h"

using namespace GraphTest;

namespace {

// A marker on a recording control, with its creation calls forgotten.
class MarkerTest : public ::testing::Test
{
protected:
    // The factory is installed before setControl so the container builds a RecordingPlot, and
    // TearDown removes it so later tests do not get one.
    void SetUp() override
    {
        VnAxContainer::setControlFactory(
            [](const QString&, QWidget* aParent) -> VnPlotControl* { return new RecordingPlot(aParent); });
        ASSERT_TRUE(theContainer.setControl("any"));
    }
    void TearDown() override { VnAxContainer::setControlFactory(nullptr); }

    // The static_cast is valid only because the installed factory always creates a RecordingPlot.
    RecordingPlot* plot() { return static_cast<RecordingPlot*>(theContainer.control()); }
    // A marker alone on a fresh control (index 0), at (anX, aY).
    std::unique_ptr<VnPlotMarker> make(VnPlotMarker::MarkerType aType, double anX = 2.0, double aY = 5.0)
    {
        // A fresh control gives the new marker index 0, which the expected call lists use.
        EXPECT_TRUE(theContainer.setControl("any"));
        auto marker = std::make_unique<VnPlotMarker>(nullptr, &theContainer, aType, QColor(Qt::blue));
        marker->setPosition(anX, aY);
        // Clears the creation and placing calls so a test sees only the calls it causes.
        plot()->take();
        return marker;
    }

    // Counts the reports of aMarker (QSignalSpy cannot record the signal's reference arguments).
    static QMetaObject::Connection countReports(VnPlotMarker* aMarker, int& aCount)
    {
        // The lambda keeps a reference to aCount, so that int must outlive any signal the marker
        // emits.
        return QObject::connect(aMarker, &VnPlotMarker::signalPositionChanged,
                                [&aCount](double&, double&) { ++aCount; });
    }

    VnAxContainer theContainer;
};

} // namespace

TEST_F(MarkerTest, CreationTakesTheNextIndexAndShowsTheMarker)
{
    VnPlotMarker first(nullptr, &theContainer, VnPlotMarker::Cross, QColor(Qt::red));
    VnPlotMarker second(nullptr, &theContainer, VnPlotMarker::VerticalLine, QColor(Qt::blue));
    EXPECT_EQ(first.getIndex(), 0);
    EXPECT_EQ(second.getIndex(), 1);
    // Cross is sent as type 2 and VerticalLine as 0; red is sent as 255 and blue as 16711680, that
    // is, red in the low byte and blue in bits 16 to 23.
    EXPECT_EQ(plot()->take(), QStringList({"CreateMarker()", "SetTypeMarker(0, 2)", "SetWidthMarker(0, 1)",
                                           "SetMarkerColor(0, 255, 128)", "ShowMarker(0, true)", "CreateMarker()",
                                           "SetTypeMarker(1, 0)", "SetWidthMarker(1, 1)",
                                           "SetMarkerColor(1, 16711680, 128)", "ShowMarker(1, true)"}));
    // Placing sends both coordinates, unsnapped, and reports nothing.
    int moved = 0;
    countReports(&second, moved);
    second.setPosition(1.23456, -7.5);
    EXPECT_EQ(plot()->take(), QStringList({"SetMarkerXPosition(1, 1.23456)", "SetMarkerYPosition(1, -7.5)"}));
    EXPECT_EQ(moved, 0);
}

// With the marker at (2, 5), dx 1 and dy 0.5, a vertical line hits for x in [1, 3] at any y, a
// horizontal line for y in [4.5, 5.5] at any x, and a cross needs both; 3.001 and 4.49 miss just
// outside the bounds.
TEST_F(MarkerTest, HitTestBoundsAreInclusivePerKind)
{
    // Marker at (2, 5), tolerances dx 1 and dy 0.5.
    struct Case
    {
        VnPlotMarker::MarkerType type;
        double x, y;
        bool hit;
    } cases[] = {
        {VnPlotMarker::VerticalLine, 3.0, 100.0, true},   {VnPlotMarker::VerticalLine, 1.0, -100.0, true},
        {VnPlotMarker::VerticalLine, 3.001, 5.0, false},  {VnPlotMarker::HorizontalLine, 50.0, 5.5, true},
        {VnPlotMarker::HorizontalLine, 2.0, 4.49, false}, {VnPlotMarker::Cross, 3.0, 4.5, true},
        {VnPlotMarker::Cross, 3.0, 5.6, false},           {VnPlotMarker::Cross, 0.9, 5.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.type << " at " << c.x << ", " << c.y);
        auto marker = make(c.type);
        EXPECT_EQ(marker->hitTest(c.x, c.y, 1.0, 0.5), c.hit);
        EXPECT_EQ(marker->isDragging(), c.hit);
        // A drag once started stays on for a miss.
        if (c.hit) {
            // Once hitTest starts a drag, it keeps returning true even for a point far away.
            EXPECT_TRUE(marker->hitTest(1000.0, 1000.0, 1.0, 0.5));
        }
    }
}

TEST_F(MarkerTest, SnapToStepTiesGoDown)
{
    struct Case
    {
        double step, x, snapped;
    } cases[] = {{0.5, 0.75, 0.5}, {0.5, 0.8, 1.0},     {0.5, 0.7, 0.5},    {0.5, -0.25, -0.5},
                 {1.0, 3.0, 3.0},  {0.04, 0.079, 0.08}, {0.0, 0.123, 0.123}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << ", x " << c.x);
        auto marker = make(VnPlotMarker::VerticalLine);
        marker->setStep(c.step);
        EXPECT_DOUBLE_EQ(marker->snapToStep(c.x), c.snapped);
    }
}

// Y is always sent while dragging, but X is sent only for a vertical line, and only when the
// snapped x differs from the current x.
TEST_F(MarkerTest, DragMovesOnlyADraggedMarkerAndReportsByKind)
{
    struct Case
    {
        VnPlotMarker::MarkerType type;
        double x, y;
        QStringList calls;
        int reports;
    } cases[] = {
        // A vertical line moved only vertically reports nothing.
        {VnPlotMarker::VerticalLine, 2.0, 7.0, {"SetMarkerYPosition(0, 7)"}, 0},
        {VnPlotMarker::VerticalLine, 2.74, 7.0, {"SetMarkerYPosition(0, 7)", "SetMarkerXPosition(0, 2.5)"}, 1},
        {VnPlotMarker::HorizontalLine, 2.0, 7.0, {"SetMarkerYPosition(0, 7)"}, 1},
        {VnPlotMarker::Cross, 2.1, 5.0, {"SetMarkerYPosition(0, 5)"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.type << " to " << c.x << ", " << c.y);
        auto marker = make(c.type);
        marker->setStep(0.5);
        int moved = 0;
        countReports(marker.get(), moved);
        EXPECT_FALSE(marker->dragTo(c.x, c.y)); // not dragged yet
        EXPECT_EQ(plot()->take(), QStringList());
        ASSERT_TRUE(marker->hitTest(2.0, 5.0, 0.1, 0.1));
        EXPECT_TRUE(marker->dragTo(c.x, c.y));
        EXPECT_EQ(plot()->take(), c.calls);
        EXPECT_EQ(moved, c.reports);
        EXPECT_DOUBLE_EQ(marker->getY(), c.y);
        EXPECT_TRUE(marker->endDrag());
        // endDrag is true only for the first call after a drag, and afterwards dragTo refuses to
        // move the marker.
        EXPECT_FALSE(marker->endDrag());
        EXPECT_FALSE(marker->dragTo(9.0, 9.0));
    }
}
