// The measurement window with 1,000 distances: a calibration change refreshes every row and the
// statistics (the window's slot) beside filling the same table with ready texts (the same cells,
// texts made beforehand) in the same run. Aim: the ratio at most 2. Read the counters "ratio",
// "window_us" and "fill_us" (per change), and "stats_us", the statistics of the distances alone.
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScManipDist.h"
#include "VnScManipMeasure.h"
#include "VnSfMeasureWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTableWidget>
#include <QToolBar>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int kDistances = 1000;

// A view with the distance tool and the measurement window, and the distances spread over a
// full-HD image.
struct Document
{
    Document()
    {
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        kd->setImage(new VnImage(1920, 1080, 3));
        view.setCanvas(&canvas);
        tool.initManipulator(&bar);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
        measure.initManipulator(&bar);
        measure.setUndoStack(&stack);
        measure.setScEditor(&view);
        VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
        const VnKernelObjectDataDescr* d = kd->getDataDescriptor(VnScManipDist::DistanceObjectType);
        for (int i = 1; i <= kDistances; ++i) {
            VnParamKeyframeVector v = d->createKeyframeVector();
            d->setValue(v, "vis", true);
            d->setValue(v, "col", QColor(Qt::green));
            d->setValue(v, "dispv", QString());
            d->setValue(v, "pos", QPoint(100 + (i * 37) % 1700, 100 + (i * 53) % 850));
            d->setValue(v, "ep", QPoint(10 + i % 90, -(i % 70)));
            stack.push(new CmdCreateObject(VnScManipDist::DistanceObjectType, i,
                                           new VnKernelObjectData(v, d->getKeyframeTypes(), 0)));
        }
        stack.push(new CmdCreateCalibration(QStringLiteral("A"), VnCalibData(2.5, QStringLiteral("mm"), 0.0)));
        stack.push(new CmdCreateCalibration(QStringLiteral("B"), VnCalibData(7.0, QStringLiteral("µm"), 0.0)));
        // The benchmark calls the window itself, timed; the command switching the calibration must
        // not have done its work already.
        QObject::disconnect(VnSFSignalCenter::getInstance(), &VnSFSignalCenter::signalAfterCalibrationChanged, &measure,
                            nullptr);
    }

    MyQCanvas canvas{1920, 1080};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    QMainWindow window;
    VnScManipDist tool{nullptr};
    VnScManipMeasure measure{&window};
};

std::unique_ptr<Document> theDocument;

// One iteration is one calibration change: the window refreshes its rows and statistics, then the
// same cells get texts made beforehand, each timed on its own.
void BM_CalibrationChange(benchmark::State& aState)
{
    QTableWidget* table = theDocument->measure.getMeasureWidget()->theTable;
    const int rows = table->rowCount();
    const int columns = table->columnCount();
    QList<QStringList> ready[2];
    for (int k = 0; k < 2; ++k) {
        for (int row = 0; row < rows; ++row) {
            QStringList texts;
            for (int column = 0; column < columns; ++column)
                texts << QString::number(row * 0.37 + column + k, 'f', 2) + QStringLiteral(" mm");
            ready[k] << texts;
        }
    }
    const VnCalibData calibrations[2] = {VnCalibData(2.5, QStringLiteral("mm"), 0.0),
                                         VnCalibData(7.0, QStringLiteral("µm"), 0.0)};
    double window = 0.0;
    double fill = 0.0;
    double stats = 0.0;
    int k = 0;
    for (auto _ : aState) {
        k = 1 - k;
        // The kernel's current calibration, as the command leaves it, without the other tools.
        CmdCurrentCalibration(k ? QStringLiteral("B") : QStringLiteral("A")).redo();
        QElapsedTimer timer;
        timer.start();
        theDocument->measure.slotAfterCalibrationChangedInKernel(QString(), calibrations[k]);
        const double ours = timer.nsecsElapsed() / 1e9;
        timer.restart();
        for (int row = 0; row < rows; ++row) {
            const QStringList& texts = ready[k][row];
            for (int column = 0; column < columns; ++column) {
                if (QTableWidgetItem* item = table->item(row, column))
                    item->setText(texts[column]);
                else
                    table->setItem(row, column, new QTableWidgetItem(texts[column]));
            }
        }
        const double plain = timer.nsecsElapsed() / 1e9;
        // The share of the statistics, not part of the ratio.
        timer.restart();
        theDocument->measure.updateStatistics(theDocument->measure.getStatTable("Distance"), nullptr, "Distance");
        stats += timer.nsecsElapsed() / 1e9;
        aState.SetIterationTime(ours);
        window += ours;
        fill += plain;
    }
    aState.counters["fill_us"] = benchmark::Counter(fill * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["window_us"] = benchmark::Counter(window * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["stats_us"] = benchmark::Counter(stats * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = fill > 0.0 ? window / fill : 0.0;
}

BENCHMARK(BM_CalibrationChange)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    theDocument = std::make_unique<Document>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theDocument.reset();
    return 0;
}
