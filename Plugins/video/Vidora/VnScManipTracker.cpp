/*
 * Tracks a canvas object's path through the clip, frame by frame. When an object becomes current,
 * a tracker item is placed at its position on the current frame: a pattern box, a search box and a
 * marker, plus, in contour mode, a reference contour taken from the segmented image. A run steps
 * through the frames with CmdChangeFrame, waits in a nested event loop for each processed frame,
 * then matches the pattern or the contour there and collects key frames. The run loop and the
 * slots coordinate through theIsTracking, theWaitLoop, theFrameDone, theFrameTimedOut and
 * theRequestedFrame. The frame changes and the resulting animation updates all go onto the undo
 * stack inside one macro.
 */
#include "VnScManipTracker.h"

#include "CmdObjects.h"
#include "CmdViewState.h"
#include "MyQCanvas.h"
#include "SfGuiTrack.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnMediaInfo.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScTracker.h"
#include "VnTrackStep.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGraphicsPolygonItem>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <cmath>

namespace {

// Size bounds handed to the contour searches: the smallest contour worth following.
constexpr int kTrackMinContour = 5;

// Integer midpoint of the inclusive edges. For a box built as QRect(at - (20, 20), at + (20, 20))
// with at = (100, 50), left 80 and right 120 give x 100, so the centre is at itself.
QPoint trackBoxCentre(const QRect& aBox)
{
    return QPoint((aBox.left() + aBox.right()) / 2, (aBox.top() + aBox.bottom()) / 2);
}

// The centre of a contour's bounding box in the coordinates its origin is given in.
QPoint trackContourCentre(const VnSCSequence& aContour)
{
    return trackBoxCentre(aContour.calculateBoundingRect()) + aContour.getOrigin();
}

// Diagonal length truncated to int, used as the upper size bound of contour searches. The products
// are taken in double so that wide boxes cannot overflow int; an 81 x 81 search box gives
// sqrt(13122) = 114.5, so 114.
int trackDiagonal(const QRect& aBox)
{
    return int(std::sqrt(double(aBox.width()) * aBox.width() + double(aBox.height()) * aBox.height()));
}

// Appends each usable key frame of aValues to the list of its parameter.
void trackAppendKeyframes(const VnParamKeyframeVector& aValues, QVector<QList<VnParamKeyframe>>& aLists)
{
    // Entry i of aValues goes to list i, so both must follow the same parameter order. The loop
    // stops at the shorter of the two, and null key frames or key frames with a null value are
    // skipped.
    for (uint i = 0; i < aValues.getSize() && i < uint(aLists.size()); ++i)
        if (!aValues[i].isNull() && !aValues[i].getValue().isNull())
            aLists[int(i)].append(aValues[i]);
}

} // namespace

// Without a clock the system clock is used. The clock only builds the per-frame timeout timer of a
// run, so a supplied clock decides when a frame counts as timed out.
VnScManipTracker::VnScManipTracker(QObject* aParent, std::shared_ptr<VnViewClock> aClock)
    : VnScManipulator(aParent), theClock(aClock ? std::move(aClock) : VnViewClock::createSystem())
{
    theObjectType = VnScTracker::TrackerObjectType;
}

// Either pointer may be null here; the contour item and the tracker are owned by this object.
VnScManipTracker::~VnScManipTracker()
{
    delete theContourItem;
    delete theTracker;
}

// If the kernel refuses the type, the method returns before anything is connected, so theRastrel
// stays unset and no kernel signal reaches the slots. Creation and change of an object share one
// slot.
void VnScManipTracker::initManipulator(QToolBar* aToolBar)
{
    VnScManipulator::initManipulator(aToolBar);
    theRegistered = theKernelData->registerObjectType(this, theObjectType);
    if (!theRegistered)
        return;
    // The tool works from its panel: no button.
    delete theToolButton;
    theToolButton = nullptr;
    theRastrel = VnRastrel::getInstance(nullptr);
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectColorChanged, this,
            &VnScManipTracker::slotObjectColorChangedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectChanged, this,
            &VnScManipTracker::slotObjectChangedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectCreated, this,
            &VnScManipTracker::slotObjectChangedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectBeforeRemove, this,
            &VnScManipTracker::slotObjectBeforeRemoveInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalObjectShow, this, &VnScManipTracker::slotObjectShowInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalCalibrationChanged, this,
            &VnScManipTracker::slotCalibrationChangedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalCalibrationCurrent, this,
            &VnScManipTracker::slotCalibrationChangedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalNewMediaReady, this, &VnScManipTracker::slotNewMediaInKernel);
}

