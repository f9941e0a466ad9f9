// What regions measure (sizes, lightness and saturation on synthetic images, motion over key
// frames) and regions made from contours.
#include "CmdViewState.h"
#include "RegionTestTools.h"
#include "VnImage.h"
#include "VnSCSequence.h"

#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace NotavoTest;

namespace {

// Measures regions through the tool. Each test pushes its regions onto the fixture's undo stack.
class RegionValues : public NotavoFixture
{
protected:
    void SetUp() override
    {
        NotavoFixture::SetUp();
        // Called for its effect of creating the region tool before the test body runs.
        regionTool();
    }
    void TearDown() override
    {
        // The stack is cleared before the tool, the same order the tool tests' bench uses.
        stack.clear();
        clearExtraTool(regionTool());
        NotavoFixture::TearDown();
    }
    // Every value of region anIndex with its unit, as the measurement window asks for them.
    QList<QVariant> values(int anIndex, const QStringList& aNames, QStringList& aUnits)
    {
        // Passes the kernel object itself rather than an index. aUnits receives one unit per name.
        return regionTool().getValues(aNames, kd()->getObject(kRegionType, anIndex), aUnits);
    }
    static QString uncalibratedUnit()
    {
        QString name;
        // The calibration name written back is not needed, only the unit.
        return kd()->getCurrentCalibData(name).theUnit;
    }
};

// A 10 x 10 square of corner nodes around its reference point.
const QPolygon kRegionSquare = cornerNodes({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}});
// The order matches the six expected values of each case below.
const QStringList kRegionNames = {"Width", "Height", "Length/Perim.", "Area", "Avg. lightness", "Avg. saturation"};

// A 640 x 480 image of aChannels channels, aValue everywhere and aCorner in the 20 x 20 block at
// the origin.
VnImage* regionImage(int aChannels, uchar aValue, uchar aCorner)
{
    // The whole image gets aValue first. Then only the 20 x 20 block is filled with aCorner,
    // through the region of interest, which is cleared before returning.
    auto* image = new VnImage(640, 480, aChannels);
    image->fillColor(aValue, aValue, aValue, true);
    image->setQRoi(QRect(0, 0, 20, 20));
    image->fillColor(aCorner, aCorner, aCorner, false);
    image->setQRoi(QRect());
    return image;
}

} // namespace

TEST_F(RegionValues, MeasureOutlinesAndTheImageInsideThem)
{
    struct Case
    {
        const char* what;
        int channels;
        uchar value;
        uchar corner;
        QPoint pos;
        bool closed;
        double scale; // of a calibration in "mm" over the 640-pixel width; 0: none
        // Width, height, length, area, lightness, saturation; no value: invalid.
        std::optional<double> expected[6];
    };
    // Worked values: the square spans -5 to 5, so it is 11 pixels wide and high, 40 round and 100
    // in area. White 255 reads as 100 % and grey 102 as 40 %. The open outline has three sides, so
    // its length is 30. At (0, 0) only the pixels on the image count, and they all lie in the 204
    // block, 80 %. A 320 mm calibration over 640 pixels makes 2 pixels a millimetre, giving 5.5,
    // 20 and 25.
    const Case cases[] = {
        {"a square on white", 3, 255, 255, {100, 100}, true, 0, {11, 11, 40, 100, 100, 0}},
        {"on a grey image saturation is lightness", 1, 102, 102, {100, 100}, true, 0, {11, 11, 40, 100, 40, 40}},
        {"an open outline has only a length", 3, 255, 255, {100, 100}, false, 0, {{}, {}, 30, {}, {}, {}}},
        {"partly outside: only the pixels on the image", 3, 0, 204, {0, 0}, true, 0, {11, 11, 40, 100, 80, 0}},
        {"wholly outside: no colour", 3, 255, 255, {-100, 50}, true, 0, {11, 11, 40, 100, {}, {}}},
        // Last: the calibration stays current.
        {"calibrated: 2 pixels a millimetre", 3, 255, 255, {100, 100}, true, 320, {5.5, 5.5, 20, 25, 100, 0}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new index, so every case creates a region of its own.
        ++index;
        kd()->setImage(regionImage(c.channels, c.value, c.corner));
        // The image keeps the region of interest it has: others show and process it meanwhile.
        kd()->getImage()->setQRoi(QRect(30, 40, 200, 100));
        QString unit = uncalibratedUnit();
        if (c.scale > 0) {
            calibrate("cal", c.scale, "mm");
            unit = "mm";
        }
        createRegion(index, c.pos, kRegionSquare, c.closed);
        QStringList units;
        const QList<QVariant> measured = values(index, kRegionNames, units);
        ASSERT_EQ(measured.size(), 6);
        ASSERT_EQ(units.size(), 6);
        // Area takes the squared unit, and colour values are in percent.
        const QStringList expectedUnits = {unit, unit, unit, unit + "²", "%", "%"};
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(kRegionNames[i].toStdString());
            // An unset expectation requires an invalid value with an empty unit.
            if (!c.expected[i]) {
                EXPECT_FALSE(measured[i].isValid());
                EXPECT_EQ(units[i], "");
                continue;
            }
            ASSERT_TRUE(measured[i].isValid());
            EXPECT_NEAR(measured[i].toDouble(), *c.expected[i], 0.01);
            EXPECT_EQ(units[i], expectedUnits[i]);
        }
        // Measuring must leave the image's region of interest as it found it.
        EXPECT_EQ(kd()->getImage()->getQRoi(), QRect(30, 40, 200, 100));
    }
}

