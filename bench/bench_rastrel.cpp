// Rastrel's per-frame operations beside the plain memcpy or OpenCV call that does the same
// work on the same buffers, so that the ratio of each pair is what to read (aim: at most 1.3).
// Frames: full HD (1920 x 1080) and a 5-megapixel microscope camera (2560 x 1920).
#include "VnImage.h"
#include "VnRastrel.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>

namespace {

// The Rastrel lambdas call this inside the timed loop, so whatever getInstance costs per call is
// counted in their times and not in the memcpy or OpenCV references.
VnRastrel* rastrel()
{
    return VnRastrel::getInstance(nullptr);
}

// A frame of random bytes (padding included).
VnImage frame(int aWidth, int aHeight, int aChannels, unsigned aSeed)
{
    VnImage image(aWidth, aHeight, aChannels, nullptr, 4);
    // A fixed seed gives the same bytes each run, and each pair shares its seed (both swapRB
    // benchmarks use 2, both alphaCombine bases 3), so the Rastrel side and its reference process
    // identical data.
    std::mt19937 random(aSeed);
    uchar* data = image.getData();
    // The bound is the step times the height, so the row padding also holds random bytes; each
    // byte is the low eight bits of one 32-bit draw.
    for (int i = 0; i < image.getStep() * aHeight; ++i)
        data[i] = uchar(random());
    return image;
}

cv::Mat matOf(VnImage& anImage)
{
    // The Mat wraps the image's own buffer and step without copying, so the VnImage must outlive
    // it; when an output Mat already has the right size and type, OpenCV writes straight into the
    // target image's buffer.
    return cv::Mat(anImage.getHeight(), anImage.getWidth(), CV_8UC(anImage.getChannelNum()), anImage.getData(),
                   size_t(anImage.getStep()));
}

void setBytes(benchmark::State& aState, const VnImage& anImage)
{
    // Padding is counted because the step is used, not the width times the channels: a 1920 x 1080
    // three-channel frame with a 5760-byte step counts 6,220,800 bytes per iteration.
    aState.SetBytesProcessed(int64_t(aState.iterations()) * anImage.getStep() * anImage.getHeight());
}

// Times aWork once per iteration; anImage's bytes count as processed each time.
template <typename Work> void measure(benchmark::State& aState, const VnImage& anImage, Work aWork)
{
    for (auto _ : aState) {
        // Buffers are allocated before the loop, so only the operation itself is timed.
        aWork();
        // Keeps the compiler from dropping or moving the stores of aWork, whose results are never
        // read.
        benchmark::ClobberMemory();
    }
    // Called after the loop because the iteration count is only final then.
    setBytes(aState, anImage);
}

// --- copy ----------------------------------------------------------------------------------------

void BM_Copy_Rastrel(benchmark::State& aState)
{
    VnImage source = frame(int(aState.range(0)), int(aState.range(1)), 3, 1);
    VnImage target(source.getWidth(), source.getHeight(), 3);
    measure(aState, source, [&] { rastrel()->copy(&source, &target); });
}

void BM_Copy_Memcpy(benchmark::State& aState)
{
    VnImage source = frame(int(aState.range(0)), int(aState.range(1)), 3, 1);
    VnImage target(source.getWidth(), source.getHeight(), 3);
    measure(aState, source, [&] {
        // Copies step times height, the same span setBytes counts, so both copy benchmarks report
        // bytes on the same basis.
        std::memcpy(target.getData(), source.getData(), size_t(source.getStep()) * size_t(source.getHeight()));
    });
}

// --- swapRB --------------------------------------------------------------------------------------

void BM_SwapRB_Rastrel(benchmark::State& aState)
{
    VnImage source = frame(int(aState.range(0)), int(aState.range(1)), 3, 2);
    VnImage target(source.getWidth(), source.getHeight(), 3);
    measure(aState, source, [&] { rastrel()->swapRB(&source, &target); });
}

// In place, as the pipeline's feeder and deliver thread do it.
void BM_SwapRB_RastrelInPlace(benchmark::State& aState)
{
    VnImage image = frame(int(aState.range(0)), int(aState.range(1)), 3, 2);
    // Each iteration swaps the channels back again; the image alternates between the two orders,
    // which does not change the work done.
    measure(aState, image, [&] { image.swapRB(); });
}

void BM_SwapRB_OpenCV(benchmark::State& aState)
{
    VnImage source = frame(int(aState.range(0)), int(aState.range(1)), 3, 2);
    VnImage target(source.getWidth(), source.getHeight(), 3);
    const cv::Mat in = matOf(source);
    cv::Mat out = matOf(target);
    // Reversing three channels is the same work as swapRB.
    measure(aState, source, [&] { cv::cvtColor(in, out, cv::COLOR_RGB2BGR); });
}

// --- alphaCombine --------------------------------------------------------------------------------

void BM_AlphaCombine_Rastrel(benchmark::State& aState)
{
    VnImage base = frame(int(aState.range(0)), int(aState.range(1)), 3, 3);
    // The overlay has four channels; its fourth is the alpha the blend weighs by.
    const VnImage overlay = frame(base.getWidth(), base.getHeight(), 4, 4);
    VnImage result(base.getWidth(), base.getHeight(), 3);
    measure(aState, base, [&] { rastrel()->alphaCombine(&base, &overlay, VnRastrel::AlphaOver, &result); });
}

// OpenCV's per-pixel weighted blend, with the overlay's colour and the two weight planes
// prepared outside the timed loop (which favours the reference).
void BM_AlphaCombine_OpenCV(benchmark::State& aState)
{
    VnImage base = frame(int(aState.range(0)), int(aState.range(1)), 3, 3);
    VnImage overlay = frame(base.getWidth(), base.getHeight(), 4, 4);
    VnImage result(base.getWidth(), base.getHeight(), 3);
    cv::Mat colour, alpha, weight, keep;
    cv::cvtColor(matOf(overlay), colour, cv::COLOR_RGBA2RGB);
    // Alpha byte 51 becomes weight 0.2 and keep 0.8, so the output pixel is 0.8 of the base plus
    // 0.2 of the overlay's colour.
    cv::extractChannel(matOf(overlay), alpha, 3);
    alpha.convertTo(weight, CV_32F, 1.0 / 255.0);
    cv::subtract(cv::Scalar(1.0), weight, keep);
    const cv::Mat in = matOf(base);
    cv::Mat out = matOf(result);
    // blendLinear applies both weight planes to every pixel, which is the per-pixel cost the
    // Rastrel alpha blend is set against.
    measure(aState, base, [&] { cv::blendLinear(in, colour, keep, weight, out); });
}

// --- resize --------------------------------------------------------------------------------------

void BM_Resize_Rastrel(benchmark::State& aState)
{
    const VnImage source = frame(int(aState.range(0)), int(aState.range(1)), 3, 5);
    // Half size: 1920 x 1080 becomes 960 x 540; the bytes are counted from the source, not the
    // smaller target.
    VnImage target(source.getWidth() / 2, source.getHeight() / 2, 3);
    measure(aState, source, [&] { rastrel()->resize(&source, &target, VnRastrel::ScaleSmooth); });
}

void BM_Resize_OpenCV(benchmark::State& aState)
{
    VnImage source = frame(int(aState.range(0)), int(aState.range(1)), 3, 5);
    VnImage target(source.getWidth() / 2, source.getHeight() / 2, 3);
    const cv::Mat in = matOf(source);
    cv::Mat out = matOf(target);
    measure(aState, source, [&] { cv::resize(in, out, out.size(), 0, 0, cv::INTER_AREA); });
}

// A display rendition at a zoom that is not a whole fraction (0.37).
void BM_ResizeZoom_Rastrel(benchmark::State& aState)
{
    const VnImage source = frame(int(aState.range(0)), int(aState.range(1)), 3, 6);
    // The product is truncated: 1920 x 1080 gives 710 x 399, and 2560 x 1920 gives 947 x 710.
    VnImage target(int(source.getWidth() * 0.37), int(source.getHeight() * 0.37), 3);
    measure(aState, source, [&] { rastrel()->resize(&source, &target, VnRastrel::ScaleSmooth); });
}

void BM_ResizeZoom_OpenCV(benchmark::State& aState)
{
    VnImage source = frame(int(aState.range(0)), int(aState.range(1)), 3, 6);
    VnImage target(int(source.getWidth() * 0.37), int(source.getHeight() * 0.37), 3);
    const cv::Mat in = matOf(source);
    cv::Mat out = matOf(target);
    // The size is passed explicitly so the zero scale factors are ignored and the output keeps the
    // truncated size of the target.
    measure(aState, source, [&] { cv::resize(in, out, out.size(), 0, 0, cv::INTER_AREA); });
}

// --- grayToRGB -----------------------------------------------------------------------------------

void BM_GrayToRGB_Rastrel(benchmark::State& aState)
{
    VnImage grey = frame(int(aState.range(0)), int(aState.range(1)), 1, 7);
    VnImage rgb(grey.getWidth(), grey.getHeight(), 3);
    // Bytes are counted from the three-channel output, as in the OpenCV reference.
    measure(aState, rgb, [&] { rastrel()->grayToRGB(&grey, &rgb); });
}

void BM_GrayToRGB_OpenCV(benchmark::State& aState)
{
    VnImage grey = frame(int(aState.range(0)), int(aState.range(1)), 1, 7);
    VnImage rgb(grey.getWidth(), grey.getHeight(), 3);
    const cv::Mat in = matOf(grey);
    cv::Mat out = matOf(rgb);
    measure(aState, rgb, [&] { cv::cvtColor(in, out, cv::COLOR_GRAY2RGB); });
}

// In place, as the deliver thread does it with one-channel results: a new buffer per frame.
void BM_GrayToRGB_RastrelInPlace(benchmark::State& aState)
{
    const VnImage grey = frame(int(aState.range(0)), int(aState.range(1)), 1, 7);
    VnImage image;
    for (auto _ : aState) {
        aState.PauseTiming();
        // Restoring the one-channel image happens with timing paused, so every iteration starts
        // from grey and only the conversion is timed.
        image = grey;
        aState.ResumeTiming();
        image.grayToRGB();
        benchmark::ClobberMemory();
    }
    // Counted from the one-channel source, this is about a third of what the other two grayToRGB
    // benchmarks count from rgb, so compare times rather than bytes per second.
    setBytes(aState, grey);
}

void frameSizes(benchmark::internal::Benchmark* aBenchmark)
{
    // The two arguments become range(0) and range(1), the width and the height.
    aBenchmark->Args({1920, 1080})->Args({2560, 1920})->Unit(benchmark::kMicrosecond);
}

} // namespace

