// The DS-U2 driver's live path beside a plain reference in the same run: from the controller's
// frame event to the frame delivered to the receiver (the frame fetched from the controller, turned
// upright while it is copied into a new image, posted and received) at 2560 x 1920, beside the
// camera core's copy loop, one memcpy of the same bytes per frame (target ratio copy / path >= 0.7),
// both in the thread's CPU time.
#include "DsDeviceEventHandler.h"
#include "PreviewReadyEvent.h"
#include "U2ControllerSimulation.h"
#include "VnAppSettings.h"
#include "VnDeviceWorld.h"
#include "VnDs2Device.h"
#include "VnImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace {
double ds2ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double ds2Median(std::vector<double> aValues)
{
    if (aValues.empty())
        return 0.0;
    std::nth_element(aValues.begin(), aValues.begin() + qsizetype(aValues.size() / 2), aValues.end());
    return aValues[aValues.size() / 2];
}

class Ds2CountingReceiver : public QWidget
{
public:
    int count = 0;

protected:
    void customEvent(QEvent* anEvent) override
    {
        if (anEvent->type() != PreviewReadyEvent::EventType)
            return;
        delete reinterpret_cast<VnImage*>(static_cast<PreviewReadyEvent*>(anEvent)->data()->data);
        ++count;
    }
};

void BM_Ds2FrameEventToDeliveredFrame(benchmark::State& aState)
{
    VnImage::setUseMemPool(true, 400'000'000);
    VnDeviceWorld& world = VnDeviceWorld::instance();
    world.reset();
    U2ControllerSimulation::reset();
    VnAppError error;
    world.configure(R"({"clock": "stepped", "cameras": {"u2": [{"name": "DS-Fi1", "sensor": [2560, 1920]}]}})", error);
    QTemporaryDir settings;
    VnAppSettings::theAppSettingsPath = settings.path();
    VnDs2Device driver;
    const QMap<QString, int> heads = driver.enumeratePhotoDevices();
    if (heads.isEmpty() || !driver.activateDevice(heads.first(), true)) {
        aState.SkipWithError("no head");
        return;
    }
    std::shared_ptr<U2Capture> capture;
    driver.controller()->capture(capture);
    capture->setResolution(70);
    capture->snapshot(2); // the frame the events announce
    driver.deviceSink()->setFrameSize(2560, 1920);
    QWidget canvas;
    Ds2CountingReceiver receiver;
    driver.setLiveVideo(heads.first(), false, &receiver, &canvas);

    const std::vector<uchar> reference(size_t(2560 * 1920 * 3), 128);
    std::vector<uchar> target(reference.size());
    // Frame by frame, copy and path in turn, in the thread's CPU time: on a machine shared with
    // other work, wall time measures the neighbours as much as the code. The medians are compared.
    std::vector<double> copies;
    std::vector<double> paths;
    for (auto _ : aState) {
        double start = ds2ThreadSeconds();
        std::memcpy(target.data(), reference.data(), reference.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        copies.push_back(ds2ThreadSeconds() - start);
        const int before = receiver.count;
        start = ds2ThreadSeconds();
        driver.deviceSink()->onFrameReady(0);
        QCoreApplication::sendPostedEvents(&receiver);
        const double seconds = ds2ThreadSeconds() - start;
        if (receiver.count != before + 1) {
            aState.SkipWithError("frame lost");
            return;
        }
        paths.push_back(seconds);
        aState.SetIterationTime(seconds);
    }
    const double copy = ds2Median(copies);
    const double path = ds2Median(paths);
    aState.counters["path_ms"] = path * 1e3;
    aState.counters["copy_ms"] = copy * 1e3;
    aState.counters["ratio"] = copy / path;
    driver.activateDevice(heads.first(), false);
}
BENCHMARK(BM_Ds2FrameEventToDeliveredFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    U2ControllerSimulation::reset();
    VnDeviceWorld::instance().reset();
    return 0;
}
