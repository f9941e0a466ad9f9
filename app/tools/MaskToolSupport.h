#pragma once

// The mask tool's arithmetic on stored values: reading them, placing stored outlines on the canvas
// without overflow, and writing values the way the descriptor takes them.

#include "VnParamKeyframeVector.h"
#include "VnSFKernelCommand.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QPolygon>
#include <QVariant>

class VnKernelObjectDataDescr;

namespace MaskToolSupport {

constexpr const char* kVis = "vis";
constexpr const char* kCol = "col";
constexpr const char* kDispv = "dispv";
constexpr const char* kCl = "cl";
constexpr const char* kPts = "pts";
constexpr const char* kNst = "nst";
constexpr const char* kPos = "pos";
// Masks and their overlay lie just above the image.
constexpr double kMaskZ = -100.0;
// Stored outlines come from files: canvas coordinates are kept within this many pixels of the
// canvas origin, so that no sum of them overflows.
constexpr int kCoordinateLimit = 1 << 24;

// Parameter aParam of aValues; invalid when it has none.
QVariant valueAt(const VnParamKeyframeVector& aValues, int aParam);
// aPoint - anOrigin, each coordinate kept within the limit.
QPoint limitedDifference(const QPoint& aPoint, const QPoint& anOrigin);
// Every point moved by anOffset, each coordinate kept within the limit.
QPolygon placed(const QPolygon& aPoints, const QPoint& anOffset);
// Whether aPoint - aStored equals aMoved (without overflow).
bool sameOffset(const QPoint& aPoint, const QPoint& aStored, const QPoint& aMoved);
// Sets the values in order and stops at the first the descriptor refuses; false then.
bool setValues(const VnKernelObjectDataDescr& aDescr, VnParamKeyframeVector& aValues,
               const QList<QPair<const char*, QVariant>>& aChanges);
// Whether any value set in aValues differs from aStored's.
bool changesAnything(const VnParamKeyframeVector& aValues, const VnParamKeyframeVector& aStored);
// Where the rubber line from anAnchor ends with Shift held and the pointer at aPointer: vertical
// above 72 degrees, horizontal below 18, else the diagonal in the pointer's quadrant (45 degrees
// and up keep the pointer's y, below it its x).
QPoint snappedTarget(const QPoint& anAnchor, const QPoint& aPointer);

// A change of stored values that is no edit of the user's (a camera's new resolution scaling the
// objects): no undo step and no signal, but under the store's lock, because the pipeline's workers
// read objects while they compose frames.
class StoreDefaults : public VnSFKernelCommand
{
public:
    StoreDefaults(VnKernelObjectData* anObject, const VnParamKeyframeVector& aValues)
        : VnSFKernelCommand(QString(), false), theObject(anObject), theValues(aValues)
    {
    }
    void redo() override { updateObject(theObject, theValues); }
    void undo() override {}

private:
    VnKernelObjectData* theObject;
    VnParamKeyframeVector theValues;
};

} // namespace MaskToolSupport