TEST_F(RegionValues, NoNamesAndUnknownNamesGiveInvalidValuesWithoutUnit)
{
    createRegion(1, {100, 100}, kRegionSquare, true);
    // An empty list and a list holding one empty name both yield one invalid value, and the stale
    // unit is replaced by "".
    for (const QStringList& names : {QStringList(), QStringList{""}}) {
        QStringList units{"stale"};
        const QList<QVariant> measured = values(1, names, units);
        ASSERT_EQ(measured.size(), 1);
        EXPECT_FALSE(measured[0].isValid());
        EXPECT_EQ(units, QStringList{""});
    }
    QStringList units;
    // An unknown name spoils only its own slot, and "Area" next to it stays valid.
    const QList<QVariant> measured = values(1, {"Area", "Diameter"}, units);
    ASSERT_EQ(measured.size(), 2);
    EXPECT_TRUE(measured[0].isValid());
    EXPECT_FALSE(measured[1].isValid());
    EXPECT_EQ(units[1], "");
}

TEST_F(RegionValues, MotionOverKeyFramesIsTheDisplacementAndThePathSoFar)
{
    createRegion(1, {0, 0}, kRegionSquare, true);
    // Region 2 is never animated, for the check near the end.
    createRegion(2, {0, 0}, kRegionSquare, true);
    const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kRegionType);
    stack.push(new CmdSwitchAnimation(kRegionType, 1, true));
    // Position keyframes at frames 0, 1 and 2. The path runs 5 and then 4 more, so the path so far
    // is 0, 5, 9. The displacement from the start is 0, 5, then 3.
    const QList<QPoint> positions = {{0, 0}, {3, 4}, {3, 0}};
    for (int frame = 0; frame < 3; ++frame) {
        VnParamKeyframeVector keys = d->createKeyframeVector();
        d->setKeyframe(keys, "pos", frame, positions[frame]);
        // Each push writes the position for one frame.
        stack.push(new CmdChangeObject(kRegionType, 1, keys, false));
    }
    struct Case
    {
        const char* name;
        QList<double> expected;
    };
    const Case cases[] = {{"Way dist.", {0, 5, 9}}, {"Position", {0, 5, 3}}, {"Area", {100, 100, 100}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from "stale" shows that the unit is overwritten.
        QString unit = "stale";
        const QList<VnParamKeyframe> curve = regionTool().getAnimation(c.name, 1, unit);
        ASSERT_EQ(curve.size(), c.expected.size());
        for (qsizetype i = 0; i < curve.size(); ++i) {
            EXPECT_EQ(curve[i].getFrame(), i);
            EXPECT_NEAR(curve[i].getValue().toDouble(), c.expected[i], 1e-9);
        }
        // Sizes take the uncalibrated unit, and Area takes it squared.
        EXPECT_EQ(unit, uncalibratedUnit() + (QString(c.name) == "Area" ? "²" : ""));
    }
    QString unit;
    EXPECT_TRUE(regionTool().getAnimation("Avg. lightness", 1, unit).isEmpty()) << "not animated";
    EXPECT_TRUE(regionTool().getAnimation("Way dist.", 2, unit).isEmpty()) << "an unanimated region";
    EXPECT_TRUE(regionTool().getAnimation("Way dist.", 9, unit).isEmpty()) << "no such region";
    EXPECT_EQ(regionTool().getAnimatedValueNames(),
              (QStringList{"Position", "Way dist.", "Width", "Height", "Length/Perim.", "Area"}));
}

// --- regions from contours -------------------------------------------------------------------------

