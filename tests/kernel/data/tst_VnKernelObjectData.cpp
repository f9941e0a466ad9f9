/*
 * Exercises VnKernelObjectData and the VnKernelObjectEditor helpers with gtest. The tests cover
 * building an object from a defaults vector and a kind list, reading values at a frame for each
 * keyframe kind and value type, and storing single key frames. They also check that vectors and
 * lists applied to the object swap values with it, so a second application undoes the first, plus
 * merging keyframed frames and copying records across threads. Objects come from makeObject, and
 * lists are compared as frame/value pairs through contents and pairs from the KeyframeTest
 * helpers. Each test builds its own object, so no state passes between tests.
 */
#include "KeyframeTestUtil.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectEditor.h"

#include <QColor>
#include <QPolygon>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

using namespace KeyframeTest;

namespace {

// Short aliases for the three keyframe kinds, so each row of the case tables fits on one line.
constexpr auto Linear = ParamDescr::KeyframeLinear;
constexpr auto Hold = ParamDescr::KeyframeHold;
constexpr auto Constant = ParamDescr::KeyframeConstant;

// Wraps a point list as a QVariant polygon, so polygons can sit in Frames literals and be compared
// like any other value.
QVariant poly(std::initializer_list<QPoint> aPoints)
{
    return QVariant::fromValue(polygon(aPoints));
}

} // namespace

// The constructor turns each defaults element into the single entry of that parameter's animation
// list, on frame -1. Element 0 was built on frame 7 with value 5, yet comes back as {-1, 5}. A new
// object starts not animated but visible.
TEST(KernelObjectData, ConstructionGivesEveryParameterAPrivateDefault)
{
    VnParamKeyframeVector defaults(theObjectType, 3);
    defaults[0] = VnParamKeyframe(7, 5);
    defaults[1] = VnParamKeyframe(-1, QString("a"));
    const VnKernelObjectData object(defaults, {Linear, Hold, Constant}, 42);

    EXPECT_EQ(object.getType(), theObjectType);
    EXPECT_EQ(object.getSize(), 3);
    EXPECT_EQ(object.getUserId(), 42);
    EXPECT_FALSE(object.isAnimated());
    EXPECT_TRUE(object.isAnimationVisible());

    // The caller's frame 7 is dropped: a default always lands on frame -1.
    EXPECT_EQ(contents(object.getAnimationKeyframes(0)), pairs({{-1, 5}}));
    EXPECT_EQ(contents(object.getAnimationKeyframes(1)), pairs({{-1, QString("a")}}));
    // A null element becomes a default without a value.
    EXPECT_EQ(contents(object.getAnimationKeyframes(2)), pairs({{-1, QVariant()}}));
    // The object keeps its own records; the caller's vector may be changed freely.
    EXPECT_TRUE(object.getAnimationKeyframes(1).first() != defaults[1]);

    // The defaults vector shares the stored default key frames.
    const VnParamKeyframeVector stored = object.getDefaultKeyframes();
    EXPECT_EQ(stored.getType(), theObjectType);
    ASSERT_EQ(stored.getSize(), 3u);
    // Here == tells records apart rather than contents: the check above shows a record with equal
    // frame and value still differs. So this loop proves the defaults vector hands out the very
    // records at the head of each list.
    for (uint i = 0; i < 3; ++i)
        EXPECT_TRUE(stored[i] == object.getAnimationKeyframes(int(i)).first());
}

// A kind list of one entry for two parameters: the size still follows the defaults vector, but no
// list receives its default, so there are no frames and no values.
TEST(KernelObjectData, MismatchingKindListLeavesListsEmpty)
{
    VnParamKeyframeVector defaults(theObjectType, 2);
    const VnKernelObjectData object(defaults, {Linear}, 0);
    EXPECT_EQ(object.getSize(), 2);
    EXPECT_TRUE(object.getAnimationKeyframes(0).isEmpty());
    EXPECT_TRUE(object.getAnimationKeyframes(1).isEmpty());
    EXPECT_TRUE(object.getKeyframedFrames().isEmpty());
    // No value, also not the one a reused scratch still holds.
    EXPECT_FALSE(object.getValue(0, 5).isValid());
    // The scratch already holds 7; the result must be invalid rather than the scratch's leftover
    // content.
    QVariant scratch(7);
    EXPECT_FALSE(object.getValue(0, 5, scratch).isValid());
}

