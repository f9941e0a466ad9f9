/*
 * Checks keyframe records and the fixed-shape vectors that hold them. A VnParamKeyframe refers to
 * a shared record of frame and value: copies share the record, equality means the same record,
 * setters build a new record instead of changing the shared one, and detach gives a holder a deep
 * copy of its own. byteData and polygonData return the address of a value's buffer, so the tests
 * can tell a shared buffer from a copied one. The VnParamKeyframeVector tests check that a vector
 * keeps its type and size, that assignment goes through only when shapes agree or the target is
 * unset, and that setFrameNumber and detach act element by element.
 */
#include "KeyframeTestUtil.h"
#include "VnParamKeyframe.h"
#include "VnParamKeyframeVector.h"

#include <QByteArray>
#include <QPolygon>

#include <gtest/gtest.h>

using namespace KeyframeTest;

namespace {

// Two keyframes with the same byteData share one byte buffer; the tests compare these addresses to
// prove that a deep copy was made.
const char* byteData(const VnParamKeyframe& aKeyframe)
{
    // The temporary shares the record's buffer, so the address is the record's.
    return aKeyframe.getValue().toByteArray().constData();
}

const QPoint* polygonData(const VnParamKeyframe& aKeyframe)
{
    // The same check for a polygon value, using the address of its point array.
    return aKeyframe.getValue().value<QPolygon>().constData();
}

} // namespace

TEST(ParamKeyframe, EqualityIsRecordIdentity)
{
    // Frame 5, value 7.
    const VnParamKeyframe first(5, 7);
    const VnParamKeyframe copy = first;
    VnParamKeyframe assigned;
    assigned = first;
    EXPECT_TRUE(copy == first);
    EXPECT_TRUE(assigned == first);
    EXPECT_FALSE(copy != first);

    // The same frame and value in another record is another key frame.
    EXPECT_TRUE(VnParamKeyframe(5, 7) != first);
    // Two null keyframes compare equal, since neither has a record.
    EXPECT_TRUE(VnParamKeyframe() == VnParamKeyframe());
    EXPECT_TRUE(VnParamKeyframe() != first);
    EXPECT_TRUE(VnParamKeyframe().isNull());
    EXPECT_FALSE(first.isNull());

    // Self-assignment must keep the record and not release it.
    assigned = assigned;
    EXPECT_TRUE(assigned == first);
    assigned = VnParamKeyframe();
    EXPECT_TRUE(assigned.isNull());
    EXPECT_EQ(first.getValue(), QVariant(7));
}

