// The DeltaPix driver's live view beside plain references in the same run:
// - polling live view at 2592 x 1936 (Invenio 5SII) with no read-out delay and the shortest
//   exposure: frames per second from the simulated camera through the live-view thread to
//   delivered PreviewReadyEvents, beside a loop copying the same frames once (target ratio >= 0.7).
//   The camera library's own share (DpcamGetBitmap alone: the world's rendering and the library's
//   copy) is reported beside it, and the driver's share is what remains;
// - the live-view thread at a long exposure (200 ms): the process's CPU time per second of live
//   view, which shows that the thread sleeps through the exposure rather than spinning.
#include "DpcamApi.h"
#include "PreviewReadyEvent.h"
#include "VnAppSettings.h"
#include "VnDPixDevice.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace {
constexpr int QuorelFramesPerRound = 30;
constexpr int QuorelWidth = 2592;
constexpr int QuorelHeight = 1936;

double quorelProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A world with one Invenio 5SII that reads out as fast as frames can be made.
void quorelWorld(double anExposureMs)
{
    VnAppError error;
    VnDeviceWorld::instance().configure(
        QStringLiteral(R"({"clock": "free", "cameras": {"dpcam": [{"name": "Bench", "sensor": [%1, %2],
            "referenceExposure": %3, "minInterval": 0.1, "properties": {"model": 20880}}]}})")
            .arg(QuorelWidth)
            .arg(QuorelHeight)
            .arg(anExposureMs)
            .toUtf8(),
        error);
}

class QuorelReceiver : public QWidget
{
public:
    int count = 0;
    int target = 0;
    QEventLoop* loop = nullptr;

protected:
    void customEvent(QEvent* anEvent) override
    {
        if (anEvent->type() != PreviewReadyEvent::EventType)
            return;
        delete reinterpret_cast<VnImage*>(static_cast<PreviewReadyEvent*>(anEvent)->data()->data);
        if (++count == target && loop)
            loop->quit();
    }
};

// Seconds per frame of the plain reference: each frame copied once.
double quorelCopySeconds(const std::vector<uchar>& aFrame)
{
    static std::vector<uchar> target;
    target.resize(aFrame.size());
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < QuorelFramesPerRound; ++i) {
        std::memcpy(target.data(), aFrame.data(), aFrame.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    return double(wall.nsecsElapsed()) * 1e-9 / QuorelFramesPerRound;
}

// Seconds per frame of the camera library alone: DpcamGetBitmap into one buffer.
double quorelLibrarySeconds(std::vector<uchar>& aBuffer)
{
    const DpcamHandle handle = DpcamCameraOpen(1);
    const DpcamFrameFormat format{0, 0, QuorelWidth, QuorelHeight, 2, 1, 0, 1, 0};
    DpcamSetFormat(handle, &format, 30.0f);
    DpcamBitmapInfo info{};
    DpcamGetBitmap(handle, &info, aBuffer.data(), qint64(aBuffer.size())); // the field rendered once
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < QuorelFramesPerRound; ++i)
        DpcamGetBitmap(handle, &info, aBuffer.data(), qint64(aBuffer.size()));
    const double seconds = double(wall.nsecsElapsed()) * 1e-9 / QuorelFramesPerRound;
    DpcamCameraClose(handle);
    return seconds;
}

void BM_DPixPollingLiveView(benchmark::State& aState)
{
    QTemporaryDir settings;
    VnAppSettings::theAppSettingsPath = settings.path();
    // Argument 1: images from the program's image pool ("-mempool"), so a frame's 15 MB are not
    // fresh pages each time.
    const bool pooled = aState.range(0) == 1;
    VnImage::setUseMemPool(pooled, pooled ? 256'000'000 : 0);
    quorelWorld(0.1);
    std::vector<uchar> frame(size_t(QuorelWidth) * QuorelHeight * 3);
    double library = 0.0;
    for (int i = 0; i < 3; ++i)
        library += quorelLibrarySeconds(frame) / 3;

    auto* driver = new VnDPixDevice();
    driver->enumeratePhotoDevices();
    driver->activateDevice(1, true);
    driver->getResolutionTypes(1);
    QuorelReceiver receiver;
    driver->setLiveVideo(1, true, &receiver, nullptr);

    double path = 0.0;
    double copy = 0.0;
    for (auto _ : aState) {
        copy += quorelCopySeconds(frame);
        QEventLoop loop;
        receiver.loop = &loop;
        receiver.target = receiver.count + QuorelFramesPerRound;
        QElapsedTimer timer;
        timer.start();
        loop.exec();
        const double seconds = double(timer.nsecsElapsed()) * 1e-9;
        path += seconds / QuorelFramesPerRound;
        aState.SetIterationTime(seconds);
    }
    driver->setLiveVideo(1, false, nullptr, nullptr);
    delete driver;
    QCoreApplication::sendPostedEvents(&receiver);
    const double rounds = double(aState.iterations());
    aState.counters["path_fps"] = rounds / path;
    aState.counters["copy_fps"] = rounds / copy;
    aState.counters["ratio"] = copy / path;
    aState.counters["library_ms"] = library * 1e3;
    aState.counters["driver_ms"] = (path / rounds - library) * 1e3;
    aState.counters["driver_ratio"] = (copy / rounds) / std::max(1e-9, path / rounds - library);
    aState.SetLabel(pooled ? "2592x1936, image pool" : "2592x1936");
    VnImage::setUseMemPool(false, 0);
}

void BM_DPixLongExposureCpu(benchmark::State& aState)
{
    QTemporaryDir settings;
    VnAppSettings::theAppSettingsPath = settings.path();
    quorelWorld(200.0);
    auto* driver = new VnDPixDevice();
    driver->enumeratePhotoDevices();
    driver->activateDevice(1, true);
    driver->getResolutionTypes(1);
    driver->setResolution(1, 4); // 640 x 480: the frames cost little, the wait is what is measured
    QuorelReceiver receiver;
    driver->setLiveVideo(1, true, &receiver, nullptr);
    double cpu = 0.0;
    double wall = 0.0;
    int frames = 0;
    for (auto _ : aState) {
        const double start = quorelProcessSeconds();
        const int before = receiver.count;
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        wall += double(timer.nsecsElapsed()) * 1e-9;
        cpu += quorelProcessSeconds() - start;
        frames += receiver.count - before;
        aState.SetIterationTime(double(timer.nsecsElapsed()) * 1e-9);
    }
    driver->setLiveVideo(1, false, nullptr, nullptr);
    delete driver;
    aState.counters["cpu_ms_per_s"] = cpu / wall * 1e3;
    aState.counters["fps"] = frames / wall;
    aState.SetLabel("200 ms exposure, 640x480");
}
} // namespace

BENCHMARK(BM_DPixPollingLiveView)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DPixLongExposureCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    VnDeviceWorld::instance().reset();
    return 0;
}
