// The whole filter chain through the frame pipeline on full HD frames (1920 x 1080), pushed
// without pacing, beside a single-thread loop running the same filters on the same frames, in the
// same run:
//  (a) the seven filters that keep nothing between frames (colour correction, colour threshold,
//      channel separation, blur, adaptive threshold, opening, dilation): read the ratio
//      pipeline/loop against 0.7 x min(workers, physical cores);
//  (b) the same with deconvolution and object separation, whose kept state is used under a lock of
//      each filter's own: frames per second, and how much of the work (and of the run's wall time)
//      lies inside those locked sections.
//
// The locked sections are timed on their own, on this thread, before the run: a deconvolution
// filter given the grey frame of the size it sees does nothing but its locked deconvolution, and
// the object separation's locked part is its run less the Rastrel steps it takes outside the lock.
#include "BenchPipelineFeed.h"
#include "SfFilterTypes.h"
#include "SfImageFilterDegauss.h"
#include "SfImageFilterDistance.h"
#include "SievraFilters.h"
#include "TintaraFilters.h"
#include "VnFilterManipulator.h"
#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnProcessorTopology.h"
#include "VnRastrel.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QApplication>
#include <QColor>

#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kChainWidth = 1920;
constexpr int kChainHeight = 1080;

using ChainClock = std::chrono::steady_clock;

// The seven filters without locks, in the order a user would chain them, and the same with
// deconvolution after the colour correction and object separation at the end.
const std::vector<int> kChainSeven{
    ColorCorrectionFilterType,   ColorThresholdFilterType, ChannelSeparationFilterType, BlurFilterType,
    AdaptiveThresholdFilterType, OpenCloseFilterType,      DilateErodeFilterType};
const std::vector<int> kChainNine{ColorCorrectionFilterType,   DeconvolutionFilterType, ColorThresholdFilterType,
                                  ChannelSeparationFilterType, BlurFilterType,          AdaptiveThresholdFilterType,
                                  OpenCloseFilterType,         DilateErodeFilterType,   ObjectSeparationFilterType};

// A stained section: round purple cells, some touching, on a light ground, with noise; red first,
// as the pipeline sees frames.
const VnImage& chainSource()
{
    static const VnImage image = [] {
        VnImage i(kChainWidth, kChainHeight, 3, nullptr, 4);
        std::mt19937 random(11);
        for (int y = 0; y < kChainHeight; ++y) {
            uchar* row = i.getData() + y * i.getStep();
            for (int x = 0; x < kChainWidth; ++x) {
                const int dx = x % 48 - 24, dy = y % 40 - 20;
                const bool cell = dx * dx + dy * dy < 22 * 22;
                row[3 * x] = uchar((cell ? 150 : 225) + int(random() % 24));
                row[3 * x + 1] = uchar((cell ? 60 : 210) + int(random() % 24));
                row[3 * x + 2] = uchar((cell ? 150 : 215) + int(random() % 24));
            }
        }
        return i;
    }();
    return image;
}

// Every filter type registered by its manipulator, as the program does, and one object (index 1)
// per type with the values of a working chain.
void setUpChainObjects()
{
    static const bool done = [] {
        for (const QList<SfFilterFeature>* features : {&Sievra::features(), &Tintara::features()})
            for (const SfFilterFeature& feature : *features)
                if (feature.theCreate)
                    feature.theCreate(qApp)->initManipulator(nullptr);
        const struct
        {
            int theType;
            QList<QPair<const char*, QVariant>> theValues;
        } objects[] = {
            {ColorCorrectionFilterType,
             {{"VGamma", 1.6}, {"SGamma", 0.7}, {"AutoC", 1}, {"TargG", 52000}, {"TargB", 47000}}},
            {DeconvolutionFilterType, {}},
            {ColorThresholdFilterType,
             {{"AThr", false},
              {"Model", 2},
              {"UseBkgr", false},
              {"DestColor", QColor(255, 0, 0)},
              {"HLo", 280 * 256},
              {"HHi", 340 * 256},
              {"SLo", 50 * 256},
              {"SHi", 65535},
              {"LLo", 50 * 256},
              {"LHi", 65535},
              {"Open", 1},
              {"Smooth", 1}}},
            {ChannelSeparationFilterType, {}},
            {BlurFilterType, {}},
            {AdaptiveThresholdFilterType, {}},
            {OpenCloseFilterType, {{"Dilate", 1}}},
            {DilateErodeFilterType, {{"Dilate", 1}}},
            {ObjectSeparationFilterType, {}},
        };
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        for (const auto& object : objects) {
            const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(object.theType);
            const SfFilterDescr& row =
                object.theType == ColorCorrectionFilterType || object.theType == ColorThresholdFilterType
                    ? Tintara::filterDescr(object.theType)
                    : Sievra::filterDescr(object.theType);
            VnParamKeyframeVector values = descr->createKeyframeVector();
            for (const SfFilterParam& param : row.theParams)
                descr->setValue(values, param.theName, param.theDefault);
            for (const auto& [name, value] : object.theValues)
                descr->setValue(values, name, value);
            CmdCreateObject(object.theType, 1, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)).redo();
        }
        return true;
    }();
    (void)done;
}