// Only the old editor's connections to this object are cut, before the base class replaces the
// editor, so its signals stop reaching the slots. A null editor leaves nothing connected.
void VnScManipTracker::setScEditor(VnScEditor* anEditor)
{
    if (theScEditor)
        disconnect(theScEditor, nullptr, this, nullptr);
    VnScManipulator::setScEditor(anEditor);
    if (!anEditor)
        return;
    connect(anEditor, &VnScEditor::signalCurrentObjectChanged, this, &VnScManipTracker::slotCanvasObjectCurrent);
    connect(anEditor, &VnScEditor::signalCanvasObjectChanged, this, &VnScManipTracker::slotCanvasObjectChanged);
}

// Resets the panel to its defaults: position mode, no frame limit (5 frames once enabled), and a
// pattern update every 2 frames. The method combo is enabled only while position mode is checked.
// The panel stays disabled until an object is made current.
void VnScManipTracker::setTrackPanel(QAction* anAction, SfGuiTrack* aPanel)
{
    theAction = anAction;
    thePanel = aPanel;
    if (theAction)
        theAction->setEnabled(true);
    if (!thePanel)
        return;
    thePanel->theGBCheck->setChecked(false);
    thePanel->theGBAdvanced->setVisible(false);
    thePanel->theRBPos->setChecked(true);
    thePanel->theChBTrackOnly->setChecked(false);
    thePanel->theSBTrackFrames->setEnabled(false);
    thePanel->theSBTrackFrames->setValue(5);
    thePanel->theSBUpdatePattern->setValue(2);
    thePanel->theCBMethod->setEnabled(true);
    connect(thePanel->theGBCheck, &QGroupBox::toggled, thePanel->theGBAdvanced, &QWidget::setVisible);
    connect(thePanel->theRBPos, &QRadioButton::toggled, thePanel->theCBMethod, &QWidget::setEnabled);
    connect(thePanel, &SfGuiTrack::signalShow, this, &VnScManipTracker::slotTrackToolShown);
    connect(thePanel->theRBPos, &QRadioButton::toggled, this, &VnScManipTracker::slotTrackTypeSelected);
    connect(thePanel->thePBStartTracking, &QPushButton::clicked, this, &VnScManipTracker::slotStartTracking);
    connect(thePanel->thePBBreak, &QPushButton::clicked, this, &VnScManipTracker::slotBreakTracking);
    thePanel->setEnabled(false);
}

bool VnScManipTracker::isContourMode() const
{
    return thePanel && thePanel->theRBPosAndCont->isChecked();
}

// Looks the item up through the tool registered for aType; null when no tool is registered.
VnScObject* VnScManipTracker::itemOf(int aType, int anIdx) const
{
    VnScManipulator* tool = theKernelData->getScManipulator(aType);
    return tool ? tool->getScObject(anIdx) : nullptr;
}

// Compares type and index as seen by the tracked item's own tool.
bool VnScManipTracker::isTrackedObject(int aType, int anIdx) const
{
    // Asked of the item's own tool: the kernel's registry need not name that tool.
    VnScManipulator* owner = theTrackedObject ? theTrackedObject->getParentManipulator() : nullptr;
    return owner && owner->getObjectType() == aType && owner->getObjectIdx(theTrackedObject) == anIdx;
}

// The calibration signals are connected, but they change nothing here.
void VnScManipTracker::slotCalibrationChangedInKernel(QString, VnCalibData)
{
}

// Only a colour change of the tracked object recolours the tracker.
void VnScManipTracker::slotObjectColorChangedInKernel(int aType, int anIdx, QColor aColor)
{
    if (slotsBlocked() || !theTracker || !isTrackedObject(aType, anIdx))
        return;
    theTracker->setColor(aColor);
}

