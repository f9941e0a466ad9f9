/*
 * Draws one dotted path for each animated object of the other tools, with nodes taken from the
 * object's "pos" key frames. Node drags and Delete presses on those paths become animation updates
 * on the undo stack. The paths live in thePaths, keyed by object type and then by index; kernel
 * signals create, rebuild, show, recolour and delete them. Every path is rebuilt against a new
 * region corner when the current view changes or an animated view reaches a new frame. The tool
 * has no button, so setScEditor registers it with the editor directly to keep key events arriving;
 * removal, colour and visibility go to the owning tool when that tool has an item for the object,
 * otherwise straight to kernel commands.
 */
#include "VnScManipAnimpaths.h"

#include "MaskToolSupport.h"
#include "MyQCanvas.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScAnimPath.h"
#include "VnScEditor.h"

#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <climits>

using MaskToolSupport::limitedDifference;

namespace {

// Colour 4, hiding 8, deletion 16, and 1024: a path is only ever selected alone.
constexpr int kPathObjectFlags = 1052;
// The tools whose objects may be animated say so with this flag.
constexpr int kAnimationFlag = 128;
// The parameter whose key frames make up the path; its first key frame gives no node.
constexpr const char* kPathPos = "pos";

} // namespace

VnScManipAnimpaths::VnScManipAnimpaths(QToolBar* aToolBar, QObject* aParent) : VnScManipulator(aToolBar, aParent)
{
    // Set before initManipulator, which registers this type with the kernel data.
    theObjectType = AnimPathObjectType;
    dropButton();
    initManipulator(aToolBar);
}

VnScManipAnimpaths::~VnScManipAnimpaths()
{
    // A canvas that went first took every path with it.
    if (hadScEditor() && !theCanvas)
        return;
    // Otherwise the tool still owns its paths and deletes them here.
    for (const QMap<int, VnScAnimPath*>& paths : std::as_const(thePaths))
        qDeleteAll(paths);
}

void VnScManipAnimpaths::dropButton()
{
    if (!theToolButton)
        return;
    // The action holding the button is taken off the tool bar before the button is deleted, and
    // the cleared pointer makes a second call return at once.
    if (theToolBar) {
        const QList<QAction*> actions = theToolBar->actions();
        for (QAction* action : actions) {
            if (theToolBar->widgetForAction(action) == theToolButton)
                theToolBar->removeAction(action);
        }
    }
    delete theToolButton;
    theToolButton = nullptr;
}

void VnScManipAnimpaths::initManipulator(QToolBar* aToolBar)
{
    VnScManipulator::initManipulator(aToolBar);
    dropButton();
    theRegistered = theKernelData->registerObjectType(this, AnimPathObjectType);
    // When the type cannot be registered, no kernel signal is connected, and setScEditor skips its
    // own connections too.
    if (!theRegistered)
        return;
    VnSFSignalCenter* center = theSignalCenter;
    connect(center, &VnSFSignalCenter::signalObjectShow, this, &VnScManipAnimpaths::slotObjectShowInKernel);
    connect(center, &VnSFSignalCenter::signalObjectCreated, this, &VnScManipAnimpaths::slotObjectCreatedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectRemoved, this, &VnScManipAnimpaths::slotObjectRemovedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectChanged, this, &VnScManipAnimpaths::slotObjectChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectColorChanged, this,
            &VnScManipAnimpaths::slotObjectColorChangedInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentView, this, &VnScManipAnimpaths::slotCurrentViewInKernel);
    connect(center, &VnSFSignalCenter::signalFrameReadyPlayout, this, &VnScManipAnimpaths::slotFrameReadyStopInKernel);
    // Playout and stop both lead to the same slot, which moves the paths along with an animated
    // viewport.
    connect(center, &VnSFSignalCenter::signalFrameReadyStop, this, &VnScManipAnimpaths::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalNewMediaReady, this, &VnScManipAnimpaths::slotNewMediaReadyInKernel);
}

