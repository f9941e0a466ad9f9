// The automation panel's live view: one 1920 x 1080 frame of a video camera, from its event to the
// document's main image and the playout signal, beside a plain copy of the frame's bytes timed in
// the same iterations; as an image of the image library and as raw rows (with the test camera
// driver built into bench/drivers). Each frame is copied once into the existing main image.
// Target: at most 1.3 times the copy (counter "ratio_to_copy").
#include "PreviewReadyEvent.h"
#include "VnCameraHandler.h"
#include "VnDeviceDirector.h"
#include "VnGuiAutomation.h"
#include "VnImage.h"
#include "VnSFSignalCenter.h"
#include "VnTestDeviceControl.h"

#include <QApplication>
#include <QDir>
#include <QPluginLoader>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace {

constexpr int rotamoWidth = 1920;
constexpr int rotamoHeight = 1080;
// Raw rows: 3 bytes a pixel, rows of a multiple of 4 bytes (1920 x 3 is one).
constexpr size_t rotamoRawBytes = size_t(rotamoWidth) * 3 * rotamoHeight;

VnTestCameraControl* rotamoCamera()
{
    QPluginLoader loader(
        QDir(QCoreApplication::applicationDirPath()).filePath("drivers/libbench_camera_panel_driver.so"));
    auto* plugin = qobject_cast<VnTestCameraPluginControl*>(loader.instance());
    if (!plugin || plugin->drivers().isEmpty())
        return nullptr;
    return qobject_cast<VnTestCameraControl*>(plugin->drivers().last());
}

void rotamoFrameToDocument(benchmark::State& aState, bool aRaw)
{
    VnDeviceDirector::setProgramFolder(QCoreApplication::applicationDirPath());
    VnDeviceDirector::getInstance();
    VnTestCameraControl* camera = rotamoCamera();
    if (camera) {
        VnTestCameraSetup setup;
        setup.sizeByResolution = {{0, QSize(rotamoWidth, rotamoHeight)}};
        camera->setCameraSetup(1, setup);
    }
    auto panel = std::make_unique<VnGuiAutomation>(nullptr, nullptr, nullptr, Qt::Window);
    panel->cameraHandler()->slotCameraActivated(QStringLiteral("Video Cam (TestCam)"));
    panel->theTbPlay->setChecked(true);
    if (!camera || !panel->cameraHandler()->isLive()) {
        aState.SkipWithError("no live view (is bench/drivers/libbench_camera_panel_driver.so built?)");
        return;
    }
    std::unique_ptr<uchar[]> reference(new uchar[rotamoRawBytes]);
    std::unique_ptr<uchar[]> source(new uchar[rotamoRawBytes]);
    std::memset(source.get(), 0x5a, rotamoRawBytes);
    int playouts = 0;
    QObject::connect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalFrameReadyPlayout, panel.get(),
                     [&playouts] { ++playouts; });
    double frameSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : aState) {
        // The frame as the driver hands it over (made outside the timing).
        TransferData* data = nullptr;
        if (aRaw) {
            auto* bytes = new unsigned char[rotamoRawBytes];
            std::memcpy(bytes, source.get(), rotamoRawBytes);
            data = new TransferData(bytes, unsigned(rotamoRawBytes));
        } else {
            auto* image = new VnImage(rotamoWidth, rotamoHeight, 3, source.get(), 4);
            data = new TransferData(reinterpret_cast<unsigned char*>(image), 0);
        }
        PreviewReadyEvent event(data, true);
        event.width = rotamoWidth;
        event.height = rotamoHeight;

        const auto start = std::chrono::steady_clock::now();
        QCoreApplication::sendEvent(panel.get(), &event);
        const auto handled = std::chrono::steady_clock::now();
        std::memcpy(reference.get(), source.get(), rotamoRawBytes);
        benchmark::DoNotOptimize(reference.get());
        const auto copied = std::chrono::steady_clock::now();

        const double frame = std::chrono::duration<double>(handled - start).count();
        frameSeconds += frame;
        copySeconds += std::chrono::duration<double>(copied - handled).count();
        aState.SetIterationTime(frame);
    }
    if (playouts != int(aState.iterations()))
        aState.SkipWithError("a frame did not reach the document's image");
    aState.counters["ratio_to_copy"] = frameSeconds / copySeconds;
    aState.counters["copy_ms"] = 1000.0 * copySeconds / double(aState.iterations());
    panel->theTbPlay->setChecked(false);
}

} // namespace

static void BM_AutomationFrameToDocument_Image(benchmark::State& aState)
{
    rotamoFrameToDocument(aState, false);
}
static void BM_AutomationFrameToDocument_RawRows(benchmark::State& aState)
{
    rotamoFrameToDocument(aState, true);
}
BENCHMARK(BM_AutomationFrameToDocument_Image)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinWarmUpTime(0.5);
BENCHMARK(BM_AutomationFrameToDocument_RawRows)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinWarmUpTime(0.5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    VnDeviceDirector::release();
    return 0;
}