// The panel is disabled first and enabled again only on the paths that keep or set up a target.
// Making the tracker or the tracked object current keeps the existing set-up. Any other object
// must still exist in the kernel, and during a run it is ignored.
void VnScManipTracker::slotCanvasObjectCurrent(VnScObject* anObject)
{
    if (!thePanel)
        return;
    thePanel->setEnabled(false);
    if (slotsBlocked() || !thePanel->isVisible() || !anObject)
        return;
    if (anObject == theTracker || anObject == theTrackedObject) {
        thePanel->setEnabled(true);
        if (theTrackedObject)
            theTrackedObject->setSelected(true);
        return;
    }
    // A new object while a run holds the old one waits for the run's end.
    if (theIsTracking)
        return;
    VnScManipulator* owner = anObject->getParentManipulator();
    if (!owner || !theKernelData->getObject(owner->getObjectType(), owner->getObjectIdx(anObject)))
        return;
    thePanel->setEnabled(true);
    if (theTrackedObject)
        theTrackedObject->setSelected(false);
    // Set up before theTrackedObject changes, because deleteTracker hands the editor's current
    // track back to the previous tracked object.
    setUpForObject(anObject);
    theTrackedObject = anObject;
    anObject->setSelected(true);
}

// Only objects whose tool reports nonzero flags, and whose kernel data exists, get a tracker;
// anything else leaves the current state unchanged.
void VnScManipTracker::setUpForObject(VnScObject* anObject)
{
    VnScManipulator* owner = anObject ? anObject->getParentManipulator() : nullptr;
    if (!owner || owner->getScObjectFlags(nullptr) == 0)
        return;
    VnKernelObjectData* data = theKernelData->getObject(owner->getObjectType(), owner->getObjectIdx(anObject));
    if (data)
        placeTracker(owner, data);
}

// If the editor's current track is the tracker, the current track is moved to the tracked object
// first, so the editor is not left pointing at the deleted item.
void VnScManipTracker::deleteTracker()
{
    if (!theTracker)
        return;
    if (theScEditor && theScEditor->getCurrentTrack() == theTracker && theTrackedObject)
        theScEditor->setCurrentTrack(theTrackedObject, false);
    delete theTracker;
    theTracker = nullptr;
}

// Builds a fresh tracker at the object's "pos" on the current frame, shifted into canvas
// coordinates by regionOrigin(). The pattern box is 41 x 41 and the search box 81 x 81 around that
// point, both inclusive. The colour comes from "col" and falls back to black.
void VnScManipTracker::placeTracker(VnScManipulator* aTool, VnKernelObjectData* aData)
{
    deleteTracker();
    clearContour();
    if (!theScEditor)
        return;
    theTracker = new VnScTracker(this, theScEditor->canvas(), QString(), theScEditor);
    const qint64 frame = theKernelData->getCurrentFrame();
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(aTool->getObjectType());
    QPoint at;
    QColor colour = Qt::black;
    if (descr) {
        const VnParamKeyframeVector values = aData->getKeyframesAt(frame);
        at = descr->getValue(values, QStringLiteral("pos")).toPoint() - regionOrigin();
        const QVariant col = descr->getValue(values, QStringLiteral("col"));
        if (col.canConvert<QColor>())
            colour = col.value<QColor>();
    }
    theTracker->setPatternBox(QRect(at - QPoint(20, 20), at + QPoint(20, 20)));
    theTracker->setSearchBox(QRect(at - QPoint(40, 40), at + QPoint(40, 40)));
    theTracker->setMarkerCircle(2.0, trackBoxCentre(theTracker->patternBox()));
    theTracker->setColor(colour);
    theTracker->setZ(10);

    const bool contours = aTool->getScObjectFlags(nullptr) != 0;
    thePanel->theRBPosAndCont->setEnabled(contours);
    if (!contours) {
        // Both blockers stop the radio change from reaching slotTrackTypeSelected, which would
        // rebuild the tracker while it is being built.
        const QSignalBlocker block(thePanel->theTrackTypeGroup);
        const QSignalBlocker blockButton(thePanel->theRBPos);
        thePanel->theRBPos->setChecked(true);
    }
    const bool contourMode = isContourMode();
    theTracker->setPatternRectangular(!contourMode);
    theTracker->setPatternHidden(contourMode);
    if (contourMode) {
        theReferenceContour.clear();
        VnImage* segmented = theKernelData->getImageSegmented();
        const VnImage* main = theKernelData->getImage();
        if (segmented && main && theRastrel &&
            QRect(0, 0, segmented->getWidth(), segmented->getHeight()).contains(at)) {
            // The flood fill's size limit: on a 1920 x 1080 image, min(960, 1080) = 960.
            const int limit = std::min(main->getWidth() / 2, main->getHeight());
            theRastrel->findFloodFillSeq(theReferenceContour, segmented, at, kTrackMinContour, limit, nullptr, nullptr,
                                         false);
        }
        if (!theReferenceContour.isEmpty()) {
            showContour(theReferenceContour);
            thePanel->thePBStartTracking->setEnabled(true);
            QPoint centre;
            QSize axes;
            double angle = 0.0;
            theReferenceContour.calculateEllipse(centre, axes, angle);
            // The search box becomes a square 1.2 times the larger ellipse axis, centred on the
            // contour's centre of gravity. Axes of 50 x 30 give half = int(50 x 1.2 x 0.5) = 30,
            // so a 61 x 61 box.
            const int half = int(std::max(axes.width(), axes.height()) * 1.2 * 0.5);
            const QPoint c = theReferenceContour.calculateCoG() + theReferenceContour.getOrigin();
            theTracker->setSearchBox(QRect(c - QPoint(half, half), c + QPoint(half, half)));
        }
    }
    theTracker->show();
    updateCanvas();
}

