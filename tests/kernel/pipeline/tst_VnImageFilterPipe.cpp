#include "PipeTestSupport.h"
#include "VnAppError.h"
#include "VnImageMemPool.h"
#include "VnMediaInfo.h"
#include "VnProcessorTopology.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <thread>

#include <gtest/gtest.h>

#include "TestSupport.h"

using namespace PipeTest;

namespace {
// A pipeline without the mask step, with a gate filter as its only filter.
struct GatedPipe
{
    explicit GatedPipe(int aWorkers, bool aPassUnknown = false, std::shared_ptr<FakeClock> aClock = nullptr)
        : clock(aClock ? aClock : std::make_shared<FakeClock>()), pipe(nullptr, nullptr, options(aWorkers, clock)),
          gate(new GateFilter(aPassUnknown)), receiver(&pipe)
    {
        pipe.EnableMaskProcessing(false);
        pipe.appendFilter(gate);
    }
    ~GatedPipe() { gate->openAll(); }
    bool waitTickets(const QList<QPair<qint64, bool>>& aStates)
    {
        return QTest::qWaitFor([&] { return pipe.getTicketStates() == aStates; }, 10000);
    }
    std::shared_ptr<FakeClock> clock;
    VnImageFilterPipe pipe;
    GateFilter* gate; // held by the chain
    Receiver receiver;
};

// A filter that counts the frames it ran.
class CountingFilter : public VnImageFilter
{
public:
    explicit CountingFilter(std::atomic<int>* aCounter) : VnImageFilter(1), theCounter(aCounter) {}
    int getFilterType() const override { return 2001; }
    VnImage* processImage(VnImage* anImage, qint64) override
    {
        ++*theCounter;
        return anImage;
    }

private:
    std::atomic<int>* theCounter;
};

// Makes a one-channel image of the frame, as a threshold filter would.
class GreyFilter : public VnImageFilter
{
public:
    GreyFilter() : VnImageFilter(1) {}
    int getFilterType() const override { return 2001; }
    VnImage* processImage(VnImage* anImage, qint64) override
    {
        auto* grey = new VnImage(anImage->getWidth(), anImage->getHeight(), 1, nullptr, 4);
        grey->getData()[0] = 77;
        grey->getData()[1] = 78;
        delete anImage;
        return grey;
    }
};
} // namespace

TEST(FramePipe, DistinctFramesLeaveInTheOrderTheyCame)
{
    GatedPipe p(3);
    for (uchar key : {1, 2, 3})
        ASSERT_TRUE(p.pipe.pushImageToInput(frame(key), key, false));
    for (uchar key : {1, 2, 3})
        ASSERT_TRUE(p.gate->waitEntered(key));

    // Frame 3 finishes first: it waits in its ticket, nothing is released.
    p.gate->open(3);
    ASSERT_TRUE(p.waitTickets({{1, false}, {2, false}, {3, true}}));
    EXPECT_EQ(p.pipe.getAnnouncedCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.receiver.theFrames.isEmpty());

    // Frame 1 alone is released.
    p.gate->open(1);
    ASSERT_TRUE(p.receiver.waitFor(1));
    ASSERT_TRUE(p.waitTickets({{2, false}, {3, true}}));
    EXPECT_EQ(p.receiver.theFrames, QList<qint64>{1});

    // Frame 2 completes the run: 2 and 3 go together.
    p.gate->open(2);
    ASSERT_TRUE(p.receiver.waitFor(3));
    EXPECT_EQ(p.receiver.theFrames, QList<qint64>({1, 2, 3}));
}

