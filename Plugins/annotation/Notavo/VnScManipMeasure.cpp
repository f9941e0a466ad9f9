#include "VnScManipMeasure.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnKernelObjectData.h"
#include "VnMediaInfo.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnSafeFile.h"
#include "VnScEditor.h"
#include "VnScManipCounter.h"
#include "VnScObject.h"
#include "VnSfMeasureWidget.h"

#include <QBuffer>
#include <QDockWidget>
#include <QFileDevice>
#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QStringEncoder>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const QString kFiller = QStringLiteral(" ");
constexpr int kMeasurableFlag = 0x200;
constexpr int kAnimatableFlag = 0x80;

enum MeasureMenuId
{
    MeasureMenuColor = 0,
    MeasureMenuHide = 1,
    MeasureMenuShow = 2,
    MeasureMenuDelete = 3,
    MeasureMenuShowAll = 4,
    MeasureMenuProperties = 7,
    MeasureMenuCustom = 8
};

// Read-only, whole rows selected one at a time, columns that can be dragged, the last one filling
// the width: the objects table and every statistics table.
void setUpMeasureTable(QTableWidget* aTable)
{
    aTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    aTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    aTable->setSelectionMode(QAbstractItemView::SingleSelection);
    aTable->horizontalHeader()->setSectionsMovable(true);
    aTable->horizontalHeader()->setStretchLastSection(true);
    aTable->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

// Two digits after the point at most, the rest dropped.
QString cutAfterPoint(const QString& aText)
{
    const qsizetype point = aText.indexOf(QLatin1Char('.'));
    return point < 0 ? aText : aText.left(point + 3);
}

// aValue written out without an exponent and without trailing zeros.
QString measureFixedText(double aValue)
{
    QString text = QString::number(aValue, 'f', 12);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

// What precedes the first blank, the whole text when it has none.
QStringView firstWord(const QString& aText)
{
    const qsizetype blank = aText.indexOf(QLatin1Char(' '));
    return blank < 0 ? QStringView(aText) : QStringView(aText).left(blank);
}

// aText as a number with '.' as the decimal point, as QStringView::toDouble reads it. The texts
// of the table are short decimals: up to 15 digits make an integer that a double holds exactly,
// and one division by a power of ten then rounds exactly as a full conversion does; anything else
// takes the full conversion.
double measureNumber(QStringView aText, bool* anOk)
{
    const qsizetype size = aText.size();
    qsizetype i = size > 0 && aText[0] == QLatin1Char('-') ? 1 : 0;
    const bool negative = i == 1;
    qint64 digits = 0;
    int count = 0;
    int decimals = 0;
    bool point = false;
    bool plain = i < size;
    for (; i < size && plain; ++i) {
        const char16_t c = aText[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digits = digits * 10 + (c - u'0');
            decimals += point ? 1 : 0;
            plain = ++count <= 15;
        } else if (c == u'.' && !point) {
            point = true;
        } else {
            plain = false;
        }
    }
    if (!plain || count == 0)
        return aText.toDouble(anOk);
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    *anOk = true;
    const double value = double(digits) / kPowers[decimals];
    return negative ? -value : value;
}

// Room for the shortest fixed digits of any double below a million, sign and point included.
constexpr int kShortDigits = 48;

// The text valueText() gives for a double from a hundredth up to a million (and zero), written
// into aDigits from its shortest digits: in that range six significant digits need no exponent
// and the variant's own text holds exactly those digits. The length, or 0 for every other value,
// which takes the slow way.
qsizetype shortDoubleText(const QVariant& aValue, char (&aDigits)[kShortDigits])
{
    if (aValue.typeId() != QMetaType::Double)
        return 0;
    const double value = *static_cast<const double*>(aValue.constData());
    const double size = std::abs(value);
    if (!((size >= 0.01 && size < 999999.0) || (value == 0.0 && !std::signbit(value))))
        return 0;
    const auto [end, error] = std::to_chars(aDigits, aDigits + kShortDigits, value, std::chars_format::fixed);
    if (error != std::errc())
        return 0;
    // Two digits after the point at most, the rest dropped.
    const char* point = std::find(static_cast<const char*>(aDigits), static_cast<const char*>(end), '.');
    return (point == end ? end : std::min<const char*>(end, point + 3)) - aDigits;
}

bool hasExponent(const QString& aText)
{
    for (const QChar c : aText) {
        if (c == QLatin1Char('e') || c == QLatin1Char('E'))
            return true;
    }
    return false;
}

// A number that six significant digits write with an exponent (1.23457e+06, 1.234e-05) would lose
// it in the cut after the point: such a number is written out fixed first, with the two decimals
// the cut keeps (1234567.00, 0.00). Null for every other number.
QString fixedWhereExponent(double aValue)
{
    if (!hasExponent(QString::number(aValue, 'g', 6)))
        return QString();
    return cutAfterPoint(QString::number(aValue, 'f', 6));
}

// A cell's text read as the statistics read it: the number before the first blank (when it is
// one) and the second word as the unit.
struct MeasureCellReading
{
    bool theEmpty = true;
    bool theNumberOk = false;
    double theNumber = 0.0;
    QString theUnit;
};

// Reads aText into aReading; a unit equal to the one there is kept, not copied again.
void readMeasureText(const QString& aText, MeasureCellReading& aReading)
{
    aReading.theEmpty = aText.isEmpty();
    aReading.theNumberOk = false;
    aReading.theNumber = 0.0;
    QStringView unit;
    if (!aReading.theEmpty) {
        aReading.theNumber = measureNumber(firstWord(aText), &aReading.theNumberOk);
        const qsizetype blank = aText.indexOf(QLatin1Char(' '));
        if (blank >= 0) {
            unit = QStringView(aText).mid(blank + 1);
            const qsizetype end = unit.indexOf(QLatin1Char(' '));
            unit = end < 0 ? unit : unit.left(end);
        }
    }
    if (aReading.theUnit != unit)
        aReading.theUnit = unit.toString();
}

// A cell of the window's tables that keeps its text's reading: the statistics run over every
// cell of a type at each change and need not read the texts again.
class MeasureCell : public QTableWidgetItem
{
public:
    static constexpr int kType = QTableWidgetItem::UserType + 1;
    explicit MeasureCell(const QString& aText) : QTableWidgetItem(aText, kType), theText(aText)
    {
        readMeasureText(aText, theReading);
    }
    // A refresh leaves most texts as they are (every angle at a calibration change): those cells
    // are not set again.
    void setMeasureText(const QString& aText)
    {
        if (aText != theText)
            setText(aText);
    }
    // Whoever sets the text, the reading follows it.
    void setData(int aRole, const QVariant& aValue) override
    {
        QTableWidgetItem::setData(aRole, aValue);
        if (aRole == Qt::DisplayRole || aRole == Qt::EditRole) {
            theText = aValue.toString();
            readMeasureText(theText, theReading);
        }
    }
    const MeasureCellReading& reading() const { return theReading; }

private:
    QString theText;
    MeasureCellReading theReading;
};

} // namespace

VnScManipMeasure::VnScManipMeasure(QObject* aParent) : VnScManipulator(aParent)
{
    auto* mainWindow = qobject_cast<QMainWindow*>(aParent);
    theDock = new QDockWidget(tr("Measurements"), mainWindow);
    if (!mainWindow)
        theOwnDock = theDock;
    theDock->setObjectName(tr("Measurements"));
    theDock->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    theDock->setGeometry(337, 455, 577, 351);
    theMeasureWidget = new VnSfMeasureWidget(theDock);
    connect(theMeasureWidget, &VnSfMeasureWidget::signalContextMenu, this, &VnScManipMeasure::slotContextMenu);
    theDock->setWidget(theMeasureWidget);
    theDock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    if (mainWindow)
        mainWindow->addDockWidget(Qt::TopDockWidgetArea, theDock);
    theTable = theMeasureWidget->theTable;
    setUpMeasureTable(theTable);
    // The form's empty page is only a placeholder for the tabs of the object types.
    if (QWidget* page = theMeasureWidget->theTabType->currentWidget()) {
        theMeasureWidget->theTabType->removeTab(theMeasureWidget->theTabType->currentIndex());
        delete page;
    }
}

VnScManipMeasure::~VnScManipMeasure()
{
    delete theOwnDock;
}

void VnScManipMeasure::initManipulator(QToolBar*)
{
    theRegistered = true;
    VnSFSignalCenter* center = theSignalCenter;
    connect(center, &VnSFSignalCenter::signalAfterCalibrationChanged, this,
            &VnScManipMeasure::slotAfterCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShow, this, &VnScManipMeasure::slotObjectShowInKernel);
    connect(center, &VnSFSignalCenter::signalObjectCreated, this, &VnScManipMeasure::slotObjectCreatedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectBeforeRemove, this,
            &VnScManipMeasure::slotObjectBeforeRemoveInKernel);
    connect(center, &VnSFSignalCenter::signalObjectRemoved, this, &VnScManipMeasure::slotObjectRemovedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectChanged, this, &VnScManipMeasure::slotObjectChangedInKernel);
    connect(center, &VnSFSignalCenter::signalManipulatorsLoaded, this,
            &VnScManipMeasure::slotManipulatorsLoadedInKernel);
    connect(center, &VnSFSignalCenter::signalFrameReadyStop, this, &VnScManipMeasure::slotFrameReadyStopInKernel);
    connect(theTable, &QTableWidget::currentCellChanged, this,
            [this](int aRow, int aColumn, int, int) { slotTableCurrentChanged(aRow, aColumn); });
    connect(theMeasureWidget->theTbExport, &QToolButton::clicked, this, &VnScManipMeasure::slotExportData);
    connect(theTable->horizontalHeader(), &QHeaderView::sectionMoved, this, &VnScManipMeasure::slotColumnMoved);
    // The window has no tool button: it is never the view's current tool.
    delete theToolButton;
    theToolButton = nullptr;
}

void VnScManipMeasure::setScEditor(VnScEditor* anEditor)
{
    VnScManipulator::setScEditor(anEditor);
    if (anEditor)
        connect(anEditor, &VnScEditor::signalCurrentObjectChanged, this, &VnScManipMeasure::slotCanvasObjectCurrent,
                Qt::UniqueConnection);
}

// --- rows and cells --------------------------------------------------------------------------------

QString VnScManipMeasure::rowLabel(const QString& aName, int anIndex)
{
    return aName + kFiller + QString::number(anIndex);
}

VnScManipulator* VnScManipMeasure::measurableTool(int aType) const
{
    VnScManipulator* tool = theKernelData->getScManipulator(aType);
    return tool && (tool->getScObjectFlags(nullptr) & kMeasurableFlag) ? tool : nullptr;
}

int VnScManipMeasure::findObjectRow(int aType, int anIndex, VnScManipulator* aTool)
{
    (void)aType;
    const QString name = aTool ? aTool->getObjectName(anIndex) : QString();
    if (name.isEmpty() || anIndex < 0)
        return -1;
    const QString label = rowLabel(name, anIndex);
    for (int row = 0; row < theTable->rowCount(); ++row) {
        const QTableWidgetItem* header = theTable->verticalHeaderItem(row);
        if (header && header->text() == label)
            return row;
    }
    return -1;
}

VnScManipulator* VnScManipMeasure::ownerOf(const VnScObject* anObject, int* anIndex) const
{
    *anIndex = -1;
    if (!anObject)
        return nullptr;
    // By its owner, not by its run-time type: a counter's marks are arrows, whose type belongs to
    // the label tool.
    VnScManipulator* tool = anObject->getParentManipulator();
    if (!tool)
        tool = theKernelData->getScManipulator(anObject->rtti());
    if (!tool)
        return nullptr;
    *anIndex = tool->getObjectIdx(anObject);
    // A counter has many marks for one object and keeps them out of its item map.
    if (*anIndex < 0) {
        if (const auto* counter = qobject_cast<const VnScManipCounter*>(tool))
            *anIndex = counter->getCounterIdx(anObject);
    }
    return tool;
}

int VnScManipMeasure::findObjectRow(const VnScObject* anObject)
{
    int index = -1;
    VnScManipulator* tool = ownerOf(anObject, &index);
    if (!tool || tool->getObjectName(anObject).isEmpty())
        return -1;
    return findObjectRow(tool->getObjectType(), index, tool);
}

void VnScManipMeasure::setCellText(QTableWidget* aTable, int aRow, int aColumn, const QString& aText)
{
    QTableWidgetItem* item = aTable->item(aRow, aColumn);
    if (item && item->type() == MeasureCell::kType)
        static_cast<MeasureCell*>(item)->setMeasureText(aText);
    else
        aTable->setItem(aRow, aColumn, new MeasureCell(aText));
}

QString VnScManipMeasure::valueText(const QVariant& aValue)
{
    char digits[kShortDigits];
    if (const qsizetype size = shortDoubleText(aValue, digits))
        return QString::fromLatin1(digits, size);
    QString text = aValue.toString();
    if (aValue.typeId() == QMetaType::Double || aValue.typeId() == QMetaType::Float) {
        if (QString fixed = fixedWhereExponent(aValue.toDouble()); !fixed.isNull())
            return fixed;
        // The variant's shortest text takes an exponent where it is shorter (1e+05): the digits
        // are written out.
        if (hasExponent(text))
            text = measureFixedText(aValue.toDouble());
    }
    return cutAfterPoint(text);
}

QString VnScManipMeasure::statisticText(double aValue)
{
    const QString fixed = fixedWhereExponent(aValue);
    return fixed.isNull() ? cutAfterPoint(QString::number(aValue, 'g', 6)) : fixed;
}

void VnScManipMeasure::fillObjectRow(int aRow, VnScManipulator* aTool, const VnKernelObjectData* aData)
{
    if (!aTool || aRow < 0)
        return;
    QStringList units;
    const QList<QVariant> values = aTool->getValues(theColumnNames, aData, units);
    const int columns = int(std::min<qsizetype>(values.size(), theTable->columnCount()));
    char digits[kShortDigits];
    for (int column = 0; column < columns; ++column) {
        const QString* unit = column < units.size() && !units[column].isEmpty() ? &units[column] : nullptr;
        // Number, blank and unit in one buffer: the window writes thousands of cells at a change.
        QString text;
        if (const qsizetype size = shortDoubleText(values[column], digits)) {
            text.reserve(size + (unit ? 1 + unit->size() : 0));
            text.append(QLatin1String(digits, size));
        } else {
            text = valueText(values[column]);
        }
        if (unit) {
            text += kFiller;
            text += *unit;
        }
        setCellText(theTable, aRow, column, text);
    }
}

void VnScManipMeasure::refillType(int aType, VnScManipulator* aTool, bool anAnimatedOnly)
{
    // One pass over the rows: looking each object's row up by its label would cost a pass per
    // object.
    const QMap<int, VnKernelObjectData*> objects = theKernelData->getObjects().value(aType);
    for (int row = 0; row < int(theRowKeys.size()); ++row) {
        if (theRowKeys[row].first != aType)
            continue;
        const VnKernelObjectData* data = objects.value(theRowKeys[row].second, nullptr);
        if (!data || (anAnimatedOnly && !data->isAnimated()))
            continue;
        fillObjectRow(row, aTool, data);
    }
}

void VnScManipMeasure::removeEmptyColumns()
{
    QList<int> empty;
    QStringList names;
    for (int column = 0; column < theTable->columnCount(); ++column) {
        const QTableWidgetItem* header = theTable->horizontalHeaderItem(column);
        const QString label = header ? header->text() : QString();
        if (label == kFiller)
            continue;
        bool filled = false;
        for (int row = 0; row < theTable->rowCount() && !filled; ++row) {
            const QTableWidgetItem* cell = theTable->item(row, column);
            filled = cell && !cell->text().isEmpty();
        }
        if (!filled) {
            empty << column;
            names << label;
        }
    }
    for (const QString& name : std::as_const(names))
        theColumnNames.removeAll(name);
    const QSignalBlocker block(theTable);
    for (auto it = empty.crbegin(); it != empty.crend(); ++it)
        theTable->removeColumn(*it);
}

// --- kernel signals --------------------------------------------------------------------------------

void VnScManipMeasure::slotObjectShowInKernel(int, int, bool)
{
}

void VnScManipMeasure::slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData)
{
    VnScManipulator* tool = measurableTool(aType);
    if (!tool)
        return;
    const QStringList names = tool->getValueNames();
    QSignalBlocker block(theTable);
    if (!theColumnNames.isEmpty() && theColumnNames.last() == kFiller) {
        theTable->removeColumn(theTable->columnCount() - 1);
        theColumnNames.removeLast();
    }
    for (const QString& name : names) {
        if (!name.isEmpty() && !theColumnNames.contains(name))
            theColumnNames << name;
    }
    theColumnNames << kFiller;
    theTable->setColumnCount(int(theColumnNames.size()));
    theTable->setHorizontalHeaderLabels(theColumnNames);

    const QString name = tool->getObjectName(anIdx);
    if (name.isEmpty())
        return;
    const int row = theTable->rowCount();
    theTable->insertRow(row);
    const QString label = rowLabel(name, anIdx);
    theTable->setVerticalHeaderItem(row, new QTableWidgetItem(label));
    theRowObjects.insert(label, qMakePair(aType, anIdx));
    theRowKeys.append(qMakePair(aType, anIdx));
    if (tool->allObjectsNeedRecalc())
        refillType(aType, tool, false);
    fillObjectRow(row, tool, aData);
    theTable->selectRow(row);
    block.unblock();
    if (theStatTables.contains(name)) {
        updateStatisticsOf(name);
        showTab(name);
    }
}

