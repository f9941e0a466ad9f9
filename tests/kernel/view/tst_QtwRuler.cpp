/*
 * Tests QtwRuler through the Layout value that currentLayout and the static layout compute. A
 * layout holds marks (kind, position, and a from/to span across the ruler), labels (kind, text,
 * position) and the rotation and translation of the end label. positionsOf and labelsOf filter a
 * layout by mark kind. The tests pin the default horizontal layout, labels on widened tiny marks,
 * the vertical variant and the setters' clamping. They also check, through the PaintRecorder event
 * filter, that moving the pointer repaints only the old and new pointer strips.
 */
#include "QtwRuler.h"

#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Mark = QtwRuler::Mark;
using Label = QtwRuler::Label;

// Keeps the layout's order and any duplicates, so the comparisons below also check the order of
// the marks.
QList<int> positionsOf(const QtwRuler::Layout& aLayout, QtwRuler::MarkKind aKind)
{
    QList<int> positions;
    for (const Mark& mark : aLayout.theMarks) {
        if (mark.theKind == aKind)
            positions << mark.thePos;
    }
    return positions;
}

QList<Label> labelsOf(const QtwRuler::Layout& aLayout, QtwRuler::MarkKind aKind)
{
    QList<Label> labels;
    for (const Label& label : aLayout.theLabels) {
        if (label.theKind == aKind)
            labels << label;
    }
    return labels;
}

// Records the region of every paint event of a widget.
class PaintRecorder : public QObject
{
public:
    // Returns false so the ruler still gets and paints each event; the filter only records its
    // region.
    bool eventFilter(QObject*, QEvent* anEvent) override
    {
        if (anEvent->type() == QEvent::Paint)
            theRegions << static_cast<QPaintEvent*>(anEvent)->region();
        return false;
    }
    QList<QRegion> theRegions;
};

} // namespace

TEST(QtwRuler, DefaultHorizontalRulerLaysOutItsMarks)
{
    QtwRuler ruler;
    ruler.resize(300, 20);
    EXPECT_EQ(ruler.height(), 20);
    EXPECT_EQ(ruler.frameStyle(), 35);

    QtwRuler::Layout layout = ruler.currentLayout();
    EXPECT_EQ(layout.theStart, 20);
    EXPECT_EQ(layout.theEnd, 80);
    EXPECT_EQ(positionsOf(layout, QtwRuler::TinyMark), QList<int>{});
    EXPECT_EQ(positionsOf(layout, QtwRuler::LittleMark), (QList<int>{20, 70}));
    EXPECT_EQ(positionsOf(layout, QtwRuler::MediumMark), QList<int>{20});
    EXPECT_EQ(positionsOf(layout, QtwRuler::BigMark), QList<int>{20});
    EXPECT_EQ(positionsOf(layout, QtwRuler::EndMark), (QList<int>{20, 80}));
    EXPECT_EQ(positionsOf(layout, QtwRuler::PointerMark), QList<int>{0});
    EXPECT_TRUE(labelsOf(layout, QtwRuler::LittleMark).isEmpty());
    const QList<Label> expected{{QtwRuler::MediumMark, "0", QPoint(22, 12)}, {QtwRuler::BigMark, "0", QPoint(22, 12)}};
    EXPECT_EQ(layout.theLabels, expected);
    for (const Mark& mark : layout.theMarks) {
        SCOPED_TRACE(mark.theKind);
        // The table is indexed by the MarkKind value, so it takes the six kinds to be numbered 0
        // to 5 in this order; whatever the kind, every mark reaches down to 17.
        const int from = QList<int>{16, 14, 10, 7, 3, 3}[mark.theKind];
        EXPECT_EQ(mark.theFrom, from);
        EXPECT_EQ(mark.theTo, 17);
    }
    EXPECT_EQ(layout.theEndLabelTranslation, QPoint(20, 0));

    ruler.setShowTinyMarks(true);
    layout = ruler.currentLayout();
    // Tiny marks come every 10 pixels from the start at 20, with none at the end at 80, and they
    // carry no labels at this spacing.
    EXPECT_EQ(positionsOf(layout, QtwRuler::TinyMark), (QList<int>{20, 30, 40, 50, 60, 70}));
    EXPECT_TRUE(labelsOf(layout, QtwRuler::TinyMark).isEmpty());
}

