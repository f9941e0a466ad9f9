// Automatic object creation through the view: the menu of the loaded tools, the modes, a click's
// and a drag's colour tolerances, a band's contours made into objects in one undo step, Alt's
// reshaping, and the processed image searched in the segmented preview.
#include "CmdViewState.h"
#include "RegionTestTools.h"
#include "VnImage.h"
#include "VnSFSignalCenter.h"
#include "VnScArrow.h"

#include <QGraphicsRectItem>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <ostream>

using namespace NotavoTest;

// Readable failure messages.
inline void PrintTo(const QRect& aRect, std::ostream* aStream)
{
    *aStream << "QRect(" << aRect.x() << "," << aRect.y() << " " << aRect.width() << "x" << aRect.height() << ")";
}

namespace {

struct AutoBandColour
{
    uchar c0, c1, c2;
};

// Fixture for the auto-create tool: it starts on a black image with Region as the kind and Single
// as the mode, and the auto tool is the view's manipulator. Every test then paints what it needs
// and drives the view with real mouse events.
class AutoCreate : public NotavoFixture
{
protected:
    void SetUp() override
    {
        NotavoFixture::SetUp();
        // The three accessors run before the loaded signal below, so the tools are in place when
        // the menu is built that one time.
        regionTool();
        counter();
        autoTool();
        // As the main window reports when every tool is loaded; the menu is built once.
        VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
        // The image is all black, so only the areas a test paints can be found.
        kd()->setImage(blackImage());
        // Choosing through the menu, as a user would, is what makes the auto tool the view's
        // manipulator; the assertion checks that.
        choose("Region");
        choose("Single");
        ASSERT_EQ(view.getManipulator(), &autoTool());
    }
    void TearDown() override
    {
        // The undo history goes first, then the counter's marks and both extra tools, so the next
        // test starts with none of them.
        stack.clear();
        counter().forget();
        clearExtraTool(counter());
        clearExtraTool(regionTool());
        NotavoFixture::TearDown();
    }
    static TestCounterTool& counter() { return extraTool<TestCounterTool>(); }
    static VnScManipAutoCreate& autoTool() { return extraTool<VnScManipAutoCreate>(); }
    // The image is 640 x 480 with three channels, all zero; the caller passes it on to the kernel
    // or paints into it.
    static VnImage* blackImage()
    {
        auto* image = new VnImage(640, 480, 3);
        image->fillColor(0, 0, 0, true);
        return image;
    }
    // The fill is done with the region of interest narrowed to aRect. The previous region is
    // restored afterwards, so a test's own region of interest survives the painting.
    static void paint(VnImage* anImage, const QRect& aRect, AutoBandColour aColour)
    {
        const QRect roi = anImage->getQRoi();
        anImage->setQRoi(aRect);
        anImage->fillColor(aColour.c0, aColour.c1, aColour.c2, false);
        anImage->setQRoi(roi);
    }
    // Three white 20 x 20 blobs in a row at (100, 100), and one far away.
    static void paintBlobs(VnImage* anImage)
    {
        // The blobs cover x 100..119, 150..169 and 200..219 at y 100..119, plus 500..519 at y
        // 400..419. Their 30-pixel gaps keep them as separate contours.
        for (int x : {100, 150, 200, 500})
            paint(anImage, QRect(x, x == 500 ? 400 : 100, 20, 20), {255, 255, 255});
    }
    // The menu entry with aText, chosen as the user does.
    void choose(const QString& aText)
    {
        // The first action whose text matches is triggered. A missing entry fails the test rather
        // than passing silently.
        QMenu* menu = autoTool().getMenu();
        ASSERT_NE(menu, nullptr);
        for (QAction* action : menu->actions()) {
            if (action->text() == aText) {
                action->trigger();
                return;
            }
        }
        FAIL() << "no menu entry " << aText.toStdString();
    }
    void press(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        QTest::mousePress(view.viewport(), Qt::LeftButton, aModifiers, aPoint);
    }
    // Moves carry no button and no modifier, even during a drag.
    void move(const QPoint& aPoint) { QTest::mouseEvent(QTest::MouseMove, view.viewport(), Qt::NoButton, {}, aPoint); }
    void release(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, aModifiers, aPoint);
    }
    // A one-point path is a press and release at the same spot with no move, which is a click. The
    // modifiers go with the press and the release only.
    void gesture(const QList<QPoint>& aPath, Qt::KeyboardModifiers aModifiers = Qt::NoModifier)
    {
        press(aPath.first(), aModifiers);
        for (qsizetype i = 1; i < aPath.size(); ++i)
            move(aPath[i]);
        release(aPath.last(), aModifiers);
    }
    // The canvas anchors of region anIndex.
    static QPolygon anchors(int anIndex)
    {
        QPolygon points;
        if (const VnScRegion* region = regionTool().item(anIndex)) {
            for (int k = 0; k < region->nodeCount(); ++k)
                points << region->getNode(k).anchor();
        }
        return points;
    }
};

} // namespace

