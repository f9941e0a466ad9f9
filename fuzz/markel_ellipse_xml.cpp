// Stored ellipse and rectangle objects, as an image's metadata packet holds them, read by the
// ellipse tool: every element of the input goes to the tool through the kernel, and what loads is
// measured, animated through frames and scaled as a camera change would.
#include "FuzzToolBench.h"
#include "VnAppError.h"
#include "VnKernelObjectData.h"
#include "VnScManipElipse.h"
#include "VnScObject.h"

namespace {

using FuzzTool = FuzzToolBench::ClearableTool<VnScManipElipse>;

FuzzToolBench::Workbench<FuzzTool>* theWorkbench = nullptr;

} // namespace

// The toolkit's font set-up leaves a few blocks of fontconfig's own until the process ends; they
// are not the reader's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    theWorkbench = FuzzToolBench::start<FuzzTool>("markel_ellipse_xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (!FuzzToolBench::readObjects(aData, aSize, VnScManipElipse::EllipseObjectType))
        return 0;
    FuzzTool& tool = theWorkbench->tool;
    const QStringList names = tool.getAnimatedValueNames();
    for (int index : tool.indexes()) {
        QStringList units;
        tool.getValues(names, index, units);
        QString unit;
        for (const QString& name : names)
            tool.getAnimation(name, index, unit);
        tool.getValue(names.first(), tool.getScObject(index), unit);
    }
    for (qint64 frame : {qint64(0), qint64(7), qint64(1) << 40})
        tool.recreateCanvasObjects(QPoint(3, 2), frame, true);
    tool.slotCurrentResChangedByCameraInKernel(QSize(64, 48), QSize(640, 480));
    tool.clear(theWorkbench->stack);
    return 0;
}