// Replaces any previous polygon. At z 5 it lies under the tracker, which sits at z 10.
void VnScManipTracker::showContour(const VnSCSequence& aContour)
{
    delete theContourItem;
    theContourItem = nullptr;
    if (!theScEditor || !theScEditor->canvas())
        return;
    theContourItem = new QGraphicsPolygonItem(QPolygonF(aContour.getPointArray(true)));
    theContourItem->setBrush(QBrush(Qt::white, Qt::DiagCrossPattern));
    theContourItem->setZValue(5);
    theScEditor->canvas()->addItem(theContourItem);
    theContourItem->setVisible(true);
}

// Drops both the drawn polygon and the reference contour.
void VnScManipTracker::clearContour()
{
    delete theContourItem;
    theContourItem = nullptr;
    theReferenceContour.clear();
    // A contour run needs a reference to look for: until one is found there is nothing to start.
    if (thePanel)
        thePanel->thePBStartTracking->setEnabled(!thePanel->theRBPosAndCont->isChecked());
}

// Reacts only to the user editing the tracker outside a run. The reference contour is rebuilt from
// the contours found in the search box's greyscale crop of the segmented image. Start stays
// disabled, as clearContour left it, when nothing is found.
void VnScManipTracker::slotCanvasObjectChanged(VnScObject* anObject)
{
    if (slotsBlocked() || !theTracker || anObject != theTracker || theIsTracking)
        return;
    clearContour();
    VnImage* segmented = theKernelData->getImageSegmented();
    if (!isContourMode() || !segmented || !theRastrel)
        return;
    VnImage crop;
    const QRect box = theTracker->searchBox();
    const QRect region = VnTrackStep::cropGrey(*theRastrel, *segmented, box, VnTrackStep::LumaOfThree, crop);
    if (region.isEmpty())
        return;
    QList<VnSCSequence> contours;
    theRastrel->findContourSeq(contours, &crop, kTrackMinContour, trackDiagonal(box), false, false);
    double largest = 0.0;
    for (const VnSCSequence& contour : contours) {
        const double area = contour.calculateArea();
        // Only a strictly larger area replaces the pick, so the first of equal areas wins.
        if (area > largest) {
            largest = area;
            theReferenceContour = contour;
        }
    }
    if (theReferenceContour.isEmpty())
        return;
    // The contour was found in crop coordinates; the crop's top-left moves it back into image
    // coordinates.
    theReferenceContour.setOrigin(theReferenceContour.getOrigin() + region.topLeft());
    showContour(theReferenceContour);
    thePanel->thePBStartTracking->setEnabled(true);
}

// With aDeselect, the item is deselected unless it is the editor's current track; the panel is
// disabled and the tracker and contour are dropped.
void VnScManipTracker::forgetObject(bool aDeselect)
{
    if (theIsTracking) {
        // The run still uses both: it ends here and drops them once its wait has returned.
        theForgetAfterRun = true;
        slotBreakTracking();
        return;
    }
    deleteTracker();
    clearContour();
    if (theTrackedObject && aDeselect && (!theScEditor || theScEditor->getCurrentTrack() != theTrackedObject))
        theTrackedObject->setSelected(false);
    theTrackedObject = nullptr;
    if (thePanel)
        thePanel->setEnabled(false);
}

