/*
 * Builds and queries the parameter table of one object or filter type. addParamDescr fills a map
 * keyed by lower-cased name, and every lookup reads that map. The value helpers turn a name into
 * an index and then read or write one element of a VnParamKeyframeVector, after checking type and
 * shape. setKeyframe and setValue refuse every write until as many parameters have been added as
 * the constructor's count.
 */
#include "VnKernelObjectDataDescr.h"

VnKernelObjectDataDescr::VnKernelObjectDataDescr(int aType, int aParamCount)
    : theType(aType), theParamCount(aParamCount)
{
}

bool VnKernelObjectDataDescr::addParamDescr(uint anIndex, const QString& aName, QMetaType::Type aType,
                                            ParamDescr::KeyframeType aKind)
{
    const QString name = aName.toLower();
    // A duplicate name or a duplicate index is refused, and the map is left as it was.
    if (theParams.contains(name))
        return false;
    for (const ParamDescr& descr : theParams) {
        if (descr.theIndex == anIndex)
            return false;
    }
    theParams.insert(name, ParamDescr(aType, aKind, anIndex));
    return true;
}

const QString& VnKernelObjectDataDescr::getParamName(int anIndex) const
{
    if (anIndex < 0)
        return theEmptyName;
    // The map is keyed by name, so finding a name by index is a linear scan.
    for (auto it = theParams.cbegin(); it != theParams.cend(); ++it) {
        if (it.value().theIndex == uint(anIndex))
            return it.key();
    }
    return theEmptyName;
}

bool VnKernelObjectDataDescr::getParamDescr(const QString& aName, ParamDescr& aDescr) const
{
    const auto it = theParams.constFind(aName.toLower());
    if (it == theParams.cend())
        return false;
    aDescr = it.value();
    return true;
}

const QVector<ParamDescr::KeyframeType> VnKernelObjectDataDescr::getKeyframeTypes() const
{
    // Parameters that were never declared stay constant, and indices at or beyond the count are
    // dropped. For example, with a count of 3 and parameters declared at 0 and 2, element 1 stays
    // KeyframeConstant.
    QVector<ParamDescr::KeyframeType> kinds(qMax(theParamCount, 0), ParamDescr::KeyframeConstant);
    for (const ParamDescr& descr : theParams) {
        if (descr.theIndex < uint(kinds.size()))
            kinds[descr.theIndex] = descr.theKeyframeType;
    }
    return kinds;
}

VnParamKeyframeVector VnKernelObjectDataDescr::createKeyframeVector() const
{
    return VnParamKeyframeVector(theType, uint(qMax(theParamCount, 0)));
}

const QList<VnParamKeyframe>& VnKernelObjectDataDescr::getAnimation(const VnKernelObjectData* anObject,
                                                                    const QString& aName) const
{
    ParamDescr descr;
    if (!anObject || !getParamDescr(aName, descr))
        return theEmptyList;
    return anObject->getAnimationKeyframes(int(descr.theIndex));
}

const QVariant& VnKernelObjectDataDescr::getValue(const VnParamKeyframeVector& aValues, const QString& aName) const
{
    ParamDescr descr;
    // A vector of another type or size, or an unknown name, gives the shared invalid value rather
    // than an error.
    if (aValues.getType() != theType || aValues.getSize() != uint(qMax(theParamCount, 0)) ||
        !getParamDescr(aName, descr) || descr.theIndex >= aValues.getSize())
        return theInvalidValue;
    const VnParamKeyframe& keyframe = aValues[descr.theIndex];
    if (keyframe.isNull())
        return theInvalidValue;
    return keyframe.getValue();
}

bool VnKernelObjectDataDescr::setValue(VnParamKeyframeVector& aValues, const QString& aName,
                                       const QVariant& aValue) const
{
    // A plain value is a key frame at the default frame, -1.
    return setKeyframe(aValues, aName, VnParamKeyframe::DefaultFrame, aValue);
}

bool VnKernelObjectDataDescr::setKeyframe(VnParamKeyframeVector& aValues, const QString& aName, qint64 aFrame,
                                          const QVariant& aValue) const
{
    ParamDescr descr;
    if (!isComplete() || !getParamDescr(aName, descr))
        return false;
    // No conversion: a value of the wrong type is a programming error that must show at once,
    // not a silently rounded number in a saved document.
    if (aValue.typeId() != int(descr.theType))
        return false;
    // A vector of another shape is the caller's mistake; refusing beats writing past its end.
    if (descr.theIndex >= aValues.getSize())
        return false;
    // The element is replaced by a new key frame, so copies of the old one keep their value.
    aValues[descr.theIndex] = VnParamKeyframe(aFrame, aValue);
    return true;
}
