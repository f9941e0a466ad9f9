/*
 * Drives QtwThumbWheel with simulated drags, mouse-wheel events and property calls, checking the
 * value it ends at. The Wheel helper shows a wheel on 0..100 whose long side is 100 pixels, and
 * turns offsets along the wheel into pointer positions for either orientation. The table-driven
 * cases vary the transmission ratio, wrap-around, limited drag and wheel reversal. Each case
 * builds a fresh Wheel, so no setting carries over from an earlier case.
 */
#include "QtwThumbWheel.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A wheel 100 pixels long on the range 0..100: at transmission ratio 1 one pixel of drag is one unit.
struct Wheel
{
    explicit Wheel(Qt::Orientation anOrientation = Qt::Horizontal) : wheel(0, 100, 10, 0, anOrientation)
    {
        // The long side lies along the orientation: 100 pixels long and 15 across.
        wheel.resize(anOrientation == Qt::Horizontal ? QSize(100, 15) : QSize(15, 100));
        wheel.show();
    }

    // A left-button drag from the middle through the given offsets along the wheel (pixels, towards
    // higher values), released at the last one.
    void drag(const std::vector<int>& anOffsets)
    {
        // Drags start at the centre, so each offset counts from the value at the press.
        const QPoint start = wheel.rect().center();
        const auto at = [&](int anOffset) {
            // Vertical offsets are subtracted from y, since screen y grows downwards while a
            // positive offset must mean a higher value.
            return wheel.orientation() == Qt::Horizontal ? start + QPoint(anOffset, 0) : start - QPoint(0, anOffset);
        };
        QTest::mousePress(&wheel, Qt::LeftButton, Qt::NoModifier, start);
        for (int offset : anOffsets)
            QTest::mouseMove(&wheel, at(offset));
        // The release lands at the last offset, and back() requires anOffsets to be non-empty.
        QTest::mouseRelease(&wheel, Qt::LeftButton, Qt::NoModifier, at(anOffsets.back()));
    }

