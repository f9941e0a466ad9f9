// The zoom tool through the real view: animated steps, limits, bands, keys and buttons.
#include "PointerTestSupport.h"

#include "VnViewGeometry.h"

#include <QPixmap>

using namespace PointerTest;

namespace {

// Each test starts with the zoom tool current on a 2000 x 1500 canvas, with one small marker
// object whose recorded scales show every step of an animated zoom.
class ZoomTool : public PointerFixture
{
protected:
    void SetUp() override
    {
        PointerFixture::SetUp();
        // Larger than the view at every zoom the tests use, so that it always scrolls.
        canvas.resize(2000, 1500);
        // The marker is a 4 x 4 object at the canvas origin; the tests read its scale list and
        // never look at where it is.
        marker = toolA.add(1, QRect(0, 0, 4, 4));
        // Clicking the tool button is how the zoom becomes the view's manipulator, and the
        // assertion ends the set-up if that did not happen.
        zoom.getToolButton()->click();
        ASSERT_EQ(view.getManipulator(), &zoom);
    }
    void setScale(double aScale, const QPoint& aScroll = QPoint())
    {
        ASSERT_TRUE(view.setWorldMatrix(QTransform::fromScale(aScale, aScale)));
        view.setFixedSize(view.contentsWidth(), view.contentsHeight());
        view.setContentsPos(aScroll.x(), aScroll.y());
        // Clearing the recorded scales here means a test sees only the steps of the zoom it sets
        // off, not the jump that setScale itself made.
        marker->theScales.clear();
    }
    // The world matrix is a uniform scale in these tests, so its m11 is the whole zoom factor.
    double scale() const { return view.worldMatrix().m11(); }
    QPoint scroll() const { return QPoint(view.contentsX(), view.contentsY()); }
    // Where a canvas point is in the viewport now.
    QPoint onScreen(const QPoint& aCanvas) const { return VnViewGeometry::map(view.worldMatrix(), aCanvas) - scroll(); }
    // Compares the pixels of the viewport cursor with the pixels of the resource image, so the
    // check passes only for that cursor's picture.
    bool cursorIs(const char* aResource) const
    {
        return view.viewport()->cursor().pixmap().toImage() == QPixmap(QString::fromLatin1(aResource)).toImage();
    }

    DragObject* marker = nullptr; // records every scale the view gives its objects
};

} // namespace

// From 1 the click doubles in four equal steps of 0.25. From 16 it takes four steps of 4 to reach
// 32. From 20, doubling would give 40, past 32, so nothing changes and no step is recorded. The
// same holds at 32.
TEST_F(ZoomTool, AClickDoublesTheScaleInFourStepsAboutThePointUnlessThatPasses32)
{
    struct Case
    {
        double theStart;
        std::vector<double> theSteps;
    };
    const std::vector<Case> cases = {
        {1.0, {1.25, 1.5, 1.75, 2.0}}, {16.0, {20.0, 24.0, 28.0, 32.0}}, {20.0, {}}, {32.0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theStart);
        // Scrolling to (300, 200) puts the click point deep in the canvas, so the zoom has to
        // scroll again to keep that point under the cursor.
        setScale(c.theStart, QPoint(300, 200));
        // Canvas points are whole pixels: the one under the click stays where it was.
        const QPoint canvasPoint = view.toCanvas(QPoint(123, 77));
        const QPoint before = onScreen(canvasPoint);
        click(QPoint(123, 77));
        EXPECT_EQ(marker->theScales, c.theSteps);
        // With no steps the scale must still be the start value; otherwise it must be the last
        // step.
        EXPECT_DOUBLE_EQ(scale(), c.theSteps.empty() ? c.theStart : c.theSteps.back());
        EXPECT_EQ(onScreen(canvasPoint), before);
    }
}

