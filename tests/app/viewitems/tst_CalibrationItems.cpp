// The calibration grid, ruler and sight: their arithmetic as pure functions, what they draw (as
// pixels on a small canvas, or as the lines and labels handed to the painter), their outlines and
// what a press, drag and release do to them.
#include "MyQCanvas.h"
#include "VnScCalibGrid.h"
#include "VnScCalibRuler.h"
#include "VnScCalibSight.h"
#include "VnScEditor.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextItem>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include <gtest/gtest.h>

namespace CalibItemsTest {

// The item drawn by itself into a white image of the canvas size times aZoom.
QImage renderItem(VnScObject& anItem, const QSize& aCanvas, double aZoom)
{
    const QTransform zoom = QTransform::fromScale(aZoom, aZoom);
    anItem.adjustScale(zoom);
    // The image size is the canvas times the zoom, rounded: 60 x 40 at zoom 3 gives 180 x 120.
    QImage image(QSize(qRound(aCanvas.width() * aZoom), qRound(aCanvas.height() * aZoom)), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setWorldTransform(zoom);
    QStyleOptionGraphicsItem option;
    anItem.paint(&painter, &option, nullptr);
    return image;
}

// The columns (or rows) of anImage holding at least aMinimum pixels of aColour.
std::set<int> linesOf(const QImage& anImage, QRgb aColour, bool aColumns, int aMinimum)
{
    // A pixel counts only on an exact colour match. aMinimum decides when a column or row is a
    // line: with the image height minus 1, a column needs all its pixels but one.
    std::set<int> lines;
    const int outer = aColumns ? anImage.width() : anImage.height();
    const int inner = aColumns ? anImage.height() : anImage.width();
    for (int a = 0; a < outer; ++a) {
        int count = 0;
        for (int b = 0; b < inner; ++b)
            count += (aColumns ? anImage.pixel(a, b) : anImage.pixel(b, a)) == aColour;
        if (count >= aMinimum)
            lines.insert(a);
    }
    return lines;
}

std::set<int> everyStep(int aFirst, int aLast, int aStep)
{
    std::set<int> values;
    // everyStep(0, 177, 12) gives 0, 12, ..., 168, and it is empty when aFirst is past aLast.
    for (int v = aFirst; v <= aLast; v += aStep)
        values.insert(v);
    return values;
}

// A paint device that records the lines and texts painted on it, untransformed (in the painter's
// logical coordinates, canvas coordinates here).
class RecordingEngine : public QPaintEngine
{
public:
    // Claiming every feature keeps QPainter from emulating operations on this engine, so lines and
    // text items arrive here as such.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& aState) override
    {
        // Only the last pen set is kept, which is the pen in force for the most recent drawing.
        if (aState.state() & QPaintEngine::DirtyPen)
            thePen = aState.pen();
    }
    // Pixmaps are accepted and dropped; only lines and texts are recorded.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawLines(const QLine* aLines, int aCount) override
    {
        for (int i = 0; i < aCount; ++i)
            theLines.append(aLines[i]);
    }
    void drawLines(const QLineF* aLines, int aCount) override
    {
        for (int i = 0; i < aCount; ++i)
            theLines.append(aLines[i].toLine());
    }
    void drawTextItem(const QPointF& aPoint, const QTextItem& anItem) override
    {
        theTexts.append(anItem.text());
        theTextPoints.append(aPoint);
        // Counts texts drawn while the painter had a clip, which would cut a label short.
        theClippedTexts += painter()->hasClipping();
    }

    QList<QLine> theLines;
    QStringList theTexts;
    QList<QPointF> theTextPoints;
    int theClippedTexts = 0; // drawn while the painter clipped
    QPen thePen;
};

class RecordingDevice : public QPaintDevice
{
public:
    // paintEngine is const, so the engine is mutable in order to be handed out.
    QPaintEngine* paintEngine() const override { return &theEngine; }
    mutable RecordingEngine theEngine;

protected:
    int metric(PaintDeviceMetric aMetric) const override
    {
        // A 2000 x 2000 device at 96 dpi with pixel ratio 1, large enough for the canvases these
        // tests record.
        switch (aMetric) {
        case PdmWidth:
        case PdmHeight:
            return 2000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // The scaled pixel ratio is the ratio times QPaintDevice's scale factor, which keeps
            // it consistent with the ratio of 1.
            return 1 * QPaintDevice::devicePixelRatioFScale();
        default:
            return QPaintDevice::metric(aMetric);
        }
    }
};

// What anItem hands the painter at aZoom.
void record(VnScObject& anItem, RecordingDevice& aDevice, double aZoom)
{
    const QTransform zoom = QTransform::fromScale(aZoom, aZoom);
    // Same set-up as renderItem, but the painting lands in the recording engine instead of an
    // image.
    anItem.adjustScale(zoom);
    QPainter painter(&aDevice);
    painter.setWorldTransform(zoom);
    QStyleOptionGraphicsItem option;
    anItem.paint(&painter, &option, nullptr);
}

// A press, move or release at a canvas point, as the pointer tool hands it to an item.
std::unique_ptr<QMouseEvent> mouseAt(QEvent::Type aType, const QPoint& aPoint)
{
    // Local, scene and global positions are all the canvas point. The button is held during a
    // press or move and no longer held at the release.
    auto event = std::make_unique<QMouseEvent>(aType, QPointF(aPoint), QPointF(aPoint), QPointF(aPoint), Qt::LeftButton,
                                               aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                               Qt::NoModifier);
    // Events are made accepted, so they start unaccepted here, and an accepted event then means
    // the item took it.
    event->setAccepted(false);
    return event;
}

bool pressTaken(VnScObject& anItem, const QPoint& aPoint)
{
    const auto press = mouseAt(QEvent::MouseButtonPress, aPoint);
    anItem.mousePressOnObject(press.get(), aPoint);
    return press->isAccepted();
}

// --- the grid ---------------------------------------------------------------------------------------

class CalibGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Red, cells of 10 on a 60 x 40 canvas: six vertical and four horizontal lines.
        grid.setColor(Qt::red);
        grid.setCellSize(10.0);
        grid.show();
    }
    MyQCanvas canvas{60, 40};
    VnScCalibGrid grid{nullptr, &canvas, "Grid", nullptr};
};

