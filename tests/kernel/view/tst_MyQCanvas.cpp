/*
 * Checks that MyQCanvas paints and hit-tests its items by z order and reports size changes, and
 * pins three VnViewGeometry helpers: half-up rounding, the clamping of a view region to the image,
 * and the flattening of a cubic Bezier. The Scene fixture stacks six items at fixed z values. The
 * tests render it 1:1 into a 40 x 30 image and read colours at chosen points, or ask for
 * collisions at a point or a rectangle, expecting the front-most item first. registerTypes is
 * called before each Scene is built, since the scene holds a RectObject.
 */
#include "MyQCanvas.h"
#include "ViewTestSupport.h"
#include "VnCanvasImage.h"
#include "VnImage.h"
#include "VnViewGeometry.h"

#include <climits>

#include <QGraphicsLineItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>

#include <gtest/gtest.h>

using namespace ViewTest;

namespace {

// A canvas with, from back to front: a blue image (z -110), a red object (z 0), a green rectangle
// (z 5), a hidden yellow pixmap (z 10) and a black line (z 20).
struct Scene
{
    Scene()
    {
        VnImage blue(40, 30, 3);
        blue.fillColor(255, 0, 0, true); // blue, green, red in memory
        // OwnImage is given a pointer to a local image; the constructor returns after blue is
        // gone, so the item must keep pixels of its own.
        image = new VnCanvasImage(VnCanvasImage::OwnImage, &canvas, nullptr, &blue);
        image->setZValue(-110);
        image->show();
        // Covers x 5 to 24 and y 5 to 14, so it overlaps the rectangle added next around (20, 10).
        object = new RectObject(kTypeA, nullptr, &canvas, nullptr, QRect(5, 5, 20, 10), Qt::red);
        object->show();
        // Covers x 15 to 34 and y 8 to 22; at (20, 10) it lies over the object, and at (30, 20)
        // over the image alone.
        rect = canvas.addRect(QRectF(15, 8, 20, 15), Qt::NoPen, QBrush(Qt::green));
        rect->setZValue(5);
        QPixmap yellow(10, 10);
        yellow.fill(Qt::yellow);
        pixmap = canvas.addPixmap(yellow);
        pixmap->setPos(0, 0);
        pixmap->setZValue(10);
        // The pixmap spans (0, 0) to (9, 9) but is hidden, so neither the render nor collisions at
        // (2, 2) or in QRect(0, 0, 6, 6) may see it.
        pixmap->hide();
        // A one-pixel line along row 28, drawn in front of everything at z 20.
        line = canvas.addLine(QLineF(0, 28, 39, 28), QPen(Qt::black, 1));
        line->setZValue(20);
        text = canvas.addSimpleText("x");
        text->setPos(30, 0);
        text->setZValue(-200); // behind the image: never seen
    }
    // Only the two items made with new are deleted here; the canvas member is destroyed after this
    // body runs, so these items go while it still exists.
    ~Scene()
    {
        delete object;
        delete image;
    }
    // The source rectangle equals the canvas and the target is 40 x 30, so each target pixel is
    // one canvas pixel. The white fill shows wherever no item paints.
    QImage render()
    {
        QImage target(40, 30, QImage::Format_RGB32);
        target.fill(Qt::white);
        QPainter painter(&target);
        canvas.render(&painter, QRectF(target.rect()), QRectF(0, 0, 40, 30));
        return target;
    }

    // Declared first, so the canvas exists before the constructor body adds items and outlives the
    // deletes in the destructor.
    MyQCanvas canvas{40, 30};
    VnCanvasImage* image;
    RectObject* object;
    QGraphicsRectItem* rect;
    QGraphicsPixmapItem* pixmap;
    QGraphicsLineItem* line;
    QGraphicsSimpleTextItem* text;
};

} // namespace

TEST(MyQCanvas, ItemsRenderInZOrder)
{
    registerTypes();
    Scene scene;
    const QImage picture = scene.render();
    const struct
    {
        QPoint at;
        QColor colour;
    } cases[] = {
        {{2, 2}, Qt::blue},    // image only (the hidden pixmap is not drawn)
        {{32, 3}, Qt::blue},   // the text lies behind the image
        {{7, 7}, Qt::red},     // object over image
        {{20, 10}, Qt::green}, // rectangle over object
        {{30, 20}, Qt::green}, // rectangle over image
        {{20, 28}, Qt::black}, // line over everything
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1,%2").arg(c.at.x()).arg(c.at.y()).toStdString());
        EXPECT_EQ(QColor(picture.pixel(c.at)), c.colour);
    }
}

TEST(MyQCanvas, CollisionsComeFrontMostFirst)
{
    registerTypes();
    Scene scene;
    using Items = QList<QGraphicsItem*>;
    // At (20, 10) the rectangle (z 5), the object (z 0) and the image (z -110) all overlap, and
    // the list must come in that order, front-most first.
    EXPECT_EQ(scene.canvas.collisions(QPoint(20, 10)), (Items{scene.rect, scene.object, scene.image}));
    EXPECT_EQ(scene.canvas.collisions(QPoint(2, 2)), Items{scene.image});
    // A point outside the 40 x 30 canvas meets no item and gives an empty list, not an error.
    EXPECT_EQ(scene.canvas.collisions(QPoint(100, 100)), Items{});
    // The rectangle reaches the object's corner at (5, 5); the hidden pixmap also lies there but
    // is left out.
    EXPECT_EQ(scene.canvas.collisions(QRect(0, 0, 6, 6)), (Items{scene.object, scene.image}));
    // Raising the object to z 30 puts it in front of the rectangle, and the next query must follow
    // the new order.
    scene.object->setZ(30);
    EXPECT_EQ(scene.canvas.collisions(QPoint(20, 10)), (Items{scene.object, scene.rect, scene.image}));
    // A hidden item drops out of the collisions.
    scene.object->hide();
    EXPECT_EQ(scene.canvas.collisions(QPoint(20, 10)), (Items{scene.rect, scene.image}));
}