namespace {

class RegionContours : public RegionValues
{
protected:
    void SetUp() override
    {
        RegionValues::SetUp();
        // Canvas points start at the region of interest's corner.
        kd()->getImage()->setQRoi(QRect(20, 30, 400, 300));
    }
    // The four-point contour: a 10 x 10 square at (100, 50) on the canvas.
    static VnSCSequence square()
    {
        // Appending at index getPointNum() gives the four corners in order. The origin then places
        // the whole contour at (100, 50) on the canvas.
        VnSCSequence contour;
        for (const QPoint& p : {QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)})
            contour.putPoint(contour.getPointNum(), p.x(), p.y());
        contour.setOrigin(QPoint(100, 50));
        return contour;
    }
};

// Four corners at plus or minus 5 around the centre, which is how the contour square should be
// stored.
const QPolygon kContourPoints = cornerNodes({{-5, -5}, {5, -5}, {5, 5}, {-5, 5}});
const QByteArray kContourStates = QByteArray::fromHex("ff0001ff0001ff0001ff0001");

} // namespace

TEST_F(RegionContours, AContourBecomesAClosedRegionOfCornersUnderItsCentre)
{
    VnScManipulator::theLastUsedValueName = "Area";
    // The name passed is not used. The region takes index 1, and its value name is the last used
    // one, "Area".
    EXPECT_EQ(regionTool().createObjectFromContour(square(), "ignored"), 1);
    EXPECT_EQ(stack.count(), 1) << "one command, no undo step of its own";
    EXPECT_EQ(regionValue(1, "pos").toPoint(), QPoint(125, 85)) << "view origin (20,30) + centre (105,55)";
    EXPECT_EQ(regionValue(1, "pts").value<QPolygon>(), kContourPoints);
    EXPECT_EQ(regionValue(1, "nst").toByteArray(), kContourStates);
    EXPECT_TRUE(regionValue(1, "cl").toBool());
    EXPECT_EQ(regionValue(1, "col").value<QColor>(), w.gridColor);
    EXPECT_EQ(regionValue(1, "dispv").toString(), "Area");

    // The item holds canvas points. The stored (125, 85) minus the (20, 30) corner gives the
    // centre (105, 55), and plus or minus 5 from it gives the anchors (100, 50) to (110, 60).
    VnScRegion* region = regionTool().item(1);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(region->isClosed());
    QPolygon anchors;
    for (int k = 0; k < region->nodeCount(); ++k)
        anchors << region->getNode(k).anchor();
    EXPECT_EQ(anchors, QPolygon({QPoint(100, 50), QPoint(110, 50), QPoint(110, 60), QPoint(100, 60)}));
    EXPECT_EQ(view.getCurrentTrack(), region);
    // The display value of a 10 x 10 area starts with 100.
    EXPECT_TRUE(region->getDisplayValue().startsWith("100")) << region->getDisplayValue().toStdString();
}

TEST_F(RegionContours, NewRegionsTakeTheNextIndexAndEmptyContoursMakeNone)
{
    createRegion(7, {200, 200}, kRegionSquare, true);
    // Contour regions take the index after the highest one held, 7, whatever name is passed.
    EXPECT_EQ(regionTool().createObjectFromContour(square(), "ignored"), 8);
    EXPECT_EQ(regionTool().createObjectFromContour(square(), "Region"), 9);
    const int before = stack.count();
    // An empty contour creates nothing and returns -1. Modifying with an empty contour changes
    // nothing. Neither pushes a command.
    EXPECT_EQ(regionTool().createObjectFromContour(VnSCSequence(), "Region"), -1);
    regionTool().modifyObjectFromContour(VnSCSequence(), 7);
    EXPECT_EQ(stack.count(), before);
    EXPECT_EQ(regionValue(7, "pts").value<QPolygon>(), kRegionSquare);
    // The tool holds regions 7, 8 and 9.
    EXPECT_EQ(regionTool().items().size(), 3);
}

