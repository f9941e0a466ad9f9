// The image preview thread: sizes of the delivered images, requests replaced by tag, stopping with
// requests queued, failed loads. Files are stand-ins: a name "WxH" loads as an image of that size,
// "broken" does not load, and a name starting "held" waits until the test lets it go, so a load
// can be held in progress without timing.
#include "SfPreviewMaker.h"

#include "CompositionTestSupport.h"
#include "FrameData.h"
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace PreviewMakerTest {

using CompositionTest::waitFor;

struct Delivered
{
    QSize size;
    qint64 frame;
    int tag;
};

class Receiver : public QObject
{
public:
    std::vector<Delivered> delivered;

protected:
    void customEvent(QEvent* anEvent) override
    {
        if (anEvent->type() != VnKernelEvents::FrameTransfer)
            return;
        VnThreadHandOff::received(anEvent);
        auto* frame = static_cast<FrameTransferEvent*>(anEvent);
        std::unique_ptr<VnImage> image(frame->takeImage());
        delivered.push_back(
            {QSize(image->getWidth(), image->getHeight()), frame->data()->theFrame, frame->data()->theFlag});
    }
};

class PreviewMakerFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        maker = std::make_unique<SfPreviewMaker>(&receiver, &loadLock,
                                                 [this](const QString& aPath, VnAppError&) { return load(aPath); });
        maker->start();
    }
    void TearDown() override
    {
        held.release(100);
        CompositionTest::stopAndJoin(*maker, receiver);
        maker.reset();
    }

    VnImage* load(const QString& aPath)
    {
        CompositionTest::enterLoad(aPath, loads, holding, held);
        return CompositionTest::standInImage(aPath, 0, 0, 0);
    }

    void request(const QString& aName, QSize aSize, int aFrame, int aTag, bool aReplace = false)
    {
        maker->putFileForPreview(QFileInfo("/previews/" + aName), aSize, aFrame, aTag, aReplace);
    }

    Receiver receiver;
    QMutex loadLock;
    QSemaphore held;
    std::atomic<bool> holding{false};
    std::atomic<int> loads{0};
    std::unique_ptr<SfPreviewMaker> maker;
};

TEST_F(PreviewMakerFixture, ReducesLargerFilesExactlyAndKeepsSmallerOnesAsTheyAre)
{
    struct Case
    {
        const char* file;
        QSize requested, delivered;
    } cases[] = {
        {"100x80", {320, 240}, {100, 80}},   // fits: not enlarged
        {"4000x300", {64, 48}, {64, 48}},    // wider: reduced into the request
        {"300x400", {320, 240}, {320, 240}}, // taller only: reduced, aspect not kept
        {"320x240", {320, 240}, {320, 240}},
    };
    int frame = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        receiver.delivered.clear();
        request(c.file, c.requested, ++frame, 5);
        ASSERT_TRUE(waitFor([&] { return !receiver.delivered.empty(); }));
        EXPECT_EQ(receiver.delivered[0].size, c.delivered);
        EXPECT_EQ(receiver.delivered[0].frame, frame);
        EXPECT_EQ(receiver.delivered[0].tag, 5);
    }
}

TEST_F(PreviewMakerFixture, ReplacingByTagKeepsOnlyTheNewestWhileTheLoadInProgressStillDelivers)
{
    request("held 10x10", {32, 32}, 0, 1);
    ASSERT_TRUE(waitFor([&] { return holding.load(); }));
    EXPECT_TRUE(maker->isProcessing());
    for (int frame = 1; frame <= 3; ++frame)
        request("20x20", {32, 32}, frame, 1);
    request("30x30", {32, 32}, 9, 2); // another tag: kept
    request("40x40", {32, 32}, 4, 1, true);
    held.release();
    // Five permits for three requests: the spare ones must not make the thread take from an empty
    // queue, and the thread goes on serving later requests.
    ASSERT_TRUE(waitFor([&] { return receiver.delivered.size() >= 3; }));
    request("50x50", {64, 64}, 7, 3);
    ASSERT_TRUE(waitFor([&] { return receiver.delivered.size() >= 4; }));
    ASSERT_TRUE(waitFor([&] { return !maker->isProcessing(); }));
    QCoreApplication::sendPostedEvents(&receiver);
    std::vector<qint64> frames;
    for (const Delivered& d : receiver.delivered)
        frames.push_back(d.frame);
    EXPECT_EQ(frames, (std::vector<qint64>{0, 4, 9, 7})); // newest first
    EXPECT_EQ(loads.load(), 4);
}

TEST_F(PreviewMakerFixture, StoppingFinishesTheLoadInProgressAndServesNoQueuedRequest)
{
    request("held 10x10", {32, 32}, 1, 0);
    ASSERT_TRUE(waitFor([&] { return holding.load(); }));
    request("20x20", {32, 32}, 2, 0);
    request("30x30", {32, 32}, 3, 0);
    maker->stopMaker();
    held.release();
    ASSERT_TRUE(maker->wait(20000));
    QCoreApplication::sendPostedEvents(&receiver);
    ASSERT_EQ(receiver.delivered.size(), 1u);
    EXPECT_EQ(receiver.delivered[0].frame, 1);
    EXPECT_EQ(loads.load(), 1);
}

TEST_F(PreviewMakerFixture, AFileThatDoesNotLoadDeliversNothingAndTheNextStillDoes)
{
    request("broken", {32, 32}, 1, 0);
    request("held 8x6", {32, 32}, 2, 0); // newest first: this one is loaded first
    ASSERT_TRUE(waitFor([&] { return holding.load(); }));
    held.release();
    ASSERT_TRUE(waitFor([&] { return loads.load() == 2 && !maker->isProcessing(); }));
    request("12x9", {32, 32}, 3, 0);
    ASSERT_TRUE(waitFor([&] { return receiver.delivered.size() >= 2; }));
    ASSERT_EQ(receiver.delivered.size(), 2u);
    EXPECT_EQ(receiver.delivered[0].frame, 2);
    EXPECT_EQ(receiver.delivered[1].frame, 3);
}

} // namespace PreviewMakerTest
