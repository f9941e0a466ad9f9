#pragma once

#include <QAtomicInt>
#include <QMutex>
#include <QVariant>
#include <QtGlobal>

// One key frame: a frame number with a value, in an implicitly shared record. Copies share
// the record; every setter builds a new one, so a record is never written while shared and
// copies may travel between threads. Two key frames are equal when they hold the same record.
//
// Frame -1 is the default value of a parameter (the value while an object is not animated),
// frame -2 a value computed between two key frames.
class VnParamKeyframe
{
public:
    static constexpr qint64 DefaultFrame = -1;
    static constexpr qint64 ComputedFrame = -2;

    VnParamKeyframe();
    VnParamKeyframe(qint64 aFrame, const QVariant& aValue);
    VnParamKeyframe(const VnParamKeyframe& anOther);
    VnParamKeyframe& operator=(const VnParamKeyframe& anOther);
    ~VnParamKeyframe();

    // On a null key frame both report the access to the error log and return -2 / an invalid value.
    // Inline: tools read them for every object at every clip frame.
    qint64 getFrame() const { return theRecord ? theRecord->theFrame : nullFrame(); }
    const QVariant& getValue() const { return theRecord ? theRecord->theValue : nullValue(); }

    void setFrame(qint64 aFrame);
    void setValue(const QVariant& aValue);
    void setKeyframe(qint64 aFrame, const QVariant& aValue);

    bool isNull() const { return theRecord == nullptr; }
    bool operator==(const VnParamKeyframe& anOther) const { return theRecord == anOther.theRecord; }
    bool operator!=(const VnParamKeyframe& anOther) const { return theRecord != anOther.theRecord; }

    // Gives this key frame a private record with deep copies of byte-array and polygon values,
    // so a value handed to another thread shares nothing with records this thread may release.
    void detach();

    // Whether a key-frame value counts as "no value". Only an invalid QVariant does: a null string,
    // a point at (0, 0) and other "empty" contents are values, so that an object at the image
    // origin or a blank label can be key-framed. A value the user can set is a value.
    static bool isNullValue(const QVariant& aValue) { return !aValue.isValid(); }

private:
    struct Record
    {
        Record(qint64 aFrame, const QVariant& aValue) : theFrame(aFrame), theValue(aValue) {}
        QAtomicInt theRefCount{1};
        qint64 theFrame;
        QVariant theValue;
    };

    void reportNullAccess(const char* anOperation) const;
    qint64 nullFrame() const;
    const QVariant& nullValue() const;
    void release();
    void replaceRecord(Record* aRecord);

    Record* theRecord = nullptr;

    static const QVariant theInvalidValue;
    static QMutex theDetachMutex;
};
