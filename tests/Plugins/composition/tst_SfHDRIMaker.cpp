// Lumiro's maker: what one pass posts, prepared copies reused without reading files, lists of other
// than three files, unreadable files. Files are stand-ins: "name WxH" loads as a W x H exposure
// whose brightness follows the name's first letter, "broken" does not load.
#include "SfHDRIMaker.h"

#include "CompositionTestSupport.h"
#include "FrameData.h"
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace HDRIMakerTest {

using CompositionTest::waitFor;

// These are the settings the maker reads; they are atomic because the maker's pass may read them
// while the test writes them.
struct Parameters : SfHDRIParameters
{
    std::atomic<double> gamma{2.2}, exposure{0.0}, saturation{0.0};
    // When set, reading gamma (the start of a tone mapping) waits until the test lets it go.
    std::atomic<bool> holdGamma{false};
    // Becomes true once a held read of gamma has begun, so the test knows that tone mapping has
    // started.
    mutable std::atomic<bool> inGamma{false};
    // Each permit lets one held read go on.
    mutable QSemaphore gammaGate;
    // When held, this marks inGamma and blocks until gammaGate is released, and only then returns
    // gamma.
    double getGamma() const override
    {
        if (holdGamma) {
            inGamma = true;
            gammaGate.acquire();
        }
        return gamma;
    }
    double getExposure() const override { return exposure; }
    double getSaturation() const override { return saturation; }
};

// Records every progress event in order, the size of each posted frame, and counts of busy and
// idle events.
class Receiver : public QObject
{
public:
    std::vector<QSize> frames;
    std::vector<int> progress; // values; a range shows as 1000 + maximum
    int busy = 0, idle = 0;

protected:
    void customEvent(QEvent* anEvent) override
    {
        VnThreadHandOff::received(anEvent);
        if (anEvent->type() == VnKernelEvents::FrameTransfer) {
            auto* frame = static_cast<FrameTransferEvent*>(anEvent);
            // The receiver takes ownership of each posted image and frees it here.
            std::unique_ptr<VnImage> image(frame->takeImage());
            // Every frame is expected to arrive with flag 2 and frame 0.
            EXPECT_EQ(frame->data()->theFlag, 2);
            EXPECT_EQ(frame->data()->theFrame, 0);
            frames.push_back(QSize(image->getWidth(), image->getHeight()));
        } else if (anEvent->type() == VnKernelEvents::ProgressValue) {
            progress.push_back(*static_cast<ProgressValueEvent*>(anEvent)->data());
        } else if (anEvent->type() == VnKernelEvents::ProgressSetRange) {
            const int* range = static_cast<ProgressSetRangeEvent*>(anEvent)->data();
            EXPECT_EQ(range[0], 0);
            // Ranges must start at 0; only their maximum is kept, raised by 1000 so that it stands
            // apart from the small progress values.
            progress.push_back(1000 + range[1]);
        } else if (anEvent->type() == SfHDRIMaker::BusyEvent) {
            ++busy;
        } else if (anEvent->type() == SfHDRIMaker::IdleEvent) {
            ++idle;
        }
    }
};

// One pass as recorded: the value -1, a range of 0 to 3, the values 0, 1 and 2, and -1 again.
const std::vector<int> onePass = {-1, 1003, 0, 1, 2, -1};

class HDRIMakerFixture : public testing::Test
{
protected:
    // The maker reports to the receiver, reads these parameters, takes loadLock and reads every
    // file through load(); it is started here and stopped in TearDown.
    void SetUp() override
    {
        maker = std::make_unique<SfHDRIMaker>(&receiver, &parameters, &loadLock,
                                              [this](const QString& aPath, VnAppError&) { return load(aPath); });
        maker->start();
    }
    // Lets any held load and any held gamma read go, so the maker's pass can finish before
    // stopAndJoin waits for it.
    void TearDown() override
    {
        held.release(100);
        parameters.holdGamma = false;
        parameters.gammaGate.release(10);
        CompositionTest::stopAndJoin(*maker, receiver);
        maker.reset();
    }
    // enterLoad counts each load in loads and may hold it on held; the three levels of the
    // returned image come from the path.
    VnImage* load(const QString& aPath)
    {
        CompositionTest::enterLoad(aPath, loads, holding, held);
        const int level = CompositionTest::standInLevel(aPath);
        return CompositionTest::standInImage(aPath, level, level, level);
    }
    // Runs one request and waits for the progress of its pass (or none) to arrive.
    void runRequest(const QStringList& aFiles, QSize aSize, bool aReuse, size_t aProgressAfter)
    {
        maker->putFilesForHDRI(aFiles, aSize, aReuse);
        // With aProgressAfter 0, the wait ends as soon as the maker is idle.
        ASSERT_TRUE(waitFor([&] { return receiver.progress.size() >= aProgressAfter && !maker->isProcessing(); }));
        // Delivers the events still queued for the receiver, so frames is up to date.
        QCoreApplication::sendPostedEvents(&receiver);
    }

    // The maker is declared last, so it is destroyed before the receiver, parameters and lock it
    // was given.
    Receiver receiver;
    Parameters parameters;
    QMutex loadLock;
    std::atomic<int> loads{0};
    QSemaphore held;
    std::atomic<bool> holding{false};
    std::unique_ptr<SfHDRIMaker> maker;
};

TEST_F(HDRIMakerFixture, APreviewOfThreeFilesPostsOneFrameAndSettingsReuseTheCopies)
{
    const QStringList three = {"/x/a 640x480", "/x/k 640x480", "/x/t 640x480"};
    // Three 640 x 480 files processed at a preview size of 320 x 240.
    runRequest(three, QSize(320, 240), false, 6);
    EXPECT_EQ(receiver.progress, onePass);
    EXPECT_EQ(receiver.frames, std::vector<QSize>{QSize(320, 240)});
    // Each file was read once.
    EXPECT_EQ(loads.load(), 3);

    parameters.gamma = 3.5;
    // With reuse set and a new gamma, the pass adds another six entries and a second frame without
    // reading any file again.
    runRequest(three, QSize(320, 240), true, 12);
    EXPECT_EQ(receiver.frames.size(), 2u);
    EXPECT_EQ(loads.load(), 3); // no file read again
    // getHDRIImage hands over an image, which the test then frees.
    std::unique_ptr<VnImage> result(maker->getHDRIImage());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->getWidth(), 320);
}

