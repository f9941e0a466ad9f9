// The ellipse tool on a clip: 300 animated ellipses re-placed for every shown frame
// (recreateCanvasObjects) beside the plain interpolation of the same key frames (getKeyframesAt)
// in the same run. Aim: the ratio at most 3. Read the counters "ratio", "tool_us" and
// "interpolation_us" (per frame).
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScManipElipse.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QToolBar>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kObjects = 300;
constexpr int kFrames = 100;

// A shown view on a full-HD canvas with the tool and its animated ellipses, spread over the image,
// each with key frames at the first and the last frame for its centre, axis and extent.
struct Clip
{
    Clip()
    {
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        kd->setImage(new VnImage(1920, 1080, 3));
        view.setCanvas(&canvas);
        view.resize(1920, 1080);
        tool.initManipulator(&bar);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
        view.show();
        QCoreApplication::processEvents();
        const VnKernelObjectDataDescr* d = kd->getDataDescriptor(VnScManipElipse::EllipseObjectType);
        for (int i = 1; i <= kObjects; ++i) {
            const QPoint start(100 + (i * 37) % 1700, 100 + (i * 53) % 850);
            VnParamKeyframeVector v = d->createKeyframeVector();
            d->setValue(v, "vis", true);
            d->setValue(v, "col", QColor(Qt::green));
            d->setValue(v, "dispv", QString());
            d->setValue(v, "pos", start);
            d->setValue(v, "ep", QPoint(30, 10));
            d->setValue(v, "h", 25.0);
            d->setValue(v, "sh", i % 2);
            stack.push(new CmdCreateObject(VnScManipElipse::EllipseObjectType, i,
                                           new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
            stack.push(new CmdSwitchAnimation(VnScManipElipse::EllipseObjectType, i, true));
            for (int frame : {0, kFrames}) {
                VnParamKeyframeVector keys = d->createKeyframeVector();
                d->setKeyframe(keys, "pos", frame, start + QPoint(frame, frame / 2));
                d->setKeyframe(keys, "ep", frame, QPoint(30 + frame / 5, 10 - frame / 10));
                d->setKeyframe(keys, "h", frame, 25.0 + frame / 4.0);
                stack.push(new CmdChangeObject(VnScManipElipse::EllipseObjectType, i, keys, false));
            }
        }
        QCoreApplication::processEvents();
    }

    MyQCanvas canvas{1920, 1080};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    VnScManipElipse tool;
};

std::unique_ptr<Clip> theClip;

// One iteration is one shown frame: the plain interpolation of every object's values, then the
// tool's re-placement of every item, each timed on its own. aLabels shows each object's width in
// its label, which the tool then measures and lays out again for the current frame.
void BM_FrameOfAnimatedEllipses(benchmark::State& aState, bool aLabels)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnScManipulator::theLastUsedValueName.clear();
    for (int i = 1; i <= kObjects; ++i)
        CmdShowObjectValue(VnScManipElipse::EllipseObjectType, i, aLabels ? QStringLiteral("Width") : QString()).redo();
    double interpolation = 0.0;
    double tool = 0.0;
    qint64 frame = 0;
    for (auto _ : aState) {
        frame = frame % (kFrames - 1) + 1;
        // The clip player makes the frame current before it is shown.
        CmdChangeFrame(frame).redo();
        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= kObjects; ++i) {
            const VnParamKeyframeVector values =
                kd->getObject(VnScManipElipse::EllipseObjectType, i)->getKeyframesAt(frame);
            benchmark::DoNotOptimize(values.getSize());
        }
        const double plain = timer.nsecsElapsed() / 1e9;
        timer.restart();
        theClip->tool.recreateCanvasObjects(QPoint(), frame, false);
        const double ours = timer.nsecsElapsed() / 1e9;
        aState.SetIterationTime(ours);
        interpolation += plain;
        tool += ours;
    }
    aState.counters["interpolation_us"] = benchmark::Counter(interpolation * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["tool_us"] = benchmark::Counter(tool * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = interpolation > 0.0 ? tool / interpolation : 0.0;
}

BENCHMARK_CAPTURE(BM_FrameOfAnimatedEllipses, NoLabelValues, false)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FrameOfAnimatedEllipses, WidthInLabels, true)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theClip = std::make_unique<Clip>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theClip.reset();
    return 0;
}
