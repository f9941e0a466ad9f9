/*
 * Checks the parameter descriptor of a kernel object type: how named, indexed parameters are
 * declared, looked up without regard to case, and used to build, fill and read keyframe vectors.
 * Each test builds a descriptor directly or through makeDescr, which declares three parameters at
 * indices 0 to 2 with names in mixed case and different keyframe kinds. Most tests are table
 * driven: a local Case array lists inputs and expected results, and SCOPED_TRACE names the failing
 * row. Vectors come from createKeyframeVector, so their type and size match the descriptor, which
 * setValue, setKeyframe and getValue are expected to check.
 */
#include "KeyframeTestUtil.h"
#include "VnKernelObjectDataDescr.h"

#include <QColor>

#include <gtest/gtest.h>

#include <memory>

using namespace KeyframeTest;

namespace {

// vis, col and pos of a view object, declared with names in mixed case.
VnKernelObjectDataDescr makeDescr(int aCount = 3)
{
    // With the default count of 3 the three declarations below fill every index, so the descriptor
    // is complete, which setValue requires; a larger aCount would leave indices undeclared.
    VnKernelObjectDataDescr descr(theObjectType, aCount);
    // The names are given in mixed case on purpose: the tests expect them stored and handed out in
    // lower case.
    descr.addParamDescr(0, "Vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
    descr.addParamDescr(1, "COL", QMetaType::QColor, ParamDescr::KeyframeHold);
    descr.addParamDescr(2, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    return descr;
}

} // namespace

TEST(ParamDescr, DefaultsAndEquality)
{
    // A default descriptor is a linear double at index 0.
    const ParamDescr descr;
    EXPECT_EQ(descr.theType, QMetaType::Double);
    EXPECT_EQ(descr.theKeyframeType, ParamDescr::KeyframeLinear);
    EXPECT_EQ(descr.theIndex, 0u);
    EXPECT_EQ(ParamDescr(QMetaType::Int, ParamDescr::KeyframeHold, 3),
              ParamDescr(QMetaType::Int, ParamDescr::KeyframeHold, 3));
    // Equality also compares the index, so two descriptors that differ only in index 3 against 4
    // are unequal.
    EXPECT_FALSE(ParamDescr(QMetaType::Int, ParamDescr::KeyframeHold, 3) ==
                 ParamDescr(QMetaType::Int, ParamDescr::KeyframeHold, 4));
}

TEST(KernelObjectDataDescr, DeclaringRefusesATakenIndexOrName)
{
    VnKernelObjectDataDescr descr(theObjectType, 3);
    EXPECT_EQ(descr.getType(), theObjectType);
    EXPECT_EQ(descr.getParamCount(), 3);
    // Index 0 and the name "vis" are now taken, so the rows below can collide with either one.
    ASSERT_TRUE(descr.addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant));

    struct Case
    {
        const char* name;
        uint index;
        const char* paramName;
        bool accepted;
    } cases[] = {
        {"index taken", 0, "col", false},
        {"name taken in capitals", 1, "VIS", false},
        {"free index and name", 1, "Col", true},
        // The count is the caller's promise, not checked here.
        {"index beyond the count", 7, "extra", true},
    };
    // All rows run against one descriptor in order, so an accepted row is still there for the rows
    // after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(descr.addParamDescr(c.index, c.paramName, QMetaType::Int, ParamDescr::KeyframeHold), c.accepted);
    }
    // The keys come back in alphabetical order and in lower case: "Col" is listed as "col", and
    // the refused rows added nothing.
    EXPECT_EQ(descr.getParams().keys(), QStringList({"col", "extra", "vis"}));
    ParamDescr vis;
    ASSERT_TRUE(descr.getParamDescr("vis", vis));
    // The refused "VIS" row did not overwrite the first declaration of index 0.
    EXPECT_EQ(vis, ParamDescr(QMetaType::Bool, ParamDescr::KeyframeConstant, 0));
}

