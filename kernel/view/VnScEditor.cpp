/*
 * A graphics view over a MyQCanvas that hands keyboard, mouse, wheel and context-menu input to the
 * current manipulator and the other tools, with mouse positions turned into canvas coordinates. It
 * keeps the current object and the selection, zooms through setWorldMatrix(), keeps the rulers in
 * step with scroll position, view matrix and kernel calibration, and turns dropped filter titles
 * into new filters. Control+Space puts it into pan mode: dragging scrolls, and clock timers show
 * and hide a VnPanWindow after delays. theManipulator, theSwitchedFrom, thePanMode, theSelection
 * and theCurrentTrack are the state that event(), the mouse handlers and the selection methods
 * share.
 */
#include "VnScEditor.h"

#include "MyQCanvas.h"
#include "QtwRuler.h"
#include "VnFilterManipulator.h"
#include "VnImageFilterPipe.h"
#include "VnPanWindow.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScManipulator.h"
#include "VnScObject.h"
#include "VnViewGeometry.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QUndoStack>
#include <QWheelEvent>

#include <cmath>

// slotShowPanWindow() scales the whole canvas to fit inside this size, keeping the aspect ratio.
const QSize VnScEditor::kPanMaxSize(160, 160);

namespace {

// Delays of the pan window: shown after the button has been held in pan mode, hidden after release.
constexpr int kShowPanDelayMs = 1500;
constexpr int kHidePanDelayMs = 2000;
// The rtti() value by which slotDeleteAllScItems() picks out animation paths for its first pass.
constexpr int kAnimationPathType = 1200;

// Allows a relative error of 1e-9, at least 1e-9 absolute: 3.0000000001 counts as whole, 0.5 does
// not, and NaN or infinity never does.
bool isWhole(double aValue)
{
    return std::isfinite(aValue) && std::abs(aValue - std::round(aValue)) < 1e-9 * qMax(1.0, std::abs(aValue));
}

} // namespace

VnScEditor::VnScEditor(QWidget* aParent) : QGraphicsView(aParent)
{
    init();
}

VnScEditor::VnScEditor(MyQCanvas* aCanvas, QWidget* aParent) : QGraphicsView(aParent)
{
    init();
    // init() comes first, so the pan timers and scroll-bar connections exist before the canvas is
    // attached.
    setCanvas(aCanvas);
}

VnScEditor::~VnScEditor()
{
    // The timers call back into the view; they go first.
    theShowPanTimer.reset();
    theHidePanTimer.reset();
}

void VnScEditor::init()
{
    // The view's signals carry objects; queued connections and signal spies need the type by name.
    qRegisterMetaType<VnScObject*>("VnScObject*");
    // The canvas sits at the top left corner of the viewport, and a new zoom or viewport size keeps
    // the scroll position: the tools place the contents themselves.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    // event() routes keys to the tools, so the view must be able to take keyboard focus by click
    // and by tab.
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Drag events arrive through the viewport of a scroll area, so both widgets must accept drops.
    viewport()->setAcceptDrops(true);
    // Scroll-bar value changes, whether from the user, setContentsPos() or the view itself, move
    // the rulers' range.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &VnScEditor::slotUpdateRulersPos);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &VnScEditor::slotUpdateRulersPos);
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this, &VnScEditor::slotUpdateRulersPos);
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, &VnScEditor::slotUpdateRulersPos);
    setWhatsThis(tr("The workspace area. Use for images view and manipulation."));
    setClock(VnViewClock::createSystem());
}

void VnScEditor::setClock(std::shared_ptr<VnViewClock> aClock)
{
    theClock = std::move(aClock);
    // The callbacks capture this; the destructor clears both timers before the rest of the view
    // goes, and panPress() and panRelease() rely on both timers being set.
    theShowPanTimer = theClock->createTimer([this] { slotShowPanWindow(); });
    theHidePanTimer = theClock->createTimer([this] { slotHidePanWindow(); });
}

void VnScEditor::setCanvas(MyQCanvas* aCanvas)
{
    // Drops every connection from the old canvas to this view, the resized signal among them.
    if (theCanvas)
        disconnect(theCanvas, nullptr, this, nullptr);
    theCanvas = aCanvas;
    setScene(aCanvas);
    if (!aCanvas)
        return;
    // The canvas paints everything; the view and its viewport paint no background of their own.
    setBackgroundBrush(Qt::NoBrush);
    viewport()->setAutoFillBackground(false);
    connect(aCanvas, &MyQCanvas::resized, this, &VnScEditor::slotCanvasResized);
    // Applies the new canvas size at once instead of waiting for its first resized signal.
    slotCanvasResized();
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    // The signal center outlives canvas changes and is never disconnected here, so
    // UniqueConnection keeps repeated setCanvas() calls from stacking duplicate slots.
    connect(center, &VnSFSignalCenter::signalCalibrationChanged, this, &VnScEditor::slotCalibrationChangedInKernel,
            Qt::UniqueConnection);
    connect(center, &VnSFSignalCenter::signalCalibrationCurrent, this, &VnScEditor::slotCalibrationChangedInKernel,
            Qt::UniqueConnection);
}

