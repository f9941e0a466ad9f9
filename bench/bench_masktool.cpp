// The mask tool's refreshes on a 2560 x 1920 camera image with 20 masks of 200 nodes, each beside a
// plain reference in the same run:
// - the overlay (updateMaskImage, everything the canvas item is handed included) beside the same
//   polygons filled with OpenCV into one channel and copied into a kept four-channel image
//   (aim: at most 1.3x);
// - the copy and swap with which reprocessMainImage hands the main image to the pipeline, beside a
//   plain copy of the region (aim: at most 1.3x);
// - one played clip frame with animated masks (the items placed from the key frames and the
//   overlay rebuilt) beside the overlay reference (aim: at most 1.5x).
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnPixelOrder.h"
#include "VnRastrel.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScManipMask.h"

#include <QApplication>
#include <QToolBar>
#include <QUndoStack>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1920;
constexpr int kMasks = 20;
constexpr int kNodes = 200;
// Clip frames run from 0 to kLastFrame; the masks move and grow between them.
constexpr qint64 kLastFrame = 100;

// Mask anIndex (0 to 19) as straight nodes around (0, 0): a wobbly ring in a 5 x 4 grid cell.
QPolygon outline(int anIndex, double aGrowth)
{
    const double radius = (150.0 + 10.0 * (anIndex % 4)) * aGrowth;
    QPolygon points;
    for (int i = 0; i < kNodes; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / kNodes;
        const double r = radius * (1.0 + 0.1 * std::sin(7.0 * angle));
        const QPoint anchor(int(std::lround(r * std::cos(angle))), int(std::lround(r * std::sin(angle))));
        points << anchor << anchor << anchor;
    }
    return points;
}

QPoint position(int anIndex)
{
    return QPoint(256 + 512 * (anIndex % 5), 240 + 480 * (anIndex / 5));
}

// The tool as the program runs it, with its view, on a camera-sized main image.
struct Workbench
{
    Workbench()
    {
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        auto* image = new VnImage(kWidth, kHeight, 3, nullptr, 4);
        image->fillColor(40, 80, 120, true);
        kd->setImage(image);
        // The refreshes timed here feed no frames; the set-up's would keep the pipeline's workers
        // busy beside them.
        kd->getImageFilterPipe()->blockInput(true);
        view.setCanvas(&canvas);
        view.setUndoStack(&stack);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
        const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(VnScManipMask::MaskObjectType);
        for (int i = 0; i < kMasks; ++i) {
            VnParamKeyframeVector values = descr->createKeyframeVector();
            descr->setValue(values, "vis", true);
            descr->setValue(values, "col", QColor(Qt::red));
            descr->setValue(values, "dispv", QString());
            descr->setValue(values, "cl", true);
            descr->setValue(values, "pts", QVariant::fromValue(outline(i, 1.0)));
            descr->setValue(values, "nst", VnScManipMask::nodesToByteArray(QVector<NodeState>(kNodes)));
            descr->setValue(values, "pos", position(i));
            stack.push(new CmdCreateObject(VnScManipMask::MaskObjectType, i + 1,
                                           new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)));
        }
    }

    // Key frames at 0 and kLastFrame for every mask: moved right and grown by a fifth.
    void animate()
    {
        const VnKernelObjectDataDescr* descr =
            VnSFKernelData::getInstance()->getDataDescriptor(VnScManipMask::MaskObjectType);
        for (int i = 0; i < kMasks; ++i) {
            stack.push(new CmdSwitchAnimation(VnScManipMask::MaskObjectType, i + 1, true));
            VnParamKeyframeVector values = descr->createKeyframeVector();
            descr->setKeyframe(values, "pos", 0, position(i));
            descr->setKeyframe(values, "pts", 0, QVariant::fromValue(outline(i, 1.0)));
            stack.push(new CmdChangeObject(VnScManipMask::MaskObjectType, i + 1, values, false));
            values = descr->createKeyframeVector();
            descr->setKeyframe(values, "pos", kLastFrame, position(i) + QPoint(40, 0));
            descr->setKeyframe(values, "pts", kLastFrame, QVariant::fromValue(outline(i, 1.2)));
            stack.push(new CmdChangeObject(VnScManipMask::MaskObjectType, i + 1, values, false));
        }
    }

    QToolBar bar;
    VnScManipMask tool{&bar, nullptr};
    MyQCanvas canvas{kWidth, kHeight};
    QUndoStack stack;
    VnScEditor view;
};

