#pragma once

#include "SfBuiltinTools.h"
#include "VnKernelTypes.h"
#include "VnMediaInfo.h"
#include "VnParamKeyframe.h"
#include "VnScManipulator.h"
#include "VnScNode.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <QPolygon>
#include <QVector>

class MyQCanvas;
class VnScAnimPath;

// The animation path tool: the motion path of every animated object that has a position (masks,
// viewports, the plug-ins' annotations), one dotted path item per object through one node per
// "pos" key frame. The paths follow the kernel's object signals and the current viewport; dragging
// selected nodes with the pointer tool or deleting them with Delete changes the object's key frames
// as one undo step. "Delete", "Set color" and "Hide" on a path act on the animated object itself.
//
// The tool has no button and is never made current: the pointer tool selects and drags the paths,
// and key events reach the tool because it joins the view's tools itself. Paths are views of other
// objects, never kernel objects of their own. GUI thread only.
class VnScManipAnimpaths : public VnScManipulator
{
    Q_OBJECT

public:
    static constexpr int AnimPathObjectType = VnKernelTypeIds::AnimationPath;

    VnScManipAnimpaths(QToolBar* aToolBar, QObject* aParent);
    // Takes its paths off the canvas when the canvas is still there.
    ~VnScManipAnimpaths() override;

    // The tool's entry in the program's built-in tools.
    static SfToolEntry toolEntry();
    // A path's polygon for the "pos" key frames aKeys (the default value first, then one key frame
    // a node), anOrigin being the region's corner: three identical points a node, default states.
    static void pathNodes(const QList<VnParamKeyframe>& aKeys, const QPoint& anOrigin, QPolygon& aPoints,
                          QVector<NodeState>& aStates);

    void initManipulator(QToolBar* aToolBar) override;
    // 1052: colour, hiding and deletion, never in a multiple selection.
    int getScObjectFlags(VnScObject* anObject) override;
    void setScEditor(VnScEditor* anEditor) override;
    // Delete removes the selected nodes of the current path from its object's animation.
    void keyReleaseEvent(QKeyEvent* anEvent) override;
    // Rebuilds every path from its object's key frames with anOrigin as the region's corner.
    void recreateCanvasObjects(QPoint anOrigin, qint64 aFrame, bool aForce) override;
    // These act on the animated object behind the path, through its own tool when it has an item.
    void removeScObject(VnScObject* anObject) override;
    void setColorScObject(VnScObject* anObject, QColor aColor) override;
    void showScObject(VnScObject* anObject, bool aShow) override;

    // The path of object (aType, anIdx); null when it has none.
    VnScAnimPath* getPath(int aType, int anIdx) const;
    VnScAnimPath* getViewPath() const { return theViewPath; }

public slots:
    // Dragged nodes of a path become key frames; a changed object's path follows it.
    void slotCanvasObjectChanged(VnScObject* anObject);
    void slotObjectCreatedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotObjectChangedInKernel(int aType, int anIdx, const VnKernelObjectData* aData);
    void slotObjectRemovedInKernel(int aType, int anIdx);
    void slotObjectShowInKernel(int aType, int anIdx, bool aShow);
    void slotObjectColorChangedInKernel(int aType, int anIdx, QColor aColor);
    void slotCurrentViewInKernel(int aType, int anIdx);
    void slotFrameReadyStopInKernel(Int64 aFrame);
    void slotNewMediaReadyInKernel(VnMediaInfo anInfo, bool& aCleanedUp);

private:
    // The object a path shows: false when the path is not one of the tool's.
    bool ownerOf(const VnScObject* aPath, int& aType, int& anIdx) const;
    // The parameter number of "pos" in aType's descriptor; -1 without one.
    int positionParam(int aType) const;
    // The path's nodes from the kernel's "pos" key frames of its object.
    void rebuild(VnScAnimPath* aPath, int aType, int anIdx, const QPoint& anOrigin);
    // The item of object (aType, anIdx) in its own tool, and that tool; null when either is missing.
    VnScObject* objectItem(int aType, int anIdx, VnScManipulator** aTool) const;
    // Shows or hides the current viewport's own path, when its animation is to be seen and the
    // viewport is visible.
    void setViewPathShown(bool aShown);
    // Takes the tool's button off the tool bar and deletes it: the tool has none.
    void dropButton();

    VnScAnimPath* theViewPath = nullptr;
    QMap<int, QMap<int, VnScAnimPath*>> thePaths;
    // The canvas of the paths; the canvas deletes whatever is on it when it goes first.
    QPointer<MyQCanvas> theCanvas;
};
