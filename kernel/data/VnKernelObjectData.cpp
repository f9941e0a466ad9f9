#include "VnKernelObjectData.h"

#include <QPoint>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace {

// Half a pixel goes upward, also for negative steps (qRound would send -0.5 to -1), so a
// point moving left lands where the same point moving right would land, mirrored.
int roundHalfUp(double aValue)
{
    return int(std::floor(aValue + 0.5));
}

QPoint interpolatePoint(const QPoint& aPrev, const QPoint& aNext, qint64 aSpan, qint64 anOffset)
{
    const double offset = double(anOffset);
    const double span = double(aSpan);
    return QPoint(aPrev.x() + roundHalfUp(offset * (aNext.x() - aPrev.x()) / span),
                  aPrev.y() + roundHalfUp(offset * (aNext.y() - aPrev.y()) / span));
}

// Null key frames in a list count as "no value", like null vector elements.
bool sameValue(const QVariant& aFirst, const QVariant& aSecond)
{
    const bool firstNull = VnParamKeyframe::isNullValue(aFirst);
    const bool secondNull = VnParamKeyframe::isNullValue(aSecond);
    if (firstNull || secondNull)
        return firstNull && secondNull;
    return aFirst == aSecond;
}

qsizetype firstAtOrAfter(const QList<VnParamKeyframe>& aList, qsizetype aStart, qint64 aFrame)
{
    for (qsizetype i = aStart; i < aList.size(); ++i) {
        if (aList[i].getFrame() >= aFrame)
            return i;
    }
    return aList.size();
}

} // namespace

VnKernelObjectData::VnKernelObjectData(const VnParamKeyframeVector& aDefaults,
                                       const QVector<ParamDescr::KeyframeType>& aTypes, int aUserId)
    : theType(aDefaults.getType()), theParamCount(int(aDefaults.getSize())), theUserId(aUserId),
      theParams(theParamCount)
{
    if (aTypes.size() != theParamCount || theParamCount == 0)
        return;
    for (int i = 0; i < theParamCount; ++i) {
        // A private record: the caller's vector may go on to be changed or handed elsewhere.
        VnParamKeyframe keyframe = aDefaults[uint(i)];
        keyframe.setFrame(VnParamKeyframe::DefaultFrame);
        theParams[i].theKind = aTypes[i];
        theParams[i].theKeyframes.append(keyframe);
    }
}

VnKernelObjectData::~VnKernelObjectData() = default;

bool VnKernelObjectData::isAnimationEmpty(int aParam) const
{
    if (aParam < 0 || aParam >= theParamCount)
        return true;
    const Param& param = theParams[aParam];
    if (param.theKind == ParamDescr::KeyframeConstant)
        return false;
    return param.theKeyframes.size() <= 1;
}

const QList<VnParamKeyframe>& VnKernelObjectData::getAnimationKeyframes(int aParam) const
{
    if (aParam < 0 || aParam >= theParamCount)
        return theEmptyList;
    return theParams[aParam].theKeyframes;
}

const VnParamKeyframeVector VnKernelObjectData::getDefaultKeyframes() const
{
    VnParamKeyframeVector defaults(theType, uint(theParamCount));
    for (int i = 0; i < theParamCount; ++i) {
        if (!theParams[i].theKeyframes.isEmpty())
            defaults[uint(i)] = theParams[i].theKeyframes.first();
    }
    return defaults;
}

const VnParamKeyframeVector VnKernelObjectData::getKeyframesAt(qint64 aFrame) const
{
    if (!theAnimated || aFrame == VnParamKeyframe::DefaultFrame)
        return getDefaultKeyframes();
    VnParamKeyframeVector values(theType, uint(theParamCount));
    for (int i = 0; i < theParamCount; ++i)
        values[uint(i)] = getKeyframe(uint(i), aFrame);
    return values;
}

qsizetype VnKernelObjectData::lookup(uint aParam, qint64 aFrame, QVariant& aComputed) const
{
    const Param& param = theParams[aParam];
    const QList<VnParamKeyframe>& list = param.theKeyframes;
    // Only an object built with mismatching kinds has empty lists; it has no value to give.
    if (list.isEmpty())
        return kNoValue;
    if (param.theKind == ParamDescr::KeyframeConstant)
        return 0;

    // Key frames are kept in frame order: a long animation is searched, not walked, at every frame.
    const qsizetype found =
        std::lower_bound(list.cbegin(), list.cend(), aFrame,
                         [](const VnParamKeyframe& aKey, qint64 aValue) { return aKey.getFrame() < aValue; }) -
        list.cbegin();
    if (found == list.size())
        return list.size() - 1;
    // The default value is never a starting point of interpolation: before the first real key
    // frame that key frame holds.
    if (found <= 1 || list[found].getFrame() == aFrame)
        return found;
    interpolate(param.theKind, list[found - 1], list[found], aFrame, aComputed);
    return kComputed;
}