TEST_F(AutoCreate, TheMenuListsTheKindsOfTheToolsThatOfferItThenTheModes)
{
    QStringList texts;
    QList<int> ids;
    QStringList checkable;
    // A separator is recorded as "-" with id -1, so the three lists stay aligned action by action.
    for (QAction* action : autoTool().getMenu()->actions()) {
        texts << (action->isSeparator() ? "-" : action->text());
        ids << (action->isSeparator() ? -1 : action->data().toInt());
        if (action->isCheckable())
            checkable << action->text();
    }
    // The distance tool and the tests' own tool do not offer it; the order is the tools' types.
    EXPECT_EQ(texts, (QStringList{"Region", "Counter", "-", "Single", "Group"}));
    // The data ids also index menuAction below: 0 and 1 are the modes, 2 and 3 the kinds.
    EXPECT_EQ(ids, (QList<int>{2, 3, -1, 0, 1}));
    EXPECT_EQ(checkable, QStringList{"Single"}) << "before any choice of a mode";
    EXPECT_TRUE(autoTool().menuAction(0)->isChecked());
    // Icons are compared by cache key, so each kind's entry must carry the very icon its tool
    // returns for auto-creation.
    EXPECT_EQ(autoTool().menuAction(2)->icon().cacheKey(), regionTool().getAutoCreationIconSet("Region").cacheKey());
    EXPECT_EQ(autoTool().menuAction(3)->icon().cacheKey(), counter().getAutoCreationIconSet("Counter").cacheKey());
    EXPECT_EQ(autoTool().getToolButton()->menu(), autoTool().getMenu());
    EXPECT_EQ(autoTool().getToolButton()->toolTip(), "Auto create tool");
    // The auto-creation icon is separate from the tool's own icon set, which stays null.
    EXPECT_TRUE(autoTool().getIconSet("Region").isNull());
}

TEST_F(AutoCreate, ChoosingAModeOrAKindChecksItAndSetsTheCursorOrIcon)
{
    // Both cursors come from resources. The assertions guard against an empty or duplicate image
    // making the later comparisons trivially true.
    const QImage single = QPixmap(":/CrossCursor.png").toImage();
    const QImage group = QPixmap(":/GroupCrossCursor.png").toImage();
    ASSERT_FALSE(single.isNull());
    ASSERT_NE(single, group);
    EXPECT_EQ(autoTool().getCursor().pixmap().toImage(), single);

    choose("Group");
    EXPECT_TRUE(autoTool().isGroupMode());
    EXPECT_EQ(autoTool().getCursor().pixmap().toImage(), group);
    EXPECT_EQ(autoTool().getCursor().hotSpot(), QPoint(15, 15));
    EXPECT_TRUE(autoTool().menuAction(1)->isChecked());
    EXPECT_FALSE(autoTool().menuAction(0)->isChecked());

    // Choosing a kind changes the target and the button's icon but leaves the mode as it was.
    choose("Counter");
    EXPECT_EQ(autoTool().currentTypeName(), "Counter");
    EXPECT_EQ(autoTool().target(), &counter());
    EXPECT_EQ(autoTool().getToolButton()->icon().cacheKey(), counter().getAutoCreationIconSet("Counter").cacheKey());
    EXPECT_TRUE(autoTool().isGroupMode()) << "the mode stays";

    // Modes are exclusive: checking one unchecks the other.
    choose("Single");
    EXPECT_EQ(autoTool().getCursor().pixmap().toImage(), single);
    EXPECT_TRUE(autoTool().menuAction(0)->isChecked());
    EXPECT_FALSE(autoTool().menuAction(1)->isChecked());
}