TEST(FramePipe, FramesSharingANumberLeaveAsTheyFinish)
{
    GatedPipe p(2);
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(10), 0, false)); // A
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(20), 0, false)); // B
    ASSERT_TRUE(p.gate->waitEntered(10));
    ASSERT_TRUE(p.gate->waitEntered(20));
    p.gate->open(20);
    ASSERT_TRUE(p.receiver.waitFor(1));
    p.gate->open(10);
    ASSERT_TRUE(p.receiver.waitFor(2));
    // Delivered frames have their red and blue exchanged back: the key sits in byte 2.
    EXPECT_EQ(uchar(p.receiver.theImages[0][2]), 20);
    EXPECT_EQ(uchar(p.receiver.theImages[1][2]), 10);
    EXPECT_EQ(p.receiver.theImages[0][0], 0);
}

TEST(FramePipe, TenFramesWaitAtMost)
{
    GatedPipe p(1);
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(1), 1, false));
    ASSERT_TRUE(p.gate->waitEntered(1)); // the worker holds frame 1
    for (uchar key = 2; key <= 11; ++key)
        ASSERT_TRUE(p.pipe.pushImageToInput(frame(key), key, false));
    EXPECT_FALSE(p.pipe.canProcess());
    VnImage* refused = frame(12);
    EXPECT_FALSE(p.pipe.pushImageToInput(refused, 12, false));
    delete refused; // a refused frame stays the caller's

    p.gate->open(1);
    ASSERT_TRUE(p.gate->waitEntered(2)); // the worker took one more
    EXPECT_TRUE(p.pipe.canProcess());
    EXPECT_TRUE(p.pipe.pushImageToInput(frame(12), 12, false));
    p.gate->openAll();
    ASSERT_TRUE(p.receiver.waitFor(12));
    QList<qint64> expected;
    for (int i = 1; i <= 12; ++i)
        expected << i;
    EXPECT_EQ(p.receiver.theFrames, expected);
}

TEST(FramePipe, BlockedInputRefusesFrames)
{
    GatedPipe p(1, true);
    p.pipe.blockInput(true);
    VnImage* image = frame(1);
    EXPECT_FALSE(p.pipe.canProcess());
    EXPECT_FALSE(p.pipe.pushImageToInput(image, 1, false));
    p.pipe.blockInput(false);
    EXPECT_TRUE(p.pipe.pushImageToInput(image, 1, false));
    EXPECT_TRUE(p.receiver.waitFor(1));
}

TEST(FramePipe, StopFilterEndsTheChain)
{
    struct Case
    {
        int chainLength;
        int stop;
        int ran; // chain filters each frame went through
    } cases[] = {{5, -1, 5}, {5, 0, 0}, {5, 2, 2}, {3, 7, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("stop %1 of %2").arg(c.stop).arg(c.chainLength).toStdString());
        VnImageFilterPipe pipe(nullptr, nullptr, options(1));
        Receiver receiver(&pipe);
        std::atomic<int> ran{0};
        for (int i = 0; i < c.chainLength; ++i)
            pipe.appendFilter(new CountingFilter(&ran));
        pipe.setStopFilter(c.stop);
        ASSERT_TRUE(pipe.pushImageToInput(frame(1), 1, false));
        ASSERT_TRUE(receiver.waitFor(1));
        EXPECT_EQ(ran.load(), c.ran);
    }
}

TEST(FramePipe, OneChannelResultsArriveWithThreeChannels)
{
    VnImageFilterPipe pipe(nullptr, nullptr, options(1));
    Receiver receiver(&pipe);
    pipe.appendFilter(new GreyFilter());
    ASSERT_TRUE(pipe.pushImageToInput(frame(5), 1, false));
    ASSERT_TRUE(receiver.waitFor(1));
    EXPECT_EQ(receiver.theChannels[0], 3);
    EXPECT_EQ(receiver.theImages[0], QByteArray("\x4d\x4d\x4d\x4e\x4e\x4e", 6));
}

