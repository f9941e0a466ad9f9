#include "VnParamKeyframe.h"

#include "VnAppError.h"

#include <QByteArray>
#include <QMutexLocker>
#include <QPolygon>

#include <utility>

const QVariant VnParamKeyframe::theInvalidValue;
QMutex VnParamKeyframe::theDetachMutex;

namespace {

// Byte arrays and polygons are the values large enough for workers to read them in place; a
// private buffer guarantees that no other thread's release can touch what a worker reads.
QVariant deepCopy(const QVariant& aValue, bool aWithPolygon)
{
    switch (aValue.typeId()) {
    case QMetaType::QByteArray: {
        QByteArray bytes = aValue.toByteArray();
        if (!bytes.isNull())
            bytes.detach();
        return QVariant(bytes);
    }
    case QMetaType::QPolygon:
        if (aWithPolygon) {
            QPolygon polygon = aValue.value<QPolygon>();
            if (!polygon.isEmpty())
                polygon.detach();
            return QVariant::fromValue(polygon);
        }
        return aValue;
    default:
        return aValue;
    }
}

} // namespace

VnParamKeyframe::VnParamKeyframe() = default;

VnParamKeyframe::VnParamKeyframe(qint64 aFrame, const QVariant& aValue) : theRecord(new Record(aFrame, aValue))
{
}

VnParamKeyframe::VnParamKeyframe(const VnParamKeyframe& anOther)
{
    Record* record = anOther.theRecord;
    if (!record)
        return;
    // Never revive a record whose last holder is already releasing it: such a copy stays null.
    int count = record->theRefCount.loadAcquire();
    while (count > 0) {
        if (record->theRefCount.testAndSetOrdered(count, count + 1, count)) {
            theRecord = record;
            return;
        }
    }
}

VnParamKeyframe& VnParamKeyframe::operator=(const VnParamKeyframe& anOther)
{
    if (theRecord != anOther.theRecord) {
        // Take the new share before giving up the old one: anOther may live inside the old record's holder.
        VnParamKeyframe copy(anOther);
        std::swap(theRecord, copy.theRecord);
    }
    return *this;
}

VnParamKeyframe::~VnParamKeyframe()
{
    release();
}

qint64 VnParamKeyframe::nullFrame() const
{
    reportNullAccess("getFrame()");
    return ComputedFrame;
}

const QVariant& VnParamKeyframe::nullValue() const
{
    reportNullAccess("getValue()");
    return theInvalidValue;
}

void VnParamKeyframe::setFrame(qint64 aFrame)
{
    replaceRecord(new Record(aFrame, theRecord ? deepCopy(theRecord->theValue, false) : QVariant()));
}

void VnParamKeyframe::setValue(const QVariant& aValue)
{
    replaceRecord(new Record(theRecord ? theRecord->theFrame : ComputedFrame, aValue));
}

void VnParamKeyframe::setKeyframe(qint64 aFrame, const QVariant& aValue)
{
    replaceRecord(new Record(aFrame, aValue));
}

void VnParamKeyframe::detach()
{
    // A sole holder cannot gain a new sharer behind its back (that would need this very handle),
    // so its record is already private.
    if (!theRecord || theRecord->theRefCount.loadAcquire() <= 1)
        return;
    Record* copy = nullptr;
    {
        QMutexLocker lock(&theDetachMutex);
        copy = new Record(theRecord->theFrame, deepCopy(theRecord->theValue, true));
    }
    replaceRecord(copy);
}

void VnParamKeyframe::reportNullAccess(const char* anOperation) const
{
    // Filling the record logs it; the caller goes on with the fallback value, so nobody keeps it.
    VnAppError error;
    error.setError(VnAppError::CatKeyframe, 0, 0, nullptr, QString::fromLatin1(anOperation),
                   QStringLiteral("VnSFKernelCommon::VnParamKeyframe"), QStringLiteral("Null keyframe access"));
}

void VnParamKeyframe::release()
{
    if (theRecord && !theRecord->theRefCount.deref())
        delete theRecord;
    theRecord = nullptr;
}

void VnParamKeyframe::replaceRecord(Record* aRecord)
{
    release();
    theRecord = aRecord;
}
