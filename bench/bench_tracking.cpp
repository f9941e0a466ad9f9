// One tracked frame of a full-HD colour clip (grey crop of the search box, luminance, pattern
// search, boxes moved) beside OpenCV's template matching alone on the same grey search area and
// pattern, in steps per second: the step's rate over the matching's is what to read (aim: at
// least 0.8). Search boxes of 81 x 81 (the box the tracker starts with) and 600 x 600, a pattern of
// 41 x 41. Both sides run on one thread.
#include "VnImage.h"
#include "VnRastrel.h"
#include "VnTrackStep.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <random>

namespace {

constexpr int kTrackBenchWidth = 1920;
constexpr int kTrackBenchHeight = 1080;
constexpr int kTrackBenchPattern = 41;

// A textured colour frame, the pattern cut at its centre and a search box of aSide around it.
struct TrackBenchScene
{
    VnImage frame{kTrackBenchWidth, kTrackBenchHeight, 3, nullptr, 4};
    VnImage pattern;
    QRect patternBox;
    QRect searchBox;

    explicit TrackBenchScene(int aSide)
    {
        std::mt19937 random(5);
        for (int y = 0; y < kTrackBenchHeight; ++y) {
            uchar* row = frame.getData() + y * frame.getStep();
            for (int x = 0; x < 3 * kTrackBenchWidth; ++x)
                row[x] = uchar(random());
        }
        const QPoint centre(kTrackBenchWidth / 2, kTrackBenchHeight / 2);
        const int half = kTrackBenchPattern / 2;
        patternBox = QRect(centre - QPoint(half, half), centre + QPoint(half, half));
        searchBox = QRect(centre - QPoint(aSide / 2, aSide / 2), QSize(aSide, aSide));
        VnTrackStep::cropGrey(*VnRastrel::getInstance(nullptr), frame, patternBox, VnTrackStep::LumaOfThree, pattern);
    }
};

cv::Mat trackBenchMat(VnImage& anImage)
{
    return cv::Mat(anImage.getHeight(), anImage.getWidth(), CV_8UC1, anImage.getData(), size_t(anImage.getStep()));
}

void trackBenchRate(benchmark::State& aState)
{
    aState.counters["steps/s"] = benchmark::Counter(double(aState.iterations()), benchmark::Counter::kIsRate);
}

void BM_TrackingStep(benchmark::State& aState)
{
    TrackBenchScene scene(int(aState.range(0)));
    const VnRastrel& lib = *VnRastrel::getInstance(nullptr);
    const QSize limit(kTrackBenchWidth, kTrackBenchHeight);
    for (auto _ : aState) {
        const auto result = VnTrackStep::trackPattern(lib, scene.frame, scene.pattern, scene.searchBox,
                                                      scene.patternBox, VnRastrel::MatchZeroMeanNormed, 50, limit);
        if (!result.found)
            aState.SkipWithError("pattern lost");
        benchmark::DoNotOptimize(result);
    }
    trackBenchRate(aState);
}

void BM_TrackingMatchTemplate(benchmark::State& aState)
{
    TrackBenchScene scene(int(aState.range(0)));
    VnImage search;
    VnTrackStep::cropGrey(*VnRastrel::getInstance(nullptr), scene.frame, scene.searchBox, VnTrackStep::LumaOfThree,
                          search);
    const cv::Mat image = trackBenchMat(search);
    const cv::Mat templ = trackBenchMat(scene.pattern);
    cv::Mat scores;
    for (auto _ : aState) {
        cv::matchTemplate(image, templ, scores, cv::TM_CCOEFF_NORMED);
        benchmark::DoNotOptimize(scores.data);
    }
    trackBenchRate(aState);
}

// The step's two parts alone: the grey crop of the search box, and the pattern search in it.
void BM_TrackingCrop(benchmark::State& aState)
{
    TrackBenchScene scene(int(aState.range(0)));
    const VnRastrel& lib = *VnRastrel::getInstance(nullptr);
    VnImage crop;
    for (auto _ : aState)
        benchmark::DoNotOptimize(
            VnTrackStep::cropGrey(lib, scene.frame, scene.searchBox, VnTrackStep::LumaOfThreeOrMore, crop));
    trackBenchRate(aState);
}

void BM_TrackingFindPattern(benchmark::State& aState)
{
    TrackBenchScene scene(int(aState.range(0)));
    const VnRastrel& lib = *VnRastrel::getInstance(nullptr);
    VnImage search;
    VnTrackStep::cropGrey(lib, scene.frame, scene.searchBox, VnTrackStep::LumaOfThree, search);
    QPoint at;
    float score = 0.0f;
    for (auto _ : aState)
        benchmark::DoNotOptimize(lib.findPattern(&search, &scene.pattern, VnRastrel::MatchZeroMeanNormed, at, score));
    trackBenchRate(aState);
}

} // namespace

BENCHMARK(BM_TrackingCrop)->Arg(81)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackingFindPattern)->Arg(81)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackingStep)->Arg(81)->Arg(600)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrackingMatchTemplate)->Arg(81)->Arg(600)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    cv::setNumThreads(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