TEST(FramePipe, EmptyChainWithoutMaskIsNotWorthProcessingButStillDelivers)
{
    VnImageFilterPipe pipe(nullptr, nullptr, options(1));
    Receiver receiver(&pipe);
    pipe.EnableMaskProcessing(false);
    EXPECT_FALSE(pipe.canProcess());
    EXPECT_EQ(pipe.getMaskFilter(), nullptr);
    ASSERT_TRUE(pipe.pushImageToInput(frame(9), 4, false));
    ASSERT_TRUE(receiver.waitFor(1));
    EXPECT_EQ(uchar(receiver.theImages[0][2]), 9);
    pipe.EnableMaskProcessing(true);
    EXPECT_TRUE(pipe.canProcess());
    EXPECT_NE(pipe.getMaskFilter(), nullptr);
}

TEST(FramePipe, DroppedFrameReleasesTheFramesBehindIt)
{
    GatedPipe p(2);
    p.gate->drop(1);
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(1), 1, false));
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(2), 2, false));
    ASSERT_TRUE(p.gate->waitEntered(1));
    ASSERT_TRUE(p.gate->waitEntered(2));
    p.gate->open(2);
    ASSERT_TRUE(p.waitTickets({{1, false}, {2, true}}));
    // Frame 1 gives no image: frame 2 leaves at once, without waiting for another result.
    p.gate->open(1);
    ASSERT_TRUE(p.receiver.waitFor(1));
    EXPECT_EQ(p.receiver.theFrames, QList<qint64>{2});
    EXPECT_TRUE(p.pipe.getTicketStates().isEmpty());
}

TEST(FramePipe, FinishedFrameTooDeepIsDropped)
{
    // Frame 1 stays in a worker; live frames (all numbered 0) pass the second worker and wait
    // behind it in their tickets.
    GatedPipe p(2, true);
    p.gate->gate(1);
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(1), 1, false));
    ASSERT_TRUE(p.gate->waitEntered(1));
    QList<QPair<qint64, bool>> expected{{1, false}};
    for (uchar key = 2; key <= 20; ++key) {
        ASSERT_TRUE(p.pipe.pushImageToInput(frame(key), 0, false));
        expected.append({0, true});
        ASSERT_TRUE(p.waitTickets(expected)) << "frame at ticket " << int(key);
    }
    // The 20th ticket was kept; a result at the 21st is dropped.
    ASSERT_EQ(p.pipe.getTicketStates().size(), 20);
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(21), 0, false));
    ASSERT_TRUE(p.waitTickets(expected));

    p.gate->open(1);
    ASSERT_TRUE(p.receiver.waitFor(20));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.receiver.theFrames.size(), 20);
    for (const QByteArray& image : p.receiver.theImages)
        EXPECT_NE(uchar(image[2]), 21);
}

TEST(FramePipe, DeliveriesArePacedByTheClock)
{
    auto clock = std::make_shared<FakeClock>();
    VnImageFilterPipe pipe(nullptr, nullptr, options(1, clock));
    Receiver receiver(&pipe);
    pipe.EnableMaskProcessing(false);

    // An unpaced first frame puts the clock's start at a known time.
    ASSERT_TRUE(pipe.pushImageToInput(frame(1), 1, true));
    ASSERT_TRUE(receiver.waitFor(1));
    EXPECT_TRUE(clock->sleeps().isEmpty());

    clock->advance(5);
    ASSERT_TRUE(pipe.pushImageToInput(frame(2), 2, false));
    ASSERT_TRUE(receiver.waitFor(2));
    EXPECT_EQ(clock->sleeps(), QList<qint64>{15});

    // Not paced, yet it restarts the clock: the next paced frame waits a full interval from it.
    clock->advance(3);
    ASSERT_TRUE(pipe.pushImageToInput(frame(3), 3, true));
    ASSERT_TRUE(receiver.waitFor(3));
    EXPECT_EQ(clock->sleeps(), QList<qint64>{15});
    ASSERT_TRUE(pipe.pushImageToInput(frame(4), 4, false));
    ASSERT_TRUE(receiver.waitFor(4));
    EXPECT_EQ(clock->sleeps(), QList<qint64>({15, 20}));

    // A frame that comes later than the interval is not held back.
    clock->advance(50);
    ASSERT_TRUE(pipe.pushImageToInput(frame(5), 5, false));
    ASSERT_TRUE(receiver.waitFor(5));
    EXPECT_EQ(clock->sleeps(), QList<qint64>({15, 20}));
}

