/*
 * Keeps a combo box of named calibrations in step with the kernel's calibration table, and draws
 * three canvas aids (grid, ruler and sight) whose spacing comes from the current calibration's
 * scale. User actions push undo commands inside withSlotsBlocked, so the kernel's echo signals are
 * skipped and the tool updates the list itself; changes that start elsewhere, such as an undo,
 * reach the list through the kernel slots. setUndoStack puts "None" at entry 0 and loads the
 * stored calibrations, and setScEditor builds the aids and selects "None". Drawing a line with the
 * draw button grabs the mouse, and the release turns the line's length into a new scale. The
 * destructor saves the table to the settings.
 */
#include "VnScManipCalibr.h"

#include "MyQCanvas.h"
#include "QtwColorButton.h"
#include "SfDialogRunner.h"
#include "SfGuiCalibrationTool.h"
#include "SfGuiCalibrator.h"
#include "SfGuiGridProperties.h"
#include "SfGuiMainWindow.h"
#include "SfGuiRulerProperties.h"
#include "VnAppSettings.h"
#include "VnComboText.h"
#include "VnPrompt.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScCalibGrid.h"
#include "VnScCalibRuler.h"
#include "VnScCalibSight.h"
#include "VnScEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsLineItem>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUndoStack>

#include <cmath>

namespace {

// Grid multipliers offered on the grid's menu, picked in actionOnScObject by the action number.
const int kGridMultipliers[] = {1, 5, 10, 100};

// The uncalibrated state.
VnCalibData noCalibration()
{
    return VnCalibData(0.0, QStringLiteral("pix"), 0.0);
}

// Canvas pixels of one unit of aData on an image anImageWidth pixels wide, at aZoom; 0 for an
// uncalibrated scale.
double cellSizeOf(const VnCalibData& aData, double anImageWidth, double aZoom)
{
    // The scale is the width of the whole frame in units, so the cell size is zoom × image width /
    // scale. For example, a 1920-pixel image calibrated as 96 units wide gives 20 canvas pixels a
    // unit at zoom 1 and 40 at zoom 2.
    return aData.theScale > VnScManipCalibr::kMinScale ? aZoom * anImageWidth / aData.theScale : 0.0;
}

} // namespace

// The cursor's hot spot is at (7, 23) in the pixmap.
VnScManipCalibr::VnScManipCalibr(QToolBar* aToolBar, QObject* aParent)
    : VnScManipulator(aToolBar, aParent), theCalCursor(QPixmap(QStringLiteral(":/CalCursor.png")), 7, 23)
{
    // The returned settings are not used here; the call comes before the static grid colour is
    // read.
    getAppSettings();
    theColor = VnAppSettings::theGridColor;

    // The tool is never the view's current tool, so it has no button of its own.
    delete theToolButton;
    // Nulled so that no later code reaches the deleted button.
    theToolButton = nullptr;

    theCalibrationTool = new SfGuiCalibrationTool(aToolBar, nullptr, Qt::WindowFlags());
    theCalibrationTool->theCpColor->setCurrentColor(theColor);

    SfGuiCalibrationTool* controls = theCalibrationTool;
    // QComboBox emits activated only on a user's choice, so the setCurrentIndex calls in the
    // kernel slots never re-enter slotCalibrationActivated.
    connect(controls->theCbCalibrations, &QComboBox::activated, this, &VnScManipCalibr::slotCalibrationActivated);
    connect(controls->theTbNew, &QToolButton::clicked, this, &VnScManipCalibr::slotNewCalibration);
    connect(controls->theTbDelete, &QToolButton::clicked, this, &VnScManipCalibr::slotDeleteCalibration);
    connect(controls->theTbRename, &QToolButton::clicked, this, &VnScManipCalibr::slotRenameCalibration);
    connect(controls->theTbDrawCalibr, &QToolButton::toggled, this, &VnScManipCalibr::slotCalibrButtonToggled);
    connect(controls->theChBShowGrid, &QCheckBox::toggled, this, &VnScManipCalibr::slotShowGrid);
    connect(controls->theChBShowRuler, &QCheckBox::toggled, this, &VnScManipCalibr::slotShowRuler);
    connect(controls->theChBShowSight, &QCheckBox::toggled, this, &VnScManipCalibr::slotShowSight);
    connect(controls->theCpColor, &QtwColorButton::colorChanged, this, &VnScManipCalibr::slotColorPickerColorSelected);
}

