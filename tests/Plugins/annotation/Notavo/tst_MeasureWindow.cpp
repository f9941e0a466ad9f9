// The measurement window: its dock and tabs, the objects table as objects come and go, cell
// texts, selection in step with the view, the row menu, and refreshes on frames and calibrations.
#include "NotavoTestSupport.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace NotavoTest;

namespace {

// Adds a right click that reaches a widget as a context-menu event, without any mouse press or
// release.
class MeasureWindow : public MeasureFixture
{
protected:
    // A right click at aPoint of aWidget, as the window system delivers it.
    void rightClick(QWidget* aWidget, const QPoint& aPoint)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, aPoint, aWidget->mapToGlobal(aPoint));
        // sendEvent delivers the event at once, so a spy has counted any signal by the time
        // rightClick returns.
        QApplication::sendEvent(aWidget, &event);
    }
};

} // namespace

TEST_F(MeasureWindow, DocksWithTheFormAndOneTabPerMeasurableType)
{
    QDockWidget* dock = measure->getDock();
    EXPECT_EQ(dock->windowTitle(), "Measurements");
    EXPECT_EQ(dock->objectName(), "Measurements");
    EXPECT_EQ(w.window.dockWidgetArea(dock), Qt::TopDockWidgetArea);
    EXPECT_EQ(dock->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    VnSfMeasureWidget* form = measure->getMeasureWidget();
    EXPECT_EQ(form->objectName(), "VnSfMeasureWidgetData");
    EXPECT_EQ(form->theTbExport->toolTip(), "Export data to a spreadsheet");
    EXPECT_FALSE(form->theTbExport->icon().isNull());
    // The measurement window has no tool button of its own in the tool bar.
    EXPECT_EQ(measure->getToolButton(), nullptr);
    EXPECT_EQ(table()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table()->selectionBehavior(), QAbstractItemView::SelectRows);

    // The placeholder page is gone; the measurable tools have their tabs, the others none.
    QTabWidget* tabs = form->theTabType;
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    // Only the distance tool and the fake tool are measurable here; the tabs follow their load
    // order.
    EXPECT_EQ(titles, (QStringList{"Distance", "Fake"}));
    EXPECT_EQ(rows(), QStringList());
    EXPECT_EQ(columns(), QStringList());
    EXPECT_TRUE(measure->getColumnNames().isEmpty());
    QTableWidget* stats = measure->getStatTable("Distance");
    ASSERT_NE(stats, nullptr);
    QStringList statRows;
    for (int row = 0; row < stats->rowCount(); ++row)
        statRows << stats->verticalHeaderItem(row)->text();
    EXPECT_EQ(statRows, (QStringList{"Average", "Min", "Max", "Std dev."}));
    EXPECT_EQ(stats->columnCount(), 5);

    // A second announcement doubles nothing.
    VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
    EXPECT_EQ(tabs->count(), 2);
}

TEST_F(MeasureWindow, ColumnsAndRowsFollowTheObjects)
{
    createDistance(1, QPoint(110, 100), QPoint(10, 0));
    EXPECT_EQ(columns(), (QStringList{"Distance", "DX", "DY", "Angle", " "}));
    EXPECT_TRUE(table()->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(rows(), QStringList{"Distance 1"});
    // The distance with offset (10, 0) measures 20 pix long, and so does its DX. A horizontal line
    // has DY 0 and angle 0.
    EXPECT_EQ(cells(0), (QStringList{"20 pix", "20 pix", "0 pix", "0 °", ""}));
    EXPECT_EQ(table()->currentRow(), 0) << "a new row is selected";
    EXPECT_EQ(view.getCurrentTrack(), nullptr) << "the view's current object is left alone";

    // Another tool adds only its new names, before the filler.
    w.fake.add(1, 5, "pcs");
    EXPECT_EQ(columns(), (QStringList{"Distance", "DX", "DY", "Angle", "Value", "Count", " "}));
    EXPECT_EQ(rows(), (QStringList{"Distance 1", "Fake 1"}));
    EXPECT_EQ(cells(1), (QStringList{"", "", "", "", "5 pcs", "", ""}));
    // Adding a fake object switches the tabs to the fake tool's statistics table.
    EXPECT_EQ(measure->getMeasureWidget()->theTabType->currentWidget(), measure->getStatTable("Fake"));

    // A tool that names no object adds its columns and no row.
    w.fake.theName.clear();
    w.fake.add(2, 7, "pcs");
    EXPECT_EQ(rows(), (QStringList{"Distance 1", "Fake 1"}));

    // The last distance gone, the columns nobody fills go; the filler stays.
    tool.removeScObject(tool.item(1));
    EXPECT_EQ(rows(), QStringList{"Fake 1"});
    EXPECT_EQ(columns(), (QStringList{"Value", " "}));
    EXPECT_EQ(measure->getColumnNames(), (QStringList{"Value", " "}));
    EXPECT_EQ(cells(0), (QStringList{"5 pcs", ""}));
}

TEST_F(MeasureWindow, CellTextsKeepTwoDigitsAndNoExponent)
{
    // Each case is added as a new fake object whose first cell, "Value", must read text.
    const struct
    {
        QVariant value;
        const char* unit;
        const char* text;
    } cases[] = {
        {12.3456, "µm", "12.34 µm"},   {12.349, "µm", "12.34 µm"},
        {5, "pcs", "5 pcs"},           {7.5, "", "7.5"},
        {-3.14159, "°", "-3.14 °"},    {1.234e-05, "µm", "0.00 µm"},
        {1234567.0, "", "1234567.00"}, {2.5e21, "", "2500000000000000000000.00"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        w.fake.add(++index, c.value, QString::fromUtf8(c.unit));
        ASSERT_EQ(rows().size(), index);
        EXPECT_EQ(cells(index - 1).first(), QString::fromUtf8(c.text));
    }
}

// A double's cell text is the variant's own text, written out when it has an exponent, or, when six
// significant digits write the number with an exponent, its fixed text with six decimals; cut after
// two digits. The window writes most doubles straight from their shortest digits and must agree.
TEST(MeasureValueText, DoublesReadAsTheirVariantTextCut)
{
    // Computes the expected text from Qt alone. 12.349 reads "12.349" and is cut at point + 3 to
    // "12.34". 1e-13 with six significant digits is "1e-13", so it takes the fixed branch,
    // "0.000000", cut to "0.00".
    auto expected = [](double aValue) {
        QString text = QVariant(aValue).toString();
        if (QString::number(aValue, 'g', 6).contains(QLatin1Char('e'))) {
            text = QString::number(aValue, 'f', 6);
        } else if (text.contains(QLatin1Char('e'))) {
            text = QString::number(aValue, 'f', 12);
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        // A text with no dot, such as a whole number, stays as it is.
        return point < 0 ? text : text.left(point + 3);
    };
    // Values that border the cut in binary, such as 1.005, -2.675, 0.0099999 and 0.3 - 0.1, and
    // magnitudes at the 1e15 boundary. It also holds negative zero, NaN, and infinity, since 1e308
    // * 10 overflows.
    QList<double> values{0.0,        -0.0,  0.01,      0.0099999,        -0.01, 0.29,     0.57,  1.005,
                         -2.675,     1e-13, -1e-5,     99999.995,        1e5,   123456.7, 1e14,  999999999999999.9,
                         1e15,       -1e15, 1.5e15,    123456789012.345, 0.125, 2.5e21,   1e300, std::nan(""),
                         1e308 * 10, 4.35,  0.3 - 0.1, 1.0 / 3.0};
    // Every magnitude the window meets, with digits that round near the cut.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int exponent = -4; exponent <= 16; ++exponent) {
        for (int i = 0; i < 400; ++i) {
            const double value = mantissa(random) * std::pow(10.0, exponent);
            // Each mantissa is tried positive, negative and rounded to three decimals, so that a
            // digit falls just past the cut. Over the 21 exponents this adds 25200 values.
            values << value << -value << std::round(value * 1000.0) / 1000.0;
        }
    }
    for (double value : std::as_const(values)) {
        // Seventeen significant digits name the exact failing double.
        SCOPED_TRACE(QByteArray::number(value, 'g', 17).constData());
        EXPECT_EQ(VnScManipMeasure::valueText(value), expected(value));
    }
}

TEST_F(MeasureWindow, SelectionFollowsBothWaysWithoutEcho)
{
    createDistance(1, QPoint(110, 100), QPoint(10, 0));
    createDistance(2, QPoint(210, 200), QPoint(10, 0));
    QSignalSpy viewCurrent(&view, &VnScEditor::signalCurrentObjectChanged);
    // The table spy shows whether the table announced a change that came from the view.
    QSignalSpy tableCurrent(table(), &QTableWidget::currentCellChanged);

    // The user picks the first row: its object becomes the view's current one, once.
    table()->setCurrentCell(0, 1);
    EXPECT_EQ(view.getCurrentTrack(), tool.item(1));
    EXPECT_TRUE(tool.item(1)->isActive());
    EXPECT_EQ(viewCurrent.count(), 1);
    EXPECT_EQ(tableCurrent.count(), 1);
    EXPECT_EQ(table()->currentRow(), 0);

    // The view makes the second current: the table follows and says nothing.
    view.setCurrentTrack(tool.item(2), false);
    EXPECT_EQ(table()->currentRow(), 1);
    EXPECT_EQ(table()->currentColumn(), 0);
    EXPECT_EQ(tableCurrent.count(), 1);
    EXPECT_EQ(view.getCurrentTrack(), tool.item(2));

    // An object without a row clears the selection.
    view.setCurrentTrack(nullptr, false);
    EXPECT_TRUE(table()->selectedItems().isEmpty());
    EXPECT_EQ(tableCurrent.count(), 1);
}

TEST_F(MeasureWindow, TheRowTakingARemovedRowsPlaceBecomesCurrent)
{
    // The removals below build on one another: three distances, then two, then one, then none.
    for (int index : {1, 2, 3})
        createDistance(index, QPoint(100 * index, 100), QPoint(10, 0));
    const struct
    {
        int removed;
        QStringList left;
        int current; // row, -1: none
        int currentObject;
    } cases[] = {
        {2, {"Distance 1", "Distance 3"}, 1, 3},
        {3, {"Distance 1"}, 0, 1},
        {1, {}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        tool.removeScObject(tool.item(c.removed));
        EXPECT_EQ(rows(), c.left);
        if (c.current < 0) {
            EXPECT_EQ(view.getCurrentTrack(), nullptr);
            continue;
        }
        EXPECT_EQ(table()->currentRow(), c.current);
        EXPECT_EQ(view.getCurrentTrack(), tool.item(c.currentObject));
    }
}

TEST_F(MeasureWindow, MenusOfferWhatTheFlagsAllowAndActOnTheCurrentRow)
{
    MenuPrompt prompt;
    w.fake.add(1, 5, "pcs");
    w.fake.add(2, 6, "pcs");
    // Row 1 is "Fake 2", the object every chosen entry below must act on.
    table()->setCurrentCell(1, 0);
    const struct
    {
        int flags;
        QStringList entries;
    } cases[] = {
        {0x2DC, {"Set color", "Hide", "Show", "Show all", "-", "Delete"}},
        {0x200, {"Show all"}},
        {0x201, {"Show all", "Properties"}},
        {0x208, {"Hide", "Show", "Show all"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        w.fake.theFlags = c.flags;
        prompt.theMenus.clear();
        // The entries each flags value yields are set out in the case table; "-" stands for a
        // separator.
        measure->slotContextMenu(QPoint(5, 5), 1);
        ASSERT_EQ(prompt.theMenus.size(), 1);
        EXPECT_EQ(prompt.theMenus.first(), c.entries);
    }

    // Dismissed: nothing changes. Chosen: the tool acts on the row's object.
    w.fake.theFlags = 0x2DC;
    // With no answer queued, the menu is dismissed, and the unchanged undo stack shows that no
    // command was pushed.
    const int before = stack.count();
    measure->slotContextMenu(QPoint(5, 5), 1);
    EXPECT_EQ(stack.count(), before);
    prompt.theMenuAnswers = QStringList{"Hide"};
    measure->slotContextMenu(QPoint(5, 5), 1);
    // Only the current row's object is hidden; Fake 1 stays visible.
    EXPECT_EQ(KernelFixtures::currentValue(kFakeType, 2, "vis"), false);
    EXPECT_EQ(KernelFixtures::currentValue(kFakeType, 1, "vis"), true);
    prompt.theMenuAnswers = QStringList{"Set color"};
    prompt.theColor = QColor(Qt::blue);
    measure->slotContextMenu(QPoint(5, 5), 1);
    EXPECT_EQ(prompt.theColorAsked, 1);
    EXPECT_EQ(KernelFixtures::currentValue(kFakeType, 2, "col").value<QColor>(), QColor(Qt::blue));
    prompt.theMenuAnswers = QStringList{"Set color"};
    // An invalid colour stands for a closed colour pop-up, which must push no command.
    prompt.theColor = QColor();
    const int colored = stack.count();
    measure->slotContextMenu(QPoint(5, 5), 1);
    EXPECT_EQ(stack.count(), colored) << "a closed colour pop-up changes nothing";
    prompt.theMenuAnswers = QStringList{"Delete"};
    measure->slotContextMenu(QPoint(5, 5), 1);
    EXPECT_EQ(kd()->getObject(kFakeType, 2), nullptr);
    EXPECT_EQ(rows(), QStringList{"Fake 1"});
}

TEST_F(MeasureWindow, ARightClickAsksForAMenuOnlyInsideFilledCells)
{
    MenuPrompt prompt;
    VnSfMeasureWidget* form = measure->getMeasureWidget();
    // The window is shown so that the table gets a real size and the click point falls inside a
    // cell.
    w.window.resize(800, 600);
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    QSignalSpy asked(form, &VnSfMeasureWidget::signalContextMenu);
    rightClick(table()->viewport(), QPoint(10, 10));
    EXPECT_EQ(asked.count(), 0) << "an empty table has no menu";

    w.fake.add(1, 5, "pcs");
    w.fake.add(2, 6, "pcs");
    table()->setCurrentCell(0, 0);
    // Lets the table lay out its rows before the click.
    QApplication::processEvents();
    ASSERT_GT(table()->viewport()->height(), 10);
    rightClick(table()->viewport(), QPoint(10, 10));
    ASSERT_EQ(asked.count(), 1);
    // The second argument of the signal is the row, which is the current one, 0, and not taken
    // from the click point.
    EXPECT_EQ(asked.first().at(1).toInt(), 0) << "the current row, not the row under the mouse";
    EXPECT_EQ(prompt.theMenus.size(), 1);
    rightClick(form->theTbExport, QPoint(2, 2));
    EXPECT_EQ(asked.count(), 1) << "outside the cells";
}

TEST_F(MeasureWindow, FrameChangesRefreshOnlyAnimatedObjectsOfAnimatableTools)
{
    createDistance(1, QPoint(110, 100), QPoint(10, 0));
    // Distance 1's offset goes from (10, 0) at frame 0 to (30, 0) at frame 10, so at frame 10 it
    // reads 60 pix.
    animate(1, {{0, {QPoint(110, 100), QPoint(10, 0)}}, {10, {QPoint(110, 100), QPoint(30, 0)}}});
    createDistance(2, QPoint(300, 300), QPoint(5, 0));
    w.fake.add(1, 5, "pcs");
    // Changed behind the window's back, so a refresh that asked the fake tool would show 9.
    w.fake.theValues[1].first = 9;
    const int asked = w.fake.theAsked;
    CmdChangeFrame(10).redo();
    VnSFSignalCenter::getInstance()->emitSignalFrameReadyStop(10);
    EXPECT_EQ(cells(0).first(), "60 pix");
    EXPECT_EQ(cells(1).first(), "10 pix");
    EXPECT_EQ(w.fake.theAsked, asked) << "a tool without animation is not asked";
    // Column 4 is "Value", after the four distance columns.
    EXPECT_EQ(cells(2)[4], "5 pcs");
    // Statistics row 2 is "Max", the 60 pix of Distance 1 against the 10 pix of Distance 2.
    EXPECT_EQ(statistics("Distance", 2).first(), "60 pix") << "the statistics follow";
}

TEST_F(MeasureWindow, CalibrationChangesRefillEveryRowAndTheStatistics)
{
    kd()->setImage(new VnImage(1000, 480, 3));
    createDistance(1, QPoint(125, 10), QPoint(125, 0));
    createDistance(2, QPoint(125, 50), QPoint(50, 0));
    w.fake.add(1, 5, "pcs");
    const int asked = w.fake.theAsked;
    calibrate("Objective", 10, "mm");
    // The results read as 100 pix per mm. Offset 125 gives 250 pix, or 2.5 mm, and offset 50 gives
    // 100 pix, or 1 mm.
    EXPECT_EQ(cells(0).first(), "2.5 mm");
    EXPECT_EQ(cells(1).first(), "1 mm");
    EXPECT_GT(w.fake.theAsked, asked);
    // Row 0 is "Average": (2.5 + 1) / 2 = 1.75 mm.
    EXPECT_EQ(statistics("Distance", 0).first(), "1.75 mm");
}

TEST_F(MeasureWindow, MovedColumnsKeepTheirValuesUnderTheirNames)
{
    createDistance(1, QPoint(110, 100), QPoint(10, 5));
    // The user drags "DY" to the front.
    QHeaderView* header = table()->horizontalHeader();
    // Moves the section at visual position 2, "DY", to position 0. The names then follow the order
    // shown, not the order of creation.
    header->moveSection(2, 0);
    EXPECT_EQ(measure->getColumnNames(), (QStringList{"DY", "Distance", "DX", "Angle", " "}));
    EXPECT_EQ(columns(), (QStringList{"DY", "Distance", "DX", "Angle", " "}));
    // -26.57 degrees: cut towards zero, as the same line drawn the other way reads 26.5.
    EXPECT_EQ(cells(0), (QStringList{"10 pix", "22.36 pix", "20 pix", "-26.5 °", ""}));
    createDistance(2, QPoint(110, 200), QPoint(0, 7));
    EXPECT_EQ(cells(1), (QStringList{"14 pix", "14 pix", "0 pix", "-90 °", ""}));
}