TEST(QtwRuler, WideTinyMarksCarryScaledLabels)
{
    QtwRuler ruler;
    ruler.resize(300, 20);
    // With 40 pixels per mark, the tiny marks at 20, 60 and 100 are wide enough to carry labels,
    // each drawn 2 pixels right of its mark, as (22, 12) shows against the mark at 20. Scale 2 and
    // one decimal make the texts step by 0.5.
    ruler.setMaxValue(150);
    ruler.setPixelPerMark(40.0);
    ruler.setScale(2.0);
    ruler.setLabelDecimals(1);
    ruler.setShowTinyMarks(true);
    const QtwRuler::Layout layout = ruler.currentLayout();
    ASSERT_EQ(layout.theStart, 20);
    ASSERT_EQ(layout.theEnd, 130);
    const QList<Label> expected{{QtwRuler::TinyMark, "0.0", QPoint(22, 12)},
                                {QtwRuler::TinyMark, "0.5", QPoint(62, 12)},
                                {QtwRuler::TinyMark, "1.0", QPoint(102, 12)}};
    EXPECT_EQ(labelsOf(layout, QtwRuler::TinyMark), expected);
}

TEST(QtwRuler, VerticalRulerRunsDownAndTurnsItsLabels)
{
    QtwRuler ruler;
    ruler.setDir(Qt::Vertical);
    ruler.setEndLabel("mm");
    ruler.resize(20, 300);
    EXPECT_EQ(ruler.width(), 20);
    EXPECT_GT(ruler.endLabelWidth(), 0);
    const QtwRuler::Layout layout = ruler.currentLayout();
    EXPECT_EQ(layout.theEnd, 80);
    EXPECT_EQ(positionsOf(layout, QtwRuler::BigMark), QList<int>{20});
    // Vertically the label sits at y -2 instead of 12 and is drawn turned by -90 degrees. The end
    // label is moved left by 8, the ruler's 20 and its own width.
    EXPECT_EQ(labelsOf(layout, QtwRuler::BigMark).value(0).thePos, QPoint(22, -2));
    EXPECT_EQ(layout.theEndLabelRotation, -90.0);
    EXPECT_EQ(layout.theEndLabelTranslation, QPoint(-8 - 20 - ruler.endLabelWidth(), 0));
}

TEST(QtwRuler, SettersKeepTheirValuesSound)
{
    QtwRuler ruler;
    // Each round sets 5 first, so the check shows that a scale of zero or below becomes 1.0 rather
    // than keeping the previous value.
    for (double scale : {0.0, -3.0}) {
        SCOPED_TRACE(scale);
        ruler.setScale(5.0);
        ruler.setScale(scale);
        EXPECT_EQ(ruler.scale(), 1.0);
    }
    // The default maximum is 100, so 500 is clamped to it.
    ruler.setValue(500);
    EXPECT_EQ(ruler.value(), 100);
    ruler.setMinValue(-40);
    EXPECT_EQ(ruler.maxValue(), 100);
    // A maximum below the minimum pulls the minimum down to it, and the value follows into the new
    // range.
    ruler.setMaxValue(-60);
    EXPECT_EQ(ruler.minValue(), -60);
    EXPECT_EQ(ruler.value(), -60);

    // A spacing that is not positive leaves those marks out instead of looping for ever.
    QtwRuler::LayoutInput input;
    input.theShowTinyMarks = true;
    // 1e-12 is positive but so small that stepping by it would never get anywhere; it must be
    // dropped like 0 and -10, while the two end marks stay.
    for (double ppm : {0.0, -10.0, 1e-12}) {
        SCOPED_TRACE(ppm);
        input.thePixelPerMark = ppm;
        const QtwRuler::Layout layout = QtwRuler::layout(input);
        EXPECT_EQ(positionsOf(layout, QtwRuler::TinyMark), QList<int>{});
        EXPECT_EQ(positionsOf(layout, QtwRuler::EndMark).size(), 2);
    }
}

TEST(QtwRuler, MovingThePointerRepaintsOnlyTheTwoStrips)
{
    QtwRuler ruler;
    ruler.resize(300, 20);
    ruler.setMaxValue(400);
    ruler.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ruler));
    // Lets the window's first paints happen before the pointer is set and the recorder goes in.
    QCoreApplication::processEvents();
    ruler.slotNewValue(50);
    PaintRecorder recorder;
    ruler.installEventFilter(&recorder);

    // Setting the value the pointer already has must not repaint.
    ruler.slotNewValue(50);
    EXPECT_TRUE(recorder.theRegions.isEmpty());

    ruler.slotNewValue(120);
    ASSERT_EQ(recorder.theRegions.size(), 1);
    // Each strip is 11 pixels wide, from 5 left to 5 right of the pointer at 50 and at 120, and
    // spans the full height of 20; both come in one paint event.
    EXPECT_EQ(recorder.theRegions[0], QRegion(45, 0, 11, 20) + QRegion(115, 0, 11, 20));
    EXPECT_EQ(ruler.value(), 120);
}