VnScManipCalibr::~VnScManipCalibr()
{
    // The calibrations last from run to run.
    VnAppSettings::setCalibrations(theKernelData->getCalibrations());
    // The grabber is released only while a line is being drawn, because only the draw button takes
    // it.
    getAppSettings()->writeSettings();
    if (theDrawing && theView)
        theView->setMouseGrabber(this, false);
}

SfToolEntry VnScManipCalibr::toolEntry()
{
    SfToolEntry entry;
    entry.create = [](QToolBar* aToolBar, QObject* aParent) -> VnScManipulator* {
        return new VnScManipCalibr(aToolBar, aParent);
    };
    entry.wire = [](SfGuiMainWindow& aWindow, VnScManipulator* aTool) {
        // Held through a QPointer, so a reset after the tool is gone does nothing.
        QPointer<VnScManipCalibr> tool = qobject_cast<VnScManipCalibr*>(aTool);
        aWindow.setAfterLoadReset([tool] {
            if (tool)
                tool->slotResetObjectsPos();
        });
    };
    return entry;
}

// --- set-up ----------------------------------------------------------------------------------------

void VnScManipCalibr::setUndoStack(QUndoStack* aStack)
{
    VnScManipulator::setUndoStack(aStack);
    // Unique connections keep a second call from connecting each kernel signal twice.
    const auto unique = Qt::UniqueConnection;
    connect(theSignalCenter, &VnSFSignalCenter::signalCalibrationCreated, this,
            &VnScManipCalibr::slotCalibrationCreatedInKernel, unique);
    connect(theSignalCenter, &VnSFSignalCenter::signalCalibrationRemoved, this,
            &VnScManipCalibr::slotCalibrationRemovedInKernel, unique);
    connect(theSignalCenter, &VnSFSignalCenter::signalCalibrationChanged, this,
            &VnScManipCalibr::slotCalibrationChangedInKernel, unique);
    connect(theSignalCenter, &VnSFSignalCenter::signalCalibrationCurrent, this,
            &VnScManipCalibr::slotCalibrationCurrentInKernel, unique);
    connect(theSignalCenter, &VnSFSignalCenter::signalCalibrationRenamed, this,
            &VnScManipCalibr::slotCalibrationRenamedInKernel, unique);
    connect(theSignalCenter, &VnSFSignalCenter::signalMediaLoaded, this, &VnScManipCalibr::slotMediaLoadedInKernel,
            unique);
    connect(theSignalCenter, &VnSFSignalCenter::signalCurrentResChangedByCamera, this,
            &VnScManipCalibr::slotCurrentResChangedByCameraInKernel, unique);

    if (!theCalibrationTool)
        return;
    QComboBox* list = theCalibrationTool->theCbCalibrations;
    // Entry 0 is always "None". entryOf starts its search at 1 and the kernel slots map an empty
    // name to entry 0, both relying on this.
    list->insertItem(0, tr("None"));
    const QMap<QString, VnCalibData> stored = VnAppSettings::getCalibrations();
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        // An empty name is the kernel's "None"; a name the kernel refuses never enters the list.
        if (it.key().isEmpty())
            continue;
        pushBlocked(new CmdCreateCalibration(it.key(), it.value()));
        // A stored name enters the list only when the kernel's table holds it after the create and
        // the list does not have it yet.
        if (theKernelData->getCalibrations().contains(it.key()) && entryOf(it.key()) < 0)
            list->addItem(it.key());
    }
}