void VnScEditor::setZoomButtons(QToolButton* aFirst, QToolButton* aSecond, QToolButton* aThird, QToolButton* aFourth)
{
    theZoomButtons[0] = aFirst;
    theZoomButtons[1] = aSecond;
    theZoomButtons[2] = aThird;
    theZoomButtons[3] = aFourth;
}

void VnScEditor::getZoomButtons(QToolButton** aFirst, QToolButton** aSecond, QToolButton** aThird,
                                QToolButton** aFourth) const
{
    QToolButton** out[4] = {aFirst, aSecond, aThird, aFourth};
    for (int i = 0; i < 4; ++i) {
        // A null out-pointer is skipped, so callers can ask for only some of the buttons.
        if (out[i])
            *out[i] = theZoomButtons[i];
    }
}

void VnScEditor::setHorizontalRuler(QtwRuler* aRuler)
{
    theHorizontalRuler = aRuler;
}

void VnScEditor::setVerticalRuler(QtwRuler* aRuler)
{
    theVerticalRuler = aRuler;
}

void VnScEditor::setUnitLabel(QLabel* aLabel)
{
    theUnitLabel = aLabel;
}

void VnScEditor::setRulersVisible(bool aVisible)
{
    if (theHorizontalRuler)
        theHorizontalRuler->setVisible(aVisible);
    if (theVerticalRuler)
        theVerticalRuler->setVisible(aVisible);
    if (theUnitLabel)
        theUnitLabel->setVisible(aVisible);
}

// --- size, scroll position and zoom -------------------------------------------------------------

void VnScEditor::setFixedSize(int aWidth, int aHeight)
{
    // Only the maximum is set, capped by theMaximumAllowedSize; the view can still shrink below
    // it.
    setMaximumSize(qMin(aWidth, theMaximumAllowedSize.width()), qMin(aHeight, theMaximumAllowedSize.height()));
}

void VnScEditor::updateMaximumFromContents()
{
    setFixedSize(contentsWidth(), contentsHeight());
}

bool VnScEditor::setWorldMatrix(const QTransform& aMatrix)
{
    // toCanvas() and wheelEvent() invert the matrix, so a singular one (a zero scale, for example)
    // is refused and the old matrix stays.
    if (!aMatrix.isInvertible())
        return false;
    setTransform(aMatrix);
    for (VnScObject* object : viewObjects())
        object->adjustScale(aMatrix);
    // The scroll range follows the matrix by itself; this call only brings the rulers up to date.
    resizeContents(contentsWidth(), contentsHeight());
    return true;
}

void VnScEditor::fitToMainWindow()
{
    if (!theCanvas || theCanvas->width() <= 0 || theCanvas->height() <= 0)
        return;
    const double width = theCanvas->width();
    const double height = theCanvas->height();
    // Without a primary screen the first pass is skipped and only the viewport-based pass runs.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize size = screen->size();
        const double scale = qMin(size.width() / width, size.height() / height);
        setWorldMatrix(QTransform::fromScale(scale, scale));
        updateMaximumFromContents();
    }
    // Lets the window layout settle at the first scale, so that the view has its final size.
    QCoreApplication::processEvents();
    // The picture that fits needs no scroll bars, so the room is the viewport without those the
    // first scale's larger picture showed.
    const QSize room = maximumViewportSize().expandedTo(QSize(0, 0));
    // A zero room gives scale 0; setWorldMatrix() refuses it and the matrix from the first pass
    // stays.
    double scale = qMin(room.width() / width, room.height() / height);
    // A quotient rounded up would leave the picture a fraction too large, which shows scroll bars.
    while (scale > 0.0 && (std::ceil(scale * width) > room.width() || std::ceil(scale * height) > room.height()))
        scale = std::nextafter(scale, 0.0);
    setWorldMatrix(QTransform::fromScale(scale, scale));
    updateMaximumFromContents();
}

QPoint VnScEditor::getGlobalPos(const QPoint& aCanvasPoint) const
{
    // Canvas point through the matrix into contents coordinates, less the scroll position into
    // viewport coordinates, then onto the screen; toCanvas() runs this path backwards.
    const QPoint inViewport = VnViewGeometry::map(transform(), aCanvasPoint) - QPoint(contentsX(), contentsY());
    return viewport()->mapToGlobal(inViewport);
}

int VnScEditor::contentsX() const
{
    return horizontalScrollBar()->value();
}

int VnScEditor::contentsY() const
{
    return verticalScrollBar()->value();
}

