#include "KernelFixtures.h"
#include "PipeTestSupport.h"
#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QUndoStack>

#include <gtest/gtest.h>

using namespace KernelFixtures;

namespace {
// A filter that really touches the frame and notices being run after its deletion.
class WorkFilter : public VnImageFilter
{
public:
    explicit WorkFilter(int anIndex) : VnImageFilter(anIndex) {}
    ~WorkFilter() override { theAlive = 0; }
    int getFilterType() const override { return FilterType; }
    VnImage* processImage(VnImage* anImage, qint64) override
    {
        if (theAlive != 0x600D)
            ++theUseAfterFree;
        uchar* p = anImage->getData();
        for (int i = 0; i < anImage->getStep() * anImage->getHeight(); ++i)
            p[i] = uchar(p[i] + 1);
        return anImage;
    }
    static inline std::atomic<int> theUseAfterFree{0};

private:
    volatile int theAlive = 0x600D;
};
} // namespace

// Chain edits on the GUI thread (insert, remove, move, undo, redo, and commands destroyed, which
// deletes filters) while every worker runs frames through the chain and masks are painted.
namespace {
std::atomic<int> theDropped{0};
// Records of a ticket bookkeeping gone wrong: none may ever be logged.
std::atomic<int> theFalseRecords{0};
void countDrops(const QString& aText)
{
    if (aText.contains(QLatin1String("DROPPED")))
        ++theDropped;
    if (aText.contains(QLatin1String("More accesses than ready tickets")) ||
        aText.contains(QLatin1String("Ticket not found")) || aText.contains(QLatin1String("No tickets on output")))
        ++theFalseRecords;
}
} // namespace

TEST(PipelineStress, ChainEditsWhileWorkersRun)
{
    // Frames that finish too far behind a slow one are dropped by design; the debug log tells how
    // many, so every frame is accounted for.
    VnAppError::theLogCB = countDrops;
    VnAppSettings::theDebugMessages = true;
    resetKernel();
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnImageFilterPipe* pipe = kd->getImageFilterPipe();
    PipeTest::Receiver receiver(pipe);
    QUndoStack masks;
    masks.push(
        new CmdCreateObject(MaskType, 1, makeMask({1, 1}, QPolygon({QPoint(0, 0), QPoint(9, 0), QPoint(9, 9)}))));

    int pushed = 0;
    {
        QUndoStack stack;
        for (int round = 0; round < 600; ++round) {
            stack.push(new CmdInsertFilter(new WorkFilter(round), 0));
            stack.push(new CmdInsertFilter(new WorkFilter(round + 1000), pipe->getFilterCount()));
            if (pipe->getFilterCount() > 2)
                stack.push(new CmdMoveFilter(0, 2));
            stack.undo();
            if (round % 3 == 0)
                stack.push(new CmdRemoveFilter(0));
            if (round % 7 == 0)
                kd->invalidateCachedMask(round % 2 ? QColor(Qt::blue) : QColor(Qt::red));
            if (round % 25 == 0)
                stack.clear(); // undone insertions die here, with their filters
            for (int i = 0; i < 2; ++i) {
                auto* frame = new VnImage(64, 48, 3, nullptr, 4);
                frame->fillColor(round, 0, 0, true);
                if (pipe->pushImageToInput(frame, pushed, true))
                    ++pushed;
                else
                    delete frame;
            }
            QCoreApplication::processEvents();
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.theFrames.size() + theDropped == pushed; }, 20000))
        << receiver.theFrames.size() << " delivered, " << theDropped << " dropped of " << pushed;
    EXPECT_TRUE(pipe->getTicketStates().isEmpty());
    EXPECT_GT(receiver.theFrames.size(), 0);
    for (int i = 1; i < receiver.theFrames.size(); ++i)
        ASSERT_LT(receiver.theFrames[i - 1], receiver.theFrames[i]);
    EXPECT_EQ(WorkFilter::theUseAfterFree.load(), 0);
    EXPECT_EQ(theFalseRecords.load(), 0);
    masks.clear();
    VnAppSettings::theDebugMessages = false;
    VnAppError::theLogCB = nullptr;
}