TEST(KernelObjectData, AnimationListsOutOfRangeAreEmpty)
{
    // The third argument of makeObject is the animated flag, as the later setAnimated test shows.
    const auto object = makeObject(QVector<ParamDescr::KeyframeType>{Linear, Constant, Linear},
                                   {{{-1, 1}}, {{-1, 2}, {3, 3}}, {{-1, 1}, {4, 2}}}, true);
    // Parameter 0 holds only its default and counts as empty, just like indices -1 and 3 outside
    // the three parameters. A list with any key frame beyond the default does not count as empty.
    struct Case
    {
        int param;
        bool empty;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, true}, {-1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        EXPECT_EQ(object->isAnimationEmpty(c.param), c.empty);
    }
    EXPECT_TRUE(object->getAnimationKeyframes(3).isEmpty());
    EXPECT_TRUE(object->getAnimationKeyframes(-1).isEmpty());
}

// What getKeyframe gives between, on and beyond key frames, for every kind and value type.
TEST(KernelObjectData, ValueAtAFrame)
{
    // Linear ints truncate toward zero: 0 to -10 over frames 0..3 gives -3.33 at frame 1, read as
    // -3, and -10 to 0 gives -6.67, read as -6. Points round to nearest with halves upward: 0 to 1
    // over four frames gives 0.5 at frame 2, read as 1, while 0 to -1 gives -0.5, read as 0.
    // Polygons of equal counts interpolate point by point: (4,8) to (0,-1) at frame 2 gives (2,
    // 3.5), read as (2, 4). Unequal counts, strings and bools keep the earlier value.
    struct Case
    {
        const char* name;
        ParamDescr::KeyframeType kind;
        Frames list;
        qint64 frame;
        QVariant value;
        int storedIndex; // the list element that must come back itself; -1 for a computed key frame
    };
    // For Hold the value of frame 0, red, stays until frame 10. It comes back as a computed key
    // frame, not the stored record.
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    // clang-format off
    const Case cases[] = {
        {"int midway", Linear, {{-1, 100}, {10, 0}, {20, 10}}, 15, 5, -1},
        {"int 13", Linear, {{-1, 100}, {10, 0}, {20, 10}}, 13, 3, -1},
        {"before the first key frame", Linear, {{-1, 100}, {10, 0}, {20, 10}}, 5, 0, 1},
        {"after the last key frame", Linear, {{-1, 100}, {10, 0}, {20, 10}}, 25, 10, 2},
        {"on a key frame", Linear, {{-1, 100}, {10, 0}, {20, 10}}, 10, 0, 1},
        {"the default frame", Linear, {{-1, 100}, {10, 0}, {20, 10}}, -1, 100, 0},
        {"before the default frame", Linear, {{-1, 100}, {10, 0}, {20, 10}}, -7, 100, 0},
        {"only a default", Linear, {{-1, 100}}, 50, 100, 0},
        {"int falling, frame 1", Linear, {{-1, 0}, {0, 0}, {3, -10}}, 1, -3, -1},
        {"int falling, frame 2", Linear, {{-1, 0}, {0, 0}, {3, -10}}, 2, -6, -1},
        {"int rising, frame 2", Linear, {{-1, 0}, {0, 0}, {3, 10}}, 2, 6, -1},
        {"int below zero rising", Linear, {{-1, 0}, {0, -10}, {3, 0}}, 1, -6, -1},
        {"unsigned", Linear, {{-1, 0u}, {0, 10u}, {4, 20u}}, 1, 12u, -1},
        {"double", Linear, {{-1, 0.0}, {0, 1.0}, {4, 2.0}}, 1, 1.25, -1},
        {"point half goes up", Linear, {{-1, QPoint()}, {0, QPoint(0, 0)}, {4, QPoint(1, 1)}}, 2, QPoint(1, 1), -1},
        {"point quarter", Linear, {{-1, QPoint()}, {0, QPoint(0, 0)}, {4, QPoint(1, 1)}}, 1, QPoint(0, 0), -1},
        {"point three quarters", Linear, {{-1, QPoint()}, {0, QPoint(0, 0)}, {4, QPoint(1, 1)}}, 3, QPoint(1, 1), -1},
        {"point negative half goes up", Linear, {{-1, QPoint()}, {0, QPoint(0, 0)}, {4, QPoint(-1, -1)}}, 2, QPoint(0, 0), -1},
        {"point negative three quarters", Linear, {{-1, QPoint()}, {0, QPoint(0, 0)}, {4, QPoint(-1, -1)}}, 3, QPoint(-1, -1), -1},
        {"point crossing", Linear, {{-1, QPoint()}, {0, QPoint(10, -10)}, {4, QPoint(-10, 10)}}, 1, QPoint(5, -5), -1},
        {"polygon of equal counts", Linear,
         {{-1, poly({})}, {0, poly({{0, 0}, {4, 8}})}, {4, poly({{4, 0}, {0, -1}})}}, 2, poly({{2, 0}, {2, 4}}), -1},
        {"polygon of equal counts, quarter", Linear,
         {{-1, poly({})}, {0, poly({{0, 0}, {4, 8}})}, {4, poly({{4, 0}, {0, -1}})}}, 1, poly({{1, 0}, {3, 6}}), -1},
        {"polygons of 3 and 4 points", Linear,
         {{-1, poly({})}, {0, poly({{0, 0}, {4, 0}, {4, 4}})}, {4, poly({{8, 8}, {9, 8}, {9, 9}, {8, 9}})}}, 2,
         poly({{0, 0}, {4, 0}, {4, 4}}), -1},
        {"string keeps the earlier value", Linear, {{-1, QString()}, {0, QString("a")}, {4, QString("b")}}, 3, QString("a"), -1},
        {"bool keeps the earlier value", Linear, {{-1, false}, {0, true}, {4, false}}, 3, true, -1},
        {"hold colour", Hold, {{-1, blue}, {0, red}, {10, blue}}, 5, red, -1},
        {"hold int", Hold, {{-1, 0}, {0, 0}, {10, 10}}, 9, 0, -1},
        {"constant", Constant, {{-1, 5}, {10, 7}, {20, 9}}, 10, 5, 0},
        {"constant beyond", Constant, {{-1, 5}, {10, 7}, {20, 9}}, 15, 5, 0},
        {"undeclared kind", ParamDescr::KeyframeType(3), {{-1, 0}, {0, 0}, {10, 10}}, 5, QVariant(), -1},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Outside the key frame range, on a key frame, on or below frame -1, or for Constant, the
        // stored record itself comes back. A Constant parameter returns its default even on frame
        // 10.
        SCOPED_TRACE(c.name);
        const auto object = makeObject(c.kind, c.list);
        const VnParamKeyframe result = object->getKeyframe(0, c.frame);
        // Every case yields a record, even the undeclared kind, whose record carries no value.
        ASSERT_FALSE(result.isNull());
        EXPECT_EQ(result.getValue(), c.value);
        // The type is checked separately because QVariant equality can match across numeric types.
        // For example, 12u must stay unsigned after interpolation.
        EXPECT_EQ(result.getValue().typeId(), c.value.typeId());
        // The value alone, as tools read it at every frame, is the same.
        EXPECT_EQ(object->getValue(0, c.frame), c.value);
        EXPECT_EQ(object->getValue(0, c.frame).typeId(), c.value.typeId());
        // Read in place, through a scratch that still holds another object's point.
        QVariant scratch(QPoint(9, 9));
        // The reference is checked, not the scratch. The leftover QPoint(9, 9) must neither show
        // through nor set the type, e.g. for the undeclared kind the result must stay invalid.
        const QVariant& inPlace = object->getValue(0, c.frame, scratch);
        EXPECT_EQ(inPlace, c.value);
        EXPECT_EQ(inPlace.typeId(), c.value.typeId());
        if (c.storedIndex < 0) {
            // Computed key frames carry frame -2, which no stored record has.
            EXPECT_EQ(result.getFrame(), -2);
        } else {
            const VnParamKeyframe& stored = object->getAnimationKeyframes(0)[c.storedIndex];
            // Identity check: the stored list element itself must come back.
            EXPECT_TRUE(result == stored);
            EXPECT_EQ(result.getFrame(), stored.getFrame());
        }
    }
}

