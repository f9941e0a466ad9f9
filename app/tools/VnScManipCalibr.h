#pragma once

#include "SfBuiltinTools.h"
#include "SfGuiCalibrationTool.h"
#include "VnCalibData.h"
#include "VnScEditor.h"
#include "VnScManipulator.h"

#include <QColor>
#include <QCursor>
#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QGraphicsLineItem;
class VnScCalibGrid;
class VnScCalibRuler;
class VnScCalibSight;

// The calibration tool: keeps the named calibrations of the "Calibration tools" tool bar in step
// with the kernel's calibration table, lets the user make, select, rename and delete them and
// measure a line of known length to set one, and shows the calibrated grid, ruler and sight.
//
// A calibration's scale is the real width of the whole image frame in its unit: one unit spans
// W / scale image pixels on an image W pixels wide. A scale of 0.01 or less is uncalibrated (grid
// and ruler draw nothing).
//
// Every change goes to the kernel as an undo command; the tool follows the kernel's calibration
// signals, so undo, redo and changes made elsewhere show in its list. It has no object type and no
// tool button: it never becomes the view's current tool and only receives the mouse while its draw
// button holds the view's mouse grab. The list's entry 0 is always "None"; the others are the
// calibrations in the order they arrived.
//
// Calling order: construction with the tool bar, setUndoStack (reads the stored calibrations into
// the kernel), setScEditor (makes the items, selects "None"). The destructor stores the kernel's
// table in the settings. GUI thread only.
class VnScManipCalibr : public VnScManipulator
{
    Q_OBJECT

public:
    // The list's limits on "New": a press that brings it to this many entries disables "New"...
    static constexpr int kNewLimit = 20;
    // ...and so does a calibration arriving from the kernel that brings it to this many; fewer
    // after a removal enable it again.
    static constexpr int kKernelLimit = 10;
    // Scales up to this are uncalibrated.
    static constexpr double kMinScale = 0.01;
    // The custom actions on the grid: one line every 1, 5, 10 or 100 cells.
    enum GridAction
    {
        GridX1 = 0,
        GridX5 = 1,
        GridX10 = 2,
        GridX100 = 3
    };

    // Puts its controls on aToolBar (the "Calibration tools" tool bar).
    VnScManipCalibr(QToolBar* aToolBar, QObject* aParent);
    ~VnScManipCalibr() override;

    // The calibration role of the main window: the tool on its tool bar, reset after every load.
    static SfToolEntry toolEntry();

    void setUndoStack(QUndoStack* aStack) override;
    // "Set color" for everything; "Properties" for the ruler, own actions for the grid; none of the
    // three ever joins a selection of several objects.
    int getScObjectFlags(VnScObject* anObject) override;
    QList<QPair<QString, int>> getCustomActions() override;
    void setScEditor(VnScEditor* anEditor) override;
    // While the draw button is on: the press fixes one end of the calibration line, moves drag
    // the other, the release asks for the line's real length.
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    // The calibration items are neither deleted nor hidden this way.
    void removeScObject(VnScObject* anObject) override;
    // Recolours the three items together when anObject is one of them.
    void setColorScObject(VnScObject* anObject, QColor aColor) override;
    // The grid's and the ruler's property dialogs.
    void editScObject(VnScObject* anObject, QPoint aGlobalPos) override;
    void actionOnScObject(VnScObject* anObject, QPoint aGlobalPos, int anAction) override;
    const QCursor& getCursor() const override;

    SfGuiCalibrationTool* getCalibrationTool() const { return theCalibrationTool; }
    VnScCalibGrid* getGrid() const { return theGrid.get(); }
    VnScCalibRuler* getRuler() const { return theRuler.get(); }
    VnScCalibSight* getSight() const { return theSight.get(); }
    QColor getColor() const { return theColor; }
    bool isDrawing() const { return theDrawing; }
    bool isRenaming() const { return theRenaming; }
    QGraphicsLineItem* getLine() const { return theLine.get(); }
    QGraphicsLineItem* getDottedLine() const { return theDottedLine.get(); }

public slots:
    void slotCalibrationActivated(int anIndex);
    void slotNewCalibration();
    void slotDeleteCalibration();
    void slotRenameCalibration();
    void slotCalibrationItemRenamed();
    void slotCalibrButtonToggled(bool anOn);
    void slotShowGrid(bool aShow);
    void slotShowRuler(bool aShow);
    void slotShowSight(bool aShow);
    void slotColorPickerColorSelected(const QColor& aColor);
    void slotCalibrationCreatedInKernel(const QString& aName, const VnCalibData& aData);
    void slotCalibrationRemovedInKernel(const QString& aName);
    void slotCalibrationChangedInKernel(const QString& aName, const VnCalibData& aData);
    void slotCalibrationCurrentInKernel(const QString& aName, const VnCalibData& aData);
    void slotCalibrationRenamedInKernel(const QString& anOld, const QString& aNew);
    void slotMediaLoadedInKernel();
    void slotCurrentResChangedByCameraInKernel(QSize anOld, QSize aNew);
    void slotCurrentObjectChanged(VnScObject* anObject);
    // The grid's origin back to (0, 0), the ruler back to the bottom right.
    void slotResetObjectsPos();

private:
    // Shows the calibration of list entry anIndex (the current one) on the grid and ruler and
    // enables the controls that need a calibration; ends a rename of another entry.
    void applyCalibration(int anIndex);
    // The list is no longer being edited.
    void endListEditing();
    // Gives the grid and ruler the cell size of aData on an image anImageWidth pixels wide.
    void showCalibration(const VnCalibData& aData, double anImageWidth);
    // The name of the current list entry (not what is typed in its edit field).
    QString currentEntry() const;
    // The list entry of a calibration (never entry 0, "None"); -1 when there is none.
    int entryOf(const QString& aName) const;
    void setItemsColor(const QColor& aColor);
    bool isCalibrationItem(const VnScObject* anObject) const;
    // Asks for the real length of the line from the last press to anEnd and sets the current
    // calibration from it.
    void measureLine(const QPoint& anEnd);
    void removeLines();
    QWidget* dialogParent() const;
    // Runs aChange with the kernel slots blocked, so that the tool skips the echo of its own
    // commands; the block in force before is kept.
    void withSlotsBlocked(const std::function<void()>& aChange);
    // Pushes one of the tool's own commands (inside withSlotsBlocked).
    void push(QUndoCommand* aCommand);

    QPointer<SfGuiCalibrationTool> theCalibrationTool;
    QCursor theCalCursor;
    QCursor theSavedCursor;
    int theStartX = 0;
    int theStartY = 0;
    std::unique_ptr<QGraphicsLineItem> theLine;
    std::unique_ptr<QGraphicsLineItem> theDottedLine;
    bool theDrawing = false;
    std::unique_ptr<VnScCalibGrid> theGrid;
    std::unique_ptr<VnScCalibRuler> theRuler;
    std::unique_ptr<VnScCalibSight> theSight;
    double theZoom = 1.0;
    QString theCurrentName;
    bool theRenaming = false;
    int theRenameIndex = -1;
    QColor theColor;
    // The view and canvas may go before the tool (the main window takes its view down first).
    QPointer<VnScEditor> theView;
    QPointer<QObject> theCanvas;
    QMetaObject::Connection theRenameConnection;
};
