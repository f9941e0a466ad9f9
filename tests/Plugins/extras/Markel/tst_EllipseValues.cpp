/*
 * Checks the ellipse tool's measured values against the kernel objects made through the fixture's
 * createObject, where shape 0 is an ellipse and shape 1 a rectangle. Each value is read twice,
 * once from the canvas item through getValue and once from the kernel object through getValues,
 * and both paths must give the same number and unit. The tests also cover the units under a
 * current calibration, the angle's rounding and sign, key-framed values, and objects made or
 * refitted from contours, including the cases the tool refuses.
 */
#include "EllipseTestSupport.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace EllipseTest;

namespace {

// Adds only a calibration helper to the shared ellipse fixture.
class Values : public EllipseFixture
{
protected:
    // Makes a calibration of aScale aUnit over the image's whole width current.
    void calibrate(double aScale, const QString& aUnit)
    {
        // The calibration is created first and then made current; a current calibration that does
        // not exist yet would have nothing to select. With aScale 64 over 640 pixels, 10 pixels
        // make one unit.
        CmdCreateCalibration("cal", VnCalibData(aScale, aUnit, 640)).redo();
        // The name must match the one created on the line above.
        CmdCurrentCalibration("cal").redo();
    }
};

} // namespace

// Ellipse: semi-axes 50 and 25 give area 1250π and, by π·sqrt(2(a²+b²)) = π·sqrt(2·3125), the
// perimeter π·sqrt(6250). Rectangle: 100 x 50 gives perimeter 300 and area 5000.
TEST_F(Values, MeasurementsInPixelsAndInTheCalibration)
{
    // 640 pixels are 64 µm: 10 pixels per µm.
    const struct
    {
        const char* what;
        double scale;
        QString unit;
        // Pixels per unit. The "too small" row keeps 1.0, so its values are expected as the pixel
        // numbers while the unit still reads "mm".
        double k;
    } calibrations[] = {{"none", 0.0, "pix", 1.0}, {"64 µm", 64.0, "µm", 10.0}, {"too small", 0.001, "mm", 1.0}};
    const struct
    {
        const char* name;
        int shape;
        double pixels;
        // A length divides by k, an area by k² and the angle not at all; for example an ellipse
        // area of 1250π pix² is 12.5π µm² at k = 10.
        int power; // of k
        const char* suffix;
    } table[] = {
        {"Width", 0, 100.0, 1, ""},
        {"Height", 0, 50.0, 1, ""},
        {"Length/Perim.", 0, M_PI * std::sqrt(6250.0), 1, ""},
        {"Area", 0, 1250.0 * M_PI, 2, "²"},
        {"Angle", 0, 0.0, 0, "°"},
        {"Width", 1, 100.0, 1, ""},
        {"Height", 1, 50.0, 1, ""},
        {"Length/Perim.", 1, 300.0, 1, ""},
        {"Area", 1, 5000.0, 2, "²"},
        {"Angle", 1, 0.0, 0, "°"},
    };
    for (const auto& cal : calibrations) {
        // Each calibration starts from an empty workbench, so no calibration or object carries
        // over into the next pass.
        w.reset();
        if (cal.scale > 0.0)
            calibrate(cal.scale, cal.unit);
        // Index 1 is the ellipse and index 2 the rectangle, which is how index = shape + 1 finds
        // them below.
        createObject(1, QPoint(200, 200), QPoint(50, 0), 50.0, 0);
        createObject(2, QPoint(200, 400), QPoint(50, 0), 50.0, 1);
        for (const auto& row : table) {
            SCOPED_TRACE(QString("%1 %2 shape %3").arg(cal.what, row.name).arg(row.shape).toStdString());
            const int index = row.shape + 1;
            const double expected = row.pixels / std::pow(cal.k, row.power);
            // The angle's unit is "°" alone; every other unit is the calibration's unit plus the
            // suffix, for example "µm²".
            const QString unit = row.power == 0 ? QString(row.suffix) : cal.unit + row.suffix;
            // Preset so the test sees getValue overwrite it.
            QString itemUnit = "x";
            const QVariant fromItem = tool.getValue(row.name, tool.item(index), itemUnit);
            EXPECT_EQ(fromItem.typeId(), QMetaType::Double);
            EXPECT_NEAR(fromItem.toDouble(), expected, 1e-9);
            EXPECT_EQ(itemUnit, unit);
            QStringList units;
            // The kernel path returns one value and one unit for each requested name, in the same
            // order.
            const QList<QVariant> fromKernel = tool.getValues({row.name}, object(index), units);
            ASSERT_EQ(fromKernel.size(), 1);
            EXPECT_NEAR(fromKernel.first().toDouble(), expected, 1e-9);
            EXPECT_EQ(units, QStringList{unit});
        }
    }
}