TEST(MyQCanvas, ResizeAnnouncesANewSizeOnce)
{
    MyQCanvas canvas(640, 480);
    QSignalSpy resized(&canvas, &MyQCanvas::resized);
    EXPECT_EQ(canvas.size(), QSize(640, 480));
    // The size is unchanged, so no resized signal may be emitted.
    canvas.resize(640, 480);
    EXPECT_EQ(resized.size(), 0);
    canvas.resize(100, 50);
    EXPECT_EQ(resized.size(), 1);
    EXPECT_EQ(canvas.rect(), QRect(0, 0, 100, 50));
}

TEST(ViewGeometry, HalvesRoundUpAsTheToolsExpect)
{
    const struct
    {
        double value;
        int rounded;
    } cases[] = {{2.5, 3}, {-2.5, -2}, {-2.6, -3}, {-0.5, 0}, {0.49, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(VnViewGeometry::roundHalfUp(c.value), c.rounded);
    }
    // An overshoot of -5 screen pixels at zoom 2 is -2 canvas pixels, not -3.
    EXPECT_EQ(VnViewGeometry::map(QTransform::fromScale(0.5, 0.5), QPoint(-5, 5)), QPoint(-2, 3));
}

TEST(ViewGeometry, ViewRegionStaysInsideTheImage)
{
    const struct
    {
        const char* name;
        QSize image;
        QPoint centre;
        int width, height;
        QRect region;
    } cases[] = {
        {"inside", {1280, 1024}, {400, 300}, 256, 129, QRect(272, 236, 256, 129)},
        {"sticking out left and top", {200, 100}, {10, 10}, 128, 64, QRect(0, 0, 74, 42)},
        {"sticking out right and bottom", {200, 100}, {190, 90}, 128, 64, QRect(126, 58, 74, 42)},
        {"wholly outside", {200, 100}, {1000, 1000}, 128, 64, QRect(0, 0, 200, 100)},
        {"wholly left", {200, 100}, {-65, 50}, 128, 64, QRect(0, 0, 200, 100)},
        {"no width", {200, 100}, {100, 50}, 0, 64, QRect(0, 0, 200, 100)},
        {"negative height", {200, 100}, {100, 50}, 128, -64, QRect(0, 0, 200, 100)},
        {"at the end of the int range", {200, 100}, {INT_MAX, INT_MIN}, INT_MAX, INT_MAX, QRect(0, 0, 200, 100)},
        {"covering everything", {200, 100}, {0, 0}, INT_MAX, INT_MAX, QRect(0, 0, 200, 100)},
        {"no image", {0, 0}, {10, 10}, 128, 64, QRect(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VnViewGeometry::viewRegion(c.image, c.centre, c.width, c.height), c.region);
    }
}

TEST(ViewGeometry, CubicBezierFlattensWithinAPixel)
{
    const QPolygon straight{QPoint(0, 0), QPoint(10, 0), QPoint(20, 0), QPoint(30, 0)};
    const QPolygon line = VnViewGeometry::cubicBezier(straight);
    ASSERT_GE(line.size(), 2);
    EXPECT_EQ(line.first(), QPoint(0, 0));
    EXPECT_EQ(line.last(), QPoint(30, 0));
    for (const QPoint& p : line)
        EXPECT_EQ(p.y(), 0);

    // From index 1 of a longer polygon: start (0, 0), controls (0, 40) and (40, 40), end (40, 0).
    const QPolygon control{QPoint(99, 99), QPoint(0, 0), QPoint(0, 40), QPoint(40, 40), QPoint(40, 0)};
    const QPolygon curve = VnViewGeometry::cubicBezier(control, 1);
    EXPECT_EQ(curve.first(), QPoint(0, 0));
    EXPECT_EQ(curve.last(), QPoint(40, 0));
    for (const QPoint& p : curve) {
        // Every point lies within a pixel of the curve: find the nearest sample of the curve.
        double best = 1e9;
        // Samples the true curve at 2001 values of t. The terms of the zero control coordinates
        // drop out: x uses only P2.x = P3.x = 40, and y uses only P1.y = P2.y = 40.
        for (int i = 0; i <= 2000; ++i) {
            const double t = i / 2000.0, u = 1 - t;
            const double x = 3 * u * t * t * 40 + t * t * t * 40;
            const double y = 3 * u * u * t * 40 + 3 * u * t * t * 40;
            best = std::min(best, std::hypot(x - p.x(), y - p.y()));
        }
        EXPECT_LE(best, 1.0);
    }
    // The highest point of the arc, 30 at t = 0.5, is reached.
    int top = 0;
    for (const QPoint& p : curve)
        top = std::max(top, p.y());
    // At t = 0.5, y = 3 * 0.25 * 0.5 * 40 + 3 * 0.5 * 0.25 * 40 = 15 + 15 = 30, so the flattened
    // points must include that peak.
    EXPECT_EQ(top, 30);

    // From index 2 only three points remain, fewer than a cubic needs, and the result is empty.
    EXPECT_TRUE(VnViewGeometry::cubicBezier(control, 2).isEmpty());
}