void VnScManipMeasure::slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData)
{
    VnScManipulator* tool = measurableTool(aType);
    const int row = tool ? findObjectRow(aType, anIdx, tool) : -1;
    if (row < 0)
        return;
    if (tool->allObjectsNeedRecalc())
        refillType(aType, tool, false);
    else
        fillObjectRow(row, tool, aData);
    updateStatisticsOf(tool->getObjectName(anIdx));
}

void VnScManipMeasure::slotObjectBeforeRemoveInKernel(int aType, int anIdx)
{
    VnScManipulator* tool = measurableTool(aType);
    const int row = tool ? findObjectRow(aType, anIdx, tool) : -1;
    if (row < 0)
        return;
    theRowObjects.remove(theTable->verticalHeaderItem(row)->text());
    {
        const QSignalBlocker block(theTable);
        theTable->removeRow(row);
        theRowKeys.removeAt(row);
    }
    updateStatisticsOf(tool->getObjectName(anIdx));
    if (theTable->rowCount() == 0)
        return;
    // The row now in the removed one's place, or the new last row, becomes the current object.
    const int next = std::min(row, theTable->rowCount() - 1);
    {
        const QSignalBlocker block(theTable);
        theTable->selectRow(next);
    }
    slotTableCurrentChanged(next, 0);
}

