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
#include <vector>

using namespace RastrelTest;
using namespace SievraTest;

// Runs Sievra's filters outside the GUI thread in three ways. First, through the photo editor's
// main-image pass and its processed-frame signal. Second, from two workers sharing one filter
// while the GUI thread changes its channel and removes and restores its panel. Third, from four
// threads sharing one filter instance, whose results must equal a separate instance's sequential
// results. The kernel data singleton holds the document image and the segmented result, and the
// test that sets them clears both at its end.
TEST_F(SievraFixture, RedDocumentImageSeparatedInThePipeline)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // The document holds blue, green, red: pure red is (0, 0, 255).
    Bytes red;
    // Twelve pixels of a 4 x 3 image, three bytes each, give 36 bytes of (0, 0, 255).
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
        // The spy is attached before processing starts so that an early emission of the
        // frame-ready signal is not missed; wait allows up to ten seconds.
        QSignalSpy processed(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalProcessedFrameReady);
        ASSERT_TRUE(VnPhotoEditor::getInstance()->processMainImage(0, true));
        ASSERT_TRUE(processed.wait(10000));
        const VnImage* shown = kd->getImageSegmented();
        ASSERT_NE(shown, nullptr);
        // One channel comes back as grey in three.
        EXPECT_EQ(bytesOf(*shown), Bytes(36, c.value));
    }
    // The singleton outlives the test, so its images are reset for the tests that follow.
    kd->setImage(nullptr);
    kd->setImageSegmented(nullptr);
}

TEST_F(SievraFixture, WorkersReadValuesWhileTheGuiChangesAndRemovesTheFilter)
{
    const int index = addFilter(ChannelSeparationFilterType);
    // One filter object is created up front and shared by both workers for the whole test,
    // including while its panel is removed and restored.
    std::unique_ptr<VnImageFilter> filter(manipulator(ChannelSeparationFilterType)->createImageFilter(index));
    Bytes colourBytes(36);
    // Bytes are i * 7 for i = 0 to 35, at most 245, so the three planes differ from each other and
    // from the frame.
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
            // Each run gets its own copy of the frame; a null result or bytes outside the allowed
            // set counts as wrong.
            std::unique_ptr<VnImage> out(filter->processImage(new VnImage(colour), 0));
            if (!out || !allowed.count(bytesOf(*out)))
                ++wrong;
            ++runs;
        }
    };
    std::thread first(work), second(work);
    for (int round = 0; round < 30; ++round) {
        // The channel cycles through 1, 2 and 3 across the rounds.
        setValue(ChannelSeparationFilterType, index, "Channel", 1 + round % 3);
        // Rounds 9, 19 and 29 remove the filter's panel, then undo, redo and undo, which leaves
        // the removal undone.
        if (round % 10 == 9) {
            manipulator(ChannelSeparationFilterType)
                ->removeFilter(manipulator(ChannelSeparationFilterType)->getFilterGui(index));
            undoStack()->undo();
            undoStack()->redo();
            undoStack()->undo();
        }
    }
    // Waits for at least 100 runs in total, so the check covers real work even if the 30 rounds
    // finish before the workers get going.
    while (runs < 100)
        std::this_thread::yield();
    stop = true;
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0);
}

namespace {

// A frame of aChannels channels with blocks of grey levels and two touching bright discs, so that
// both the deconvolution and the object separation have work to do.
VnImage pipelineStatefulFrame(int aWidth, int aHeight, int aChannels, int aSeed)
{
    VnImage image(aWidth, aHeight, aChannels, nullptr, 4);
    // r is a quarter of the height and the centres lie 2r - 2 apart on the middle row, so the
    // discs of radius r overlap. For 48 x 32, r = 8 and the centres are (17, 16) and (31, 16).
    const int r = aHeight / 4;
    const QPoint a(aWidth / 2 - r + 1, aHeight / 2), b(aWidth / 2 + r - 1, aHeight / 2);
    for (int y = 0; y < aHeight; ++y) {
        for (int x = 0; x < aWidth; ++x) {
            const auto inside = [&](const QPoint& c) {
                return (x - c.x()) * (x - c.x()) + (y - c.y()) * (y - c.y()) <= r * r;
            };
            for (int c = 0; c < aChannels; ++c) {
                // Disc pixels get 200 plus 10 per channel index. Others get 0, 30 or 60 in blocks
                // of 4 x 3 pixels, shifted by the seed.
                const int level = inside(a) || inside(b) ? 200 + 10 * c : ((x / 4 + y / 3 + aSeed) % 3) * 30;
                // Rows are addressed through the image's step, which may exceed the width times
                // the channel count.
                image.getData()[y * image.getStep() + x * aChannels + c] = uchar(level);
            }
        }
    }
    return image;
}

} // namespace

TEST_F(SievraFixture, FourThreadsThroughOneStatefulFilterGiveTheSequentialResults)
{
    // Frames of two sizes, so the kept state is rebuilt while other threads wait for it; the FFT,
    // whose smallest transform is 1024 x 1024, keeps to one size.
    const std::vector<VnImage> frames{pipelineStatefulFrame(48, 32, 1, 0), pipelineStatefulFrame(48, 32, 3, 1),
                                      pipelineStatefulFrame(40, 24, 4, 2)};
    const struct Case
    {
        const char* name;
        int type;
        QList<QPair<const char*, QVariant>> values;
        size_t frameCount;
    } cases[] = {
        {"FFT", DeconvolutionFilterType, {{"Threshold", 3}, {"Method", 0}}, 2},
        {"LR", DeconvolutionFilterType, {{"Threshold", 2}, {"Method", 1}}, 3},
        {"filled", ObjectSeparationFilterType, {{"Type", 0}, {"Det", 10}}, 3},
        {"borders", ObjectSeparationFilterType, {{"Type", 1}, {"Det", 30}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t count = c.frameCount;
        const int index = addFilter(c.type);
        for (const auto& [name, v] : c.values)
            setValue(c.type, index, name, v);
        std::vector<Bytes> expected;
        {
            // The expected bytes come from a separate filter instance run on the frames in order,
            // before the shared instance is made.
            std::unique_ptr<VnImageFilter> alone(manipulator(c.type)->createImageFilter(index));
            for (size_t f = 0; f < count; ++f) {
                std::unique_ptr<VnImage> out(alone->processImage(new VnImage(frames[f]), 0));
                expected.push_back(bytesOf(*out));
            }
        }
        std::unique_ptr<VnImageFilter> shared(manipulator(c.type)->createImageFilter(index));
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (size_t i = 0; i < count; ++i) {
                    // Each thread starts at a different frame: with three frames, thread 2
                    // processes frames 2, 0 and 1, so the threads meet different sizes and channel
                    // counts at once.
                    const size_t f = (i + size_t(t)) % count;
                    std::unique_ptr<VnImage> out(shared->processImage(new VnImage(frames[f]), 0));
                    if (!out || bytesOf(*out) != expected[f])
                        ++wrong;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong, 0);
    }
}
