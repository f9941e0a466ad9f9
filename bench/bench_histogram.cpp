// The histogram's cost per frame on the GUI thread: VnGuiHistogram::computeHistogram of a
// 1920 x 1080 frame (hidden widget, so no drawing) beside a plain single pass that counts the
// frame's three channels into three tables, in the same run. Target: at most 1.5 times the plain
// count (counter "ratio"). Two frames: camera noise (random bytes) and a flat field (one colour,
// where every count lands in the same entry).
#include "VnGuiHistogram.h"
#include "VnImage.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

VnImage frame(bool aNoise)
{
    VnImage image(kWidth, kHeight, 3, nullptr, 4);
    std::mt19937 random(7);
    uchar* data = image.getData();
    for (int i = 0; i < image.getStep() * kHeight; ++i)
        data[i] = aNoise ? uchar(random()) : uchar(90 + i % 3);
    return image;
}

// The reference: one pass over the pixels, three tables.
void plainCount(const VnImage& anImage, unsigned int* aCounts)
{
    std::fill(aCounts, aCounts + VnGuiHistogram::kHeights, 0u);
    unsigned int* red = aCounts;
    unsigned int* green = aCounts + 256;
    unsigned int* blue = aCounts + 512;
    for (int y = 0; y < anImage.getHeight(); ++y) {
        const uchar* p = anImage.getData() + qsizetype(y) * anImage.getStep();
        for (int x = 0; x < anImage.getWidth(); ++x, p += 3) {
            ++blue[p[0]];
            ++green[p[1]];
            ++red[p[2]];
        }
    }
}

void BM_Histogram(benchmark::State& aState, bool aNoise)
{
    VnImage image = frame(aNoise);
    VnGuiHistogram histogram;
    unsigned int counts[VnGuiHistogram::kHeights];
    double ours = 0.0, plain = 0.0;
    for (auto _ : aState) {
        QElapsedTimer timer;
        timer.start();
        plainCount(image, counts);
        benchmark::DoNotOptimize(counts);
        const double reference = timer.nsecsElapsed() / 1e9;
        timer.restart();
        histogram.computeHistogram(&image);
        benchmark::DoNotOptimize(histogram.getHistogram());
        const double own = timer.nsecsElapsed() / 1e9;
        aState.SetIterationTime(own);
        ours += own;
        plain += reference;
    }
    aState.counters["plain_ms"] = benchmark::Counter(plain * 1000.0, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = plain > 0.0 ? ours / plain : 0.0;
}

BENCHMARK_CAPTURE(BM_Histogram, Noise, true)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_Histogram, Flat, false)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
