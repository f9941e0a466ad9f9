// Masks made from image contours: the kernel's automatic creation finds an outline in the shown
// image and the mask tool turns it into a closed mask whose nodes are the contour's points, joined
// by straight edges.
#include "VnScManipMask.h"

#include "MaskToolSupport.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSCSequence.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScMask.h"

using namespace MaskToolSupport;

// The reference point is the middle of the contour's bounding box; each contour point becomes a
// node whose anchor and both control points are that point less the centre, and every node state
// is default-constructed. An empty contour yields an empty polygon and no states.
void VnScManipMask::contourGeometry(const VnSCSequence& aContour, QPoint& aCentre, QPolygon& aPoints,
                                    QVector<NodeState>& aStates)
{
    // The contour's reference point is the middle of its bounding box, as for every tool.
    const QRect box = aContour.calculateBoundingRect();
    // Integer halves round down: a box at left 10, top 20, 41 wide and 30 high gives (30, 35).
    // With origin (100, 0) the centre is (130, 35), and contour point (10, 20) becomes (110, 20)
    // less (130, 35), that is (-20, -15).
    const QPoint reference(box.left() + box.width() / 2, box.top() + box.height() / 2);
    aCentre = aContour.getOrigin() + reference;
    const int count = aContour.getPointNum();
    // Three points a node, the layout that "pts" stores.
    aPoints = QPolygon(3 * count);
    for (int i = 0; i < count; ++i) {
        int x = 0;
        int y = 0;
        aContour.getPoint(i, x, y);
        // Straight edges: both control points lie on the anchor.
        const QPoint relative = limitedDifference(aContour.getOrigin() + QPoint(x, y), aCentre);
        aPoints[3 * i] = aPoints[3 * i + 1] = aPoints[3 * i + 2] = relative;
    }
    aStates = QVector<NodeState>(count);
}

// The centre is in canvas coordinates, so "pos" adds the region origin to store image points. The
// value name is the last one used.
VnParamKeyframeVector VnScManipMask::contourValues(const VnKernelObjectDataDescr& aDescr, const QPolygon& aPoints,
                                                   const QVector<NodeState>& aStates, const QPoint& aCentre,
                                                   bool aClosed) const
{
    VnParamKeyframeVector values = aDescr.createKeyframeVector();
    setValues(aDescr, values,
              {{kPts, QVariant::fromValue(aPoints)},
               {kNst, nodesToByteArray(aStates)},
               {kCl, aClosed},
               {kDispv, theLastUsedValueName},
               {kCol, theMaskColor},
               {kVis, true},
               {kPos, aCentre + regionOrigin()}});
    return values;
}

// Returns -1 without a registered tool, a mask descriptor or an editor; the name is not used.
int VnScManipMask::createObjectFromContour(const VnSCSequence& aContour, QString)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(MaskObjectType);
    if (!theRegistered || !descr || !theScEditor)
        return -1;
    QPoint centre;
    QPolygon points;
    QVector<NodeState> states;
    contourGeometry(aContour, centre, points, states);

    // The command is pushed with the kernel slots blocked, so the created-object slot makes no
    // item: the item is built, shown, made current and put in the map here.
    const int index = nextIndex();
    VnScMask* item = createItem(index);
    item->setGeometry(centre, points, states);
    item->setClosed(true);
    makeCurrentItem(item);
    item->show();
    theScObjects.insert(index, item);

    VnParamKeyframeVector values = contourValues(*descr, points, states, centre, item->isClosed());
    pushCommand(
        new CmdCreateObject(MaskObjectType, index, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
    // The overlay is rebuilt before the pipeline runs again, so the new mask shows at once.
    updateMaskImage();
    reprocessMainImage();
    return index;
}

// An unknown index, an unregistered tool or a missing descriptor changes nothing.
void VnScManipMask::modifyObjectFromContour(const VnSCSequence& aContour, int anIndex)
{
    VnScMask* item = getMask(anIndex);
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(MaskObjectType);
    if (!theRegistered || !item || !descr)
        return;
    QPoint centre;
    QPolygon points;
    QVector<NodeState> states;
    contourGeometry(aContour, centre, points, states);
    item->setGeometry(centre, points, states);
    item->setClosed(true);
    updateCanvas();

    VnParamKeyframeVector values = contourValues(*descr, points, states, centre, item->isClosed());
    const VnKernelObjectData* data = theKernelData->getObject(MaskObjectType, anIndex);
    // An animated mask gets a key frame at the current frame; any other mask gets its default
    // values replaced.
    values.setFrameNumber(data && data->isAnimated() ? qint64(theKernelData->getCurrentFrame())
                                                     : VnParamKeyframe::DefaultFrame);
    pushCommand(new CmdChangeObject(MaskObjectType, anIndex, values, false));
    // The overlay follows with the next update.
    reprocessMainImage();
}

// Only geometry (points, node states, position) goes into the key frame at aFrame; colour,
// visibility, name and closed flag stay unset. Without a descriptor the vector is empty.
VnParamKeyframeVector VnScManipMask::createKeyframesFromContour(VnScObject*, const VnSCSequence& aContour,
                                                                qint64 aFrame)
{
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(MaskObjectType);
    if (!descr)
        return VnParamKeyframeVector();
    QPoint centre;
    QPolygon points;
    QVector<NodeState> states;
    contourGeometry(aContour, centre, points, states);
    VnParamKeyframeVector values = descr->createKeyframeVector();
    setValues(*descr, values,
              {{kPts, QVariant::fromValue(points)}, {kNst, nodesToByteArray(states)}, {kPos, centre + regionOrigin()}});
    values.setFrameNumber(aFrame);
    return values;
}
