// The image view at work: painting a 10,000 x 10,000 image in a 1000 x 800 viewport (making the
// rendition versus cutting a repaint out of it), and how long the GUI thread spends on one key
// press, wheel notch or drag step with 500 objects on the canvas. Targets: a repaint that reuses
// the rendition under 2 ms at every zoom; an event handled under 1 ms.
#include "MyQCanvas.h"
#include "VnCanvasImage.h"
#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScManipulator.h"
#include "VnScObject.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The type number both returns from BoxObject::rtti and sets as DragTool's object type, so the
// tool and its boxes share one type.
constexpr int kObjectType = 1300;

// --- painting the image -------------------------------------------------------------------------

// The document image (10,000 x 10,000, three channels, a pattern) in the kernel store, a canvas of
// its size and a 1000 x 800 viewport on it.
struct ImageScene
{
    // Builds the scene once: a striped image handed to the kernel store, a canvas of the image's
    // size, the document-image item on it and a 1000 x 800 view.
    ImageScene()
    {
        auto* image = new VnImage(10000, 10000, 3);
        for (int y = 0; y < image->getHeight(); ++y) {
            // Rows start step bytes apart, so only the first 3 * width bytes of each row are
            // filled; the byte is x ^ y cut to eight bits, e.g. x = 300, y = 5 gives 297, stored
            // as 41.
            uchar* row = image->getData() + qsizetype(y) * image->getStep();
            for (int x = 0; x < 3 * image->getWidth(); ++x)
                row[x] = uchar(x ^ y);
        }
        VnSFKernelData::getInstance()->setImage(image);
        canvas.resize(10000, 10000);
        item = new VnCanvasImage(VnCanvasImage::DocumentImage, &canvas, &view, nullptr);
        item->setZValue(-110);
        item->show();
        view.setFrameStyle(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setCanvas(&canvas);
        // The maximum size keeps the viewport at 1000 x 800, the size of the target image and of
        // the full dirty rectangle used below.
        view.setMaximumSize(1000, 800);
        view.resize(1000, 800);
        view.show();
        // Lets the show and resize be handled before any benchmark paints.
        QCoreApplication::processEvents();
    }

    // The view at aZoom, scrolled to the middle of the image: only a part of it is visible.
    void zoom(double aZoom)
    {
        view.setWorldMatrix(QTransform::fromScale(aZoom, aZoom));
        // Scrolls so the viewport's centre lies on the contents' centre, clamped at zero; with
        // contents of 10,000 x 10,000 the position is (4500, 4600).
        view.setContentsPos(qMax(0, view.contentsWidth() / 2 - 500), qMax(0, view.contentsHeight() / 2 - 400));
    }

    // Paints the part aDirty of the viewport as the view does.
    void paint(const QRect& aDirty)
    {
        // Paints into the off-screen target, not the widget, so only the item's own paint is
        // timed.
        QPainter painter(&target);
        painter.setClipRect(aDirty);
        painter.setWorldTransform(view.viewportTransform());
        QStyleOptionGraphicsItem option;
        // The exposed rectangle is the dirty part mapped back through the inverse viewport
        // transform, i.e. in the item's coordinates.
        option.exposedRect = view.viewportTransform().inverted().mapRect(QRectF(aDirty));
        item->paint(&painter, &option, view.viewport());
    }

    // Members are built in this order, so canvas and view exist before the constructor body
    // creates the item on them.
    MyQCanvas canvas{10, 10};
    VnScEditor view;
    VnCanvasImage* item;
    QImage target{1000, 800, QImage::Format_RGB32};
};

// The scenes hold widgets: made on first use, gone before the application.
std::unique_ptr<struct ImageScene> theImageScene;
// Declared ahead of its definition further down; both pointers are reset at the end of main while
// the application still exists.
std::unique_ptr<struct ObjectScene> theObjectScene;

// Builds the scene on the first call and returns the same one afterwards, so its setup is paid
// once, outside any timed loop.
template <class Scene> Scene& sceneOnFirstUse(std::unique_ptr<Scene>& aScene)
{
    if (!aScene)
        aScene = std::make_unique<Scene>();
    return *aScene;
}

ImageScene& imageScene()
{
    return sceneOnFirstUse(theImageScene);
}

// Each round resets the item's document image and then paints the whole viewport, the case the
// name calls building the rendition.
void BM_PaintBuildingRendition(benchmark::State& aState)
{
    ImageScene& scene = imageScene();
    scene.zoom(aState.range(0) / 100.0);
    const QRect all(0, 0, 1000, 800);
    for (auto _ : aState) {
        scene.item->setImage(VnCanvasImage::DocumentImage, nullptr);
        scene.paint(all);
    }
}

void BM_PaintReusingRendition(benchmark::State& aState)
{
    ImageScene& scene = imageScene();
    scene.zoom(aState.range(0) / 100.0);
    // The second argument picks a 64 x 64 square near the viewport's centre or the whole 1000 x
    // 800 viewport.
    const QRect dirty = aState.range(1) ? QRect(480, 380, 64, 64) : QRect(0, 0, 1000, 800);
    // One paint before the loop so the rendition exists; its count is kept to see whether the
    // timed paints made another.
    scene.paint(dirty);
    const int renditions = scene.item->getRenditionCount();
    for (auto _ : aState)
        scene.paint(dirty);
    // A changed count means a timed paint rebuilt the rendition, so the run is reported as an
    // error rather than as a reuse time.
    if (scene.item->getRenditionCount() != renditions)
        aState.SkipWithError("the rendition was made again");
}

// The whole viewport repainted through the view (Graphics View's own work included).
void BM_ViewRepaint(benchmark::State& aState)
{
    ImageScene& scene = imageScene();
    scene.zoom(aState.range(0) / 100.0);
    // An untimed repaint first, so the loop times only repaints after the first one at this zoom.
    scene.view.viewport()->repaint();
    for (auto _ : aState)
        scene.view.viewport()->repaint();
}

// Zoom in hundredths; dirty rectangle: 1 for 64 x 64 pixels, 0 for the whole viewport.
BENCHMARK(BM_PaintBuildingRendition)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintReusingRendition)
    ->Args({10, 0})
    ->Args({100, 0})
    ->Args({400, 0})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({400, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ViewRepaint)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

// --- events with 500 objects ----------------------------------------------------------------------

class BoxObject : public VnScObject
{
public:
    BoxObject(VnScManipulator* aTool, MyQCanvas* aCanvas, VnScEditor* aView, const QRect& aBox)
        : VnScObject(aTool, aCanvas, QString(), aView), theBox(aBox)
    {
    }
    int rtti() const override { return kObjectType; }
    QPolygon areaPoints() const override { return QPolygon(theBox, true); }
    bool isPointOnObject(const QPoint& aPoint, int*, int) override { return theBox.contains(aPoint); }
    void mousePressOnObject(QMouseEvent*, const QPoint&) override {}
    void mouseReleaseOnObject(QMouseEvent*, const QPoint&) override {}
    void mouseMoveOnObject(QMouseEvent*, const QPoint&) override {}
    bool isBeingChanged() override { return false; }
    // Keeps the outline two device pixels wide: at a zoom of 4 the pen is 0.5 wide in canvas
    // units.
    void adjustScale(const QTransform& aMatrix) override { theDrawPen.setWidthF(2.0 / aMatrix.m11()); }
    void moveBox(const QPoint& aBy)
    {
        // invalidate runs while the box is still at its old place and update once it has moved.
        invalidate();
        theBox.translate(aBy);
        update();
    }

protected:
    void drawShape(QPainter& aPainter) override
    {
        aPainter.setPen(theDrawPen);
        aPainter.drawRect(theBox);
    }

private:
    QRect theBox;
};

// Drags the object under the press; takes every key.
class DragTool : public VnScManipulator
{
public:
    explicit DragTool(QToolBar* aBar) : VnScManipulator(aBar, nullptr) { theObjectType = kObjectType; }
    void mousePressEvent(QMouseEvent* anEvent) override
    {
        theDragged = nullptr;
        // Takes the first BoxObject among the items under the press; if there is none, moves only
        // track the position.
        for (QGraphicsItem* item : theScEditor->getCanvas()->collisions(anEvent->pos())) {
            if ((theDragged = dynamic_cast<BoxObject*>(item)))
                break;
        }
        theLast = anEvent->pos();
        anEvent->accept();
    }
    void mouseMoveEvent(QMouseEvent* anEvent) override
    {
        if (theDragged)
            theDragged->moveBox(anEvent->pos() - theLast);
        theLast = anEvent->pos();
        anEvent->accept();
    }
    void mouseReleaseEvent(QMouseEvent* anEvent) override
    {
        theDragged = nullptr;
        anEvent->accept();
    }
    void keyPressEvent(QKeyEvent* anEvent) override { anEvent->accept(); }
    // Keys run from one upward: with n objects held under keys 1 to n, the new one gets n + 1.
    void add(BoxObject* anObject) { theScObjects.insert(theScObjects.size() + 1, anObject); }

private:
    BoxObject* theDragged = nullptr;
    QPoint theLast;
};

struct ObjectScene
{
    ObjectScene()
    {
        view.setCanvas(&canvas);
        view.setMaximumAllowedSize(QSize(1000, 800));
        view.resize(1000, 800);
        tool.setScEditor(&view);
        tool.getToolButton()->click();
        // 500 boxes on a grid of 25 x 20.
        for (int i = 0; i < 500; ++i) {
            // 25 boxes of 90 x 70 a row, 150 apart across and 140 down; box 499 ends at (3730,
            // 2770), inside the 4000 x 3000 canvas.
            auto* box = new BoxObject(&tool, &canvas, &view, QRect(40 + (i % 25) * 150, 40 + (i / 25) * 140, 90, 70));
            box->show();
            tool.add(box);
        }
        view.show();
        QCoreApplication::processEvents();
    }
    MyQCanvas canvas{4000, 3000};
    VnScEditor view;
    QToolBar bar;
    // Declared after bar, so the toolbar it is given already exists and outlives it.
    DragTool tool{&bar};
};

ObjectScene& objectScene()
{
    return sceneOnFirstUse(theObjectScene);
}

void BM_KeyPress(benchmark::State& aState)
{
    ObjectScene& scene = objectScene();
    for (auto _ : aState) {
        // sendEvent delivers at once, so each round times the whole handling of one event.
        QKeyEvent key(QEvent::ShortcutOverride, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(&scene.view, &key);
    }
}

void BM_WheelNotch(benchmark::State& aState)
{
    ObjectScene& scene = objectScene();
    // Starts from the identity zoom whatever an earlier benchmark left.
    scene.view.setWorldMatrix(QTransform());
    int delta = 120;
    for (auto _ : aState) {
        QWheelEvent wheel(QPointF(500, 400), QPointF(500, 400), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scene.view.viewport(), &wheel);
        // Notches alternate up and down, so the zoom swings between two levels instead of drifting
        // over many rounds.
        delta = -delta;
    }
}

void BM_DragStep(benchmark::State& aState)
{
    ObjectScene& scene = objectScene();
    scene.view.setWorldMatrix(QTransform());
    scene.view.setContentsPos(0, 0);
    // (60, 60) lies inside the first box, which spans 40 to 130 across and 40 to 110 down, so the
    // press picks it up.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(60, 60), QPointF(60, 60), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(scene.view.viewport(), &press);
    int step = 1;
    for (auto _ : aState) {
        QMouseEvent move(QEvent::MouseMove, QPointF(60 + step, 60), QPointF(60 + step, 60), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scene.view.viewport(), &move);
        // Moves alternate between x = 61 and x = 59: the box shifts +1, then -2, +2, -2 and so
        // stays within one pixel of its start.
        step = -step;
    }
    // Releasing clears the dragged box, so no later benchmark starts mid-drag.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(60, 60), QPointF(60, 60), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(scene.view.viewport(), &release);
}

BENCHMARK(BM_KeyPress)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WheelNotch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The scenes hold widgets and go before the application; the object scene goes first.
    theObjectScene.reset();
    theImageScene.reset();
    return 0;
}
