#pragma once

#include "ParamDescr.h"
#include "VnParamKeyframeVector.h"

#include <QList>
#include <QVector>

class VnKernelObjectEditor;
class VnKernelObjectDataDescr;

// One kernel object (a drawn view object or a filter of the chain): per parameter an
// interpolation kind and its key frames, the default key frame (frame -1) first and the rest in
// ascending frame order. Objects change only through the undo commands.
class VnKernelObjectData
{
public:
    VnKernelObjectData(const VnParamKeyframeVector& aDefaults, const QVector<ParamDescr::KeyframeType>& aTypes,
                       int aUserId);
    virtual ~VnKernelObjectData();

    int getType() const { return theType; }
    int getSize() const { return theParamCount; }
    int getUserId() const { return theUserId; }
    bool isAnimated() const { return theAnimated; }
    bool isAnimationVisible() const { return theAnimationVisible; }

    // True when the parameter still needs a first key frame (never for a constant parameter).
    bool isAnimationEmpty(int aParam) const;
    const QList<VnParamKeyframe>& getAnimationKeyframes(int aParam) const;
    const VnParamKeyframeVector getDefaultKeyframes() const;
    // The values at aFrame: interpolated while animated, else the defaults.
    const VnParamKeyframeVector getKeyframesAt(qint64 aFrame) const;
    VnParamKeyframe getKeyframe(uint aParam, qint64 aFrame) const;
    // The value getKeyframe() holds, without making a key frame of it: an interpolated point costs
    // no allocation, which counts for tools that place many objects at every clip frame.
    QVariant getValue(uint aParam, qint64 aFrame) const;
    // The same value without a copy: the stored value itself, or aScratch holding the computed one.
    // The reference is good while the object stays unchanged and aScratch lives.
    const QVariant& getValue(uint aParam, qint64 aFrame, QVariant& aScratch) const;

    // Stores every non-null element of aValues (of this object's type) and leaves the undo
    // record in aValues: applying it again restores the previous state.
    bool update(VnParamKeyframeVector& aValues);

    // Every frame that holds a key frame of any parameter (defaults excluded), ascending, once.
    const QList<qint64> getKeyframedFrames() const;

protected:
    VnParamKeyframe setKeyframe(uint aParam, VnParamKeyframe aKeyframe);
    void setAnimation(uint aParam, QList<VnParamKeyframe>& aList);
    bool updateAnimation(uint aParam, QList<VnParamKeyframe>& aList);

private:
    friend class VnKernelObjectEditor;
    friend class VnKernelObjectDataDescr;

    VnKernelObjectData(const VnKernelObjectData&);
    VnKernelObjectData& operator=(const VnParamKeyframeVector&);

    // Where the value of aParam at aFrame comes from: the index of a stored key frame, or
    // kComputed with the value in aComputed, or kNoValue.
    static constexpr qsizetype kComputed = -1;
    static constexpr qsizetype kNoValue = -2;
    qsizetype lookup(uint aParam, qint64 aFrame, QVariant& aComputed) const;
    // The value of a parameter of aKind at aFrame, between the key frames aPrev and aNext; kept
    // out of lookup(), whose stored-value answers are the common ones.
    Q_NEVER_INLINE static void interpolate(ParamDescr::KeyframeType aKind, const VnParamKeyframe& aPrev,
                                           const VnParamKeyframe& aNext, qint64 aFrame, QVariant& aValue);

    struct Param
    {
        ParamDescr::KeyframeType theKind = ParamDescr::KeyframeConstant;
        QList<VnParamKeyframe> theKeyframes;
    };

    bool theAnimated = false;
    bool theAnimationVisible = true;
    int theType;
    int theParamCount;
    int theUserId;
    QVector<Param> theParams;
    const QList<VnParamKeyframe> theEmptyList;
};
