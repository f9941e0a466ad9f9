// The end of the program: the kernel store's pipeline is stopped and joined before the application
// object goes, so no filter code runs during static destruction. A program of its own, since it
// stops the one pipeline of the process.
#include "../pipeline/PipeTestSupport.h"
#include "KernelFixtures.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QUndoStack>

#include <gtest/gtest.h>

namespace {
// Counts the frames it runs; a frame run after the shutdown returned would be counted late.
class CountingFilter : public VnImageFilter
{
public:
    CountingFilter() : VnImageFilter(1) {}
    int getFilterType() const override { return KernelFixtures::FilterType; }
    VnImage* processImage(VnImage* anImage, qint64) override
    {
        ++theRuns;
        return anImage;
    }
    static inline std::atomic<int> theRuns{0};
};
} // namespace

TEST(KernelShutdown, StopsAndJoinsThePipelineOnceAndRefusesFramesAfter)
{
    KernelFixtures::resetKernel();
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnImageFilterPipe* pipe = kd->getImageFilterPipe();
    QUndoStack stack;
    stack.push(new CmdInsertFilter(new CountingFilter(), 0));
    ASSERT_TRUE(pipe->isRunning());
    for (uchar key = 1; key <= 8; ++key)
        pipe->pushImageToInput(PipeTest::frame(key), key, true);

    VnSFKernelData::shutdown();
    EXPECT_FALSE(pipe->isRunning());
    EXPECT_TRUE(pipe->getTicketStates().isEmpty()) << "frames still held are dropped";
    const int runs = CountingFilter::theRuns;
    EXPECT_FALSE(pipe->canProcess());
    VnImage* refused = PipeTest::frame(9);
    EXPECT_FALSE(pipe->pushImageToInput(refused, 9, true));
    delete refused;
    pipe->blockInput(false); // the document lifts its block after a clean state: still refused
    EXPECT_FALSE(pipe->canProcess());

    VnSFKernelData::shutdown(); // a second call finds nothing to do
    EXPECT_FALSE(pipe->isRunning());
    QCoreApplication::processEvents();
    EXPECT_EQ(CountingFilter::theRuns.load(), runs);
}
