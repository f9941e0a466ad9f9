// A mask as an image's stored metadata brings it: the input is the text of one object element
// (index and animation flag, key frames of "vis", "col", "dispv", "cl", "pts", "nst" and "pos"),
// which the mask tool turns into an item with its overlay. The item then goes through what the
// user and the kernel do to it next: a clip frame, an edit, undo and redo.
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnImageFilterPipe.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScManipMask.h"
#include "VnScMask.h"

#include <QApplication>
#include <QDomDocument>
#include <QToolBar>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>

namespace {

struct Workbench
{
    Workbench()
    {
        auto* image = new VnImage(40, 30, 3, nullptr, 4);
        image->fillColor(0, 0, 0, true);
        image->setQRoi(QRect(5, 4, 30, 20));
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        kd->setImage(image);
        // Nobody takes the pipeline's results here: they would pile up among the posted events.
        kd->getImageFilterPipe()->blockInput(true);
        view.setCanvas(&canvas);
        view.setUndoStack(&stack);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
    }
    QToolBar bar;
    VnScManipMask tool{&bar, nullptr};
    MyQCanvas canvas{30, 20};
    QUndoStack stack;
    VnScEditor view;
};

Workbench* theBench = nullptr;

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
    theBench = new Workbench;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize))))
        return 0;
    Workbench& bench = *theBench;
    bench.tool.constructDataObject(document.documentElement(), nullptr);
    if (VnScMask* mask = bench.tool.getMask(1)) {
        bench.tool.slotFrameReadyStopInKernel(3);
        mask->moveObjectBy(QPoint(2, -1));
        bench.tool.slotCanvasObjectChanged(mask);
        bench.stack.undo();
        bench.stack.redo();
    }
    // Back to no masks: undoing the creation takes the item with it.
    while (bench.stack.canUndo())
        bench.stack.undo();
    bench.stack.clear();
    if (bench.tool.getMask(1) || bench.tool.getOverlayImage())
        __builtin_trap();
    // The canvas's updates.
    QCoreApplication::processEvents();
    return 0;
}
