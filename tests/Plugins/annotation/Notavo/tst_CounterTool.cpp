// The counter tool through the view and the kernel: clicks that add, remove and renumber marks,
// whole counters hidden, shown and removed in one undo step, counts and shares, colours, the
// camera's resolution, marks from contours, and marks rebuilt by undo and redo.
#include "NotavoExtraTools.h"
#include "VnAppError.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnPhotoEditor.h"
#include "VnSCSequence.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScArrow.h"
#include "VnScManipCounter.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace NotavoTest;

namespace {

// The kernel's object type for counters, used to read stored values and objects.
constexpr int kCounterType = VnScManipCounter::CounterObjectType;

// Fixture for the counter tool: it starts with the counter tool as the view's manipulator. Clicks
// go through the viewport, and the results are read both from the tool's marks and from the
// kernel's stored values.
class CounterTool : public NotavoFixture
{
protected:
    void SetUp() override
    {
        NotavoFixture::SetUp();
        counter().getToolButton()->click();
        ASSERT_EQ(view.getManipulator(), &counter());
    }
    void TearDown() override
    {
        // The undo stack is cleared before the counter forgets its marks and is cleared itself, so
        // the next test starts with no counters and no history.
        stack.clear();
        counter().forget();
        clearExtraTool(counter());
        NotavoFixture::TearDown();
    }
    TestCounterTool& counter() { return extraTool<TestCounterTool>(); }
    void click(const QPoint& aPoint) { QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, aPoint); }
    // Every counter as "index: texts of its marks", counters in order.
    QString marks() const
    {
        QStringList counters;
        const auto& all = extraTool<TestCounterTool>().getMarks();
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            QStringList texts;
            for (const VnScArrow* mark : it.value())
                texts << mark->getText() + (mark->isVisible() ? "" : " hidden");
            counters << QString("%1: %2").arg(it.key()).arg(texts.join(", "));
        }
        return counters.join("; ");
    }
    VnScArrow* mark(int aCounter, int aNumber) const
    {
        // Marks are numbered from 1. A missing counter or number gives nullptr through QMap::value
        // and QList::value rather than failing.
        return extraTool<TestCounterTool>().getMarks().value(aCounter).value(aNumber - 1);
    }
    QPolygon stored(int anIndex) const
    {
        return KernelFixtures::currentValue(kCounterType, anIndex, "pos").value<QPolygon>();
    }
    // A stored counter anIndex whose marks point at aTips, labels 20 right and up.
    void createCounter(int anIndex, const QList<QPoint>& aTips)
    {
        const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(kCounterType);
        QPolygon points;
        for (const QPoint& tip : aTips)
            points << tip + QPoint(20, -20) << tip;
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", QColor(Qt::red));
        d->setValue(v, "dispv", QString());
        d->setValue(v, "pos", QVariant::fromValue(points));
        d->setValue(v, "nm", QString::number(anIndex));
        d->setValue(v, "fnt", QFont("Sans", 10));
        // Pushing the creation command makes the counter one undo step, like a drawn one.
        stack.push(new CmdCreateObject(kCounterType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
    }
    // The result is the value and its unit joined by a space, "invalid " for an invalid value with
    // an empty unit, and "wrong sizes" unless exactly one value and one unit come back.
    QString measured(int anIndex, const QString& aName)
    {
        QStringList units;
        const QList<QVariant> values =
            counter().getValues(QStringList{aName}, kd()->getObject(kCounterType, anIndex), units);
        if (values.size() != 1 || units.size() != 1)
            return "wrong sizes";
        return (values.first().isValid() ? values.first().toString() : QStringLiteral("invalid")) + " " + units.first();
    }
};

} // namespace

TEST_F(CounterTool, ClicksAddMarksToTheCurrentCounterOrStartANewOne)
{
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    EXPECT_EQ(marks(), "1: 1 #1, 1 #2");
    // The label anchor sits 20 right of and 20 above the tip, as (120, 80) for (100, 100).
    EXPECT_EQ(stored(1), QPolygon({QPoint(120, 80), QPoint(100, 100), QPoint(220, 80), QPoint(200, 100)}))
        << "per mark its label's anchor, then its tip";
    EXPECT_EQ(view.getCurrentTrack(), mark(1, 2));

    // With no current object, the next click starts counter 2 instead of extending counter 1.
    view.setCurrentTrack(nullptr, false);
    click(QPoint(300, 100));
    EXPECT_EQ(marks(), "1: 1 #1, 1 #2; 2: 2 #1");
    EXPECT_EQ(stack.count(), 3) << "a creation, a change, a creation";
}

