/*
 * Tests the error record: a static log hook and a category limit decide whether building or
 * refilling a record writes a line, and records copy, reset and chain causes as values. The
 * fixture swaps the hook for a collector that appends each text to a shared list. It saves and
 * restores both statics around each test, so changes stay within that test.
 */
#include "VnAppError.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {
// Cleared in SetUp, and again inside a test wherever a count must start from zero.
QStringList theLogged;
void collect(const QString& aText)
{
    theLogged << aText;
}

// Installs the collecting callback for one test and restores the hook afterwards.
class AppErrorLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theLogged.clear();
        theSavedCB = VnAppError::theLogCB;
        theSavedLimit = VnAppError::theLogLimit;
        VnAppError::theLogCB = collect;
        VnAppError::theLogLimit = VnAppError::CatClip;
    }
    void TearDown() override
    {
        VnAppError::theLogCB = theSavedCB;
        VnAppError::theLogLimit = theSavedLimit;
    }
    void (*theSavedCB)(const QString&) = nullptr;
    VnAppError::ErrorCategory theSavedLimit = VnAppError::CatClip;
};
} // namespace

TEST_F(AppErrorLog, RecordAtOrAboveLimitReachesTheLog)
{
    // With limit CatClip both CatGeneral and CatClip are logged; with limit CatGeneral, CatGeneral
    // is logged; with limit CatKeyframe, CatGeneral is not.
    struct Case {
        VnAppError::ErrorCategory limit;
        VnAppError::ErrorCategory category;
        bool logged;
    } cases[] = {
        {VnAppError::CatClip, VnAppError::CatGeneral, true},
        {VnAppError::CatGeneral, VnAppError::CatGeneral, true},
        {VnAppError::CatKeyframe, VnAppError::CatGeneral, false},
        {VnAppError::CatClip, VnAppError::CatClip, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.category));
        theLogged.clear();
        VnAppError::theLogLimit = c.limit;
        // Construction and setError both log, so a logged case counts 1 and then 2.
        VnAppError built(c.category, 0, -1, nullptr, "loadPlugins()", "SfGuiMainWindow", "Cannot load library");
        EXPECT_EQ(theLogged.size(), c.logged ? 1 : 0);
        VnAppError filled;
        filled.setError(c.category, 0, 0, nullptr, "op()", "Place", "Filled");
        EXPECT_EQ(theLogged.size(), c.logged ? 2 : 0);
    }
    VnAppError::theLogLimit = VnAppError::CatClip;
    theLogged.clear();
    // A temporary is enough, since the line is written while the record is built.
    VnAppError(VnAppError::CatGeneral, 0, -1, nullptr, "loadPlugins()", "SfGuiMainWindow", "Cannot load library");
    ASSERT_EQ(theLogged.size(), 1);
    EXPECT_TRUE(theLogged[0].contains("Cannot load library"));
}

TEST_F(AppErrorLog, NothingHappensWithoutCallback)
{
    // Without a hook nothing is logged, yet the record still counts as an error.
    VnAppError::theLogCB = nullptr;
    VnAppError::logError("text");
    VnAppError e(VnAppError::CatGeneral, 0, 0, nullptr, "op()", "Place", "Message");
    EXPECT_TRUE(theLogged.isEmpty());
    EXPECT_TRUE(e.isError());
}

TEST_F(AppErrorLog, LogErrorPassesTextUnchanged)
{
    VnAppError::logError("FreeImage_Load() failed.");
    EXPECT_EQ(theLogged, QStringList{"FreeImage_Load() failed."});
}

TEST(AppError, ValueSemanticsAndCauses)
{
    VnAppError none;
    EXPECT_FALSE(none.isError());
    EXPECT_TRUE(none.errMsg(true, true).isEmpty());

    VnAppError cause(VnAppError::CatGeneral, 0, 0, nullptr, "open()", "Inner", "Disk full");
    VnAppError outer(VnAppError::CatGeneral, 7, 8, &cause, "save()", "Outer", "Save failed");
    // After outer.reset() the copy still has its error and its cause, so the copy does not depend
    // on outer.
    VnAppError copy = outer;
    outer.reset();
    EXPECT_FALSE(outer.isError());
    ASSERT_TRUE(copy.isError());
    ASSERT_NE(copy.getCause(), nullptr);
    EXPECT_EQ(copy.getCause()->getMessage(), "Disk full");
    EXPECT_EQ(copy.getWhere(), "Outer");
    // Only errMsg(true, true) includes the cause's text.
    EXPECT_TRUE(copy.errMsg(true, true).contains("Disk full"));
    EXPECT_FALSE(copy.errMsg(false, false).contains("Disk full"));
    EXPECT_TRUE(copy.errMsg(false, false).contains("Save failed"));

    // A record cannot become its own cause.
    copy.setCause(&copy);
    EXPECT_EQ(copy.getCause()->getMessage(), "Disk full");
    copy.setCode(42, "Other text");
    EXPECT_EQ(copy.getSubCode(), 42);
    EXPECT_EQ(copy.getMessage(), "Other text");
}

TEST(AppError, RefillingWithItselfAsCauseKeepsTheOldRecordAsCause)
{
    VnAppError error(VnAppError::CatClip, 1, 2, nullptr, "read()", "Inner", "Short read");
    // Refilling with itself as cause moves the old contents (CatClip, codes 1 and 2, read() and
    // Short read) into a cause that has no cause of its own, while the record takes the new
    // values.
    error.setError(VnAppError::CatGeneral, 7, 8, &error, "load()", "Outer", "Load failed");
    EXPECT_EQ(error.getCategory(), VnAppError::CatGeneral);
    EXPECT_EQ(error.getMessage(), "Load failed");
    const VnAppError* cause = error.getCause();
    ASSERT_NE(cause, nullptr);
    EXPECT_EQ(cause->getCategory(), VnAppError::CatClip);
    EXPECT_EQ(cause->getCode(), 1);
    EXPECT_EQ(cause->getSubCode(), 2);
    EXPECT_EQ(cause->getOperation(), "read()");
    EXPECT_EQ(cause->getMessage(), "Short read");
    EXPECT_EQ(cause->getCause(), nullptr);
}