// Expected angles are atan2(ep.y, ep.x) in degrees rounded to one decimal, with y growing
// downwards: (40, 7) gives 9.93°, stored as 9.9, and (30, 30) gives +45.
TEST_F(Values, AngleHasOneDecimalAndYPointsDown)
{
    const struct
    {
        QPoint ep;
        double angle;
    } cases[] = {{{50, 0}, 0.0},  {{30, 30}, 45.0}, {{30, -30}, -45.0},
                 {{0, 50}, 90.0}, {{40, 7}, 9.9},   {{40, -7}, -9.9}}; // the same slope either way
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(text(c.ep).toStdString());
        // Each case adds a new object at the next index, so no earlier object is changed.
        createObject(++index, QPoint(300, 300), c.ep, 20.0);
        QString unit;
        // EXPECT_DOUBLE_EQ only passes if the rounding to one decimal is exact, for both the item
        // path and the kernel path.
        EXPECT_DOUBLE_EQ(tool.getValue("Angle", tool.item(index), unit).toDouble(), c.angle);
        QStringList units;
        EXPECT_DOUBLE_EQ(tool.getValues({"Angle"}, object(index), units).first().toDouble(), c.angle);
    }
}

TEST_F(Values, UnknownNamesAndObjectsGetEachOperationsOwnAnswer)
{
    createObject(1, QPoint(200, 200), QPoint(50, 0), 50.0);
    QString unit = "x";
    // A name the tool does not measure gives an invalid QVariant and clears the unit.
    EXPECT_FALSE(tool.getValue("Count", tool.item(1), unit).isValid());
    EXPECT_EQ(unit, "");
    // An item of another type on the same canvas.
    ViewTest::RectObject foreign(ViewTest::kTypeA, &w.pointer, &w.canvas, &view, QRect(0, 0, 5, 5));
    unit = "x";
    EXPECT_FALSE(tool.getValue("Width", &foreign, unit).isValid());
    EXPECT_EQ(unit, "");
    EXPECT_FALSE(tool.getValue("Width", nullptr, unit).isValid());

    QStringList units = {"old"};
    // The output list is replaced, not appended to: the "old" entry is gone afterwards.
    QList<QVariant> values = tool.getValues({"Width", "Count"}, object(1), units);
    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0].toDouble(), 100.0);
    // A value the object does not have is no value, not a zero that a column's average would count.
    EXPECT_FALSE(values[1].isValid());
    EXPECT_EQ(units, (QStringList{"pix", ""}));
    // An empty name list and a single empty name both give exactly one invalid value with an empty
    // unit.
    for (const QStringList& names : {QStringList(), QStringList{""}}) {
        values = tool.getValues(names, object(1), units);
        ASSERT_EQ(values.size(), 1);
        EXPECT_FALSE(values.first().isValid());
        EXPECT_EQ(units, QStringList{""});
    }
    // By index: the kernel object of the tool's type.
    EXPECT_EQ(tool.getValues({"Height"}, 1, units).first().toDouble(), 50.0);
    // An unknown index gives an empty list, whereas an unknown name gives an invalid entry in its
    // slot.
    EXPECT_TRUE(tool.getValues({"Height"}, 9, units).isEmpty());

    // One key frame at frame 0 is enough to make object 1 animated.
    animate(1, {{0, QPoint(0, 0)}});
    unit = "x";
    // getAnimation returns nothing for an unknown name, an unknown index or an object without key
    // frames, and it clears the unit.
    EXPECT_TRUE(tool.getAnimation("Count", 1, unit).isEmpty());
    EXPECT_EQ(unit, "");
    EXPECT_TRUE(tool.getAnimation("Width", 9, unit).isEmpty());
    createObject(2, QPoint(200, 200), QPoint(50, 0), 50.0);
    EXPECT_TRUE(tool.getAnimation("Width", 2, unit).isEmpty()) << "no key-framed frame";

    EXPECT_EQ(tool.getAnimatedValueNames(),
              (QStringList{"Width", "Height", "Length/Perim.", "Area", "Angle", "Position", "Way dist."}));
    EXPECT_EQ(tool.getObjectTypeNames(), (QStringList{"Rectangle", "Ellipse"}));
    EXPECT_EQ(tool.getObjectName(tool.item(1)), "Ellipse");
    EXPECT_EQ(tool.getObjectName(&foreign), "");
    EXPECT_EQ(tool.getObjectName(9), "");
    EXPECT_EQ(tool.getScObjectFlags(tool.item(1)), 988);
}

