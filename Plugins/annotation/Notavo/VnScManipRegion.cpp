/*
 * Runs the region tool, which draws outlines on the image view in two modes: the pen, whose button
 * places nodes with their handles shown, and the pencil, whose button and menu add nodes while the
 * left button drags and may smooth the stroke or recognise a shape when it ends. The mouse
 * handlers grow the current region, and theOutlineFinished decides whether a press starts or
 * continues a region or adds a node to it. Each change goes through slotRegionChanged, which
 * stores the outline in the kernel as a reference point plus node offsets from it, with node
 * states and closedness, as change commands pushed blocked. The kernel slots build canvas items
 * from the stored values.
 */
#include "VnScManipRegion.h"

#include "MyQCanvas.h"
#include "NotavoResources.h"
#include "SplineOptymize.h"
#include "VnAppSettings.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnNotavoGeometry.h"
#include "VnSCSequence.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScRegion.h"

#include <QGraphicsLineItem>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

namespace {

// The pencil's error and thinning: within a pixel of the stroke, nodes of a shaking hand dropped.
constexpr float kRegionFitError = 0.5f;
constexpr float kRegionThinning = 5.0f;

// aX and aY are the hot spot within the image; an image that cannot be loaded gives the plain
// cross cursor instead, so the tool always has a cursor.
QCursor regionCursor(const QString& aFile, int aX, int aY)
{
    const QPixmap pixmap(aFile);
    return pixmap.isNull() ? QCursor(Qt::CrossCursor) : QCursor(pixmap, aX, aY);
}

} // namespace

// The resources are initialised before the cursors and icons read their files from the resource
// paths.
VnScManipRegion::VnScManipRegion(QObject* aParent) : VnScManipNotavo(RegionObjectType, 988, aParent)
{
    NotavoResources::init();
    theRegionCursor = regionCursor(QStringLiteral(":/RegionCursor.png"), 15, 6);
    thePencilCursor = regionCursor(QStringLiteral(":/PencilCursor.png"), 11, 8);
    theAutoCreationIcon.addFile(QStringLiteral(":/RegionPoly auto.svg"));
    thePencilIcon.addFile(QStringLiteral(":/RegionPoly.svg"));
}

VnScManipRegion::~VnScManipRegion()
{
    // The rubber band is a graphics item this tool made and may still sit on the canvas.
    delete theRubberBand;
    // Without a tool bar nobody else owns the pencil button.
    if (thePencilButton && !thePencilButton->parent())
        delete thePencilButton.data();
}

void VnScManipRegion::initManipulator(QToolBar* aToolBar)
{
    // Closedness stays constant between key frames, points and reference point are interpolated
    // linearly, and node states are held from one key frame to the next.
    const QList<Param> params = {{QStringLiteral("cl"), QMetaType::Bool, ParamDescr::KeyframeConstant},
                                 {QStringLiteral("pts"), QMetaType::QPolygon, ParamDescr::KeyframeLinear},
                                 {QStringLiteral("nst"), QMetaType::QByteArray, ParamDescr::KeyframeHold},
                                 {QStringLiteral("pos"), QMetaType::QPoint, ParamDescr::KeyframeLinear}};
    // When the base set-up fails, neither the pencil button nor its menu is made, and
    // thePencilButton stays null for the rest of the tool.
    if (!initNotavoTool(
            aToolBar, params, QStringLiteral(":/Region.svg"), tr("Pen tool"),
            tr("Pen tool for creating regions on the image view"),
            {tr("Width"), tr("Height"), tr("Length/Perim."), tr("Area"), tr("Avg. lightness"), tr("Avg. saturation")}))
        return;
    // Before the base's switch, which setScEditor connects later: the mode is the pen's when the
    // cursor is chosen.
    connect(theToolButton, &QToolButton::toggled, this, &VnScManipRegion::slotToolButtonToggled);

    // The pencil button is made even without a tool bar; it then has no parent, which the
    // destructor checks before deleting it.
    thePencilButton = makeToolButton(35);
    connect(thePencilButton, &QToolButton::toggled, this, &VnScManipRegion::slotToolButtonPToggled);
    thePencilButton->setIcon(thePencilIcon);
    thePencilButton->setAutoRaise(true);
    thePencilButton->setToolTip(tr("Pencil tool"));
    thePencilButton->setWhatsThis(tr("Pencil tool for creating regions on the image view"));
    if (aToolBar)
        aToolBar->addWidget(thePencilButton);

    // Parented to the button, the menu goes with it.
    thePencilMenu = new QMenu(thePencilButton);
    const QStringList texts = {tr("Smooth"), tr("Auto Shape")};
    // Each action's id is both its data and the argument of slotMenuItemActivated: 0 toggles
    // Smooth, 1 toggles Auto Shape.
    for (int id = 0; id < texts.size(); ++id) {
        QAction* action = thePencilMenu->addAction(texts[id]);
        action->setData(id);
        action->setCheckable(true);
        action->setChecked(false);
        connect(action, &QAction::triggered, this, [this, id] { slotMenuItemActivated(id); });
    }
    // Auto Shape starts disabled because Smooth starts off; slotMenuItemActivated enables it
    // whenever Smooth is on.
    thePencilMenu->actions().at(1)->setEnabled(false);
    thePencilButton->setMenu(thePencilMenu);
}