TEST(FramePipe, IntervalFollowsTheMedia)
{
    VnImageFilterPipe pipe(nullptr, nullptr, options(1));
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    struct Case
    {
        int format;
        double fps;
        int interval;
    } cases[] = {{51, 25.0, 40}, {52, 30.0, 33}, {53, 29.97, 33}, {51, 0.0, 20}, {51, 25.0, 40}, {4, 1.0, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        VnMediaInfo media(QSize(64, 48), 100, c.fps, 24, QString(), VnMediaInfo::PF_RGB2);
        media.setFileFormat(VnMediaInfo::MediaFileFormat(c.format));
        kd->setMediaInfo(media);
        VnSFSignalCenter::getInstance()->emitSignalMediaLoaded();
        EXPECT_EQ(pipe.getMinimumInterval(), c.interval);
    }
}

TEST(FramePipe, ReportsBusyWorkers)
{
    GatedPipe p(1, true);
    QSignalSpy busy(&p.pipe, &VnImageFilterPipe::signalThreadProcessingStarted);
    ASSERT_TRUE(busy.wait(5000)); // the worker waits for a frame: 0
    EXPECT_EQ(busy.last()[0].toInt(), 0);
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(1), 1, false));
    ASSERT_TRUE(p.receiver.waitFor(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return busy.size() >= 3; }, 5000));
    QList<int> values;
    for (const auto& call : busy)
        values << call[0].toInt();
    EXPECT_EQ(values.mid(0, 3), QList<int>({0, 1, 0}));
}

TEST(FramePipe, ClearingDropsQueuedFrames)
{
    GatedPipe p(1);
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(1), 1, false));
    ASSERT_TRUE(p.gate->waitEntered(1));
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(2), 2, false));
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(3), 3, false));
    p.pipe.blockInput(true);
    p.pipe.clearImageQueues();
    p.pipe.blockInput(false);
    EXPECT_TRUE(p.pipe.getTicketStates().isEmpty());
    // The frame the worker holds has lost its ticket; the pipeline goes on with new frames.
    p.gate->openAll();
    ASSERT_TRUE(p.pipe.pushImageToInput(frame(4), 4, false));
    ASSERT_TRUE(p.receiver.waitFor(1));
    EXPECT_EQ(p.receiver.theFrames, QList<qint64>{4});
}

// A still image always travels as frame 0: a frame of the image before a clear must never answer
// the next image's ticket, whether it finishes in its worker, is dropped by its filter or has
// already been handed to the GUI thread.
TEST(FramePipe, FrameFromBeforeAClearNeverTakesANewTicket)
{
    enum Stage
    {
        InWorker,  // the old frame finishes after the clear
        Dropped,   // its filter gives no image after the clear
        Delivered, // its delivery is posted but not yet dispatched at the clear
    };
    for (Stage stage : {InWorker, Dropped, Delivered}) {
        SCOPED_TRACE(int(stage));
        GatedPipe p(2);
        ASSERT_TRUE(p.pipe.pushImageToInput(frame(1), 0, false));
        if (stage == Delivered) {
            // Once the deliver thread has taken the ticket, the frame's event is posted; it is not
            // dispatched before the clear, since the test runs no events until then.
            p.gate->open(1);
            QDeadlineTimer deadline(10000);
            while (!p.pipe.getTicketStates().isEmpty() && !deadline.hasExpired())
                std::this_thread::yield();
            ASSERT_TRUE(p.pipe.getTicketStates().isEmpty());
        } else {
            ASSERT_TRUE(p.gate->waitEntered(1));
        }
        if (stage == Dropped)
            p.gate->drop(1);

        p.pipe.blockInput(true);
        p.pipe.clearImageQueues();
        p.pipe.blockInput(false);
        ASSERT_TRUE(p.pipe.pushImageToInput(frame(2), 0, false));
        ASSERT_TRUE(p.gate->waitEntered(2));
        if (stage != Delivered) {
            // The old frame ends first, while the new one still waits in its worker.
            p.gate->open(1);
            ASSERT_TRUE(p.gate->waitLeft(1));
            QTest::qWait(50);
            EXPECT_EQ(p.pipe.getTicketStates(), (QList<QPair<qint64, bool>>{{0, false}}));
        }
        p.gate->open(2);
        ASSERT_TRUE(p.receiver.waitFor(1));
        QTest::qWait(20);
        ASSERT_EQ(p.receiver.theFrames.size(), 1);
        EXPECT_EQ(uchar(p.receiver.theImages[0][2]), 2) << "the new image's own result";
    }
}