// Key positions (0,0), (30,40) and (30,0) at frames 0, 10 and 20. Position is the straight
// distance from the first key: 0, 5 (3-4-5) x 10 = 50, then 30. Way dist. sums the steps: 0, 50,
// 50 + 40 = 90. At 10 pixels per µm these become 0, 5, 3 and 0, 5, 9, and the 100 x 50 rectangle's
// area is 5000 / 100 = 50 µm².
TEST_F(Values, AnimationGivesPositionAndWayAlongTheKeyFrames)
{
    createObject(1, QPoint(0, 0), QPoint(50, 0), 50.0, 1);
    animate(1, {{0, QPoint(0, 0)}, {10, QPoint(30, 40)}, {20, QPoint(30, 0)}});
    const struct
    {
        const char* name;
        double scale;
        QList<double> values;
        QString unit;
    } cases[] = {
        {"Position", 0.0, {0, 50, 30}, "pix"},  {"Way dist.", 0.0, {0, 50, 90}, "pix"},
        {"Position", 64.0, {0, 5, 3}, "µm"},    {"Way dist.", 64.0, {0, 5, 9}, "µm"},
        {"Width", 0.0, {100, 100, 100}, "pix"}, {"Area", 64.0, {50, 50, 50}, "µm²"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.name).arg(c.scale).toStdString());
        // The calibration is cleared first, so a pixel case that follows a calibrated case does
        // not inherit that case's calibration.
        CmdCurrentCalibration("").redo();
        if (c.scale > 0.0) {
            CmdCreateCalibration("cal", VnCalibData(c.scale, "µm", 640)).redo();
            CmdCurrentCalibration("cal").redo();
        }
        QString unit;
        const QList<VnParamKeyframe> animation = tool.getAnimation(c.name, 1, unit);
        ASSERT_EQ(animation.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(animation[i].getFrame(), 10 * i);
            EXPECT_NEAR(animation[i].getValue().toDouble(), c.values[i], 1e-9);
        }
        EXPECT_EQ(unit, c.unit);
    }
}

