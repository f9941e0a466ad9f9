#include "KernelFixtures.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QUndoStack>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace KernelFixtures;

// A worker reads the mask objects the way the pipeline's filters do while the GUI thread creates,
// changes, animates and removes them through undo commands. Every value the worker sees must be
// one the GUI thread set; the run must be clean under ThreadSanitizer.
TEST(KernelThreads, WorkerReadsWhileCommandsChangeObjects)
{
    resetKernel();
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const QPolygon outline({QPoint(0, 0), QPoint(8, 0), QPoint(8, 8), QPoint(0, 8)});
    QUndoStack stack;
    stack.push(new CmdCreateObject(MaskType, 1, makeMask({1, 1}, outline)));

    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::atomic<int> bad{0};
    std::thread worker([&] {
        while (!stop.load()) {
            for (const auto& entry : kd->getObjectValuesOfTypeAt(MaskType, 5)) {
                const QPoint pos = entry.theValues[6].getValue().toPoint();
                const QPolygon pts = entry.theValues[4].getValue().value<QPolygon>();
                if (pos.x() < 0 || pos.x() > 100 || pts.size() != 4)
                    ++bad;
            }
            if (auto one = kd->getObjectValuesAt(MaskType, 2, 7)) {
                if (one->theValues[1].getValue().value<QColor>() != QColor(Qt::blue))
                    ++bad;
            }
            ++reads;
        }
    });

    const VnKernelObjectDataDescr* d = kd->getDataDescriptor(MaskType);
    for (int i = 0; i < 300; ++i) {
        VnParamKeyframeVector values = d->createKeyframeVector();
        d->setValue(values, "pos", QPoint(i % 100, i % 50));
        stack.push(new CmdChangeObject(MaskType, 1, values, false));
        stack.push(new CmdCreateObject(MaskType, 2, makeMask({3, 3}, outline, Qt::blue)));
        stack.push(new CmdSwitchAnimation(MaskType, 1, true));
        stack.push(new CmdUpdateAnimation(MaskType, 1, 6, {VnParamKeyframe(4 + i % 3, QPoint(i % 100, 2))}));
        stack.undo();
        stack.undo();
        stack.push(new CmdRemoveObject(MaskType, 2));
        stack.undo();
        stack.undo();
        if (i % 50 == 0)
            stack.clear();
    }
    // Let the worker see the final state at least once before it stops.
    const int seen = reads.load();
    while (reads.load() < seen + 2)
        std::this_thread::yield();
    stop = true;
    worker.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_GT(reads.load(), 0);
}
