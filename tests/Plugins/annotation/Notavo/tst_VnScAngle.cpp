// The angle item on its own: its arms' directions and arrowheads, where presses grab it, what a
// drag moves, its sizes at the view's zoom, and that it paints only inside its repaint area.
#include "MyQCanvas.h"
#include "NotavoPaintCheck.h"
#include "VnScAngle.h"

#include <QMouseEvent>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>

// Gives the test framework a readable, quoted form of a QString, so a failed comparison of texts
// prints the text itself.
inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}

namespace {

// Writes a point as "(x,y)", so that several points can be compared as one string and a mismatch
// shows all of them at once.
QString angleText(const QPoint& aPoint)
{
    return QString("(%1,%2)").arg(aPoint.x()).arg(aPoint.y());
}

// A left-button mouse event: a press or a move reports the left button as held, and a release
// reports no button held.
struct AngleMouse
{
    AngleMouse(QEvent::Type aType, const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
        : event(aType, QPointF(aPoint), QPointF(aPoint), Qt::LeftButton,
                aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, aModifiers)
    {
        // A QMouseEvent starts out accepted, so it is cleared here; afterwards isAccepted tells
        // whether the item took the event.
        event.setAccepted(false);
    }
    QMouseEvent event;
};

// Vertex (100, 100), first arm up, second arm right: the measured sector is the upper right
// quarter.
class Angle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        item.setPoints(QPoint(100, 100), QPoint(100, 40), QPoint(160, 100));
        // A hidden angle takes no press, so every press test needs the item shown.
        item.show();
    }
    bool press(const QPoint& aPoint)
    {
        AngleMouse m(QEvent::MouseButtonPress, aPoint);
        item.mousePressOnObject(&m.event, aPoint);
        return m.event.isAccepted();
    }
    void move(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        AngleMouse m(QEvent::MouseMove, aPoint, aModifiers);
        item.mouseMoveOnObject(&m.event, aPoint);
    }
    // Vertex first, then the first arm's end, then the second's, in one string.
    QString points() const { return angleText(item.getPos()) + angleText(item.getEnd1()) + angleText(item.getEnd2()); }

    MyQCanvas canvas{250, 250};
    // Its name "3" becomes the label text " 3 ".
    VnScAngle item{nullptr, &canvas, "3", nullptr};
};

} // namespace