// Object 1 is a rectangle and object 2 an ellipse; the region of interest starts at (20, 10), and
// that offset is added to the fitted positions.
TEST_F(Values, KeyFramesFromAContourFitTheObjectsShape)
{
    createObject(1, QPoint(100, 100), QPoint(20, 0), 30.0, 1);
    createObject(2, QPoint(300, 300), QPoint(20, 0), 30.0, 0);
    kd()->getImage()->setQRoi(QRect(20, 10, 400, 300));
    // A box of 21 x 11 pixels whose corner is at (100, 50).
    const VnSCSequence box = contour(QPoint(100, 50), QPolygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
    VnParamKeyframeVector values = tool.createKeyframesFromContour(tool.item(1), box, 7);
    // The box spans x 100–120 and y 50–60, so its centre (110, 55) plus the region origin (20, 10)
    // gives (130, 65). The half-width of 21 pixels rounds to 11, and the height is 11.
    EXPECT_EQ(descr()->getValue(values, "pos"), QPoint(130, 65));
    EXPECT_EQ(descr()->getValue(values, "ep"), QPoint(11, 0));
    EXPECT_EQ(descr()->getValue(values, "h"), 11.0);
    EXPECT_FALSE(descr()->getValue(values, "sh").isValid()) << "only the geometry";
    EXPECT_EQ(values[3].getFrame(), 7);

    // An ellipse 50 x 20 along the x axis is widened by a fifth.
    const VnSCSequence oval = ellipseContour(QPoint(200, 100), QPoint(40, 30), 50, 20);
    QPoint centre;
    QSize axes;
    // Preset away from 0 so the test sees calculateEllipse overwrite it.
    double angle = 1.0;
    ASSERT_TRUE(oval.calculateEllipse(centre, axes, angle));
    ASSERT_EQ(axes, QSize(50, 20));
    ASSERT_EQ(centre, QPoint(40, 30));
    ASSERT_NEAR(angle, 0.0, 0.5);
    values = tool.createKeyframesFromContour(tool.item(2), oval, 3);
    // (200, 100) + (40, 30) + (20, 10) = (260, 140). The 50-pixel axis widened by a fifth is 60,
    // which gives ep 30, and the 20-pixel axis gives 24.
    EXPECT_EQ(descr()->getValue(values, "pos"), QPoint(260, 140));
    EXPECT_EQ(descr()->getValue(values, "ep"), QPoint(30, 0));
    EXPECT_EQ(descr()->getValue(values, "h"), 24.0);

    // Not one of the tool's objects: the vector stays empty.
    ViewTest::RectObject foreign(ViewTest::kTypeA, &w.pointer, &w.canvas, &view, QRect(0, 0, 5, 5));
    values = tool.createKeyframesFromContour(&foreign, box, 7);
    // The vector keeps the descriptor's 7 entries, but none of them is set.
    EXPECT_EQ(values.getSize(), 7u);
    EXPECT_FALSE(descr()->getValue(values, "pos").isValid());
}

TEST_F(Values, ObjectsFromContoursNeedAnAxisOfTenPixels)
{
    // This static name becomes the new object's "dispv". It is set again after each reset below.
    VnScManipulator::theLastUsedValueName = "Width";
    const struct
    {
        const char* what;
        QString typeName;
        VnSCSequence contour;
        // Each accepted ellipse axis is widened by a fifth and must reach ten pixels: 9 x 1.2 =
        // 10.8 is kept, 7 x 1.2 = 8.4 is refused. The heights follow the same factor: 6 gives 7
        // and 20 gives 24.
        int fitted; // main axis of the fitted ellipse; 0 for the rectangle
        int index;
        QPoint start, end, pos, ep;
        double h;
        int shape;
    } cases[] = {
        // clang-format off
        {"rectangle", "Rectangle", contour(QPoint(100, 50), QPolygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}})), 0,
         1, {100, 55}, {121, 55}, {110, 55}, {11, 0}, 11, 1},
        {"ellipse", "Ellipse", ellipseContour(QPoint(200, 100), QPoint(40, 30), 50, 20), 50,
         1, {210, 130}, {270, 130}, {240, 130}, {30, 0}, 24, 0},
        {"any other name: an ellipse", "Circle", ellipseContour(QPoint(200, 100), QPoint(40, 30), 50, 20), 50,
         1, {210, 130}, {270, 130}, {240, 130}, {30, 0}, 24, 0},
        {"fitted 9, widened to 11", "Ellipse", ellipseContour(QPoint(50, 50), QPoint(10, 10), 9, 6), 9,
         1, {55, 60}, {65, 60}, {60, 60}, {5, 0}, 7, 0},
        {"fitted 7, widened to 8: refused", "Ellipse", ellipseContour(QPoint(50, 50), QPoint(10, 10), 7, 5), 7,
         -1, {}, {}, {}, {}, 0, 0},
        {"an empty contour", "Rectangle", VnSCSequence(), 0,
         -1, {}, {}, {}, {}, 0, 0},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.reset();
        VnScManipulator::theLastUsedValueName = "Width";
        if (c.fitted > 0) {
            QPoint centre;
            QSize axes;
            double angle = 1.0;
            ASSERT_TRUE(c.contour.calculateEllipse(centre, axes, angle));
            ASSERT_EQ(axes.width(), c.fitted);
            ASSERT_NEAR(angle, 0.0, 0.5);
        }
        // The result is the new object's index, or -1 when nothing is made; a type name other than
        // "Rectangle" is fitted as an ellipse.
        EXPECT_EQ(tool.createObjectFromContour(c.contour, c.typeName), c.index);
        if (c.index < 0) {
            EXPECT_TRUE(tool.items().isEmpty());
            // A refused contour must leave no item and no undo step.
            EXPECT_EQ(stack.count(), 0);
            continue;
        }
        VnScElipse* item = tool.item(c.index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(text(item->getAxisStart()), text(c.start));
        EXPECT_EQ(text(item->getAxisEnd()), text(c.end));
        EXPECT_EQ(item->getShape(), c.shape);
        EXPECT_TRUE(item->isVisible());
        EXPECT_EQ(view.getCurrentTrack(), item);
        // An accepted contour makes exactly one undo step, named "Create object".
        ASSERT_EQ(stack.count(), 1);
        EXPECT_EQ(stack.text(0), "Create object");
        EXPECT_EQ(value(c.index, "pos"), c.pos);
        EXPECT_EQ(value(c.index, "ep"), c.ep);
        EXPECT_EQ(value(c.index, "h"), c.h);
        EXPECT_EQ(value(c.index, "sh"), c.shape);
        EXPECT_EQ(value(c.index, "col"), w.gridColor);
        EXPECT_EQ(value(c.index, "dispv"), "Width");
        EXPECT_FALSE(item->getDisplayValue().isEmpty());
    }
}