QString VnScManipRegion::typeName() const
{
    return tr("Region");
}

// Every name gets the same icon.
const QIcon& VnScManipRegion::getAutoCreationIconSet(const QString&)
{
    return theAutoCreationIcon;
}

void VnScManipRegion::setScEditor(VnScEditor* anEditor)
{
    // Not the pattern's writer: a region writes its reference point and outline its own way.
    VnScManipulator::setScEditor(anEditor);
    // UniqueConnection keeps a second call with the same editor from storing each change twice.
    if (anEditor)
        connect(anEditor, &VnScEditor::signalCanvasObjectChanged, this, &VnScManipRegion::slotRegionChanged,
                Qt::UniqueConnection);
}

void VnScManipRegion::makeCurrent()
{
    // The button of the current mode is clicked, so its toggled slot sets the mode again and, for
    // the pencil, switches the tool through switchByButton.
    QToolButton* button = thePencilMode ? thePencilButton.data() : theToolButton;
    if (button)
        button->animateClick();
}

const QCursor& VnScManipRegion::getCursor() const
{
    // thePencilMode is set by the toggled slots of the two buttons.
    return thePencilMode ? thePencilCursor : theRegionCursor;
}

// --- states and stored values ----------------------------------------------------------------------

QByteArray VnScManipRegion::encodeNodeStates(const QVector<NodeState>& aStates)
{
    return VnScNodeRules::encodeNodeStates(aStates);
}

QVector<NodeState> VnScManipRegion::decodeNodeStates(const QByteArray& aBytes)
{
    return VnScNodeRules::decodeNodeStates(aBytes);
}

// Without an editor the region is made with no canvas.
VnScObject* VnScManipRegion::newItem(const QString& aName)
{
    return new VnScRegion(this, theScEditor ? theScEditor->getCanvas() : nullptr, aName, theScEditor);
}

// Anything but a region is left untouched. The stored reference point is in view coordinates;
// subtracting anOrigin puts it on the canvas, and the outline's points are offsets from it.
void VnScManipRegion::placeItem(VnScObject* anItem, const VnParamKeyframeVector& aValues, const QPoint& anOrigin)
{
    auto* region = dynamic_cast<VnScRegion*>(anItem);
    if (!region)
        return;
    // A damaged outline keeps its whole nodes, each with a state (the region sees to it).
    region->setPoints(valueAt(aValues, PosParam).toPoint() - anOrigin, valueAt(aValues, PointsParam).value<QPolygon>(),
                      decodeNodeStates(valueAt(aValues, StatesParam).toByteArray()));
    region->setClosed(valueAt(aValues, ClosedParam).toBool());
}

