// Region values and objects from contours.
//
// BM_FrameRefresh: one frame change with 50 animated regions of 400 x 400 pixels on a 2048 x 2048
// colour image: the region tool re-places its regions and the measurement window refreshes their
// rows (sizes, lightness, saturation; the labels show the area), beside OpenCV's HLS conversion, polygon fill and
// masked mean on the same boxes. Aim: the ratio at most 1.3.
//
// BM_BandSearch/1 and /3: a band over a 2048 x 2048 grey (colour) image with 1,000 blobs: the
// automatic creation's contour search beside threshold + findContours on the same image (a colour
// image first brought to grey by cvtColor, as the search does). Aim: the ratio at most 1.3.
//
// BM_BandCreate: the same band released over the view with the region tool as target: the search,
// the 1,000 regions in one undo step, their canvas items and their rows in the measurement window
// (reported, no aim).
//
// Read the counters "ratio" (ours over the reference), "ours_ms" and "reference_ms".
#include "CmdViewState.h"
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnRastrel.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScManipAutoCreate.h"
#include "VnScManipMeasure.h"
#include "VnScManipRegion.h"
#include "VnSfMeasureWidget.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolBar>
#include <QUndoStack>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cmath>
#include <malloc.h>
#include <memory>
#include <random>
#include <vector>

namespace {

using RegionObjectsClock = std::chrono::steady_clock;

double regionObjectsSeconds(RegionObjectsClock::time_point aStart)
{
    return std::chrono::duration<double>(RegionObjectsClock::now() - aStart).count();
}

constexpr int kImageSide = 2048;
constexpr int kRegions = 50;
constexpr int kRegionSide = 400;
constexpr int kBlobs = 1000;

cv::Mat regionObjectsMat(VnImage& anImage)
{
    return cv::Mat(anImage.getHeight(), anImage.getWidth(), CV_8UC(anImage.getChannelNum()), anImage.getData(),
                   size_t(anImage.getStep()));
}

// A view with the region and automatic creation tools and the measurement window.
struct RegionObjectsDocument
{
    RegionObjectsDocument()
    {
        view.setCanvas(&canvas);
        region.initManipulator(&bar);
        region.setUndoStack(&stack);
        region.setScEditor(&view);
        autoCreate.initManipulator(&bar);
        autoCreate.setUndoStack(&stack);
        autoCreate.setScEditor(&view);
        measure.initManipulator(&bar);
        measure.setUndoStack(&stack);
        measure.setScEditor(&view);
        VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
    }

