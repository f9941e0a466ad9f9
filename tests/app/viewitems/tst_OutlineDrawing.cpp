// What masks and animation paths cover and draw: the repaint area with handles and label, the
// sizes that follow the zoom, and the pixels of the outline and its handles.
#include "OutlineTestSupport.h"

#include <gtest/gtest.h>

using namespace OutlineTest;

namespace {

bool isRed(QRgb aPixel)
{
    return qRed(aPixel) > 200 && qGreen(aPixel) < 60 && qBlue(aPixel) < 60;
}

// The bounding box of the red pixels of anImage inside aWindow.
QRect redBox(const QImage& anImage, const QRect& aWindow)
{
    QRect box;
    for (int y = aWindow.top(); y <= aWindow.bottom(); ++y) {
        for (int x = aWindow.left(); x <= aWindow.right(); ++x) {
            if (isRed(anImage.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

class OutlineDrawing : public OutlineView
{
};

struct AreaCase
{
    const char* name;
    QPolygon points;
    double zoom;
    QRect area; // without the label
};

TEST_F(OutlineDrawing, TheAreaHoldsHandlesAndLabelWithinTheCanvas)
{
    const AreaCase cases[] = {
        {"handles around every point", straight({{50, 60}, {90, 100}}), 1.0, QRect(QPoint(44, 54), QPoint(96, 106))},
        {"control points count", QPolygon({{40, 60}, {50, 60}, {60, 60}, {90, 100}, {90, 100}, {90, 120}}), 1.0,
         QRect(QPoint(34, 54), QPoint(96, 126))},
        {"zoomed out the handles grow", straight({{50, 60}, {90, 100}}), 0.5, QRect(QPoint(38, 48), QPoint(102, 112))},
        {"zoomed in they keep their canvas size", straight({{50, 60}, {90, 100}}), 4.0,
         QRect(QPoint(44, 54), QPoint(96, 106))},
        {"clipped at the left and top", straight({{2, 3}, {90, 100}}), 1.0, QRect(QPoint(0, 0), QPoint(96, 106))},
        {"clipped at the right and bottom", straight({{50, 60}, {197, 148}}), 1.0,
         QRect(QPoint(44, 54), QPoint(199, 149))},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        VnScMask* mask = tool.addMask(c.points, states(int(c.points.size() / 3)));
        mask->adjustScale(QTransform::fromScale(c.zoom, c.zoom));
        const QRect area = mask->areaPoints().boundingRect();
        // The label sits above the first anchor; the area reaches up to it.
        const QRect label = mask->getLabelRect();
        ASSERT_FALSE(label.isNull());
        EXPECT_LT(label.bottom(), c.points[1].y());
        EXPECT_EQ(area, (c.area | label) & canvas.rect());
        mask->hide();
    }
}

TEST_F(OutlineDrawing, ZoomingOutKeepsHandlesAndLabelAtScreenSize)
{
    VnScAnimPath* path = tool.addPath(straight({{50, 60}, {90, 100}}), states(2));
    path->setDisplayValue("12.5");
    const QRect base = path->getLabelRect();
    ASSERT_GT(base.width(), 0);

    struct Step
    {
        double zoom;
        double handle;
        double radius;
        double points;
    };
    for (const Step& s : {Step{0.5, 12.0, 6.0, 16.0}, Step{0.25, 24.0, 12.0, 32.0}, Step{2.0, 6.0, 3.0, 8.0},
                          Step{1.0, 6.0, 3.0, 8.0}}) {
        SCOPED_TRACE(s.zoom);
        setZoom(s.zoom); // the view hands its matrix to every item
        EXPECT_DOUBLE_EQ(path->getHandleSize(), s.handle);
        EXPECT_DOUBLE_EQ(path->getHandleRadius(), s.radius);
        EXPECT_DOUBLE_EQ(path->getLabelFont().pointSizeF(), s.points);
        // The label's canvas width grows as the zoom shrinks, so its screen width stays.
        const double screenWidth = path->getLabelRect().width() * qMin(s.zoom, 1.0);
        EXPECT_NEAR(screenWidth, base.width(), base.width() * 0.25);
    }
}

TEST_F(OutlineDrawing, AnOpenMaskIsDrawnClosedAndAPathIsNot)
{
    // Three straight nodes; the closing edge runs from (60, 60) back to (20, 20).
    const QPolygon points = straight({{20, 20}, {60, 20}, {60, 60}});
    VnScMask mask(nullptr, nullptr, "1", nullptr);
    VnScAnimPath path(nullptr, nullptr, "Anim Path", nullptr);
    for (VnScNodeOutline* outline : {static_cast<VnScNodeOutline*>(&mask), static_cast<VnScNodeOutline*>(&path)}) {
        outline->setPoints(points, states(3));
        outline->setColor(Qt::red);
        outline->show();
    }
    const QImage drawnMask = render(mask, QSize(80, 80));
    EXPECT_TRUE(isRed(drawnMask.pixel(40, 20)));
    EXPECT_TRUE(isRed(drawnMask.pixel(60, 40)));
    EXPECT_TRUE(isRed(drawnMask.pixel(40, 40)));  // the closing edge, though "cl" is off
    EXPECT_FALSE(isRed(drawnMask.pixel(50, 30))); // no fill

    const QImage openPath = render(path, QSize(80, 80));
    EXPECT_FALSE(redBox(openPath, QRect(36, 20, 6, 1)).isNull()); // dotted
    EXPECT_TRUE(redBox(openPath, QRect(35, 35, 11, 11)).isNull());
    path.setClosed(true);
    EXPECT_FALSE(redBox(render(path, QSize(80, 80)), QRect(35, 35, 11, 11)).isNull());

    // One node draws no curve at all.
    path.setPoints(straight({{20, 20}}), states(1));
    path.setClosed(true);
    EXPECT_TRUE(redBox(render(path, QSize(80, 80)), QRect(0, 0, 80, 80)).isNull());
}

TEST_F(OutlineDrawing, HandlesOnlyWhileActiveAndSixScreenPixelsAtEveryZoom)
{
    // Node 1 at (20, 20) is selected; its second control point lies 8 canvas units to the right.
    QPolygon points = straight({{5, 5}, {20, 20}});
    points[5] = QPoint(28, 20);
    for (double zoom : {0.5, 1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        for (bool asPath : {false, true}) {
            SCOPED_TRACE(asPath ? "path" : "mask");
            VnScMask mask(nullptr, nullptr, "1", nullptr);
            VnScAnimPath path(nullptr, nullptr, "Anim Path", nullptr);
            VnScNodeOutline& outline = asPath ? static_cast<VnScNodeOutline&>(path) : mask;
            outline.setPoints(points, states(2, {1}));
            outline.setColor(Qt::red);
            outline.show();
            const QPoint control = QPointF(QPointF(28, 20) * zoom).toPoint();
            // The right of the control point's handle: the tangent and the mask's outline come from
            // the left.
            const QRect window(control.x() + 1, control.y() - 8, 8, 17);
            const QSize size(200, 150);

            EXPECT_TRUE(redBox(render(outline, size, zoom), window).isNull()) << "inactive";
            outline.setActive(true);
            EXPECT_EQ(redBox(render(outline, size, zoom), window), QRect(control.x() + 1, control.y() - 3, 2, 6));
            outline.setNodeEditing(false);
            EXPECT_TRUE(redBox(render(outline, size, zoom), window).isNull()) << "no node editing";
        }
    }
}

TEST_F(OutlineDrawing, ASelectedMasksOutlineIsTwoScreenPixelsWide)
{
    VnScMask mask(nullptr, nullptr, "1", nullptr);
    mask.setPoints(straight({{5, 40}, {95, 40}, {95, 100}}), states(3));
    mask.setColor(Qt::red);
    mask.show();
    for (double zoom : {0.5, 1.0, 4.0}) {
        SCOPED_TRACE(zoom);
        // A column across the top edge, half way along it.
        const QRect column(int(50 * zoom), int(40 * zoom) - 6, 1, 13);
        const QSize size(400, 420);
        EXPECT_EQ(redBox(render(mask, size, zoom), column).height(), 1) << "thin";
        mask.setSelected(true);
        EXPECT_EQ(redBox(render(mask, size, zoom), column).height(), 2) << "selected";
        mask.setSelected(false);
    }
}

} // namespace
