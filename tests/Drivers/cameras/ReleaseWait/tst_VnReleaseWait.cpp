/*
 * Tests of VnReleaseWait, which blocks in wait() until released() or failed() is called or its
 * clock passes the time-out given to the constructor, and which reports busy while it waits or
 * while a transfer runs. Each answer is scheduled on a zero-delay timer, so it runs from the event
 * loop inside wait(), as a camera's posted event would. The hand-moved clock alone decides
 * time-outs, so no real time passes. Two tests check that an earlier wait's timer or a late answer
 * never ends a later wait.
 */
#include "ViewTestSupport.h"
#include "VnReleaseWait.h"

#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

using Outcome = VnReleaseWait::Outcome;

class ReleaseWaitTest : public ::testing::Test
{
protected:
    // Runs anAnswer from the event loop, as a camera's posted event would arrive.
    static void answerLater(std::function<void()> anAnswer) { QTimer::singleShot(0, std::move(anAnswer)); }

    std::shared_ptr<ViewTest::ManualClock> clock = std::make_shared<ViewTest::ManualClock>();
    // The time-out is 10000 ms on the manual clock; the cases at 9999 and 10000 ms sit on either
    // side of it.
    VnReleaseWait wait{clock, 10000};
};

TEST_F(ReleaseWaitTest, EndsWithTheCamerasAnswerOrTheTimeOut)
{
    struct Case
    {
        const char* name;
        int elapsedMs; // clock moved before the answer
        int answer;    // 0 none, 1 released, 2 failed
        Outcome expected;
    };
    const Case cases[] = {
        {"released at once", 0, 1, Outcome::Released},
        {"release error", 0, 2, Outcome::Failed},
        {"released just in time", 9999, 1, Outcome::Released},
        {"nothing within 10 s", 10000, 0, Outcome::TimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerLater([&] {
            // The answer runs inside wait(), so the object must still report busy at this point.
            EXPECT_TRUE(wait.isBusy());
            clock->advance(c.elapsedMs);
            if (c.answer == 1)
                wait.released();
            else if (c.answer == 2)
                wait.failed();
        });
        // After each case wait() has returned, so isBusy() must be false again before the next
        // case starts.
        EXPECT_EQ(wait.wait(), c.expected);
        EXPECT_FALSE(wait.isBusy());
    }
}

TEST_F(ReleaseWaitTest, AnEarlierReleasesTimerNeverEndsALaterWait)
{
    answerLater([&] {
        // The first wait starts at clock time 0 and is answered at 1000 ms.
        clock->advance(1000);
        wait.released();
    });
    ASSERT_EQ(wait.wait(), Outcome::Released);

    // Past the first release's ten seconds, but only 9.5 s into the second.
    answerLater([&] {
        // The clock now stands at 10500 ms, past ten seconds from the first wait's start, but only
        // 9500 ms into the second. Answering on a further timer lets any pending check from the
        // first wait run before the answer.
        clock->advance(9500);
        answerLater([&] { wait.released(); });
    });
    EXPECT_EQ(wait.wait(), Outcome::Released);
}

TEST_F(ReleaseWaitTest, ALateAnswerDoesNotEndTheNextWait)
{
    answerLater([&] { clock->advance(10000); });
    ASSERT_EQ(wait.wait(), Outcome::TimedOut);
    // A released() with no wait running must not carry over; the next wait still runs to its own
    // time-out.
    wait.released(); // the camera answers the first release after all

    answerLater([&] { clock->advance(10000); });
    EXPECT_EQ(wait.wait(), Outcome::TimedOut);
}

TEST_F(ReleaseWaitTest, TheCameraStaysBusyWhileItsDownloadRuns)
{
    wait.setTransferRunning(true);
    EXPECT_TRUE(wait.isBusy());
    wait.setTransferRunning(false);
    EXPECT_FALSE(wait.isBusy());
}

} // namespace
