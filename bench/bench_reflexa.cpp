// The Reflexa driver's RAW picture: the item downloaded from the camera, converted by the camera
// library into one RGB buffer and made the document's image (blue, green, red) on the transfer
// thread, beside a plain decode of the same RAW file into an image in the same run.
#include "CnEDThreads.h"
#include "EdsRaw.h"
#include "EdsSimulation.h"
#include "VnImage.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

const QString BenchEdCamera = QStringLiteral("Canon EOS 450D");

QByteArray benchRawFile(int aWidth, int aHeight)
{
    std::vector<uchar> rgb(size_t(aWidth) * aHeight * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uchar((i * 7) & 0xFF);
    return EdsRaw::encode(rgb.data(), aWidth, aHeight, aWidth * 3);
}

// The reference: the file decoded and its rows copied into an image, channels swapped.
void BM_PlainRawDecode(benchmark::State& aState)
{
    const QByteArray file = benchRawFile(1280, 960);
    for (auto _ : aState) {
        EdsRaw::Picture picture;
        EdsRaw::decode(reinterpret_cast<const uchar*>(file.constData()), file.size(), picture);
        VnImage image(int(picture.width), int(picture.height), 3);
        const size_t row = size_t(picture.width) * 3;
        for (quint32 y = 0; y < picture.height; ++y)
            std::memcpy(image.getData() + size_t(y) * size_t(image.getStep()), picture.rgb.data() + y * row, row);
        image.swapRB();
        benchmark::DoNotOptimize(image.getData());
    }
}
BENCHMARK(BM_PlainRawDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReflexaRawTransfer(benchmark::State& aState)
{
    const QByteArray file = benchRawFile(1280, 960);
    EdsBaseRef item = EdsSimulation::makeItem(BenchEdCamera, QStringLiteral("IMG_0001.CR2"), file);
    QObject receiver;
    CnTransferThread transfer(&receiver);
    transfer.setRaw(true);
    for (auto _ : aState) {
        transfer.setItem(item);
        transfer.start();
        transfer.wait();
        // The progress and the picture (freed with its event, as nobody takes it).
        QCoreApplication::sendPostedEvents(&receiver);
    }
    EdsRelease(item);
}
BENCHMARK(BM_ReflexaRawTransfer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