TEST(FramePipe, ShutdownDoesNotWaitOutAPacedDelivery)
{
    // A clip of one frame per 100 s: the second frame waits in the deliver thread for its turn.
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnMediaInfo slowClip(QSize(2, 1), 10, 0.01, 24, QString(), VnMediaInfo::PF_RGB2);
    slowClip.setFileFormat(VnMediaInfo::FF_AVI);
    const VnMediaInfo before = kd->getMediaInfo();
    VnImageFilterPipe pipe(nullptr, nullptr, options(1, VnPipeClock::createSteady()));
    Receiver receiver(&pipe);
    pipe.EnableMaskProcessing(false);
    kd->setMediaInfo(slowClip);
    VnSFSignalCenter::getInstance()->emitSignalMediaLoaded();
    ASSERT_EQ(pipe.getMinimumInterval(), 100000);
    ASSERT_TRUE(pipe.pushImageToInput(frame(1), 1, true));
    ASSERT_TRUE(receiver.waitFor(1));
    ASSERT_TRUE(pipe.pushImageToInput(frame(2), 2, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pipe.getTicketStates().isEmpty(); }, 10000));

    QElapsedTimer stopping;
    stopping.start();
    pipe.shutdown();
    EXPECT_LT(stopping.elapsed(), 10000);
    EXPECT_FALSE(pipe.isRunning());
    kd->setMediaInfo(before);
    VnSFSignalCenter::getInstance()->emitSignalMediaLoaded();
}

TEST(FramePipe, AFrameStillOnItsWayGoesWithThePipeline)
{
    // A delivered frame whose event was not dispatched before the pipeline went (the deliver
    // thread posts its last frame while being stopped). The frame's buffer coming back to the
    // image pool shows that the frame was deleted, not lost.
    VnImageMemPool& pool = VnImageMemPool::instance();
    VnImage::setUseMemPool(true, 1'000'000);
    auto* image = new VnImage(37, 23, 3, nullptr, 4);
    const qint64 idle = pool.getIdleBytes();
    const qint64 bytes = qint64(image->getStep()) * image->getHeight();
    {
        VnImageFilterPipe pipe(nullptr, nullptr, options(1));
        QCoreApplication::postEvent(&pipe, new FrameTransferEvent(new FrameData(image, 7, 0)));
    }
    EXPECT_EQ(pool.getIdleBytes(), idle + bytes);
    VnImage::setUseMemPool(false, 0);
}