// Whole pixels that hold the scaled picture, a part pixel counted whole: the scroll bars appear as
// soon as the picture exceeds the viewport by any fraction, so a view as large as its contents
// must hold that fraction too.
int VnScEditor::contentsWidth() const
{
    return theCanvas ? int(std::ceil(transform().mapRect(theCanvas->sceneRect()).width())) : 0;
}

int VnScEditor::contentsHeight() const
{
    return theCanvas ? int(std::ceil(transform().mapRect(theCanvas->sceneRect()).height())) : 0;
}

int VnScEditor::visibleWidth() const
{
    return viewport()->width();
}

int VnScEditor::visibleHeight() const
{
    return viewport()->height();
}

QPoint VnScEditor::toCanvas(const QPointF& aViewportPos) const
{
    // Example: zoom 2, scroll (100, 0) and viewport x 31 give contents x 131, canvas x 65.5, which
    // rounds half up to 66.
    const QPointF contents = aViewportPos + QPointF(contentsX(), contentsY());
    const QPointF canvas = transform().inverted().map(contents);
    return QPoint(VnViewGeometry::roundHalfUp(canvas.x()), VnViewGeometry::roundHalfUp(canvas.y()));
}

void VnScEditor::resizeContents(int, int)
{
    if (!theCanvas)
        return;
    // The scroll range follows the canvas and the matrix by itself; the rulers follow here.
    slotUpdateRulersUnits();
}

void VnScEditor::setContentsPos(int aX, int aY)
{
    if (!theCanvas)
        return;
    // The scroll bars clamp the values to their range, so positions past the contents end at the
    // nearest edge.
    horizontalScrollBar()->setValue(aX);
    verticalScrollBar()->setValue(aY);
    slotUpdateRulersPos();
}

void VnScEditor::scrollBy(int aDx, int aDy)
{
    if (!theCanvas)
        return;
    setContentsPos(contentsX() + aDx, contentsY() + aDy);
}

void VnScEditor::slotCanvasResized()
{
    if (!theCanvas)
        return;
    // Only the widths are compared. Canvas 2000 x 1500 at zoom 0.5 has contents 1000 x 750, which
    // becomes the cap; at zoom 2 the cap is the unscaled 2000 x 1500.
    const QSize size =
        contentsWidth() < theCanvas->width() ? QSize(contentsWidth(), contentsHeight()) : theCanvas->size();
    setFixedSize(size);
    updateGeometry();
    slotUpdateRulersUnits();
}

void VnScEditor::resizeEvent(QResizeEvent* anEvent)
{
    // The pan window keeps to the viewport's top right corner and shows the new visible part.
    if (thePanWindow) {
        placePanWindow();
        thePanWindow->updatePanImage();
    }
    slotUpdateRulersUnits();
    QGraphicsView::resizeEvent(anEvent);
    // Reports the view's outer size, after the base class has laid out the viewport and scroll
    // bars.
    emit signalCanvasWindowResized(width(), height());
}

// --- rulers -------------------------------------------------------------------------------------

void VnScEditor::slotUpdateRulersPos()
{
    if (theHorizontalRuler) {
        // The range runs 20 pixels past each side, and its start moves back by the scroll
        // position: at scroll x 300 the horizontal ruler runs from -320 to width + 20.
        theHorizontalRuler->setMinValue(-20 - contentsX());
        theHorizontalRuler->setMaxValue(width() + 20);
    }
    if (theVerticalRuler) {
        theVerticalRuler->setMinValue(-20 - contentsY());
        theVerticalRuler->setMaxValue(height() + 20);
    }
}

void VnScEditor::slotCalibrationChangedInKernel(QString, VnCalibData aData)
{
    // The calibration's name is not used; only its scale and unit reach the rulers.
    theCalibration = aData;
    slotUpdateRulersUnits();
}

void VnScEditor::slotUpdateRulersUnits()
{
    if (theUnitLabel)
        theUnitLabel->setText(theCalibration.theUnit);
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    // Screen pixels per calibration unit in each direction.
    const double unit = theCalibration.theScale > 0.01
                            ? kernel->getCurrentImageSize().width() * kernel->getCurrentZoom() / theCalibration.theScale
                            : 1.0;
    const QPointF perUnit = transform().map(QPointF(unit, unit));
    applyRulerUnits(theHorizontalRuler, perUnit.x());
    applyRulerUnits(theVerticalRuler, perUnit.y());
    slotUpdateRulersPos();
}

