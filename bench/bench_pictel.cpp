// The Pictel driver's live-view frame: a camera's 640 x 480 JPEG decoded and reduced to 320 x 240
// on the driver's thread, beside a plain decode of the same bytes in the same run.
#include "NkThreads.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QByteArray benchLiveJpeg()
{
    QImage image(640, 480, QImage::Format_RGB888);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 480);
    gradient.setColorAt(0, Qt::red);
    gradient.setColorAt(1, Qt::blue);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

void BM_PlainJpegDecode(benchmark::State& aState)
{
    const QByteArray bytes = benchLiveJpeg();
    for (auto _ : aState) {
        QImage image;
        image.loadFromData(bytes);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainJpegDecode)->Unit(benchmark::kMillisecond);

void BM_PictelLiveFrame(benchmark::State& aState)
{
    const QByteArray bytes = benchLiveJpeg();
    for (auto _ : aState) {
        const QImage image = NkPreviewThread::livePicture(bytes);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PictelLiveFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