void VnScManipAnimpaths::setScEditor(VnScEditor* anEditor)
{
    VnScManipulator::setScEditor(anEditor);
    // The canvas is stored even when registration failed, because the destructor checks it.
    theCanvas = anEditor ? anEditor->getCanvas() : nullptr;
    if (!theRegistered || !anEditor)
        return;
    // UniqueConnection and the contains check keep a repeated call with the same editor from
    // connecting or registering twice.
    connect(anEditor, &VnScEditor::signalCanvasObjectChanged, this, &VnScManipAnimpaths::slotCanvasObjectChanged,
            Qt::UniqueConnection);
    // Without a button the base does not join the view's tools; key events reach only those.
    if (!anEditor->getManipulators().contains(this))
        anEditor->registerManipulator(this);
}

int VnScManipAnimpaths::getScObjectFlags(VnScObject*)
{
    return kPathObjectFlags;
}

VnScAnimPath* VnScManipAnimpaths::getPath(int aType, int anIdx) const
{
    // value() never inserts: an unknown type or index gives null without adding an empty map.
    return thePaths.value(aType).value(anIdx, nullptr);
}

// --- geometry ----------------------------------------------------------------------------------------

void VnScManipAnimpaths::pathNodes(const QList<VnParamKeyframe>& aKeys, const QPoint& anOrigin, QPolygon& aPoints,
                                   QVector<NodeState>& aStates)
{
    // Every key frame after the first becomes a node of three equal points, so no segment bends: 4
    // key frames give 3 nodes and 9 points, while 0 or 1 key frames give none.
    const qsizetype nodes = std::max<qsizetype>(aKeys.size() - 1, 0);
    aPoints.resize(3 * nodes);
    aStates.fill(NodeState(), nodes);
    QPoint* points = aPoints.data();
    for (qsizetype i = 0; i < nodes; ++i) {
        // Key frame values come from files: far points are held where no sum overflows.
        const QPoint point = limitedDifference(aKeys[i + 1].getValue().toPoint(), anOrigin);
        points[3 * i] = points[3 * i + 1] = points[3 * i + 2] = point;
    }
}

int VnScManipAnimpaths::positionParam(int aType) const
{
    // Returns -1 for a negative type, a type without a descriptor or a type without a "pos"
    // parameter; callers read -1 as "no path for this type".
    const VnKernelObjectDataDescr* descr = aType >= 0 ? theKernelData->getDataDescriptor(aType) : nullptr;
    ParamDescr param;
    if (!descr || !descr->getParamDescr(QLatin1String(kPathPos), param))
        return -1;
    return int(param.theIndex);
}

void VnScManipAnimpaths::rebuild(VnScAnimPath* aPath, int aType, int anIdx, const QPoint& anOrigin)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(aType);
    const VnKernelObjectData* data = theKernelData->getObject(aType, anIdx);
    // Nothing changes when any of the three is missing; the path keeps its old points.
    if (!aPath || !descr || !data)
        return;
    QPolygon points;
    QVector<NodeState> states;
    pathNodes(descr->getAnimation(data, QLatin1String(kPathPos)), anOrigin, points, states);
    aPath->setPoints(points, states);
}

bool VnScManipAnimpaths::ownerOf(const VnScObject* aPath, int& aType, int& anIdx) const
{
    if (!aPath)
        return false;
    // A linear search over every path; aType and anIdx are written only on a match.
    for (auto type = thePaths.cbegin(); type != thePaths.cend(); ++type) {
        for (auto path = type.value().cbegin(); path != type.value().cend(); ++path) {
            if (path.value() == aPath) {
                aType = type.key();
                anIdx = path.key();
                return true;
            }
        }
    }
    return false;
}

VnScObject* VnScManipAnimpaths::objectItem(int aType, int anIdx, VnScManipulator** aTool) const
{
    // *aTool is written in every case, so aTool must point somewhere. The item is null when the
    // type has no tool or the tool is this one, and callers then push commands themselves.
    VnScManipulator* tool = theKernelData->getScManipulator(aType);
    *aTool = tool;
    return tool && tool != this ? tool->getScObject(anIdx) : nullptr;
}