TEST_F(AutoCreate, AClickFillsWithinOneAndADragWithinTheColoursMet)
{
    // Five 20-pixel bands from x = 100; the press is on the middle one, (100, 120, 140). The
    // region found spans the bands its tolerances take in.
    struct Case
    {
        const char* what;
        bool group;
        // Five 20-pixel bands from x = 100, each 40 tall from y = 100; band 2 (x 140..159) holds
        // the seed.
        AutoBandColour bands[5];
        QList<QPoint> path;
        int first, last; // bands in the region
    };
    // The seed lies in band 2, whose colour is (100, 120, 140) in every case.
    const QPoint seed(150, 120);
    // Traces. In the second case, band 0 has 102 > 100 + 1 and is out; band 1 (101, 125, 150) is
    // within the upper (1, 5, 10); band 4 has 89 < 100 - 10 and is out. In the third, the move of
    // (2, 1) is about 2.24 pixels, so the fill uses a click's tolerance of one and band 3 at 90 is
    // out. In the fourth, (6, 8) has length exactly 10 and still counts as a click.
    const Case cases[] = {
        {"a click: one either way in every channel",
         false,
         {{102, 120, 140}, {101, 121, 141}, {100, 120, 140}, {99, 119, 139}, {98, 120, 140}},
         {seed},
         1,
         3},
        {"a drag over (90, 125, 150): lower (10, 1, 1), upper (1, 5, 10)",
         false,
         {{102, 125, 150}, {101, 125, 150}, {100, 120, 140}, {90, 125, 150}, {89, 120, 140}},
         {seed, QPoint(170, 120), seed},
         1,
         3},
        {"a drag within the square root of 10 samples nothing",
         false,
         {{102, 120, 140}, {101, 121, 141}, {100, 120, 140}, {90, 125, 150}, {98, 120, 140}},
         {QPoint(158, 120), QPoint(160, 121)},
         1,
         2},
        {"a group drag of exactly 10 pixels is a click",
         true,
         {{102, 120, 140}, {101, 121, 141}, {100, 120, 140}, {99, 119, 139}, {98, 120, 140}},
         {seed, seed + QPoint(6, 8)},
         1,
         3},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VnImage* image = blackImage();
        for (int b = 0; b < 5; ++b)
            paint(image, QRect(100 + 20 * b, 100, 20, 40), c.bands[b]);
        kd()->setImage(image);
        choose(c.group ? "Group" : "Single");
        // Every case must add exactly one undo step, whatever the gesture.
        const int before = stack.count();
        press(c.path.first());
        for (qsizetype i = 1; i < c.path.size(); ++i)
            move(c.path[i]);
        // Before the release, no case shows a rubber band: not in Single mode, and not for a
        // 10-pixel group move.
        EXPECT_EQ(autoTool().band(), nullptr);
        release(c.path.last());
        // Regions pile up across cases, so the newest one is numbered by the cases run so far.
        ++index;
        EXPECT_EQ(stack.count(), before + 1);
        const QRect found = anchors(index).boundingRect();
        // With first = 1 and last = 3 the expected rect runs from (120, 100) to (179, 139).
        EXPECT_EQ(found, QRect(QPoint(100 + 20 * c.first, 100), QPoint(119 + 20 * c.last, 139)));
    }
}