TEST_F(CounterTool, AClickOnAMarkOfTheCurrentCounterRemovesItAndRenumbers)
{
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    click(QPoint(300, 100));
    // A click on a mark of the current counter removes it and renumbers the rest.
    click(QPoint(200, 100)); // the tip of 1 #2
    EXPECT_EQ(marks(), "1: 1 #1, 1 #2");
    // Two marks are left, at two points each.
    EXPECT_EQ(stored(1).size(), 4);
    EXPECT_EQ(mark(1, 2)->getTip(), QPoint(300, 100)) << "the third mark became the second";

    // A click on a mark of another counter adds to the current one.
    view.setCurrentTrack(nullptr, false);
    // This click starts counter 2 and makes it current, so the next click on counter 1's mark adds
    // to counter 2.
    click(QPoint(400, 200));
    click(QPoint(100, 100));
    EXPECT_EQ(marks(), "1: 1 #1, 1 #2; 2: 2 #1, 2 #2");
}

TEST_F(CounterTool, TheLastMarkTakesItsCounterAlongAndUndoBringsItBack)
{
    click(QPoint(100, 100));
    // Removing the only mark deletes the counter's kernel object too, and one undo restores both.
    click(QPoint(100, 100));
    EXPECT_EQ(marks(), "");
    EXPECT_EQ(kd()->getObject(kCounterType, 1), nullptr);
    stack.undo();
    EXPECT_EQ(marks(), "1: 1 #1");
    ASSERT_NE(kd()->getObject(kCounterType, 1), nullptr);
}

TEST_F(CounterTool, WholeCountersAreHiddenShownAndRemovedInOneStepEach)
{
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    const int steps = stack.count();
    // A whole counter is hidden in one undo step, and the current object is cleared.
    counter().actionOnScObject(mark(1, 1), QPoint(), VnScManipCounter::HideCounterAction);
    EXPECT_EQ(marks(), "1: 1 #1 hidden, 1 #2 hidden");
    EXPECT_EQ(view.getCurrentTrack(), nullptr);
    EXPECT_EQ(stack.count(), steps + 1);
    stack.undo();
    EXPECT_EQ(marks(), "1: 1 #1, 1 #2");
    // Hiding and showing again cost one step each.
    counter().actionOnScObject(mark(1, 1), QPoint(), VnScManipCounter::HideCounterAction);
    counter().actionOnScObject(mark(1, 1), QPoint(), VnScManipCounter::ShowCounterAction);
    EXPECT_EQ(marks(), "1: 1 #1, 1 #2");
    EXPECT_EQ(stack.count(), steps + 2);

    // Acting through any one mark removes the whole counter.
    counter().actionOnScObject(mark(1, 2), QPoint(), VnScManipCounter::RemoveCounterAction);
    EXPECT_EQ(marks(), "");
    EXPECT_EQ(stack.count(), steps + 3);
    stack.undo();
    EXPECT_EQ(marks(), "1: 1 #1, 1 #2") << "every mark rebuilt";
    EXPECT_EQ(mark(1, 2)->getTip(), QPoint(200, 100));
}

TEST_F(CounterTool, CountsAndSharesOfAllCountersHiddenOnesToo)
{
    EXPECT_EQ(measured(1, "% Of Total"), "invalid ") << "nothing counted";
    // Ten marks in all, five of them in counter 2, so counter 2's share is 50 %.
    createCounter(1, {{10, 50}, {20, 50}, {30, 50}});
    createCounter(2, {{10, 100}, {20, 100}, {30, 100}, {40, 100}, {50, 100}});
    createCounter(3, {{10, 150}, {20, 150}});
    EXPECT_EQ(measured(2, "Count"), "5 pcs");
    EXPECT_EQ(measured(2, "% Of Total"), "50 %");
    // Hidden marks still count toward the total, so the share stays 50 %.
    counter().actionOnScObject(mark(1, 1), QPoint(), VnScManipCounter::HideCounterAction);
    EXPECT_EQ(measured(2, "% Of Total"), "50 %");
    EXPECT_EQ(measured(2, "Area"), "invalid ");
    QStringList units;
    // Asking for no names returns no values.
    EXPECT_TRUE(counter().getValues(QStringList(), kd()->getObject(kCounterType, 2), units).isEmpty());
    EXPECT_TRUE(counter().allObjectsNeedRecalc());
}

