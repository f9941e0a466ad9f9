// The pointer with 5,000 objects on the canvas, each beside the canvas's own item query in the same
// run (counter "ratio", aim: at most 1.5x):
// - a press where objects overlap (picking the object and making it current) beside the query for
//   the press's catch square;
// - the release of a band over 54 objects (catching and selecting them, the band's outlines
//   removed) beside the query for the band's rectangle.
#include "MyQCanvas.h"
#include "VnScEditor.h"
#include "VnScManipPointer.h"
#include "VnScObject.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>
#include <QToolBar>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kObjectType = 1300;
constexpr int kColumns = 100;
constexpr int kRows = 50;
constexpr int kSpacing = 20;
constexpr int kSide = 30; // neighbours overlap

class BenchObject : public VnScObject
{
public:
    BenchObject(VnScManipulator* aTool, MyQCanvas* aCanvas, VnScEditor* aView, const QRect& aRect)
        : VnScObject(aTool, aCanvas, QString(), aView), theRect(aRect)
    {
    }
    int rtti() const override { return kObjectType; }
    QPolygon areaPoints() const override { return QPolygon(theRect, true); }
    bool isPointOnObject(const QPoint& aPoint, int* aNode, int) override
    {
        if (aNode)
            *aNode = -1;
        return theRect.contains(aPoint);
    }
    bool isRectContainsObject(const QRect& aRect) override { return aRect.contains(theRect); }
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override
    {
        if (theRect.contains(aPoint))
            anEvent->accept();
    }
    void mouseReleaseOnObject(QMouseEvent*, const QPoint&) override {}
    void mouseMoveOnObject(QMouseEvent*, const QPoint&) override {}
    bool isBeingChanged() override { return false; }

protected:
    void drawShape(QPainter& aPainter) override { aPainter.drawRect(theRect); }

private:
    QRect theRect;
};

class BenchTool : public VnScManipulator
{
public:
    explicit BenchTool(QToolBar* aBar) : VnScManipulator(aBar, nullptr) { theObjectType = kObjectType; }
};

struct Scene
{
    Scene()
    {
        view.setCanvas(&canvas);
        view.setUndoStack(&stack);
        pointer.setUndoStack(&stack);
        pointer.setScEditor(&view);
        tool.setScEditor(&view);
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < kColumns; ++column) {
                auto object = std::make_unique<BenchObject>(&tool, &canvas, &view,
                                                            QRect(column * kSpacing, row * kSpacing, kSide, kSide));
                object->show();
                objects.push_back(std::move(object));
            }
        }
        // The scene builds its index on the first query.
        benchmark::DoNotOptimize(canvas.collisions(QRect(0, 0, 10, 10)));
    }
    ~Scene()
    {
        view.clearSelection();
        objects.clear();
    }

    void send(QEvent::Type aType, const QPoint& aPoint, Qt::MouseButton aButton)
    {
        const Qt::MouseButtons held = aType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(aButton);
        QMouseEvent event(aType, aPoint, aPoint, aType == QEvent::MouseMove ? Qt::NoButton : aButton, held,
                          Qt::NoModifier);
        event.setAccepted(false);
        if (aType == QEvent::MouseButtonPress)
            pointer.mousePressEvent(&event);
        else if (aType == QEvent::MouseMove)
            pointer.mouseMoveEvent(&event);
        else
            pointer.mouseReleaseEvent(&event);
    }

    MyQCanvas canvas{kColumns * kSpacing + kSide, kRows* kSpacing + kSide};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    VnScManipPointer pointer{&bar, nullptr};
    BenchTool tool{&bar};
    std::vector<std::unique_ptr<BenchObject>> objects;
};

Scene& scene()
{
    static Scene theScene;
    return theScene;
}

void report(benchmark::State& aState, double anOwn, double aPlain)
{
    aState.counters["plain_us"] = benchmark::Counter(aPlain * 1e6, benchmark::Counter::kAvgIterations);
    aState.counters["ratio"] = aPlain > 0.0 ? anOwn / aPlain : 0.0;
}

void BM_PointerPress(benchmark::State& aState)
{
    Scene& s = scene();
    // Where four objects overlap.
    const QPoint at(1015, 515);
    const QRect square(at - QPoint(4, 4), at + QPoint(4, 4));
    double own = 0.0, plain = 0.0;
    for (auto _ : aState) {
        s.view.clearSelection();
        // The scene brings its index up to date with the first query after a change: neither side
        // pays for that.
        benchmark::DoNotOptimize(s.canvas.collisions(square));
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(s.canvas.collisions(square));
        const double reference = timer.nsecsElapsed() / 1e9;
        timer.restart();
        s.send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        const double ours = timer.nsecsElapsed() / 1e9;
        s.send(QEvent::MouseButtonRelease, at, Qt::LeftButton);
        aState.SetIterationTime(ours);
        own += ours;
        plain += reference;
    }
    report(aState, own, plain);
}

void BM_PointerBandRelease(benchmark::State& aState)
{
    Scene& s = scene();
    // Holds 54 objects whole. The objects cover the canvas without gaps, so the band is drawn with
    // the middle button, which draws one wherever it is pressed.
    const QRect band(QPoint(995, 495), QPoint(1195, 645));
    double own = 0.0, plain = 0.0;
    for (auto _ : aState) {
        s.view.clearSelection();
        s.send(QEvent::MouseButtonPress, band.topLeft(), Qt::MiddleButton);
        s.send(QEvent::MouseMove, band.bottomRight(), Qt::MiddleButton);
        if (!s.pointer.band().isActive()) {
            aState.SkipWithError("the press did not start a band");
            return;
        }
        benchmark::DoNotOptimize(s.canvas.collisions(band));
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(s.canvas.collisions(band));
        const double reference = timer.nsecsElapsed() / 1e9;
        timer.restart();
        s.send(QEvent::MouseButtonRelease, band.bottomRight(), Qt::MiddleButton);
        const double ours = timer.nsecsElapsed() / 1e9;
        aState.SetIterationTime(ours);
        own += ours;
        plain += reference;
    }
    aState.counters["caught"] = double(s.view.getSelectedTracks().size());
    report(aState, own, plain);
}

BENCHMARK(BM_PointerPress)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_PointerBandRelease)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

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
