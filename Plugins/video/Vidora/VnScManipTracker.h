#pragma once

#include "VnCalibData.h"
#include "VnKernelTypes.h"
#include "VnSCSequence.h"
#include "VnScManipulator.h"
#include "VnViewClock.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QVector>

#include <memory>

class QAction;
class QEventLoop;
class QGraphicsPolygonItem;
class SfGuiTrack;
class VnImage;
class VnKernelObjectData;
class VnMediaInfo;
class VnParamKeyframe;
class VnRastrel;
class VnScTracker;

// Follows an annotation object through the frames of the open clip and writes its motion into the
// object's own key frames. While the tracking panel is shown, the object the user makes current
// gets a tracker item laid over it; "Start tracking" then steps the clip frame by frame, finds the
// object again in each processed frame (the segmented image the filter chain made) and at the end
// writes the collected key frames, with every frame change, as one "Path tracking" step on the
// undo stack.
//
// A run waits for each frame in a nested event loop. Anything that would take the tracker or the
// tracked object away meanwhile (the panel hidden, the object hidden or removed, new media) ends
// the run instead; what it takes away is dropped once the loop has returned.
class VnScManipTracker : public VnScManipulator
{
    Q_OBJECT

public:
    static constexpr int kFrameTimeoutMs = 1000;
    static constexpr int kObjectFlags = 1024;

    // aClock: the time source of the wait for each frame (the system's when null).
    explicit VnScManipTracker(QObject* aParent = nullptr, std::shared_ptr<VnViewClock> aClock = nullptr);
    ~VnScManipTracker() override;

    void initManipulator(QToolBar* aToolBar) override;
    int getScObjectFlags(VnScObject*) override { return kObjectFlags; }
    void setScEditor(VnScEditor* anEditor) override;

    // Takes over the "Tracking..." action and the panel (neither owned) and puts the panel into
    // its starting state.
    void setTrackPanel(QAction* anAction, SfGuiTrack* aPanel);

    VnScTracker* getTracker() const { return theTracker; }
    VnScObject* getTrackedObject() const { return theTrackedObject; }
    bool isTracking() const { return theIsTracking; }
    const VnSCSequence& getReferenceContour() const { return theReferenceContour; }
    QGraphicsPolygonItem* getContourItem() const { return theContourItem; }

public slots:
    void slotCalibrationChangedInKernel(QString aName, VnCalibData aData);
    void slotObjectColorChangedInKernel(int aType, int anIdx, QColor aColor);
    void slotCanvasObjectCurrent(VnScObject* anObject);
    void slotCanvasObjectChanged(VnScObject* anObject);
    void slotObjectBeforeRemoveInKernel(int aType, int anIdx);
    void slotObjectShowInKernel(int aType, int anIdx, bool aShow);
    void slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotProcessedFrameReadyInKernel(Int64 aFrame);
    void slotStartTracking();
    void slotBreakTracking();
    void slotTrackToolShown(bool aShown);
    void slotTrackTypeSelected(bool aPositionOnly);
    void slotWaitForFrameElapsed();
    void slotNewMediaInKernel(const VnMediaInfo& anInfo, bool& aCleanedUp);

private:
    bool isContourMode() const;
    // The canvas item of (aType, anIdx) of its tool; null when there is none.
    VnScObject* itemOf(int aType, int anIdx) const;
    bool isTrackedObject(int aType, int anIdx) const;
    void setUpForObject(VnScObject* anObject);
    void placeTracker(VnScManipulator* aTool, VnKernelObjectData* aData);
    void deleteTracker();
    void clearContour();
    void showContour(const VnSCSequence& aContour);
    // Drops the tracker and the tracked object and disables the panel; during a run it only ends
    // the run and leaves the dropping to its end.
    void forgetObject(bool aDeselect);
    void cutPattern(VnImage& aPattern, const QRect& aBox);
    void trackPatternStep();
    void trackContourStep();
    void endWait();

    VnScTracker* theTracker = nullptr;
    VnScObject* theTrackedObject = nullptr;
    VnRastrel* theRastrel = nullptr;
    VnSCSequence theFoundContour;
    VnSCSequence theReferenceContour;
    bool theIsTracking = false;
    bool theFrameDone = false;
    bool theFrameTimedOut = false;
    std::unique_ptr<VnImage> thePattern;
    int theMatchMethod = 0;
    bool thePositionOnly = false;
    QRect theSearchBox;
    QRect thePatternBox;
    int theFrameWidth = -1;
    int theFrameHeight = -1;
    QPoint theContourCentre;
    SfGuiTrack* thePanel = nullptr;
    QAction* theAction = nullptr;
    QGraphicsPolygonItem* theContourItem = nullptr;

    std::shared_ptr<VnViewClock> theClock;
    std::unique_ptr<VnViewClock::Timer> theFrameTimer;
    QEventLoop* theWaitLoop = nullptr; // the run's wait for the requested frame
    qint64 theRequestedFrame = -1;     // only its processed output advances the run
    bool theForgetAfterRun = false;    // the run was ended to drop the tracker and the object
};
