// The viewport and animation path tools on a 2560 x 1920 camera image, each beside a plain
// reference in the same run:
// - one arriving clip frame with an animated current viewport and 1,000 animated viewports: the
//   region set from the current viewport's key frames and every item placed from its own
//   (slotFrameArrivedInKernel and slotFrameReadyStopInKernel), beside a plain loop that reads the
//   same key frames from the kernel's objects, interpolates them, sets the same region and moves
//   the same items (aim: at most 1.5x);
// - rebuilding the path of an object with 10,000 "pos" key frames, beside building the same
//   polygon from the key frames directly (aim: at most 1.5x).
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScAnimPath.h"
#include "VnScEditor.h"
#include "VnScManipAnimpaths.h"
#include "VnScManipView.h"
#include "VnScView.h"

#include <QApplication>
#include <QToolBar>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kWidth = 2560;
constexpr int kHeight = 1920;
constexpr int kViewports = 1000;
constexpr int kCurrent = kViewports + 1;
constexpr int kLongPath = kViewports + 2;
constexpr int kLongKeys = 10000;
constexpr qint64 kLastFrame = 100;
constexpr int kType = VnScManipView::ViewObjectType;

QPoint startOf(int anIndex)
{
    return QPoint(40 + 80 * (anIndex % 30), 30 + 55 * (anIndex / 30));
}

QPoint endOf(int anIndex)
{
    return startOf(anIndex) + QPoint(37, 21);
}

struct ViewportBench
{
    ViewportBench()
    {
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        auto* image = new VnImage(kWidth, kHeight, 3, nullptr, 4);
        image->fillColor(40, 80, 120, true);
        kd->setImage(image);
        kd->getImageFilterPipe()->blockInput(true);
        view.setCanvas(&canvas);
        view.setUndoStack(&stack);
        for (VnScManipulator* tool : std::initializer_list<VnScManipulator*>{&viewports, &paths}) {
            tool->setUndoStack(&stack);
            tool->setScEditor(&view);
        }
        for (int i = 1; i <= kViewports; ++i)
            create(i, 64, 48, {{0, startOf(i)}, {kLastFrame, endOf(i)}});
        create(kCurrent, 1024, 768, {{0, QPoint(800, 600)}, {kLastFrame, QPoint(1600, 1000)}});
        QList<std::pair<qint64, QPoint>> keys;
        for (int k = 0; k < kLongKeys; ++k)
            keys.append({k, QPoint(k % kWidth, (k * 7) % kHeight)});
        create(kLongPath, 64, 48, keys);
        viewports.actionOnScObject(viewports.getView(kCurrent), QPoint(), 0);
    }

    void create(int anIndex, int aWidth, int aHeight, const QList<std::pair<qint64, QPoint>>& aKeys)
    {
        const VnKernelObjectDataDescr* d = VnSFKernelData::getInstance()->getDataDescriptor(kType);
        VnParamKeyframeVector v = d->createKeyframeVector();
        d->setValue(v, "vis", true);
        d->setValue(v, "col", QColor(Qt::yellow));
        d->setValue(v, "pos", aKeys.first().second);
        d->setValue(v, "width", aWidth);
        d->setValue(v, "height", aHeight);
        auto* object = new VnKernelObjectData(v, d->getKeyframeTypes(), 0);
        stack.push(new CmdCreateObject(kType, anIndex, object));
        stack.push(new CmdSwitchAnimation(kType, anIndex, true));
        // All key frames in one change: a command a key frame would take long for the long path.
        QList<VnParamKeyframe> list{d->getAnimation(object, "pos").first()};
        for (const auto& [frame, pos] : aKeys)
            list.append(VnParamKeyframe(frame, pos));
        ParamDescr param;
        d->getParamDescr("pos", param);
        stack.push(new CmdSetAnimation(kType, anIndex, int(param.theIndex), list));
    }

    QToolBar bar;
    VnScManipView viewports{&bar, nullptr};
    VnScManipAnimpaths paths{&bar, nullptr};
    MyQCanvas canvas{kWidth, kHeight};
    QUndoStack stack;
    VnScEditor view;
};

ViewportBench& viewportBench()
{
    static ViewportBench* bench = new ViewportBench;
    return *bench;
}