TEST(ParamKeyframe, SettersBuildNewRecordsAndLeaveSharersAlone)
{
    struct Case
    {
        const char* name;
        bool startNull;
        void (*change)(VnParamKeyframe&);
        qint64 frame;
        QVariant value;
    };
    // The null rows show the fallbacks: setValue on a null keyframe gives frame -2, the frame a
    // null keyframe reports, and setFrame gives no value.
    const Case cases[] = {
        {"setFrame", false, [](VnParamKeyframe& k) { k.setFrame(9); }, 9, QVariant(7)},
        {"setValue", false, [](VnParamKeyframe& k) { k.setValue(8); }, 5, QVariant(8)},
        {"setKeyframe", false, [](VnParamKeyframe& k) { k.setKeyframe(9, QString("x")); }, 9, QVariant(QString("x"))},
        {"setFrame on null", true, [](VnParamKeyframe& k) { k.setFrame(4); }, 4, QVariant()},
        {"setValue on null", true, [](VnParamKeyframe& k) { k.setValue(3); }, -2, QVariant(3)},
        {"setKeyframe on null", true, [](VnParamKeyframe& k) { k.setKeyframe(2, 1.5); }, 2, QVariant(1.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VnParamKeyframe original = c.startNull ? VnParamKeyframe() : VnParamKeyframe(5, 7);
        VnParamKeyframe changed = original;
        c.change(changed);
        EXPECT_FALSE(changed.isNull());
        // The changed keyframe holds a new record, so it differs from the original even though it
        // started as a copy of it.
        EXPECT_TRUE(changed != original);
        EXPECT_EQ(changed.getFrame(), c.frame);
        EXPECT_EQ(changed.getValue(), c.value);
        if (!c.startNull) {
            EXPECT_EQ(original.getFrame(), 5);
            EXPECT_EQ(original.getValue(), QVariant(7));
        }
    }
}

TEST(ParamKeyframe, SetFrameCopiesByteArraysDeep)
{
    const VnParamKeyframe original(1, QByteArray("abc"));
    VnParamKeyframe moved = original;
    moved.setFrame(2);
    EXPECT_EQ(moved.getValue().toByteArray(), QByteArray("abc"));
    // After setFrame the byte buffers are at different addresses, so the new record copied the
    // bytes instead of sharing them.
    EXPECT_NE(byteData(moved), byteData(original));
}

TEST(ParamKeyframe, NullAccessIsReportedAndFallsBack)
{
    LogCapture log;
    const VnParamKeyframe null;
    // A null keyframe falls back to frame -2 and an invalid value, and each access writes one log
    // line.
    EXPECT_EQ(null.getFrame(), -2);
    EXPECT_FALSE(null.getValue().isValid());
    // Exactly two lines, in the order of the calls, each naming the class and the operation.
    ASSERT_EQ(LogCapture::lines().size(), 2);
    const char* operations[] = {"getFrame()", "getValue()"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(operations[i]);
        const QString& line = LogCapture::lines()[i];
        EXPECT_TRUE(line.contains("Null keyframe access"));
        EXPECT_TRUE(line.contains("VnSFKernelCommon::VnParamKeyframe"));
        EXPECT_TRUE(line.contains(operations[i]));
    }

    // Ordinary access stays quiet.
    const VnParamKeyframe keyframe(3, 4);
    EXPECT_EQ(keyframe.getFrame(), 3);
    EXPECT_EQ(keyframe.getValue(), QVariant(4));
    // Still two: reading a non-null keyframe logs nothing.
    EXPECT_EQ(LogCapture::lines().size(), 2);
}

TEST(ParamKeyframe, DetachGivesSharedKeyframesPrivateDeepCopies)
{
    const VnParamKeyframe bytes(4, QByteArray("\x01\xff", 2));
    const VnParamKeyframe points(5, QVariant::fromValue(polygon({{1, 2}, {3, 4}})));
    const VnParamKeyframe text(6, QString("label"));

    // A byte array, a polygon and a string cover both values with buffers and one without.
    for (const VnParamKeyframe& original : {bytes, points, text}) {
        SCOPED_TRACE(original.getFrame());
        VnParamKeyframe copy = original;
        copy.detach();
        // detach moves the copy to a new record, so it is unequal to the original while its frame
        // and value stay the same.
        EXPECT_TRUE(copy != original);
        EXPECT_EQ(copy.getFrame(), original.getFrame());
        EXPECT_EQ(copy.getValue(), original.getValue());
    }

    VnParamKeyframe bytesCopy = bytes;
    bytesCopy.detach();
    EXPECT_NE(byteData(bytesCopy), byteData(bytes));
    VnParamKeyframe pointsCopy = points;
    pointsCopy.detach();
    EXPECT_NE(polygonData(pointsCopy), polygonData(points));
}

TEST(ParamKeyframe, DetachOfTheOnlyHolderKeepsItsRecord)
{
    VnParamKeyframe sole(4, QByteArray("xyz"));
    const char* before = byteData(sole);
    sole.detach();
    // With no other holder, detach keeps the record and its buffer address.
    EXPECT_EQ(byteData(sole), before);

    VnParamKeyframe null;
    // Detaching a null keyframe is allowed and leaves it null.
    null.detach();
    EXPECT_TRUE(null.isNull());
}

TEST(ParamKeyframeVector, NewVectorHoldsNullKeyframes)
{
    const VnParamKeyframeVector vector(12, 3);
    EXPECT_EQ(vector.getType(), 12);
    ASSERT_EQ(vector.getSize(), 3u);
    for (uint i = 0; i < 3; ++i)
        EXPECT_TRUE(vector[i].isNull());
    const VnParamKeyframeVector unset;
    // A default vector has type -1 and size 0.
    EXPECT_EQ(unset.getType(), -1);
    EXPECT_EQ(unset.getSize(), 0u);
}

TEST(ParamKeyframeVector, AssignmentKeepsTheTargetsShape)
{
    struct Case
    {
        const char* name;
        int targetType;
        uint targetSize;
        int sourceType;
        uint sourceSize;
        bool copied;
    };
    // Assignment copies only when type and size both match, or when the target is unset (type -1
    // and size 0); a typeless target that already has a size refuses.
    const Case cases[] = {
        {"same shape", 7, 2, 7, 2, true},
        {"unset target takes the source", -1, 0, 7, 2, true},
        {"other type", 7, 2, 8, 2, false},
        {"other size", 7, 2, 7, 3, false},
        {"typeless target of a size", -1, 2, 7, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VnParamKeyframeVector source(c.sourceType, c.sourceSize);
        source[0] = VnParamKeyframe(1, 10);
        VnParamKeyframeVector target(c.targetType, c.targetSize);
        const VnParamKeyframe mine(2, 20);
        // An unset target has no element 0 to write.
        if (c.targetSize > 0)
            target[0] = mine;

        target = source;
        if (c.copied) {
            EXPECT_EQ(target.getType(), c.sourceType);
            EXPECT_EQ(target.getSize(), c.sourceSize);
            EXPECT_TRUE(target[0] == source[0]);
        } else {
            EXPECT_EQ(target.getType(), c.targetType);
            EXPECT_EQ(target.getSize(), c.targetSize);
            // A refused assignment leaves the target's own element in place.
            EXPECT_TRUE(target[0] == mine);
        }
    }

    VnParamKeyframeVector self(7, 1);
    self[0] = VnParamKeyframe(1, 10);
    const VnParamKeyframe held = self[0];
    VnParamKeyframeVector& alias = self;
    // Self-assignment through a reference must keep the element's record.
    self = alias;
    EXPECT_TRUE(self[0] == held);
}

TEST(ParamKeyframeVector, CopiesShareKeyframesUntilAnElementIsReplaced)
{
    VnParamKeyframeVector original(7, 2);
    original[0] = VnParamKeyframe(1, 10);
    VnParamKeyframeVector copy(original);
    EXPECT_EQ(copy.getType(), 7);
    EXPECT_TRUE(copy[0] == original[0]);
    // Replacing an element of the copy leaves the original's element untouched.
    copy[0] = VnParamKeyframe(1, 11);
    EXPECT_EQ(original[0].getValue(), QVariant(10));
}

TEST(ParamKeyframeVector, SetFrameNumberLeavesNullElementsNull)
{
    VnParamKeyframeVector vector(7, 3);
    // Frame -2 with a real value is not null, even though -2 is the frame a null keyframe reports.
    vector[0] = VnParamKeyframe(-2, QByteArray("ab"));
    vector[2] = VnParamKeyframe(-1, QPoint(1, 1));
    const VnParamKeyframe before = vector[0];
    // Every non-null element gets frame 40 in a new record, so the earlier copy still reads frame
    // -2; element 1 stays null.
    vector.setFrameNumber(40);
    EXPECT_EQ(vector[0].getFrame(), 40);
    EXPECT_EQ(vector[0].getValue(), QVariant(QByteArray("ab")));
    EXPECT_TRUE(vector[0] != before);
    EXPECT_TRUE(vector[1].isNull());
    EXPECT_EQ(vector[2].getFrame(), 40);
    EXPECT_EQ(before.getFrame(), -2);
}

TEST(ParamKeyframeVector, DetachPrivatisesEverySharedElement)
{
    VnParamKeyframeVector original(7, 3);
    original[0] = VnParamKeyframe(-1, QByteArray("ab"));
    original[1] = VnParamKeyframe(-1, QVariant::fromValue(polygon({{1, 1}})));
    VnParamKeyframeVector copy(original);
    // Each shared element is given its own deep copy, and the null element 2 stays null.
    copy.detach();
    for (uint i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(copy[i] != original[i]);
        EXPECT_EQ(copy[i].getValue(), original[i].getValue());
    }
    EXPECT_NE(byteData(copy[0]), byteData(original[0]));
    EXPECT_TRUE(copy[2].isNull());
}