// Angles are in degrees from the positive x axis, counted the way they look on screen, where y
// grows downward: (100,40) lies straight up at 90 and (150,150) lies down and right at 315.
TEST_F(Angle, ArmDirectionsRunCounterClockwiseOnTheScreen)
{
    struct Case
    {
        QPoint theEnd;
        double theDegrees;
    };
    const Case cases[] = {{{160, 100}, 0.0},   {{100, 40}, 90.0},   {{40, 100}, 180.0},
                          {{100, 160}, 270.0}, {{150, 150}, 315.0}, {{50, 50}, 135.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(angleText(c.theEnd).toStdString());
        item.setPoints(QPoint(100, 100), c.theEnd, QPoint(160, 100));
        EXPECT_NEAR(item.getArmAngle1(), c.theDegrees, 1e-9);
    }
}

TEST_F(Angle, ArrowheadsPointAtTheArmEnds)
{
    item.setPoints(QPoint(100, 100), QPoint(200, 100), QPoint(100, 0));
    // Along the arm, one mark length, turned 20 degrees each way and cut towards zero.
    EXPECT_EQ(angleText(item.getWing1a()), "(9,3)");
    // The mark is 10 long at zoom 1: 10·cos 20° ≈ 9.4 gives 9 and 10·sin 20° ≈ 3.4 gives 3.
    EXPECT_EQ(angleText(item.getWing1b()), "(9,-3)");
    EXPECT_EQ(angleText(item.getWing2a()), "(3,-9)");
    EXPECT_EQ(angleText(item.getWing2b()), "(-3,-9)");
    // The arc's box spans 30 either side of the vertex, so 70 to 130 inclusive, which is 61
    // pixels.
    EXPECT_EQ(item.getArcRect(), QRect(70, 70, 61, 61));
}

TEST_F(Angle, PressesGrabTheWholeAngleAnEndTheVertexOrNothing)
{
    const QPoint labelMiddle = item.getLabelRect().center();
    struct Case
    {
        const char* theWhat;
        QPoint thePress;
        QPoint theMove;
        bool theGrabbed;
        QString thePoints;
    };
    // Inside the sector or on an arm, the press moves the whole angle by the drag: (110,90) to
    // (115,95) shifts every point by (5,5). A head moves only its own end to the mouse, and the
    // label moves only the vertex.
    const Case cases[] = {
        {"inside the arc's quarter", {110, 90}, {115, 95}, true, "(105,105)(105,45)(165,105)"},
        {"on the first arm beyond the arc", {100, 60}, {90, 60}, true, "(90,100)(90,40)(150,100)"},
        {"on the second arm's head", {158, 100}, {170, 120}, true, "(100,100)(100,40)(170,120)"},
        {"on the first arm's head", {100, 42}, {80, 30}, true, "(100,100)(80,30)(160,100)"},
        {"on the label: the vertex alone", labelMiddle, {90, 80}, true, "(90,80)(100,40)(160,100)"},
        {"near the vertex outside the sector", {80, 90}, {70, 70}, false, "(100,100)(100,40)(160,100)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theWhat);
        item.setPoints(QPoint(100, 100), QPoint(100, 40), QPoint(160, 100));
        item.moveObjectBy(QPoint()); // a change left over from an earlier gesture
        EXPECT_EQ(press(c.thePress), c.theGrabbed);
        EXPECT_EQ(item.isBeingChanged(), !c.theGrabbed) << "a grabbing press starts a new edit";
        // The move is sent even after a refused press, to show that it then changes nothing.
        move(c.theMove);
        EXPECT_EQ(points(), c.thePoints);
    }
    item.hide();
    EXPECT_FALSE(press(QPoint(110, 90))) << "a hidden angle takes no press";
}

TEST_F(Angle, ShiftSnapsADraggedPointThroughTheVertex)
{
    ASSERT_TRUE(press(QPoint(158, 100)));
    // The second arm from (100,100) to (200,130) is about 17° off horizontal, so it snaps flat.
    // (200,170) is about 35° off, nearer to 45° than to 0°, so it snaps to the diagonal.
    move(QPoint(200, 130), Qt::ShiftModifier);
    EXPECT_EQ(angleText(item.getEnd2()), "(200,100)");
    move(QPoint(200, 170), Qt::ShiftModifier);
    EXPECT_EQ(angleText(item.getEnd2()), "(200,200)") << "onto the diagonal, x kept";
}

TEST_F(Angle, ZoomingOutKeepsMarksLabelAndHitSquareTheirScreenSizeButNotTheArc)
{
    struct Case
    {
        double theZoom;
        double theMark;
        double theFont;
        int theSelection;
    };
    // Zoomed out to 0.5 the sizes double. Zoomed in to 2 the mark stays 10, its size at zoom 1,
    // instead of halving.
    for (const Case& c : {Case{0.5, 20.0, 16.0, 16}, Case{2.0, 10.0, 8.0, 8}}) {
        SCOPED_TRACE(c.theZoom);
        item.adjustScale(QTransform::fromScale(c.theZoom, c.theZoom));
        EXPECT_DOUBLE_EQ(item.getMarkLength(), c.theMark);
        EXPECT_DOUBLE_EQ(item.getLabelFont().pointSizeF(), c.theFont);
        EXPECT_EQ(item.getSelectionSize(), c.theSelection);
        // The arc stays 61 canvas pixels wide at any zoom.
        EXPECT_EQ(item.getArcRect().width(), 61);
    }
    item.setPoints(QPoint(100, 100), QPoint(200, 100), QPoint(100, 0));
    item.adjustScale(QTransform::fromScale(0.5, 0.5));
    // 20·cos 20° ≈ 18.8 gives 18 and 20·sin 20° ≈ 6.8 gives 6.
    EXPECT_EQ(angleText(item.getWing1a()), "(18,6)") << "wings twenty canvas pixels long";
}

TEST_F(Angle, TheLabelNamesTheAngleAndHangsBelowTheVertex)
{
    EXPECT_EQ(item.getLabelText(), " 3 ");
    item.setDisplayValue(QString::fromUtf8("90.0°"));
    EXPECT_EQ(item.getLabelText(), QString::fromUtf8(" 3 <90.0°> "));
    const QRect label = item.getLabelRect();
    EXPECT_EQ(label.center().x(), 100);
    // QRect::center rounds down to top + (height−1)/2, so this puts the label's centre half its
    // height plus 4 pixels below the vertex.
    EXPECT_EQ(label.top(), 100 + label.height() / 2 + 4 - (label.height() - 1) / 2);
}

TEST_F(Angle, AnArmWithoutLengthHasNoHeadNoArcAndNoDirection)
{
    // A release at the press point: the first arm ends on the vertex.
    item.setPoints(QPoint(100, 100), QPoint(100, 100), QPoint(160, 100));
    // The arm runs from (100,100) to (100,100) and has no length.
    EXPECT_FALSE(item.hasBothArms());
    EXPECT_EQ(angleText(item.getWing1a()), "(0,0)");
    EXPECT_EQ(angleText(item.getWing1b()), "(0,0)");
    EXPECT_EQ(item.getArmAngle1(), 0.0);
    EXPECT_FALSE(press(QPoint(110, 90))) << "no measured sector to grab";
    EXPECT_TRUE(press(QPoint(130, 100))) << "the other arm still holds it";
    // Without a direction there is no arrowhead or arc far out, so every area point stays within
    // 100 pixels of the vertex.
    for (const QPoint& p : item.areaPoints()) {
        EXPECT_LT(std::abs(p.x() - 100), 100);
        EXPECT_LT(std::abs(p.y() - 100), 100);
    }
}

TEST_F(Angle, PaintsOnlyInsideItsRepaintArea)
{
    struct Case
    {
        const char* theWhat;
        QPoint theEnd1;
        QPoint theEnd2;
        QString theValue;
    };
    const Case cases[] = {
        {"up and right", {100, 40}, {160, 100}, ""},
        {"right and up, the wide sector", {160, 100}, {100, 40}, ""},
        {"both arms in one sector", {170, 150}, {140, 170}, ""},
        {"arms lower left and straight down", {30, 150}, {100, 190}, ""},
        {"short arms and a wide label", {110, 95}, {95, 110}, "123456.78 mm, a long value"},
        {"an arm without length", {100, 100}, {150, 60}, "12.0"},
        {"both arms without length", {100, 100}, {100, 100}, ""},
    };
    // Seven cases, each drawn inactive and active at three zooms, give 42 drawings. Not one of
    // them may put a pixel outside the repaint area.
    for (const Case& c : cases) {
        for (bool active : {false, true}) {
            for (double zoom : {0.5, 1.0, 4.0}) {
                SCOPED_TRACE(std::string(c.theWhat) + (active ? ", active" : "") + " at " + std::to_string(zoom));
                item.setActive(active);
                item.setDisplayValue(c.theValue);
                item.setPoints(QPoint(100, 100), c.theEnd1, c.theEnd2);
                EXPECT_EQ(NotavoPaintCheck::pixelsOutsideArea(item, zoom, QSize(250, 250)), 0);
            }
        }
    }
}