// During a run, forgetObject only defers, so theTrackedObject is cleared here by hand. The
// deferred forget at the run's end then finds nothing to deselect.
void VnScManipTracker::slotObjectBeforeRemoveInKernel(int aType, int anIdx)
{
    if (slotsBlocked() || !isTrackedObject(aType, anIdx))
        return;
    // The item goes with its object: never touched again, even by a run that is ending.
    VnScObject* going = theTrackedObject;
    forgetObject(true);
    if (theTrackedObject == going)
        theTrackedObject = nullptr;
}

// Only hiding the tracked object drops the tracker; showing it is ignored.
void VnScManipTracker::slotObjectShowInKernel(int aType, int anIdx, bool aShow)
{
    if (slotsBlocked() || aShow || !isTrackedObject(aType, anIdx))
        return;
    forgetObject(true);
}

// Repeats the current-object handling for the editor's current track when its kernel data changes.
// For the tracked object itself this only re-enables the panel.
void VnScManipTracker::slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData*)
{
    if (slotsBlocked() || !theScEditor || theIsTracking)
        return;
    VnScObject* item = itemOf(aType, anIdx);
    if (item && item == theScEditor->getCurrentTrack())
        slotCanvasObjectCurrent(item);
}

// New media invalidates every position, so everything is dropped, without deselecting.
void VnScManipTracker::slotNewMediaInKernel(const VnMediaInfo&, bool&)
{
    if (theTracker || theTrackedObject)
        forgetObject(false);
}

// On show, adopts the editor's current track; on hide, drops the tracker and deselects the item.
void VnScManipTracker::slotTrackToolShown(bool aShown)
{
    if (aShown) {
        slotCanvasObjectCurrent(theScEditor ? theScEditor->getCurrentTrack() : nullptr);
        updateCanvas();
        return;
    }
    forgetObject(true);
    updateCanvas();
}

// Rebuilds the tracker for the new mode. When the tracker is current, the set-up is for the object
// it tracks.
void VnScManipTracker::slotTrackTypeSelected(bool)
{
    if (theIsTracking || !theScEditor)
        return;
    VnScObject* current = theScEditor->getCurrentTrack();
    if (current == theTracker)
        current = theTrackedObject;
    setUpForObject(current);
}

// The loop sees the cleared flag after the wait returns, whether or not a wait was running.
void VnScManipTracker::slotBreakTracking()
{
    theIsTracking = false;
    endWait();
}

void VnScManipTracker::slotWaitForFrameElapsed()
{
    theFrameTimedOut = true;
    endWait();
}

// Outside a wait the flags alone tell the loop what happened.
void VnScManipTracker::endWait()
{
    if (theWaitLoop)
        theWaitLoop->quit();
}

// Only the frame the run asked for counts, and only once. The step runs inside this slot, before
// the loop resumes.
void VnScManipTracker::slotProcessedFrameReadyInKernel(Int64 aFrame)
{
    // A late output of an earlier frame would shift every key frame after it.
    if (slotsBlocked() || !theIsTracking || aFrame != theRequestedFrame || theFrameDone)
        return;
    if (thePositionOnly)
        trackPatternStep();
    else
        trackContourStep();
    theFrameDone = true;
    endWait();
}

// On failure aPattern becomes an empty image. The run loop and trackPatternStep both stop when
// they see an image without data.
void VnScManipTracker::cutPattern(VnImage& aPattern, const QRect& aBox)
{
    VnImage* segmented = theKernelData->getImageSegmented();
    if (!segmented || !theRastrel)
        return;
    VnImage cut;
    // A pattern partly off the frame would be matched as another, smaller one.
    if (VnTrackStep::cropGrey(*theRastrel, *segmented, aBox, VnTrackStep::LumaOfThree, cut) == aBox)
        aPattern = std::move(cut);
    else
        aPattern = VnImage();
}

// A failed match ends the run by clearing theIsTracking. On success, the loop copies the new boxes
// onto the tracker.
void VnScManipTracker::trackPatternStep()
{
    VnImage* segmented = theKernelData->getImageSegmented();
    if (!segmented || !theRastrel || !thePattern || !thePattern->getData()) {
        theIsTracking = false;
        return;
    }
    const auto result =
        VnTrackStep::trackPattern(*theRastrel, *segmented, *thePattern, theSearchBox, thePatternBox, theMatchMethod,
                                  thePanel->theSBSensitivity->value(), QSize(theFrameWidth, theFrameHeight));
    if (!result.found) {
        theIsTracking = false;
        return;
    }
    theSearchBox = result.search;
    thePatternBox = result.pattern;
}

