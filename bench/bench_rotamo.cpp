// The automation panel's live view: one 1920 x 1080 frame of a video camera, from its event to the
// document's main image and the playout signal, beside a plain copy of the frame's bytes timed in
// the same iterations; as an image of the image library and as raw rows (with the test camera
// driver built into bench/drivers). Each frame is copied once into the existing main image.
// Target: at most 1.3 times the copy (counter "ratio_to_copy").
#include "BenchLiveFrame.h"
#include "VnCameraHandler.h"
#include "VnDeviceDirector.h"
#include "VnGuiAutomation.h"
#include "VnTestDeviceControl.h"

#include <QApplication>
#include <QDir>
#include <QPluginLoader>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int rotamoWidth = 1920;
constexpr int rotamoHeight = 1080;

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
    benchLiveFrames(aState, panel.get(), aRaw, rotamoWidth, rotamoHeight);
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