void VnScManipMeasure::slotObjectRemovedInKernel(int aType, int)
{
    VnScManipulator* tool = measurableTool(aType);
    if (!tool)
        return;
    if (tool->allObjectsNeedRecalc())
        refillType(aType, tool, false);
    removeEmptyColumns();
}

void VnScManipMeasure::slotFrameReadyStopInKernel(Int64)
{
    const auto& objects = theKernelData->getObjects();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        VnScManipulator* tool = measurableTool(it.key());
        if (!tool || !(tool->getScObjectFlags(nullptr) & kAnimatableFlag))
            continue;
        refillType(it.key(), tool, true);
        updateToolStatistics(tool);
    }
}

void VnScManipMeasure::slotAfterCalibrationChangedInKernel(QString, VnCalibData)
{
    const auto& objects = theKernelData->getObjects();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        VnScManipulator* tool = measurableTool(it.key());
        if (!tool)
            continue;
        refillType(it.key(), tool, false);
        updateToolStatistics(tool);
    }
}

void VnScManipMeasure::slotManipulatorsLoadedInKernel()
{
    for (VnScManipulator* tool : theKernelData->getScManipulatorList()) {
        if (!tool || !(tool->getScObjectFlags(nullptr) & kMeasurableFlag))
            continue;
        for (const QString& name : tool->getObjectTypeNames()) {
            // The signal comes once; a second one must not double the tabs.
            if (theStatTables.contains(name))
                continue;
            auto* table = new QTableWidget(theMeasureWidget->theTabType);
            theStatTables.insert(name, table);
            theMeasureWidget->theTabType->addTab(table, tool->getIconSet(name), name);
            setUpMeasureTable(table);
            const QStringList columns = QStringList(tool->getValueNames()) << kFiller;
            table->setColumnCount(int(columns.size()));
            table->setHorizontalHeaderLabels(columns);
            const QStringList rows{tr("Average"), tr("Min"), tr("Max"), tr("Std dev.")};
            table->setRowCount(int(rows.size()));
            table->setVerticalHeaderLabels(rows);
        }
    }
}