void VnScManipCalibr::setScEditor(VnScEditor* anEditor)
{
    VnScManipulator::setScEditor(anEditor);
    // Each call makes fresh aids and replaces the ones from an earlier call.
    theView = anEditor;
    MyQCanvas* canvas = anEditor ? anEditor->getCanvas() : nullptr;
    theCanvas = canvas;

    theGrid = std::make_unique<VnScCalibGrid>(this, canvas, QStringLiteral("Grid"), anEditor);
    theRuler = std::make_unique<VnScCalibRuler>(this, canvas, QStringLiteral("CalibRuler"), anEditor);
    theSight = std::make_unique<VnScCalibSight>(this, canvas, QStringLiteral("Sight"), anEditor);
    theGrid->setColor(theColor);
    theGrid->setPenStyle(Qt::DotLine);
    theGrid->setCellSize(50.0);
    // Z values of -99, -98 and -97 put the grid lowest and the sight highest among the aids.
    theGrid->setZ(-99);
    theSight->setColor(theColor);
    theSight->setZ(-97);
    theRuler->setColor(theColor);
    theRuler->setStep(50.0, tr("pix"));
    theRuler->setZ(-98);
    if (anEditor)
        theRuler->adjustScale(anEditor->worldMatrix());

    if (theCalibrationTool) {
        theCalibrationTool->theCbCalibrations->setCurrentIndex(0);
        // The aids are made first because applyCalibration(0) sets their spacing from the
        // uncalibrated state, for which cellSizeOf gives 0.
        applyCalibration(0);
    }
    // An empty name is the kernel's "None", so the kernel starts with no current calibration.
    pushBlocked(new CmdCurrentCalibration(QString()));

    if (anEditor)
        connect(anEditor, &VnScEditor::signalCurrentObjectChanged, this, &VnScManipCalibr::slotCurrentObjectChanged,
                Qt::UniqueConnection);
    if (canvas) {
        // A resized canvas puts the grid offset and the ruler back at their start positions.
        connect(canvas, &MyQCanvas::resized, this, &VnScManipCalibr::slotResetObjectsPos, Qt::UniqueConnection);
        // A canvas takes its items with it; the tool must not delete them again.
        connect(canvas, &QObject::destroyed, this, [this] {
            (void)theGrid.release();
            (void)theRuler.release();
            (void)theSight.release();
            (void)theLine.release();
            (void)theDottedLine.release();
        });
    }
}

// --- the list --------------------------------------------------------------------------------------

void VnScManipCalibr::withSlotsBlocked(const std::function<void()>& aChange)
{
    // The earlier state is restored rather than false, so a nested call does not unblock the slots
    // of an outer one still in progress.
    const bool wasBlocked = slotsBlocked();
    blockKernelSlots(true);
    aChange();
    blockKernelSlots(wasBlocked);
}

void VnScManipCalibr::push(QUndoCommand* aCommand)
{
    // QUndoStack::push runs the command. Without a stack the command is deleted and never runs, so
    // the kernel stays unchanged.
    if (theUndoStack)
        theUndoStack->push(aCommand);
    else
        delete aCommand;
}

QString VnScManipCalibr::currentEntry() const
{
    if (!theCalibrationTool)
        return QString();
    const QComboBox* list = theCalibrationTool->theCbCalibrations;
    // For entry 0 this is the text "None"; callers that need the kernel's empty name check for
    // index 0 themselves.
    return list->itemText(list->currentIndex());
}

int VnScManipCalibr::entryOf(const QString& aName) const
{
    if (!theCalibrationTool)
        return -1;
    const QComboBox* list = theCalibrationTool->theCbCalibrations;
    // The search starts at 1, so a calibration named like the "None" entry is never matched to
    // entry 0. The first match wins.
    for (int i = 1; i < list->count(); ++i) {
        if (list->itemText(i) == aName)
            return i;
    }
    return -1;
}

void VnScManipCalibr::endListEditing()
{
    disconnect(theRenameConnection);
    // The handle is reset so that a later disconnect has nothing to act on.
    theRenameConnection = QMetaObject::Connection();
    if (theCalibrationTool)
        theCalibrationTool->theCbCalibrations->setEditable(false);
    theRenaming = false;
}

void VnScManipCalibr::showCalibration(const VnCalibData& aData, double anImageWidth)
{
    const double cell = cellSizeOf(aData, anImageWidth, theZoom);
    if (theGrid) {
        theGrid->setCellSize(cell);
        // Each calibration shown starts the grid at the canvas origin.
        theGrid->setOffset(0.0, 0.0);
    }
    if (theRuler)
        theRuler->setStep(cell, aData.theUnit);
}

