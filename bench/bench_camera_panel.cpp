// The camera control panel at work, with the test camera driver (built for this program into
// bench/drivers).
// - One 1920 x 1080 live frame of a video device, from its event to the kernel's main image and the
//   playout signal, beside a plain copy of the frame's bytes timed in the same iterations; as an
//   image of the image library and as raw rows. Target: at most 1.3 times the copy (counter
//   "ratio_to_copy").
// - Live view through three filters in the overlay style: the camera runs freely (a frame every
//   10 ms, dropped while the panel is busy) and the frames the document shows are counted, beside
//   what the pipeline alone delivers in the same time from frames pushed as fast as it takes them.
//   Target: at least 0.9 (counter "ratio_to_pipeline"), peak memory flat (counters "peak_MB_warm"
//   after two seconds of warm-up and "peak_MB_end"). Frame buffers come from the image memory pool,
//   as with the program's "-mempool" option.
#include "BenchLiveFrame.h"
#include "SfGuiDeviceControler.h"
#include "VnDeviceDirector.h"
#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnPhotoDevice.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnTestDeviceControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPluginLoader>

#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
const QString kVideo = QStringLiteral("Video Cam (TestCam)");

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

VnTestCameraControl* cameraControl()
{
    QPluginLoader loader(
        QDir(QCoreApplication::applicationDirPath()).filePath("drivers/libbench_camera_panel_driver.so"));
    auto* plugin = qobject_cast<VnTestCameraPluginControl*>(loader.instance());
    if (!plugin || plugin->drivers().isEmpty())
        return nullptr;
    return qobject_cast<VnTestCameraControl*>(plugin->drivers().last());
}

class BlurFilter : public VnImageFilter
{
public:
    explicit BlurFilter(int anIndex) : VnImageFilter(anIndex) {}
    int getFilterType() const override { return 2001; }
    VnImage* processImage(VnImage* anImage, qint64) override
    {
        cv::Mat mat(anImage->getHeight(), anImage->getWidth(), CV_8UC3, anImage->getData(), anImage->getStep());
        cv::GaussianBlur(mat, mat, cv::Size(9, 9), 0);
        return anImage;
    }
};

// The panel with the video camera selected and live view on.
struct LivePanel
{
    LivePanel()
    {
        VnDeviceDirector::setProgramFolder(QCoreApplication::applicationDirPath());
        panel = std::make_unique<SfGuiDeviceControler>();
        camera = cameraControl();
        if (camera) {
            VnTestCameraSetup setup;
            setup.sizeByResolution = {{0, QSize(kWidth, kHeight)}};
            camera->setCameraSetup(1, setup);
        }
        panel->slotDeviceSelected(kVideo);
        panel->theTbPlay->setChecked(true);
    }
    ~LivePanel()
    {
        panel->theTbPlay->setChecked(false);
        panel.reset();
    }
    bool isLive() const { return camera && panel->isLiveVideoOn(); }

    std::unique_ptr<SfGuiDeviceControler> panel;
    VnTestCameraControl* camera = nullptr;
};

void runFrameToKernel(benchmark::State& aState, bool aRaw)
{
    LivePanel live;
    if (!live.isLive()) {
        aState.SkipWithError("no live view (is bench/drivers/libbench_camera_panel_driver.so built?)");
        return;
    }
    benchLiveFrames(aState, live.panel.get(), aRaw, kWidth, kHeight);
}

