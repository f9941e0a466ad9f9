#pragma once

#include "VnCalibData.h"
#include "VnKernelTypes.h"
#include "VnScManipulator.h"

#include <QDockWidget>
#include <QMap>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>

class QIODevice;
class QTableWidget;
class VnKernelObjectData;
class VnSfMeasureWidget;

// The measurement window: a view tool without button or object type that docks "Measurements"
// into the main window. Every object of a measurable tool (flag 0x200) is one row of the objects
// table, with one column per value name; each measurable object type has a tab of statistics. The
// selected row and the view's current object follow each other, a right click offers the row's
// object menu, and the table is saved as tab-separated text.
//
// A row is linked to its object only by its label: the tool's object name, a blank and the index.
class VnScManipMeasure : public VnScManipulator
{
    Q_OBJECT

public:
    // Docks the window into aParent when it is the main window; with any other parent the window
    // stays undocked, owned by the tool.
    explicit VnScManipMeasure(QObject* aParent);
    ~VnScManipMeasure() override;

    // Connects the kernel's signals; the tool has no button.
    void initManipulator(QToolBar* aToolBar) override;
    void setScEditor(VnScEditor* anEditor) override;

    // The row of an object, -1 when it has none (or its tool gives no name or index).
    int findObjectRow(int aType, int anIndex, VnScManipulator* aTool);
    int findObjectRow(const VnScObject* anObject);
    // Writes the object's values under the columns of their names.
    void fillObjectRow(int aRow, VnScManipulator* aTool, const VnKernelObjectData* aData);
    // Removes every column that no row fills, except the blank filler column.
    void removeEmptyColumns();
    // Fills the four rows of aTable (average, minimum, maximum, population standard deviation)
    // from the objects table's texts of the rows of aTypeName. aTool is not needed.
    void updateStatistics(QTableWidget* aTable, VnScManipulator* aTool, const QString& aTypeName);
    // Writes the objects table as tab-separated text (the system's encoding, LF line ends) to
    // aPath, replacing it only once everything is written; false when that fails.
    bool writeTextFile(const QString& aPath);
    // The same text written to aDevice, already open; false when a write fails.
    bool writeText(QIODevice& aDevice);

    VnSfMeasureWidget* getMeasureWidget() const { return theMeasureWidget; }
    QDockWidget* getDock() const { return theDock; }
    const QStringList& getColumnNames() const { return theColumnNames; }
    QTableWidget* getStatTable(const QString& aTypeName) const { return theStatTables.value(aTypeName, nullptr); }

    // A value's text as the window shows it: two digits after the point at most, cut, not rounded;
    // a number that six significant digits write with an exponent is written out fixed first, with
    // the two decimals (1234567.00). The statistics' texts likewise, from six significant digits.
    static QString valueText(const QVariant& aValue);
    static QString statisticText(double aValue);

public slots:
    void slotAfterCalibrationChangedInKernel(QString aName, VnCalibData aData);
    void slotObjectShowInKernel(int aType, int anIdx, bool aShow);
    void slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotObjectBeforeRemoveInKernel(int aType, int anIdx);
    void slotObjectRemovedInKernel(int aType, int anIdx);
    void slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotFrameReadyStopInKernel(Int64 aFrame);
    void slotManipulatorsLoadedInKernel();
    void slotCanvasObjectCurrent(VnScObject* anObject);
    void slotTableCurrentChanged(int aRow, int aColumn);
    void slotColumnMoved(int aSection, int anOldIndex, int aNewIndex);
    void slotExportData();
    void slotContextMenu(QPoint aGlobalPos, int aRow);

private:
    // The tool of aType when its objects are measurable, else null.
    VnScManipulator* measurableTool(int aType) const;
    // The tool that owns a canvas object, with the index of the kernel object it shows (-1 when
    // none); null when the object has no tool.
    VnScManipulator* ownerOf(const VnScObject* anObject, int* anIndex) const;
    // The row's object: its type and index, its tool and its item; false when any is missing.
    bool rowObject(int aRow, int* aType, VnScManipulator** aTool, VnScObject** anObject) const;
    // Refills the rows of aType's objects (all, or only the animated ones).
    void refillType(int aType, VnScManipulator* aTool, bool anAnimatedOnly);
    // Refills the statistics of every type name of aTool.
    void updateToolStatistics(VnScManipulator* aTool);
    void updateStatisticsOf(const QString& aTypeName);
    void showTab(const QString& aTypeName);
    // Sets the text of cell (aRow, aColumn), reusing its item.
    static void setCellText(QTableWidget* aTable, int aRow, int aColumn, const QString& aText);
    static QString rowLabel(const QString& aName, int anIndex);

    QPointer<QDockWidget> theDock;
    // The dock when no main window took it.
    QDockWidget* theOwnDock = nullptr;
    VnSfMeasureWidget* theMeasureWidget = nullptr;
    QTableWidget* theTable = nullptr;
    QStringList theColumnNames;
    QMap<QString, QPair<int, int>> theRowObjects;
    // Row by row, what theRowObjects gives for its label: refills walk the rows without reading
    // every label back.
    QList<QPair<int, int>> theRowKeys;
    QMap<QString, QTableWidget*> theStatTables;
    // The numbers of each column the statistics read, kept between refreshes for their room.
    QList<QList<double>> theStatNumbers;
};