void VnKernelObjectData::interpolate(ParamDescr::KeyframeType aKind, const VnParamKeyframe& aPrev,
                                     const VnParamKeyframe& aNext, qint64 aFrame, QVariant& aValue)
{
    switch (aKind) {
    case ParamDescr::KeyframeHold:
        aValue = aPrev.getValue();
        return;
    case ParamDescr::KeyframeLinear:
        break;
    default:
        aValue = QVariant();
        return;
    }

    const qint64 prevFrame = aPrev.getFrame();
    const qint64 span = aNext.getFrame() - prevFrame;
    const qint64 offset = aFrame - prevFrame;
    const QVariant& prevValue = aPrev.getValue();
    const QVariant& nextValue = aNext.getValue();
    // setValue() writes into a value of the same type in place: a caller's scratch that held the
    // previous object's point takes the next one without a new variant.
    switch (nextValue.typeId()) {
    case QMetaType::Int: {
        const double p = prevValue.toDouble();
        aValue.setValue(int(p + ((nextValue.toDouble() - p) / double(span)) * double(offset)));
        break;
    }
    case QMetaType::UInt: {
        const double p = double(prevValue.toUInt());
        aValue.setValue(uint(p + ((nextValue.toDouble() - p) / double(span)) * double(offset)));
        break;
    }
    case QMetaType::Double: {
        const double p = prevValue.toDouble();
        aValue.setValue(p + ((nextValue.toDouble() - p) / double(span)) * double(offset));
        break;
    }
    case QMetaType::QPoint:
        aValue.setValue(interpolatePoint(prevValue.toPoint(), nextValue.toPoint(), span, offset));
        break;
    case QMetaType::QPolygon: {
        // Called from worker threads too: read polygons only from private records.
        VnParamKeyframe prevCopy(aPrev);
        VnParamKeyframe nextCopy(aNext);
        prevCopy.detach();
        nextCopy.detach();
        const QPolygon from = prevCopy.getValue().value<QPolygon>();
        const QPolygon to = nextCopy.getValue().value<QPolygon>();
        if (from.size() != to.size()) {
            aValue = prevCopy.getValue();
            break;
        }
        QPolygon polygon(from.size());
        for (qsizetype k = 0; k < from.size(); ++k)
            polygon[k] = interpolatePoint(from[k], to[k], span, offset);
        aValue = QVariant::fromValue(polygon);
        break;
    }
    default:
        aValue = prevValue;
        break;
    }
}

VnParamKeyframe VnKernelObjectData::getKeyframe(uint aParam, qint64 aFrame) const
{
    QVariant computed;
    const qsizetype found = lookup(aParam, aFrame, computed);
    if (found >= 0)
        return theParams[aParam].theKeyframes[found];
    return found == kComputed ? VnParamKeyframe(VnParamKeyframe::ComputedFrame, computed) : VnParamKeyframe();
}

QVariant VnKernelObjectData::getValue(uint aParam, qint64 aFrame) const
{
    QVariant computed;
    const qsizetype found = lookup(aParam, aFrame, computed);
    if (found >= 0)
        return theParams[aParam].theKeyframes[found].getValue();
    return computed;
}

const QVariant& VnKernelObjectData::getValue(uint aParam, qint64 aFrame, QVariant& aScratch) const
{
    const qsizetype found = lookup(aParam, aFrame, aScratch);
    if (found >= 0)
        return theParams[aParam].theKeyframes[found].getValue();
    // A scratch used for an earlier value must not pass for this one.
    if (found == kNoValue)
        aScratch = QVariant();
    return aScratch;
}

bool VnKernelObjectData::update(VnParamKeyframeVector& aValues)
{
    if (aValues.getType() != theType)
        return false;
    const uint count = qMin(uint(theParamCount), aValues.getSize());
    for (uint i = 0; i < count; ++i) {
        if (!aValues[i].isNull())
            aValues[i] = setKeyframe(i, aValues[i]);
    }
    return true;
}