// Each zoomIn call here lowers the scale. From 1 to 0.5 it goes in steps of 0.125, and from 0.5 to
// 0.25 in steps of 0.0625. Next it aims at 0.125 but stops at the 0.2 limit, so the steps are
// 0.0125 apart. Once at 0.2, all four steps stay 0.2.
TEST_F(ZoomTool, HalvingStopsWhereTheImageMatchesTheViewsMinimumSize)
{
    // 400 / 2000 = 0.2 across, 150 / 1500 = 0.1 down: the larger ratio is the limit.
    view.setMinimumSize(400, 150);
    setScale(1.0);
    const std::vector<std::vector<double>> expected = {
        {0.875, 0.75, 0.625, 0.5}, {0.4375, 0.375, 0.3125, 0.25}, {0.2375, 0.225, 0.2125, 0.2}, {0.2, 0.2, 0.2, 0.2}};
    for (const std::vector<double>& steps : expected) {
        marker->theScales.clear();
        zoom.zoomIn();
        ASSERT_EQ(marker->theScales.size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(marker->theScales[i], steps[i], 1e-12);
    }
    // Puts the minimum size back so the view is not left held at 400 x 150.
    view.setMinimumSize(0, 0);
}

// The band's size in view pixels decides the zoom: 400 / 50 = 8 and 300 / 25 = 12, and the
// smaller, 8, is taken so the whole band fits. The corner is the band's top-left point on the
// canvas, which for the up-and-left drag is the end point.
TEST_F(ZoomTool, ABandFillsTheViewWithItsCornerAtTheViewsTopLeft)
{
    struct Case
    {
        const char* theName;
        QPoint thePress, theStart, theEnd;
        QPoint theCorner; // canvas
    };
    // 50 x 25 in a 400 x 300 view: 8 across, 12 down; the smaller wins.
    const QList<Case> cases = {
        {"dragged down and right", QPoint(10, 10), QPoint(20, 30), QPoint(70, 55), QPoint(20, 30)},
        {"dragged up and left", QPoint(100, 100), QPoint(100, 100), QPoint(50, 75), QPoint(50, 75)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theName);
        setScale(1.0);
        // The band is anchored at the first move and not at the press: the down-right case presses
        // at (10, 10) but the band begins at (20, 30).
        press(c.thePress);
        move(c.theStart);
        ASSERT_TRUE(zoom.band().isActive()) << "the band starts with the first move";
        EXPECT_EQ(zoom.band().rect(), QRect(c.theStart, QSize(0, 0)));
        move(c.theEnd);
        // The band keeps a signed size, so the up-and-left drag gives a width of -50 and a height
        // of -25.
        EXPECT_EQ(zoom.band().width(), c.theEnd.x() - c.theStart.x());
        EXPECT_EQ(zoom.band().height(), c.theEnd.y() - c.theStart.y());
        release(c.theEnd);
        EXPECT_DOUBLE_EQ(scale(), 8.0);
        EXPECT_EQ(marker->theScales.size(), 4);
        // After the band zoom, the band's top-left canvas point sits at the viewport's origin.
        EXPECT_EQ(onScreen(c.theCorner), QPoint(0, 0));
        EXPECT_FALSE(zoom.band().isActive());
    }
}

// Moves after a finished click have no button held, so they draw nothing. The two clicks then
// double twice, 1 to 2 to 4.
TEST_F(ZoomTool, MovesWithoutAButtonDrawNoBand)
{
    setScale(1.0);
    click(QPoint(10, 10));
    move(QPoint(40, 40));
    move(QPoint(80, 60));
    EXPECT_FALSE(zoom.band().isActive());
    click(QPoint(80, 60));
    EXPECT_DOUBLE_EQ(scale(), 4.0) << "two plain clicks, no band zoom";
}

// A 5 x 5 band would need 400 / 5 = 80 across and 300 / 5 = 60 down, and 60 is past 32, so the
// band is dropped with no step taken.
TEST_F(ZoomTool, ABandThatNeedsTooMuchZoomDisappearsAndTheScaleStays)
{
    setScale(1.0);
    press(QPoint(10, 10));
    move(QPoint(10, 10));
    move(QPoint(15, 15));
    release(QPoint(15, 15));
    EXPECT_DOUBLE_EQ(scale(), 1.0);
    EXPECT_TRUE(marker->theScales.empty());
    EXPECT_FALSE(zoom.band().isActive());
    // The band is itself a canvas item, and this checks it was removed rather than only hidden.
    EXPECT_TRUE(canvas.items().size() == 1) << "only the marker is left on the canvas";
}

// Plus doubles, minus halves and slash goes to 1:1, whether or not Shift is held. Control with
// plus or minus changes nothing. The keys work here with the pointer tool current, not only with
// the zoom tool.
TEST_F(ZoomTool, KeysZoomAboutTheViewsCentreWhateverToolIsCurrentButNotWithControlAlone)
{
    struct Case
    {
        int theKey;
        Qt::KeyboardModifiers theModifiers;
        double theStart;
        double theScale;
    };
    const QList<Case> cases = {
        {Qt::Key_Plus, Qt::NoModifier, 1.0, 2.0},      {Qt::Key_Plus, Qt::ShiftModifier, 1.0, 2.0},
        {Qt::Key_Minus, Qt::NoModifier, 1.0, 0.5},     {Qt::Key_Slash, Qt::NoModifier, 4.0, 1.0},
        {Qt::Key_Plus, Qt::ControlModifier, 1.0, 1.0}, {Qt::Key_Minus, Qt::ControlModifier, 1.0, 1.0},
    };
    pointer.getToolButton()->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.theKey << " modifiers " << int(c.theModifiers));
        // Scrolled to (600, 450), (199, 149) is the middle pixel of the 400 x 300 viewport, and
        // the zoom must keep the canvas point under it there.
        setScale(c.theStart, QPoint(600, 450));
        const QPoint middle = view.toCanvas(QPoint(199, 149));
        const QPoint before = onScreen(middle);
        key(true, c.theKey, c.theModifiers);
        EXPECT_DOUBLE_EQ(scale(), c.theScale);
        // Slash is left out because one-to-one keeps the canvas origin's place instead of the
        // centre, as a later test checks.
        if (c.theKey != Qt::Key_Slash) {
            EXPECT_EQ(onScreen(middle), before) << "the canvas point in the view's centre stays";
        }
    }
    setScale(1.0);
    key(true, Qt::Key_0);
    // 400 / 2000 and 300 / 1500 are both 0.2, so fitting the whole image gives 0.2.
    EXPECT_DOUBLE_EQ(scale(), 0.2) << "\"0\" fits the image";
}