void VnScManipCalibr::applyCalibration(int anIndex)
{
    if (!theCalibrationTool)
        return;
    // A call for the entry being renamed, made while renaming, only clears the renaming flag. The
    // list and the aids stay as they are.
    if (theRenaming && anIndex == theRenameIndex) {
        theRenaming = false;
        return;
    }
    SfGuiCalibrationTool* controls = theCalibrationTool;
    QComboBox* list = controls->theCbCalibrations;
    // Choosing another entry ends a rename that was left unfinished.
    if (list->isEditable())
        endListEditing();

    // Only a real calibration enables delete, rename, drawing and the grid check box.
    const bool calibrated = list->currentIndex() > 0;
    controls->theTbDelete->setEnabled(calibrated);
    controls->theTbRename->setEnabled(calibrated);
    controls->theTbDrawCalibr->setEnabled(calibrated);
    controls->theChBShowGrid->setEnabled(calibrated);

    // Entry 0 is "None" even when a calibration bears that name.
    const VnCalibData data =
        calibrated ? theKernelData->getCalibrations().value(currentEntry(), noCalibration()) : noCalibration();
    showCalibration(data, theKernelData->getCurrentImageSize().width());
    // Kept as the old name for a later rename.
    theCurrentName = currentEntry();
    updateCanvas();
}

void VnScManipCalibr::slotCalibrationActivated(int anIndex)
{
    // Entry 0 stands for the kernel's empty name.
    const QString name = anIndex == 0 ? QString() : currentEntry();
    // A choice that leaves the kernel's current calibration as it is (the entry already current, or
    // a name the kernel does not hold yet while a rename ends) is no undo step: undo would do nothing.
    const bool changes = name != theKernelData->getCurrentCalibName() &&
                         (name.isEmpty() || theKernelData->getCalibrations().contains(name));
    withSlotsBlocked([&] {
        // Slots are blocked, so the kernel's "current" signal does not apply the entry a second
        // time.
        applyCalibration(anIndex);
        if (changes)
            push(new CmdCurrentCalibration(name));
    });
}

void VnScManipCalibr::slotNewCalibration()
{
    if (!theCalibrationTool)
        return;
    const QString base = tr("New calibration");
    QString candidate = tr("New calibration1");
    // The first free name is used. For example, with "New calibration1" and "New calibration2"
    // taken, the loop tries base + "2", which is taken, then base + "3".
    for (int n = 2; theKernelData->getCalibrations().contains(candidate); ++n)
        candidate = base + QString::number(n);

    withSlotsBlocked([&] {
        if (theUndoStack)
            theUndoStack->beginMacro(tr("Create calibration"));
        push(new CmdCreateCalibration(candidate, noCalibration()));
        SfGuiCalibrationTool* controls = theCalibrationTool;
        QComboBox* list = controls->theCbCalibrations;
        list->addItem(candidate);
        list->setCurrentIndex(list->count() - 1);
        list->setFocus();
        // The count includes "None".
        if (list->count() >= kNewLimit)
            controls->theTbNew->setEnabled(false);
        applyCalibration(list->currentIndex());
        push(new CmdCurrentCalibration(candidate));
        if (theUndoStack)
            theUndoStack->endMacro();
    });
}

void VnScManipCalibr::slotDeleteCalibration()
{
    if (!theCalibrationTool)
        return;
    QComboBox* list = theCalibrationTool->theCbCalibrations;
    const int index = list->currentIndex();
    if (index <= 0)
        return;
    const QString name = currentEntry();
    withSlotsBlocked([&] {
        // The list and the kernel switch to "None" before the entry is removed. Undoing the macro
        // therefore restores the calibration first and then makes it current.
        list->setCurrentIndex(0);
        applyCalibration(0);
        if (theUndoStack)
            theUndoStack->beginMacro(tr("Remove calibration"));
        push(new CmdCurrentCalibration(QString()));
        push(new CmdRemoveCalibration(name));
        // The kernel slots are blocked, so the tool removes the item itself.
        list->removeItem(index);
        if (theUndoStack)
            theUndoStack->endMacro();
    });
    if (list->count() < kKernelLimit)
        theCalibrationTool->theTbNew->setEnabled(true);
}

