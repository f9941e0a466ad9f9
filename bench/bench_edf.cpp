// Extended depth of focus: the composition of a focus series of the device world's tissue beside a
// plain OpenCV Laplacian-maximum stack of the same slices (grey, Laplacian, absolute value,
// per-pixel maximum, gather), the cost of the focus window's size, the alignment of a pair beside
// the same number of plain cv::matchTemplate calls of the same sizes, and the peak memory of a
// composition. Every figure is a ratio to its reference measured in the same run.
#include "SfEdfComposer.h"

#include "EdfTissueSeries.h"

#include "VnImage.h"

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <QFile>
#include <QPoint>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using EdfClock = std::chrono::steady_clock;

constexpr int kEdfSlices = 5;

// K slices of the tissue over the same stretch of slide at every size, slice i seen shifted by
// aShift * i pixels.
std::vector<VnImage> edfSlices(int aWidth, int aHeight, int aCount, QPoint aShift = QPoint())
{
    std::vector<QPoint> shifts;
    for (int i = 0; i < aCount; ++i)
        shifts.push_back(aShift * i);
    return EdfTest::tissueSeries(aWidth, aHeight, aCount, shifts, 160.0 / aWidth).slices;
}

cv::Mat edfBenchMat(const VnImage& anImage)
{
    return cv::Mat(anImage.getHeight(), anImage.getWidth(), CV_8UC(anImage.getChannelNum()),
                   const_cast<uchar*>(anImage.getData()), size_t(anImage.getStep()));
}

void composeSlices(const std::vector<VnImage>& aSlices, int aWindow)
{
    SfEdfComposer composer;
    composer.setParameters(aWindow, 1);
    const size_t last = aSlices.size() - 1;
    for (size_t i = 0; i <= last; ++i)
        composer.updateEdf(&aSlices[i], i == 0, i == last);
    std::unique_ptr<VnImage> result(composer.copyResult());
    benchmark::DoNotOptimize(result->getData());
}

// The plain reference: the sharpest slice per pixel by the absolute Laplacian of its grey values.
void laplacianStack(const std::vector<VnImage>& aSlices)
{
    const cv::Mat first = edfBenchMat(aSlices.front());
    cv::Mat result = first.clone();
    cv::Mat best(first.size(), CV_8U, cv::Scalar(0));
    cv::Mat grey, laplacian, sharpness, mask;
    for (const VnImage& slice : aSlices) {
        const cv::Mat image = edfBenchMat(slice);
        cv::cvtColor(image, grey, cv::COLOR_RGB2GRAY);
        cv::Laplacian(grey, laplacian, CV_16S, 3);
        cv::convertScaleAbs(laplacian, sharpness);
        cv::compare(sharpness, best, mask, cv::CMP_GT);
        cv::max(sharpness, best, best);
        image.copyTo(result, mask);
    }
    benchmark::DoNotOptimize(result.data);
}

template <typename Work> double timed(Work&& aWork)
{
    const auto start = EdfClock::now();
    aWork();
    return std::chrono::duration<double>(EdfClock::now() - start).count();
}