// getKeyframesAt chooses between the defaults and per-frame values by the animated flag, not by
// whether key frames exist.
TEST(KernelObjectData, ValuesAtAFrameFollowTheAnimatedFlag)
{
    const auto object = makeObject(QVector<ParamDescr::KeyframeType>{Linear, Constant},
                                   {{{-1, 100}, {10, 0}, {20, 10}}, {{-1, QString("a")}}}, false);
    const VnParamKeyframeVector defaults = object->getDefaultKeyframes();

    // Not animated: the defaults, although key frames exist.
    VnParamKeyframeVector values = object->getKeyframesAt(15);
    // Not animated: the default records themselves come back, even though parameter 0 has key
    // frames on 10 and 20.
    EXPECT_TRUE(values[0] == defaults[0]);
    EXPECT_TRUE(values[1] == defaults[1]);

    VnKernelObjectEditor::setAnimated(object.get(), true);
    values = object->getKeyframesAt(15);
    EXPECT_EQ(values.getType(), theObjectType);
    // Animated: frame 15 lies midway between {10, 0} and {20, 10}, so the computed key frame on -2
    // holds 0 + 10 * 5 / 10 = 5. The Constant parameter still gives its default record.
    EXPECT_EQ(values[0].getFrame(), -2);
    EXPECT_EQ(values[0].getValue(), QVariant(5));
    EXPECT_TRUE(values[1] == defaults[1]);
    // Frame -1 gives the default record even while animated.
    values = object->getKeyframesAt(-1);
    EXPECT_TRUE(values[0] == defaults[0]);

    // Switching off keeps the key frames for the next switch on.
    VnKernelObjectEditor::setAnimated(object.get(), false);
    EXPECT_EQ(object->getAnimationKeyframes(0).size(), 3);
    VnKernelObjectEditor::setAnimated(object.get(), true);
    EXPECT_EQ(object->getKeyframesAt(15)[0].getValue(), QVariant(5));

    // Visibility is a separate flag, set through the editor as well.
    VnKernelObjectEditor::setAnimationVisible(object.get(), false);
    EXPECT_FALSE(object->isAnimationVisible());
}