// The point of a two-key-frame animation at aFrame, the key frames read as the kernel holds them
// (the default value first).
QPoint interpolated(const QList<VnParamKeyframe>& aKeys, qint64 aFrame)
{
    const QPoint start = aKeys[1].getValue().toPoint();
    const QPoint end = aKeys[2].getValue().toPoint();
    const double t = double(aFrame - aKeys[1].getFrame()) / double(aKeys[2].getFrame() - aKeys[1].getFrame());
    return QPoint(int(std::lround(start.x() + (end.x() - start.x()) * t)),
                  int(std::lround(start.y() + (end.y() - start.y()) * t)));
}

void BM_ArrivingFrame_Reference(benchmark::State& aState)
{
    ViewportBench& bench = viewportBench();
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnImage* image = kd->getImage();
    const QMap<int, VnKernelObjectData*>& objects = kd->getObjectsOfType(kType);
    // The items by index, as a tool keeps them; the kernel's objects are walked beside them.
    QMap<int, VnScView*> items;
    for (int i = 1; i <= kViewports; ++i)
        items.insert(i, bench.viewports.getView(i));
    const VnKernelObjectData* current = objects.value(kCurrent);
    qint64 frame = 1;
    for (auto _ : aState) {
        const QPoint centre = interpolated(current->getAnimationKeyframes(ViewParams::Position), frame);
        const QSize size(current->getAnimationKeyframes(ViewParams::Width).first().getValue().toInt(),
                         current->getAnimationKeyframes(ViewParams::Height).first().getValue().toInt());
        const QRect region(centre - QPoint(size.width() / 2, size.height() / 2), size);
        image->setQRoi(region);
        auto object = objects.cbegin();
        for (auto item = items.cbegin(); item != items.cend(); ++item, ++object) {
            const QPoint c =
                interpolated(object.value()->getAnimationKeyframes(ViewParams::Position), frame) - region.topLeft();
            const int halfWidth =
                object.value()->getAnimationKeyframes(ViewParams::Width).first().getValue().toInt() / 2;
            const int halfHeight =
                object.value()->getAnimationKeyframes(ViewParams::Height).first().getValue().toInt() / 2;
            item.value()->setViewRect(c - QPoint(halfWidth, halfHeight), c + QPoint(halfWidth, halfHeight));
        }
        frame = frame % (kLastFrame - 1) + 1;
    }
}

void BM_ArrivingFrame_ViewportTool(benchmark::State& aState)
{
    ViewportBench& bench = viewportBench();
    qint64 frame = 1;
    for (auto _ : aState) {
        bench.viewports.slotFrameArrivedInKernel(frame);
        bench.viewports.slotFrameReadyStopInKernel(frame);
        frame = frame % (kLastFrame - 1) + 1;
    }
    aState.counters["region x"] = VnSFKernelData::getInstance()->getImage()->getQRoi().x();
}

void BM_LongPath_Reference(benchmark::State& aState)
{
    ViewportBench& bench = viewportBench();
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const VnKernelObjectData* object = kd->getObject(kType, kLongPath);
    const QPoint origin = kd->getImage()->getQRoi().topLeft();
    for (auto _ : aState) {
        const QList<VnParamKeyframe>& keys = kd->getDataDescriptor(kType)->getAnimation(object, "pos");
        QPolygon points(3 * int(keys.size() - 1));
        for (qsizetype i = 1; i < keys.size(); ++i) {
            const QPoint p = keys[i].getValue().toPoint() - origin;
            points[3 * int(i - 1)] = points[3 * int(i - 1) + 1] = points[3 * int(i - 1) + 2] = p;
        }
        benchmark::DoNotOptimize(points.data());
    }
    (void)bench;
}

void BM_LongPath_Rebuild(benchmark::State& aState)
{
    ViewportBench& bench = viewportBench();
    for (auto _ : aState)
        bench.paths.slotObjectChangedInKernel(kType, kLongPath, nullptr);
    aState.counters["nodes"] = bench.paths.getPath(kType, kLongPath)->nodeCount();
}

// Every reference first, so that the tools' rounds follow the same warm-up.
BENCHMARK(BM_ArrivingFrame_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrivingFrame_ViewportTool)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongPath_Reference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongPath_Rebuild)->Unit(benchmark::kMicrosecond);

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