void VnScManipCalibr::slotRenameCalibration()
{
    if (!theCalibrationTool)
        return;
    QComboBox* list = theCalibrationTool->theCbCalibrations;
    if (list->currentIndex() <= 0)
        return;
    list->setEditable(true);
    // Names are matched exactly and never completed: completing "New" to "New calibration1" would
    // rename to a name the user did not type.
    list->setCompleter(nullptr);
    theCurrentName = currentEntry();
    QLineEdit* edit = list->lineEdit();
    // The kernel keeps no longer name.
    edit->setMaxLength(VnCalibData::kMaxTextLength);
    edit->setText(theCurrentName);
    disconnect(theRenameConnection);
    // Any earlier Return connection is dropped first, so one press ends one rename.
    theRenameConnection = connect(edit, &QLineEdit::returnPressed, this, &VnScManipCalibr::slotCalibrationItemRenamed);
    edit->setFocus();
    edit->selectAll();
    theRenaming = true;
    // applyCalibration compares its argument with this index while renaming.
    theRenameIndex = list->currentIndex();
}

void VnScManipCalibr::slotCalibrationItemRenamed()
{
    disconnect(theRenameConnection);
    theRenameConnection = QMetaObject::Connection();
    theRenaming = false;
    if (!theCalibrationTool)
        return;
    QComboBox* list = theCalibrationTool->theCbCalibrations;
    // An editable combo box reports the line edit's text here.
    const QString newName = list->currentText();
    if (newName.isEmpty()) {
        // An empty name would be the kernel's "None"; the old name stays.
        endListEditing();
        return;
    }
    if (newName.contains(QLatin1Char(';')) || newName.contains(QLatin1Char('/'))) {
        // The stored table separates its fields and entries by these; the old name stays.
        list->setItemText(theRenameIndex, theCurrentName);
        endListEditing();
        VnPrompt::get()->message(QMessageBox::Warning, dialogParent(), tr("Rename calibration"),
                                 tr("A calibration name cannot hold \";\" or \"/\"."));
        return;
    }
    pushBlocked(new CmdRenameCalibration(theCurrentName, newName));
    // The list stays editable until applyCalibration or endListEditing ends it.
    theCurrentName = newName;
}

// --- kernel signals ----------------------------------------------------------------------------------

void VnScManipCalibr::slotCalibrationCreatedInKernel(const QString& aName, const VnCalibData&)
{
    // Reached for creates that do not come from the tool's own blocked actions, such as the undo
    // of a delete.
    if (slotsBlocked() || !theCalibrationTool)
        return;
    QComboBox* list = theCalibrationTool->theCbCalibrations;
    list->addItem(aName);
    if (list->count() >= kKernelLimit)
        theCalibrationTool->theTbNew->setEnabled(false);
}

void VnScManipCalibr::slotCalibrationRemovedInKernel(const QString& aName)
{
    if (slotsBlocked() || !theCalibrationTool)
        return;
    QComboBox* list = theCalibrationTool->theCbCalibrations;
    const int index = entryOf(aName);
    if (index < 0)
        return;
    // When the current entry is removed, the list switches to "None" first so the aids stop
    // showing the removed scale.
    if (index == list->currentIndex()) {
        list->setCurrentIndex(0);
        applyCalibration(0);
    }
    list->removeItem(index);
    if (list->count() < kKernelLimit)
        theCalibrationTool->theTbNew->setEnabled(true);
}

void VnScManipCalibr::slotCalibrationChangedInKernel(const QString& aName, const VnCalibData&)
{
    if (slotsBlocked() || !theCalibrationTool)
        return;
    const int index = entryOf(aName);
    // A changed entry is redrawn only when it is the one shown.
    if (index >= 1 && index == theCalibrationTool->theCbCalibrations->currentIndex())
        applyCalibration(index);
}

void VnScManipCalibr::slotCalibrationCurrentInKernel(const QString& aName, const VnCalibData&)
{
    if (slotsBlocked() || !theCalibrationTool)
        return;
    // A name the list does not hold is ignored.
    const int index = aName.isEmpty() ? 0 : entryOf(aName);
    if (index < 0)
        return;
    theCalibrationTool->theCbCalibrations->setCurrentIndex(index);
    applyCalibration(index);
}

void VnScManipCalibr::slotCalibrationRenamedInKernel(const QString& anOld, const QString& aNew)
{
    if (slotsBlocked() || !theCalibrationTool)
        return;
    const int index = entryOf(anOld);
    if (index >= 0)
        theCalibrationTool->theCbCalibrations->setItemText(index, aNew);
}

