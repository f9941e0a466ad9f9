/*
 * Registers the mask object type and its parameter descriptor with the kernel, lets the user draw
 * masks node by node on the canvas (clicks, free-hand drags, Shift-snapped rubber line), and keeps
 * canvas items and kernel objects in step in both directions. Edits on an item go through
 * slotCanvasObjectChanged, which compares the item with the keyframes stored at the current frame
 * and pushes only real differences as undo commands. Kernel signals rebuild, recolour or delete
 * items, except while slotsBlocked() is set around the tool's own pushes. Drawing state lives in
 * theDrawnMask, theDrawingFinished, theAppendAtEnd and theRubberLine, which hold the editor's
 * mouse grab while shown. After any change to the masks the main image is reprocessed and the
 * overlay image is refreshed.
 */
#include "VnScManipMask.h"

#include "MaskToolSupport.h"
#include "MyQCanvas.h"
#include "VnAppSettings.h"
#include "VnCanvasImage.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSCSequence.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScMask.h"

#include <QGraphicsLineItem>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>
#include <QUndoStack>

#include <cmath>

using namespace MaskToolSupport;

namespace {

// "Set color" 4, "Delete" 16, "Animations" 128 and creation from contours 256.
constexpr int kObjectFlags = 404;
// Free-hand drawing adds a node once the pointer is this far (squared, canvas pixels) from the
// end node: twice the node size.
constexpr int kFreehandStep = 36;

} // namespace

VnScManipMask::VnScManipMask(QToolBar* aToolBar, QObject* aParent) : VnScManipulator(aToolBar, aParent)
{
    // The cursor's hot spot is at (11, 8) in the pixmap.
    theCursor = QCursor(QPixmap(QStringLiteral(":/MaskCursor.png")), 11, 8);
    // Masks start in the settings' grid colour; adoptMaskColor replaces it when a mask's colour
    // changes.
    theMaskColor = VnAppSettings::theGridColor;
    theObjectType = MaskObjectType;
    initManipulator(aToolBar);
}

// The destructor owns the rubber line, the overlay and every item in theScObjects.
VnScManipMask::~VnScManipMask()
{
    // A canvas that went first took every item with it.
    if (!theCanvas)
        return;
    // The grab is released first so that the editor is not left pointing at a tool that is going
    // away.
    if (theScEditor && theScEditor->getMouseGrabber() == this)
        theScEditor->setMouseGrabber(nullptr, false);
    delete theRubberLine;
    delete theOverlayItem;
    for (VnScObject* item : std::as_const(theScObjects))
        delete item;
}

