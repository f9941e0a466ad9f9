// The measurement window with every measurable tool: angles, dimensions, counters, regions and the
// basic annotation's ellipses and rectangles beside the workbench's distances. Their tabs, rows
// and columns, every counter's share refreshed when a mark is added to one of them, selection
// between marks and rows, and rows that hold only the values their objects have.
#include "RegionTestTools.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScManipElipse.h"

#include <QBuffer>
#include <QMap>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace NotavoTest;

namespace {

// Inherits the ellipse tool's constructors and gives the fixture's register and clear helpers
// access to the inherited object map through items().
class TestEllipseTool : public VnScManipElipse
{
public:
    using VnScManipElipse::VnScManipElipse;
    QMap<int, VnScObject*>& items() { return theScObjects; }
};

class MeasureMarks : public MeasureFixture
{
protected:
    // Each extra tool has to exist before the base SetUp runs, since only the tools present then
    // get a tab. regionTool() is called here only for the tool it creates.
    void SetUp() override
    {
        // The window finds the tools present when the plug-ins are announced as loaded.
        extraTool<TestAngleTool>();
        extraTool<TestDimTool>();
        extraTool<TestCounterTool>();
        regionTool();
        extraTool<TestEllipseTool>();
        MeasureFixture::SetUp();
    }
    // The undo stack is emptied first, so that no command still refers to an object when the tools
    // are cleared afterwards. The counter's forget() runs before its objects are cleared, and the
    // base TearDown comes last.
    void TearDown() override
    {
        stack.clear();
        extraTool<TestCounterTool>().forget();
        clearExtraTool(extraTool<TestAngleTool>());
        clearExtraTool(extraTool<TestDimTool>());
        clearExtraTool(extraTool<TestCounterTool>());
        clearExtraTool(regionTool());
        clearExtraTool(extraTool<TestEllipseTool>());
        MeasureFixture::TearDown();
    }
    // The text of row aRow in the column aColumn.
    QString cell(int aRow, const QString& aColumn) const
    {
        // An unknown column name yields "no column" rather than an empty text. A misspelt column
        // therefore fails the comparison instead of passing as an empty cell. A row shorter than
        // the header also gives an empty text, through value().
        const qsizetype column = columns().indexOf(aColumn);
        return column < 0 ? QStringLiteral("no column") : cells(aRow).value(column);
    }
    // Builds a visible red object of type aType from the type's descriptor, then lets aValues
    // override any of those defaults. The object is created by pushing a CmdCreateObject on the
    // undo stack, so the window learns of it the way it learns of any created object.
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

