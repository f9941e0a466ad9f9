// Masks made and changed from image contours, and the key-frame values a contour gives a mask.
#include "MaskTestSupport.h"

#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSCSequence.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

using namespace MaskTest;

namespace {

// A 20 x 10 rectangle at (20, 10) in canvas coordinates: its box's middle is (30, 15).
VnSCSequence rectangleContour(const QPoint& anOrigin = QPoint(20, 10))
{
    VnSCSequence contour;
    const QPoint corners[] = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    for (int i = 0; i < 4; ++i)
        contour.putPoint(i, corners[i].x(), corners[i].y());
    // The origin offsets every point, so rectangleContour({60, 50}) gives the same shape with its
    // middle at (70, 55).
    contour.setOrigin(anOrigin);
    return contour;
}

// The contour's corners relative to its box's middle (30, 15): (20, 10) - (30, 15) = (-10, -5),
// and so on round the rectangle.
const QPolygon kRelative = straight({QPoint(-10, -5), QPoint(10, -5), QPoint(10, 5), QPoint(-10, 5)});
// The node states that a contour's four nodes are expected to store, both in "nst" and in the key
// frames.
const QByteArray kDefaultStates = QByteArray::fromHex("ff0001ff0001ff0001ff0001");

class MaskContours : public MaskFixture
{
};

TEST_F(MaskContours, ContourBecomesAClosedStraightMask)
{
    auto* image = new VnImage(300, 200, 3);
    image->setQRoi(QRect(100, 50, 120, 90));
    kd()->setImage(image);
    // The last used value name becomes the new mask's "dispv", which is checked below.
    VnScManipulator::theLastUsedValueName = QStringLiteral("Area");
    const int steps = stack.count();

    // The name passed in is not used; the mask is named after its index, "1".
    const int index = tool.createObjectFromContour(rectangleContour(), QStringLiteral("ignored"));
    ASSERT_EQ(index, 1);
    VnScMask* mask = item(1);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->getName(), QStringLiteral("1"));
    EXPECT_TRUE(mask->isClosed());
    // On the canvas the points sit round the centre (30, 15) without the region offset, while
    // "pts" holds them relative to that centre.
    EXPECT_EQ(mask->getPoints(), kRelative.translated(30, 15)) << "control points on their anchors";
    EXPECT_EQ(view.getCurrentTrack(), mask);
    EXPECT_EQ(stack.count(), steps + 1);

    EXPECT_EQ(value(1, "pos").toPoint(), QPoint(130, 65)) << "the centre plus the region's origin";
    EXPECT_EQ(value(1, "pts").value<QPolygon>(), kRelative);
    EXPECT_EQ(value(1, "nst").toByteArray(), kDefaultStates);
    EXPECT_TRUE(value(1, "cl").toBool());
    EXPECT_TRUE(value(1, "vis").toBool());
    EXPECT_EQ(value(1, "dispv").toString(), QStringLiteral("Area"));
    // A new mask takes the grid colour as its colour.
    EXPECT_EQ(value(1, "col").value<QColor>(), w.gridColor);
    EXPECT_NE(tool.getOverlayImage(), nullptr);
}

TEST_F(MaskContours, SuccessiveContoursTakeSuccessiveIndexes)
{
    // Indexes count up from 1 in creation order. Each creation is its own undo step, so one undo
    // removes only the second mask.
    EXPECT_EQ(tool.createObjectFromContour(rectangleContour(), QString()), 1);
    EXPECT_EQ(tool.createObjectFromContour(rectangleContour({60, 50}), QString()), 2);
    EXPECT_EQ(stack.count(), 2) << "one undo step a mask";
    stack.undo();
    EXPECT_EQ(item(2), nullptr);
    EXPECT_NE(item(1), nullptr);
}

TEST_F(MaskContours, ModifyStoresDefaultsOrAKeyFrame)
{
    const struct
    {
        const char* name;
        bool animated;
    } cases[] = {{"plain", false}, {"animated", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.reset();
        // The open triangle around (80, 60) is replaced by the contour's closed rectangle. The
        // frame is moved to 4 first, so an animated mask gets its new key there.
        createMask(1, {80, 60}, QPolygon({QPoint(-3, -3), QPoint(3, -3), QPoint(0, 3)}), false);
        if (c.animated)
            animate(1, {{0, {80, 60}, QPolygon({QPoint(-3, -3), QPoint(3, -3), QPoint(0, 3)})}});
        stack.push(new CmdChangeFrame(4));
        const int steps = stack.count();

        tool.modifyObjectFromContour(rectangleContour(), 1);
        EXPECT_EQ(stack.count(), steps + 1);
        EXPECT_TRUE(item(1)->isClosed());
        EXPECT_EQ(item(1)->getPoints(), kRelative.translated(30, 15));
        // No region is set here, so "pos" is the contour's canvas centre (30, 15).
        EXPECT_EQ(value(1, "pos").toPoint(), QPoint(30, 15));
        EXPECT_EQ(value(1, "pts").value<QPolygon>(), kRelative);
        const QList<VnParamKeyframe> keys = descr()->getAnimation(object(1), "pos");
        if (c.animated) {
            // The keys are the default, frame 0 and the new frame 4, while a plain mask keeps only
            // its default, now moved to the contour.
            ASSERT_EQ(keys.size(), 3);
            EXPECT_EQ(keys.last().getFrame(), 4);
            EXPECT_EQ(keys.first().getValue().toPoint(), QPoint(80, 60)) << "the default stays";
        } else {
            ASSERT_EQ(keys.size(), 1);
            EXPECT_EQ(keys.first().getValue().toPoint(), QPoint(30, 15));
        }
    }

    // No item with that index: nothing happens.
    const int steps = stack.count();
    // Index 9 was never created, so no step is pushed.
    tool.modifyObjectFromContour(rectangleContour(), 9);
    EXPECT_EQ(stack.count(), steps);
}

TEST_F(MaskContours, KeyFramesOfAContourHoldOnlyTheOutline)
{
    // No mask is passed, and frame 12 is stamped on every key that gets set.
    const VnParamKeyframeVector values = tool.createKeyframesFromContour(nullptr, rectangleContour(), 12);
    ASSERT_EQ(values.getSize(), uint(MaskParams::Count));
    // Only the outline parameters (points, states and position) get keys. Visibility, colour,
    // value name and the closed flag stay null.
    const struct
    {
        int param;
        QVariant value; // invalid: not set
    } expected[] = {
        {MaskParams::Visible, QVariant()},
        {MaskParams::Color, QVariant()},
        {MaskParams::ValueName, QVariant()},
        {MaskParams::Closed, QVariant()},
        {MaskParams::Points, QVariant::fromValue(kRelative)},
        {MaskParams::States, kDefaultStates},
        {MaskParams::Position, QPoint(30, 15)},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.param);
        const VnParamKeyframe& keyframe = values[uint(e.param)];
        EXPECT_EQ(keyframe.isNull(), !e.value.isValid());
        if (e.value.isValid()) {
            EXPECT_EQ(keyframe.getValue(), e.value);
            EXPECT_EQ(keyframe.getFrame(), 12);
        }
    }
    // Making key frames creates no item and pushes no undo step.
    EXPECT_EQ(item(1), nullptr) << "nothing on the canvas";
    EXPECT_EQ(stack.count(), 0);
}

} // namespace
