// The calibration aids over the image: the whole view repainted over a 1920 x 1080 image at zoom 1
// with the grid at its finest drawn spacing (a line every 10 screen pixels), the ruler with its
// unit marks and the sight shown, beside the same repaint with the three hidden. Aim: at most
// 1.15x the repaint without them (the "ratio" counter of the shown case).
#include "MyQCanvas.h"
#include "VnCanvasImage.h"
#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnScCalibGrid.h"
#include "VnScCalibRuler.h"
#include "VnScCalibSight.h"
#include "VnScEditor.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The image, the view showing all of it at zoom 1 and the three aids, as the calibration tool
// makes them (same depths, pen style and colour).
struct CalibratedScene
{
    CalibratedScene()
    {
        auto* image = new VnImage(kWidth, kHeight, 3);
        for (int y = 0; y < image->getHeight(); ++y) {
            uchar* row = image->getData() + qsizetype(y) * image->getStep();
            for (int x = 0; x < 3 * image->getWidth(); ++x)
                row[x] = uchar(x ^ y);
        }
        VnSFKernelData::getInstance()->setImage(image);
        canvas.resize(kWidth, kHeight);
        item = new VnCanvasImage(VnCanvasImage::DocumentImage, &canvas, &view, nullptr);
        item->setZValue(-110);
        item->show();
        view.setFrameStyle(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setCanvas(&canvas);
        view.resize(kWidth, kHeight);
        view.show();
        view.setContentsPos(0, 0);

        grid = std::make_unique<VnScCalibGrid>(nullptr, &canvas, QStringLiteral("Grid"), &view);
        ruler = std::make_unique<VnScCalibRuler>(nullptr, &canvas, QStringLiteral("CalibRuler"), &view);
        sight = std::make_unique<VnScCalibSight>(nullptr, &canvas, QStringLiteral("Sight"), &view);
        const QColor blue(0, 0, 255);
        grid->setColor(blue);
        grid->setPenStyle(Qt::DotLine);
        grid->setZ(-99);
        // The finest spacing still drawn at zoom 1.
        grid->setCellSize(VnScCalibGrid::kMinLineDistance);
        ruler->setColor(blue);
        ruler->setZ(-98);
        ruler->adjustScale(view.worldMatrix());
        ruler->setStep(VnScCalibGrid::kMinLineDistance, QStringLiteral("µm"));
        sight->setColor(blue);
        sight->setZ(-97);
        QCoreApplication::processEvents();
    }

    void showAids(bool aShow)
    {
        grid->setVisible(aShow);
        ruler->setVisible(aShow);
        sight->setVisible(aShow);
        QCoreApplication::processEvents();
    }

    void repaint() { view.viewport()->repaint(); }

    MyQCanvas canvas{10, 10};
    VnScEditor view;
    VnCanvasImage* item = nullptr;
    std::unique_ptr<VnScCalibGrid> grid;
    std::unique_ptr<VnScCalibRuler> ruler;
    std::unique_ptr<VnScCalibSight> sight;
};

// Widgets: made on first use, gone before the application.
std::unique_ptr<CalibratedScene> theScene;

CalibratedScene& scene()
{
    if (!theScene)
        theScene = std::make_unique<CalibratedScene>();
    return *theScene;
}

// Nanoseconds of one repaint, the best of a few rounds, with the aids shown or hidden.
double repaintNanoseconds(bool aShown)
{
    CalibratedScene& calibrated = scene();
    calibrated.showAids(aShown);
    double best = 0.0;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 10; ++i)
            calibrated.repaint();
        const double each = double(timer.nsecsElapsed()) / 10.0;
        if (round == 0 || each < best)
            best = each;
    }
    return best;
}

void BM_ViewRepaint_AidsHidden(benchmark::State& aState)
{
    CalibratedScene& calibrated = scene();
    calibrated.showAids(false);
    calibrated.repaint();
    for (auto _ : aState)
        calibrated.repaint();
}

void BM_ViewRepaint_GridRulerSightShown(benchmark::State& aState)
{
    CalibratedScene& calibrated = scene();
    calibrated.showAids(true);
    calibrated.repaint();
    for (auto _ : aState)
        calibrated.repaint();
    // Both measured here, side by side, so that the ratio does not depend on what ran between.
    const double hidden = repaintNanoseconds(false);
    const double shown = repaintNanoseconds(true);
    aState.counters["ratio"] = hidden > 0.0 ? shown / hidden : 0.0;
    calibrated.showAids(true);
}

BENCHMARK(BM_ViewRepaint_AidsHidden)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewRepaint_GridRulerSightShown)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    theScene.reset();
    VnSFKernelData::getInstance()->setImage(nullptr);
    benchmark::Shutdown();
    return 0;
}