void VnScManipCalibr::slotMediaLoadedInKernel()
{
    if (slotsBlocked() || !theCalibrationTool)
        return;
    // This is the only place in the file that reads theZoom from the kernel, so a media load
    // refreshes the zoom that all later spacing uses.
    theZoom = theKernelData->getCurrentZoom();
    applyCalibration(theCalibrationTool->theCbCalibrations->currentIndex());
}

void VnScManipCalibr::slotCurrentResChangedByCameraInKernel(QSize, QSize aNew)
{
    if (slotsBlocked())
        return;
    QString name;
    // The name is filled in by the kernel but is not used here.
    const VnCalibData data = theKernelData->getCurrentCalibData(name);
    // The scale is a width of the whole frame, so the grid keeps its real spacing on the new size.
    showCalibration(data, aNew.width());
    if (theRuler)
        theRuler->resetPosition();
    updateCanvas();
}

// --- drawing a calibration line --------------------------------------------------------------------

void VnScManipCalibr::slotCalibrButtonToggled(bool anOn)
{
    // Set even without a view, because the move handler checks it.
    theDrawing = anOn;
    if (!theView)
        return;
    if (anOn) {
        // The cursor is saved so that switching drawing off restores it, and the grab sends the
        // press, move and release events to this tool.
        theSavedCursor = theView->viewport()->cursor();
        theView->viewport()->setCursor(theCalCursor);
        theView->setMouseGrabber(this, true);
    } else {
        theView->viewport()->setCursor(theSavedCursor);
        theView->setMouseGrabber(this, false);
    }
}