// Each Rastrel benchmark is registered next to its reference, so each ratio is read from
// neighbouring rows.
BENCHMARK(BM_Copy_Rastrel)->Apply(frameSizes);
BENCHMARK(BM_Copy_Memcpy)->Apply(frameSizes);
BENCHMARK(BM_SwapRB_Rastrel)->Apply(frameSizes);
BENCHMARK(BM_SwapRB_OpenCV)->Apply(frameSizes);
BENCHMARK(BM_SwapRB_RastrelInPlace)->Apply(frameSizes);
BENCHMARK(BM_AlphaCombine_Rastrel)->Apply(frameSizes);
BENCHMARK(BM_AlphaCombine_OpenCV)->Apply(frameSizes);
BENCHMARK(BM_Resize_Rastrel)->Apply(frameSizes);
BENCHMARK(BM_Resize_OpenCV)->Apply(frameSizes);
BENCHMARK(BM_ResizeZoom_Rastrel)->Apply(frameSizes);
BENCHMARK(BM_ResizeZoom_OpenCV)->Apply(frameSizes);
BENCHMARK(BM_GrayToRGB_Rastrel)->Apply(frameSizes);
BENCHMARK(BM_GrayToRGB_OpenCV)->Apply(frameSizes);
BENCHMARK(BM_GrayToRGB_RastrelInPlace)->Apply(frameSizes);

BENCHMARK_MAIN();
