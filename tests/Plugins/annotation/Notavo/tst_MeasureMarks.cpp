// The measurement window with angles, dimensions and counters: their tabs, rows and columns,
// every counter's share refreshed when a mark is added to one of them, and selection between
// marks and rows.
#include "NotavoExtraTools.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace NotavoTest;

namespace {

class MeasureMarks : public MeasureFixture
{
protected:
    void SetUp() override
    {
        // The window finds the tools present when the plug-ins are announced as loaded.
        extraTool<TestAngleTool>();
        extraTool<TestDimTool>();
        extraTool<TestCounterTool>();
        MeasureFixture::SetUp();
    }
    void TearDown() override
    {
        stack.clear();
        extraTool<TestCounterTool>().forget();
        clearExtraTool(extraTool<TestAngleTool>());
        clearExtraTool(extraTool<TestDimTool>());
        clearExtraTool(extraTool<TestCounterTool>());
        MeasureFixture::TearDown();
    }
    // The text of row aRow in the column aColumn.
    QString cell(int aRow, const QString& aColumn) const
    {
        const qsizetype column = columns().indexOf(aColumn);
        return column < 0 ? QStringLiteral("no column") : cells(aRow).value(column);
    }
    void push(int aType, int anIndex, const QList<QPair<const char*, QVariant>>& aValues)
    {
        const VnKernelObjectDataDescr* d = kd()->getDataDescriptor(aType);
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", QColor(Qt::red));
        d->setValue(v, "dispv", QString());
        for (const auto& value : aValues)
            d->setValue(v, value.first, value.second);
        stack.push(new CmdCreateObject(aType, anIndex, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
    }
};

} // namespace

TEST_F(MeasureMarks, ListsAnglesDimensionsAndCountersWithTheirColumnsAndTabs)
{
    QTabWidget* tabs = measure->getMeasureWidget()->theTabType;
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    for (const char* title : {"Angle", "Dimension", "Counter"})
        EXPECT_TRUE(titles.contains(title)) << title;

    push(VnScManipAngle::AngleObjectType, 1,
         {{"pos", QPoint(100, 100)}, {"ep1", QPoint(0, -50)}, {"ep2", QPoint(50, 0)}});
    push(VnScManipDim::DimensionObjectType, 1,
         {{"pos", QPoint(100, 150)},
          {"points",
           QVariant::fromValue(QPolygon({QPoint(100, 50), QPoint(100, 250), QPoint(50, 100), QPoint(150, 100)}))}});
    EXPECT_EQ(rows(), (QStringList{"Angle 1", "Dimension 1"}));
    EXPECT_EQ(cell(0, "Angle"), QString::fromUtf8("90 °"));
    EXPECT_EQ(cell(1, "Height"), "200 pix");
    EXPECT_EQ(cell(1, "Width1"), "100 pix");
    EXPECT_EQ(cell(1, "Avg. Width"), "100 pix");
}

TEST_F(MeasureMarks, AddingAMarkRefreshesEveryCounterRow)
{
    TestCounterTool& counter = extraTool<TestCounterTool>();
    counter.getToolButton()->click();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    view.setCurrentTrack(nullptr, false);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    ASSERT_EQ(rows(), (QStringList{"Counter 1", "Counter 2"}));
    EXPECT_EQ(cell(0, "% Of Total"), "50 %");
    EXPECT_EQ(cell(1, "% Of Total"), "50 %");

    // A third mark, on counter 2: counter 1's share changes although counter 1 did not.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    EXPECT_EQ(cell(1, "Count"), "2 pcs");
    EXPECT_EQ(cell(0, "% Of Total"), "33.33 %");
    EXPECT_EQ(cell(1, "% Of Total"), "66.66 %");
}

TEST_F(MeasureMarks, CounterMarksAndTheirRowsSelectEachOther)
{
    QTabWidget* tabs = measure->getMeasureWidget()->theTabType;
    const auto currentTab = [tabs] { return tabs->tabText(tabs->currentIndex()); };
    const auto selectedRows = [this] {
        QList<int> selected;
        for (const QModelIndex& index : table()->selectionModel()->selectedRows())
            selected << index.row();
        return selected;
    };
    push(VnScManipAngle::AngleObjectType, 1,
         {{"pos", QPoint(100, 300)}, {"ep1", QPoint(0, -50)}, {"ep2", QPoint(50, 0)}});
    TestCounterTool& counter = extraTool<TestCounterTool>();
    counter.getToolButton()->click();

    // Adding marks selects their counter's row and shows the counters' tab.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    ASSERT_EQ(rows(), (QStringList{"Angle 1", "Counter 1"}));
    EXPECT_EQ(selectedRows(), QList<int>{1});
    EXPECT_EQ(currentTab(), "Counter");
    view.setCurrentTrack(nullptr, false);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(400, 100));
    ASSERT_EQ(rows(), (QStringList{"Angle 1", "Counter 1", "Counter 2"}));
    EXPECT_EQ(selectedRows(), QList<int>{2});

    // From the view: any mark selects its counter's row; another object its own.
    view.setCurrentTrack(extraTool<TestAngleTool>().item(1), false);
    EXPECT_EQ(selectedRows(), QList<int>{0});
    EXPECT_EQ(currentTab(), "Angle");
    ASSERT_EQ(counter.getMarks().value(1).size(), 2);
    view.setCurrentTrack(counter.getMarks().value(1).at(1), false);
    EXPECT_EQ(selectedRows(), QList<int>{1});
    EXPECT_EQ(table()->currentRow(), 1);
    EXPECT_EQ(currentTab(), "Counter");

    // From the table: the row's counter becomes the view's current object.
    table()->setCurrentCell(2, 0);
    EXPECT_EQ(counter.getCounterIdx(view.getCurrentTrack()), 2);
    table()->setCurrentCell(0, 0);
    EXPECT_EQ(view.getCurrentTrack(), extraTool<TestAngleTool>().item(1));
}