// Every way of storing one key frame, and that its undo record, stored again, restores the list.
TEST(KernelObjectData, SetKeyframeLeavesItsUndoRecord)
{
    // Nothing means a null record and an untouched list. Replaced means the record is the element
    // the store overwrote or removed. Marker means the record is a value-less key frame on the new
    // frame; storing it again removes what was inserted.
    enum Result
    {
        Nothing,
        Replaced,
        Marker
    };
    // One row per way of storing: the list before, the key frame given (or a null record), the
    // expected record kind, and the list after.
    struct Case
    {
        const char* name;
        bool animated;
        ParamDescr::KeyframeType kind;
        Frames before;
        bool keyNull;
        qint64 frame;
        QVariant value;
        Result result;
        int replacedIndex; // for Replaced: the element of "before" that comes back
        Frames after;
        bool undoRestores;
    };
    // clang-format off
    const Case cases[] = {
        // name                               animated kind    before                        null  frame value result  replaced after                                  undo
        {"null key frame",                    true,  Linear,   {{-1, 5}, {10, 1}},           true,  0,  {},  Nothing,  0, {{-1, 5}, {10, 1}},                    true},
        {"static, same value",                false, Linear,   {{-1, 5}},                    false, 30, 5,   Nothing,  0, {{-1, 5}},                             true},
        {"static, no value",                  false, Linear,   {{-1, 5}},                    false, 30, {},  Nothing,  0, {{-1, 5}},                             true},
        {"static, new value ignores the frame", false, Linear, {{-1, 5}, {10, 1}},           false, 30, 9,   Replaced, 0, {{-1, 9}, {10, 1}},                    true},
        {"constant while animated",           true,  Constant, {{-1, 5}},                    false, 30, 9,   Replaced, 0, {{-1, 9}},                             true},
        {"same frame, same value",            true,  Linear,   {{-1, 5}, {10, 1}},           false, 10, 1,   Nothing,  0, {{-1, 5}, {10, 1}},                    true},
        {"same frame, both without value",    true,  Linear,   {{-1, 5}, {10, {}}},          false, 10, {},  Nothing,  0, {{-1, 5}, {10, {}}},                   true},
        {"same frame, removal",               true,  Linear,   {{-1, 5}, {10, 1}, {20, 2}},  false, 10, {},  Replaced, 1, {{-1, 5}, {20, 2}},                    true},
        {"removal of the default",            true,  Linear,   {{-1, 5}, {10, 1}},           false, -1, {},  Nothing,  0, {{-1, 5}, {10, 1}},                    true},
        {"same frame, new value",             true,  Linear,   {{-1, 5}, {10, 1}, {20, 2}},  false, 20, 7,   Replaced, 2, {{-1, 5}, {10, 1}, {20, 7}},           true},
        {"new default while animated",        true,  Linear,   {{-1, 5}, {10, 1}},           false, -1, 6,   Replaced, 0, {{-1, 6}, {10, 1}},                    true},
        {"inserted between",                  true,  Linear,   {{-1, 5}, {10, 1}, {20, 2}},  false, 15, 8,   Marker,   0, {{-1, 5}, {10, 1}, {15, 8}, {20, 2}},  true},
        {"inserted before the first",         true,  Linear,   {{-1, 5}, {10, 1}},           false, 0,  8,   Marker,   0, {{-1, 5}, {0, 8}, {10, 1}},            true},
        {"no value between",                  true,  Linear,   {{-1, 5}, {10, 1}, {20, 2}},  false, 15, {},  Nothing,  0, {{-1, 5}, {10, 1}, {20, 2}},           true},
        {"first key frame, default's value",  true,  Linear,   {{-1, 5}},                    false, 30, 5,   Marker,   0, {{-1, 5}, {30, 5}},                    true},
        {"appended",                          true,  Linear,   {{-1, 5}, {10, 1}},           false, 30, 9,   Marker,   0, {{-1, 5}, {10, 1}, {30, 9}},           true},
        {"appended, same as the last",        true,  Linear,   {{-1, 5}, {10, 1}},           false, 30, 1,   Nothing,  0, {{-1, 5}, {10, 1}},                    true},
        // A key frame without a value behind the last is kept: nothing can tell it from a gap.
        {"appended without value",            true,  Linear,   {{-1, 5}, {10, 1}},           false, 30, {},  Marker,   0, {{-1, 5}, {10, 1}, {30, {}}},          false},
        {"computed frame is refused",         true,  Linear,   {{-1, 5}, {10, 1}},           false, -2, 9,   Nothing,  0, {{-1, 5}, {10, 1}},                    true},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Without animation, or for Constant, a value goes to the default whatever its frame:
        // frame 30 with 9 turns {-1, 5} into {-1, 9}. A value-less key frame on an occupied frame
        // removes it, but never the default. Frame -2 is refused. A value equal to the last key
        // frame's is not appended, though a first key frame equal to the default is.
        SCOPED_TRACE(c.name);
        const auto object = makeObject(c.kind, c.before, c.animated);
        const QList<VnParamKeyframe> before = object->getAnimationKeyframes(0);
        // A null record tests the first case; every other row pairs its frame with its value.
        const VnParamKeyframe key = c.keyNull ? VnParamKeyframe() : VnParamKeyframe(c.frame, c.value);

        // setKeyframe returns the undo record of this one store.
        const VnParamKeyframe record = VnKernelObjectEditor::setKeyframe(object.get(), 0, key);
        EXPECT_EQ(contents(object->getAnimationKeyframes(0)), pairs(c.after));
        switch (c.result) {
        case Nothing:
            EXPECT_TRUE(record.isNull());
            EXPECT_TRUE(object->getAnimationKeyframes(0) == before);
            break;
        case Replaced:
            // Identity: the record handed back is the very element taken out of the list.
            EXPECT_TRUE(record == before[c.replacedIndex]);
            break;
        case Marker:
            ASSERT_FALSE(record.isNull());
            // The marker names the inserted frame and carries no value, so storing it later clears
            // that frame.
            EXPECT_EQ(record.getFrame(), c.frame);
            EXPECT_FALSE(record.getValue().isValid());
            break;
        }
        // A stored key frame is the caller's record, except a new default, which gets frame -1.
        if (c.result == Marker && c.value.isValid()) {
            // contains compares with ==, so this proves the inserted element is the key record
            // itself.
            EXPECT_TRUE(object->getAnimationKeyframes(0).contains(key));
        }

        // Storing the record again undoes the store. A replaced record goes back into its place,
        // and a marker removes the inserted frame, so the contents must equal the list before.
        if (c.undoRestores && !record.isNull()) {
            VnKernelObjectEditor::setKeyframe(object.get(), 0, record);
            EXPECT_EQ(contents(object->getAnimationKeyframes(0)), pairs(c.before));
        }
    }
}

