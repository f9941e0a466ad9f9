#include "VnParamKeyframeVector.h"

VnParamKeyframeVector::VnParamKeyframeVector(int aType, uint aSize) : theKeyframes(qsizetype(aSize)), theType(aType)
{
}

VnParamKeyframeVector& VnParamKeyframeVector::operator=(const VnParamKeyframeVector& anOther)
{
    if (this == &anOther)
        return *this;
    // A default-constructed vector is a placeholder waiting for its first values; any other
    // vector belongs to one object type and must never silently change shape.
    const bool unset = theType < 0 && theKeyframes.isEmpty();
    if (!unset && (theType != anOther.theType || theKeyframes.size() != anOther.theKeyframes.size()))
        return *this;
    theType = anOther.theType;
    theKeyframes = anOther.theKeyframes;
    return *this;
}

void VnParamKeyframeVector::setFrameNumber(qint64 aFrame)
{
    for (VnParamKeyframe& keyframe : theKeyframes) {
        if (!keyframe.isNull())
            keyframe.setFrame(aFrame);
    }
}

void VnParamKeyframeVector::detach()
{
    for (VnParamKeyframe& keyframe : theKeyframes)
        keyframe.detach();
}