void VnScManipAnimpaths::setViewPathShown(bool aShown)
{
    int type = -1;
    int index = -1;
    if (!theViewPath || !ownerOf(theViewPath, type, index))
        return;
    const VnKernelObjectData* data = theKernelData->getObject(type, index);
    // The path is shown or hidden only when the object's animation is visible and its first
    // default key frame reads true.
    if (!data || !data->isAnimationVisible())
        return;
    const VnParamKeyframeVector defaults = data->getDefaultKeyframes();
    if (defaults.getSize() > 0 && defaults[0].getValue().toBool())
        theViewPath->setVisible(aShown);
}

// --- kernel signals ------------------------------------------------------------------------------------

void VnScManipAnimpaths::slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData*)
{
    // Only types with a "pos" parameter get paths, and only once an editor exists to draw on.
    if (slotsBlocked() || aType < 0 || anIdx < 0 || positionParam(aType) < 0 || !theScEditor)
        return;
    VnScManipulator* tool = theKernelData->getScManipulator(aType);
    const VnKernelObjectData* data = theKernelData->getObject(aType, anIdx);
    // Objects of tools without the animation flag get no path.
    if (!tool || !(tool->getScObjectFlags(nullptr) & kAnimationFlag) || !data)
        return;
    // One path an object: a path left from before goes.
    if (VnScAnimPath* old = thePaths[aType].take(anIdx)) {
        if (old == theViewPath)
            theViewPath = nullptr;
        delete old;
    }
    auto* path = new VnScAnimPath(this, theCanvas, QStringLiteral("Anim Path"), theScEditor);
    thePaths[aType].insert(anIdx, path);
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(aType);
    // The path takes the object's "col" value; without a valid colour it keeps its own.
    const QColor colour = descr->getValue(data->getDefaultKeyframes(), QStringLiteral("col")).value<QColor>();
    if (colour.isValid())
        path->setColor(colour);
    path->setPenStyle(Qt::DotLine);
    // The animation runs straight from key frame to key frame: a tangent pulled out of a node would
    // draw a curve that no frame follows and that no key frame could keep.
    path->setControlsEditable(false);
    path->setClosed(false);
    path->setNodeEditing(true);
    if (theScEditor)
        path->adjustScale(theScEditor->worldMatrix());
    // Key frame points are drawn relative to the corner of the current viewport's region.
    rebuild(path, aType, anIdx, regionOrigin());
    path->show();
    updateCanvas();
}

void VnScManipAnimpaths::slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData*)
{
    if (slotsBlocked())
        return;
    VnScAnimPath* path = getPath(aType, anIdx);
    const VnKernelObjectDataDescr* descr = aType >= 0 ? theKernelData->getDataDescriptor(aType) : nullptr;
    const VnKernelObjectData* data = theKernelData->getObject(aType, anIdx);
    // An object without position key frames is left as it is.
    if (!path || !descr || !data || descr->getAnimation(data, QLatin1String(kPathPos)).isEmpty())
        return;
    if (data->isAnimated()) {
        // The current viewport's own path stays hidden while it is current.
        path->setVisible(data->isAnimationVisible() && path != theViewPath);
        rebuild(path, aType, anIdx, regionOrigin());
        updateCanvas();
    } else if (path->isVisible()) {
        path->hide();
    }
}

void VnScManipAnimpaths::slotObjectRemovedInKernel(int aType, int anIdx)
{
    if (slotsBlocked() || !thePaths.contains(aType))
        return;
    VnScAnimPath* path = thePaths[aType].take(anIdx);
    if (!path)
        return;
    if (path == theViewPath)
        theViewPath = nullptr;
    // The editor's current track is cleared before the path is deleted, so the editor keeps no
    // pointer to it.
    if (theScEditor && theScEditor->getCurrentTrack() == path)
        theScEditor->setCurrentTrack(nullptr, false);
    delete path;
    updateCanvas();
}

void VnScManipAnimpaths::slotObjectShowInKernel(int aType, int anIdx, bool aShow)
{
    if (slotsBlocked())
        return;
    if (VnScAnimPath* path = getPath(aType, anIdx)) {
        path->setVisible(aShow);
        updateCanvas();
    }
}

void VnScManipAnimpaths::slotObjectColorChangedInKernel(int aType, int anIdx, QColor aColor)
{
    if (slotsBlocked())
        return;
    if (VnScAnimPath* path = getPath(aType, anIdx)) {
        path->setColor(aColor);
        updateCanvas();
    }
}