TEST(FramePipe, ChainOperations)
{
    VnImageFilterPipe pipe(nullptr, nullptr, options(1));
    std::atomic<int> ran{0};
    auto* a = new CountingFilter(&ran);
    auto* b = new CountingFilter(&ran);
    auto* c = new CountingFilter(&ran);
    pipe.appendFilter(b);
    pipe.prependFilter(a);
    EXPECT_TRUE(pipe.insertFilter(c, b));
    CountingFilter outside(&ran);
    EXPECT_FALSE(pipe.insertFilter(&outside, &outside));
    EXPECT_EQ(pipe.getFilterCount(), 3);
    EXPECT_EQ(pipe.getFilter(0), a);
    EXPECT_EQ(pipe.getFilter(2), c);
    EXPECT_EQ(pipe.getFilter(3), nullptr);
    EXPECT_EQ(pipe.getFilter(-1), nullptr);
    EXPECT_EQ(pipe.getFilter(static_cast<const VnImageFilter*>(nullptr)), a);
    EXPECT_EQ(pipe.getFilter(&outside), a);
    EXPECT_EQ(pipe.getFilter(b), c);
    EXPECT_EQ(pipe.getFilter(c), nullptr);
    EXPECT_EQ(pipe.getFilterPosition(c), 2);
    EXPECT_EQ(pipe.getFilterPosition(&outside), -1);
    EXPECT_FALSE(pipe.removeFilter(&outside));
    EXPECT_TRUE(pipe.insertFilter(&outside, nullptr));
    EXPECT_EQ(pipe.getFilter(0), &outside);
    VnImageFilter::retain(&outside); // keep the stack object alive when the chain lets go
    EXPECT_TRUE(pipe.removeFilter(&outside));
}

TEST(ProcessorTopology, WorkerCount)
{
    struct Case
    {
        int cores, packages;
        int raw, workers;
    } cases[] = {{2, 1, 1, 1}, {1, 1, 0, 1}, {4, 1, 3, 3}, {8, 2, 8, 8}, {0, 0, -2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 cores, %2 packages").arg(c.cores).arg(c.packages).toStdString());
        VnProcessorTopology::Counts counts{c.cores, c.packages, true};
        EXPECT_EQ(VnProcessorTopology::rawWorkerCount(counts), c.raw);
        EXPECT_EQ(VnProcessorTopology::workerCount(counts), c.workers);
    }
}

TEST(ProcessorTopology, ReadsCoresAndPackages)
{
    // Two packages; package 0 has cores 0 and 1, each with two hardware threads; package 1 one core.
    const QString root = QDir(TestSupport::home()).filePath("sys");
    struct Cpu
    {
        int package, core;
    } cpus[] = {{0, 0}, {0, 0}, {0, 1}, {0, 1}, {1, 0}};
    for (int i = 0; i < 5; ++i) {
        const QString dir = root + QStringLiteral("/devices/system/cpu/cpu%1/topology").arg(i);
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile package(dir + "/physical_package_id");
        ASSERT_TRUE(package.open(QIODevice::WriteOnly));
        package.write(QByteArray::number(cpus[i].package) + "\n");
        QFile core(dir + "/core_id");
        ASSERT_TRUE(core.open(QIODevice::WriteOnly));
        core.write(QByteArray::number(cpus[i].core) + "\n");
    }
    const VnProcessorTopology::Counts counts = VnProcessorTopology::read(root);
    EXPECT_TRUE(counts.theRead);
    EXPECT_EQ(counts.theCores, 3);
    EXPECT_EQ(counts.thePackages, 2);
    EXPECT_EQ(VnProcessorTopology::workerCount(counts), 3);

    const VnProcessorTopology::Counts unread = VnProcessorTopology::read(root + "/nothing");
    EXPECT_FALSE(unread.theRead);
    EXPECT_EQ(unread.thePackages, 1);
    EXPECT_GE(unread.theCores, 1);
}

TEST(FramePipe, LogsItsWorkerCount)
{
    static QStringList logged;
    logged.clear();
    auto saved = VnAppError::theLogCB;
    VnAppError::theLogCB = [](const QString& aText) { logged << aText; };
    {
        VnImageFilterPipe pipe;
        EXPECT_GE(pipe.getWorkerCount(), 1);
        EXPECT_TRUE(pipe.isRunning());
    }
    VnAppError::theLogCB = saved;
    ASSERT_FALSE(logged.isEmpty());
    EXPECT_TRUE(logged[0].startsWith("Number of image processing threads: "));
}