// False without a region, a descriptor or nodes, or as soon as one setValue fails, since the chain
// stops there. With one node the centre is the polygon's second point; with more it is the
// outline's centre of gravity. Example: view origin (20,10), centre (100,50) and a point at
// (110,60) store pos (120,60) and the offset (10,10).
bool VnScManipRegion::setGeometryValues(VnParamKeyframeVector& aValues, const VnScObject* anItem) const
{
    const auto* region = dynamic_cast<const VnScRegion*>(anItem);
    const VnKernelObjectDataDescr* descr = descriptor();
    if (!region || !descr || region->nodeCount() == 0)
        return false;
    const QPolygon& points = region->getPoints();
    VnSCSequence sequence(int(points.size()), 8);
    for (int i = 0; i < points.size(); ++i)
        sequence.putPoint(i, points[i].x(), points[i].y());
    const QPoint centre = region->nodeCount() > 1 ? sequence.calculateCoG() : points[1];
    return descr->setValue(aValues, QStringLiteral("pos"), viewOrigin() + centre) &&
           descr->setValue(aValues, QStringLiteral("pts"), QVariant::fromValue(points.translated(-centre))) &&
           descr->setValue(aValues, QStringLiteral("nst"), encodeNodeStates(region->getNodeStates())) &&
           descr->setValue(aValues, QStringLiteral("cl"), region->isClosed());
}

// Only the reference point and the offsets are scaled from the defaults, each point by aFactor;
// node states and closedness are not written to aScaled.
void VnScManipRegion::scaleGeometry(VnParamKeyframeVector& aScaled, const VnParamKeyframeVector& aDefaults,
                                    double aFactor) const
{
    const VnKernelObjectDataDescr* descr = descriptor();
    QPolygon points = valueAt(aDefaults, PointsParam).value<QPolygon>();
    for (QPoint& p : points)
        p = scaledPoint(p, aFactor);
    descr->setValue(aScaled, QStringLiteral("pos"), scaledPoint(valueAt(aDefaults, PosParam).toPoint(), aFactor));
    descr->setValue(aScaled, QStringLiteral("pts"), QVariant::fromValue(points));
}

// --- the current region ----------------------------------------------------------------------------

VnScRegion* VnScManipRegion::currentRegion()
{
    // A linear search over the tool's items; a region no longer among them is forgotten, which
    // also ends the outline and drops the rubber band.
    if (!theCurrentRegion)
        return nullptr;
    // Deleted under the tool (Delete, an undone creation, another component): only its address is
    // compared, never followed.
    for (auto it = theScObjects.cbegin(); it != theScObjects.cend(); ++it) {
        if (it.value() == theCurrentRegion)
            return theCurrentRegion;
    }
    forgetCurrentRegion();
    return nullptr;
}

// Marking the outline finished makes the next press start or continue a region instead of adding a
// node to one that is gone.
void VnScManipRegion::forgetCurrentRegion()
{
    theCurrentRegion = nullptr;
    theOutlineFinished = true;
    setRubberBand(false, QPoint());
}

