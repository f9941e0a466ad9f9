// The output dialogs' preview label: the rectangle stays inside, follows drags in both directions
// or only sideways, and shows in red over the picture.
#include "VnSfGuiFieldPreview.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {
// Builds a mouse event at a point in the widget's own coordinates, with its screen position from
// mapToGlobal. The left button is always the button that changed, and aButtons is what is still
// held afterwards. sendEvent delivers it at once, so the label has handled it by the time this
// returns.
void send(QWidget* aWidget, QEvent::Type aType, QPoint anAt, Qt::MouseButtons aButtons)
{
    QMouseEvent event(aType, QPointF(anAt), aWidget->mapToGlobal(QPointF(anAt)), Qt::LeftButton, aButtons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(aWidget, &event);
}

// Presses at aFrom, sends one move per point with the left button held, and releases at the last
// point. With an empty path it releases at aFrom. A path of several points checks what happens at
// each step, not only at the end.
void drag(QWidget* aWidget, QPoint aFrom, QList<QPoint> aPath)
{
    send(aWidget, QEvent::MouseButtonPress, aFrom, Qt::LeftButton);
    for (const QPoint& point : aPath)
        send(aWidget, QEvent::MouseMove, point, Qt::LeftButton);
    send(aWidget, QEvent::MouseButtonRelease, aPath.isEmpty() ? aFrom : aPath.last(), Qt::NoButton);
}
} // namespace

// The label is 160x120, so its last column is 159 and its last row is 119. For (100,70,80,60) the
// right edge would be 179, so the rectangle moves left by 20 to x 80; the bottom would be 129, so
// it moves up by 10 to y 60. A width of 200 cannot fit, so the right edge goes on column 159 and
// the left edge on 159 - 199 = -40.
TEST(FieldPreview, RectangleIsShiftedBackInside)
{
    VnSfGuiFieldPreview preview(QStringLiteral("Preview"));
    EXPECT_EQ(preview.size(), QSize(160, 120));
    EXPECT_TRUE(preview.getRect().isNull());
    struct Case
    {
        QRect set;
        QRect placed;
    };
    // The comparison includes the size, so a rectangle that is moved back inside must never be
    // shrunk.
    const Case cases[] = {
        {QRect(10, 20, 80, 60), QRect(10, 20, 80, 60)},
        {QRect(100, 70, 80, 60), QRect(80, 60, 80, 60)},  // past the right and bottom edges
        {QRect(0, 0, 200, 120), QRect(-40, 0, 200, 120)}, // wider than the label: its right edge on the last column
    };
    for (const Case& c : cases) {
        preview.setRect(c.set, VnSfGuiFieldPreview::DragBoth);
        EXPECT_EQ(preview.getRect(), c.placed);
    }
}

// Every case starts from (10,10,80,60), which covers columns 10..89 and rows 10..69. A drag from
// (20,20) to (50,40) is a delta of (30,20), giving (40,30); sideways only, the delta is (30,0),
// giving (40,10). A press at (150,110), outside the rectangle, followed by a move to (140,110)
// still shifts it by -10, to (0,10).
TEST(FieldPreview, DragsMoveTheRectangleWithinTheLabel)
{
    struct Case
    {
        const char* what;
        int mode;
        QPoint from;
        QList<QPoint> path;
        QPoint topLeft;
    };
    // In the edge cases, a step that would carry the rectangle past an edge leaves it where the
    // step before put it; it is not clamped. The move to (90,20) puts the right edge on 159 at x
    // 80, and (120,20) keeps x at 80. (20,15) gives y 5, and (20,0) would give -10, so y stays 5
    // rather than becoming 0.
    const Case cases[] = {
        {"both ways", VnSfGuiFieldPreview::DragBoth, {20, 20}, {{50, 40}}, {40, 30}},
        {"sideways only", VnSfGuiFieldPreview::DragHorizontal, {20, 20}, {{50, 40}}, {40, 10}},
        {"from outside the rectangle", VnSfGuiFieldPreview::DragBoth, {150, 110}, {{140, 110}}, {0, 10}},
        {"stops at the right edge", VnSfGuiFieldPreview::DragBoth, {20, 20}, {{90, 20}, {120, 20}}, {80, 10}},
        {"stops at the top edge", VnSfGuiFieldPreview::DragBoth, {20, 20}, {{20, 15}, {20, 0}}, {10, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh label for each case, so one drag never starts from where another case left the
        // rectangle.
        VnSfGuiFieldPreview preview(QStringLiteral("Preview"));
        preview.setRect(QRect(10, 10, 80, 60), c.mode);
        drag(&preview, c.from, c.path);
        EXPECT_EQ(preview.getRect().topLeft(), c.topLeft);
        EXPECT_EQ(preview.getRect().size(), QSize(80, 60));
    }
}

// The size-all cursor shows while the rectangle is held, and only the label's own cursor is taken
// down on release.
TEST(FieldPreview, HoldingTheRectangleShowsTheMoveCursor)
{
    VnSfGuiFieldPreview preview(QStringLiteral("Preview"));
    preview.setRect(QRect(10, 10, 80, 60), VnSfGuiFieldPreview::DragBoth);
    // Puts someone else's wait cursor on Qt's override stack first. This shows that a press pushes
    // the size-all cursor on top of it, and a release takes off only that one.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // QRect(10,10,80,60) ends at right() 89 and bottom() 69, so (89,69) is still inside and the
    // press grabs the rectangle.
    send(&preview, QEvent::MouseButtonPress, {89, 69}, Qt::LeftButton); // the last pixel belongs to it
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
    send(&preview, QEvent::MouseButtonRelease, {89, 69}, Qt::NoButton);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    // (150,100) lies outside the rectangle, so no cursor is pushed. The release that follows must
    // not pop the wait cursor either.
    send(&preview, QEvent::MouseButtonPress, {150, 100}, Qt::LeftButton);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << "outside the rectangle";
    send(&preview, QEvent::MouseButtonRelease, {150, 100}, Qt::NoButton);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor) << "someone else's cursor stays";
    // Popping the one cursor the test pushed must empty the stack. An empty stack shows the label
    // left nothing of its own on it.
    QApplication::restoreOverrideCursor();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(FieldPreview, TheRectangleShowsInRedOverThePicture)
{
    VnSfGuiFieldPreview preview(QStringLiteral("Preview"));
    // The 40x30 picture is drawn over the whole 160x120 label, so each of its pixels covers 4x4
    // pixels of the label.
    QPixmap picture(40, 30); // stretched over the label
    picture.fill(Qt::blue);
    preview.setPixmap(picture);
    // The outline runs along column 20, column 99 and row 69. (60,40) lies inside the outline and
    // (150,115) lies outside the rectangle; both must show the blue picture.
    preview.setRect(QRect(20, 10, 80, 60), VnSfGuiFieldPreview::DragBoth);
    const QImage shown = preview.grab().toImage();
    EXPECT_EQ(shown.pixelColor(20, 40), QColor(Qt::red)) << "left edge";
    EXPECT_EQ(shown.pixelColor(99, 40), QColor(Qt::red)) << "right edge";
    EXPECT_EQ(shown.pixelColor(60, 69), QColor(Qt::red)) << "bottom edge";
    EXPECT_EQ(shown.pixelColor(60, 40), QColor(Qt::blue)) << "the picture inside";
    EXPECT_EQ(shown.pixelColor(150, 115), QColor(Qt::blue)) << "stretched to the label";
}