void VnScManipAnimpaths::slotCurrentViewInKernel(int aType, int anIdx)
{
    if (slotsBlocked())
        return;
    // The old viewport's path is shown again while theViewPath still names it, and only then is
    // the new one looked up and hidden. A negative type or index leaves no view path at all.
    theCurrentViewAnimated = false;
    setViewPathShown(true);
    theViewPath = nullptr;
    const qint64 frame = qint64(theKernelData->getCurrentFrame());
    const VnKernelObjectData* view = aType >= 0 && anIdx >= 0 ? theKernelData->getObject(aType, anIdx) : nullptr;
    if (view) {
        theCurrentViewAnimated = view->isAnimated();
        theViewPath = getPath(aType, anIdx);
        setViewPathShown(false);
    }
    // The corner of the region the viewport really shows, clipped to the image.
    recreateCanvasObjects(viewRegionOf(view, aType, frame).topLeft(), 0, true);
}

void VnScManipAnimpaths::slotFrameReadyStopInKernel(Int64)
{
    // An animated viewport moves from frame to frame, and the paths with its corner.
    if (slotsBlocked() || !theCurrentViewAnimated)
        return;
    recreateCanvasObjects(regionOrigin(), 0, true);
}

void VnScManipAnimpaths::slotNewMediaReadyInKernel(VnMediaInfo, bool&)
{
    int type = -1;
    int index = -1;
    // New media drops only the current viewport's path; every other path stays.
    if (theViewPath && ownerOf(theViewPath, type, index)) {
        thePaths[type].remove(index);
        delete theViewPath;
        updateCanvas();
    }
    theViewPath = nullptr;
}

// The frame and the flag are not used: every path is rebuilt from the kernel's key frames against
// anOrigin.
void VnScManipAnimpaths::recreateCanvasObjects(QPoint anOrigin, qint64, bool)
{
    for (auto type = thePaths.cbegin(); type != thePaths.cend(); ++type) {
        for (auto path = type.value().cbegin(); path != type.value().cend(); ++path)
            rebuild(path.value(), type.key(), path.key(), anOrigin);
    }
    updateCanvas();
}

// --- edits -------------------------------------------------------------------------------------------

void VnScManipAnimpaths::slotCanvasObjectChanged(VnScObject* anObject)
{
    if (!anObject)
        return;
    if (anObject->rtti() != AnimPathObjectType) {
        // Another object moved: its path follows it.
        VnScManipulator* tool = anObject->getParentManipulator();
        const int type = tool ? tool->getObjectType() : -1;
        const int index = tool ? tool->getObjectIdx(anObject) : -1;
        VnScAnimPath* path = getPath(type, index);
        const VnKernelObjectData* data = theKernelData->getObject(type, index);
        // Only an animated object's path is rebuilt.
        if (path && data && data->isAnimated()) {
            rebuild(path, type, index, regionOrigin());
            updateCanvas();
        }
        return;
    }
    auto* path = dynamic_cast<VnScAnimPath*>(anObject);
    int type = -1;
    int index = -1;
    // Any link of this chain can fail: an object that is not a path, a path that is not this
    // tool's, a type without "pos" or a missing object all end at the next check.
    const int param = path && ownerOf(path, type, index) ? positionParam(type) : -1;
    const VnKernelObjectData* data = param >= 0 ? theKernelData->getObject(type, index) : nullptr;
    if (!data)
        return;
    const QList<VnParamKeyframe> keys =
        theKernelData->getDataDescriptor(type)->getAnimation(data, QLatin1String(kPathPos));
    const QList<int> selected = path->getSelectedNodes();
    const QPoint origin = regionOrigin();
    // The path may lag behind the kernel by a signal: only nodes that have a key frame count.
    const qsizetype nodes = std::min<qsizetype>(path->nodeCount(), keys.size() - 1);
    QList<VnParamKeyframe> changed;
    for (qsizetype i = 0; i < nodes; ++i) {
        if (!selected.contains(int(i)))
            continue;
        const QPoint anchor = path->getNode(int(i)).anchor();
        // Adding the region corner turns the anchor back into stored coordinates, in 64 bits and
        // clamped to int: anchor (10, 20) with corner (100, 50) is stored as (110, 70).
        const QPoint point(int(std::clamp<qint64>(qint64(anchor.x()) + origin.x(), INT_MIN, INT_MAX)),
                           int(std::clamp<qint64>(qint64(anchor.y()) + origin.y(), INT_MIN, INT_MAX)));
        // An unmoved node would only add a second key frame at the same frame.
        if (point != keys[i + 1].getValue().toPoint())
            changed << VnParamKeyframe(keys[i + 1].getFrame(), point);
    }
    // Each changed key frame keeps its frame and takes the new point; nothing is pushed when no
    // selected node moved.
    if (!changed.isEmpty())
        pushBlocked(new CmdUpdateAnimation(type, index, param, changed));
}