void VnScManipTracker::trackContourStep()
{
    theFoundContour.clear();
    VnImage* segmented = theKernelData->getImageSegmented();
    if (!segmented || !theRastrel || theReferenceContour.isEmpty()) {
        theIsTracking = false;
        return;
    }
    VnImage crop;
    const QRect region = VnTrackStep::cropGrey(*theRastrel, *segmented, theSearchBox, VnTrackStep::LumaOfThree, crop);
    float score = 0.0f;
    if (region.isEmpty() ||
        theRastrel->findContour(&crop, &theReferenceContour, 0, kTrackMinContour, trackDiagonal(theSearchBox),
                                theFoundContour, score) != VnRastrel::StsOk) {
        theFoundContour.clear();
        theIsTracking = false;
        return;
    }
    // The run stops when score x 100 exceeds the sensitivity: with sensitivity 30, a score of 0.25
    // (25) goes on and 0.4 (40) stops.
    if (theFoundContour.isEmpty() || thePanel->theSBSensitivity->value() < score * 100.0) {
        theIsTracking = false;
        return;
    }
    // The search box follows the found contour's centre by its shift from the previous centre,
    // kept inside the frame by moveWithin.
    theFoundContour.setOrigin(theFoundContour.getOrigin() + region.topLeft());
    const QPoint delta = trackContourCentre(theFoundContour) - theContourCentre;
    theSearchBox = VnTrackStep::moveWithin(theSearchBox, delta, QSize(theFrameWidth, theFrameHeight));
}

