/*
 * Manages viewport objects: rectangles stored in the kernel as objects of ViewObjectType with
 * visibility, colour, centre position, width, height and offset. Each one is shown on the canvas
 * by a VnScView item held in theScObjects under its kernel index. Viewports are made by dragging
 * (the press creates theNewView, moves size it, and the release stores it through
 * CmdCreateObject), from contours, or from XML, and canvas edits go back as CmdChangeObject.
 * Making one current sets the image's region of interest to it, hides its item and re-places every
 * item relative to the region's top-left, because stored positions include that origin. Kernel
 * signals for creation, change, frames, resolution, new media and the current view keep the items,
 * the region and theCurrentView/theCurrentIndex in step.
 */
#include "VnScManipView.h"

#include "MaskToolSupport.h"
#include "MyQCanvas.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSCSequence.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScView.h"
#include "VnViewGeometry.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace MaskToolSupport;

namespace {

// Properties 1, colour 4, hiding 8, deletion 16, custom actions 32 and animation 128.
constexpr int kViewObjectFlags = 189;
// The number of the tool's only custom action, "Set as current view"; the pointer's menu returns
// it as FirstCustomAction + 0.
constexpr int kSetAsCurrentView = 0;
// A new viewport's size, and the least a drawn one has.
constexpr int kViewMinWidth = 128;
constexpr int kViewMinHeight = 64;
// A drawn viewport's width is a multiple of this step, with kViewMinWidth as its floor.
constexpr int kViewWidthStep = 32;
// A viewport whose diagonal is shorter than this is no viewport the user meant.
constexpr double kViewMinDiagonal = 20.0;
// These names serve both as the descriptor's parameter names and as keys for setValues.
constexpr const char* kViewWidth = "width";
constexpr const char* kViewHeight = "height";

// Clamps a 64-bit intermediate to plus or minus kCoordinateLimit before it is narrowed to int, so
// sums computed in qint64 never wrap.
int viewLimited(qint64 aValue)
{
    return int(std::clamp<qint64>(aValue, -kCoordinateLimit, kCoordinateLimit));
}

// Measured corner to corner in double: a rectangle from (0, 0) to (10, 10) gives about 14.1, under
// kViewMinDiagonal, and is dropped.
double viewDiagonal(const QRect& aRect)
{
    const double dx = double(aRect.right()) - aRect.left();
    const double dy = double(aRect.bottom()) - aRect.top();
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// The cursor's hot spot is pixel (15, 15) of its image; the object type is set before
// initManipulator, which registers it.
VnScManipView::VnScManipView(QToolBar* aToolBar, QObject* aParent) : VnScManipulator(aToolBar, aParent)
{
    theCursor = QCursor(QPixmap(QStringLiteral(":/ViewCursor.png")), 15, 15);
    theObjectType = ViewObjectType;
    initManipulator(aToolBar);
}

VnScManipView::~VnScManipView()
{
    // A canvas that went first took every item with it.
    if (hadScEditor() && !theCanvas)
        return;
    // The item being drawn is not yet in theScObjects; the contains test keeps it from being
    // deleted twice.
    if (theNewView && !theScObjects.values().contains(theNewView))
        delete theNewView;
    for (VnScObject* item : std::as_const(theScObjects))
        delete item;
}

// Only the position is registered as KeyframeLinear; the other five parameters are
// KeyframeConstant. The offset is declared but never written in this file.
VnKernelObjectDataDescr* VnScManipView::createDataDescriptor()
{
    auto* descriptor = new VnKernelObjectDataDescr(ViewObjectType, ViewParams::Count);
    descriptor->addParamDescr(ViewParams::Visible, kVis, QMetaType::Bool, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(ViewParams::Color, kCol, QMetaType::QColor, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(ViewParams::Position, kPos, QMetaType::QPoint, ParamDescr::KeyframeLinear);
    descriptor->addParamDescr(ViewParams::Width, kViewWidth, QMetaType::Int, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(ViewParams::Height, kViewHeight, QMetaType::Int, ParamDescr::KeyframeConstant);
    descriptor->addParamDescr(ViewParams::Offset, "offset", QMetaType::QPoint, ParamDescr::KeyframeConstant);
    return descriptor;
}

// --- set-up ----------------------------------------------------------------------------------------

void VnScManipView::initManipulator(QToolBar*)
{
    // The button is the base constructor's.
    theRegistered = theKernelData->registerObjectType(this, ViewObjectType);
    // Without its type the tool stays unregistered: no signals are connected, and the mouse,
    // contour and XML paths all refuse to work.
    if (!theRegistered)
        return;
    std::unique_ptr<VnKernelObjectDataDescr> descriptor(createDataDescriptor());
    // If this fails, the unique_ptr still owns the descriptor and deletes it on return.
    theRegistered = theKernelData->registerDataDescriptor(descriptor.get(), ViewObjectType);
    if (!theRegistered)
        return;
    // The store keeps the descriptor for the rest of the process.
    descriptor.release();

    // Kernel signals are connected only once both registrations have succeeded.
    VnSFSignalCenter* center = theSignalCenter;
    connect(center, &VnSFSignalCenter::signalCalibrationChanged, this,
            &VnScManipulator::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentResChangedByCamera, this,
            &VnScManipView::slotCurrentResChangedByCameraInKernel);
    connect(center, &VnSFSignalCenter::signalCalibrationCurrent, this,
            &VnScManipulator::slotCalibrationChangedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShow, this, &VnScManipulator::slotObjectShowInKernel);
    connect(center, &VnSFSignalCenter::signalObjectShowValue, this, &VnScManipulator::slotObjectShowValueInKernel);
    connect(center, &VnSFSignalCenter::signalObjectRemoved, this, &VnScManipulator::slotObjectRemovedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectColorChanged, this,
            &VnScManipulator::slotObjectColorChangedInKernel);
    // Playout frames and stop frames share one slot, which re-places the items.
    connect(center, &VnSFSignalCenter::signalFrameReadyPlayout, this, &VnScManipView::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalFrameReadyStop, this, &VnScManipView::slotFrameReadyStopInKernel);
    connect(center, &VnSFSignalCenter::signalNewMediaReady, this, &VnScManipView::slotNewMediaReadyInKernel);
    connect(center, &VnSFSignalCenter::signalObjectCreated, this, &VnScManipView::slotObjectCreatedInKernel);
    connect(center, &VnSFSignalCenter::signalObjectChanged, this, &VnScManipView::slotObjectChangedInKernel);
    connect(center, &VnSFSignalCenter::signalFrameArrived, this, &VnScManipView::slotFrameArrivedInKernel);
    connect(center, &VnSFSignalCenter::signalCurrentView, this, &VnScManipView::slotCurrentViewInKernel);

    // The icon is kept in a member because getIconSet returns a reference to it.
    theIcon.addFile(QStringLiteral(":/View.svg"), QSize(), QIcon::Normal, QIcon::Off);
    theToolButton->setIcon(theIcon);
    theToolButton->setToolTip(tr("View tool"));
    theToolButton->setWhatsThis(tr("Tool for creating virtual views on the image view"));
}

// The canvas pointer is refreshed on every editor change. UniqueConnection keeps repeated calls
// from connecting the change slot twice.
void VnScManipView::setScEditor(VnScEditor* anEditor)
{
    VnScManipulator::setScEditor(anEditor);
    theCanvas = anEditor ? anEditor->getCanvas() : nullptr;
    if (theRegistered && anEditor)
        connect(anEditor, &VnScEditor::signalCanvasObjectChanged, this, &VnScManipView::slotCanvasObjectChanged,
                Qt::UniqueConnection);
}

// The same flags serve every viewport; the pointer ANDs them with those of other selected objects.
int VnScManipView::getScObjectFlags(VnScObject*)
{
    return kViewObjectFlags;
}

QList<QPair<QString, int>> VnScManipView::getCustomActions()
{
    return {{tr("Set as current view"), kSetAsCurrentView}};
}

QStringList VnScManipView::getObjectTypeNames()
{
    return {tr("Viewport")};
}

const QIcon& VnScManipView::getIconSet(const QString&)
{
    return theIcon;
}

const QIcon& VnScManipView::getAutoCreationIconSet(const QString&)
{
    return theAutoIcon;
}

QString VnScManipView::getObjectName(const VnScObject*)
{
    return tr("Viewport");
}

QString VnScManipView::getObjectName(int)
{
    return tr("Viewport");
}

// Returns null both for an unknown index and for an item that is not a VnScView.
VnScView* VnScManipView::getView(int anIndex) const
{
    return dynamic_cast<VnScView*>(theScObjects.value(anIndex, nullptr));
}

// --- helpers ---------------------------------------------------------------------------------------

qint64 VnScManipView::currentFrame() const
{
    return qint64(theKernelData->getCurrentFrame());
}

// A new item starts in the grid colour, with the measuring step set and its scale matched to the
// editor's world matrix; callers insert it into theScObjects themselves.
VnScView* VnScManipView::createItem(int anIndex)
{
    auto* item = new VnScView(this, theCanvas, QString::number(anIndex), theScEditor);
    item->setColor(VnAppSettings::theGridColor);
    setMeasuringStep(item);
    if (theScEditor)
        item->adjustScale(theScEditor->worldMatrix());
    return item;
}

// Places the item relative to the current region's origin, then applies the stored colour only if
// it is valid, and the stored visibility.
void VnScManipView::addItem(int anIndex, const VnParamKeyframeVector& aValues)
{
    VnScView* item = createItem(anIndex);
    placeItem(item, aValues, regionOrigin());
    const QColor colour = valueAt(aValues, ViewParams::Color).value<QColor>();
    if (colour.isValid())
        item->setColor(colour);
    item->setVisible(valueAt(aValues, ViewParams::Visible).toBool());
    theScObjects.insert(anIndex, item);
    updateCanvas();
}

void VnScManipView::placeItem(VnScView* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin)
{
    placeItem(anItem, valueAt(aValues, ViewParams::Position).toPoint(), valueAt(aValues, ViewParams::Width).toInt(),
              valueAt(aValues, ViewParams::Height).toInt(), anOrigin);
}

// The rectangle spans the centre plus or minus half the size, and integer halving drops an odd
// pixel: width 129 gives a half of 64, so the rectangle is 128 wide.
void VnScManipView::placeItem(VnScView* anItem, const QPoint& aPos, int aWidth, int aHeight, const QPoint& anOrigin)
{
    // Stored values come from files: the canvas corners are held within the coordinate limit, so
    // that none of the sums below overflows.
    const QPoint centre = limitedDifference(aPos, anOrigin);
    const int halfWidth = viewLimited(aWidth / 2);
    const int halfHeight = viewLimited(aHeight / 2);
    anItem->setViewRect(QPoint(centre.x() - halfWidth, centre.y() - halfHeight),
                        QPoint(centre.x() + halfWidth, centre.y() + halfHeight));
}

// Stores the rectangle's midpoint plus the region origin as the position. A rectangle from (10,
// 20) to (137, 83) with origin (0, 0) gives position (73, 51), width 127 and height 64.
void VnScManipView::setRectValues(const VnKernelObjectDataDescr& aDescr, VnParamKeyframeVector& aValues,
                                  const QRect& aRect, const QPoint& anOrigin)
{
    const qint64 left = aRect.left();
    const qint64 top = aRect.top();
    const qint64 right = aRect.right();
    const qint64 bottom = aRect.bottom();
    const QPoint pos(viewLimited((left + right) / 2 + anOrigin.x()), viewLimited((top + bottom) / 2 + anOrigin.y()));
    setValues(aDescr, aValues,
              {{kPos, pos}, {kViewWidth, viewLimited(right - left)}, {kViewHeight, viewLimited(bottom - top + 1)}});
}

// Returns the region's top-left as the image keeps it after setQRoi, so canvas positions follow
// the region actually applied; without an image the origin is (0, 0).
QPoint VnScManipView::applyRegion(const VnKernelObjectData* aView, qint64 aFrame)
{
    VnImage* image = theKernelData->getImage();
    if (!image || image->isNull())
        return QPoint(0, 0);
    const QRect region = viewRegionOf(aView, ViewObjectType, aFrame);
    image->setQRoi(region);
    return image->getQRoi().topLeft();
}

void VnScManipView::clearRegion()
{
    if (VnImage* image = theKernelData->getImage())
        image->setQRoi(QRect());
}

// Changes the item's visibility only when the viewport's stored default Visible is true, so a
// viewport the user hid stays hidden after it stops being current.
void VnScManipView::setItemShown(VnScView* anItem, bool aShown)
{
    int index = -1;
    const VnKernelObjectData* data = anItem ? kernelObjectOf(anItem, &index) : nullptr;
    if (data && valueAt(data->getDefaultKeyframes(), ViewParams::Visible).toBool())
        anItem->setVisible(aShown);
}

// Builds a complete value set, visible and in the grid colour, for a viewport made from a contour.
VnParamKeyframeVector VnScManipView::contourValues(const VnKernelObjectDataDescr& aDescr, const QRect& aRect,
                                                   const QPoint& aCentre)
{
    // A new viewport's values, the height counting both edges as for a drawn one.
    VnParamKeyframeVector values = aDescr.createKeyframeVector();
    setValues(aDescr, values,
              {{kVis, true},
               {kCol, VnAppSettings::theGridColor},
               {kPos, aCentre},
               {kViewWidth, viewLimited(qint64(aRect.right()) - aRect.left())},
               {kViewHeight, viewLimited(qint64(aRect.bottom()) - aRect.top() + 1)}});
    return values;
}

// The contour's bounding box is moved by the contour's origin to give the canvas rectangle; the
// centre also adds the region origin. Origin (10, 10) with box (5, 5, 100×50) gives the rectangle
// (15, 15)-(115, 65) and the centre (65, 40) plus the region origin.
void VnScManipView::contourGeometry(const VnSCSequence& aContour, QRect& aRect, QPoint& aCentre) const
{
    const QRect box = aContour.calculateBoundingRect();
    const QPoint origin = aContour.getOrigin();
    const qint64 width = box.width();
    const qint64 height = box.height();
    const qint64 left = qint64(origin.x()) + box.left();
    const qint64 top = qint64(origin.y()) + box.top();
    aRect = QRect(QPoint(viewLimited(left), viewLimited(top)),
                  QPoint(viewLimited(left + width), viewLimited(top + height)));
    const QPoint corner = regionOrigin();
    aCentre = QPoint(viewLimited(left + width / 2 + corner.x()), viewLimited(top + height / 2 + corner.y()));
}

// --- drawing with the mouse ------------------------------------------------------------------------

void VnScManipView::mousePressEvent(QMouseEvent* anEvent)
{
    // An unregistered tool, or one without an editor, lets the press go unhandled.
    if (!theRegistered || !theScEditor) {
        anEvent->ignore();
        return;
    }
    // A drawing whose release never came is dropped.
    if (theNewView) {
        delete theNewView;
        theNewView = nullptr;
    }
    // The press point is kept because every move measures the size from it, not from the previous
    // move.
    thePressPos = anEvent->position().toPoint();
    VnScView* item = createItem(nextIndex());
    theNewView = item;
    // The item starts at the minimum size and becomes current at once; its index is provisional
    // until the release.
    item->setViewRect(thePressPos, thePressPos + QPoint(kViewMinWidth, kViewMinHeight));
    makeCurrentItem(item);
    // Moving the cursor to the bottom-right corner makes the next move continue from the minimum
    // size instead of shrinking the rectangle.
    QCursor::setPos(theScEditor->getGlobalPos(item->getViewRect().bottomRight()));
    item->show();
    anEvent->accept();
}

void VnScManipView::mouseMoveEvent(QMouseEvent* anEvent)
{
    anEvent->accept();
    if (!theNewView)
        return;
    const QPoint p = anEvent->position().toPoint();
    const qint64 dx = qint64(p.x()) - thePressPos.x();
    const qint64 dy = qint64(p.y()) - thePressPos.y();
    // The width snaps down to whole steps; the rectangle only ever grows right and down.
    qint64 width = std::max<qint64>(qint64(std::floor(double(dx) / kViewWidthStep)) * kViewWidthStep, kViewMinWidth);
    // A drag of (200, 30) gives width 192 (six steps) and height 64; one of (100, 30) gives 128 by
    // 64. Alt makes both sides the larger, 192 by 192.
    qint64 height = std::max<qint64>(dy, kViewMinHeight);
    if (anEvent->modifiers() & Qt::AltModifier)
        width = height = std::max(width, height);
    theNewView->setViewRect(thePressPos,
                            QPoint(viewLimited(thePressPos.x() + width), viewLimited(thePressPos.y() + height)));
    updateCanvas();
}

void VnScManipView::mouseReleaseEvent(QMouseEvent* anEvent)
{
    // A release with no drawing in progress returns without accepting the event.
    if (!theNewView)
        return;
    VnScView* item = theNewView;
    theNewView = nullptr;
    // A rectangle too small to be a viewport is discarded without any kernel object or undo step.
    if (viewDiagonal(item->getViewRect()) < kViewMinDiagonal) {
        delete item;
        updateCanvas();
        anEvent->accept();
        return;
    }
    // The index is taken only now, so a drawing that was dropped uses none; the item's name
    // follows it.
    const int index = nextIndex();
    item->setName(QString::number(index));
    // Inserted before the command is pushed, so slotObjectCreatedInKernel finds the index taken
    // and adds no second item.
    theScObjects.insert(index, item);
    anEvent->accept();
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(ViewObjectType);
    if (!descr)
        return;
    VnParamKeyframeVector values = descr->createKeyframeVector();
    // The rectangle is written only if the visibility and colour were accepted by setValues.
    if (setValues(*descr, values, {{kVis, true}, {kCol, VnAppSettings::theGridColor}}))
        setRectValues(*descr, values, item->getViewRect(), regionOrigin());
    // The new kernel object's data is handed to the command together with the descriptor's
    // keyframe types.
    pushBlocked(
        new CmdCreateObject(ViewObjectType, index, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
}

// --- placing -----------------------------------------------------------------------------------------

void VnScManipView::recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool aForce)
{
    // A negative frame means the kernel's current frame.
    const qint64 frame = aFrame < 0 ? currentFrame() : aFrame;
    const QMap<int, VnKernelObjectData*>& objects = theKernelData->getObjectsOfType(ViewObjectType);
    // Both maps run in index order: walked side by side, no item needs a search at any frame.
    auto object = objects.cbegin();
    QVariant scratch;
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend(); ++it) {
        // Items {1, 3, 5} against objects {1, 2, 5}: 1 matches, for 3 the walk passes 2 and stops
        // at 5, so item 3 has no data and is skipped, and 5 matches. Items past the last object
        // are left alone.
        while (object != objects.cend() && object.key() < it.key())
            ++object;
        if (object == objects.cend())
            break;
        const VnKernelObjectData* data = object.key() == it.key() ? object.value() : nullptr;
        // Without aForce, only animated viewports are re-placed, since the others cannot change
        // with the frame.
        if (!data || data->getSize() < ViewParams::Count || !(aForce || data->isAnimated()))
            continue;
        // Only the three values that place a viewport, read in place, at every clip frame for every
        // animated one; an object that is not animated stands at its default values.
        const qint64 at = data->isAnimated() ? frame : VnParamKeyframe::DefaultFrame;
        // scratch lets getValue hand back values without building a keyframe vector for each
        // object.
        const QPoint pos = data->getValue(ViewParams::Position, at, scratch).toPoint();
        const int width = data->getValue(ViewParams::Width, at, scratch).toInt();
        const int height = data->getValue(ViewParams::Height, at, scratch).toInt();
        // Every item in theScObjects is created as a VnScView by createItem, which makes the
        // static cast hold.
        placeItem(static_cast<VnScView*>(it.value()), pos, width, height, anOrigin);
    }
    updateCanvas();
}

// --- the current view --------------------------------------------------------------------------------

void VnScManipView::actionOnScObject(VnScObject* anObject, QPoint, int anAction)
{
    // The region is applied before the command is pushed and the items are re-placed. The previous
    // current viewport's item is shown again before the new one is hidden.
    auto* item = dynamic_cast<VnScView*>(anObject);
    int index = -1;
    const VnKernelObjectData* data = item ? kernelObjectOf(item, &index) : nullptr;
    if (anAction != kSetAsCurrentView || !data)
        return;
    const qint64 frame = currentFrame();
    theCurrentViewAnimated = data->isAnimated();
    const QPoint origin = applyRegion(data, frame);
    pushBlocked(new CmdSetCurrentView(ViewObjectType, index));
    // setItemShown accepts null, so this is harmless when no viewport was current.
    setItemShown(theCurrentView, true);
    theCurrentView = item;
    theCurrentIndex = index;
    setItemShown(item, false);
    recreateCanvasObjects(origin, frame, true);
    // The document redraws and refilters the frame through the new region.
    theSignalCenter->emitSignalFrameReadyStop(frame);
}

// Asking for a viewport's properties makes it current; asking for those of the current viewport
// does nothing.
void VnScManipView::editScObject(VnScObject* anObject, QPoint aGlobalPos)
{
    if (anObject && anObject != theCurrentView)
        actionOnScObject(anObject, aGlobalPos, kSetAsCurrentView);
}

// The current viewport cannot be removed through the tool; it goes only when new media arrives.
void VnScManipView::removeScObject(VnScObject* anObject)
{
    if (!anObject || anObject == theCurrentView)
        return;
    VnScManipulator::removeScObject(anObject);
}

// Undoes what making a viewport current did: shows its item, empties the region, and records "no
// current view" as type and index -1.
void VnScManipView::slotResetView()
{
    if (!theCurrentView)
        return;
    setItemShown(theCurrentView, true);
    theCurrentView = nullptr;
    theCurrentIndex = -1;
    clearRegion();
    theCurrentViewAnimated = false;
    pushBlocked(new CmdSetCurrentView(-1, -1));
    const qint64 frame = currentFrame();
    recreateCanvasObjects(QPoint(0, 0), frame, true);
    theSignalCenter->emitSignalFrameReadyStop(frame);
}

// Mirrors a current-view change made in the kernel, such as undo or loading. The old item is shown
// first in every case, and -1/-1 means no current view.
void VnScManipView::slotCurrentViewInKernel(int aType, int anIdx)
{
    if (slotsBlocked())
        return;
    setItemShown(theCurrentView, true);
    const qint64 frame = currentFrame();
    QPoint origin(0, 0);
    if (aType < 0 && anIdx < 0) {
        if (!theCurrentView)
            return;
        theCurrentView = nullptr;
        theCurrentIndex = -1;
        theCurrentViewAnimated = false;
        clearRegion();
    } else {
        VnScView* item = aType == ViewObjectType ? getView(anIdx) : nullptr;
        const VnKernelObjectData* data = item ? theKernelData->getObject(ViewObjectType, anIdx) : nullptr;
        if (!data) {
            // The kernel names a viewport the tool has no item for: nothing stays hidden, the region
            // is left as it is.
            theCurrentView = nullptr;
            theCurrentIndex = -1;
            return;
        }
        theCurrentViewAnimated = data->isAnimated();
        origin = applyRegion(data, frame);
        theCurrentView = item;
        theCurrentIndex = anIdx;
        setItemShown(item, false);
    }
    recreateCanvasObjects(origin, frame, true);
    theSignalCenter->emitSignalFrameReadyStop(frame);
}

// Only the region follows each arriving frame; the items are re-placed when a frame is ready or
// playout stops.
void VnScManipView::slotFrameArrivedInKernel(Int64 aFrame)
{
    if (slotsBlocked() || !theCurrentView)
        return;
    // By the index kept with the item: no search among the items at every frame.
    if (const VnKernelObjectData* data = theKernelData->getObject(ViewObjectType, theCurrentIndex))
        applyRegion(data, aFrame);
}

void VnScManipView::slotFrameReadyStopInKernel(Int64 aFrame)
{
    if (slotsBlocked())
        return;
    // All items are forced into place only when the current viewport is animated, because its
    // moving region shifts every item's origin.
    recreateCanvasObjects(regionOrigin(), aFrame, theCurrentViewAnimated);
}

void VnScManipView::slotNewMediaReadyInKernel(VnMediaInfo, bool&)
{
    // Without a current viewport, the other items were removed through the usual removal path.
    if (!theCurrentView)
        return;
    // The document asked every tool to remove its objects; the current viewport's item, refused
    // there, goes here.
    const int index = getObjectIdx(theCurrentView);
    if (index >= 0)
        theScObjects.remove(index);
    delete theCurrentView;
    theCurrentView = nullptr;
    theCurrentIndex = -1;
    theCurrentViewAnimated = false;
    updateCanvas();
}

// --- the kernel's object signals -------------------------------------------------------------------

void VnScManipView::slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData*)
{
    // An index that already has an item was created by this tool, which inserts its item before
    // pushing the command.
    if (slotsBlocked() || aType != ViewObjectType || theScObjects.contains(anIdx) || !theScEditor)
        return;
    const VnKernelObjectData* data = theKernelData->getObject(aType, anIdx);
    if (!data)
        return;
    // The item is built from the values at the current frame, so an animated viewport appears
    // where it stands now.
    const VnParamKeyframeVector values = data->getKeyframesAt(currentFrame());
    addItem(anIdx, values);
}

void VnScManipView::slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData*)
{
    if (slotsBlocked() || aType != ViewObjectType)
        return;
    VnScView* item = getView(anIdx);
    const VnKernelObjectData* data = theKernelData->getObject(aType, anIdx);
    if (!item || !data)
        return;
    // Re-places the item at the current frame relative to the region's origin; colour and
    // visibility are not refreshed here.
    placeItem(item, data->getKeyframesAt(currentFrame()), regionOrigin());
    updateCanvas();
}

// Turns a canvas edit into a kernel change: colour and rectangle go back to stored form, with the
// region origin added again.
void VnScManipView::slotCanvasObjectChanged(VnScObject* anObject)
{
    auto* item = dynamic_cast<VnScView*>(anObject);
    int index = -1;
    const VnKernelObjectData* data = item ? kernelObjectOf(item, &index) : nullptr;
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(ViewObjectType);
    if (!data || !descr)
        return;
    VnParamKeyframeVector values = descr->createKeyframeVector();
    if (setValues(*descr, values, {{kCol, item->getColor()}}))
        setRectValues(*descr, values, item->getViewRect(), regionOrigin());
    // For an animated viewport the values are tagged with the current frame, so the edit lands on
    // that frame's keyframe rather than on the defaults.
    if (data->isAnimated())
        values.setFrameNumber(currentFrame());
    pushBlocked(new CmdChangeObject(ViewObjectType, index, values, false));
}

void VnScManipView::slotCurrentResChangedByCameraInKernel(QSize anOldSize, QSize aNewSize)
{
    // Without two real widths there is no factor: the viewports stay as they are.
    if (anOldSize.width() <= 0 || aNewSize.width() <= 0)
        return;
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(ViewObjectType);
    if (!descr)
        return;
    // Old width 1920 and new 960 give factor 0.5. The position 101 scales to 50.5 and is passed to
    // roundHalfUp, while the width 101 scales to 50.5 and is truncated to 50.
    const double factor = double(aNewSize.width()) / double(anOldSize.width());
    const double limit = kCoordinateLimit;
    const auto rounded = [&](int aValue) {
        return VnViewGeometry::roundHalfUp(std::clamp(aValue * factor, -limit, limit));
    };
    const auto truncated = [&](int aValue) { return int(std::clamp(aValue * factor, -limit, limit)); };
    const QMap<int, VnKernelObjectData*> objects = theKernelData->getObjectsOfType(ViewObjectType);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (!theScObjects.contains(it.key()) || !it.value())
            continue;
        // Only the default values are scaled. StoreDefaults is run directly and never pushed, so
        // the rescale adds no undo step.
        const VnParamKeyframeVector defaults = it.value()->getDefaultKeyframes();
        const QPoint pos = valueAt(defaults, ViewParams::Position).toPoint();
        VnParamKeyframeVector values = descr->createKeyframeVector();
        // Key frames of animated viewports keep their values.
        setValues(*descr, values,
                  {{kPos, QPoint(rounded(pos.x()), rounded(pos.y()))},
                   {kViewWidth, truncated(valueAt(defaults, ViewParams::Width).toInt())},
                   {kViewHeight, truncated(valueAt(defaults, ViewParams::Height).toInt())}});
        StoreDefaults(it.value(), values).redo();
    }
    // The current viewport's scaled rectangle becomes the region, clipped to the image like any other.
    int index = -1;
    // Re-applying the current viewport's region gives the origin that the items are re-placed
    // against.
    const VnKernelObjectData* current = theCurrentView ? kernelObjectOf(theCurrentView, &index) : nullptr;
    const QPoint origin = current ? applyRegion(current, currentFrame()) : regionOrigin();
    recreateCanvasObjects(origin, -1, true);
}

// --- contours and stored objects ---------------------------------------------------------------------

VnParamKeyframeVector VnScManipView::createKeyframesFromContour(VnScObject* anObject, const VnSCSequence& aContour,
                                                                qint64 aFrame)
{
    // Returns an empty vector for a missing descriptor, for an object this tool does not hold, or
    // for one that is not a viewport.
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(ViewObjectType);
    if (!descr || getObjectIdx(anObject) < 0 || !dynamic_cast<VnScView*>(anObject))
        return VnParamKeyframeVector();
    QRect rect;
    QPoint centre;
    contourGeometry(aContour, rect, centre);
    VnParamKeyframeVector values = descr->createKeyframeVector();
    setValues(*descr, values,
              {{kPos, centre},
               {kViewWidth, viewLimited(qint64(rect.right()) - rect.left())},
               {kViewHeight, viewLimited(qint64(rect.bottom()) - rect.top())}});
    // The values become a keyframe at aFrame rather than defaults.
    values.setFrameNumber(aFrame);
    return values;
}

int VnScManipView::createObjectFromContour(const VnSCSequence& aContour, QString)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(ViewObjectType);
    if (!theRegistered || !descr || !theScEditor)
        return -1;
    QRect rect;
    QPoint centre;
    contourGeometry(aContour, rect, centre);
    // The index is reserved before the size check; a rejected contour deletes the item and returns
    // -1, and no kernel object or undo step is made.
    const int index = nextIndex();
    VnScView* item = createItem(index);
    if (viewDiagonal(rect) < kViewMinDiagonal) {
        delete item;
        return -1;
    }
    item->setViewRect(rect.topLeft(), rect.bottomRight());
    makeCurrentItem(item);
    item->show();
    // Inserted before the push, as for a drawn viewport, so the creation slot adds no duplicate.
    theScObjects.insert(index, item);
    VnParamKeyframeVector values = contourValues(*descr, rect, centre);
    pushBlocked(
        new CmdCreateObject(ViewObjectType, index, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
    return index;
}

void VnScManipView::modifyObjectFromContour(const VnSCSequence& aContour, int anIndex)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(ViewObjectType);
    VnScView* item = getView(anIndex);
    const VnKernelObjectData* data = theKernelData->getObject(ViewObjectType, anIndex);
    if (!descr || !item || !data)
        return;
    QRect rect;
    QPoint centre;
    contourGeometry(aContour, rect, centre);
    item->setViewRect(rect.topLeft(), rect.bottomRight());
    updateCanvas();
    VnParamKeyframeVector values = contourValues(*descr, rect, centre);
    // Passes -1 as the frame for a viewport that is not animated; an animated one takes the change
    // at the current frame.
    values.setFrameNumber(data->isAnimated() ? currentFrame() : -1);
    pushBlocked(new CmdChangeObject(ViewObjectType, anIndex, values, false));
}

void VnScManipView::constructDataObject(const QDomElement& anElement, QProgressDialog* aProgress)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(ViewObjectType);
    if (!theRegistered || !descr)
        return;
    int storedIndex = 0;
    // The index read from the file is not used: the viewport takes nextIndex() so it cannot
    // collide with existing ones.
    VnKernelObjectData* object = descr->createObjectDataFromXML(anElement, storedIndex, aProgress);
    if (!object)
        return;
    const VnParamKeyframeVector values = object->getDefaultKeyframes();
    const int index = nextIndex();
    addItem(index, values);
    // The parsed object is handed to the command as it is, after the item is built from its
    // defaults.
    pushBlocked(new CmdCreateObject(ViewObjectType, index, object));
}