std::vector<VnImageFilter*> makeChain(const std::vector<int>& aTypes)
{
    setUpChainObjects();
    std::vector<VnImageFilter*> chain;
    for (int type : aTypes)
        chain.push_back(VnSFKernelData::getInstance()->getFilterManipulator(type)->createImageFilter(1));
    return chain;
}

// One frame through aChain on this thread, as a worker runs it.
VnImage* runChain(const std::vector<std::unique_ptr<VnImageFilter>>& aChain, VnImage* aFrame, qint64 aNumber)
{
    for (const auto& filter : aChain)
        aFrame = filter->processImage(aFrame, aNumber);
    return aFrame;
}

// aFrames copies of the source, made before a round's clock starts on both sides: what is measured is
// the chain, not the copying of frames into fresh memory, which on its own can hold a feeding
// thread back.
std::vector<VnImage*> chainFrames(int aFrames)
{
    std::vector<VnImage*> frames;
    for (int f = 0; f < aFrames; ++f)
        frames.push_back(new VnImage(chainSource()));
    return frames;
}

double chainSeconds(ChainClock::time_point aStart)
{
    return std::chrono::duration<double>(ChainClock::now() - aStart).count();
}

void runChainLoop(benchmark::State& aState, const std::vector<int>& aTypes, int aFrames)
{
    std::vector<std::unique_ptr<VnImageFilter>> chain;
    for (VnImageFilter* filter : makeChain(aTypes))
        chain.emplace_back(filter);
    qint64 number = 0;
    for (auto _ : aState) {
        const std::vector<VnImage*> frames = chainFrames(aFrames);
        const ChainClock::time_point start = ChainClock::now();
        for (VnImage* frame : frames) {
            std::unique_ptr<VnImage> out(runChain(chain, frame, number++));
            benchmark::DoNotOptimize(out.get());
        }
        aState.SetIterationTime(chainSeconds(start));
    }
    aState.SetItemsProcessed(aState.iterations() * aFrames);
}

// aFrames frames per round pushed as the document pushes them; the frames delivered per second of
// wall time.
double runChainPipeline(benchmark::State& aState, const std::vector<int>& aTypes, int aFrames)
{
    VnImageFilterPipe pipe;
    pipe.EnableMaskProcessing(false);
    for (VnImageFilter* filter : makeChain(aTypes))
        pipe.appendFilter(filter);
    int delivered = 0;
    QObject::connect(&pipe, &VnImageFilterPipe::signalImageProcessed, [&](VnImage* anImage, Int64) {
        delete anImage;
        ++delivered;
    });
    qint64 number = 0;
    int total = 0;
    double elapsed = 0.0;
    for (auto _ : aState) {
        const std::vector<VnImage*> frames = chainFrames(aFrames);
        size_t next = 0;
        const ChainClock::time_point start = ChainClock::now();
        delivered = 0;
        feedAndDrain(pipe, aFrames, number, [&] { return frames[next++]; });
        total += delivered;
        const double seconds = chainSeconds(start);
        aState.SetIterationTime(seconds);
        elapsed += seconds;
    }
    aState.SetItemsProcessed(total);
    const int cores = VnProcessorTopology::read().theCores;
    aState.counters["workers"] = pipe.getWorkerCount();
    aState.counters["physical_cores"] = cores;
    // The aim as a multiple of the loop's frames per second.
    aState.counters["aim_x_loop"] = 0.7 * std::min(pipe.getWorkerCount(), std::max(1, cores));
    aState.counters["dropped_pct"] = 100.0 * (1.0 - double(total) / double(aState.iterations() * aFrames));
    return total / elapsed;
}

// The mean milliseconds of aWork over a few rounds, after one to warm up.
double chainMillis(const std::function<void()>& aWork)
{
    aWork();
    constexpr int kRounds = 3;
    const ChainClock::time_point start = ChainClock::now();
    for (int i = 0; i < kRounds; ++i)
        aWork();
    return std::chrono::duration<double, std::milli>(ChainClock::now() - start).count() / kRounds;
}