    MyQCanvas canvas{kImageSide, kImageSide};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    QMainWindow window;
    VnScManipRegion region{nullptr};
    VnScManipAutoCreate autoCreate{nullptr};
    VnScManipMeasure measure{&window};
};

std::unique_ptr<RegionObjectsDocument> theRegionObjects;

// A colour image with a little of everything: gradients and noise.
VnImage* regionObjectsColourImage()
{
    auto* image = new VnImage(kImageSide, kImageSide, 3);
    std::mt19937 random(11);
    for (int y = 0; y < kImageSide; ++y) {
        uchar* row = image->getData() + qsizetype(y) * image->getStep();
        for (int x = 0; x < kImageSide; ++x) {
            row[3 * x] = uchar((x + random() % 32) & 0xFF);
            row[3 * x + 1] = uchar((y / 2 + random() % 32) & 0xFF);
            row[3 * x + 2] = uchar(((x + y) / 4) & 0xFF);
        }
    }
    return image;
}

// A round outline of 16 smooth nodes filling a 400 x 400 box around its reference point.
QPolygon regionObjectsCircle()
{
    QPolygon points;
    const double r = (kRegionSide - 1) / 2.0;
    const double handle = r * 0.1313; // 16 nodes: 4/3 tan(pi / 32) of the radius
    for (int k = 0; k < 16; ++k) {
        const double a = 2.0 * 3.14159265358979 * k / 16.0;
        const QPointF p(r * std::cos(a), r * std::sin(a));
        const QPointF t(-std::sin(a) * handle, std::cos(a) * handle);
        points << (p - t).toPoint() << p.toPoint() << (p + t).toPoint();
    }
    return points;
}

void BM_FrameRefresh(benchmark::State& aState)
{
    RegionObjectsDocument& doc = *theRegionObjects;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    kd->setImage(regionObjectsColourImage());
    const VnKernelObjectDataDescr* d = kd->getDataDescriptor(VnScManipRegion::RegionObjectType);
    const QPolygon circle = regionObjectsCircle();
    for (int i = 1; i <= kRegions; ++i) {
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", QColor(Qt::green));
        d->setValue(v, "dispv", QStringLiteral("Area"));
        d->setValue(v, "cl", true);
        d->setValue(v, "pts", QVariant::fromValue(circle));
        d->setValue(v, "nst", QByteArray(int(circle.size()), '\0'));
        const QPoint start(210 + (i % 10) * 160, 210 + (i / 10) * 320);
        d->setValue(v, "pos", start);
        doc.stack.push(new CmdCreateObject(VnScManipRegion::RegionObjectType, i,
                                           new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
        doc.stack.push(new CmdSwitchAnimation(VnScManipRegion::RegionObjectType, i, true));
        VnParamKeyframeVector keys = d->createKeyframeVector();
        d->setKeyframe(keys, "pos", 0, start);
        d->setKeyframe(keys, "pos", 100, start + QPoint(200, 100));
        doc.stack.push(new CmdChangeObject(VnScManipRegion::RegionObjectType, i, keys, false));
    }
    cv::Mat image = regionObjectsMat(*kd->getImage());
    double ours = 0.0, reference = 0.0;
    double meanSum = 0.0;
    qint64 frame = 0;
    for (auto _ : aState) {
        frame = frame % 99 + 1;
        CmdChangeFrame(frame).redo();
        auto start = RegionObjectsClock::now();
        doc.region.slotFrameReadyStopInKernel(frame);
        doc.measure.slotFrameReadyStopInKernel(frame);
        ours += regionObjectsSeconds(start);

        // The same boxes: each region's flattened outline where it stands at this frame.
        start = RegionObjectsClock::now();
        for (int i = 1; i <= kRegions; ++i) {
            const VnKernelObjectData* data = kd->getObject(VnScManipRegion::RegionObjectType, i);
            const VnParamKeyframeVector values = data->getKeyframesAt(frame);
            QPolygon polygon = VnRastrel::divideBezierCurve(circle, 10, true);
            polygon.translate(d->getValue(values, "pos").toPoint());
            const QRect box = polygon.boundingRect() & QRect(0, 0, kImageSide, kImageSide);
            cv::Mat hls;
            cv::cvtColor(image(cv::Rect(box.x(), box.y(), box.width(), box.height())), hls, cv::COLOR_BGR2HLS_FULL);
            cv::Mat mask = cv::Mat::zeros(hls.size(), CV_8UC1);
            std::vector<cv::Point> points;
            for (const QPoint& p : polygon)
                points.emplace_back(p.x() - box.x(), p.y() - box.y());
            cv::fillPoly(mask, std::vector<std::vector<cv::Point>>{points}, cv::Scalar(255));
            const cv::Scalar mean = cv::mean(hls, mask);
            meanSum += mean[1] + mean[2];
        }
        reference += regionObjectsSeconds(start);
    }
    benchmark::DoNotOptimize(meanSum);
    aState.counters["ours_ms"] = benchmark::Counter(ours * 1e3, benchmark::Counter::kAvgIterations);
    aState.counters["reference_ms"] = benchmark::Counter(reference * 1e3, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = reference > 0.0 ? ours / reference : 0.0;
    while (doc.stack.canUndo())
        doc.stack.undo();
    doc.stack.clear();
}

// 1,000 discs of 7 pixels' radius on a 32 x 32 grid of 64-pixel cells (24 cells empty), on a
// noisy dark ground; grey or in colour.
VnImage* regionObjectsBlobImage(int aChannels)
{
    auto* image = new VnImage(kImageSide, kImageSide, aChannels);
    cv::Mat mat = regionObjectsMat(*image);
    cv::randu(mat, cv::Scalar::all(0), cv::Scalar::all(60));
    for (int k = 0; k < kBlobs; ++k)
        cv::circle(mat, cv::Point(32 + (k % 32) * 64, 32 + (k / 32) * 64), 7, cv::Scalar(230, 200, 250), cv::FILLED);
    return image;
}

// Argument: the image's channels. The reference brings a colour image to grey as the search does.
void BM_BandSearch(benchmark::State& aState)
{
    const int channels = int(aState.range(0));
    std::unique_ptr<VnImage> image(regionObjectsBlobImage(channels));
    const cv::Mat mat = regionObjectsMat(*image);
    const QRect band(0, 0, kImageSide, kImageSide);
    double ours = 0.0, reference = 0.0;
    qsizetype found = 0;
    size_t expected = 0;
    for (auto _ : aState) {
        auto start = RegionObjectsClock::now();
        found = VnScManipAutoCreate::findContours(image.get(), band).size();
        ours += regionObjectsSeconds(start);

        start = RegionObjectsClock::now();
        cv::Mat grey;
        if (channels == 3)
            cv::cvtColor(mat, grey, cv::COLOR_BGR2GRAY);
        cv::Mat binary;
        cv::threshold(channels == 3 ? grey : mat, binary, 127, 255, cv::THRESH_BINARY);
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(binary, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        expected = contours.size();
        reference += regionObjectsSeconds(start);
    }
    aState.counters["found"] = double(found);
    aState.counters["expected"] = double(expected);
    if (found != kBlobs || expected != size_t(kBlobs))
        aState.SkipWithError("the searches did not find every blob");
    aState.counters["ours_ms"] = benchmark::Counter(ours * 1e3, benchmark::Counter::kAvgIterations);
    aState.counters["reference_ms"] = benchmark::Counter(reference * 1e3, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = reference > 0.0 ? ours / reference : 0.0;
}

void regionObjectsMouse(VnScManipulator& aTool, QEvent::Type aType, const QPoint& aPoint)
{
    QMouseEvent event(aType, aPoint, aPoint, aPoint, Qt::LeftButton,
                      aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    if (aType == QEvent::MouseButtonPress)
        aTool.mousePressEvent(&event);
    else if (aType == QEvent::MouseMove)
        aTool.mouseMoveEvent(&event);
    else
        aTool.mouseReleaseEvent(&event);
}

void BM_BandCreate(benchmark::State& aState)
{
    RegionObjectsDocument& doc = *theRegionObjects;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    kd->setImage(regionObjectsBlobImage(3));
    // Group mode with the region as target (the first kind in the menu).
    doc.autoCreate.slotMenuItemActivated(1);
    doc.autoCreate.slotMenuItemActivated(2);
    QTableWidget* table = doc.measure.getMeasureWidget()->theTable;
    int regions = 0;
    int rows = 0;
    for (auto _ : aState) {
        regionObjectsMouse(doc.autoCreate, QEvent::MouseButtonPress, QPoint(0, 0));
        regionObjectsMouse(doc.autoCreate, QEvent::MouseMove, QPoint(kImageSide - 1, kImageSide - 1));
        regionObjectsMouse(doc.autoCreate, QEvent::MouseButtonRelease, QPoint(kImageSide - 1, kImageSide - 1));
        // The window fills its rows as the kernel announces the objects.
        QApplication::processEvents();
        aState.PauseTiming();
        regions = int(kd->getObjects().value(VnScManipRegion::RegionObjectType).size());
        rows = table->rowCount();
        doc.stack.undo();
        doc.stack.clear();
        QApplication::processEvents();
        aState.ResumeTiming();
    }
    aState.counters["regions"] = regions;
    aState.counters["rows"] = rows;
}

BENCHMARK(BM_FrameRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandSearch)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandCreate)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Freed image buffers stay with the process, as they do in a program that has run a while:
    // otherwise every search and its reference pay for mapping fresh pages, and the ratio measures
    // the machine's page faults.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 1024 << 20);
    // One thread on both sides, as the other image benchmarks measure: the filter pipeline runs
    // one frame per worker.
    cv::setNumThreads(0);
    QApplication app(argc, argv);
    theRegionObjects = std::make_unique<RegionObjectsDocument>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theRegionObjects.reset();
    return 0;
}