// update applies a vector of key frames, one per parameter, and leaves in the vector what each
// element displaced. The same vector then serves as undo and redo.
TEST(KernelObjectData, UpdateAppliesAVectorAndKeepsTheUndoRecord)
{
    const auto object = makeObject(QVector<ParamDescr::KeyframeType>{Linear, Linear, Constant},
                                   {{{-1, 1}, {10, 1}}, {{-1, 2}}, {{-1, QString("a")}}}, true);
    const QList<VnParamKeyframe> before0 = object->getAnimationKeyframes(0);
    const QList<VnParamKeyframe> before1 = object->getAnimationKeyframes(1);

    // Another type: refused, nothing touched.
    VnParamKeyframeVector alien(theObjectType + 1, 3);
    alien[0] = VnParamKeyframe(10, 99);
    const VnParamKeyframe alienKey = alien[0];
    EXPECT_FALSE(object->update(alien));
    EXPECT_TRUE(alien[0] == alienKey);
    EXPECT_TRUE(object->getAnimationKeyframes(0) == before0);

    // Nothing to apply: accepted, nothing changes.
    VnParamKeyframeVector empty(theObjectType, 3);
    EXPECT_TRUE(object->update(empty));
    EXPECT_TRUE(object->getAnimationKeyframes(0) == before0);
    EXPECT_TRUE(object->getAnimationKeyframes(1) == before1);

    // Change frame 10 of parameter 0, add a key frame at 20 to parameter 1, leave 2 alone (same value).
    VnParamKeyframeVector values(theObjectType, 3);
    values[0] = VnParamKeyframe(0, 7);
    values[1] = VnParamKeyframe(0, 8);
    values[2] = VnParamKeyframe(0, QString("a"));
    values.setFrameNumber(10);
    values[1].setFrame(20);
    ASSERT_TRUE(object->update(values));
    EXPECT_EQ(contents(object->getAnimationKeyframes(0)), pairs({{-1, 1}, {10, 7}}));
    EXPECT_EQ(contents(object->getAnimationKeyframes(1)), pairs({{-1, 2}, {20, 8}}));
    EXPECT_EQ(contents(object->getAnimationKeyframes(2)), pairs({{-1, QString("a")}}));
    // After the update the vector holds undo records. Element 0 is the overwritten {10, 1} record
    // itself, element 1 a value-less marker on 20, and element 2 null, since nothing changed
    // there.
    EXPECT_TRUE(values[0] == before0[1]);
    EXPECT_EQ(values[1].getFrame(), 20);
    EXPECT_FALSE(values[1].getValue().isValid());
    EXPECT_TRUE(values[2].isNull());

    // Applying the record is the undo; applying what that leaves is the redo.
    ASSERT_TRUE(object->update(values));
    EXPECT_EQ(contents(object->getAnimationKeyframes(0)), pairs({{-1, 1}, {10, 1}}));
    EXPECT_EQ(contents(object->getAnimationKeyframes(1)), pairs({{-1, 2}}));
    ASSERT_TRUE(object->update(values));
    EXPECT_EQ(contents(object->getAnimationKeyframes(0)), pairs({{-1, 1}, {10, 7}}));
    EXPECT_EQ(contents(object->getAnimationKeyframes(1)), pairs({{-1, 2}, {20, 8}}));
}