// The old line is always deleted first, so there is at most one. Off gives the mouse back only
// when this tool holds it and repaints; on grabs the mouse even when there is no canvas to draw
// on.
void VnScManipRegion::setRubberBand(bool anOn, const QPoint& aPoint)
{
    if (!theScEditor)
        return;
    delete theRubberBand;
    theRubberBand = nullptr;
    if (!anOn) {
        if (theScEditor->getMouseGrabber() == this)
            theScEditor->setMouseGrabber(nullptr, false);
        updateCanvas();
        return;
    }
    theScEditor->setMouseGrabber(this, true);
    if (MyQCanvas* canvas = theScEditor->getCanvas()) {
        // The line starts as a point at aPoint; mouseMoveEvent stretches it from the end node's
        // anchor. Pen width 0 draws a one-pixel line at any zoom.
        theRubberBand = new QGraphicsLineItem(QLineF(aPoint, aPoint));
        QPen pen(QBrush(VnAppSettings::theGridColor, Qt::SolidPattern), 0, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
        theRubberBand->setPen(pen);
        canvas->addItem(theRubberBand);
        theRubberBand->show();
    }
}

// --- buttons and menu ------------------------------------------------------------------------------

void VnScManipRegion::slotToolButtonToggled(bool)
{
    // On either toggle the pen mode is set and the current region dropped, so the next press
    // starts or continues a region rather than adding to the old one.
    theOutlineFinished = true;
    thePencilMode = false;
    theCurrentRegion = nullptr;
}

void VnScManipRegion::slotToolButtonPToggled(bool aToggled)
{
    // Unlike the pen button, the pencil button switches the tool itself through switchByButton.
    theOutlineFinished = true;
    thePencilMode = true;
    theCurrentRegion = nullptr;
    switchByButton(thePencilButton, aToggled);
}

// Only the flag of anId changes; without a menu or button the flags change and nothing else
// follows.
void VnScManipRegion::slotMenuItemActivated(int anId)
{
    if (anId == 0)
        theSmooth = !theSmooth;
    else if (anId == 1)
        theAutoShape = !theAutoShape;
    if (!thePencilMenu || !thePencilButton)
        return;
    const QList<QAction*> actions = thePencilMenu->actions();
    actions.at(0)->setChecked(theSmooth);
    actions.at(1)->setChecked(theAutoShape);
    // "Auto Shape" keeps its state while disabled, but only counts with "Smooth".
    actions.at(1)->setEnabled(theSmooth);
    // Choosing an option selects the pencil; when the button was not checked yet this toggles it
    // into pencil mode.
    thePencilButton->setChecked(true);
}

// --- drawing ---------------------------------------------------------------------------------------

void VnScManipRegion::mousePressEvent(QMouseEvent* anEvent)
{
    // Ignored, not accepted, so the press can reach other handlers.
    if (!theRegistered || !theScEditor || !theScEditor->getCanvas()) {
        anEvent->ignore();
        return;
    }
    thePressPos = anEvent->position().toPoint();
    // The end of the rubber band is read before the band is deleted; with Shift in pencil mode it
    // is the snapped point the next node goes to.
    const QPoint snapped = theRubberBand ? theRubberBand->line().p2().toPoint() : QPoint();
    setRubberBand(false, QPoint());
    const Qt::KeyboardModifiers modifiers = anEvent->modifiers();

    // With the outline finished a press continues, restarts or creates a region; otherwise it adds
    // to the current one.
    if (theOutlineFinished) {
        VnScObject* track = theScEditor->getCurrentTrack();
        int k = -1;
        VnScRegion* region = nullptr;
        // The current track counts only when it is a region with an index in this tool.
        if (track && track->rtti() == RegionObjectType && getObjectIdx(track) >= 0) {
            region = static_cast<VnScRegion*>(track);
            theCurrentRegion = region;
            k = region->getNodeAt(thePressPos);
        }
        // Example: on a region of five nodes, a press on node 4 appends after the end and a press
        // on node 0 prepends; with a single node k is 0, so nodes are added before it.
        if (region && !(modifiers & Qt::AltModifier) && k >= 0 && (k == 0 || k == region->nodeCount() - 1)) {
            // Continue from an end node.
            theAppendAtEnd = k != 0;
            // The handle on the side being extended is zeroed in the node's relative form before
            // the node is stored back.
            if (thePencilMode && region->areHandlesEnabled()) {
                VnScNode node = region->getNode(k);
                node.setRelative(true);
                if (theAppendAtEnd)
                    node.setSecond(QPoint(0, 0));
                else
                    node.setFirst(QPoint(0, 0));
                node.setRelative(false);
                region->setNode(k, node);
            }
            region->setNodeSelected(k, true);
            region->setNodesVisible(!thePencilMode);
            region->setHandlesEnabled(!thePencilMode);
            theOutlineFinished = false;
            anEvent->accept();
            return;
        }
        // With Alt on a region this tool does not own, the press falls through and creates a new
        // region.
        if (region && (modifiers & Qt::AltModifier)) {
            // Start the region afresh; it keeps its index, colour and value.
            theAppendAtEnd = true;
            region->setPoints(QPolygon(), {});
            region->setClosed(false);
            region->addPoint(thePressPos, true);
            slotRegionChanged(region);
            theOutlineFinished = false;
            anEvent->accept();
            return;
        }
        // A new region.
        theAppendAtEnd = true;
        // The item enters theScObjects before the creation command runs, so
        // slotObjectCreatedInKernel finds its index and does not make a second item.
        const int index = nextIndex();
        auto* created = static_cast<VnScRegion*>(makeItem(index));
        theCurrentRegion = created;
        created->setColor(VnAppSettings::theGridColor);
        created->setNodesVisible(!thePencilMode);
        created->setHandlesEnabled(!thePencilMode);
        makeCurrentItem(created);
        created->show();
        theScObjects.insert(index, created);
        theOutlineFinished = false;

        const VnKernelObjectDataDescr* descr = descriptor();
        // Three null points and the view origin stand in until slotRegionChanged writes the first
        // node; the chain stops at the first setValue that fails.
        VnParamKeyframeVector values = descr->createKeyframeVector();
        (void)(descr->setValue(values, QStringLiteral("pts"), QVariant::fromValue(QPolygon(3))) &&
               descr->setValue(values, QStringLiteral("nst"), encodeNodeStates(created->getNodeStates())) &&
               descr->setValue(values, QStringLiteral("cl"), created->isClosed()) &&
               descr->setValue(values, QStringLiteral("dispv"), theLastUsedValueName) &&
               descr->setValue(values, QStringLiteral("col"), VnAppSettings::theGridColor) &&
               descr->setValue(values, QStringLiteral("vis"), true) &&
               descr->setValue(values, QStringLiteral("pos"), viewOrigin()));
        // The macro makes the creation and the first node's change a single undo step.
        if (theUndoStack)
            theUndoStack->beginMacro(tr("Create object"));
        pushBlocked(
            new CmdCreateObject(theObjectType, index, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
        created->addPoint(thePressPos, true);
        slotRegionChanged(created);
        if (theUndoStack)
            theUndoStack->endMacro();
        anEvent->accept();
        return;
    }

    // The region can have been deleted since the outline started; then the press does nothing.
    VnScRegion* region = currentRegion();
    if (!region) {
        anEvent->accept();
        return;
    }
    const bool wasClosed = region->isClosed();
    // In pencil mode a right click closes the outline and ends it.
    if (thePencilMode && anEvent->button() == Qt::RightButton) {
        region->setClosed(true);
        theOutlineFinished = true;
    } else if (thePencilMode) {
        region->setNodesVisible(false);
        region->setHandlesEnabled(false);
        // Nodes are hidden while the pencil draws; with Shift the new node goes to the snapped end
        // of the rubber band.
        region->addPoint((modifiers & Qt::ShiftModifier) ? snapped : thePressPos, theAppendAtEnd);
    } else {
        region->setNodesVisible(true);
        region->setHandlesEnabled(true);
        region->addPoint(thePressPos, theAppendAtEnd);
    }
    // Adding a point can close the outline; that ends it too.
    if (!wasClosed && region->isClosed())
        theOutlineFinished = true;
    anEvent->accept();
}

void VnScManipRegion::finishStroke(VnScRegion* aRegion, bool aRecognise)
{
    // Nothing happens without Smooth.
    if (!theSmooth)
        return;
    // A recognised shape closes and ends the outline and is not thinned; with no shape, or without
    // recognition, the stroke is fitted and thinned by the two constants.
    if (aRecognise && theAutoShape && SplineOptymize::recognizeShape(aRegion) != 0) {
        aRegion->setClosed(true);
        theOutlineFinished = true;
        return;
    }
    SplineOptymize::optymizeSpline(aRegion, kRegionFitError, kRegionThinning);
}

void VnScManipRegion::mouseMoveEvent(QMouseEvent* anEvent)
{
    VnScRegion* region = currentRegion();
    if (!region) {
        anEvent->accept();
        return;
    }
    QPoint p = anEvent->position().toPoint();
    // In pen mode the region handles the move itself.
    if (!thePencilMode) {
        region->mouseMoveOnObject(anEvent, p);
        anEvent->accept();
        return;
    }
    // The node being extended: the last one when appending, the first when prepending.
    const VnScNode end = region->getNode(theAppendAtEnd ? region->nodeCount() - 1 : 0);
    const QPoint anchor = end.anchor();
    const QPoint d = end.isValid() ? p - anchor : QPoint();
    const Qt::KeyboardModifiers modifiers = anEvent->modifiers();
    const double reach = 2.0 * VnScRegion::kPickRadius;
    // A node is added only while the left button alone is held without modifiers and the pointer
    // is at least reach from that node's anchor; the squares are compared in double so large
    // offsets cannot overflow. Example: with reach 8, a move of (6,5) gives 61 < 64 and adds
    // nothing.
    if (anEvent->buttons() == Qt::LeftButton && modifiers == Qt::NoModifier &&
        double(d.x()) * d.x() + double(d.y()) * d.y() >= reach * reach) {
        const bool wasClosed = region->isClosed();
        region->addPoint(p, theAppendAtEnd);
        // Closing the outline by drawing ends it at once: it is smoothed as a release would, its
        // nodes shown, stored, and the region let go.
        if (!wasClosed && region->isClosed()) {
            if (theSmooth) {
                int shape = 0;
                if (theAutoShape)
                    shape = SplineOptymize::recognizeShape(region);
                if (!theAutoShape || shape == 0)
                    SplineOptymize::optymizeSpline(region, kRegionFitError, kRegionThinning);
            }
            region->setNodesVisible(true);
            region->setHandlesEnabled(true);
            slotRegionChanged(region);
            theOutlineFinished = true;
            theCurrentRegion = nullptr;
        }
        anEvent->accept();
        return;
    }
    // Only a plain hover or any move with Shift held goes on to update the rubber band.
    if ((anEvent->buttons() != Qt::NoButton || modifiers != Qt::NoModifier) && !(modifiers & Qt::ShiftModifier)) {
        anEvent->accept();
        return;
    }
    if (theRubberBand) {
        // With Shift the band's end is snapped in direction around the anchor; mousePressEvent
        // reads that end for the next node.
        const QPoint target = (modifiers & Qt::ShiftModifier) ? VnNotavoGeometry::snapDirection(anchor, p) : p;
        theRubberBand->setLine(QLineF(anchor, target));
    }
    anEvent->accept();
}

void VnScManipRegion::mouseReleaseEvent(QMouseEvent* anEvent)
{
    VnScRegion* region = currentRegion();
    // The stroke is finished before anything else, so a recognised shape already counts as ended
    // below.
    if (thePencilMode && region)
        finishStroke(region, true);
    if (!region) {
        anEvent->accept();
        return;
    }
    const QPoint p = anEvent->position().toPoint();
    if (thePencilMode) {
        region->setNodesVisible(true);
        region->setHandlesEnabled(true);
        // While the outline is still open, the rubber band previews the next segment from the
        // release point.
        if (!theOutlineFinished)
            setRubberBand(true, p);
    }
    // Read before the region handles the release; when the gesture already stored its change,
    // slotRegionChanged has cleared it.
    const bool changed = region->isBeingChanged();
    region->mouseReleaseOnObject(anEvent, p);
    if (changed)
        slotRegionChanged(region);
    anEvent->accept();
}

void VnScManipRegion::mouseLeaveEvent(QEvent*)
{
    // The pen mode keeps its outline when the pointer leaves.
    if (!thePencilMode)
        return;
    setRubberBand(false, QPoint());
    // An unfinished pencil outline is left open and ended, so the next press starts or continues a
    // region.
    if (VnScRegion* region = currentRegion(); region && !theOutlineFinished)
        region->setClosed(false);
    theOutlineFinished = true;
}

void VnScManipRegion::keyReleaseEvent(QKeyEvent* anEvent)
{
    // Combinations with Alt or Control are swallowed without acting.
    if (anEvent->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        anEvent->accept();
        return;
    }
    if (anEvent->key() != Qt::Key_Delete || !theScEditor) {
        anEvent->ignore();
        return;
    }
    VnScObject* track = theScEditor->getCurrentTrack();
    auto* region = dynamic_cast<VnScRegion*>(track);
    // Anything but a region of this tool is ignored and passed on.
    if (!region || track->rtti() != theObjectType) {
        anEvent->ignore();
        return;
    }
    const qsizetype selected = region->getSelectedNodes().size();
    // Example: with five nodes, two selected removes those two; none or all five selected removes
    // the whole region.
    if (selected > 0 && selected < region->nodeCount()) {
        region->removeSelectedNodes();
        slotRegionChanged(region);
    } else {
        removeScObject(region);
    }
    anEvent->accept();
}

// --- writing an outline ----------------------------------------------------------------------------

QList<VnParamKeyframeVector> VnScManipRegion::neighbourPins(const VnKernelObjectData* aData, qint64 aFrame,
                                                            qsizetype aPointCount) const
{
    const VnKernelObjectDataDescr* descr = descriptor();
    QList<VnParamKeyframeVector> pins;
    // Each pin stores the neighbour's own values at the neighbour's frame, so writing it keeps
    // that frame as it is.
    auto pin = [&](qint64 aNeighbour) {
        VnParamKeyframeVector values = aData->getKeyframesAt(aNeighbour);
        values.setFrameNumber(aNeighbour);
        // The stored form never keeps a selection or a grab.
        descr->setValue(values, QStringLiteral("nst"),
                        encodeNodeStates(decodeNodeStates(valueAt(values, StatesParam).toByteArray())));
        pins << values;
    };
    const qint64 frames = theKernelData->getMediaInfo().getFrameCount();
    // The next frame is pinned only when it exists and holds another count than the new one.
    // Example: at frame 10 with 12 new points, a frame 11 of 9 points pins frames 11 and 9; one of
    // 12 points pins only frame 9; at the last frame only frame 9.
    if (aFrame + 1 < frames &&
        valueAt(aData->getKeyframesAt(aFrame + 1), PointsParam).value<QPolygon>().size() != aPointCount)
        pin(aFrame + 1);
    // The previous frame is always pinned; the caller only asks for frame above 0.
    pin(aFrame - 1);
    return pins;
}

void VnScManipRegion::slotRegionChanged(VnScObject* anObject)
{
    auto* region = dynamic_cast<VnScRegion*>(anObject);
    // Changes of other tools' objects arrive on the same editor signal and are skipped here.
    if (!region || region->rtti() != theObjectType)
        return;
    const int index = getObjectIdx(region);
    const VnKernelObjectDataDescr* descr = descriptor();
    const VnKernelObjectData* data = theKernelData->getObject(theObjectType, index);
    // An outline without nodes has nothing to store; it stays as it was in the kernel.
    if (index < 0 || !descr || !data || region->nodeCount() == 0)
        return;
    const qint64 frame = qint64(theKernelData->getCurrentFrame());
    const VnParamKeyframeVector stored = data->getKeyframesAt(frame);
    const QPolygon points = region->getPoints();
    const QPolygon storedPoints = valueAt(stored, PointsParam).value<QPolygon>();
    const QPoint origin = viewOrigin();
    // The stored reference point on the canvas.
    const QPoint reference = valueAt(stored, PosParam).toPoint() - origin;

    // With one node both values are written and the centre is the polygon's second point.
    QPoint centre = points[1];
    bool positionChanged = true;
    bool pointsChanged = true;
    QList<VnParamKeyframeVector> pins;
    if (region->nodeCount() > 1) {
        VnSCSequence sequence(int(points.size()), 8);
        for (int i = 0; i < points.size(); ++i)
            sequence.putPoint(i, points[i].x(), points[i].y());
        centre = sequence.calculateCoG();
        // The shift is how far the centre of gravity moved from the stored reference point; pos is
        // written only when it moved.
        const QPoint shift = centre - reference;
        positionChanged = !shift.isNull();
        // Offsets are compared only when the point count is unchanged; pts is left out when the
        // comparison finds no difference.
        if (storedPoints.size() == points.size()) {
            pointsChanged = false;
            for (qsizetype i = 1; i < points.size() && !pointsChanged; ++i)
                pointsChanged = (points[i] - centre) - storedPoints[i] != shift;
        } else if (data->isAnimated() && frame > 0) {
            // A new node count must not blend with the counts of the frames around. Read before
            // the change and stored after it: a key frame equal to the last one before it is not
            // kept, and until the change that is what the neighbours hold.
            pins = neighbourPins(data, frame, points.size());
        }
    }

    VnParamKeyframeVector values = descr->createKeyframeVector();
    const QString valueName = valueAt(stored, ValueNameParam).toString();
    if (positionChanged)
        descr->setValue(values, QStringLiteral("pos"), origin + centre);
    if (pointsChanged)
        descr->setValue(values, QStringLiteral("pts"), QVariant::fromValue(points.translated(-centre)));
    (void)(descr->setValue(values, QStringLiteral("nst"), encodeNodeStates(region->getNodeStates())) &&
           descr->setValue(values, QStringLiteral("cl"), region->isClosed()) &&
           descr->setValue(values, QStringLiteral("col"), region->getColor()) &&
           descr->setValue(values, QStringLiteral("dispv"), valueName));
    // An animated object gets a key frame at the current frame; otherwise the values carry no
    // frame number.
    if (data->isAnimated())
        values.setFrameNumber(frame);
    pushBlocked(new CmdChangeObject(theObjectType, index, values, false));
    // The pins are pushed after the change, as the comment above requires.
    for (const VnParamKeyframeVector& pin : std::as_const(pins))
        pushBlocked(new CmdChangeObject(theObjectType, index, pin, false));
    // What the gesture changed is stored: its release has nothing more to write.
    region->setChanged(false);
    updateDisplayValue(region, valueName, true, true);
}

// --- from the kernel -------------------------------------------------------------------------------

void VnScManipRegion::slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData)
{
    // Skipped while blocked, for other types, for indexes that already have an item, and without
    // data.
    if (slotsBlocked() || aType != theObjectType || theScObjects.contains(anIdx) || !aData)
        return;
    // The values are those of the current frame; the reference point is moved onto the canvas by
    // the view origin.
    const VnParamKeyframeVector values = aData->getKeyframesAt(qint64(theKernelData->getCurrentFrame()));
    auto* region = static_cast<VnScRegion*>(makeItem(anIdx));
    placeItem(region, values, viewOrigin());
    region->setColor(valueAt(values, ColorParam).value<QColor>());
    // A region that comes back is the one the user works on.
    if (theScEditor) {
        // The previous current track is deactivated before the region takes its place.
        if (VnScObject* current = theScEditor->getCurrentTrack())
            current->setActive(false);
        theScEditor->setCurrentTrack(region, false);
    }
    region->setActive(true);
    // A region comes back (a creation redone, a removal undone) as it was: hidden ones hidden, with
    // their displayed value.
    region->setVisible(valueAt(values, VisibleParam).toBool());
    theScObjects.insert(anIdx, region);
    updateDisplayValue(region, valueAt(values, ValueNameParam).toString(), true, false);
    updateCanvas();
}

void VnScManipRegion::slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData)
{
    // Only objects of this type that already have an item are updated.
    if (slotsBlocked() || aType != theObjectType || !aData || !theScObjects.contains(anIdx))
        return;
    VnScManipNotavo::slotObjectChangedInKernel(aType, anIdx, aData);
    // The preview belongs to the outline as it was; the drawing itself goes on.
    if (thePencilMode)
        setRubberBand(false, QPoint());
}