TEST_F(AutoCreate, ABandMakesAnObjectOfEveryContourInsideItInOneUndoStep)
{
    paintBlobs(kd()->getImage());
    choose("Group");
    // A move with no press must not start a band.
    move(QPoint(300, 300));
    EXPECT_EQ(autoTool().band(), nullptr) << "the pointer passing over the view drags nothing";

    press(QPoint(90, 90));
    move(QPoint(240, 140));
    ASSERT_NE(autoTool().band(), nullptr);
    EXPECT_EQ(autoTool().band()->rect(), QRectF(90, 90, 151, 51)) << "both corners included";
    move(QPoint(250, 150));
    // The band follows the pointer while the button is held.
    EXPECT_EQ(autoTool().band()->rect(), QRectF(90, 90, 160, 60));
    release(QPoint(250, 150));
    EXPECT_EQ(autoTool().band(), nullptr);
    // The band from (90, 90) to (250, 150) holds the three row blobs but not the one at (500,
    // 400).
    ASSERT_EQ(regionTool().items().size(), 3);
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.text(0), "Create objects");
    // Regions 1 and 3 are the leftmost and rightmost blobs.
    EXPECT_EQ(anchors(1).boundingRect(), QRect(100, 100, 20, 20));
    EXPECT_EQ(anchors(3).boundingRect(), QRect(200, 100, 20, 20));

    // One undo removes all three regions and their kernel objects together.
    stack.undo();
    EXPECT_TRUE(regionTool().items().isEmpty());
    EXPECT_EQ(kd()->getObject(kRegionType, 2), nullptr);

    stack.clear();
    // Nothing painted lies under this band, so no undo step is pushed.
    gesture({QPoint(300, 10), QPoint(380, 60)});
    EXPECT_EQ(stack.count(), 0) << "an empty band";
    EXPECT_EQ(autoTool().band(), nullptr);
}

TEST_F(AutoCreate, OffTheShownImageAPressStartsNothingAndABandIsClipped)
{
    paintBlobs(kd()->getImage());
    // The view shows only this part of the image; its corner is the canvas' origin.
    kd()->getImage()->setQRoi(QRect(50, 50, 200, 100));
    // x = 300 is beyond the 200-pixel-wide shown part, so the press starts nothing.
    gesture({QPoint(300, 120), QPoint(310, 130)});
    EXPECT_EQ(stack.count(), 0) << "a click off the image";
    // A drag from a blob off the image samples nothing there: the fill stays within the blob.
    gesture({QPoint(60, 60), QPoint(300, 120), QPoint(400, 130)});
    ASSERT_EQ(stack.count(), 1);
    // The blob at image (100, 100) appears at canvas (50, 50).
    EXPECT_EQ(anchors(1).boundingRect(), QRect(50, 50, 20, 20));
    stack.undo();
    stack.clear();

    choose("Group");
    // The band is drawn from bottom right to top left and reaches beyond the shown part. Only the
    // part on the image is searched.
    gesture({QPoint(400, 300), QPoint(40, 40)});
    EXPECT_EQ(autoTool().band(), nullptr);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(regionTool().items().size(), 3) << "the blobs on the shown part";
    // The first blob's centre is given in image points, without the canvas offset.
    EXPECT_EQ(regionValue(1, "pos").toPoint(), QPoint(110, 110)) << "image points";

    gesture({QPoint(400, 300), QPoint(600, 400)});
    EXPECT_EQ(stack.count(), 1) << "a band wholly off the image";
}

TEST_F(AutoCreate, TheCounterAsTargetCountsTheContours)
{
    // With the counter as target, one band gives one counter whose marks are the three contours,
    // in a single undo step, and no region is made.
    paintBlobs(kd()->getImage());
    choose("Counter");
    choose("Group");
    gesture({QPoint(90, 90), QPoint(250, 150)});
    ASSERT_EQ(counter().getMarks().size(), 1);
    EXPECT_EQ(counter().getMarks().first().size(), 3);
    EXPECT_EQ(stack.count(), 1);
    EXPECT_TRUE(regionTool().items().isEmpty());
}