void VnScManipAnimpaths::keyReleaseEvent(QKeyEvent* anEvent)
{
    // With Alt or Ctrl held, the key is taken and nothing is deleted.
    if (anEvent->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        anEvent->accept();
        return;
    }
    if (anEvent->key() != Qt::Key_Delete || !theScEditor)
        return;
    auto* path = dynamic_cast<VnScAnimPath*>(theScEditor->getCurrentTrack());
    int type = -1;
    int index = -1;
    const int param = path && ownerOf(path, type, index) ? positionParam(type) : -1;
    const VnKernelObjectData* data = param >= 0 ? theKernelData->getObject(type, index) : nullptr;
    if (!data)
        return;
    const QList<VnParamKeyframe> keys =
        theKernelData->getDataDescriptor(type)->getAnimation(data, QLatin1String(kPathPos));
    // Node i stands for key frame i + 1; selected nodes beyond the path or beyond the key frames
    // are skipped.
    QList<VnParamKeyframe> removed;
    for (int node : path->getSelectedNodes()) {
        // The stored key frames themselves: the update takes them out, undo puts them back.
        if (node >= 0 && node < path->nodeCount() && node + 1 < keys.size())
            removed << keys[node + 1];
    }
    if (removed.isEmpty())
        return;
    // The nodes leave the path before the command is pushed, and the event is accepted only when
    // something was deleted.
    path->deleteSelectedNodes();
    pushBlocked(new CmdUpdateAnimation(type, index, param, removed));
    updateCanvas();
    anEvent->accept();
}

void VnScManipAnimpaths::removeScObject(VnScObject* anObject)
{
    int type = -1;
    int index = -1;
    if (!ownerOf(anObject, type, index))
        return;
    VnScManipulator* tool = nullptr;
    // When the owning tool has an item for the object, that tool removes it; otherwise a removal
    // command goes on the undo stack.
    if (VnScObject* item = objectItem(type, index, &tool)) {
        tool->removeScObject(item);
        return;
    }
    // Unblocked: the path goes with the object's removal signal.
    if (theUndoStack)
        theUndoStack->push(new CmdRemoveObject(type, index));
    updateCanvas();
}

void VnScManipAnimpaths::setColorScObject(VnScObject* anObject, QColor aColor)
{
    int type = -1;
    int index = -1;
    if (!ownerOf(anObject, type, index))
        return;
    VnScManipulator* tool = nullptr;
    // The same split as for removal: the owning tool's item when there is one, else a colour
    // command.
    if (VnScObject* item = objectItem(type, index, &tool))
        tool->setColorScObject(item, aColor);
    else if (theUndoStack)
        theUndoStack->push(new CmdChangeObjectColor(type, index, aColor));
}

void VnScManipAnimpaths::showScObject(VnScObject* anObject, bool aShow)
{
    int type = -1;
    int index = -1;
    if (!ownerOf(anObject, type, index))
        return;
    VnScManipulator* tool = nullptr;
    if (VnScObject* item = objectItem(type, index, &tool)) {
        // Hiding hides the path; showing leaves it as it is. The animation's key frames stay.
        tool->changeAnimationScObject(item, tool->isObjectAnimated(item), aShow && tool->isObjectAnimationVisible(item),
                                      false);
    } else if (theUndoStack) {
        // Without an item of the owning tool, only the command for the animation's visibility is
        // pushed.
        theUndoStack->push(new CmdShowAnimation(type, index, aShow));
    }
}