void VnScEditor::applyRulerUnits(QtwRuler* aRuler, double aPixelsPerUnit)
{
    if (!aRuler)
        return;
    const double p = aPixelsPerUnit;
    // Marks are kept at least 2 pixels apart: 150 px per unit gives scale 10 at 15 px per mark, 60
    // gives scale 2 at 30, 40 gives scale 1 at 40, and 0.5 gives scale 0.25 at 2.
    if (p >= 100.0) {
        aRuler->setScale(10.0);
        aRuler->setPixelPerMark(p / 10.0);
    } else if (p >= 50.0) {
        aRuler->setScale(2.0);
        aRuler->setPixelPerMark(p / 2.0);
    } else if (p >= 2.0) {
        aRuler->setScale(1.0);
        aRuler->setPixelPerMark(p);
    } else {
        aRuler->setScale(p / 2.0);
        aRuler->setPixelPerMark(2.0);
    }
    // The label step in units decides how many decimals the labels need.
    const double m = aRuler->pixelPerMark();
    // The step is the units between labels at the first mark spacing, plain, medium or big, that
    // is at least 30 pixels; it stays 1 when none reaches 30. Example: 40 px per unit at 40 px per
    // mark gives step 1 and no decimals; a step of 0.5 gets one.
    double step = 1.0;
    if (m >= 30.0)
        step = m / p;
    else if (aRuler->mediumMarkDistance() * m >= 30.0)
        step = aRuler->mediumMarkDistance() * m / p;
    else if (aRuler->bigMarkDistance() * m >= 30.0)
        step = aRuler->bigMarkDistance() * m / p;
    aRuler->setLabelDecimals(isWhole(step) ? 0 : isWhole(10.0 * step) ? 1 : 2);
}

// --- tools and selection ------------------------------------------------------------------------

void VnScEditor::setMouseGrabber(VnScManipulator* aTool, bool aGrab)
{
    // While a tool holds the grab the viewport reports moves without a button pressed; releasing
    // clears the grabber whatever tool is passed.
    theMouseGrabber = aGrab ? aTool : nullptr;
    viewport()->setMouseTracking(aGrab);
}

bool VnScEditor::isExclusive(VnScObject* anObject) const
{
    VnScManipulator* owner = anObject->getParentManipulator();
    // An object without an owning manipulator counts as exclusive, and so does one whose owner
    // reports flag 0x400 for it; an exclusive object is never combined with others in the
    // selection.
    return !owner || (owner->getScObjectFlags(anObject) & 0x400);
}

void VnScEditor::setCurrentTrack(VnScObject* anObject, bool aKeepSelection)
{
    if (anObject == theCurrentTrack)
        return;
    // Without aKeepSelection every selected object is deselected and the new object becomes the
    // only selected one; the signal is sent even when the new object is null.
    if (!aKeepSelection) {
        const QList<VnScObject*> selected = theSelection;
        theSelection.clear();
        for (VnScObject* object : selected)
            object->setSelected(false);
        theCurrentTrack = anObject;
        if (anObject) {
            theSelection.append(anObject);
            anObject->setActive(true);
        }
        emit signalCurrentObjectChanged(theCurrentTrack);
        return;
    }
    // The early return above already handled a null current track, so old is not null here; the
    // old object stays in the selection.
    if (!anObject) {
        VnScObject* old = theCurrentTrack;
        theCurrentTrack = nullptr;
        old->setActive(false);
        emit signalCurrentObjectChanged(nullptr);
        return;
    }
    // Refused when an exclusive object would join a non-empty selection, or when the current one
    // is exclusive.
    if ((!theSelection.isEmpty() && isExclusive(anObject)) || (theCurrentTrack && isExclusive(theCurrentTrack)))
        return;
    if (theCurrentTrack)
        theCurrentTrack->setActive(false);
    theCurrentTrack = anObject;
    if (!theSelection.contains(anObject))
        theSelection.append(anObject);
    anObject->setActive(true);
    emit signalCurrentObjectChanged(theCurrentTrack);
}

void VnScEditor::addToSelection(VnScObject* anObject)
{
    // Objects without an owner, which isExclusive() would treat as exclusive, are never added this
    // way; repeats are ignored.
    if (!anObject || !anObject->getParentManipulator() || theSelection.contains(anObject))
        return;
    if ((!theSelection.isEmpty() && isExclusive(anObject)) || (theCurrentTrack && isExclusive(theCurrentTrack)))
        return;
    theSelection.append(anObject);
    anObject->setSelected(true);
}

void VnScEditor::addToSelection(const QList<VnScObject*>& anObjects)
{
    if (theCurrentTrack && isExclusive(theCurrentTrack))
        return;
    // Each object is checked against the selection as it has grown so far: an exclusive object
    // gets in only while the selection is still empty.
    for (VnScObject* object : anObjects) {
        if (!object || !object->getParentManipulator() || theSelection.contains(object))
            continue;
        if (isExclusive(object) && !theSelection.isEmpty())
            continue;
        theSelection.append(object);
        object->setSelected(true);
    }
}

void VnScEditor::removeFromSelection(VnScObject* anObject)
{
    // An object that is not selected is ignored; removing the current one clears the current track
    // through the keep-selection path, which sends a null signal.
    if (!theSelection.removeOne(anObject))
        return;
    anObject->setSelected(false);
    if (anObject == theCurrentTrack)
        setCurrentTrack(nullptr, true);
}