TEST_F(RegionContours, AModifiedRegionTakesTheOutlineColourValueAndVisibilityInOneChange)
{
    // Region 3 starts open, red, showing "Width" and hidden, so each field the change writes can
    // be seen.
    createRegion(3, {200, 200}, kRegionSquare, false, Qt::red, "Width", false);
    VnScManipulator::theLastUsedValueName = "Area";
    const int before = stack.count();
    // One command sets the outline, position, states, closed flag, grid colour, visibility, and
    // "Area" from the last used name.
    regionTool().modifyObjectFromContour(square(), 3);
    EXPECT_EQ(stack.count(), before + 1);
    EXPECT_EQ(regionValue(3, "pos").toPoint(), QPoint(125, 85));
    EXPECT_EQ(regionValue(3, "pts").value<QPolygon>(), kContourPoints);
    EXPECT_EQ(regionValue(3, "nst").toByteArray(), kContourStates);
    EXPECT_TRUE(regionValue(3, "cl").toBool());
    EXPECT_EQ(regionValue(3, "col").value<QColor>(), w.gridColor);
    EXPECT_EQ(regionValue(3, "dispv").toString(), "Area");
    EXPECT_TRUE(regionValue(3, "vis").toBool());
    ASSERT_NE(regionTool().item(3), nullptr);
    // Node 2's anchor is the centre (105, 55) plus (5, 5).
    EXPECT_EQ(regionTool().item(3)->getNode(2).anchor(), QPoint(110, 60));

    // Index 4 is not held, so nothing is pushed.
    regionTool().modifyObjectFromContour(square(), 4);
    EXPECT_EQ(stack.count(), before + 1) << "an index the tool does not hold";
    stack.undo();
    EXPECT_EQ(regionValue(3, "pts").value<QPolygon>(), kRegionSquare) << "one undo step";
    EXPECT_EQ(regionValue(3, "col").value<QColor>(), QColor(Qt::red));
}

TEST_F(RegionContours, KeyFramesFromAContourHoldOnlyTheOutline)
{
    createRegion(1, {200, 200}, kRegionSquare, false);
    const int before = stack.count();
    // Builds keyframes at frame 12 for region 1 without pushing anything or changing the kernel.
    const VnParamKeyframeVector keys = regionTool().createKeyframesFromContour(regionTool().item(1), square(), 12);
    EXPECT_EQ(stack.count(), before);
    EXPECT_EQ(keys[uint(VnScManipRegion::PointsParam)].getFrame(), 12);
    const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kRegionType);
    EXPECT_EQ(d->getValue(keys, "pts").value<QPolygon>(), kContourPoints);
    EXPECT_EQ(d->getValue(keys, "nst").toByteArray(), kContourStates);
    EXPECT_EQ(d->getValue(keys, "pos").toPoint(), QPoint(125, 85));
    // Only points, states and position are set. The other parameters stay unset.
    for (const char* unset : {"cl", "col", "vis", "dispv"})
        EXPECT_FALSE(d->getValue(keys, unset).isValid()) << unset;
    EXPECT_EQ(regionValue(1, "pos").toPoint(), QPoint(200, 200)) << "nothing stored";
}

// --- in the measurement window ---------------------------------------------------------------------

namespace {

class RegionMeasure : public MeasureFixture
{
protected:
    void SetUp() override
    {
        // The window finds the tools present when the plug-ins are announced as loaded.
        regionTool();
        MeasureFixture::SetUp();
    }
    void TearDown() override
    {
        stack.clear();
        clearExtraTool(regionTool());
        MeasureFixture::TearDown();
    }
    // Returns "no column" for a missing column, so a missing column cannot pass for an empty cell.
    QString cell(int aRow, const QString& aColumn) const
    {
        const qsizetype column = columns().indexOf(aColumn);
        return column < 0 ? QStringLiteral("no column") : cells(aRow).value(column);
    }
};

} // namespace

TEST_F(RegionMeasure, TheWindowListsARegionsValuesAndFollowsItsFrames)
{
    kd()->setImage(regionImage(3, 255, 255));
    createRegion(1, {100, 100}, kRegionSquare, true);
    // The window names the row after the region's index.
    ASSERT_EQ(rows(), QStringList{"Region 1"});
    // Whole numbers show without decimals, followed by a space and the unit.
    EXPECT_EQ(cell(0, "Width"), "11 pix");
    EXPECT_EQ(cell(0, "Area"), QString::fromUtf8("100 pix²"));
    EXPECT_EQ(cell(0, "Avg. lightness"), "100 %");
    EXPECT_EQ(cell(0, "Avg. saturation"), "0 %");

    // Moved off the image by frame 4 of an animation: no colour, the sizes stay.
    const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kRegionType);
    // Animate the region, then write position keyframes at 0 and 4 that move it to x -100, off the
    // image.
    stack.push(new CmdSwitchAnimation(kRegionType, 1, true));
    VnParamKeyframeVector keys = d->createKeyframeVector();
    d->setKeyframe(keys, "pos", 0, QPoint(100, 100));
    d->setKeyframe(keys, "pos", 4, QPoint(-100, 100));
    stack.push(new CmdChangeObject(kRegionType, 1, keys, false));
    stack.push(new CmdChangeFrame(4));
    // Told directly that frame 4 is ready, the window reads the values again.
    measure->slotFrameReadyStopInKernel(4);
    EXPECT_EQ(cell(0, "Avg. lightness"), "");
    // With no image pixels under the region, the lightness cell is empty while the size still
    // shows.
    EXPECT_EQ(cell(0, "Width"), "11 pix");
}