// Object 1 is a plain rectangle, object 2 an animated ellipse, and object 3 has shape 5, which is
// neither kind. The shown frame is 12.
TEST_F(Values, RefittingChangesDefaultsOrKeyFramesAtTheShownFrame)
{
    createObject(1, QPoint(100, 100), QPoint(20, 0), 30.0, 1);
    createObject(2, QPoint(300, 300), QPoint(20, 0), 30.0, 0);
    animate(2, {{0, QPoint(300, 300)}});
    createObject(3, QPoint(400, 300), QPoint(20, 0), 30.0, 5);
    CmdChangeFrame(12).redo();
    const int before = stack.count();
    const VnSCSequence box = contour(QPoint(100, 50), QPolygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
    const VnSCSequence oval = ellipseContour(QPoint(200, 100), QPoint(40, 30), 50, 20);

    // Object 1 has no animation, so the refit changes its defaults; its "pos" still has a single
    // entry.
    tool.modifyObjectFromContour(box, 1);
    EXPECT_EQ(value(1, "pos"), QPoint(110, 55));
    EXPECT_EQ(value(1, "h"), 11.0);
    EXPECT_EQ(descr()->getAnimation(object(1), "pos").size(), 1) << "the defaults changed";
    EXPECT_EQ(text(tool.item(1)->getAxisStart()), text(QPoint(100, 55)));

    // Object 2 is animated, so the refit adds a key frame at the shown frame 12 and keeps the
    // earlier key at (300, 300).
    tool.modifyObjectFromContour(oval, 2);
    const QList<VnParamKeyframe>& keys = descr()->getAnimation(object(2), "pos");
    ASSERT_EQ(keys.size(), 3);
    EXPECT_EQ(keys.last().getFrame(), 12);
    EXPECT_EQ(keys.last().getValue().toPoint(), QPoint(240, 130));
    EXPECT_EQ(keys.first().getValue().toPoint(), QPoint(300, 300));
    // One "Change object" step for each of the two refits.
    ASSERT_EQ(stack.count(), before + 2);
    EXPECT_EQ(stack.text(before), "Change object");

    // Nothing for an unknown index, a shape of neither kind, or a contour too small for a shape.
    tool.modifyObjectFromContour(box, 9);
    tool.modifyObjectFromContour(box, 3);
    // 7 x 1.2 = 8.4 is below ten pixels, so object 2 keeps the axis from the oval refit.
    tool.modifyObjectFromContour(ellipseContour(QPoint(50, 50), QPoint(10, 10), 7, 5), 2);
    EXPECT_EQ(stack.count(), before + 2);
    EXPECT_EQ(value(3, "pos"), QPoint(400, 300));
    EXPECT_EQ(text(tool.item(2)->getAxisStart()), text(QPoint(210, 130)));
}