const QList<qint64> VnKernelObjectData::getKeyframedFrames() const
{
    // A merge of the sorted lists behind their defaults. Every frame takes part, however large,
    // so an object keyed late in a long recording still lists all its key frames.
    QList<qint64> frames;
    QVector<qsizetype> heads(theParamCount, 1);
    qint64 last = VnParamKeyframe::DefaultFrame;
    for (;;) {
        int best = -1;
        qint64 bestFrame = 0;
        for (int i = 0; i < theParamCount; ++i) {
            const QList<VnParamKeyframe>& list = theParams[i].theKeyframes;
            if (heads[i] >= list.size())
                continue;
            const qint64 frame = list[heads[i]].getFrame();
            if (best < 0 || frame < bestFrame) {
                best = i;
                bestFrame = frame;
            }
        }
        if (best < 0)
            break;
        ++heads[best];
        if (bestFrame > last) {
            frames.append(bestFrame);
            last = bestFrame;
        }
    }
    return frames;
}

VnParamKeyframe VnKernelObjectData::setKeyframe(uint aParam, VnParamKeyframe aKeyframe)
{
    if (aKeyframe.isNull())
        return VnParamKeyframe();
    Param& param = theParams[aParam];
    QList<VnParamKeyframe>& list = param.theKeyframes;
    if (list.isEmpty())
        return VnParamKeyframe();
    const QVariant& value = aKeyframe.getValue();
    const bool valueNull = VnParamKeyframe::isNullValue(value);

    if (!theAnimated || param.theKind == ParamDescr::KeyframeConstant) {
        if (valueNull || value == list.first().getValue())
            return VnParamKeyframe();
        const VnParamKeyframe previous = list.takeFirst();
        aKeyframe.setFrame(VnParamKeyframe::DefaultFrame);
        list.prepend(aKeyframe);
        return previous;
    }

    const qint64 frame = aKeyframe.getFrame();
    // Only the default may sit at or before frame -1; a computed (-2) key frame stored here
    // would land in front of the default and break every later lookup.
    if (frame < VnParamKeyframe::DefaultFrame)
        return VnParamKeyframe();

    const qsizetype found = firstAtOrAfter(list, 0, frame);
    if (found < list.size() && list[found].getFrame() == frame) {
        const VnParamKeyframe existing = list[found];
        if (sameValue(value, existing.getValue()))
            return VnParamKeyframe();
        if (valueNull) {
            if (found == 0)
                return VnParamKeyframe();
            list.removeAt(found);
            return VnParamKeyframe::isNullValue(existing.getValue()) ? VnParamKeyframe() : existing;
        }
        list[found] = aKeyframe;
        return existing;
    }

    if (found < list.size()) {
        if (valueNull)
            return VnParamKeyframe();
        list.insert(found, aKeyframe);
        return VnParamKeyframe(frame, QVariant());
    }

    if (list.size() > 1 && sameValue(value, list.last().getValue()))
        return VnParamKeyframe();
    list.append(aKeyframe);
    return VnParamKeyframe(frame, QVariant());
}

void VnKernelObjectData::setAnimation(uint aParam, QList<VnParamKeyframe>& aList)
{
    if (aParam >= uint(theParamCount))
        return;
    theParams[int(aParam)].theKeyframes.swap(aList);
}

bool VnKernelObjectData::updateAnimation(uint aParam, QList<VnParamKeyframe>& aList)
{
    if (aParam >= uint(theParamCount))
        return false;
    QList<VnParamKeyframe>& list = theParams[int(aParam)].theKeyframes;
    qsizetype cursor = 0;
    bool cursorAtEnd = list.isEmpty();
    for (qsizetype j = 0; j < aList.size(); ++j) {
        VnParamKeyframe& keyframe = aList[j];
        if (cursorAtEnd) {
            list.append(keyframe);
            continue;
        }
        const qint64 frame = keyframe.getFrame();
        cursor = firstAtOrAfter(list, cursor, frame);
        if (cursor == list.size()) {
            list.append(keyframe);
            continue;
        }
        VnParamKeyframe& current = list[cursor];
        if (current == keyframe) {
            // The second application of the same list finds its own insertions and takes them out.
            list.removeAt(cursor);
            cursorAtEnd = cursor == list.size();
        } else if (current.getFrame() == frame && !sameValue(current.getValue(), keyframe.getValue())) {
            const QVariant mine = current.getValue();
            current.setValue(keyframe.getValue());
            keyframe.setValue(mine);
            ++cursor;
            cursorAtEnd = cursor == list.size();
        } else {
            list.insert(cursor, keyframe);
        }
    }
    return true;
}
