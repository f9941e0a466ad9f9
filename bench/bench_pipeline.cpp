// Frames per second of the frame pipeline beside a single-thread loop doing the same work per
// frame: (a) the mask filter only, (b) a compute-bound chain of three 9x9 Gaussian blurs.
// The ratio pipeline/loop is the figure; peak memory (maximum resident set) is reported too.

#include "BenchPipelineFeed.h"
#include "SfImageFilterMask.h"
#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScManipulator.h"

#include <QCoreApplication>
#include <QUndoStack>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {
constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int FramesPerRound = 60;

class BlurFilter : public VnImageFilter
{
public:
    BlurFilter() : VnImageFilter(1) {}
    int getFilterType() const override { return 2001; }
    VnImage* processImage(VnImage* anImage, qint64) override
    {
        cv::Mat mat(anImage->getHeight(), anImage->getWidth(), CV_8UC3, anImage->getData(), anImage->getStep());
        cv::GaussianBlur(mat, mat, cv::Size(9, 9), 0);
        return anImage;
    }
};

class MaskTool : public VnScManipulator
{
};

// One mask over a third of the frame, registered the way the mask tool does.
void setUpMask()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    static MaskTool tool;
    kd->registerObjectType(&tool, 1201);
    auto* d = new VnKernelObjectDataDescr(1201, 7);
    d->addParamDescr(0, "vis", QMetaType::Bool, ParamDescr::KeyframeConstant);
    d->addParamDescr(1, "col", QMetaType::QColor, ParamDescr::KeyframeConstant);
    d->addParamDescr(2, "dispv", QMetaType::QString, ParamDescr::KeyframeConstant);
    d->addParamDescr(3, "cl", QMetaType::Bool, ParamDescr::KeyframeConstant);
    d->addParamDescr(4, "pts", QMetaType::QPolygon, ParamDescr::KeyframeLinear);
    d->addParamDescr(5, "nst", QMetaType::QByteArray, ParamDescr::KeyframeHold);
    d->addParamDescr(6, "pos", QMetaType::QPoint, ParamDescr::KeyframeLinear);
    kd->registerDataDescriptor(d, 1201);
    VnParamKeyframeVector v = d->createKeyframeVector();
    d->setValue(v, "vis", true);
    d->setValue(v, "col", QColor(Qt::red));
    d->setValue(v, "dispv", QString());
    d->setValue(v, "cl", true);
    d->setValue(v, "pts", QPolygon({QPoint(0, 0), QPoint(800, 0), QPoint(800, 500), QPoint(0, 500)}));
    d->setValue(v, "nst", QByteArray());
    d->setValue(v, "pos", QPoint(100, 100));
    CmdCreateObject(1201, 1, new VnKernelObjectData(v, d->getKeyframeTypes(), 0)).redo();
}

const VnImage& source()
{
    static VnImage image = [] {
        VnImage i(Width, Height, 3, nullptr, 4);
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width * 3; ++x)
                i.getData()[y * i.getStep() + x] = uchar(x ^ y);
        return i;
    }();
    return image;
}

void reportMemory(benchmark::State& aState)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    aState.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

// Feeds FramesPerRound frames as the document does (copy, red-blue exchange, push without
// pacing) and waits until all came back on this thread.
void runPipeline(benchmark::State& aState, int aBlurs, bool aMask)
{
    setUpMask();
    VnImageFilterPipe pipe;
    pipe.EnableMaskProcessing(aMask);
    for (int i = 0; i < aBlurs; ++i)
        pipe.appendFilter(new BlurFilter());
    int delivered = 0;
    QObject::connect(&pipe, &VnImageFilterPipe::signalImageProcessed, [&](VnImage* anImage, Int64) {
        delete anImage;
        ++delivered;
    });
    qint64 number = 0;
    int total = 0;
    for (auto _ : aState) {
        delivered = 0;
        feedAndDrain(pipe, FramesPerRound, number, [] {
            auto* frame = new VnImage(source());
            frame->swapRB();
            return frame;
        });
        total += delivered;
    }
    aState.SetItemsProcessed(total);
    aState.counters["dropped_pct"] = 100.0 * (1.0 - double(total) / double(aState.iterations() * FramesPerRound));
    aState.counters["workers"] = pipe.getWorkerCount();
    reportMemory(aState);
}

// The same work per frame on one thread.
void runLoop(benchmark::State& aState, int aBlurs, bool aMask)
{
    setUpMask();
    SfImageFilterMask mask(-1);
    BlurFilter blur;
    for (auto _ : aState) {
        for (int f = 0; f < FramesPerRound; ++f) {
            auto* frame = new VnImage(source());
            frame->swapRB();
            if (aMask)
                frame = mask.processImage(frame, f);
            for (int i = 0; i < aBlurs; ++i)
                frame = blur.processImage(frame, f);
            frame->swapRB();
            benchmark::DoNotOptimize(frame->getData());
            delete frame;
        }
    }
    aState.SetItemsProcessed(aState.iterations() * FramesPerRound);
    reportMemory(aState);
}
} // namespace

static void BM_MaskOnly_Pipeline(benchmark::State& aState)
{
    runPipeline(aState, 0, true);
}
static void BM_MaskOnly_Loop(benchmark::State& aState)
{
    runLoop(aState, 0, true);
}
static void BM_ThreeBlurs_Pipeline(benchmark::State& aState)
{
    runPipeline(aState, 3, false);
}
static void BM_ThreeBlurs_Loop(benchmark::State& aState)
{
    runLoop(aState, 3, false);
}
// The first rounds pay for fresh memory (page faults of new frame buffers) until the allocator
// keeps freed frames; the warm-up keeps that out of the figures.
BENCHMARK(BM_MaskOnly_Loop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0);
BENCHMARK(BM_MaskOnly_Pipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0);
BENCHMARK(BM_ThreeBlurs_Loop)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0);
BENCHMARK(BM_ThreeBlurs_Pipeline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(1.0);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // As with the program's "-mempool" option: frames in flight recycle their buffers instead of
    // paying for fresh memory.
    if (!qEnvironmentVariableIsSet("TAVREL_BENCH_NO_POOL"))
        VnImage::setUseMemPool(true, 400'000'000);
    // The loop must really be one thread: OpenCV would otherwise spread each blur and blend over
    // its own pool, and the comparison would measure that pool instead of the pipeline.
    cv::setNumThreads(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
