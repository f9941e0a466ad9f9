// Sievra's filters on the pipeline's worker threads.
#include "SfGuiImageFilter.h"
#include "SievraTestSupport.h"
#include "VnImageFilter.h"
#include "VnPhotoEditor.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QSignalSpy>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

using namespace RastrelTest;
using namespace SievraTest;

TEST_F(SievraFixture, RedDocumentImageSeparatedInThePipeline)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // The document holds blue, green, red: pure red is (0, 0, 255).
    Bytes red;
    for (int i = 0; i < 12; ++i)
        red.insert(red.end(), {0, 0, 255});
    kd->setImage(new VnImage(makeImage(4, 3, 3, red)));
    const int index = addFilter(ChannelSeparationFilterType);

    const struct Case
    {
        int channel;
        uchar value;
    } cases[] = {{1, 255}, {3, 0}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        setValue(ChannelSeparationFilterType, index, "Channel", c.channel);
        QSignalSpy processed(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalProcessedFrameReady);
        ASSERT_TRUE(VnPhotoEditor::getInstance()->processMainImage(0, true));
        ASSERT_TRUE(processed.wait(10000));
        const VnImage* shown = kd->getImageSegmented();
        ASSERT_NE(shown, nullptr);
        // One channel comes back as grey in three.
        EXPECT_EQ(bytesOf(*shown), Bytes(36, c.value));
    }
    kd->setImage(nullptr);
    kd->setImageSegmented(nullptr);
}

TEST_F(SievraFixture, WorkersReadValuesWhileTheGuiChangesAndRemovesTheFilter)
{
    const int index = addFilter(ChannelSeparationFilterType);
    std::unique_ptr<VnImageFilter> filter(manipulator(ChannelSeparationFilterType)->createImageFilter(index));
    Bytes colourBytes(36);
    for (size_t i = 0; i < colourBytes.size(); ++i)
        colourBytes[i] = uchar(i * 7);
    const VnImage colour = makeImage(4, 3, 3, colourBytes);
    // What a frame may become: one of the planes set below, or the frame itself (no object).
    std::set<Bytes> allowed{bytesOf(colour)};
    for (int channel = 0; channel < 3; ++channel) {
        VnImage plane(4, 3, 1, nullptr, 4);
        VnRastrel::getInstance(nullptr)->copyChannel(&colour, channel, &plane, 0);
        allowed.insert(bytesOf(plane));
    }

    // From the start a channel the set above allows (the default is the lightness).
    setValue(ChannelSeparationFilterType, index, "Channel", 1);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0}, runs{0};
    const auto work = [&] {
        while (!stop) {
            std::unique_ptr<VnImage> out(filter->processImage(new VnImage(colour), 0));
            if (!out || !allowed.count(bytesOf(*out)))
                ++wrong;
            ++runs;
        }
    };
    std::thread first(work), second(work);
    for (int round = 0; round < 30; ++round) {
        setValue(ChannelSeparationFilterType, index, "Channel", 1 + round % 3);
        if (round % 10 == 9) {
            manipulator(ChannelSeparationFilterType)
                ->removeFilter(manipulator(ChannelSeparationFilterType)->getFilterGui(index));
            undoStack()->undo();
            undoStack()->redo();
            undoStack()->undo();
        }
    }
    while (runs < 100)
        std::this_thread::yield();
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0);
}
