/*
 * Helpers for the mask tool: they read keyframe parameters, do coordinate arithmetic that widens
 * to 64 bits and clamps each result to plus or minus kCoordinateLimit, and write or compare sets
 * of parameters through a descriptor.
 */
#include "MaskToolSupport.h"

#include "VnKernelObjectDataDescr.h"
#include "VnViewGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace MaskToolSupport {

namespace {

int limited(qint64 aValue)
{
    // For example, 20,000,000 becomes 16,777,216 (1 << 24), and values within the limit pass
    // unchanged.
    return int(std::clamp<qint64>(aValue, -kCoordinateLimit, kCoordinateLimit));
}

// Two colours that are equal in RGBA but stored in different models (RGB and HSV, say) count as
// the same, so picking the same colour again is no change.
bool sameValue(const QVariant& aFirst, const QVariant& aSecond)
{
    // Colours count by their value, whatever their colour model.
    if (aFirst.typeId() == QMetaType::QColor && aSecond.typeId() == QMetaType::QColor)
        return aFirst.value<QColor>().rgba() == aSecond.value<QColor>().rgba();
    return aFirst == aSecond;
}

} // namespace

QVariant valueAt(const VnParamKeyframeVector& aValues, int aParam)
{
    // A negative index, an index past the vector's end or a parameter with no value all give an
    // invalid QVariant.
    if (aParam < 0 || uint(aParam) >= aValues.getSize() || aValues[uint(aParam)].isNull())
        return QVariant();
    return aValues[uint(aParam)].getValue();
}

QPoint limitedDifference(const QPoint& aPoint, const QPoint& anOrigin)
{
    return QPoint(limited(qint64(aPoint.x()) - anOrigin.x()), limited(qint64(aPoint.y()) - anOrigin.y()));
}

QPolygon placed(const QPolygon& aPoints, const QPoint& anOffset)
{
    QPolygon result(aPoints.size());
    for (qsizetype i = 0; i < aPoints.size(); ++i)
        result[i] =
            QPoint(limited(qint64(aPoints[i].x()) + anOffset.x()), limited(qint64(aPoints[i].y()) + anOffset.y()));
    return result;
}

bool sameOffset(const QPoint& aPoint, const QPoint& aStored, const QPoint& aMoved)
{
    // The subtraction is done in 64 bits, so points near the int limits compare without wrapping.
    return qint64(aPoint.x()) - aStored.x() == aMoved.x() && qint64(aPoint.y()) - aStored.y() == aMoved.y();
}

bool setValues(const VnKernelObjectDataDescr& aDescr, VnParamKeyframeVector& aValues,
               const QList<QPair<const char*, QVariant>>& aChanges)
{
    for (const auto& [name, value] : aChanges) {
        // Changes already made stay in aValues when a later one is refused.
        if (!aDescr.setValue(aValues, QString::fromLatin1(name), value))
            return false;
    }
    return true;
}

bool changesAnything(const VnParamKeyframeVector& aValues, const VnParamKeyframeVector& aStored)
{
    for (uint i = 0; i < aValues.getSize(); ++i) {
        // A parameter not set in aValues is no change; one that is missing or unset in aStored, or
        // holds another value there, is a change.
        if (aValues[i].isNull())
            continue;
        if (i >= aStored.getSize() || aStored[i].isNull() || !sameValue(aValues[i].getValue(), aStored[i].getValue()))
            return true;
    }
    return false;
}

QPoint snappedTarget(const QPoint& anAnchor, const QPoint& aPointer)
{
    const QPoint target = VnViewGeometry::snappedTarget(anAnchor, aPointer);
    return QPoint(limited(target.x()), limited(target.y()));
}

} // namespace MaskToolSupport