void VnScEditor::removeFromSelection(const QList<VnScObject*>& anObjects)
{
    // Unlike the single-object version, this leaves theCurrentTrack as it is, even when it was in
    // the list.
    for (VnScObject* object : anObjects) {
        if (theSelection.removeOne(object))
            object->setSelected(false);
    }
}

void VnScEditor::clearSelection()
{
    // The list is emptied before any object hears of its deselection, and the loop walks a copy.
    const QList<VnScObject*> selected = theSelection;
    theSelection.clear();
    for (VnScObject* object : selected)
        object->setSelected(false);
    if (theCurrentTrack && selected.contains(theCurrentTrack)) {
        // A current track that was not in the selection stays current.
        theCurrentTrack = nullptr;
        emit signalCurrentObjectChanged(nullptr);
    }
}

QList<VnScObject*> VnScEditor::viewObjects() const
{
    QList<VnScObject*> objects;
    if (!theCanvas)
        return objects;
    for (QGraphicsItem* item : theCanvas->items()) {
        // Items with a type of 1025 or less are skipped, among them VnCanvasImage's 1024.
        if (item->type() <= 1025)
            continue;
        // Items of other kinds (standard items of a custom type) are no view objects.
        if (auto* object = dynamic_cast<VnScObject*>(item))
            objects << object;
    }
    return objects;
}

void VnScEditor::updateCanvas()
{
    if (theCanvas)
        theCanvas->update();
}

// --- show, hide and delete all --------------------------------------------------------------------

void VnScEditor::slotShowAllScItems()
{
    showAllScItems(true);
}

void VnScEditor::slotHideAllScItems()
{
    showAllScItems(false);
}

void VnScEditor::showAllScItems(bool aShow)
{
    // The macro gathers whatever the owners push onto the undo stack into one undo step.
    if (theUndoStack)
        theUndoStack->beginMacro(aShow ? tr("Show all items") : tr("Hide all items"));
    for (VnScObject* object : viewObjects()) {
        // Hiding reaches every owned object; showing reaches only those now hidden, so visible
        // ones get no command.
        if ((!aShow || !object->isVisible()) && object->getParentManipulator())
            object->getParentManipulator()->showScObject(object, aShow);
    }
    if (theUndoStack)
        theUndoStack->endMacro();
}

void VnScEditor::slotDeleteAllScItems()
{
    if (theUndoStack)
        theUndoStack->beginMacro(tr("Delete all items"));
    // Animation paths first: they refer to the objects they animate. A removal may take other
    // objects with it, so every object is looked up on the canvas again before it is touched.
    auto removeAll = [this](bool aPathsOnly) {
        const QList<VnScObject*> objects = viewObjects();
        for (VnScObject* object : objects) {
            if (!viewObjects().contains(object))
                continue;
            if (aPathsOnly && object->rtti() != kAnimationPathType)
                continue;
            if (VnScManipulator* owner = object->getParentManipulator())
                owner->removeScObject(object);
        }
    };
    removeAll(true);
    removeAll(false);
    if (theUndoStack)
        theUndoStack->endMacro();
}

// --- filter drops -----------------------------------------------------------------------------------

void VnScEditor::dragEnterEvent(QDragEnterEvent* anEvent)
{
    // Only plain text, a filter title, is taken; the answer is kept for the move and drop events
    // that follow.
    theDropAccepted = anEvent->mimeData() && anEvent->mimeData()->hasFormat(QStringLiteral("text/plain"));
    if (theDropAccepted)
        anEvent->acceptProposedAction();
    else
        anEvent->ignore();
}

void VnScEditor::dragMoveEvent(QDragMoveEvent* anEvent)
{
    if (theDropAccepted)
        anEvent->acceptProposedAction();
    else
        anEvent->ignore();
}

void VnScEditor::dragLeaveEvent(QDragLeaveEvent*)
{
}

void VnScEditor::dropEvent(QDropEvent* anEvent)
{
    const QMimeData* data = anEvent->mimeData();
    if (!theDropAccepted || !data || !data->hasFormat(QStringLiteral("text/plain"))) {
        anEvent->ignore();
        return;
    }
    const QString title = data->text();
    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    // The first manipulator whose title matches the dropped text creates its filter, given the
    // pipe's filter count, or 0 without a pipe; an unknown title leaves the drop ignored.
    for (VnFilterManipulator* manipulator : kernel->getFilterManipulatorList()) {
        if (manipulator->getFilterTitle() != title)
            continue;
        anEvent->acceptProposedAction();
        VnImageFilterPipe* pipe = kernel->getImageFilterPipe();
        manipulator->createFilter(pipe ? pipe->getFilterCount() : 0);
        return;
    }
    anEvent->ignore();
}

// --- keys -----------------------------------------------------------------------------------------

