// The ProgRes driver's live view beside a plain reference in the same run, at the stand-in's
// largest sensor (2580 x 1944), with the image pool on as the program's "-mempool" option puts it:
// - BM_ProgresLiveView: frames per second through the driver from the library's callback (each
//   frame the library filled made a frame, queued, delivered to the receiver as a
//   PreviewReadyEvent), fed as fast as the driver takes them, beside a loop copying the same
//   frames once into a kept buffer (target ratio >= 0.7). The simulated camera's rendering is the
//   hardware's part, not the driver's, and stays out of it;
// - BM_ProgresLiveViewFromCamera: the same with the simulated camera rendering every frame, for
//   the whole picture (no target: the rendering dominates);
// and in both the driver's own share, one frame's conversion, in thread CPU time beside the copy's.
// Argument 1 adds the software's automatic contrast, reported but not held to the target.
#include "MexJCam.h"
#include "PreviewReadyEvent.h"
#include "ProgresImages.h"
#include "ProgresSettings.h"
#include "VnAppSettings.h"
#include "VnDeviceWorld.h"
#include "VnImage.h"
#include "VnLiveViewThread.h"
#include "VnProgresDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QWidget>

#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

namespace {
constexpr int ProgresFrames = 60;
constexpr int ProgresWidth = 2580;
constexpr int ProgresHeight = 1944;

double progresThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Seconds per frame of the plain reference: each frame copied once into a buffer kept from one
// frame to the next. aWallTime: measured like the live path beside it, else in thread CPU time.
double progresCopySeconds(const std::vector<uchar>& aFrame, bool aWallTime)
{
    static std::vector<uchar> target;
    target.resize(aFrame.size());
    QElapsedTimer wall;
    wall.start();
    const double start = progresThreadSeconds();
    for (int i = 0; i < ProgresFrames; ++i) {
        std::memcpy(target.data(), aFrame.data(), aFrame.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    const double seconds = aWallTime ? double(wall.nsecsElapsed()) * 1e-9 : progresThreadSeconds() - start;
    return seconds / ProgresFrames;
}

// The camera panel's part: counts the frames and frees them.
class ProgresCountingReceiver : public QWidget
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

void progresLiveView(benchmark::State& aState, bool aFromCamera)
{
    const bool contrast = aState.range(0) != 0;
    QTemporaryDir settings;
    VnAppSettings::theAppSettingsPath = settings.path();
    VnDeviceWorld& world = VnDeviceWorld::instance();
    VnAppError error;
    // The stand-in's largest sensor, delivering as fast as frames can be made.
    world.configure(R"({"cameras": {"mexjcam": [{"name": "Bench", "sensor": [2580, 1944], "referenceExposure": 0.1,
                        "minInterval": 0.1}]}})",
                    error);
    VnProgresDevice* driver = VnProgresDevice::getInstance();
    const QMap<QString, int> cameras = driver->enumeratePhotoDevices();
    const int index = cameras.value(QStringLiteral("Bench"));
    driver->activateDevice(index, true);
    driver->settings().setExposure(100);
    driver->settings().postProcessing = contrast ? ProgresSettings::AutoContrast : 0;
    const size_t step = (size_t(ProgresWidth) * 3 + 3) & ~size_t(3);
    const std::vector<uchar> reference(step * ProgresHeight, 128);
    ProgresCountingReceiver receiver;
    driver->setLiveVideo(index, true, &receiver, nullptr);

    // The library's buffer as the callback gets it.
    std::vector<uchar> samples(step * ProgresHeight);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uchar(i * 7 / 3);
    MexImage image;
    image.width = ProgresWidth;
    image.height = ProgresHeight;
    image.channels = 3;
    image.bytesPerSample = 1;
    image.data = samples.data();
    image.bufferSize = quint32(samples.size());
    std::atomic<bool> feeding{!aFromCamera};
    std::atomic<bool> paused{false};
    std::thread feeder;
    if (!aFromCamera) {
        // The camera stops; its callback is fed from a thread of ours, as the library's would be,
        // whenever the driver's queue has room.
        mexAbortAcquisition(driver->getOpenId());
        const MexImageCallback callback = driver->acqParameters().callback;
        feeder = std::thread([&] {
            while (feeding) {
                if (paused || driver->liveViewThread()->queued() >= 2) {
                    std::this_thread::yield();
                    continue;
                }
                callback(MexOk, &image, VnProgresDevice::LiveValue);
            }
        });
    }

    double path = 0.0;
    double copy = 0.0;
    for (auto _ : aState) {
        // The reference runs alone: live view held, its frames on the way received first.
        paused = true;
        driver->holdLiveVideo(index, true);
        driver->liveViewThread()->stopLiveView();
        QCoreApplication::sendPostedEvents(&receiver);
        copy += progresCopySeconds(reference, true);
        driver->holdLiveVideo(index, false);
        paused = false;
        QEventLoop loop;
        receiver.loop = &loop;
        receiver.target = receiver.count + ProgresFrames;
        QElapsedTimer timer;
        timer.start();
        loop.exec();
        const double seconds = double(timer.nsecsElapsed()) * 1e-9;
        path += seconds / ProgresFrames;
        aState.SetIterationTime(seconds);
    }
    feeding = false;
    if (feeder.joinable())
        feeder.join();
    driver->setLiveVideo(index, false, nullptr, nullptr);

    // The driver's share alone: one live image of the library's buffer made a frame.
    constexpr int Conversions = 10;
    const double start = progresThreadSeconds();
    for (int i = 0; i < Conversions; ++i) {
        VnImage* frame = progresLiveImage(image, driver->settings().postProcessing);
        benchmark::DoNotOptimize(frame);
        delete frame;
    }
    const double convert = (progresThreadSeconds() - start) / Conversions;
    const double copyCpu = progresCopySeconds(reference, false);
    QCoreApplication::sendPostedEvents(&receiver);
    delete driver;
    world.reset();
    const double rounds = double(aState.iterations());
    aState.counters["path_fps"] = rounds / path;
    aState.counters["copy_fps"] = rounds / copy;
    aState.counters["ratio"] = copy / path;
    aState.counters["convert_ms"] = convert * 1e3;
    aState.counters["copy_cpu_ms"] = copyCpu * 1e3;
    aState.counters["convert_ratio"] = copyCpu / convert;
    aState.SetLabel(contrast ? "2580x1944 live, automatic contrast" : "2580x1944 live");
}

void BM_ProgresLiveView(benchmark::State& aState)
{
    progresLiveView(aState, false);
}

void BM_ProgresLiveViewFromCamera(benchmark::State& aState)
{
    progresLiveView(aState, true);
}
} // namespace

BENCHMARK(BM_ProgresLiveView)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ProgresLiveViewFromCamera)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv)
{
    // The live-view receiver is a widget; no window is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As with the program's "-mempool" option.
    VnImage::setUseMemPool(true, 400'000'000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