// --- selection -------------------------------------------------------------------------------------

void VnScManipMeasure::showTab(const QString& aTypeName)
{
    if (QTableWidget* table = theStatTables.value(aTypeName, nullptr))
        theMeasureWidget->theTabType->setCurrentWidget(table);
}

void VnScManipMeasure::slotCanvasObjectCurrent(VnScObject* anObject)
{
    if (slotsBlocked())
        return;
    const int row = findObjectRow(anObject);
    const QSignalBlocker block(theTable);
    if (row < 0) {
        theTable->clearSelection();
        return;
    }
    theTable->selectRow(row);
    theTable->setCurrentCell(row, 0);
    int index = -1;
    showTab(ownerOf(anObject, &index)->getObjectName(anObject));
}

bool VnScManipMeasure::rowObject(int aRow, int* aType, VnScManipulator** aTool, VnScObject** anObject) const
{
    const QTableWidgetItem* header = aRow >= 0 ? theTable->verticalHeaderItem(aRow) : nullptr;
    const auto found = header ? theRowObjects.constFind(header->text()) : theRowObjects.cend();
    if (found == theRowObjects.cend())
        return false;
    VnScManipulator* tool = theKernelData->getScManipulator(found->first);
    VnScObject* object = tool ? tool->getScObject(found->second) : nullptr;
    if (!object)
        return false;
    *aType = found->first;
    *aTool = tool;
    *anObject = object;
    return true;
}

