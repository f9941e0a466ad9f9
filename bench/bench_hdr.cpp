// Rastrel's merge and tone mapping of a three-exposure bracket beside OpenCV's exposure fusion
// (Mertens) on the same 8-bit bracket, per megapixel: the pair's ratio is what to read (aim: at
// most 0.5). Both sides run on one thread, so the ratio compares the work and not how many cores
// a shared machine lends each side. Frames: 1 megapixel and a 5-megapixel microscope camera
// (2560 x 1920).
#include "VnImage.h"
#include "VnRastrel.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// A scene over four decades of radiance (a smooth ramp with texture and colour), rendered at the
// times 1/4, 1 and 4 through the response Rastrel states (v = 255 (E t)^(1 / 2.2), clipped).
struct HdrBenchBracket
{
    std::unique_ptr<VnImage> exposures[3];

    HdrBenchBracket(int aWidth, int aHeight)
    {
        const float times[3] = {0.25f, 1.0f, 4.0f};
        for (auto& exposure : exposures)
            exposure = std::make_unique<VnImage>(aWidth, aHeight, 3, nullptr, 4);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> texture(0.8f, 1.2f);
        for (int y = 0; y < aHeight; ++y) {
            for (int x = 0; x < aWidth; ++x) {
                const float base = std::pow(10.0f, -3.0f + 4.0f * float(x) / float(aWidth - 1)) * texture(random);
                const float colour[3] = {base, base * (0.6f + 0.4f * float(y) / float(aHeight)), base * 0.8f};
                for (int k = 0; k < 3; ++k) {
                    uchar* pixel = exposures[k]->getData() + y * exposures[k]->getStep() + 3 * x;
                    for (int c = 0; c < 3; ++c) {
                        const float value = 255.0f * std::pow(std::min(1.0f, colour[c] * times[k]), 1.0f / 2.2f);
                        pixel[c] = uchar(std::lround(value));
                    }
                }
            }
        }
    }

    cv::Mat mat(int anIndex) const
    {
        VnImage& image = *exposures[anIndex];
        return cv::Mat(image.getHeight(), image.getWidth(), CV_8UC3, image.getData(), size_t(image.getStep()));
    }
};

void setPixels(benchmark::State& aState, int aWidth, int aHeight)
{
    const double megapixels = double(aWidth) * double(aHeight) / 1e6;
    aState.counters["Mpixel/s"] =
        benchmark::Counter(megapixels * double(aState.iterations()), benchmark::Counter::kIsRate);
}

void BM_ToneMapping_Rastrel(benchmark::State& aState)
{
    const int width = int(aState.range(0));
    const int height = int(aState.range(1));
    const HdrBenchBracket bracket(width, height);
    VnRastrel* rastrel = VnRastrel::getInstance(nullptr);
    for (auto _ : aState) {
        std::unique_ptr<VnImage> result(rastrel->applyToneMapping(
            bracket.exposures[2].get(), bracket.exposures[0].get(), bracket.exposures[1].get(), 4.0f, 2.2f, 0.0f));
        benchmark::DoNotOptimize(result.get());
        if (!result)
            aState.SkipWithError("no result");
    }
    setPixels(aState, width, height);
}

void BM_ToneMapping_MergeMertens(benchmark::State& aState)
{
    const int width = int(aState.range(0));
    const int height = int(aState.range(1));
    const HdrBenchBracket bracket(width, height);
    const std::vector<cv::Mat> images = {bracket.mat(2), bracket.mat(0), bracket.mat(1)};
    cv::Ptr<cv::MergeMertens> merge = cv::createMergeMertens();
    cv::Mat fused;
    for (auto _ : aState) {
        merge->process(images, fused);
        benchmark::DoNotOptimize(fused.data);
    }
    setPixels(aState, width, height);
}

void hdrFrameSizes(benchmark::internal::Benchmark* aBenchmark)
{
    aBenchmark->Args({1280, 800})->Args({2560, 1920})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ToneMapping_Rastrel)->Apply(hdrFrameSizes);
BENCHMARK(BM_ToneMapping_MergeMertens)->Apply(hdrFrameSizes);

int main(int argc, char** argv)
{
    cv::setNumThreads(0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
