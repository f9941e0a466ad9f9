#pragma once

#include <QMetaType>
#include <QtGlobal>

// Description of one parameter of an object or filter type: value type, interpolation kind
// and index in the type's key-frame vectors.
class ParamDescr
{
public:
    enum KeyframeType : int
    {
        KeyframeLinear = 0,   // values between two key frames are interpolated
        KeyframeHold = 1,     // the earlier key frame's value holds until the next one
        KeyframeConstant = 2  // one value for every frame; never animated
    };

    ParamDescr(QMetaType::Type aType = QMetaType::Double, KeyframeType aKind = KeyframeLinear, uint anIndex = 0)
        : theType(aType), theKeyframeType(aKind), theIndex(anIndex)
    {
    }

    bool operator==(const ParamDescr& anOther) const = default;

    QMetaType::Type theType;
    KeyframeType theKeyframeType;
    uint theIndex;
};