bool VnScEditor::routeKey(QKeyEvent* anEvent, bool aPress)
{
    auto deliver = [&](VnScManipulator* aTool) {
        if (aPress)
            aTool->keyPressEvent(anEvent);
        else
            aTool->keyReleaseEvent(anEvent);
        return anEvent->isAccepted();
    };
    // The event starts ignored, so only a tool's accept counts: the current manipulator first,
    // then the other tools in list order until one accepts.
    anEvent->ignore();
    bool accepted = theManipulator && deliver(theManipulator);
    for (VnScManipulator* tool : theTools) {
        if (accepted)
            break;
        if (tool != theManipulator)
            accepted = deliver(tool);
    }
    // The canvas is repainted only when a tool took the key.
    if (accepted)
        updateCanvas();
    return accepted;
}

bool VnScEditor::event(QEvent* anEvent)
{
    // Key presses are routed from ShortcutOverride, before the application's shortcuts see them;
    // in pan mode no press reaches the tools.
    if (anEvent->type() == QEvent::ShortcutOverride && !thePanMode) {
        auto* key = static_cast<QKeyEvent*>(anEvent);
        const bool onlyControl = key->modifiers() == Qt::ControlModifier;
        if (onlyControl && key->key() == Qt::Key_Space) {
            theSavedCursor = viewport()->cursor();
            viewport()->setCursor(Qt::OpenHandCursor);
            thePanMode = true;
            anEvent->accept();
            return true;
        }
        // Control with another key belongs to the application's shortcuts.
        if (!onlyControl || key->key() == Qt::Key_Control) {
            bool switched = false;
            for (VnScManipulator* tool : theTools) {
                if (tool == theManipulator || tool->getSwitchModifier() == 0 || tool->getSwitchModifier() != key->key())
                    continue;
                // Only the first switch is remembered; while one is active the key is swallowed
                // and not routed.
                if (!theSwitchedFrom) {
                    VnScManipulator* previous = theManipulator;
                    tool->makeCurrent();
                    theSwitchedFrom = previous;
                    switched = true;
                }
                break;
            }
            if (!switched)
                routeKey(key, true);
        }
    } else if (anEvent->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(anEvent);
        // Auto-repeated releases are skipped, so holding a key neither ends pan mode nor a tool
        // switch.
        if (!key->isAutoRepeat()) {
            if (thePanMode && (key->key() == Qt::Key_Control || key->key() == Qt::Key_Space)) {
                thePanMode = false;
                viewport()->setCursor(theSavedCursor);
                anEvent->accept();
            }
            // Releasing the modifier of the tool switched to gives the current tool back to the
            // remembered one; any other release goes to the tools.
            if (theSwitchedFrom && theManipulator && key->key() == theManipulator->getSwitchModifier())
                endTemporarySwitch();
            else
                routeKey(key, false);
        }
    }
    // The base class still gets every event, including those handled above.
    return QGraphicsView::event(anEvent);
}

// The tools have had the keys through event(); scrolling by keys is not the view's business.
void VnScEditor::keyPressEvent(QKeyEvent* anEvent)
{
    // Ignoring passes the press to the parent instead of letting the scroll area scroll by it.
    anEvent->ignore();
}

void VnScEditor::keyReleaseEvent(QKeyEvent*)
{
}

// --- mouse ----------------------------------------------------------------------------------------

bool VnScEditor::routeMouse(QMouseEvent* anEvent, const QPointF& aPoint,
                            void (VnScManipulator::*aHandler)(QMouseEvent*))
{
    // mouseTarget() chooses the tool; the copy carries the canvas point as both its local and
    // scene position, keeps the global position, and starts unaccepted, so only the tool's accept
    // counts.
    VnScManipulator* target = mouseTarget();
    if (!target)
        return false;
    QMouseEvent routed(anEvent->type(), aPoint, aPoint, anEvent->globalPosition(), anEvent->button(),
                       anEvent->buttons(), anEvent->modifiers());
    routed.setAccepted(false);
    (target->*aHandler)(&routed);
    if (!routed.isAccepted())
        return false;
    updateCanvas();
    anEvent->accept();
    return true;
}

void VnScEditor::mousePressEvent(QMouseEvent* anEvent)
{
    // In pan mode the drag scrolls and no tool sees the press.
    if (thePanMode)
        return panPress(anEvent);
    // An unaccepted press propagates to the parent widget.
    anEvent->ignore();
    if (!theCanvas)
        return;
    const QPointF point = toCanvas(anEvent->position());
    setFocus(Qt::MouseFocusReason);
    VnSFSignalCenter::getInstance()->emitSignalCanvasEditorPresssed();
    routeMouse(anEvent, point, &VnScManipulator::mousePressEvent);
}

