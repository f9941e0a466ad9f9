#pragma once

#include "VnParamKeyframe.h"

#include <QVector>

// The values of one object type at one frame: one key frame per parameter, indexed as the
// type's descriptor declares them. A null element carries no value for its parameter.
class VnParamKeyframeVector
{
public:
    VnParamKeyframeVector(int aType = -1, uint aSize = 0);
    VnParamKeyframeVector(const VnParamKeyframeVector& anOther) = default;
    ~VnParamKeyframeVector() = default;

    // An unset target (type below 0, size 0) takes the source's shape; a target of another type
    // or size stays unchanged.
    VnParamKeyframeVector& operator=(const VnParamKeyframeVector& anOther);

    int getType() const { return theType; }
    uint getSize() const { return uint(theKeyframes.size()); }

    // No bounds check: the caller keeps the index below the size.
    const VnParamKeyframe& operator[](uint anIndex) const { return theKeyframes[anIndex]; }
    VnParamKeyframe& operator[](uint anIndex) { return theKeyframes[anIndex]; }

    // setFrame on every non-null element.
    void setFrameNumber(qint64 aFrame);

    // detach() on every element, before the vector is handed to another thread.
    void detach();

private:
    QVector<VnParamKeyframe> theKeyframes;
    int theType;
};