TEST_F(HDRIMakerFixture, ListsOfOtherThanThreeFilesAndUnreadableFilesMakeNoFrame)
{
    // A fresh maker has no prepared copies to reuse, so nothing is posted.
    runRequest({"/x/a 64x48", "/x/b 64x48", "/x/c 64x48"}, QSize(320, 240), true, 0); // settings only
    EXPECT_TRUE(receiver.frames.empty());

    // The broken file still gives the six entries of a pass, but no frame.
    runRequest({"/x/a 64x48", "/x/broken", "/x/c 64x48"}, QSize(320, 240), false, 6);
    EXPECT_EQ(std::vector<int>(receiver.progress.end() - 6, receiver.progress.end()), onePass);
    EXPECT_TRUE(receiver.frames.empty());

    const size_t before = receiver.progress.size();
    // A list of two files posts no progress and no frame, and leaves no result.
    runRequest({"/x/a 64x48", "/x/b 64x48"}, QSize(320, 240), false, before);
    EXPECT_EQ(receiver.progress.size(), before);
    EXPECT_TRUE(receiver.frames.empty());
    EXPECT_FALSE(maker->getHDRIImage());
}

TEST_F(HDRIMakerFixture, AFullSizePassOfMixedSizesPostsNothingAndABreakWhileIdleChangesNothing)
{
    // A break while idle has no effect on the next pass.
    maker->breakMaker();
    // With a size of 0 x 0, the frame keeps the files' own size of 40 x 30.
    runRequest({"/x/a 40x30", "/x/b 40x30", "/x/c 40x30"}, QSize(0, 0), false, 6);
    EXPECT_EQ(receiver.frames, std::vector<QSize>{QSize(40, 30)});
    // Files of different sizes still give the entries of a pass, but neither a frame nor a result.
    runRequest({"/x/a 40x30", "/x/b 41x30", "/x/c 40x30"}, QSize(0, 0), false, 12);
    EXPECT_EQ(receiver.frames.size(), 1u);
    EXPECT_FALSE(maker->getHDRIImage());
    // Every busy event is matched by an idle event.
    EXPECT_EQ(receiver.busy, receiver.idle);
}

TEST_F(HDRIMakerFixture, ARequestReleasesTheLastResultAndABreakDuringLoadingSkipsTheToneMapping)
{
    runRequest({"/x/a 40x30", "/x/b 40x30", "/x/c 40x30"}, QSize(0, 0), false, 6);
    ASSERT_EQ(receiver.frames.size(), 1u);
    // The "held" file makes enterLoad wait on held, and holding becomes true.
    maker->putFilesForHDRI({"/x/held a 40x30", "/x/b 40x30", "/x/c 40x30"}, QSize(0, 0), false);
    ASSERT_TRUE(waitFor([&] { return holding.load(); }));
    EXPECT_TRUE(maker->isProcessing());
    // The new request has already released the previous result.
    EXPECT_FALSE(maker->getHDRIImage());
    // A break while the load waits: the pass still posts its six entries, twelve in all, but no
    // frame, and it keeps no result.
    maker->breakMaker();
    held.release();
    ASSERT_TRUE(waitFor([&] { return receiver.progress.size() >= 12 && !maker->isProcessing(); }));
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(receiver.frames.size(), 1u);
    EXPECT_FALSE(maker->getHDRIImage());
}

TEST_F(HDRIMakerFixture, ABreakSeenAfterTheToneMappingBeganKeepsTheResultButPostsNothing)
{
    parameters.holdGamma = true;
    maker->putFilesForHDRI({"/x/a 40x30", "/x/b 40x30", "/x/c 40x30"}, QSize(0, 0), false);
    // The tone mapping has begun and is held inside getGamma.
    ASSERT_TRUE(waitFor([&] { return parameters.inGamma.load(); }));
    maker->breakMaker();
    parameters.holdGamma = false;
    parameters.gammaGate.release();
    ASSERT_TRUE(waitFor([&] { return receiver.progress.size() >= 6 && !maker->isProcessing(); }));
    QCoreApplication::sendPostedEvents(&receiver);
    // The break stops the frame from being posted, but the result of the tone mapping is kept.
    EXPECT_TRUE(receiver.frames.empty());
    const std::unique_ptr<VnImage> kept(maker->getHDRIImage());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->getWidth(), 40);
}

} // namespace HDRIMakerTest
