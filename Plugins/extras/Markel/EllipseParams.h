#pragma once

#include "VnParamKeyframeVector.h"

#include <QString>
#include <QVariant>

// The parameters of the ellipse and rectangle object type, in index order, and their names.
namespace EllipseParams {

enum Index
{
    Visible = 0,   // "vis": the object is shown
    Color = 1,     // "col": outline and label colour
    ValueName = 2, // "dispv": the value shown in the label, empty for none
    Pos = 3,       // "pos": the middle of the main axis, frame coordinates
    End = 4,       // "ep": from there to the axis end with the larger x
    Extent = 5,    // "h": the extent across the axis
    Shape = 6,     // "sh": 0 ellipse, 1 rectangle
    Count = 7
};

inline const QString kVis = QStringLiteral("vis");
inline const QString kCol = QStringLiteral("col");
inline const QString kDispv = QStringLiteral("dispv");
inline const QString kPos = QStringLiteral("pos");
inline const QString kEp = QStringLiteral("ep");
inline const QString kH = QStringLiteral("h");
inline const QString kSh = QStringLiteral("sh");

// The value of parameter anIndex in aValues, an object's values at one frame; invalid when it has
// none. Reads by index: the names cost a look-up each, and the items are placed from these values
// for every shown frame.
inline QVariant valueAt(const VnParamKeyframeVector& aValues, Index anIndex)
{
    if (uint(anIndex) >= aValues.getSize() || aValues[uint(anIndex)].isNull())
        return QVariant();
    return aValues[uint(anIndex)].getValue();
}

} // namespace EllipseParams