void VnScManipMeasure::slotTableCurrentChanged(int aRow, int)
{
    int type = 0;
    VnScManipulator* tool = nullptr;
    VnScObject* object = nullptr;
    if (!rowObject(aRow, &type, &tool, &object) || !theScEditor)
        return;
    // The view's answer (its current object changed) must not come back into the table.
    blockKernelSlots(true);
    makeCurrentItem(object);
    updateCanvas();
    blockKernelSlots(false);
    showTab(tool->getObjectName(object));
}

void VnScManipMeasure::slotColumnMoved(int, int, int)
{
    QHeaderView* header = theTable->horizontalHeader();
    const int columns = theTable->columnCount();
    const int rows = theTable->rowCount();
    // The columns in the order shown, with their cells; the table is laid out again in that order
    // so that a column's place and its index agree for every later fill.
    QStringList names;
    QList<QStringList> cells(rows);
    for (int position = 0; position < columns; ++position) {
        const int column = header->logicalIndex(position);
        const QTableWidgetItem* label = theTable->horizontalHeaderItem(column);
        if (!label || label->text().isNull())
            continue;
        names << label->text();
        for (int row = 0; row < rows; ++row) {
            const QTableWidgetItem* cell = theTable->item(row, column);
            cells[row] << (cell ? cell->text() : QString());
        }
    }
    const QSignalBlocker blockHeader(header);
    const QSignalBlocker blockTable(theTable);
    for (int column = 0; column < columns; ++column)
        header->moveSection(header->visualIndex(column), column);
    theColumnNames = names;
    theTable->setColumnCount(int(names.size()));
    theTable->setHorizontalHeaderLabels(names);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < int(names.size()); ++column)
            setCellText(theTable, row, column, cells[row][column]);
    }
}

