// Masks with many nodes: the hit test beside a plain crossing-number test over the same outline
// flattened once (aim: at most 2x, growing linearly with the nodes), and drawing a mask beside
// QPainter::drawPolygon of its points (aim: at most 1.3x).
#include "VnScMask.h"
#include "VnViewGeometry.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// aNodes smooth nodes on a circle whose segments are about six pixels long, with short tangents,
// so every segment is a slight curve.
QPolygon circle(int aNodes)
{
    const double radius = aNodes * 6.0 / (2.0 * std::numbers::pi);
    const QPointF centre(radius + 20, radius + 20);
    QPolygon points;
    for (int i = 0; i < aNodes; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / aNodes;
        const QPointF anchor = centre + radius * QPointF(std::cos(angle), std::sin(angle));
        const QPointF tangent = 2.0 * QPointF(-std::sin(angle), std::cos(angle));
        points << (anchor - tangent).toPoint() << anchor.toPoint() << (anchor + tangent).toPoint();
    }
    return points;
}

// Points across the outline's box: inside, outside and near the curve.
std::vector<QPoint> probes(const QPolygon& anOutline)
{
    const QRect box = anOutline.boundingRect().adjusted(-10, -10, 10, 10);
    std::vector<QPoint> result;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            result.emplace_back(box.left() + box.width() * x / 7, box.top() + box.height() * y / 7);
    }
    return result;
}

// The closed outline as one polyline, flattened the way the hit test flattens its segments.
QPolygon flattenedOnce(const QPolygon& aPoints)
{
    QPolygon flat;
    const qsizetype count = aPoints.size();
    for (qsizetype i = 1; i + 3 < count; i += 3)
        flat << VnViewGeometry::cubicBezier(aPoints, int(i));
    flat << VnViewGeometry::cubicBezier(QPolygon{aPoints[count - 2], aPoints[count - 1], aPoints[0], aPoints[1]});
    return flat;
}

// The textbook even-odd crossing-number test.
bool crossingNumber(const QPolygon& aPolygon, const QPoint& aPoint)
{
    bool inside = false;
    const qsizetype count = aPolygon.size();
    for (qsizetype i = 0, j = count - 1; i < count; j = i++) {
        const QPoint& a = aPolygon[i];
        const QPoint& b = aPolygon[j];
        if ((a.y() > aPoint.y()) != (b.y() > aPoint.y()) &&
            aPoint.x() < a.x() + double(aPoint.y() - a.y()) * (b.x() - a.x()) / double(b.y() - a.y()))
            inside = !inside;
    }
    return inside;
}

struct MaskFixture
{
    explicit MaskFixture(int aNodes) : points(circle(aNodes)), probePoints(probes(points))
    {
        mask.setPoints(points, QVector<NodeState>(aNodes));
        mask.setClosed(true);
        mask.setColor(Qt::red);
        mask.show();
    }
    QPolygon points;
    std::vector<QPoint> probePoints;
    VnScMask mask{nullptr, nullptr, "1", nullptr};
};

void BM_IsPointOnObject_Mask(benchmark::State& aState)
{
    MaskFixture fixture(int(aState.range(0)));
    int segment = -1;
    fixture.mask.isPointOnObject(QPoint(), &segment, 4); // flattens the outline once
    for (auto _ : aState) {
        for (const QPoint& point : fixture.probePoints)
            benchmark::DoNotOptimize(fixture.mask.isPointOnObject(point, &segment, 4));
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * int64_t(fixture.probePoints.size()));
}

void BM_IsPointOnObject_CrossingNumber(benchmark::State& aState)
{
    MaskFixture fixture(int(aState.range(0)));
    const QPolygon flat = flattenedOnce(fixture.points);
    for (auto _ : aState) {
        for (const QPoint& point : fixture.probePoints)
            benchmark::DoNotOptimize(crossingNumber(flat, point));
    }
    aState.SetItemsProcessed(int64_t(aState.iterations()) * int64_t(fixture.probePoints.size()));
    aState.counters["edges"] = double(flat.size());
}

// The whole 10,000-node outline on a 1000 x 1000 image.
constexpr double kDrawScale = 0.1;

void BM_DrawShape_Mask(benchmark::State& aState)
{
    MaskFixture fixture(int(aState.range(0)));
    fixture.mask.adjustScale(QTransform::fromScale(kDrawScale, kDrawScale));
    QImage image(1000, 1000, QImage::Format_RGB32);
    QStyleOptionGraphicsItem option;
    for (auto _ : aState) {
        QPainter painter(&image);
        painter.setWorldTransform(QTransform::fromScale(kDrawScale, kDrawScale));
        fixture.mask.paint(&painter, &option, nullptr);
    }
}

void BM_DrawShape_DrawPolygon(benchmark::State& aState)
{
    MaskFixture fixture(int(aState.range(0)));
    QImage image(1000, 1000, QImage::Format_RGB32);
    const QPen pen(QBrush(Qt::red), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (auto _ : aState) {
        QPainter painter(&image);
        painter.setWorldTransform(QTransform::fromScale(kDrawScale, kDrawScale));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(fixture.points, Qt::OddEvenFill);
    }
}

BENCHMARK(BM_IsPointOnObject_Mask)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsPointOnObject_CrossingNumber)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawShape_Mask)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawShape_DrawPolygon)->Arg(10000)->Unit(benchmark::kMillisecond);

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