// Ours (window N) beside the Laplacian stack, per megapixel and slice.
void BM_EdfComposeBesideLaplacianStack(benchmark::State& aState)
{
    const int window = int(aState.range(0));
    const std::vector<VnImage> slices = edfSlices(1024, 768, kEdfSlices);
    const double units = 1024.0 * 768.0 / 1e6 * kEdfSlices;
    double ours = 0.0, reference = 0.0;
    for (auto _ : aState) {
        const double o = timed([&] { composeSlices(slices, window); });
        reference += timed([&] { laplacianStack(slices); });
        ours += o;
        aState.SetIterationTime(o);
    }
    const double n = double(aState.iterations());
    aState.counters["ms_per_MP_slice"] = ours / n / units * 1e3;
    aState.counters["reference_ms_per_MP_slice"] = reference / n / units * 1e3;
    aState.counters["ratio"] = ours / reference; // target: at most 3
}
BENCHMARK(BM_EdfComposeBesideLaplacianStack)->Arg(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// The window's side costs nothing: N = 19 beside N = 3 on the same slices.
void BM_EdfWindowCost(benchmark::State& aState)
{
    const std::vector<VnImage> slices = edfSlices(1024, 768, kEdfSlices);
    double small = 0.0, large = 0.0;
    for (auto _ : aState) {
        small += timed([&] { composeSlices(slices, 3); });
        const double l = timed([&] { composeSlices(slices, 19); });
        large += l;
        aState.SetIterationTime(l);
    }
    aState.counters["n19_over_n3"] = large / small; // target: within 1.1
}
BENCHMARK(BM_EdfWindowCost)->UseManualTime()->Unit(benchmark::kMillisecond);

// One pair's alignment beside the same template matches done plainly: the candidate sizes of the
// sweep, each searched in the whole grey picture.
void BM_EdfAlignBesideMatchTemplate(benchmark::State& aState)
{
    const int w = int(aState.range(0)), h = w * 3 / 4;
    const std::vector<VnImage> pair = edfSlices(w, h, 2, QPoint(3, -2));
    const int w4 = w / 4 * 4, h4 = h / 4 * 4, halfW = w4 / 2, halfH = h4 / 2;
    std::vector<cv::Size> sizes;
    for (int width = int(double(halfW) * double(0.99f)); width <= int(double(halfW) * double(1.01f)); ++width) {
        const float s = float(width) / float(halfW);
        sizes.emplace_back(int(float(halfW) * s), int(float(halfH) * s));
    }
    cv::Mat previousGrey, currentGrey, scores;
    cv::cvtColor(edfBenchMat(pair[0]), previousGrey, cv::COLOR_RGB2GRAY);
    cv::cvtColor(edfBenchMat(pair[1]), currentGrey, cv::COLOR_RGB2GRAY);
    std::vector<cv::Mat> templates;
    for (const cv::Size& size : sizes)
        templates.push_back(previousGrey(cv::Rect(w4 / 4, h4 / 4, size.width, size.height)).clone());
    double ours = 0.0, reference = 0.0;
    for (auto _ : aState) {
        const double o = timed([&] {
            SfEdfComposer composer;
            composer.findTransform(&pair[0], &pair[1]);
            benchmark::DoNotOptimize(composer.transforms().size());
        });
        reference += timed([&] {
            for (const cv::Mat& pattern : templates)
                cv::matchTemplate(currentGrey, pattern, scores, cv::TM_CCOEFF_NORMED);
            benchmark::DoNotOptimize(scores.data);
        });
        ours += o;
        aState.SetIterationTime(o);
    }
    aState.counters["candidates"] = double(sizes.size());
    aState.counters["ratio"] = ours / reference; // target: at most 1.2
}
BENCHMARK(BM_EdfAlignBesideMatchTemplate)->Arg(640)->Arg(1280)->UseManualTime()->Unit(benchmark::kMillisecond);

long edfStatusKilobytes(const char* aKey)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(aKey, 0) == 0)
            return std::stol(line.substr(std::string(aKey).size()));
    return -1;
}

// The most memory one composition of 2 megapixel slices holds at once beyond the slices, per
// megapixel: the process's peak resident size is reset first (Linux: clear_refs 5).
void BM_EdfPeakMemory(benchmark::State& aState)
{
    const int w = 1632, h = 1224;
    const std::vector<VnImage> slices = edfSlices(w, h, kEdfSlices);
    // Large blocks straight from the system and back to it when freed, so that every run starts
    // from the same resident size (the allocator would otherwise keep the first run's blocks).
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    for (auto _ : aState) {
        malloc_trim(0); // what earlier work freed goes back to the system
        const long before = edfStatusKilobytes("VmRSS:");
        QFile refs("/proc/self/clear_refs");
        const bool reset = refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
        refs.close();
        composeSlices(slices, 7);
        const long peak = edfStatusKilobytes("VmHWM:");
        aState.counters["peak_bytes_per_pixel"] =
            reset && before > 0 ? double(peak - before) * 1024.0 / (double(w) * double(h)) : -1.0;
    }
}
BENCHMARK(BM_EdfPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