// --- context menu ----------------------------------------------------------------------------------

void VnScManipMeasure::slotContextMenu(QPoint aGlobalPos, int aRow)
{
    int type = 0;
    VnScManipulator* tool = nullptr;
    VnScObject* object = nullptr;
    if (!rowObject(aRow, &type, &tool, &object))
        return;
    const int flags = tool->getScObjectFlags(object);
    QMenu menu(theMeasureWidget);
    auto add = [&menu](const QString& aText, int anId) { menu.addAction(aText)->setData(anId); };
    if (flags & 4)
        add(tr("Set color"), MeasureMenuColor);
    if (flags & 8) {
        add(tr("Hide"), MeasureMenuHide);
        add(tr("Show"), MeasureMenuShow);
    }
    add(tr("Show all"), MeasureMenuShowAll);
    if (flags & 1)
        add(tr("Properties"), MeasureMenuProperties);
    if (flags & 0x10) {
        menu.addSeparator();
        add(tr("Delete"), MeasureMenuDelete);
    }
    if (flags & 0x20) {
        menu.addSeparator();
        for (const QPair<QString, int>& action : tool->getCustomActions())
            add(action.first, action.second + MeasureMenuCustom);
    }
    const QAction* chosen = VnPrompt::get()->menu(&menu, aGlobalPos);
    if (!chosen)
        return;
    const int id = chosen->data().toInt();
    switch (id) {
    case MeasureMenuColor: {
        const QColor color = VnPrompt::get()->popupColor(object->getColor(), aGlobalPos, theMeasureWidget);
        if (color.isValid())
            tool->setColorScObject(object, color);
        break;
    }
    case MeasureMenuHide:
        tool->showScObject(object, false);
        break;
    case MeasureMenuShow:
        tool->showScObject(object, true);
        break;
    case MeasureMenuShowAll:
        if (theScEditor)
            theScEditor->slotShowAllScItems();
        break;
    case MeasureMenuProperties:
        tool->editScObject(object, aGlobalPos);
        break;
    case MeasureMenuDelete:
        tool->removeScObject(object);
        break;
    default:
        if (id >= MeasureMenuCustom)
            tool->actionOnScObject(object, aGlobalPos, id - MeasureMenuCustom);
        break;
    }
}

