// Measuring as a user does it on an image: a calibration drawn over a known length, then a
// distance, an angle, a region, a counter and an ellipse drawn with their tools; the Measurements
// window's rows in the calibrated unit, with empty cells where a value does not apply, and the
// table exported as text.
#include "WholeProgram.h"

#include "SfGuiMainWindow.h"
#include "VnSFKernelData.h"

#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using namespace WholeProgram;

VnSFKernelData* kernel()
{
    return VnSFKernelData::getInstance();
}

void clickAt(const QPointF& aPoint)
{
    clickOnImage(aPoint);
}

// The Measurements window's table: "row name" -> "column name" -> cell text, and the columns.
QMap<QString, QMap<QString, QString>> measurements(QStringList* aColumns = nullptr)
{
    QMap<QString, QMap<QString, QString>> rows;
    QDockWidget* measureDock = dock(QStringLiteral("Measurements"));
    auto* table = measureDock ? measureDock->findChild<QTableWidget*>(QStringLiteral("theTable")) : nullptr;
    if (!table)
        return rows;
    for (int column = 0; column < table->columnCount(); ++column) {
        if (aColumns && table->horizontalHeaderItem(column))
            *aColumns << table->horizontalHeaderItem(column)->text();
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        QMap<QString, QString> cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            const QString name = table->horizontalHeaderItem(column)->text();
            if (name.trimmed().isEmpty())
                continue;
            cells.insert(name, table->item(row, column) ? table->item(row, column)->text() : QString());
        }
        rows.insert(table->verticalHeaderItem(row)->text(), cells);
    }
    return rows;
}

TEST(WholeProgramMeasuring, ACalibrationDrawnOverAKnownLength)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(180, 180, 180));
    const QString file = newFolder() + QStringLiteral("/slide.png");
    ASSERT_TRUE(picture.save(file));
    prompt().theFiles << file;
    ASSERT_TRUE(trigger({"File", "Load Image"}));
    ASSERT_EQ(kernel()->getCurrentImageSize(), QSize(400, 300));

    // A line of 200 pixels is 100 µm.
    ASSERT_TRUE(calibrate({100, 250}, {300, 250}, QStringLiteral("100"), QStringLiteral("µm")));
    QString name;
    const VnCalibData calibration = kernel()->getCurrentCalibData(name);
    EXPECT_EQ(calibration.theUnit, QStringLiteral("µm"));
    EXPECT_DOUBLE_EQ(calibration.theScale, 200.0); // 400 pixels across
}

TEST(WholeProgramMeasuring, EachToolsObjectIsARowInTheCalibratedUnit)
{
    // A distance of 100 pixels, level.
    annotationTool(QStringLiteral("Distance tool"))->click();
    dragOnImage({50, 50}, {150, 50});
    // An angle: the first arm dragged, the second clicked, a right angle.
    annotationTool(QStringLiteral("Angle tool"))->click();
    dragOnImage({250, 100}, {350, 100});
    clickAt({250, 20});
    // A region: a square of 40 pixels, closed on its first node.
    annotationTool(QStringLiteral("Pen tool"))->click();
    for (const QPointF& corner : {QPointF(60, 150), QPointF(100, 150), QPointF(100, 190), QPointF(60, 190)})
        clickAt(corner);
    clickAt({60, 150});
    // Three counter marks.
    annotationTool(QStringLiteral("Counter tool"))->click();
    for (const QPointF& mark : {QPointF(200, 200), QPointF(220, 210), QPointF(240, 220)})
        clickAt(mark);
    // An ellipse 80 pixels wide and 40 high.
    annotationTool(QStringLiteral("Ellipse tool"))->click();
    dragOnImage({320, 200}, {360, 240});
    annotationTool(QStringLiteral("Object manipulation tool"))->click();

    QStringList columns;
    const QMap<QString, QMap<QString, QString>> rows = measurements(&columns);
    ASSERT_EQ(rows.keys(), (QStringList{"Angle 1", "Counter 1", "Distance 1", "Ellipse 1", "Region 1"}))
        << columns.join(", ").toStdString();
    // Each row: the values it must show, the cells it fills with values that depend on the
    // drawing (the region's smoothed outline, the picture's grey); every other cell stays empty,
    // never a zero that a spreadsheet would count.
    const struct
    {
        const char* row;
        QMap<QString, QString> values;
        QStringList filled;
    } expected[] = {
        {"Angle 1", {{"Angle", "90 °"}}, {}},
        {"Counter 1", {{"Count", "3 pcs"}, {"% Of Total", "100 %"}}, {}},
        {"Distance 1", {{"Distance", "50 µm"}, {"DX", "50 µm"}, {"DY", "0 µm"}, {"Angle", "0 °"}}, {}},
        {"Ellipse 1",
         {{"Width", "40 µm"}, {"Height", "20 µm"}, {"Area", "628.31 µm²"}, {"Angle", "0 °"}},
         {"Length/Perim."}},
        {"Region 1", {}, {"Area", "Avg. lightness", "Avg. saturation", "Height", "Length/Perim.", "Width"}},
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(row.row);
        const QMap<QString, QString> cells = rows.value(QLatin1String(row.row));
        for (auto cell = cells.cbegin(); cell != cells.cend(); ++cell) {
            if (row.values.contains(cell.key()))
                EXPECT_EQ(cell.value(), row.values.value(cell.key())) << cell.key().toStdString();
            else if (row.filled.contains(cell.key()))
                EXPECT_FALSE(cell.value().isEmpty()) << cell.key().toStdString();
            else
                EXPECT_EQ(cell.value(), QString()) << cell.key().toStdString();
        }
    }
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

TEST(WholeProgramMeasuring, TheTableIsExportedAsText)
{
    QDockWidget* measureDock = dock(QStringLiteral("Measurements"));
    ASSERT_NE(measureDock, nullptr);
    const QString file = newFolder() + QStringLiteral("/measured.txt");
    prompt().clear();
    prompt().theFiles << file;
    QTest::mouseClick(measureDock->findChild<QToolButton*>(QStringLiteral("theTbExport")), Qt::LeftButton);
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::ReadOnly)) << prompt().asked().join("\n").toStdString();
    const QStringList lines = QString::fromUtf8(text.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.at(1), QStringLiteral("Base measurement unit:µm"));
    // One line per row of the window, each with its cells.
    const QMap<QString, QMap<QString, QString>> rows = measurements();
    for (auto row = rows.cbegin(); row != rows.cend(); ++row) {
        const QStringList found = lines.filter(QRegularExpression(QLatin1Char('^') + row.key() + QLatin1Char('\t')));
        EXPECT_EQ(found.size(), 1) << row.key().toStdString();
    }
    EXPECT_EQ(prompt().errorBoxes(), QStringList());
}

} // namespace