TEST_F(AutoCreate, AltReshapesTheTargetsCurrentObjectOnly)
{
    paintBlobs(kd()->getImage());
    // The click makes region 1 and makes it the view's current object.
    gesture({QPoint(110, 110)});
    ASSERT_EQ(regionTool().items().size(), 1);
    ASSERT_EQ(view.getCurrentTrack(), regionTool().item(1));

    // Alt replaces the current region's outline with the contour under the click. This costs one
    // undo step and adds no region.
    gesture({QPoint(160, 110)}, Qt::AltModifier);
    EXPECT_EQ(regionTool().items().size(), 1);
    EXPECT_EQ(anchors(1).boundingRect(), QRect(150, 100, 20, 20)) << "the outline moved to the other blob";
    EXPECT_EQ(stack.count(), 2);

    // Another tool's object is current: Alt does nothing.
    VnSCSequence contour;
    // A one-point contour is enough for the counter to make an object and take the view's current
    // object away from the region.
    contour.putPoint(0, 0, 0);
    counter().createObjectFromContour(contour, "Counter");
    ASSERT_NE(view.getCurrentTrack(), regionTool().item(1));
    const int before = stack.count();
    // With another tool's object current, Alt creates nothing and reshapes nothing.
    gesture({QPoint(210, 110)}, Qt::AltModifier);
    EXPECT_EQ(stack.count(), before);
    EXPECT_EQ(regionTool().items().size(), 1);
}

TEST_F(AutoCreate, TheSegmentedPreviewIsSearchedInTheProcessedImage)
{
    // A processed image is often grey; the view shows its region of interest.
    auto* processed = new VnImage(640, 480, 1);
    processed->fillColor(0, 0, 0, true);
    paintBlobs(processed);
    // A canvas point p is the processed image's point p + (10, 20), so the band from (80, 70) to
    // (240, 130) covers image (90, 90) to (250, 150).
    processed->setQRoi(QRect(10, 20, 600, 400));
    kd()->setImageSegmented(processed);
    // The preview is switched to the segmented image through its command, as the settings would do
    // it.
    CmdChangePreviewSettings(PreviewSegmented, QColor(Qt::red)).redo();
    choose("Group");
    gesture({QPoint(80, 70), QPoint(240, 130)});
    ASSERT_EQ(regionTool().items().size(), 3) << "a band over part of the image";
    EXPECT_EQ(anchors(1).boundingRect(), QRect(90, 80, 20, 20)) << "canvas points";
    // The search must leave the processed image's region of interest as it found it.
    EXPECT_EQ(processed->getQRoi(), QRect(10, 20, 600, 400));

    // From off the shown region across all of it (a test press at (0, 0) would land mid-view).
    gesture({QPoint(0, 450), QPoint(620, 1), QPoint(620, 0)});
    // The four blobs found here are regions 4 to 7; region 7 is the far blob, image (500, 400)
    // less (10, 20).
    ASSERT_EQ(regionTool().items().size(), 7) << "a band over the whole shown region";
    EXPECT_EQ(anchors(7).boundingRect(), QRect(490, 380, 20, 20));
    EXPECT_EQ(anchors(4).boundingRect(), QRect(90, 80, 20, 20));

    choose("Single");
    // Canvas (500, 390) is image (510, 410), inside the far blob of the processed image.
    gesture({QPoint(500, 390)});
    EXPECT_EQ(regionTool().items().size(), 8);
    CmdChangePreviewSettings(PreviewPlain, QColor(Qt::red)).redo();
    // Back on the plain preview, the same click searches the black raw image and finds nothing.
    gesture({QPoint(500, 390)});
    EXPECT_EQ(regionTool().items().size(), 8) << "the raw image is black there";
    EXPECT_EQ(processed->getQRoi(), QRect(10, 20, 600, 400));
}