// The object is not animated and has one parameter, so element 0 replaces the default (1 becomes
// 3). Element 1 lies beyond the parameter count: it is not applied and keeps its record, yet
// update still returns true.
TEST(KernelObjectData, UpdateIgnoresElementsBeyondTheParameterCount)
{
    const auto object = makeObject(Linear, {{-1, 1}}, false);
    VnParamKeyframeVector values(theObjectType, 2);
    values[0] = VnParamKeyframe(-1, 3);
    values[1] = VnParamKeyframe(-1, 4);
    const VnParamKeyframe extra = values[1];
    EXPECT_TRUE(object->update(values));
    EXPECT_EQ(contents(object->getAnimationKeyframes(0)), pairs({{-1, 3}}));
    EXPECT_TRUE(values[1] == extra);
}

// setAnimation exchanges whole lists: the object takes the caller's list and the caller's variable
// receives the previous one, so a second call restores both.
TEST(KernelObjectData, SetAnimationTwiceRestores)
{
    const auto object = makeObject(QVector<ParamDescr::KeyframeType>{Linear}, {{{-1, 1}, {10, 2}}}, true);
    const QList<VnParamKeyframe> original = object->getAnimationKeyframes(0);
    QList<VnParamKeyframe> list = keyframes({{-1, 1}, {5, 3}, {6, 4}});
    const QList<VnParamKeyframe> given = list;

    VnKernelObjectEditor::setAnimation(object.get(), 0, list);
    EXPECT_TRUE(object->getAnimationKeyframes(0) == given);
    EXPECT_TRUE(list == original);
    VnKernelObjectEditor::setAnimation(object.get(), 0, list);
    EXPECT_TRUE(object->getAnimationKeyframes(0) == original);
    EXPECT_TRUE(list == given);

    // Out of range: nothing is exchanged.
    VnKernelObjectEditor::setAnimation(object.get(), 1, list);
    EXPECT_TRUE(list == given);
}