    // ep1 (0, -50) and ep2 (50, 0) are perpendicular, which gives the 90 ° checked below.
    push(VnScManipAngle::AngleObjectType, 1,
         {{"pos", QPoint(100, 100)}, {"ep1", QPoint(0, -50)}, {"ep2", QPoint(50, 0)}});
    // The first pair of points, (100, 50) to (100, 250), spans 200 and is read as the height. The
    // second pair, (50, 100) to (150, 100), spans 100; with a single width, Width1 and the average
    // are both 100.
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

// Counter 1 gets a mark at x 100, and counter 2 one at x 200; each then holds 1 of the 2 marks, or
// 50 %.
TEST_F(MeasureMarks, AddingAMarkRefreshesEveryCounterRow)
{
    TestCounterTool& counter = extraTool<TestCounterTool>();
    counter.getToolButton()->click();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // Clearing the view's current object makes the next click start counter 2 instead of adding a
    // second mark to counter 1.
    view.setCurrentTrack(nullptr, false);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    ASSERT_EQ(rows(), (QStringList{"Counter 1", "Counter 2"}));
    EXPECT_EQ(cell(0, "% Of Total"), "50 %");
    EXPECT_EQ(cell(1, "% Of Total"), "50 %");

    // A third mark, on counter 2: counter 1's share changes although counter 1 did not.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
    EXPECT_EQ(cell(1, "Count"), "2 pcs");
    // The shares are cut, not rounded: 1 of 3 gives 33.33 and 2 of 3 gives 66.666…, which reads
    // 66.66.
    EXPECT_EQ(cell(0, "% Of Total"), "33.33 %");
    EXPECT_EQ(cell(1, "% Of Total"), "66.66 %");
}

TEST_F(MeasureMarks, CounterMarksAndTheirRowsSelectEachOther)
{
    QTabWidget* tabs = measure->getMeasureWidget()->theTabType;
    // The title of the tab that is shown now.
    const auto currentTab = [tabs] { return tabs->tabText(tabs->currentIndex()); };
    const auto selectedRows = [this] {
        QList<int> selected;
        for (const QModelIndex& index : table()->selectionModel()->selectedRows())
            selected << index.row();
        return selected;
    };
    // The angle sits at y 300, away from the counter clicks at y 100, so those clicks cannot land
    // on it.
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
    // Counter 1 holds the marks from x 100 and x 200. Picking the second mark checks that any
    // mark, not only the first, leads to the counter's row.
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

TEST_F(MeasureMarks, EveryRowHoldsTheValuesItsObjectHasAndNoOthers)
{
    // A coloured image, so that a region's lightness and saturation are no zeros either.
    kd()->getImage()->fillColor(200, 150, 100, true);
    // An offset with both parts non-zero, so that the distance's DX, DY and Angle are all non-zero
    // as well.
    createDistance(1, QPoint(110, 100), QPoint(30, -40));
    push(VnScManipAngle::AngleObjectType, 1,
         {{"pos", QPoint(100, 300)}, {"ep1", QPoint(0, -50)}, {"ep2", QPoint(50, 0)}});
    // A dimension with one pair of points fills only Height; dimension 2 below, with two pairs,
    // also fills Width1 and Avg. Width.
    push(VnScManipDim::DimensionObjectType, 1,
         {{"pos", QPoint(300, 100)}, {"points", QVariant::fromValue(QPolygon({QPoint(300, 50), QPoint(300, 150)}))}});
    push(VnScManipDim::DimensionObjectType, 2,
         {{"pos", QPoint(100, 150)},
          {"points",
           QVariant::fromValue(QPolygon({QPoint(100, 50), QPoint(100, 250), QPoint(50, 100), QPoint(150, 100)}))}});
    // The expected columns below give the region made with true an area and colour averages, and
    // the one made with false only a length.
    createRegion(1, QPoint(400, 300), cornerNodes({{0, 0}, {40, 0}, {40, 30}, {0, 30}}), true);
    createRegion(2, QPoint(400, 100), cornerNodes({{0, 0}, {40, 10}, {80, 0}}), false);
    // The sh value decides the label: 0 gives "Ellipse 1" and 1 gives "Rectangle 2", as listed in
    // the expected table.
    push(VnScManipElipse::EllipseObjectType, 1,
         {{"pos", QPoint(300, 300)}, {"ep", QPoint(50, 10)}, {"h", 20.0}, {"sh", 0}});
    push(VnScManipElipse::EllipseObjectType, 2,
         {{"pos", QPoint(500, 400)}, {"ep", QPoint(40, -20)}, {"h", 30.0}, {"sh", 1}});
    // The current object is not cleared between the two clicks, so both marks go to counter 1 and
    // there is no second counter row.
    extraTool<TestCounterTool>().getToolButton()->click();
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 420));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 420));

    const QStringList sizes{"Width", "Height", "Length/Perim.", "Area"};
    const QMap<QString, QStringList> has{
        {"Distance 1", {"Distance", "DX", "DY", "Angle"}},
        {"Angle 1", {"Angle"}},
        {"Dimension 1", {"Height"}},
        {"Dimension 2", {"Height", "Width1", "Avg. Width"}},
        {"Region 1", sizes + QStringList{"Avg. lightness", "Avg. saturation"}},
        {"Region 2", {"Length/Perim."}},
        {"Ellipse 1", sizes + QStringList{"Angle"}},
        {"Rectangle 2", sizes + QStringList{"Angle"}},
        {"Counter 1", {"Count", "% Of Total"}},
    };
    const QStringList labels = rows();
    // Compared as sets: every expected object has a row, and no other row exists.
    ASSERT_EQ(QSet<QString>(labels.begin(), labels.end()), QSet<QString>(has.keyBegin(), has.keyEnd()));
    const QStringList names = columns();
    ASSERT_EQ(names.last(), " ");

    QBuffer exported;
    ASSERT_TRUE(exported.open(QIODevice::WriteOnly));
    ASSERT_TRUE(measure->writeText(exported));
    // Each line of the export is one row's label followed by tab-separated fields.
    const QStringList lines = QString::fromLocal8Bit(exported.data()).split('\n');
    for (int row = 0; row < labels.size(); ++row) {
        SCOPED_TRACE(labels[row].toStdString());
        const QStringList texts = cells(row);
        // Every row has one text per column, including the filler column.
        ASSERT_EQ(texts.size(), names.size());
        QStringList filled;
        for (int column = 0; column < names.size(); ++column) {
            if (texts[column].isEmpty())
                continue;
            filled << names[column];
            // Every value here is a real measure: none of them is zero.
            EXPECT_NE(texts[column].section(' ', 0, 0).toDouble(), 0.0) << names[column].toStdString();
        }
        const QStringList values = has.value(labels[row]);
        EXPECT_EQ(QSet<QString>(filled.begin(), filled.end()), QSet<QString>(values.begin(), values.end()));
        // The exported line holds the same numbers, and nothing where the row is empty.
        QStringList expected{labels[row]};
        for (const QString& text : texts)
            expected << text.section(' ', 0, 0);
        // The line ends with one more empty field after the filler's.
        expected << QString();
        // Rows start at the fifth line of the export. value() yields an empty line when the export
        // is shorter, which fails the comparison.
        EXPECT_EQ(lines.value(4 + row).split('\t'), expected);
    }

    // A column's statistics count the rows that have a value in it, and only those.
    auto statistic = [this](const QString& aType, const QString& aColumn) {
        const QTableWidget* stats = measure->getStatTable(aType);
        for (int column = 0; stats && column < stats->columnCount(); ++column) {
            if (stats->horizontalHeaderItem(column)->text() == aColumn)
                return stats->item(0, column) ? stats->item(0, column)->text() : QString();
        }
        return QStringLiteral("no column");
    };
    const int dimension = int(labels.indexOf("Dimension 2"));
    const int region = int(labels.indexOf("Region 1"));
    // Dimension 1 has no Width1, so the average covers Dimension 2 alone and equals its cell. With
    // a zero counted for Dimension 1, the average would differ.
    EXPECT_EQ(statistic("Dimension", "Width1"), cells(dimension)[names.indexOf("Width1")]);
    EXPECT_EQ(statistic("Dimension", "Avg. Width"), cells(dimension)[names.indexOf("Avg. Width")]);
    EXPECT_EQ(statistic("Dimension", "Width3"), "");
    // Region 2 has no Width, so the region average equals Region 1's own value.
    EXPECT_EQ(statistic("Region", "Width"), cells(region)[names.indexOf("Width")]);
    EXPECT_EQ(statistic("Region", "Avg. lightness"), cells(region)[names.indexOf("Avg. lightness")]);
}