// The offset is brought into one spacing of drawn lines, the cell times the multiplier: -7 with
// spacing 10 becomes 3, and 57 with cell 10 and multiplier 5 becomes 7. The named cases fix what
// happens at exactly one spacing, and a cell of 0 leaves the offset as given.
TEST(CalibGridOffset, ReducesIntoOneSpacingOfDrawnLines)
{
    struct Case
    {
        const char* name;
        double x, y, cell;
        int multiplier;
        QPointF expected;
    };
    const Case cases[] = {
        {"origin stays", 0, 0, 10, 1, {0, 0}},
        {"inside stays", 4, 6, 10, 1, {4, 6}},
        {"dragged 7 left from 0", -7, 0, 10, 1, {3, 0}},
        {"dragged 25 right from 0", 25, 25, 10, 1, {5, 5}},
        {"far left", -25, -25, 10, 1, {5, 5}},
        {"exactly one spacing left becomes one spacing", -10, -10, 10, 1, {10, 10}},
        {"exactly one cell, multiplier 1: both stay", 10, 10, 10, 1, {10, 10}},
        {"exactly the spacing P: horizontal stays, vertical becomes 0", 50, 50, 10, 5, {50, 0}},
        {"vertical above one cell but within P stays", 15, 15, 10, 5, {15, 15}},
        {"beyond P, multiplier 5", 57, 57, 10, 5, {7, 7}},
        {"cell 0: nothing to reduce by", 12, -3, 0, 1, {12, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF reduced = VnScCalibGrid::reducedOffset(c.x, c.y, c.cell, c.multiplier);
        EXPECT_DOUBLE_EQ(reduced.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(reduced.y(), c.expected.y());
    }
}

// Lines are drawn only when the cell times the multiplier times the zoom reaches 10: 4 x 3 = 12
// yes, 4 x 5 x 1 = 20 yes, 5 x 2 = 10 yes, 4.9 x 2 = 9.8 no. A cell of 0 is never drawn. The pure
// check and the painted columns must agree.
TEST_F(CalibGridTest, DrawsOnlyWhenLinesAreTenScreenPixelsApart)
{
    struct Case
    {
        const char* name;
        double cell;
        int multiplier;
        double zoom;
        std::set<int> columns; // screen columns of vertical lines
    };
    const Case cases[] = {
        {"4 px cells at zoom 1: 4 screen pixels, none", 4.0, 1, 1.0, {}},
        {"at zoom 3 every cell (12 screen pixels)", 4.0, 1, 3.0, everyStep(0, 177, 12)},
        {"multiplier 5 at zoom 1: every fifth cell (20 pixels)", 4.0, 5, 1.0, everyStep(0, 59, 20)},
        {"exactly 10 screen pixels still drawn", 5.0, 1, 2.0, everyStep(0, 119, 10)},
        {"just under 10 not", 4.9, 1, 2.0, {}},
        {"uncalibrated (cell 0) never", 0.0, 1, 8.0, {}},
    };
    grid.setPenStyle(Qt::SolidLine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VnScCalibGrid::isDrawn(c.zoom, c.cell, c.multiplier), !c.columns.empty());
        grid.setCellSize(c.cell);
        grid.setMultiplier(c.multiplier);
        const QImage image = renderItem(grid, canvas.size(), c.zoom);
        const QRgb pale = VnScCalibGrid::secondColor(Qt::red).rgb();
        // An unselected grid paints in the pale second colour, so the vertical lines are the
        // columns pale for all but at most one pixel.
        EXPECT_EQ(linesOf(image, pale, true, image.height() - 1), c.columns);
    }
}

TEST_F(CalibGridTest, LinesStartAtTheOffsetAndRoundHalfUp)
{
    grid.setPenStyle(Qt::SolidLine);
    grid.setCellSize(12.5);
    grid.setOffset(2.5, 6.0);
    const QImage image = renderItem(grid, canvas.size(), 1.0);
    const QRgb pale = VnScCalibGrid::secondColor(Qt::red).rgb();
    // 2.5, 15, 27.5, 40, 52.5 on whole pixels: ceil(v - 0.5).
    EXPECT_EQ(linesOf(image, pale, true, 39), (std::set<int>{2, 15, 27, 40, 52}));
    EXPECT_EQ(linesOf(image, pale, false, 59), (std::set<int>{6, 18, 31}));
}

// The second colour is a pale form of the colour: red becomes hue 0, saturation 76, value 255,
// black becomes value 85, and mid grey stays as it is. (20, 10) lies on the vertical line at x 20.
TEST_F(CalibGridTest, SelectedDrawsInTheColourElseInTheThinPen)
{
    struct Case
    {
        QColor colour;
        QColor second;
    };
    const Case cases[] = {
        {Qt::red, QColor::fromHsv(0, 76, 255)},
        {QColor(0, 0, 255), QColor::fromHsv(240, 76, 255)},
        {Qt::black, QColor::fromHsv(0, 0, 85)},
        {QColor(128, 128, 128), QColor(128, 128, 128)},
    };
    grid.setPenStyle(Qt::SolidLine);
    grid.setCellSize(20.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour.name().toStdString());
        EXPECT_EQ(VnScCalibGrid::secondColor(c.colour).rgb(), c.second.rgb());
        grid.setColor(c.colour);
        grid.setSelected(false);
        EXPECT_EQ(renderItem(grid, canvas.size(), 1.0).pixel(20, 10), c.second.rgb());
        grid.setSelected(true);
        EXPECT_EQ(renderItem(grid, canvas.size(), 1.0).pixel(20, 10), c.colour.rgb());
    }
}

TEST_F(CalibGridTest, DottedLinesLookAsTheToolkitDrawsThem)
{
    grid.setPenStyle(Qt::DotLine);
    const QImage drawn = renderItem(grid, canvas.size(), 1.0);
    QImage expected(canvas.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    // A width-0 dotted pen with a square cap and a bevel join. Horizontal lines at y 0 to 30 and
    // vertical lines at x 0 to 50 cross the whole canvas, and the grid must match it pixel for
    // pixel.
    painter.setPen(QPen(VnScCalibGrid::secondColor(Qt::red), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
    for (int y = 0; y < 40; y += 10)
        painter.drawLine(0, y, 60, y);
    for (int x = 0; x < 60; x += 10)
        painter.drawLine(x, 0, x, 40);
    painter.end();
    EXPECT_EQ(drawn, expected);
}

TEST_F(CalibGridTest, AVectorTargetGetsTheLinesThemselves)
{
    RecordingDevice device;
    record(grid, device, 1.0);
    // Horizontal lines at y 0, 10, 20 and 30 and vertical lines at x 0 to 50 make 4 + 6. Nothing
    // is kept as a picture when drawing to this device.
    EXPECT_EQ(device.theEngine.theLines.size(), 4 + 6);
    EXPECT_TRUE(device.theEngine.theLines.contains(QLine(0, 30, 60, 30)));
    EXPECT_TRUE(device.theEngine.theLines.contains(QLine(50, 0, 50, 40)));
    EXPECT_FALSE(grid.hasCachedPicture());
}

TEST_F(CalibGridTest, TheKeptPictureFollowsEveryChange)
{
    // Each step changes one thing the picture depends on (or nothing); the grid must then look as a
    // grid made afresh in that state, and draw its lines again only when something changed.
    struct Step
    {
        const char* name;
        std::function<void(VnScCalibGrid&)> change;
        double zoom;
        bool drawnAgain;
    };
    const auto none = [](VnScCalibGrid&) {};
    const Step steps[] = {
        {"first repaint", none, 1.0, true},
        {"the same again", none, 1.0, false},
        {"offset", [](VnScCalibGrid& aGrid) { aGrid.setOffset(3, 4); }, 1.0, true},
        {"colour", [](VnScCalibGrid& aGrid) { aGrid.setColor(Qt::blue); }, 1.0, true},
        {"selected", [](VnScCalibGrid& aGrid) { aGrid.setSelected(true); }, 1.0, true},
        {"zoom", none, 2.0, true},
        {"multiplier", [](VnScCalibGrid& aGrid) { aGrid.setMultiplier(2); }, 2.0, true},
        {"cell size", [](VnScCalibGrid& aGrid) { aGrid.setCellSize(7.5); }, 2.0, true},
        {"pen style", [](VnScCalibGrid& aGrid) { aGrid.setPenStyle(Qt::SolidLine); }, 2.0, true},
    };
    grid.setPenStyle(Qt::DotLine);
    VnScCalibGrid fresh{nullptr, &canvas, "Fresh", nullptr};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // getCacheRenderCount rises each time the grid draws its lines into the kept picture, so a
        // rise after a step means it drew again.
        const int renders = grid.getCacheRenderCount();
        step.change(grid);
        const QImage kept = renderItem(grid, canvas.size(), step.zoom);
        EXPECT_EQ(grid.getCacheRenderCount() > renders, step.drawnAgain);
        // The same state on a grid that never drew before.
        fresh.setPenStyle(grid.getPenStyle());
        fresh.setColor(grid.getColor());
        fresh.setCellSize(grid.getCellSize());
        fresh.setMultiplier(grid.getMultiplier());
        fresh.setOffset(grid.getOffset().x(), grid.getOffset().y());
        fresh.setSelected(grid.isSelected());
        fresh.show();
        EXPECT_EQ(kept, renderItem(fresh, canvas.size(), step.zoom));
        // A hidden grid keeps no picture, as the end of this test shows, so the fresh grid draws
        // from scratch at each step.
        fresh.hide();
    }
    EXPECT_TRUE(grid.hasCachedPicture());
    grid.hide();
    EXPECT_FALSE(grid.hasCachedPicture()) << "a hidden grid keeps no picture";
}

TEST_F(CalibGridTest, OutlineIsTheWholeCanvas)
{
    // The outline is the canvas with inclusive corners, so a 60 x 40 canvas ends at 59 and 39.
    EXPECT_EQ(grid.areaPoints(), QPolygon({{0, 0}, {59, 0}, {59, 39}, {0, 39}}));
}

// A press is taken within 5 pixels of a cell line. With cells of 20, x 5 and 15 are taken while 6
// and 14 are not. With an offset of 3, x 8 is 5 past the line at 3. With cells of 10, no point is
// more than 5 from a line.
TEST_F(CalibGridTest, APressNearACellLineTakesTheGridWellInsideACellDoesNot)
{
    struct Case
    {
        const char* name;
        QPoint point;
        QPointF offset;
        double cell;
        bool taken;
    };
    const Case cases[] = {
        {"middle of a cell", {10, 10}, {0, 0}, 20, false},
        {"6 right of a line", {6, 10}, {0, 0}, 20, false},
        {"5 right of a line", {5, 10}, {0, 0}, 20, true},
        {"5 left of the next line", {15, 10}, {0, 0}, 20, true},
        {"6 left of the next line", {14, 10}, {0, 0}, 20, false},
        {"5 below a line", {10, 25}, {0, 0}, 20, true},
        {"the offset counts", {8, 10}, {3, 0}, 20, true},
        {"left of the first line", {1, 10}, {3, 0}, 20, true},
        {"cells of 10: every point is near a line", {5, 5}, {0, 0}, 10, true},
        {"uncalibrated grid: never", {0, 0}, {0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VnScCalibGrid::isNearCellLine(c.point, c.offset, c.cell), c.taken);
        grid.setCellSize(c.cell);
        grid.setOffset(c.offset.x(), c.offset.y());
        EXPECT_EQ(pressTaken(grid, c.point), c.taken);
        const auto release = mouseAt(QEvent::MouseButtonRelease, c.point);
        // Each case is released at once, so no drag carries over into the next case.
        grid.mouseReleaseOnObject(release.get(), c.point);
        EXPECT_FALSE(grid.isDragging());
    }
    grid.hide();
    grid.setCellSize(20);
    EXPECT_FALSE(pressTaken(grid, {0, 0})) << "a hidden grid takes no press";
}

// The offset follows the total distance from the press at (20, 20), brought into one cell of 10:
// to (13, 20) is -7, giving 3; to (38, 22) is (18, 2), giving (8, 2); to (39, 22) gives (9, 2).
TEST_F(CalibGridTest, DraggingMovesTheOffsetWithinOneSpacing)
{
    grid.setCellSize(10.0);
    ASSERT_TRUE(pressTaken(grid, {20, 20}));
    EXPECT_TRUE(grid.isDragging());
    for (const auto& [to, offset] : {std::pair{QPoint(13, 20), QPointF(3, 0)}, std::pair{QPoint(38, 22), QPointF(8, 2)},
                                     std::pair{QPoint(39, 22), QPointF(9, 2)}}) {
        const auto move = mouseAt(QEvent::MouseMove, to);
        grid.mouseMoveOnObject(move.get(), to);
        EXPECT_TRUE(move->isAccepted());
        EXPECT_EQ(grid.getOffset(), offset);
    }
    const auto release = mouseAt(QEvent::MouseButtonRelease, {39, 22});
    grid.mouseReleaseOnObject(release.get(), {39, 22});
    // After the release, moves are neither accepted nor applied, so the offset stays (9, 2).
    const auto after = mouseAt(QEvent::MouseMove, {45, 22});
    grid.mouseMoveOnObject(after.get(), {45, 22});
    EXPECT_FALSE(after->isAccepted());
    EXPECT_EQ(grid.getOffset(), QPointF(9, 2));
}

TEST_F(CalibGridTest, ANewMultiplierPutsTheOffsetBack)
{
    grid.setOffset(4, 7);
    grid.setMultiplier(10);
    EXPECT_EQ(grid.getOffset(), QPointF(0, 0));
    EXPECT_EQ(grid.getMultiplier(), 10);
    // isPointOnObject reports no hit here, even at the origin.
    EXPECT_FALSE(grid.isPointOnObject({0, 0}, nullptr, 4));
}

// --- the ruler --------------------------------------------------------------------------------------

TEST(CalibRulerBar, OneTwoFiveOrTenPowersOfTenAcrossStepsAndZooms)
{
    struct Case
    {
        const char* name;
        double step, zoom;
        int units;
        double length, minor, middle, labelStep;
    };
    // Step is canvas pixels per unit. At step 4 and zoom 1, 100 screen pixels are 25 units, so the
    // bar is five tens: 50 units, 200 pixels, with minor marks every 40. At step 1.5, 100 pixels
    // are 66.7 units, so the bar is ten tens: 150 pixels, with the middle at 75.
    const Case cases[] = {
        {"step 4 at zoom 1: 25 units per 100 px, five tens", 4.0, 1.0, 5, 200, 40, 200, 10},
        {"step 4 at zoom 2: 12.5 units, two tens", 4.0, 2.0, 2, 80, 40, 80, 10},
        {"step 1: exactly 100 units, one hundred", 1.0, 1.0, 1, 100, 100, 100, 100},
        {"m 6.67: ten tens, labelled in the middle", 1.5, 1.0, 10, 150, 15, 75, 10},
        {"m exactly 2 is still two", 5.0, 1.0, 2, 100, 50, 100, 10},
        {"m exactly 5 is still five", 2.0, 1.0, 5, 100, 20, 100, 10},
        {"m just under 1.2 is one", 100.0 / 11.9, 1.0, 1, 100.0 / 1.19, 100.0 / 1.19, 100.0 / 1.19, 10},
        {"m just over 1.2 is two", 100.0 / 12.1, 1.0, 2, 200.0 / 1.21, 100.0 / 1.21, 200.0 / 1.21, 10},
        {"large steps: hundredths of a unit", 2000.0, 1.0, 5, 100, 20, 100, 0.01},
        {"zoomed far out: ten thousands", 0.15, 0.01, 10, 15000, 1500, 7500, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VnScCalibRuler::Bar bar = VnScCalibRuler::barFor(c.step, c.zoom);
        EXPECT_EQ(bar.units, c.units);
        EXPECT_NEAR(bar.length, c.length, 1e-9 * c.length);
        EXPECT_NEAR(bar.minorSpacing, c.minor, 1e-9 * c.minor);
        EXPECT_NEAR(bar.middleSpacing, c.middle, 1e-9 * c.middle);
        EXPECT_NEAR(bar.labelStep, c.labelStep, 1e-9 * c.labelStep);
        // 83 to 250 screen pixels whatever the step and zoom.
        EXPECT_GE(bar.length * c.zoom, 83.0);
        EXPECT_LE(bar.length * c.zoom, 250.0 + 1e-9);
    }
    // Zero, negative, NaN or infinite steps give a bar of no units.
    for (double step : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(VnScCalibRuler::barFor(step, 1.0).units, 0);
    }
}

TEST(CalibRulerZoom, FontAndMarksKeepTheirScreenSizeWithinLimits)
{
    struct Case
    {
        double zoom;
        int font;
        QList<int> marks;
    };
    // Font and mark lengths are 8 and 10, 5, 3 divided by the zoom, cut to whole numbers: 10 / 1.5
    // = 6.67 gives 6. The font goes no lower than 3, and the marks go no lower than 3, 2 and 1.
    const Case cases[] = {
        {1.0, 8, {10, 5, 3}},   {2.0, 4, {5, 2, 1}},      {4.0, 3, {3, 2, 1}},      {32.0, 3, {3, 2, 1}},
        {0.5, 16, {20, 10, 6}}, {0.25, 32, {40, 20, 12}}, {0.1, 80, {100, 50, 30}}, {1.5, 5, {6, 3, 2}},
    };
    MyQCanvas canvas(100, 80);
    VnScCalibRuler ruler(nullptr, &canvas, "CalibRuler", nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        EXPECT_EQ(VnScCalibRuler::fontSizeFor(c.zoom), c.font);
        EXPECT_EQ(VnScCalibRuler::markLengthsFor(c.zoom), c.marks);
        ruler.adjustScale(QTransform::fromScale(c.zoom, c.zoom));
        EXPECT_EQ(ruler.getFont().pointSize(), c.font);
        EXPECT_EQ(ruler.getMarkLengths(), c.marks);
        EXPECT_DOUBLE_EQ(ruler.getZoom(), c.zoom);
    }
}

class CalibRulerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ruler.setColor(Qt::red);
        // Step 4 at zoom 1 gives the five-ten bar of 200 pixels.
        ruler.setStep(4.0, "um");
        ruler.show();
    }

    // The labels drawn, in order, and the marks (x, length up from the base line) below the bar.
    void draw(double aZoom = 1.0)
    {
        device = std::make_unique<RecordingDevice>();
        record(ruler, *device, aZoom);
    }
    QStringList labels() const { return device->theEngine.theTexts; }
    QList<QPair<int, int>> marks() const
    {
        QList<QPair<int, int>> result;
        // Marks are vertical lines starting on the base line, the truncated y of the ruler. Their
        // length is how far they rise above it.
        const int base = int(std::trunc(ruler.pos().y()));
        for (const QLine& line : device->theEngine.theLines) {
            if (line.x1() == line.x2() && line.y1() == base)
                result.append({line.x1(), base - line.y2()});
        }
        return result;
    }

    MyQCanvas canvas{1000, 800};
    VnScCalibRuler ruler{nullptr, &canvas, "CalibRuler", nullptr};
    std::unique_ptr<RecordingDevice> device;
};

TEST_F(CalibRulerTest, ResetPositionPutsItAtTheBottomRight)
{
    const QRect unit = ruler.getUnitRect();
    const QRect reference = ruler.getReferenceRect();
    ASSERT_GT(unit.width(), 0);
    ASSERT_GT(reference.width(), 0);
    ruler.moveBy(-300, -200);
    ruler.resetPosition();
    // The ruler's left edge leaves room for the unit text, the 200-pixel bar and the reference
    // text before the right edge, and it sits 20 above the bottom.
    EXPECT_EQ(ruler.pos(), QPointF(1000 - (unit.width() + 200 + reference.width()), 780));
    canvas.resize(500, 300);
    ruler.resetPosition();
    EXPECT_EQ(ruler.pos(), QPointF(500 - (unit.width() + 200 + reference.width()), 280));
}

TEST_F(CalibRulerTest, LabelsAndMarksForEachBarSize)
{
    struct Case
    {
        const char* name;
        double step;
        bool marks;
        QStringList labels;     // after the unit and "0"
        QList<int> markLengths; // left to right, the end marks included
    };
    // The two end marks come first at length 10. Then inner marks start at the bar's left end,
    // short (3) at each minor spacing and medium (5) at the middle and the end. For step 1.5 that
    // is marks every 15 pixels, with 5 at 75 and 150.
    const Case cases[] = {
        {"one, no marks", 1.0, false, {"100"}, {10, 10}},
        {"one, marks: the end is a middle mark", 1.0, true, {"100"}, {10, 10, 3, 5}},
        {"two, marks", 5.0, true, {"20"}, {10, 10, 3, 3, 5}},
        {"five, no marks", 4.0, false, {"50"}, {10, 10}},
        {"five, marks every ten", 4.0, true, {"50"}, {10, 10, 3, 3, 3, 3, 3, 5}},
        {"ten, marks: labels in the middle and at the end",
         1.5,
         true,
         {"50", "100"},
         {10, 10, 3, 3, 3, 3, 3, 5, 3, 3, 3, 3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ruler.setStep(c.step, "um");
        ruler.setMarksVisible(c.marks);
        draw();
        EXPECT_EQ(labels(), QStringList({"um", "0"}) + c.labels);
        QList<int> lengths;
        for (const auto& mark : marks())
            lengths.append(mark.second);
        EXPECT_EQ(lengths, c.markLengths);
    }
}

TEST_F(CalibRulerTest, MarksStandAtEveryPowerOfTenAlongTheBar)
{
    ruler.setStep(4.0, "um");
    // x 100.3 rounds to ceil(99.8) = 100 and the end 300.3 to 300. The base line is trunc(50.6) =
    // 50.
    ruler.move(100.3, 50.6);
    draw();
    QList<int> xs;
    for (const auto& mark : marks())
        xs.append(mark.first);
    // The end marks at ceil(x - 0.5) and ceil(x + length - 0.5), then one every 40 pixels.
    EXPECT_EQ(xs, QList<int>({100, 300, 100, 140, 180, 220, 260, 300}));
    // The bar on the truncated base line.
    EXPECT_TRUE(device->theEngine.theLines.contains(QLine(100, 50, 300, 50)));
}

TEST_F(CalibRulerTest, LabelsWiderThanFourDigitsAreWholeAndInsideTheOutline)
{
    // 2000 pixels per unit at zoom 0.01: 0.05 units per 100 screen pixels, labelled in hundredths;
    // zoomed far out instead, 500,000 units.
    ruler.setStep(0.0004, "um");
    ruler.setMarksVisible(false);
    draw(0.5);
    ASSERT_EQ(labels().size(), 3);
    EXPECT_EQ(labels()[2], "500000");
    EXPECT_EQ(device->theEngine.theClippedTexts, 0);
    const QFontMetrics metrics(ruler.getFont());
    const int width = metrics.horizontalAdvance("500000");
    const QRect outline = ruler.areaPoints().boundingRect();
    const double end = ruler.pos().x() + ruler.getBar().length;
    // The outline reaches at least half the last label's width past the bar's end, so the centred
    // label lies inside it.
    EXPECT_GE(outline.right(), int(end + width / 2.0));
}

TEST_F(CalibRulerTest, OutlineFollowsTheMeasuredTexts)
{
    ruler.move(500.7, 400.2);
    const QRect unit = ruler.getUnitRect();
    const QRect reference = ruler.getReferenceRect();
    // Left is the unit text's width before x, minus 1. Right is half the reference text past the
    // 200-pixel bar, plus 1. Top is 10, the end-mark length at zoom 1, plus the text height above
    // the base line. For y 400.2 the bottom is 402.
    const int left = int(500.7 - unit.width() - 1);
    const int right = int(500.7 + 200 + reference.width() / 2 + 1);
    const int top = int(400.2 - 10 - reference.height() - 1);
    EXPECT_EQ(ruler.areaPoints(), QPolygon({{left, top}, {right, top}, {right, 402}, {left, 402}}));
}

TEST_F(CalibRulerTest, APressInsideTheOutlineDragsIt)
{
    const QRect outline = ruler.areaPoints().boundingRect();
    const QPointF start = ruler.pos();
    // One pixel left of the outline is outside and is not taken, while the outline's top-left
    // corner is.
    EXPECT_FALSE(pressTaken(ruler, outline.topLeft() - QPoint(1, 0)));
    ASSERT_TRUE(pressTaken(ruler, outline.topLeft()));
    for (const QPoint& to : {outline.topLeft() + QPoint(-30, 5), outline.topLeft() + QPoint(-50, -20)}) {
        const auto move = mouseAt(QEvent::MouseMove, to);
        ruler.mouseMoveOnObject(move.get(), to);
        EXPECT_TRUE(move->isAccepted());
    }
    // The ruler moves by the total distance from the press point, not by the sum of each move's
    // distance from its own start.
    EXPECT_EQ(ruler.pos(), start + QPointF(-50, -20));
    EXPECT_EQ(ruler.areaPoints().boundingRect(), outline.translated(-50, -20));
    const auto release = mouseAt(QEvent::MouseButtonRelease, outline.topLeft());
    ruler.mouseReleaseOnObject(release.get(), outline.topLeft());
    EXPECT_FALSE(ruler.isDragging());

    const QPoint inside = ruler.areaPoints().boundingRect().center();
    ruler.hide();
    EXPECT_FALSE(pressTaken(ruler, inside)) << "hidden";
    ruler.show();
    // A step of 0 leaves the ruler uncalibrated: it takes no press and draws neither labels nor
    // lines.
    ruler.setStep(0.0, "um");
    EXPECT_FALSE(pressTaken(ruler, inside)) << "uncalibrated";
    draw();
    EXPECT_TRUE(labels().isEmpty());
    EXPECT_TRUE(device->theEngine.theLines.isEmpty());
}

TEST_F(CalibRulerTest, ZoomKeepsTheBarBetweenLimitsAndThePenTwoScreenPixelsWide)
{
    for (double zoom : {0.05, 0.3, 1.0, 2.0, 7.0, 32.0}) {
        SCOPED_TRACE(zoom);
        ruler.setSelected(true);
        draw(zoom);
        // A selected ruler's pen is 2 / zoom canvas pixels wide, so it is 2 screen pixels at every
        // zoom.
        EXPECT_DOUBLE_EQ(device->theEngine.thePen.widthF() * zoom, 2.0);
        const double screen = ruler.getBar().length * zoom;
        EXPECT_GE(screen, 83.0);
        EXPECT_LE(screen, 250.0 + 1e-9);
    }
    ruler.setSelected(false);
    draw(4.0);
    EXPECT_TRUE(device->theEngine.thePen.isCosmetic()) << "the thin pen when not selected";
}

// --- the sight --------------------------------------------------------------------------------------

TEST(CalibSightTest, DrawsThroughTheMiddleAndTakesPressesNearItsLines)
{
    // On a 61 x 41 canvas the middle is (30, 20), so the cross draws the full column 30 and the
    // full row 20.
    MyQCanvas canvas(61, 41);
    VnScCalibSight sight(nullptr, &canvas, "Sight", nullptr);
    sight.setColor(Qt::blue);
    sight.show();
    const QImage image = renderItem(sight, canvas.size(), 1.0);
    EXPECT_EQ(linesOf(image, QColor(Qt::blue).rgb(), true, 40), std::set<int>{30});
    EXPECT_EQ(linesOf(image, QColor(Qt::blue).rgb(), false, 60), std::set<int>{20});

    struct Case
    {
        QPoint point;
        bool taken;
    };
    // A press is taken within 3 pixels of either line: columns 27 and 33 and rows 17 and 23 are
    // taken, and one pixel beyond them is not. The far corner is not taken.
    const Case cases[] = {
        {{33, 5}, true},  {{34, 5}, false}, {{27, 5}, true},  {{26, 5}, false}, {{5, 23}, true},
        {{5, 24}, false}, {{5, 17}, true},  {{5, 16}, false}, {{30, 20}, true}, {{60, 40}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.point.x()).arg(c.point.y()).toStdString());
        EXPECT_EQ(pressTaken(sight, c.point), c.taken);
        // isPointOnObject reports no hit for any of these points, the taken ones included.
        EXPECT_FALSE(sight.isPointOnObject(c.point, nullptr, 4));
    }
    // The cross 7 pixels wide around ((W - 1) / 2, (H - 1) / 2).
    EXPECT_EQ(sight.areaPoints(), QPolygon({{0, 17},
                                            {27, 17},
                                            {27, 0},
                                            {33, 0},
                                            {33, 17},
                                            {60, 17},
                                            {60, 23},
                                            {33, 23},
                                            {33, 40},
                                            {27, 40},
                                            {27, 23},
                                            {0, 23}}));
}

} // namespace CalibItemsTest