// updateAnimation merges a list into the stored one. Each key frame overwrites the one on its
// frame or is inserted in frame order, and the list receives what was displaced.
TEST(KernelObjectData, UpdateAnimationTwiceRestores)
{
    struct Case
    {
        const char* name;
        Frames before;
        Frames merge;
        Frames after;
    };
    const Case cases[] = {
        {"insert between", {{-1, 0}, {10, 1}, {30, 3}}, {{20, 2}}, {{-1, 0}, {10, 1}, {20, 2}, {30, 3}}},
        {"append behind", {{-1, 0}, {10, 1}}, {{20, 2}, {30, 3}}, {{-1, 0}, {10, 1}, {20, 2}, {30, 3}}},
        {"exchange a value", {{-1, 0}, {10, 1}, {20, 2}}, {{10, 7}}, {{-1, 0}, {10, 7}, {20, 2}}},
        {"exchange the default", {{-1, 0}, {10, 1}}, {{-1, 9}}, {{-1, 9}, {10, 1}}},
        {"mixed",
         {{-1, 0}, {10, 1}, {20, 2}},
         {{5, 5}, {10, 7}, {15, 6}, {40, 4}},
         {{-1, 0}, {5, 5}, {10, 7}, {15, 6}, {20, 2}, {40, 4}}},
        {"equal value on an occupied frame", {{-1, 0}, {10, 1}}, {{10, 1}}, {{-1, 0}, {10, 1}, {10, 1}}},
        {"into an empty list", {}, {{-1, 0}, {5, 1}}, {{-1, 0}, {5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto object = makeObject(Linear, c.before);
        const QList<VnParamKeyframe> original = object->getAnimationKeyframes(0);
        QList<VnParamKeyframe> list = keyframes(c.merge);

        // In range, the merge reports success.
        EXPECT_TRUE(VnKernelObjectEditor::updateAnimation(object.get(), 0, list));
        EXPECT_EQ(contents(object->getAnimationKeyframes(0)), pairs(c.after));
        EXPECT_TRUE(VnKernelObjectEditor::updateAnimation(object.get(), 0, list));
        EXPECT_EQ(contents(object->getAnimationKeyframes(0)), pairs(c.before));
        // Key frames the merge did not touch are still the same records.
        for (const VnParamKeyframe& keyframe : original) {
            const bool exchanged = std::any_of(list.begin(), list.end(), [&](const VnParamKeyframe& k) {
                return k.getFrame() == keyframe.getFrame();
            });
            if (!exchanged) {
                EXPECT_TRUE(object->getAnimationKeyframes(0).contains(keyframe));
            }
        }
        // The list carries the values it exchanged, so a third application redoes.
        EXPECT_TRUE(VnKernelObjectEditor::updateAnimation(object.get(), 0, list));
        EXPECT_EQ(contents(object->getAnimationKeyframes(0)), pairs(c.after));
    }

    // The object has one parameter, so index 1 is refused with false.
    const auto object = makeObject(Linear, {{-1, 0}});
    QList<VnParamKeyframe> list = keyframes({{5, 1}});
    EXPECT_FALSE(VnKernelObjectEditor::updateAnimation(object.get(), 1, list));
}

// getKeyframedFrames gives the sorted union of non-default frames over all parameters, each frame
// once and frame -1 never.
TEST(KernelObjectData, KeyframedFramesMergeAllParameters)
{
    struct Case
    {
        const char* name;
        Frames first;
        Frames second;
        QList<qint64> frames;
    };
    const Case cases[] = {
        {"merged once each", {{-1, 0}, {5, 1}, {10, 2}}, {{-1, 0}, {7, 1}, {10, 2}}, {5, 7, 10}},
        {"defaults only", {{-1, 0}}, {{-1, 0}}, {}},
        {"one parameter", {{-1, 0}}, {{-1, 0}, {0, 1}, {3, 2}}, {0, 3}},
        {"beyond 2^28", {{-1, 0}, {268435455, 1}}, {{-1, 0}, {5, 1}, {300000000, 2}}, {5, 268435455, 300000000}},
    };
    // Frame 10 appears in both parameters of the first case but once in the result. The last case
    // keeps frames on both sides of 2^28 exact and ordered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto object = makeObject(QVector<ParamDescr::KeyframeType>{Linear, Hold}, {c.first, c.second}, true);
        EXPECT_EQ(object->getKeyframedFrames(), c.frames);
    }
}

// A worker copies and detaches what it was handed while the GUI thread replaces the object's
// values: the records they share must stand both at once (run under ThreadSanitizer).
TEST(KernelObjectData, WorkersCopyWhileTheGuiThreadUpdates)
{
    // The GUI loop writes rounds 1 to 399 and the worker runs until it reads round 399.
    constexpr int rounds = 400;
    const auto object = makeObject(QVector<ParamDescr::KeyframeType>{Linear, Linear, Hold},
                                   {{{-1, poly({{0, 0}})}}, {{-1, QByteArray(1, 0)}}, {{-1, 0}}}, false);

    std::mutex handOff; // stands in for the kernel data store's lock
    // The only vector both threads touch, always read or replaced under handOff.
    VnParamKeyframeVector published = object->getDefaultKeyframes();
    std::atomic<int> mismatches{0};
    std::atomic<int> seen{0};

    // The worker starts from the round-0 defaults, whose polygon x, byte and int are all 0. So
    // every vector it reads must agree on one round.
    std::thread worker([&] {
        int last = -1;
        while (last < rounds - 1) {
            VnParamKeyframeVector values(theObjectType, 3);
            {
                std::lock_guard<std::mutex> lock(handOff);
                // Only this assignment is locked. The copy and detach below run while the GUI
                // thread may be releasing the same records.
                values = published;
            }
            VnParamKeyframeVector copy(values);
            copy.detach();
            VnParamKeyframe single = values[0];
            single.detach();
            // All three parameters carry the round: polygon x, byte as round % 256, and int. Any
            // disagreement counts as a mismatch, as does a detached single record whose value
            // differs from its source.
            const int round = copy[2].getValue().toInt();
            const QPolygon points = copy[0].getValue().value<QPolygon>();
            const QByteArray bytes = copy[1].getValue().toByteArray();
            if (points.size() != 1 || points[0].x() != round || bytes.size() != 1 ||
                int(uchar(bytes[0])) != round % 256 || single.getValue() != values[0].getValue())
                ++mismatches;
            last = round;
            ++seen;
        }
    });

    // Not animated, so each update rewrites the three defaults on frame -1.
    for (int round = 1; round < rounds; ++round) {
        VnParamKeyframeVector values(theObjectType, 3);
        values[0] = VnParamKeyframe(-1, poly({{round, round}}));
        values[1] = VnParamKeyframe(-1, QByteArray(1, char(round % 256)));
        values[2] = VnParamKeyframe(-1, round);
        EXPECT_TRUE(object->update(values));
        // values now holds the previous records, which die at the end of this round while the
        // worker may still hold them.
        std::lock_guard<std::mutex> lock(handOff);
        // Publishes the new defaults only after update has finished.
        published = object->getDefaultKeyframes();
    }
    worker.join();

    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GT(seen.load(), 0);
    // The last round written is rounds - 1, i.e. 399.
    EXPECT_EQ(object->getDefaultKeyframes()[2].getValue(), QVariant(rounds - 1));
}