Workbench& workbench()
{
    static Workbench* bench = new Workbench;
    return *bench;
}

// The overlay without the tool: every mask's canvas points filled into one channel, which goes
// into the alpha channel of a four-channel image kept between rounds.
struct OverlayReference
{
    OverlayReference() : colour(kHeight, kWidth, CV_8UC4, cv::Scalar(0, 0, 255, 0))
    {
        for (int i = 0; i < kMasks; ++i) {
            std::vector<cv::Point> points;
            for (const QPoint& point : outline(i, 1.0))
                points.emplace_back(point.x() + position(i).x(), point.y() + position(i).y());
            polygons.push_back(std::move(points));
        }
    }
    void run()
    {
        cv::Mat alpha(kHeight, kWidth, CV_8UC1, cv::Scalar(0));
        for (const std::vector<cv::Point>& polygon : polygons) {
            const cv::Point* points = polygon.data();
            const int count = int(polygon.size());
            cv::fillPoly(alpha, &points, &count, 1, cv::Scalar(128));
        }
        const int pair[2] = {0, 3};
        cv::mixChannels(&alpha, 1, &colour, 1, pair, 1);
        benchmark::DoNotOptimize(colour.data);
    }
    cv::Mat colour;
    std::vector<std::vector<cv::Point>> polygons;
};

void BM_Overlay_UpdateMaskImage(benchmark::State& aState)
{
    Workbench& bench = workbench();
    bench.tool.updateMaskImage();
    for (auto _ : aState)
        bench.tool.updateMaskImage();
    aState.counters["shown"] = bench.tool.getOverlayImage() ? 1.0 : 0.0;
}

void BM_Overlay_Reference(benchmark::State& aState)
{
    OverlayReference reference;
    for (auto _ : aState)
        reference.run();
}

void BM_Reprocess_CopyAndSwap(benchmark::State& aState)
{
    VnImage* image = VnSFKernelData::getInstance()->getImage();
    for (auto _ : aState) {
        std::unique_ptr<VnImage> copy = VnPixelOrder::pipelineCopy(image);
        benchmark::DoNotOptimize(copy.get());
    }
}

void BM_Reprocess_PlainCopy(benchmark::State& aState)
{
    VnImage* image = VnSFKernelData::getInstance()->getImage();
    VnRastrel* rastrel = VnRastrel::getInstance();
    for (auto _ : aState) {
        const QSize region = image->getRoiSize();
        auto copy = std::make_unique<VnImage>(region.width(), region.height(), image->getChannelNum(), nullptr, 4);
        rastrel->copy(image, copy.get());
        benchmark::DoNotOptimize(copy.get());
    }
}

void BM_ClipFrame_AnimatedMasks(benchmark::State& aState)
{
    Workbench& bench = workbench();
    static const bool animated = (bench.animate(), true);
    (void)animated;
    qint64 frame = 1;
    for (auto _ : aState) {
        bench.tool.slotFrameReadyStopInKernel(frame);
        frame = frame % (kLastFrame - 1) + 1;
    }
}

// Every reference first, so that the tool's rounds follow the same warm-up.
BENCHMARK(BM_Overlay_Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Overlay_UpdateMaskImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reprocess_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reprocess_CopyAndSwap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipFrame_AnimatedMasks)->Unit(benchmark::kMillisecond);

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