// Runs the whole tracking loop synchronously, inside nested event loops, and returns only when the
// run has ended.
void VnScManipTracker::slotStartTracking()
{
    if (theIsTracking || !theTracker || !theTrackedObject || !thePanel || !theUndoStack)
        return;
    if (isContourMode() && theReferenceContour.isEmpty())
        return;
    VnScObject* tracked = theTrackedObject;
    VnScManipulator* owner = tracked->getParentManipulator();
    if (!owner)
        return;
    const int type = owner->getObjectType();
    const int index = owner->getObjectIdx(tracked);
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(type);
    if (!descr || !theKernelData->getObject(type, index))
        return;

    // UniqueConnection keeps repeated starts from connecting twice; the connection is cut again at
    // the end of the run.
    connect(theSignalCenter, &VnSFSignalCenter::signalProcessedFrameReady, this,
            &VnScManipTracker::slotProcessedFrameReadyInKernel, Qt::UniqueConnection);
    theFrameTimer = theClock->createTimer([this] { slotWaitForFrameElapsed(); });

    // The mode is read once and holds for the whole run, whatever the radio does meanwhile.
    thePositionOnly = thePanel->theRBPos->isChecked();
    theSearchBox = theTracker->searchBox();
    thePatternBox = theTracker->patternBox();
    QList<VnParamKeyframe> positions;
    QVector<QList<VnParamKeyframe>> lists(descr->getParamCount());
    qint64 frame = theKernelData->getCurrentFrame();
    const QPoint origin = regionOrigin();
    if (thePositionOnly) {
        thePattern = std::make_unique<VnImage>();
        // The starting frame's key frame, with regionOrigin() added back to get kernel
        // coordinates.
        positions.append(VnParamKeyframe(frame, trackBoxCentre(thePatternBox) + origin));
        cutPattern(*thePattern, thePatternBox);
    } else {
        trackAppendKeyframes(owner->createKeyframesFromContour(tracked, theReferenceContour, frame), lists);
        theContourCentre = trackContourCentre(theReferenceContour);
    }

    theIsTracking = true;
    theForgetAfterRun = false;
    const VnMediaInfo& media = theKernelData->getMediaInfo();
    // The last frame index. With "track only" checked and frame 100, 5 frames and a 1000-frame
    // clip, endFrame is 105 and frames 101 to 105 are processed.
    qint64 endFrame = media.getFrameCount() - 1;
    const qint64 limited = frame + thePanel->theSBTrackFrames->value();
    if (thePanel->theChBTrackOnly->isChecked() && limited <= endFrame)
        endFrame = limited;
    theFrameWidth = media.getFrameSize().width();
    theFrameHeight = media.getFrameSize().height();
    const int patternEvery = thePanel->theSBUpdatePattern->value();
    const int keyframeEvery = thePanel->theSBCreateNode->value();
    theMatchMethod = thePanel->theCBMethod->currentIndex();

    if (!thePositionOnly) {
        theTracker->setPatternHidden(true);
        delete theContourItem;
        theContourItem = nullptr;
    }
    thePanel->thePBStartTracking->setEnabled(false);
    theUndoStack->beginMacro(QStringLiteral("Path tracking"));

    int count = 0;
    while (theIsTracking && frame < endFrame) {
        ++frame;
        ++count;
        theFrameDone = false;
        theFrameTimedOut = false;
        theRequestedFrame = frame;
        QEventLoop wait;
        theWaitLoop = &wait;
        theFrameTimer->start(kFrameTimeoutMs);
        // The frame may already be handled while the command is pushed, so the flags are checked
        // before waiting; otherwise the loop would sit until the timeout.
        theUndoStack->push(new CmdChangeFrame(frame));
        if (!theFrameDone && !theFrameTimedOut && theIsTracking)
            wait.exec();
        theWaitLoop = nullptr;
        theFrameTimer->stop();
        // A break, a timeout or a missing result ends the run; the key frames collected so far are
        // still written.
        if (!theIsTracking || theFrameTimedOut || !theFrameDone)
            break;
        theTracker->setPatternBox(thePatternBox);
        theTracker->setSearchBox(theSearchBox);
        // Lets the canvas show the moved boxes without taking user input, then checks again in
        // case a slot meanwhile ended the run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (!theIsTracking)
            break;
        // With patternEvery 2, the pattern or the reference contour is refreshed on run frames 2,
        // 4, 6 and so on.
        if (count % patternEvery == 0) {
            if (thePositionOnly) {
                cutPattern(*thePattern, thePatternBox);
                if (!thePattern->getData())
                    break; // the pattern has left the frame
            } else {
                if (theFoundContour.isEmpty())
                    break;
                theReferenceContour = theFoundContour;
            }
        }
        if (count % keyframeEvery == 0) {
            if (thePositionOnly) {
                positions.append(VnParamKeyframe(frame, trackBoxCentre(thePatternBox) + origin));
            } else {
                if (theFoundContour.isEmpty())
                    break;
                trackAppendKeyframes(owner->createKeyframesFromContour(tracked, theFoundContour, frame), lists);
                theContourCentre = trackContourCentre(theFoundContour);
            }
        } else if (!thePositionOnly) {
            theContourCentre = trackContourCentre(theFoundContour);
        }
    }

    if (theTracker)
        theTracker->setPatternHidden(isContourMode());
    thePanel->thePBStartTracking->setEnabled(true);
    // The object may have gone while the run waited: nothing is written to what no longer exists.
    if (theKernelData->getObject(type, index)) {
        if (thePositionOnly) {
            ParamDescr pos;
            if (!positions.isEmpty() && descr->getParamDescr(QStringLiteral("pos"), pos)) {
                theUndoStack->push(new CmdUpdateAnimation(type, index, int(pos.theIndex), positions));
                theUndoStack->push(new CmdSwitchAnimation(type, index, true));
            }
        } else {
            for (int i = 0; i < lists.size(); ++i)
                if (!lists[i].isEmpty())
                    theUndoStack->push(new CmdUpdateAnimation(type, index, i, lists[i]));
            theUndoStack->push(new CmdSwitchAnimation(type, index, true));
        }
    }
    // Closes the macro opened before the loop, so one undo step reverts the frame changes and the
    // animation together.
    theUndoStack->endMacro();

    // Resets the run state and disconnects the frame signal, so late frame outputs are ignored.
    theIsTracking = false;
    thePattern.reset();
    theReferenceContour.clear();
    theRequestedFrame = -1;
    disconnect(theSignalCenter, &VnSFSignalCenter::signalProcessedFrameReady, this,
               &VnScManipTracker::slotProcessedFrameReadyInKernel);
    theFrameTimer.reset();
    // A forget requested during the run happens now; otherwise the tracker is rebuilt for the
    // object at the frame the run ended on.
    if (theForgetAfterRun) {
        theForgetAfterRun = false;
        forgetObject(true);
    } else if (theTrackedObject) {
        setUpForObject(theTrackedObject);
    }
}