    void turnMouseWheel(int aDelta)
    {
        const QPointF pos = wheel.rect().center();
        // A notch is an angle delta of 120; positive means turned away from the user, as Qt
        // defines it.
        QWheelEvent event(pos, wheel.mapToGlobal(pos), QPoint(), QPoint(0, aDelta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers the event at once, so the value is updated when the call returns.
        QApplication::sendEvent(&wheel, &event);
    }

    QtwThumbWheel wheel;
};

struct DragCase
{
    const char* name;
    Qt::Orientation orientation;
    double ratio;
    bool wraps;
    bool limited;
    int start;
    std::vector<int> offsets;
    int expected;
};

TEST(QtwThumbWheel, DragTurnsTheValueByRatioWrapAndLimit)
{
    // Worked numbers on 0..100. Ratio 10 with 25 pixels is 2.5 units, ending at 53, and ratio 0.5
    // with -20 pixels is -40 units. Wrapping spans 101 values, so 90 + 20 = 110 becomes 9 and 5 -
    // 10 becomes 96. With limited drag, +30 from 90 pins the value at 100 and +20 then gives 90.
    // Without it, the pointer must come back to +10 before the value leaves 100.
    const DragCase cases[] = {
        {"ratio 1: a pixel is a unit", Qt::Horizontal, 1.0, false, true, 50, {20}, 70},
        {"backwards", Qt::Horizontal, 1.0, false, true, 50, {-30}, 20},
        {"ratio 10: ten pixels are a unit", Qt::Horizontal, 10.0, false, true, 50, {25}, 53},
        {"ratio 0.5: a pixel is two units", Qt::Horizontal, 0.5, false, true, 50, {-20}, 10},
        {"the value follows the pointer, not the path", Qt::Horizontal, 1.0, false, true, 50, {30, -10, 5}, 55},
        {"vertical: up raises", Qt::Vertical, 1.0, false, true, 50, {20}, 70},
        {"vertical: down lowers", Qt::Vertical, 1.0, false, true, 50, {-15}, 35},
        {"stops at the top", Qt::Horizontal, 1.0, false, true, 90, {30}, 100},
        {"limited: travel past the end is dropped", Qt::Horizontal, 1.0, false, true, 90, {30, 20}, 90},
        {"not limited: the pointer must come back first", Qt::Horizontal, 1.0, false, false, 90, {30, 20}, 100},
        {"not limited: then it follows", Qt::Horizontal, 1.0, false, false, 90, {30, 0}, 90},
        {"limited at the bottom", Qt::Horizontal, 1.0, false, true, 10, {-30, -25}, 5},
        {"wraps past the top", Qt::Horizontal, 1.0, true, true, 90, {20}, 9},
        {"wraps past the bottom", Qt::Horizontal, 1.0, true, false, 5, {-10}, 96},
        {"wraps back again", Qt::Horizontal, 1.0, true, true, 90, {20, 5}, 95},
    };
    for (const DragCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wheel w(c.orientation);
        w.wheel.setTransmissionRatio(c.ratio);
        w.wheel.setWrapsAround(c.wraps);
        w.wheel.setLimitedDrag(c.limited);
        w.wheel.setValue(c.start);
        w.drag(c.offsets);
        EXPECT_EQ(w.wheel.value(), c.expected);
    }
}

struct WheelCase
{
    const char* name;
    bool revert;
    bool wraps;
    int start;
    std::vector<int> deltas;
    int expected;
};

TEST(QtwThumbWheel, MouseWheelNotchesMoveOneStepEachWay)
{
    // Unreverted, each notch away lowers the value by one. Three half notches of 60 make one full
    // step plus a pending half, so 50 ends at 49. Wrapping takes 0 to 100 and 100 to 0.
    const WheelCase cases[] = {
        {"away from the user lowers", false, false, 50, {120}, 49},
        {"towards the user raises", false, false, 50, {-120, -120}, 52},
        {"reverted: away raises", true, false, 50, {120, 120, 120}, 53},
        {"reverted: towards lowers", true, false, 50, {-120}, 49},
        {"half notches add up", false, false, 50, {60, 60, 60}, 49},
        {"stops at the bottom", false, false, 0, {120}, 0},
        {"wraps at the bottom", false, true, 0, {120}, 100},
        {"wraps at the top", true, true, 100, {120}, 0},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Wheel w;
        w.wheel.setMouseWheelRevert(c.revert);
        w.wheel.setWrapsAround(c.wraps);
        w.wheel.setValue(c.start);
        for (int delta : c.deltas)
            w.turnMouseWheel(delta);
        EXPECT_EQ(w.wheel.value(), c.expected);
    }
}

TEST(QtwThumbWheel, ValueChangedOnlyOnARealChange)
{
    Wheel w;
    w.wheel.setValue(100);
    // The spy is attached after setValue(100), so that first change is not counted.
    QSignalSpy spy(&w.wheel, &QtwThumbWheel::valueChanged);

    w.drag({10, 30});       // already at the top
    w.turnMouseWheel(-120); // would raise
    w.wheel.setValue(100);
    EXPECT_EQ(spy.count(), 0);

    // Offsets -5, -5 and -7 give 95, 95 and 93; the repeated 95 adds no second emission.
    w.drag({-5, -5, -7}); // a pointer that stops still emits once per new value
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 95);
    EXPECT_EQ(spy.at(1).at(0).toInt(), 93);
}

TEST(QtwThumbWheel, FormsSetTheRangeByItsOldPropertyNames)
{
    QtwThumbWheel wheel;
    // setProperty returns true only for a declared Q_PROPERTY, so the old names are real
    // properties, not dynamic ones.
    EXPECT_TRUE(wheel.setProperty("minValue", 1));
    EXPECT_TRUE(wheel.setProperty("maxValue", 2000));
    EXPECT_EQ(wheel.minimum(), 1);
    EXPECT_EQ(wheel.maximum(), 2000);
    EXPECT_EQ(wheel.property("maxValue").toInt(), 2000);
    // 5000 is clamped to the new maximum of 2000.
    wheel.setValue(5000);
    EXPECT_EQ(wheel.value(), 2000);
}

TEST(QtwThumbWheel, RatioAndCogCountRefuseNonsense)
{
    Wheel w;
    // Neither zero nor a negative ratio is kept; the ratio reads 1.0 afterwards.
    w.wheel.setTransmissionRatio(0.0);
    w.wheel.setTransmissionRatio(-2.0);
    EXPECT_EQ(w.wheel.transmissionRatio(), 1.0);
    w.wheel.setCogCount(0);
    EXPECT_EQ(w.wheel.cogCount(), 1);
}

TEST(QtwThumbWheel, TheFaceTurnsWithTheValue)
{
    // Twelve cogs make the face visibly turn, and coming back to 10 reproduces the first image
    // pixel for pixel.
    Wheel w;
    w.wheel.setCogCount(12);
    w.wheel.setValue(10);
    const QImage before = w.wheel.grab().toImage();
    w.wheel.setValue(20);
    EXPECT_NE(w.wheel.grab().toImage(), before);
    w.wheel.setValue(10);
    EXPECT_EQ(w.wheel.grab().toImage(), before);
}

} // namespace