VnKernelObjectDataDescr* VnScManipMask::createDataDescriptor()
{
    // Points and Position are interpolated linearly between keyframes and node States are held;
    // the other parameters are constant. The caller owns the returned descriptor.
    auto* descriptor = new VnKernelObjectDataDescr(MaskObjectType, MaskParams::Count);
    descriptor->addParamDescr(MaskParams::Visible, kVis, QMetaType::Bool, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(MaskParams::Color, kCol, QMetaType::QColor, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(MaskParams::ValueName, kDispv, QMetaType::QString, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(MaskParams::Closed, kCl, QMetaType::Bool, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(MaskParams::Points, kPts, QMetaType::QPolygon, ParamDescr::KeyframeLinear);
    descriptor->addParamDescr(MaskParams::States, kNst, QMetaType::QByteArray, ParamDescr::KeyframeHold);
    descriptor->addParamDescr(MaskParams::Position, kPos, QMetaType::QPoint, ParamDescr::KeyframeLinear);
    return descriptor;
}

// Both conversions forward to VnScNodeOutline, so masks store node states in the same byte layout
// as outlines.
QByteArray VnScManipMask::nodesToByteArray(const QVector<NodeState>& aStates)
{
    return VnScNodeOutline::nodesToByteArray(aStates);
}

QVector<NodeState> VnScManipMask::byteArrayToNodes(const QByteArray& aBytes)
{
    return VnScNodeOutline::byteArrayToNodes(aBytes);
}

// --- set-up ----------------------------------------------------------------------------------------

void VnScManipMask::initManipulator(QToolBar*)
{
    // The button is the base constructor's.
    theRegistered = theKernelData->registerObjectType(this, MaskObjectType);
    // When registration fails the tool gets no signals or icons, and setScEditor, the mouse
    // handlers and constructDataObject all check theRegistered.
    if (!theRegistered)
        return;
    // Holding the descriptor in a unique_ptr frees it if the store refuses it.
    std::unique_ptr<VnKernelObjectDataDescr> descriptor(createDataDescriptor());
    theRegistered = theKernelData->registerDataDescriptor(descriptor.get(), MaskObjectType);
    if (!theRegistered)
        return;
    // The store keeps the descriptor for the rest of the process.
    descriptor.release();

    // Toggling the tool button in either direction ends any drawing in progress.
    connect(theToolButton, &QToolButton::toggled, this, &VnScManipMask::slotToolButtonToggled);
    VnSFSignalCenter* center = theSignalCenter;
    // The calibration "changed" and "current" signals are both handled by the base class slot.
    connect(center, &VnSFSignalCenter::signalCalibrationChanged, this,
            &VnScManipulator::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalCalibrationCurrent, this,
            &VnScManipulator::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentResChangedByCamera, this,
            &VnScManipMask::slotCurrentResChangedByCameraInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShow, this, &VnScManipulator::slotObjectShowInKernel);
    connect(center, &VnSFSignalCenter::signalObjectCreated, this, &VnScManipMask::slotObjectCreatedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectRemoved, this, &VnScManipMask::slotObjectRemovedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectChanged, this, &VnScManipMask::slotObjectChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectColorChanged, this, &VnScManipMask::slotObjectColorChangedInKernel);
    // The playout frame signal and the stop frame signal share one handler.
    connect(center, &VnSFSignalCenter::signalFrameReadyPlayout, this, &VnScManipMask::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalFrameReadyStop, this, &VnScManipMask::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalPreviewSettingsChanged, this,
            &VnScManipMask::slotPreviewSettingsChangedInKernel);

    theIcon.addFile(QStringLiteral(":/Mask.svg"), QSize(), QIcon::Normal, QIcon::Off);
    theIcon.addFile(QStringLiteral(":/Mask_d.svg"), QSize(), QIcon::Disabled, QIcon::Off);
    theToolButton->setIcon(theIcon);
    theToolButton->setToolTip(tr("Mask tool"));
    theToolButton->setWhatsThis(tr("Pen tool for creating masks on the image view"));
    theAutoIcon.addFile(QStringLiteral(":/Mask auto.svg"), QSize(), QIcon::Normal, QIcon::Off);
}

void VnScManipMask::setScEditor(VnScEditor* anEditor)
{
    // The base class always gets the editor. The overlay is made only once, so later calls do
    // nothing more.
    VnScManipulator::setScEditor(anEditor);
    if (!theRegistered || !anEditor || theOverlayItem)
        return;
    connect(anEditor, &VnScEditor::signalCanvasObjectChanged, this, &VnScManipMask::slotCanvasObjectChanged);
    theCanvas = anEditor->getCanvas();
    // The overlay owns its image and sits at the mask Z level.
    theOverlayItem = new VnCanvasImage(VnCanvasImage::OwnImage, theCanvas, anEditor, nullptr);
    theOverlayItem->setZ(kMaskZ);
}

int VnScManipMask::getScObjectFlags(VnScObject*)
{
    // Every mask gets the same flags.
    return kObjectFlags;
}

QStringList VnScManipMask::getObjectTypeNames()
{
    return {tr("Mask")};
}

const QIcon& VnScManipMask::getIconSet(const QString&)
{
    return theIcon;
}

const QIcon& VnScManipMask::getAutoCreationIconSet(const QString&)
{
    return theAutoIcon;
}

QString VnScManipMask::getObjectName(const VnScObject*)
{
    return tr("Mask");
}

QString VnScManipMask::getObjectName(int)
{
    return tr("Mask");
}

VnScMask* VnScManipMask::getMask(int anIndex) const
{
    // value() gives nullptr for an unknown index, and dynamic_cast gives nullptr for an item that
    // is not a mask.
    return dynamic_cast<VnScMask*>(theScObjects.value(anIndex, nullptr));
}

MyQCanvas* VnScManipMask::canvas() const
{
    return theCanvas;
}

// --- helpers ---------------------------------------------------------------------------------------

QPoint VnScManipMask::centreOf(const QPolygon& aPoints)
{
    // With more than three points the centre is the centre of gravity worked out by VnSCSequence.
    // With up to three points (one node, as the QPolygon(3) placeholder in startMask suggests) it
    // is point 1, and with fewer than two points it is (0, 0).
    if (aPoints.size() > 3) {
        VnSCSequence sequence(int(aPoints.size()), 8);
        for (int i = 0; i < aPoints.size(); ++i)
            sequence.putPoint(i, aPoints[i].x(), aPoints[i].y());
        return sequence.calculateCoG();
    }
    return aPoints.size() > 1 ? aPoints[1] : QPoint();
}

VnScMask* VnScManipMask::createItem(int anIndex)
{
    // The item's name is its kernel index as text, for example "4".
    auto* item = new VnScMask(this, canvas(), QString::number(anIndex), theScEditor);
    item->setColor(theMaskColor);
    item->setZ(kMaskZ);
    setMeasuringStep(item);
    // The new item is matched to the editor's current world matrix.
    if (theScEditor)
        item->adjustScale(theScEditor->worldMatrix());
    return item;
}

void VnScManipMask::setItemFromValues(VnScMask* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin)
{
    // Stored points are relative to the stored Position. The region origin is subtracted from that
    // position to give the offset at which the points are placed on the canvas.
    const QPoint offset = limitedDifference(valueAt(aValues, MaskParams::Position).toPoint(), anOrigin);
    anItem->setPoints(placed(valueAt(aValues, MaskParams::Points).value<QPolygon>(), offset),
                      byteArrayToNodes(valueAt(aValues, MaskParams::States).toByteArray()));
    anItem->setClosed(valueAt(aValues, MaskParams::Closed).toBool());
}

bool VnScManipMask::itemsShown() const
{
    // Items are shown only while the kernel's mask is visible and the preview style is plain.
    return theKernelData->isMaskVisible() && theKernelData->getPreviewStyle() == PreviewPlain;
}

void VnScManipMask::adoptMaskColor(const QColor& aColor)
{
    // Setting the same colour again does nothing, so no reprocessing happens.
    if (theMaskColor == aColor)
        return;
    // The overlay takes the colour with the update below.
    theMaskColor = aColor;
    // The kernel's cached mask is invalidated before the main image is reprocessed, so the new
    // colour is used.
    theKernelData->invalidateCachedMask(aColor);
    reprocessMainImage();
    updateMaskImage();
}

void VnScManipMask::updateMaskAnimated()
{
    bool animated = false;
    // The loop stops at the first animated mask.
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend() && !animated; ++it)
        animated = isObjectAnimated(it.value());
    theKernelData->setMaskAnimated(animated);
}

void VnScManipMask::finishDrawing()
{
    // Taking the rubber line down also gives up the mouse grab. The nodes drawn so far stay on the
    // item.
    showRubberLine(false, QPoint());
    theDrawingFinished = true;
    theDrawnMask = nullptr;
}

void VnScManipMask::forgetItem(VnScObject* anItem)
{
    // This is called before an item is removed, so that theDrawnMask never points at a deleted
    // item.
    if (anItem && anItem == theDrawnMask)
        finishDrawing();
}

void VnScManipMask::pushCommand(QUndoCommand* aCommand)
{
    // pushBlocked keeps the kernel's echo of the command from reaching this tool's slots.
    pushBlocked(aCommand);
}

void VnScManipMask::beginMacro(const QString& aText)
{
    // Without an undo stack no macro is opened, but commands still go to pushCommand.
    if (theUndoStack)
        theUndoStack->beginMacro(aText);
}

void VnScManipMask::endMacro()
{
    if (theUndoStack)
        theUndoStack->endMacro();
}

// --- drawing ---------------------------------------------------------------------------------------

void VnScManipMask::showRubberLine(bool anOn, const QPoint& anAt)
{
    // With no editor there is nothing to grab or draw on.
    if (!theScEditor)
        return;
    if (anOn) {
        // Showing the line takes the editor's mouse grab and replaces any old line with a
        // zero-length one at anAt. Pen width 0 is Qt's cosmetic one-pixel pen.
        theScEditor->setMouseGrabber(this, true);
        delete theRubberLine;
        theRubberLine = new QGraphicsLineItem(QLineF(anAt, anAt));
        theRubberLine->setPen(
            QPen(QBrush(theMaskColor, Qt::SolidPattern), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin));
        if (canvas())
            canvas()->addItem(theRubberLine);
        theRubberLine->show();
        return;
    }
    // Hiding the line releases the grab only if this tool holds it.
    if (theScEditor->getMouseGrabber() == this)
        theScEditor->setMouseGrabber(nullptr, false);
    delete theRubberLine;
    theRubberLine = nullptr;
    updateCanvas();
}

void VnScManipMask::mousePressEvent(QMouseEvent* anEvent)
{
    if (!theRegistered || !theScEditor) {
        anEvent->ignore();
        return;
    }
    const QPoint p = anEvent->position().toPoint();
    thePressPos = p;
    // The rubber line's end is read before showRubberLine(false) deletes it, so that a Shift-click
    // can use the snapped end. When no line exists it is (0, 0).
    const QPoint rubberEnd = theRubberLine ? theRubberLine->line().p2().toPoint() : QPoint(0, 0);
    showRubberLine(false, QPoint());
    anEvent->accept();

    // Once drawing has finished, a press on the current mask can resume or restart it. Any other
    // press starts a new mask.
    if (theDrawingFinished) {
        auto* current = dynamic_cast<VnScMask*>(theScEditor->getCurrentTrack());
        if (current && getObjectIdx(current) >= 0) {
            theDrawnMask = current;
            const int node = current->nodeAt(p);
            const int last = current->nodeCount() - 1;
            // Without Ctrl, a press on an end node resumes drawing there. For a 5-node mask, node
            // 4 appends and node 0 prepends. For a 1-node mask, node 0 is also the last node and
            // prepends. A press on node 2 starts a new mask.
            if (!(anEvent->modifiers() & Qt::ControlModifier) && node >= 0 && (node == 0 || node == last)) {
                // Drawing goes on from that end: appending after the last node, prepending before the
                // first.
                current->setNodeSelected(node, true);
                current->setNodeEditing(false);
                current->setControlsEditable(false);
                theDrawingFinished = false;
                theAppendAtEnd = node != 0;
                return;
            }
            if (anEvent->modifiers() & Qt::ControlModifier) {
                // Ctrl clears the whole shape, restarts it with one node at the press, and commits
                // that at once.
                current->setPoints(QPolygon(), QVector<NodeState>());
                current->setClosed(false);
                current->appendNode(p, true);
                slotCanvasObjectChanged(current);
                theDrawingFinished = false;
                theAppendAtEnd = true;
                return;
            }
        }
        startMask(p);
        return;
    }

    // The event is already accepted, so a press with nothing to draw on is swallowed.
    if (!theDrawnMask)
        return;
    const bool wasClosed = theDrawnMask->isClosed();
    if (anEvent->button() == Qt::RightButton) {
        // The kernel learns the closed state with the release's commit.
        theDrawnMask->setClosed(true);
        theDrawingFinished = true;
        return;
    }
    theDrawnMask->setNodeEditing(false);
    theDrawnMask->setControlsEditable(false);
    // Shift places the node where the rubber line ended, which may be snapped. Otherwise the node
    // goes where the press was.
    theDrawnMask->appendNode(anEvent->modifiers() & Qt::ShiftModifier ? rubberEnd : p, theAppendAtEnd);
    // Drawing ends when appending this node closed a mask that was open.
    if (!wasClosed && theDrawnMask->isClosed())
        theDrawingFinished = true;
}

void VnScManipMask::startMask(const QPoint& aPoint)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(MaskObjectType);
    theAppendAtEnd = true;
    // The item is made current and added to theScObjects before any command is pushed.
    // slotCanvasObjectChanged needs kernelObjectOf to find it.
    const int index = nextIndex();
    VnScMask* mask = createItem(index);
    theDrawnMask = mask;
    mask->setNodeEditing(false);
    mask->setControlsEditable(false);
    makeCurrentItem(mask);
    mask->show();
    theScObjects.insert(index, mask);
    theDrawingFinished = false;
    // Without a descriptor the item exists on the canvas only, with no kernel object.
    if (!descr)
        return;

    // The object starts as a single node at the origin; the commit below puts the real one in,
    // inside the same undo step.
    VnParamKeyframeVector values = descr->createKeyframeVector();
    // Everything except the value name and colour is a placeholder; the value name is the last one
    // used.
    setValues(*descr, values,
              {{kPts, QVariant::fromValue(QPolygon(3))},
               {kNst, nodesToByteArray(mask->getNodeStates())},
               {kCl, mask->isClosed()},
               {kDispv, theLastUsedValueName},
               {kCol, theMaskColor},
               {kVis, true},
               {kPos, QPoint(0, 0)}});
    // The create command and the first node's change command form one undo step. The create
    // command must come first so that the change has an object to apply to.
    beginMacro(tr("Create object"));
    pushCommand(
        new CmdCreateObject(MaskObjectType, index, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
    mask->appendNode(aPoint, theAppendAtEnd);
    slotCanvasObjectChanged(mask);
    endMacro();
}

void VnScManipMask::mouseMoveEvent(QMouseEvent* anEvent)
{
    if (!theRegistered || !theDrawnMask) {
        anEvent->ignore();
        return;
    }
    anEvent->accept();
    VnScMask* mask = theDrawnMask;
    const QPoint p = anEvent->position().toPoint();
    const int count = mask->nodeCount();
    // The anchor is the end node that drawing grows from: the last node when appending, node 0
    // when prepending.
    const QPoint anchor = count > 0 ? mask->getNode(theAppendAtEnd ? count - 1 : 0).anchor() : p;
    // The differences are 64-bit so that squaring them cannot overflow.
    const qint64 dx = qint64(p.x()) - anchor.x();
    const qint64 dy = qint64(p.y()) - anchor.y();

    const Qt::KeyboardModifiers modifiers = anEvent->modifiers();
    const Qt::MouseButtons buttons = anEvent->buttons();
    // Free-hand nodes are added only with the left button alone, no modifiers, and a squared
    // distance of at least 36. From an anchor at (10, 10), a pointer at (14, 15) gives 16 + 25 =
    // 41 and adds a node; a pointer at (13, 14) gives 25 and does not.
    if (buttons == Qt::LeftButton && modifiers == Qt::NoModifier && dx * dx + dy * dy >= kFreehandStep) {
        const bool wasClosed = mask->isClosed();
        mask->appendNode(p, theAppendAtEnd);
        // Closing during a free-hand drag commits and ends drawing at once, unlike closing by a
        // press.
        if (!wasClosed && mask->isClosed()) {
            mask->setNodeEditing(false);
            mask->setControlsEditable(false);
            slotCanvasObjectChanged(mask);
            theDrawingFinished = true;
            theDrawnMask = nullptr;
        }
        return;
    }
    // The rubber line follows plain hovering or any move with Shift held. Other combinations of
    // buttons and modifiers leave it where it is.
    if ((buttons != Qt::NoButton || modifiers != Qt::NoModifier) && !(modifiers & Qt::ShiftModifier))
        return;
    if (!theRubberLine)
        return;
    const QPoint target = modifiers & Qt::ShiftModifier ? snappedTarget(anchor, p) : p;
    theRubberLine->setLine(QLineF(anchor, target));
}

void VnScManipMask::mouseReleaseEvent(QMouseEvent* anEvent)
{
    if (!theRegistered || !theDrawnMask) {
        anEvent->ignore();
        return;
    }
    VnScMask* mask = theDrawnMask;
    const QPoint p = anEvent->position().toPoint();
    // Node editing is switched back on after each release, so a finished mask can be edited.
    mask->setNodeEditing(true);
    mask->setControlsEditable(false);
    // While drawing goes on, a new rubber line starts at the release point.
    if (!theDrawingFinished)
        showRubberLine(true, p);
    // The "being changed" state is read before the item handles the release, and the commit
    // follows only if it was set.
    const bool changed = mask->isBeingChanged();
    mask->mouseReleaseOnObject(anEvent, p);
    if (changed)
        slotCanvasObjectChanged(mask);
    anEvent->accept();
}

void VnScManipMask::mouseLeaveEvent(QEvent*)
{
    if (!theRegistered)
        return;
    showRubberLine(false, QPoint());
    // Leaving the view closes an unfinished mask and ends drawing, and the kernel learns of it
    // with the next commit.
    if (!theDrawingFinished && theDrawnMask) {
        // The kernel learns the closed state with the mask's next commit.
        theDrawnMask->setClosed(true);
        theDrawingFinished = true;
    }
}

void VnScManipMask::slotToolButtonToggled(bool)
{
    // A mask being drawn keeps its nodes and stays as open or closed as it is. The rubber line goes
    // with the drawing: its mouse grab would keep any other tool from becoming current.
    finishDrawing();
}

void VnScManipMask::keyReleaseEvent(QKeyEvent* anEvent)
{
    // Key releases with Ctrl or Alt are swallowed without any action.
    if (anEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        anEvent->accept();
        return;
    }
    if (!theRegistered || anEvent->key() != Qt::Key_Delete || !theScEditor)
        return;
    auto* mask = dynamic_cast<VnScMask*>(theScEditor->getCurrentTrack());
    if (!mask || getObjectIdx(mask) < 0)
        return;
    const QList<int> selected = mask->getSelectedNodes();
    // Delete removes the selected nodes when some, but not all, of them are selected. With no
    // nodes selected, or all of them, the whole mask is removed.
    if (!selected.isEmpty() && selected.size() < mask->nodeCount()) {
        mask->deleteSelectedNodes();
        slotCanvasObjectChanged(mask);
    } else {
        removeScObject(mask);
    }
    anEvent->accept();
}

// --- commits ---------------------------------------------------------------------------------------

void VnScManipMask::slotCanvasObjectChanged(VnScObject* anObject)
{
    // Only items that have a kernel object are committed, and they are compared with the keyframes
    // at the current frame.
    auto* mask = dynamic_cast<VnScMask*>(anObject);
    int index = -1;
    VnKernelObjectData* data = mask ? kernelObjectOf(mask, &index) : nullptr;
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(MaskObjectType);
    if (!data || !descr)
        return;
    const qint64 frame = qint64(theKernelData->getCurrentFrame());
    const VnParamKeyframeVector stored = data->getKeyframesAt(frame);
    const QPoint origin = regionOrigin();
    const QPolygon& points = mask->getPoints();
    const QPolygon storedPoints = valueAt(stored, MaskParams::Points).value<QPolygon>();
    const QPoint storedPos = limitedDifference(valueAt(stored, MaskParams::Position).toPoint(), origin);
    const QPoint centre = centreOf(points);

    // "pts" is written when the centre moved or the shape changed; every point counts, the first
    // control point included.
    const bool posChanged = points.size() <= 3 || centre != storedPos;
    const QPoint moved = centre - storedPos;
    bool pointsChanged = points.size() != storedPoints.size();
    for (qsizetype i = 0; i < points.size() && !pointsChanged; ++i)
        pointsChanged = !sameOffset(points[i] - centre, storedPoints[i], moved);

    VnParamKeyframeVector values = descr->createKeyframeVector();
    QList<QPair<const char*, QVariant>> changes;
    if (posChanged)
        changes.append({kPos, centre + origin});
    if (pointsChanged)
        changes.append({kPts, QVariant::fromValue(points.translated(-centre))});
    // Node states, the closed flag and the colour are always included. The value name is kept as
    // stored.
    changes.append({kNst, nodesToByteArray(mask->getNodeStates())});
    changes.append({kCl, mask->isClosed()});
    changes.append({kCol, mask->getColor()});
    changes.append({kDispv, currentValue(data, MaskParams::ValueName).toString()});
    setValues(*descr, values, changes);
    // A commit of what is stored already would only add an undo step that does nothing.
    if (!changesAnything(values, stored))
        return;
    // An animated object gets a keyframe at the current frame. A static one is changed without a
    // frame number.
    if (data->isAnimated())
        values.setFrameNumber(frame);
    pushCommand(new CmdChangeObject(MaskObjectType, index, values, false));
    reprocessMainImage();
    updateMaskImage();
}

void VnScManipMask::removeScObject(VnScObject* anObject)
{
    // Only masks owned by this tool are removed. The drawing state lets go of the item before the
    // base class deletes it.
    if (!anObject || anObject->rtti() != MaskObjectType || getObjectIdx(anObject) < 0)
        return;
    forgetItem(anObject);
    VnScManipulator::removeScObject(anObject);
    reprocessMainImage();
    updateMaskImage();
}

void VnScManipMask::setColorScObject(VnScObject* anObject, QColor aColor)
{
    if (!anObject || anObject->rtti() != MaskObjectType || getObjectIdx(anObject) < 0)
        return;
    // Colours are compared and stored by RGB only, so alpha is dropped and ignored.
    const QColor colour = QColor::fromRgb(aColor.rgb());
    QList<QPair<int, VnScObject*>> recoloured;
    // Every mask whose stored colour differs is recoloured, so all masks end up in one colour
    // within a single undo step.
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend(); ++it) {
        const VnKernelObjectData* data = theKernelData->getObject(MaskObjectType, it.key());
        if (data && currentValue(data, MaskParams::Color).value<QColor>().rgb() != aColor.rgb())
            recoloured.append({it.key(), it.value()});
    }
    if (!recoloured.isEmpty()) {
        beginMacro(tr("Change mask color"));
        for (const auto& [index, item] : recoloured) {
            item->setColor(aColor);
            pushCommand(new CmdChangeObjectColor(MaskObjectType, index, colour));
        }
        endMacro();
    }
    // The tool's colour is adopted even when no mask needed recolouring.
    adoptMaskColor(aColor);
}

// Show requests are ignored; mask visibility is set from itemsShown when the items are made.
void VnScManipMask::showScObject(VnScObject*, bool)
{
}

// --- the kernel's signals --------------------------------------------------------------------------

void VnScManipMask::slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData*)
{
    // Kernel slots skip the tool's own echoes, other object types, and indices that already have
    // an item.
    if (slotsBlocked() || aType != MaskObjectType || theScObjects.contains(anIdx))
        return;
    const VnKernelObjectData* data = theKernelData->getObject(aType, anIdx);
    if (!data || !theScEditor)
        return;
    const VnParamKeyframeVector values = data->getKeyframesAt(qint64(theKernelData->getCurrentFrame()));
    VnScMask* item = createItem(anIdx);
    setItemFromValues(item, values, regionOrigin());
    const QColor colour = valueAt(values, MaskParams::Color).value<QColor>();
    // The item's colour is replaced only by a valid stored colour; otherwise it keeps the tool's
    // colour.
    if (colour.isValid())
        item->setColor(colour);
    makeCurrentItem(item);
    // A mask that comes back while masks are hidden stays hidden with the others.
    item->setVisible(itemsShown());
    theScObjects.insert(anIdx, item);
    updateMaskAnimated();
    reprocessMainImage();
    updateMaskImage();
}

void VnScManipMask::slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData*)
{
    if (slotsBlocked() || aType != MaskObjectType)
        return;
    VnScMask* item = getMask(anIdx);
    const VnKernelObjectData* data = theKernelData->getObject(aType, anIdx);
    if (!item || !data)
        return;
    setItemFromValues(item, data->getKeyframesAt(qint64(theKernelData->getCurrentFrame())), regionOrigin());
    // The rubber line is taken down because the item was rebuilt from the kernel; the drawing
    // flags are left as they are.
    showRubberLine(false, QPoint());
    updateMaskAnimated();
    reprocessMainImage();
    updateMaskImage();
}

void VnScManipMask::slotObjectRemovedInKernel(int aType, int anIdx)
{
    if (slotsBlocked() || aType != MaskObjectType || !theScObjects.contains(anIdx))
        return;
    // The item is taken out of the map first, so nothing can reach it once it is deleted.
    VnScObject* item = theScObjects.take(anIdx);
    forgetItem(item);
    // The editor's current track is cleared when it is the item being deleted.
    if (item && theScEditor && theScEditor->getCurrentTrack() == item)
        theScEditor->setCurrentTrack(nullptr, false);
    delete item;
    updateCanvas();
    updateMaskAnimated();
    reprocessMainImage();
    updateMaskImage();
}

void VnScManipMask::slotObjectColorChangedInKernel(int aType, int anIdx, QColor aColor)
{
    if (slotsBlocked() || aType != MaskObjectType)
        return;
    if (VnScObject* item = theScObjects.value(anIdx, nullptr))
        item->setColor(aColor);
    // A colour from the kernel becomes the tool's colour for new masks and rubber lines.
    adoptMaskColor(aColor);
    updateCanvas();
}

void VnScManipMask::constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(MaskObjectType);
    if (!theRegistered || !descr)
        return;
    // The index stored in the XML is not used; the object gets a fresh index from nextIndex.
    int storedIndex = 0;
    VnKernelObjectData* object = descr->createObjectDataFromXML(anElement, storedIndex, aProgress);
    if (!object)
        return;
    const VnParamKeyframeVector values = object->getDefaultKeyframes();
    const int index = nextIndex();
    VnScMask* item = createItem(index);
    setItemFromValues(item, values, regionOrigin());
    const QColor colour = valueAt(values, MaskParams::Color).value<QColor>();
    if (colour.isValid()) {
        item->setColor(colour);
        adoptMaskColor(colour);
    }
    // The item is shown only if it was stored visible and masks are currently shown.
    item->setVisible(valueAt(values, MaskParams::Visible).toBool() && itemsShown());
    theScObjects.insert(index, item);
    // The create command takes the object read from the XML.
    pushCommand(new CmdCreateObject(MaskObjectType, index, object));
    updateMaskAnimated();
    reprocessMainImage();
    updateMaskImage();
    updateCanvas();
}