void VnScEditor::mouseMoveEvent(QMouseEvent* anEvent)
{
    if (thePanMode)
        return panMove(anEvent);
    anEvent->ignore();
    if (!theCanvas)
        return;
    // The rulers get viewport positions, the cursor's own place on screen, rounded half up.
    routeMouse(anEvent, toCanvas(anEvent->position()), &VnScManipulator::mouseMoveEvent);
    // Viewport positions: the contents position less the scroll position.
    if (theHorizontalRuler)
        theHorizontalRuler->slotNewValue(VnViewGeometry::roundHalfUp(anEvent->position().x()));
    if (theVerticalRuler)
        theVerticalRuler->slotNewValue(VnViewGeometry::roundHalfUp(anEvent->position().y()));
}

void VnScEditor::mouseReleaseEvent(QMouseEvent* anEvent)
{
    if (thePanMode)
        return panRelease(anEvent);
    anEvent->ignore();
    if (!theCanvas)
        return;
    // The rulers get -1 before the release is routed.
    if (theHorizontalRuler)
        theHorizontalRuler->slotNewValue(-1);
    if (theVerticalRuler)
        theVerticalRuler->slotNewValue(-1);
    routeMouse(anEvent, toCanvas(anEvent->position()), &VnScManipulator::mouseReleaseEvent);
}

void VnScEditor::mouseDoubleClickEvent(QMouseEvent* anEvent)
{
    anEvent->ignore();
    if (!theCanvas)
        return;
    // A temporary tool switch ends with the double click it served.
    if (routeMouse(anEvent, toCanvas(anEvent->position()), &VnScManipulator::mouseDoubleClickEvent))
        endTemporarySwitch();
}

void VnScEditor::endTemporarySwitch()
{
    if (theSwitchedFrom) {
        VnScManipulator* previous = theSwitchedFrom;
        theSwitchedFrom = nullptr;
        previous->makeCurrent();
    }
}

void VnScEditor::contextMenuEvent(QContextMenuEvent* anEvent)
{
    const QPoint point = toCanvas(anEvent->pos());
    QContextMenuEvent routed(anEvent->reason(), point, anEvent->globalPos(), anEvent->modifiers());
    routed.setAccepted(false);
    VnScManipulator* target = mouseTarget();
    if (target)
        target->contextMenuEvent(&routed);
    // Ignored when no tool takes the menu, so the parent may offer its own.
    if (!target || !routed.isAccepted()) {
        anEvent->ignore();
        return;
    }
    updateCanvas();
    anEvent->accept();
    endTemporarySwitch();
}

void VnScEditor::wheelEvent(QWheelEvent* anEvent)
{
    if (!theCanvas) {
        anEvent->ignore();
        return;
    }
    const int delta = anEvent->angleDelta().y() != 0 ? anEvent->angleDelta().y() : anEvent->angleDelta().x();
    bool handled = false;
    // A listener may take the wheel by setting handled; then the view neither zooms nor scrolls.
    emit signalCanvasWindowWheelEvent(delta, handled);
    if (handled) {
        anEvent->accept();
        return;
    }
    // The canvas point under the cursor stays under it.
    const QPoint scroll(contentsX(), contentsY());
    const QPoint point = toCanvas(anEvent->position());
    // The point's screen position before the zoom, kept to bring the same point back under the
    // cursor afterwards.
    const QPoint cursor = VnViewGeometry::map(transform(), point) - scroll;

    const double zoom = transform().m11();
    double lowest = 0.0;
    // The lowest zoom keeps the picture at least as large as the view's minimum size, using the
    // larger of the two ratios.
    if (theCanvas->width() > 0 && theCanvas->height() > 0)
        lowest = qMax(double(minimumWidth()) / theCanvas->width(), double(minimumHeight()) / theCanvas->height());
    // One notch (120) is 4 hundredths, a step per 30. What a delta leaves over is kept for the
    // next one in the same direction, so that a touchpad's small deltas add up.
    const int total = delta + ((delta < 0) == (theWheelRemainder < 0) ? theWheelRemainder : 0);
    // Integer % keeps the sign of total, so the remainder carries the direction for the sign test
    // above.
    theWheelRemainder = total % 30;
    double newZoom = (total / 30 + zoom * 100.0) / 100.0;
    if (newZoom > kMaxZoom)
        newZoom = kMaxZoom;
    else if (newZoom < lowest)
        newZoom = lowest;
    // Without a minimum size there is no lower bound, and a scale of zero or below would lose or
    // mirror the image: such a notch leaves the zoom as it is.
    if (newZoom <= 0.0)
        newZoom = zoom;
    // A refused matrix leaves the zoom unchanged, but the wheel is still consumed.
    if (!setWorldMatrix(QTransform::fromScale(newZoom, newZoom))) {
        anEvent->accept();
        return;
    }
    // The scroll that puts the point back under the cursor. Example: zoom 1 to 1.04 with the
    // cursor at (200, 100) and no scroll moves the point to (208, 104), so the scroll becomes (8,
    // 4).
    const QPoint moved = VnViewGeometry::map(transform(), point) - cursor;
    setFixedSize(contentsWidth(), contentsHeight());
    // Negative scrolls are cut to 0; the scroll bars clamp the far side.
    setContentsPos(qMax(0, moved.x()), qMax(0, moved.y()));
    updateCanvas();
    anEvent->accept();
}

