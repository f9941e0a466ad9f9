// The animation graph beside plain references in the same run; read the counter "ratio" of each.
// - Rebuild: 50 animated objects of 5,000 key frames each graphed anew on the graph's own control
//   (series removed and created, points filled and handed to Qt Charts), beside a plain loop that
//   reads the same key frames into the same chart series with replace(). Aim: at most 1.5.
// - Spectrum: VnRastrel::dft of 100,000 samples beside cv::dft and the magnitudes alone. Aim: at
//   most 1.2.
#include "VnAxContainer.h"
#include "VnGuiPlot.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnMediaInfo.h"
#include "VnPlotix.h"
#include "VnRastrel.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScManipulator.h"

#include <QApplication>
#include <QChart>
#include <QElapsedTimer>
#include <QLineSeries>

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kType = 1490;
constexpr int kObjects = 50;
constexpr int kKeyframes = 5000;
constexpr uint kValueParam = 3;
const QString kValueName = QStringLiteral("Width");

// A tool whose graphed value is its objects' parameter "val" at their key frames, as they are.
class KeyframeTool : public VnScManipulator
{
public:
    KeyframeTool()
    {
        theObjectType = kType;
        theValueNames = QStringList{kValueName};
    }
    int getScObjectFlags(VnScObject*) override { return 0x80 | 0x200; }
    QStringList getAnimatedValueNames() override { return theValueNames; }
    QList<VnParamKeyframe> getAnimation(const QString&, int anIndex, QString& aUnit) override
    {
        const VnKernelObjectData* data = theKernelData->getObject(kType, anIndex);
        aUnit = QStringLiteral("mm");
        return data ? data->getAnimationKeyframes(kValueParam) : QList<VnParamKeyframe>();
    }
};

// The kernel with the tool's 50 objects, and a shown graph on them.
struct Scene
{
    Scene()
    {
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        kd->setMediaInfo(VnMediaInfo(QSize(64, 48), kKeyframes, 25.0, 24, QString(), VnMediaInfo::PF_RGB2));
        kd->registerObjectType(&tool, kType);
        auto* descr = new VnKernelObjectDataDescr(kType, 4);
        descr->addParamDescr(0, QStringLiteral("vis"), QMetaType::Bool, ParamDescr::KeyframeConstant);
        descr->addParamDescr(1, QStringLiteral("col"), QMetaType::QColor, ParamDescr::KeyframeConstant);
        descr->addParamDescr(2, QStringLiteral("dispv"), QMetaType::QString, ParamDescr::KeyframeConstant);
        descr->addParamDescr(kValueParam, QStringLiteral("val"), QMetaType::Double, ParamDescr::KeyframeLinear);
        kd->registerDataDescriptor(descr, kType);
        std::mt19937 random(5);
        std::uniform_real_distribution<double> step(-1.0, 1.0);
        for (int i = 1; i <= kObjects; ++i) {
            VnParamKeyframeVector values = descr->createKeyframeVector();
            descr->setValue(values, "vis", true);
            descr->setValue(values, "col", QColor::fromHsv((i * 7) % 360, 200, 200));
            descr->setValue(values, "dispv", QString());
            descr->setValue(values, "val", 0.0);
            CmdCreateObject(kType, i, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)).redo();
            CmdSwitchAnimation(kType, i, true).redo();
            QList<VnParamKeyframe> keyframes;
            double value = 10.0 * i;
            for (int f = 0; f < kKeyframes; ++f) {
                value += step(random);
                keyframes << VnParamKeyframe(f, value);
            }
            CmdSetAnimation(kType, i, kValueParam, keyframes).redo();
        }
        graph = std::make_unique<VnGuiPlot>();
        graph->resize(1200, 700);
        graph->show();
        VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
        QCoreApplication::processEvents();
    }

    VnPlotix* plot() const { return static_cast<VnPlotix*>(graph->getControl()->control()); }

    KeyframeTool tool;
    std::unique_ptr<VnGuiPlot> graph;
};