// --- statistics ------------------------------------------------------------------------------------

void VnScManipMeasure::updateStatisticsOf(const QString& aTypeName)
{
    if (QTableWidget* table = theStatTables.value(aTypeName, nullptr))
        updateStatistics(table, nullptr, aTypeName);
}

void VnScManipMeasure::updateToolStatistics(VnScManipulator* aTool)
{
    for (const QString& name : aTool->getObjectTypeNames())
        updateStatisticsOf(name);
}

void VnScManipMeasure::updateStatistics(QTableWidget* aTable, VnScManipulator*, const QString& aTypeName)
{
    if (!aTable)
        return;
    struct Column
    {
        QList<double>* theNumbers = nullptr;
        QString theUnit;
        // The unit of the last filled cell, copied into theUnit once all are read.
        const QString* theLastUnit = nullptr;
        // A column whose cells of the type are all empty shows no statistics.
        bool theFilled = false;
    };
    QMap<QString, Column> columns;
    const QHeaderView* header = theTable->horizontalHeader();
    // The last position holds the filler, which is no value. Each position's list is looked up
    // once, not for every cell.
    QList<std::pair<int, Column*>> positions;
    // Never resized below: the columns point into it.
    if (theStatNumbers.size() < theTable->columnCount())
        theStatNumbers.resize(theTable->columnCount());
    for (int position = 0; position < theTable->columnCount() - 1; ++position) {
        const int column = header->logicalIndex(position);
        const QTableWidgetItem* name = theTable->horizontalHeaderItem(column);
        if (name) {
            Column* entry = &columns[name->text()];
            // The lists of the last refresh, emptied: their room is not allocated again.
            if (!entry->theNumbers) {
                entry->theNumbers = &theStatNumbers[columns.size() - 1];
                entry->theNumbers->clear();
            }
            positions.append({column, entry});
        }
    }
    for (int row = 0; row < theTable->rowCount(); ++row) {
        const QTableWidgetItem* label = theTable->verticalHeaderItem(row);
        if (!label || firstWord(label->text()) != aTypeName)
            continue;
        for (const auto& [column, entry] : std::as_const(positions)) {
            const QTableWidgetItem* cell = theTable->item(row, column);
            if (!cell)
                continue;
            MeasureCellReading own;
            if (cell->type() != MeasureCell::kType)
                readMeasureText(cell->text(), own);
            const MeasureCellReading& reading =
                cell->type() == MeasureCell::kType ? static_cast<const MeasureCell*>(cell)->reading() : own;
            if (reading.theEmpty)
                continue;
            entry->theFilled = true;
            if (reading.theNumberOk)
                entry->theNumbers->append(reading.theNumber);
            // The unit is the second word, also of a cell whose number does not read.
            if (&reading == &own) {
                entry->theUnit = own.theUnit;
                entry->theLastUnit = &entry->theUnit;
            } else {
                entry->theLastUnit = &reading.theUnit;
            }
        }
    }
    for (Column& entry : columns) {
        if (entry.theLastUnit && entry.theLastUnit != &entry.theUnit)
            entry.theUnit = *entry.theLastUnit;
    }

    const QHeaderView* statHeader = aTable->horizontalHeader();
    for (int position = 0; position < aTable->columnCount() - 1; ++position) {
        const int column = statHeader->logicalIndex(position);
        const QTableWidgetItem* name = aTable->horizontalHeaderItem(column);
        const auto found = name ? columns.constFind(name->text()) : columns.cend();
        if (found == columns.cend() || !found->theFilled) {
            for (int row = 0; row < 4; ++row)
                setCellText(aTable, row, column, QString());
            continue;
        }
        const QList<double>& numbers = *found->theNumbers;
        double sum = 0.0;
        // The extremes start at the first number: a column of negative angles has a negative
        // maximum, one of huge values a huge minimum.
        double least = numbers.isEmpty() ? 0.0 : numbers.first();
        double most = least;
        for (double x : numbers) {
            sum += x;
            least = std::min(least, x);
            most = std::max(most, x);
        }
        const double count = double(numbers.size());
        const double mean = numbers.isEmpty() ? 0.0 : sum / count;
        double squares = 0.0;
        for (double x : numbers)
            squares += (x - mean) * (x - mean);
        const double deviation = numbers.isEmpty() ? 0.0 : std::sqrt(squares / count);
        const QString unit = kFiller + found->theUnit;
        const double results[4] = {mean, least, most, deviation};
        for (int row = 0; row < 4; ++row)
            setCellText(aTable, row, column, statisticText(results[row]) + unit);
    }
}