void VnScEditor::enterEvent(QEnterEvent* anEvent)
{
    // Focus follows the mouse, so the tools get keys without a click first.
    setFocus(Qt::MouseFocusReason);
    QGraphicsView::enterEvent(anEvent);
}

void VnScEditor::leaveEvent(QEvent* anEvent)
{
    if (VnScManipulator* target = mouseTarget())
        target->mouseLeaveEvent(anEvent);
    QGraphicsView::leaveEvent(anEvent);
}

void VnScEditor::closeEvent(QCloseEvent* anEvent)
{
    emit signalEditorClosed();
    anEvent->accept();
}

// --- panning ----------------------------------------------------------------------------------------

void VnScEditor::panPress(QMouseEvent* anEvent)
{
    viewport()->setCursor(Qt::ClosedHandCursor);
    // Global positions are used because scrolling moves the viewport under the cursor, which would
    // falsify local deltas.
    thePanPos = anEvent->globalPosition().toPoint();
    // A press while the window is up cancels its hiding; otherwise the window appears only if the
    // button is still held after 1.5 s.
    if (thePanWindow)
        theHidePanTimer->stop();
    else
        theShowPanTimer->start(kShowPanDelayMs);
    anEvent->accept();
}

void VnScEditor::panMove(QMouseEvent* anEvent)
{
    const QPoint global = anEvent->globalPosition().toPoint();
    const int dx = global.x() - thePanPos.x();
    const int dy = global.y() - thePanPos.y();
    thePanPos = global;
    // How far the drag would pass the scroll range: negative beyond the left or top edge.
    auto overshoot = [](int aDelta, int aScroll, int aVisible, int aContents) {
        if (aDelta > 0 && aDelta > aScroll)
            return aScroll - aDelta;
        if (aDelta < 0 && aVisible - aDelta + aScroll > aContents)
            return aScroll + (aVisible - aDelta) - aContents;
        return 0;
    };
    // Computed before scrolling, because scrollBy() changes the scroll position it is measured
    // from.
    const QPoint over(overshoot(dx, contentsX(), visibleWidth(), contentsWidth()),
                      overshoot(dy, contentsY(), visibleHeight(), contentsHeight()));
    // The contents follow the hand: dragging right lowers the scroll position.
    scrollBy(-dx, -dy);
    if (thePanWindow)
        thePanWindow->updatePanImage();
    if (!over.isNull())
        emit signalCanvasWindowScrolledOff(VnViewGeometry::map(transform().inverted(), over));
    anEvent->accept();
}

void VnScEditor::panRelease(QMouseEvent* anEvent)
{
    // Pan mode stays on until Control or Space is released; only the grab ends.
    viewport()->setCursor(Qt::OpenHandCursor);
    if (!thePanWindow)
        theShowPanTimer->stop();
    else
        theHidePanTimer->start(kHidePanDelayMs);
    anEvent->accept();
}

void VnScEditor::placePanWindow()
{
    const QRect area = viewport()->geometry();
    // Viewport geometry is in the view's coordinates, so the window sits in the viewport's top
    // right corner clear of any frame.
    thePanWindow->move(area.x() + area.width() - thePanWindow->width(), area.y());
}

void VnScEditor::slotShowPanWindow()
{
    if (thePanWindow || !theCanvas || theCanvas->width() <= 0 || theCanvas->height() <= 0)
        return;
    // When the whole picture fits there is nothing to pan, so no window is shown.
    if (contentsWidth() <= visibleWidth() && contentsHeight() <= visibleHeight())
        return;
    const double width = theCanvas->width();
    const double height = theCanvas->height();
    // Example: canvas 2000 x 1000 gives scale 0.08 and a 160 x 80 window.
    double scale = kPanMaxSize.width() / width;
    if (height * scale > kPanMaxSize.height())
        scale = kPanMaxSize.height() / height;
    const int panWidth = int(width * scale);
    const int panHeight = int(height * scale);
    // A window wider or taller than two thirds of the viewport would cover too much of it: a
    // viewport 200 wide allows only 133 pixels, so no window is shown.
    if (panWidth > visibleWidth() / 1.5 || panHeight > visibleHeight() / 1.5)
        return;
    thePanWindow = new VnPanWindow(this, QStringLiteral("pan"), Qt::FramelessWindowHint);
    // A fixed size makes updatePanImage() build its images at exactly this size.
    thePanWindow->QWidget::setFixedSize(panWidth, panHeight);
    placePanWindow();
    thePanWindow->updatePanImage();
    thePanWindow->show();
}

void VnScEditor::slotHidePanWindow()
{
    delete thePanWindow;
    // Cleared so that the next pan press starts the show timer again.
    thePanWindow = nullptr;
}