TEST_F(CounterTool, AColourReachesEveryMarkWithoutItsAlpha)
{
    createCounter(4, {{10, 50}, {20, 50}});
    const int steps = stack.count();
    // The colour goes through the second mark, but it is stored for the whole counter and reaches
    // the first mark too.
    counter().setColorScObject(mark(4, 2), QColor(10, 20, 30, 100));
    EXPECT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(KernelFixtures::currentValue(kCounterType, 4, "col").value<QColor>(), QColor(10, 20, 30));
    EXPECT_EQ(mark(4, 1)->getColor().rgb(), QColor(10, 20, 30).rgb());
    stack.undo();
    EXPECT_EQ(mark(4, 1)->getColor(), QColor(Qt::red));
}

TEST_F(CounterTool, ACameraTwiceAsWideDoublesEveryMark)
{
    createCounter(1, {{100, 50}, {30, 60}});
    // Doubling both dimensions doubles every stored point. Tip (100, 50) with label (120, 30)
    // becomes (200, 100) with (240, 60).
    VnSFSignalCenter::getInstance()->emitSignalCurentResChangedByCamera(QSize(800, 600), QSize(1600, 1200));
    EXPECT_EQ(stored(1), QPolygon({QPoint(240, 60), QPoint(200, 100), QPoint(100, 80), QPoint(60, 120)}));
    EXPECT_EQ(mark(1, 2)->getTip(), QPoint(60, 120));
    EXPECT_EQ(mark(1, 2)->getLabelPos(), QPoint(100, 80));
}

TEST_F(CounterTool, ContoursOfAGroupBecomeMarksOfOneCounter)
{
    // Each contour is a 10 x 10 square placed by its origin. All three go into counter 1, and the
    // name passed is not used.
    for (int i = 0; i < 3; ++i) {
        VnSCSequence contour;
        for (const QPoint& p : {QPoint(0, 0), QPoint(10, 0), QPoint(10, 10), QPoint(0, 10)})
            contour.putPoint(contour.getPointNum(), p.x(), p.y());
        contour.setOrigin(QPoint(100 + 50 * i, 200));
        EXPECT_EQ(counter().createObjectFromContour(contour, "ignored"), 1);
    }
    EXPECT_EQ(marks(), "1: 1 #1, 1 #2, 1 #3");
    // For the third contour, origin (200, 200) plus centre (5, 5).
    EXPECT_EQ(mark(1, 3)->getTip(), QPoint(205, 205)) << "the contour's origin plus its centre";
}

TEST_F(CounterTool, UndoAndRedoRebuildEveryMark)
{
    click(QPoint(100, 100));
    click(QPoint(200, 100));
    click(QPoint(300, 100));
    // Each click is one step, so two undos leave one mark and two redos restore three.
    stack.undo();
    EXPECT_EQ(marks(), "1: 1 #1, 1 #2");
    stack.undo();
    EXPECT_EQ(marks(), "1: 1 #1");
    stack.redo();
    stack.redo();
    EXPECT_EQ(marks(), "1: 1 #1, 1 #2, 1 #3");
    EXPECT_EQ(mark(1, 3)->getTip(), QPoint(300, 100));
}

TEST_F(CounterTool, CountersReadFromAFileTakeTheNextFreeIndexesAndKeepTheirNames)
{
    VnPhotoEditor* document = VnPhotoEditor::getInstance();
    // The document saves and loads through this stack; it is detached again after the load.
    document->setUndoStack(&stack);
    createCounter(4, {{10, 50}, {20, 50}});
    createCounter(7, {{10, 100}});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("counters.png");
    ASSERT_TRUE(document->savePhoto(file));

    stack.clear();
    counter().forget();
    // The window is rebuilt, so the load starts from a fresh view.
    w.reset();
    counter().getToolButton()->click();
    // Counter 1 exists before the load, so the loaded counters cannot keep indexes 4 and 7.
    click(QPoint(300, 300));
    ASSERT_EQ(marks(), "1: 1 #1");
    bool handled = false;
    VnAppError error;
    VnSFSignalCenter::getInstance()->emitSignalMediaLoadRequest(file, true, handled, error);
    document->setUndoStack(nullptr);
    ASSERT_TRUE(handled);
    ASSERT_FALSE(error.isError());
    // The loaded counters take indexes 2 and 3, but their marks keep the names 4 and 7.
    EXPECT_EQ(marks(), "1: 1 #1; 2: 4 #1, 4 #2; 3: 7 #1");
    EXPECT_EQ(mark(2, 2)->getTip(), QPoint(20, 50));
}