// Frames the pipeline alone delivers in aSeconds, fed as the document feeds it (a copy with red
// and blue exchanged, paced output) whenever it takes one.
double pipelineAlone(double aSeconds)
{
    VnImageFilterPipe pipe;
    pipe.EnableMaskProcessing(false);
    for (int i = 0; i < 3; ++i)
        pipe.appendFilter(new BlurFilter(i + 1));
    int delivered = 0;
    QObject::connect(&pipe, &VnImageFilterPipe::signalImageProcessed, [&](VnImage* anImage, Int64) {
        delete anImage;
        ++delivered;
    });
    VnImage source(kWidth, kHeight, 3, nullptr, 4);
    source.fillColor(40, 80, 120, true);
    QElapsedTimer clock;
    clock.start();
    qint64 number = 0;
    while (clock.elapsed() < qint64(aSeconds * 1000)) {
        if (pipe.canProcess()) {
            auto* frame = new VnImage(source);
            frame->swapRB();
            if (!pipe.pushImageToInput(frame, number++, false))
                delete frame;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    const int counted = delivered;
    while (!pipe.getTicketStates().isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return counted / aSeconds;
}

void runLiveView(benchmark::State& aState)
{
    constexpr double kSeconds = 5.0;
    constexpr double kWarmUp = 2.0;
    for (auto _ : aState) {
        const double alone = pipelineAlone(kSeconds);

        VnPhotoEditor* document = VnPhotoEditor::getInstance();
        VnScEditor view(document->getCanvas(), nullptr);
        view.resize(1280, 720);
        view.show();
        document->setScEditor(&view);
        auto* start = new VnImage(kWidth, kHeight, 3, nullptr, 4);
        start->fillColor(0, 0, 0, true);
        document->setCapturedPhoto(start, 1.0, QStringLiteral("Start"));
        CmdChangePreviewSettings(PreviewOverlay, QColor(Qt::green)).redo();
        VnImageFilterPipe* pipe = VnSFKernelData::getInstance()->getImageFilterPipe();
        for (int i = 0; i < 3; ++i)
            pipe->appendFilter(new BlurFilter(i + 1));

        LivePanel live;
        if (!live.isLive()) {
            aState.SkipWithError("no live view");
            return;
        }
        int shown = 0;
        QObject::connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalProcessedFrameReady,
                         live.panel.get(), [&shown] { ++shown; });
        int playouts = 0, processed = 0;
        QObject::connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout, live.panel.get(),
                         [&playouts] { ++playouts; });
        QObject::connect(pipe, &VnImageFilterPipe::signalImageProcessed, live.panel.get(),
                         [&processed] { ++processed; });
        std::atomic<int> posted{0};
        // A camera running freely at 100 frames a second, its frames dropped while the panel is busy.
        std::atomic<bool> running{true};
        std::thread camera([&] {
            while (running) {
                posted += live.camera->pumpFrames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        QElapsedTimer clock;
        clock.start();
        double warm = 0.0;
        int shownAtWarm = 0;
        while (clock.elapsed() < qint64((kSeconds + kWarmUp) * 1000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (warm == 0.0 && clock.elapsed() >= qint64(kWarmUp * 1000)) {
                warm = peakMegabytes();
                shownAtWarm = shown;
            }
        }
        running = false;
        camera.join();
        const double rate = (shown - shownAtWarm) / kSeconds;
        aState.counters["posted"] = posted.load();
        aState.counters["playouts"] = playouts;
        aState.counters["processed"] = processed;
        aState.counters["shown"] = shown;
        aState.counters["pipeline_fps"] = alone;
        aState.counters["shown_fps"] = rate;
        aState.counters["ratio_to_pipeline"] = rate / alone;
        aState.counters["peak_MB_warm"] = warm;
        aState.counters["peak_MB_end"] = peakMegabytes();
        live.panel->theTbPlay->setChecked(false);
        while (!pipe->getTicketStates().isEmpty())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        document->setScEditor(nullptr);
    }
}

} // namespace

static void BM_LiveFrameToKernel_Image(benchmark::State& aState)
{
    runFrameToKernel(aState, false);
}
static void BM_LiveFrameToKernel_RawRows(benchmark::State& aState)
{
    runFrameToKernel(aState, true);
}
static void BM_LiveView_ThreeFiltersOverlay(benchmark::State& aState)
{
    runLiveView(aState);
}
BENCHMARK(BM_LiveFrameToKernel_Image)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinWarmUpTime(0.5);
BENCHMARK(BM_LiveFrameToKernel_RawRows)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinWarmUpTime(0.5);
BENCHMARK(BM_LiveView_ThreeFiltersOverlay)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // As with the program's "-mempool" option: frames in flight recycle their buffers.
    VnImage::setUseMemPool(true, 400'000'000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    VnDeviceDirector::release();
    return 0;
}
