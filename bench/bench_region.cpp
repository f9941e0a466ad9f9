// Regions: fitting a free-hand stroke of 500, 2,000 and 5,000 points beside OpenCV's polygon
// simplification (cv::approxPolyDP) of the same points to the same tolerance; and one sweep of hit
// tests over 100 regions of 200 nodes beside QPolygonF::containsPoint on the same flattened
// outlines. Aims: a 2,000-point stroke fits within 16 ms; the sweep's ratio at most 1.3. Read the
// counters "ratio" (ours over the reference), "ours_ms" / "ours_us" and "reference_ms" /
// "reference_us".
#include "MyQCanvas.h"
#include "SplineOptymize.h"
#include "VnScRegion.h"

#include <QApplication>
#include <QPolygonF>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace {

using RegionBenchClock = std::chrono::steady_clock;

double regionBenchSeconds(RegionBenchClock::time_point aStart)
{
    return std::chrono::duration<double>(RegionBenchClock::now() - aStart).count();
}

// A hand-drawn closed stroke of aCount whole-pixel points about 6 pixels apart, as the pencil
// records them: a wobbly loop with a little tremor.
std::vector<QPointF> regionBenchStroke(int aCount)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> tremor(-0.7, 0.7);
    const double radius = aCount * 6.0 / (2.0 * 3.14159265358979);
    std::vector<QPointF> stroke;
    for (int i = 0; i < aCount; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / aCount;
        const double r = radius + 0.1 * radius * std::sin(7.0 * a);
        stroke.emplace_back(std::lround(r * std::cos(a) + tremor(random)),
                            std::lround(r * std::sin(a) + tremor(random)));
    }
    return stroke;
}

void BM_FitStroke(benchmark::State& aState)
{
    const int count = int(aState.range(0));
    const std::vector<QPointF> stroke = regionBenchStroke(count);
    std::vector<cv::Point2f> cvStroke;
    for (const QPointF& p : stroke)
        cvStroke.emplace_back(float(p.x()), float(p.y()));
    std::vector<QPointF> out(4 * stroke.size());
    double ours = 0.0, reference = 0.0;
    int segments = 0;
    for (auto _ : aState) {
        auto start = RegionBenchClock::now();
        segments = SplineOptymize::fitCubicSegments(out.data(), stroke.data(), count, QPointF(), 0.5, count);
        benchmark::DoNotOptimize(out.data());
        const double one = regionBenchSeconds(start);
        ours += one;
        start = RegionBenchClock::now();
        std::vector<cv::Point2f> simplified;
        cv::approxPolyDP(cvStroke, simplified, std::sqrt(0.5), false);
        benchmark::DoNotOptimize(simplified.data());
        reference += regionBenchSeconds(start);
        aState.SetIterationTime(one);
    }
    aState.counters["segments"] = segments;
    aState.counters["ours_ms"] = benchmark::Counter(ours * 1e3, benchmark::Counter::kAvgIterations);
    aState.counters["reference_ms"] = benchmark::Counter(reference * 1e3, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = reference > 0.0 ? ours / reference : 0.0;
}
BENCHMARK(BM_FitStroke)->Arg(500)->Arg(2000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

// 100 closed regions of 200 curved nodes on a 10 by 10 grid, and a probe every 7 pixels across
// them: one iteration asks every region about every probe.
void BM_HitSweep(benchmark::State& aState)
{
    MyQCanvas canvas(1000, 1000);
    std::vector<std::unique_ptr<VnScRegion>> regions;
    std::vector<QPolygonF> outlines;
    for (int r = 0; r < 100; ++r) {
        const QPointF centre(50 + 100 * (r % 10), 50 + 100 * (r / 10));
        QPolygon points;
        for (int i = 0; i < 200; ++i) {
            const double a = 2.0 * 3.14159265358979 * i / 200.0;
            const double radius = 40.0 + 4.0 * std::sin(9.0 * a);
            const QPointF anchor = centre + QPointF(radius * std::cos(a), radius * std::sin(a));
            const QPointF tangent(-std::sin(a) * 0.4, std::cos(a) * 0.4);
            points << (anchor - tangent).toPoint() << anchor.toPoint() << (anchor + tangent).toPoint();
        }
        auto region = std::make_unique<VnScRegion>(nullptr, &canvas, QString::number(r + 1), nullptr);
        region->setPoints(points, QVector<NodeState>(200));
        region->setClosed(true);
        outlines.push_back(QPolygonF(region->flattenedOutline()));
        regions.push_back(std::move(region));
    }
    std::vector<QPoint> probes;
    for (int y = 0; y < 1000; y += 7)
        for (int x = 0; x < 1000; x += 7)
            probes.emplace_back(x, y);
    double ours = 0.0, reference = 0.0;
    long hits = 0, referenceHits = 0;
    for (auto _ : aState) {
        hits = referenceHits = 0;
        auto start = RegionBenchClock::now();
        for (const QPoint& p : probes) {
            for (auto& region : regions) {
                int segment = -1;
                hits += region->isPointOnObject(p, &segment, 4);
            }
        }
        const double one = regionBenchSeconds(start);
        ours += one;
        start = RegionBenchClock::now();
        for (const QPoint& p : probes) {
            for (const QPolygonF& outline : outlines)
                referenceHits += outline.containsPoint(QPointF(p), Qt::OddEvenFill);
        }
        reference += regionBenchSeconds(start);
        aState.SetIterationTime(one);
    }
    aState.counters["hits"] = double(hits);
    aState.counters["reference_hits"] = double(referenceHits);
    aState.counters["ours_us"] = benchmark::Counter(ours * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["reference_us"] = benchmark::Counter(reference * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = reference > 0.0 ? ours / reference : 0.0;
}
BENCHMARK(BM_HitSweep)->UseManualTime()->Unit(benchmark::kMillisecond);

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