TEST(KernelObjectDataDescr, NamesAreHandedOutInLowerCase)
{
    const VnKernelObjectDataDescr descr = makeDescr();
    struct Case
    {
        int index;
        const char* name;
    } cases[] = {{0, "vis"}, {1, "col"}, {2, "pos"}, {3, ""}, {5, ""}, {-1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(descr.getParamName(c.index), QString(c.name));
    }
}

TEST(KernelObjectDataDescr, LookupIgnoresCase)
{
    const VnKernelObjectDataDescr descr = makeDescr();
    ParamDescr found;
    ASSERT_TRUE(descr.getParamDescr("Col", found));
    EXPECT_EQ(found, ParamDescr(QMetaType::QColor, ParamDescr::KeyframeHold, 1));

    // The out parameter is preset to values no parameter here has, so any write by a failed lookup
    // would show.
    ParamDescr untouched(QMetaType::QString, ParamDescr::KeyframeHold, 9);
    EXPECT_FALSE(descr.getParamDescr("colour", untouched));
    EXPECT_EQ(untouched, ParamDescr(QMetaType::QString, ParamDescr::KeyframeHold, 9));
}

TEST(KernelObjectDataDescr, KindsDefaultToConstant)
{
    // Only index 1 of the three is declared.
    VnKernelObjectDataDescr descr(theObjectType, 3);
    descr.addParamDescr(1, "width", QMetaType::Int, ParamDescr::KeyframeLinear);
    // The undeclared indices 0 and 2 report the constant kind.
    EXPECT_EQ(descr.getKeyframeTypes(),
              QVector<ParamDescr::KeyframeType>(
                  {ParamDescr::KeyframeConstant, ParamDescr::KeyframeLinear, ParamDescr::KeyframeConstant}));
    EXPECT_EQ(makeDescr().getKeyframeTypes(),
              QVector<ParamDescr::KeyframeType>(
                  {ParamDescr::KeyframeConstant, ParamDescr::KeyframeHold, ParamDescr::KeyframeLinear}));
}

TEST(KernelObjectDataDescr, KeyframeVectorHasTheTypesShape)
{
    const VnParamKeyframeVector values = makeDescr(3).createKeyframeVector();
    EXPECT_EQ(values.getType(), theObjectType);
    // An assertion, so the loop below never indexes past a shorter vector.
    ASSERT_EQ(values.getSize(), 3u);
    for (uint i = 0; i < 3; ++i)
        EXPECT_TRUE(values[i].isNull());
}

TEST(KernelObjectDataDescr, SetValueChecksCompletenessNameAndType)
{
    const VnKernelObjectDataDescr complete = makeDescr();
    VnKernelObjectDataDescr incomplete(theObjectType, 3);
    incomplete.addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
    incomplete.addParamDescr(2, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    VnKernelObjectDataDescr withScale(theObjectType, 1);
    withScale.addParamDescr(0, "scale", QMetaType::Double, ParamDescr::KeyframeLinear);

    struct Case
    {
        const char* name;
        const VnKernelObjectDataDescr* descr;
        const char* param;
        QVariant value;
        bool accepted;
    };
    // The type must match exactly with no conversion: for the double parameter an int 2 and a
    // float 2.0f are both refused, and only 2.0 is accepted.
    const Case cases[] = {
        {"point into a complete descriptor", &complete, "pos", QPoint(1, 2), true},
        {"any case of the name", &complete, "POS", QPoint(1, 2), true},
        {"not complete", &incomplete, "pos", QPoint(1, 2), false},
        {"unknown name", &complete, "size", QPoint(1, 2), false},
        {"int for a double", &withScale, "scale", 2, false},
        {"double for a double", &withScale, "scale", 2.0, true},
        {"float for a double", &withScale, "scale", 2.0f, false},
        {"no value", &complete, "pos", QVariant(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh vector per row, so no row sees what an earlier row wrote.
        VnParamKeyframeVector values = c.descr->createKeyframeVector();
        EXPECT_EQ(c.descr->setValue(values, c.param, c.value), c.accepted);
        ParamDescr param;
        // The lookup ignores case, so "POS" finds index 2 just as setValue did.
        const bool known = c.descr->getParamDescr(c.param, param);
        if (c.accepted) {
            ASSERT_TRUE(known);
            // setValue writes a key frame at frame -1.
            EXPECT_EQ(values[param.theIndex].getFrame(), -1);
            EXPECT_EQ(values[param.theIndex].getValue(), c.value);
            EXPECT_EQ(c.descr->getValue(values, c.param), c.value);
        }
        // Every other element must stay null, and for a refused row all of them must.
        for (uint i = 0; i < values.getSize(); ++i) {
            if (!c.accepted || !known || i != param.theIndex) {
                EXPECT_TRUE(values[i].isNull());
            }
        }
    }
}

TEST(KernelObjectDataDescr, SetKeyframeKeepsTheFrame)
{
    const VnKernelObjectDataDescr descr = makeDescr();
    VnParamKeyframeVector values = descr.createKeyframeVector();
    // Unlike setValue, setKeyframe stores the frame it is given.
    ASSERT_TRUE(descr.setKeyframe(values, "col", 25, QColor(Qt::red)));
    EXPECT_EQ(values[1].getFrame(), 25);
    EXPECT_EQ(values[1].getValue(), QVariant(QColor(Qt::red)));
    // A QString for a QColor parameter is refused, and the element keeps its frame 25.
    EXPECT_FALSE(descr.setKeyframe(values, "col", 26, QString("red")));
    EXPECT_EQ(values[1].getFrame(), 25);

    // A vector shorter than the descriptor's is refused rather than written past its end.
    VnParamKeyframeVector shorter(theObjectType, 2);
    EXPECT_FALSE(descr.setKeyframe(shorter, "pos", 1, QPoint(1, 1)));
}

TEST(KernelObjectDataDescr, GetValueGivesNothingForForeignVectors)
{
    const VnKernelObjectDataDescr descr = makeDescr();
    VnParamKeyframeVector values = descr.createKeyframeVector();
    ASSERT_TRUE(descr.setValue(values, "vis", true));

    // A type one above and a size one above the descriptor's give vectors whose element 0 holds a
    // valid value but whose shape is foreign.
    VnParamKeyframeVector otherType(theObjectType + 1, 3);
    otherType[0] = values[0];
    VnParamKeyframeVector otherSize(theObjectType, 4);
    otherSize[0] = values[0];

    struct Case
    {
        const char* name;
        const VnParamKeyframeVector* values;
        const char* param;
        QVariant expected;
    } cases[] = {
        {"own vector", &values, "Vis", true},
        {"vector of another type", &otherType, "vis", QVariant()},
        {"vector of another size", &otherSize, "vis", QVariant()},
        {"unknown name", &values, "hidden", QVariant()},
        {"null element", &values, "pos", QVariant()},
    };
    // Collects the log lines written while the cases run, so the check below can see that none
    // were written.
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(descr.getValue(*c.values, c.param), c.expected);
    }
    // Asking for a missing value is normal use, not a null key frame access.
    EXPECT_TRUE(LogCapture::lines().isEmpty());
}

TEST(KernelObjectDataDescr, GetAnimationByName)
{
    const VnKernelObjectDataDescr descr = makeDescr();
    VnParamKeyframeVector values = descr.createKeyframeVector();
    descr.setValue(values, "vis", true);
    descr.setValue(values, "col", QColor(Qt::green));
    descr.setValue(values, "pos", QPoint(4, 5));
    // The object is built from the filled vector and the descriptor's keyframe kinds.
    const VnKernelObjectData object(values, descr.getKeyframeTypes(), 0);

    // The name is looked up without regard to case, and the result is the object's own keyframe
    // list for index 2, not a copy: the addresses are compared.
    EXPECT_EQ(&descr.getAnimation(&object, "POS"), &object.getAnimationKeyframes(2));
    EXPECT_EQ(pairs({{-1, QPoint(4, 5)}}), contents(descr.getAnimation(&object, "pos")));
    // A null object and an unknown name both give an empty animation instead of failing.
    EXPECT_TRUE(descr.getAnimation(nullptr, "pos").isEmpty());
    EXPECT_TRUE(descr.getAnimation(&object, "size").isEmpty());
}

TEST(KernelObjectDataDescr, CopyIsIndependent)
{
    VnKernelObjectDataDescr original(theObjectType, 2);
    original.addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
    // The copy gets its own parameter table: a parameter added to it is absent from the original.
    VnKernelObjectDataDescr copy(original);
    ASSERT_TRUE(copy.addParamDescr(1, "col", QMetaType::QColor, ParamDescr::KeyframeHold));
    EXPECT_EQ(copy.getParams().size(), 2);
    EXPECT_EQ(original.getParams().size(), 1);
    EXPECT_EQ(original.getParamName(1), QString());
    EXPECT_EQ(copy.getType(), theObjectType);
    EXPECT_EQ(copy.getParamCount(), 2);
}