// While Alt is held the tool is in zoom-out mode with its own cursor, and a click halves 2 to 1.
// After Alt is released, a plain click doubles 1 back to 2.
TEST_F(ZoomTool, AltHeldMakesAClickHalveTheScaleWithItsOwnCursor)
{
    EXPECT_TRUE(cursorIs(":/ZoomCursor.png"));
    setScale(2.0, QPoint(100, 100));
    // As the platform sends them: a modifier key's event carries the state before it, and the
    // toolkit reports the state after it.
    key(true, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_TRUE(zoom.isZoomOutMode());
    EXPECT_TRUE(cursorIs(":/UnzoomCursor.png"));
    click(QPoint(200, 150), Qt::AltModifier);
    EXPECT_DOUBLE_EQ(scale(), 1.0);
    key(false, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_FALSE(zoom.isZoomOutMode());
    EXPECT_TRUE(cursorIs(":/ZoomCursor.png"));
    click(QPoint(200, 150));
    EXPECT_DOUBLE_EQ(scale(), 2.0);
}

TEST_F(ZoomTool, ControlAloneIsTakenAndChangesNothing)
{
    // The handlers are called directly on events that start ignored, so an accepted event proves
    // the tool accepted it.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier);
    press.ignore();
    zoom.keyPressEvent(&press);
    EXPECT_TRUE(press.isAccepted());
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    release.ignore();
    zoom.keyReleaseEvent(&release);
    EXPECT_TRUE(release.isAccepted()) << "Control was held before its release";
    EXPECT_DOUBLE_EQ(scale(), 1.0);
}

// A right click fits the 2000 x 1500 image into the 400 x 300 view, which is 0.2. A middle click
// neither zooms nor starts a band.
TEST_F(ZoomTool, ARightClickFitsTheImageAndAMiddleClickDoesNothing)
{
    setScale(3.0);
    click(QPoint(50, 50), Qt::NoModifier, Qt::MiddleButton);
    EXPECT_DOUBLE_EQ(scale(), 3.0);
    EXPECT_FALSE(zoom.band().isActive());
    click(QPoint(50, 50), Qt::NoModifier, Qt::RightButton);
    EXPECT_DOUBLE_EQ(scale(), 0.2);
}

TEST_F(ZoomTool, OneToOneKeepsTheCanvasOriginsPlaceAndGivenPointsStayPut)
{
    // At scale 4 and scroll (1000, 800), canvas point (300, 250) is at 1200 - 1000 = 200 across
    // and 1000 - 800 = 200 down. zoom11 must keep it at (200, 200).
    setScale(4.0, QPoint(1000, 800));
    zoom.zoom11(QPoint(300, 250));
    EXPECT_DOUBLE_EQ(scale(), 1.0);
    EXPECT_EQ(marker->theScales, std::vector<double>{1.0}) << "at once, without steps";
    EXPECT_EQ(onScreen(QPoint(300, 250)), QPoint(200, 200));
    // Without a point the canvas origin keeps its place, which leaves the scroll position.
    setScale(4.0, QPoint(1000, 800));
    key(true, Qt::Key_Slash);
    EXPECT_DOUBLE_EQ(scale(), 1.0);
    EXPECT_EQ(scroll(), QPoint(1000, 800));
}

TEST_F(ZoomTool, HoldingTheSpaceBarMakesTheZoomCurrentUntilItsRelease)
{
    // 32 is the key code of Qt::Key_Space, the key this test then holds.
    EXPECT_EQ(zoom.getSwitchModifier(), 32);
    pointer.getToolButton()->click();
    ASSERT_EQ(view.getManipulator(), &pointer);
    key(true, Qt::Key_Space);
    // Waits until the zoom tool is the view's current manipulator, and fails if it never becomes
    // current.
    EXPECT_TRUE(waitForCurrent(&zoom));
    key(false, Qt::Key_Space);
    EXPECT_TRUE(waitForCurrent(&pointer));
}