struct ChainLocks
{
    double theDeconvolution = 0.0; // ms per frame inside the deconvolution's lock
    double theSeparation = 0.0;    // ms per frame inside the object separation's lock
    double theFrame = 0.0;         // ms of the whole chain per frame on one thread
};

ChainLocks measureLocks()
{
    std::vector<std::unique_ptr<VnImageFilter>> chain;
    for (VnImageFilter* filter : makeChain(kChainNine))
        chain.emplace_back(filter);
    // The frames as they reach the two filters.
    std::unique_ptr<VnImage> atDeconvolution, atSeparation;
    {
        VnImage* frame = new VnImage(chainSource());
        for (const auto& filter : chain) {
            if (filter->getFilterType() == DeconvolutionFilterType)
                atDeconvolution = std::make_unique<VnImage>(*frame);
            if (filter->getFilterType() == ObjectSeparationFilterType)
                atSeparation = std::make_unique<VnImage>(*frame);
            frame = filter->processImage(frame, 0);
        }
        delete frame;
    }
    ChainLocks locks;
    locks.theFrame = chainMillis([&] { delete runChain(chain, new VnImage(chainSource()), 0); });

    VnRastrel* r = VnRastrel::getInstance();
    VnImage luminance(*atDeconvolution);
    r->RGBtoGrayscale(&luminance);
    SfImageFilterDegauss deconvolution(1);
    locks.theDeconvolution = chainMillis([&] {
        VnImage grey(luminance);
        deconvolution.processImage(&grey, 0);
    });

    SfImageFilterDistance separation(1);
    const double whole = chainMillis([&] { delete separation.processImage(new VnImage(*atSeparation), 0); });
    const double outside = chainMillis([&] {
        VnImage grey(*atSeparation);
        if (grey.getChannelNum() >= 3)
            r->RGBtoGrayscale(&grey);
        VnImage markers(grey);
        r->maxFilter(&markers, 3);
        r->invert(&grey);
    });
    locks.theSeparation = std::max(0.0, whole - outside);
    return locks;
}

void BM_ChainSeven_Loop(benchmark::State& aState)
{
    runChainLoop(aState, kChainSeven, 12);
}

void BM_ChainSeven_Pipeline(benchmark::State& aState)
{
    runChainPipeline(aState, kChainSeven, 42);
}

void BM_ChainNine_Loop(benchmark::State& aState)
{
    runChainLoop(aState, kChainNine, 4);
}

void BM_ChainNine_Pipeline(benchmark::State& aState)
{
    static const ChainLocks locks = measureLocks();
    const double fps = runChainPipeline(aState, kChainNine, 24);
    aState.counters["deconv_lock_ms"] = locks.theDeconvolution;
    aState.counters["separation_lock_ms"] = locks.theSeparation;
    // Of one frame's work, the share that can run one frame at a time only.
    aState.counters["locked_work_pct"] = 100.0 * (locks.theDeconvolution + locks.theSeparation) / locks.theFrame;
    // Of the run's wall time, how long each lock was held: 100 % is a chain waiting on that lock.
    aState.counters["deconv_lock_busy_pct"] = 100.0 * fps * locks.theDeconvolution / 1000.0;
    aState.counters["separation_lock_busy_pct"] = 100.0 * fps * locks.theSeparation / 1000.0;
}

} // namespace

// The first rounds pay for fresh memory until the allocator keeps freed images: a warm-up keeps
// that out of the figures. Each round is timed from its first frame to its last result.
BENCHMARK(BM_ChainSeven_Loop)->Unit(benchmark::kMillisecond)->UseManualTime()->MinWarmUpTime(1.0);
BENCHMARK(BM_ChainSeven_Pipeline)->Unit(benchmark::kMillisecond)->UseManualTime()->MinWarmUpTime(1.0);
BENCHMARK(BM_ChainNine_Loop)->Unit(benchmark::kMillisecond)->UseManualTime()->MinWarmUpTime(1.0);
BENCHMARK(BM_ChainNine_Pipeline)->Unit(benchmark::kMillisecond)->UseManualTime()->MinWarmUpTime(1.0);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As with the program's "-mempool" option: frames in flight recycle their buffers.
    if (!qEnvironmentVariableIsSet("TAVREL_BENCH_NO_POOL"))
        VnImage::setUseMemPool(true, 400'000'000);
    // The loop must really be one thread: OpenCV would otherwise spread each filter over its own
    // pool, and the comparison would measure that pool instead of the pipeline.
    cv::setNumThreads(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