std::unique_ptr<Scene> theScene;

// One iteration: the plain loop, then the graph's rebuild, each timed on its own.
void BM_GraphRebuild(benchmark::State& aState)
{
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    VnPlotix* plot = theScene->plot();
    double plain = 0.0;
    double graph = 0.0;
    // A first rebuild before timing: the chart's items exist in the state they keep from then on.
    theScene->graph->slotCalculationChanged(QStringLiteral("Value"));
    plot->flushPoints();
    for (auto _ : aState) {
        theScene->graph->slotCalculationChanged(QStringLiteral("Value"));
        plot->flushPoints();
        const QList<QAbstractSeries*> series = plot->chart()->series();
        if (series.size() != kObjects) {
            aState.SkipWithError("the graph did not make one series per object");
            break;
        }

        QElapsedTimer timer;
        timer.start();
        for (int i = 1; i <= kObjects; ++i) {
            const QList<VnParamKeyframe> keyframes = kd->getObject(kType, i)->getAnimationKeyframes(kValueParam);
            QList<QPointF> points;
            points.reserve(keyframes.size());
            for (const VnParamKeyframe& keyframe : keyframes)
                points.append(QPointF(double(keyframe.getFrame()), keyframe.getValue().toDouble()));
            static_cast<QLineSeries*>(series[i - 1])->replace(points);
        }
        const double reference = timer.nsecsElapsed() / 1e9;

        timer.restart();
        theScene->graph->slotCalculationChanged(QStringLiteral("Value"));
        plot->flushPoints();
        const double ours = timer.nsecsElapsed() / 1e9;
        aState.SetIterationTime(ours);
        plain += reference;
        graph += ours;
    }
    aState.counters["plain_ms"] = benchmark::Counter(plain * 1e3, benchmark::Counter::kAvgIterations);
    aState.counters["graph_ms"] = benchmark::Counter(graph * 1e3, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = plain > 0.0 ? graph / plain : 0.0;
}

// One iteration: cv::dft and the magnitudes, then VnRastrel::dft, each timed on its own.
void BM_Spectrum(benchmark::State& aState)
{
    const int count = int(aState.range(0));
    std::vector<double> samples(static_cast<size_t>(count));
    std::mt19937 random(3);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (double& sample : samples)
        sample = value(random);
    const int bins = count / 2 + count % 2;
    std::vector<double> plainOut(static_cast<size_t>(bins)), ourOut(static_cast<size_t>(bins));
    VnRastrel* rastrel = VnRastrel::getInstance(nullptr);
    double plain = 0.0;
    double ours = 0.0;
    for (auto _ : aState) {
        QElapsedTimer timer;
        timer.start();
        {
            // Its spectrum buffer goes before the timer stops, as Rastrel's does.
            const cv::Mat in(1, count, CV_64F, samples.data());
            cv::Mat packed;
            cv::dft(in, packed);
            const double* spectrum = packed.ptr<double>(0);
            plainOut[0] = std::abs(spectrum[0]);
            for (int k = 1; k < bins; ++k)
                plainOut[size_t(k)] =
                    std::sqrt(spectrum[2 * k - 1] * spectrum[2 * k - 1] + spectrum[2 * k] * spectrum[2 * k]);
            benchmark::DoNotOptimize(plainOut.data());
        }
        const double reference = timer.nsecsElapsed() / 1e9;

        timer.restart();
        rastrel->dft(samples.data(), ourOut.data(), count);
        benchmark::DoNotOptimize(ourOut.data());
        const double mine = timer.nsecsElapsed() / 1e9;
        aState.SetIterationTime(mine);
        plain += reference;
        ours += mine;
    }
    aState.counters["plain_us"] = benchmark::Counter(plain * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["rastrel_us"] = benchmark::Counter(ours * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = plain > 0.0 ? ours / plain : 0.0;
}

BENCHMARK(BM_GraphRebuild)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectrum)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theScene = std::make_unique<Scene>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theScene.reset();
    return 0;
}
