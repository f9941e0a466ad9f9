// A viewport as an image's stored metadata brings it: the input is the text of one object element
// (index and animation flag, key frames of "vis", "col", "pos", "width", "height" and "offset"),
// which the viewport tool turns into an item. The viewport then goes through what the user and the
// kernel do to it next: it becomes the current view, clip frames arrive, the user moves it, a
// camera changes its resolution, the view is reset, undo and redo. Whatever the values, the main
// image's region never leaves the image.
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScManipView.h"
#include "VnScView.h"

#include <QApplication>
#include <QDomDocument>
#include <QToolBar>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>

namespace {

constexpr int kFuzzImageWidth = 40;
constexpr int kFuzzImageHeight = 30;

struct ViewWorkbench
{
    ViewWorkbench()
    {
        auto* image = new VnImage(kFuzzImageWidth, kFuzzImageHeight, 3, nullptr, 4);
        image->fillColor(0, 0, 0, true);
        VnSFKernelData::getInstance()->setImage(image);
        view.setCanvas(&canvas);
        view.setUndoStack(&stack);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
    }
    QToolBar bar;
    VnScManipView tool{&bar, nullptr};
    MyQCanvas canvas{kFuzzImageWidth, kFuzzImageHeight};
    QUndoStack stack;
    VnScEditor view;
};

ViewWorkbench* theViewBench = nullptr;

void checkRegion()
{
    const VnImage* image = VnSFKernelData::getInstance()->getImage();
    const QRect region = image->getQRoi();
    if (region.isEmpty() || !QRect(0, 0, image->getWidth(), image->getHeight()).contains(region))
        __builtin_trap();
}

} // namespace

// Fontconfig keeps a few allocations of its own to the end of the process; they are not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Kept to the end of the process: destroyed among the exit handlers, they would outlive the
    // Qt statics they need.
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    theViewBench = new ViewWorkbench;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize))))
        return 0;
    ViewWorkbench& bench = *theViewBench;
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    bench.tool.constructDataObject(document.documentElement(), nullptr);
    if (VnScView* item = bench.tool.getView(1)) {
        bench.tool.actionOnScObject(item, QPoint(), 0);
        checkRegion();
        center->emitSignalFrameArrived(7);
        center->emitSignalFrameReadyStop(7);
        checkRegion();
        bench.tool.slotResetView();
        item->moveObjectBy(QPoint(3, -2));
        bench.tool.slotCanvasObjectChanged(item);
        bench.tool.actionOnScObject(item, QPoint(), 0);
        center->emitSignalCurentResChangedByCamera(QSize(kFuzzImageWidth, kFuzzImageHeight),
                                                   QSize(2 * kFuzzImageWidth, 2 * kFuzzImageHeight));
        checkRegion();
        bench.stack.undo();
        bench.stack.redo();
        checkRegion();
        bench.tool.slotResetView();
    }
    // Back to no viewports: undoing the creation takes the item with it.
    while (bench.stack.canUndo())
        bench.stack.undo();
    bench.stack.clear();
    checkRegion();
    if (bench.tool.getView(1) || bench.tool.getCurrentView())
        __builtin_trap();
    // The canvas's updates.
    QCoreApplication::processEvents();
    return 0;
}