// --- export ----------------------------------------------------------------------------------------

void VnScManipMeasure::slotExportData()
{
    VnPrompt* prompt = VnPrompt::get();
    const QFileInfo last(VnAppSettings::theLastExcelFile);
    QString start =
        last.path() + QLatin1Char('/') + last.fileName().section(QLatin1Char('.'), 0, 0) + QStringLiteral(".txt");
    QString finalName;
    for (;;) {
        const QString chosen =
            prompt->saveFileName(theMeasureWidget, tr("Save text file"), start, tr("text files (*.txt)"));
        if (chosen.isEmpty())
            return;
        start = chosen;
        auto overwrite = [&]() {
            return prompt->message(QMessageBox::Warning, theMeasureWidget, tr("Save"), tr("File exists. Overwrite?"),
                                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        };
        if (QFileInfo::exists(chosen) && !overwrite())
            continue;
        const QFileInfo info(chosen);
        finalName =
            info.path() + QLatin1Char('/') + info.fileName().section(QLatin1Char('.'), 0, 0) + QStringLiteral(".txt");
        // The name written may be another file than the one chosen: it is not replaced unasked.
        if (finalName != chosen && QFileInfo::exists(finalName) && !overwrite())
            continue;
        break;
    }
    VnAppSettings::theLastExcelFile = finalName;
    if (!writeTextFile(finalName))
        prompt->message(QMessageBox::Warning, theMeasureWidget, tr("Save error"),
                        tr("The file cannot be opened for writing."), QMessageBox::Ok);
}

bool VnScManipMeasure::writeTextFile(const QString& aPath)
{
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    QString why;
    if (writeText(buffer) && VnSafeFile::write(aPath, text, why))
        return true;
    if (!why.isEmpty())
        VnAppError::logError(why);
    return false;
}

bool VnScManipMeasure::writeText(QIODevice& aDevice)
{
    QString name;
    const VnCalibData calibration = theKernelData->getCurrentCalibData(name);
    const QChar tab(QLatin1Char('\t'));
    const QChar lf(QLatin1Char('\n'));
    QString text = tr("Media file:") + tab + theKernelData->getMediaInfo().getMediaFilePath() + lf;
    text += tr("Base measurement unit:") + calibration.theUnit + lf;
    text += lf;
    text += tr("Object name") + tab;
    for (const QString& column : std::as_const(theColumnNames))
        text += column + tab;
    text += lf;
    for (int row = 0; row < theTable->rowCount(); ++row) {
        const QTableWidgetItem* header = theTable->verticalHeaderItem(row);
        const auto found = header ? theRowObjects.constFind(header->text()) : theRowObjects.cend();
        if (found == theRowObjects.cend())
            continue;
        VnScManipulator* tool = theKernelData->getScManipulator(found->first);
        if (!tool)
            continue;
        text += tool->getObjectName(found->second) + kFiller + QString::number(found->second) + tab;
        QStringList units;
        const QList<QVariant> values =
            tool->getValues(theColumnNames, theKernelData->getObject(found->first, found->second), units);
        for (const QVariant& value : values)
            text += valueText(value) + tab;
        text += lf;
    }
    QStringEncoder encoder(QStringConverter::System);
    const QByteArray bytes = encoder.encode(text);
    if (aDevice.write(bytes) != bytes.size())
        return false;
    // A file takes the bytes into its buffer first: a full disk shows only when they go out.
    auto* file = qobject_cast<QFileDevice*>(&aDevice);
    return !file || file->flush();
}