void VnScManipCalibr::mousePressEvent(QMouseEvent* anEvent)
{
    MyQCanvas* canvas = theView ? theView->getCanvas() : nullptr;
    if (!canvas) {
        anEvent->ignore();
        return;
    }
    const QPoint point = anEvent->position().toPoint();
    theStartX = point.x();
    theStartY = point.y();
    // A new press drops the lines of an earlier one.
    removeLines();
    // A pen width of 0 is cosmetic in Qt. The dotted blue line above a solid white one stays
    // visible on light and dark images.
    QPen white{QColor(QStringLiteral("white")), 0};
    QPen dotted(QBrush(QColor(QStringLiteral("blue"))), 1.0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
    // One screen pixel at every zoom, as a rubber band should be.
    dotted.setCosmetic(true);
    theLine = std::make_unique<QGraphicsLineItem>(QLineF(point, point));
    theLine->setPen(white);
    theDottedLine = std::make_unique<QGraphicsLineItem>(QLineF(point, point));
    theDottedLine->setPen(dotted);
    canvas->addItem(theLine.get());
    canvas->addItem(theDottedLine.get());
    theLine->show();
    // The dotted line lies above the white one.
    theDottedLine->setZValue(theLine->zValue() + 1);
    theDottedLine->show();
    anEvent->accept();
}

void VnScManipCalibr::mouseMoveEvent(QMouseEvent* anEvent)
{
    if (!theDrawing) {
        anEvent->ignore();
        return;
    }
    const QPointF end = anEvent->position().toPoint();
    // Both line ends follow the pointer from the press point. A line that is null is skipped.
    for (QGraphicsLineItem* line : {theLine.get(), theDottedLine.get()}) {
        if (line)
            line->setLine(QLineF(line->line().p1(), end));
    }
    anEvent->accept();
}

void VnScManipCalibr::mouseReleaseEvent(QMouseEvent* anEvent)
{
    // Only a press on the view starts a line: a release of a press elsewhere measures nothing.
    if (!theLine) {
        anEvent->ignore();
        return;
    }
    measureLine(anEvent->position().toPoint());
    removeLines();
    updateCanvas();
    if (theCalibrationTool && theCalibrationTool->theTbDrawCalibr->isChecked())
        theCalibrationTool->theTbDrawCalibr->toggle();
    anEvent->accept();
}

void VnScManipCalibr::measureLine(const QPoint& anEnd)
{
    if (!theCalibrationTool)
        return;
    // Nothing is measured unless the current entry is in the kernel's table.
    const QString name = currentEntry();
    const QMap<QString, VnCalibData>& table = theKernelData->getCalibrations();
    if (!table.contains(name))
        return;
    const double dx = anEnd.x() - theStartX;
    const double dy = anEnd.y() - theStartY;
    const double pixels = std::sqrt(dx * dx + dy * dy);
    // A click without a drag has no length to set a scale from.
    if (pixels <= 0.0)
        return;
    VnCalibData calibration = table.value(name);
    const double width = theKernelData->getCurrentImageSize().width();
    // This value pre-fills the dialog in the calibration's current units. With a scale of 96 on a
    // 1920-pixel image it is 0.05, so a 200-pixel line shows 10. Uncalibrated, it is 1, so the
    // pixel count itself is shown.
    const double unitsPerPixel = calibration.theScale > kMinScale ? calibration.theScale / width : 1.0;

    SfGuiCalibrator dialog(theCalibrationTool, nullptr, false, Qt::WindowFlags());
    VnComboText::setCurrentText(dialog.theCbUnit, calibration.theUnit);
    dialog.theLeLength->setText(QString::number(pixels * unitsPerPixel, 'g', 6));
    if (SfDialogRunner::get()->exec(&dialog) == QDialog::Rejected)
        return;
    const double length = dialog.theLeLength->text().toDouble();
    calibration.theUnit = dialog.theCbUnit->currentText();
    // This inverts cellSizeOf. Typing 10 for a 200-pixel line at zoom 1 on a 1920-pixel image
    // gives a scale of 96, and cellSizeOf then gives 20 pixels a unit, which is 200 / 10.
    calibration.theScale = length / pixels * theZoom * width;
    withSlotsBlocked([&] {
        // Slots are blocked, so the tool applies the change itself instead of through the kernel's
        // "changed" signal.
        push(new CmdChangeCalibration(name, calibration));
        applyCalibration(theCalibrationTool->theCbCalibrations->currentIndex());
    });
}

void VnScManipCalibr::removeLines()
{
    // Deleting a QGraphicsItem takes it off its scene.
    theLine.reset();
    theDottedLine.reset();
}

// --- the aids --------------------------------------------------------------------------------------

void VnScManipCalibr::slotResetObjectsPos()
{
    if (theGrid)
        theGrid->setOffset(0.0, 0.0);
    if (theRuler)
        theRuler->resetPosition();
    updateCanvas();
}

void VnScManipCalibr::slotShowGrid(bool aShow)
{
    if (theGrid)
        theGrid->setVisible(aShow);
    updateCanvas();
}

void VnScManipCalibr::slotShowRuler(bool aShow)
{
    if (theRuler)
        theRuler->setVisible(aShow);
    updateCanvas();
}

void VnScManipCalibr::slotShowSight(bool aShow)
{
    if (theSight)
        theSight->setVisible(aShow);
    updateCanvas();
}

// --- colours -----------------------------------------------------------------------------------------

void VnScManipCalibr::setItemsColor(const QColor& aColor)
{
    theColor = aColor;
    if (theGrid)
        theGrid->setColor(aColor);
    if (theRuler)
        theRuler->setColor(aColor);
    if (theSight)
        theSight->setColor(aColor);
    // The static colour is kept so the next run and an empty selection use it.
    VnAppSettings::theGridColor = aColor;
}

void VnScManipCalibr::slotCurrentObjectChanged(VnScObject* anObject)
{
    if (!theCalibrationTool)
        return;
    QtwColorButton* picker = theCalibrationTool->theCpColor;
    // Blocking the picker stops colorChanged from recolouring the selection when the picker only
    // shows the current object's colour.
    const QSignalBlocker block(picker);
    picker->setCurrentColor(anObject ? anObject->getColor() : VnAppSettings::theGridColor);
}

void VnScManipCalibr::slotColorPickerColorSelected(const QColor& aColor)
{
    if (!aColor.isValid())
        return;
    const QList<VnScObject*> selection = theView ? theView->getSelectedTracks() : QList<VnScObject*>();
    const VnScObject* current = theView ? theView->getCurrentTrack() : nullptr;
    const int currentType = current ? current->rtti() : -1;
    // The aids take the colour when nothing is selected, or when the current track is the grid or
    // the ruler.
    if (selection.isEmpty() || currentType == VnScCalibGrid::GridObjectType ||
        currentType == VnScCalibRuler::RulerObjectType)
        setItemsColor(aColor);
    VnAppSettings::theGridColor = aColor;
    if (selection.isEmpty())
        return;
    if (theUndoStack)
        theUndoStack->beginMacro(tr("Change objects color"));
    // Each selected object is recoloured by the tool that owns it, and the macro makes all the
    // changes a single undo step.
    for (VnScObject* object : selection) {
        if (VnScManipulator* owner = object->getParentManipulator())
            owner->setColorScObject(object, aColor);
    }
    if (theUndoStack)
        theUndoStack->endMacro();
    updateCanvas();
}

bool VnScManipCalibr::isCalibrationItem(const VnScObject* anObject) const
{
    // Only the grid, ruler and sight count; lines being drawn do not.
    return anObject && (anObject == theGrid.get() || anObject == theRuler.get() || anObject == theSight.get());
}

void VnScManipCalibr::setColorScObject(VnScObject* anObject, QColor aColor)
{
    if (!isCalibrationItem(anObject))
        return;
    // Recolouring any one aid recolours all three, because they share one colour.
    setItemsColor(aColor);
    updateCanvas();
}

// --- the object menu ---------------------------------------------------------------------------------

int VnScManipCalibr::getScObjectFlags(VnScObject* anObject)
{
    // A null object gets 4 alone. The grid adds 32 and the ruler adds 1 to the 1028 the other
    // objects get.
    if (!anObject)
        return 4;
    switch (anObject->rtti()) {
    case VnScCalibGrid::GridObjectType:
        return 1024 + 32 + 4;
    case VnScCalibRuler::RulerObjectType:
        return 1024 + 4 + 1;
    default:
        return 1024 + 4;
    }
}

QList<QPair<QString, int>> VnScManipCalibr::getCustomActions()
{
    return {
        {tr("Grid x 1"), GridX1}, {tr("Grid x 5"), GridX5}, {tr("Grid x 10"), GridX10}, {tr("Grid x 100"), GridX100}};
}

void VnScManipCalibr::actionOnScObject(VnScObject* anObject, QPoint, int anAction)
{
    // Only the grid takes these actions, and only numbers from GridX1 to GridX100 are accepted.
    if (!anObject || anObject != theGrid.get() || anAction < GridX1 || anAction > GridX100)
        return;
    theGrid->setMultiplier(kGridMultipliers[anAction]);
    updateCanvas();
}

QWidget* VnScManipCalibr::dialogParent() const
{
    // Dialogs open over the view, or over the calibration controls when there is no view.
    return theView ? static_cast<QWidget*>(theView.data()) : static_cast<QWidget*>(theCalibrationTool.data());
}

void VnScManipCalibr::editScObject(VnScObject* anObject, QPoint aGlobalPos)
{
    if (anObject && anObject == theGrid.get()) {
        SfGuiGridProperties dialog(theView, nullptr, false, Qt::WindowFlags());
        dialog.move(aGlobalPos);
        VnComboText::setCurrentText(dialog.theCbGridSize, QString::number(theGrid->getMultiplier()));
        if (SfDialogRunner::get()->exec(&dialog) == QDialog::Rejected)
            return;
        bool number = false;
        // Only a whole number of at least 1 changes the multiplier; other text leaves it as it
        // was.
        const int multiplier = dialog.theCbGridSize->currentText().toInt(&number);
        if (number && multiplier >= 1)
            theGrid->setMultiplier(multiplier);
        updateCanvas();
    } else if (anObject && anObject == theRuler.get()) {
        SfGuiRulerProperties dialog(theView, nullptr, false, Qt::WindowFlags());
        dialog.move(aGlobalPos);
        dialog.theChBMarks->setChecked(theRuler->isMarksVisible());
        if (SfDialogRunner::get()->exec(&dialog) == QDialog::Rejected)
            return;
        theRuler->setMarksVisible(dialog.theChBMarks->isChecked());
        updateCanvas();
    }
}

void VnScManipCalibr::removeScObject(VnScObject* anObject)
{
    // Removing an aid only hides it, so the object menu never deletes the grid, ruler or sight.
    showScObject(anObject, false);
}

const QCursor& VnScManipCalibr::getCursor() const
{
    return theCalCursor;
}
