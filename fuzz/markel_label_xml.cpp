// Stored arrows and labels, as an image's metadata packet holds them, read by the label tool:
// every element of the input goes to the tool through the kernel, and what loads is placed at
// several frames and zooms, retyped and scaled as a camera change would.
#include "FuzzToolBench.h"
#include "VnScArrow.h"
#include "VnScManipArrow.h"
#include "VnScObject.h"

namespace {

class LabelFuzzTool : public FuzzToolBench::ClearableTool<VnScManipArrow>
{
public:
    // The press that opens a label's text for retyping, without a mouse.
    void retype(int anIndex)
    {
        theEditedIndex = anIndex;
        theEditedLabel = dynamic_cast<VnScArrow*>(theScObjects.value(anIndex, nullptr));
        slotEditBoxFinished(QStringLiteral("retyped\ntext"));
    }
};

FuzzToolBench::Workbench<LabelFuzzTool>* theLabelWorkbench = nullptr;

} // namespace

// The toolkit's font set-up leaves a few blocks of fontconfig's own until the process ends; they
// are not the reader's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    theLabelWorkbench = FuzzToolBench::start<LabelFuzzTool>("markel_label_xml");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (!FuzzToolBench::readObjects(aData, aSize, VnScManipArrow::ArrowObjectType))
        return 0;
    LabelFuzzTool& tool = theLabelWorkbench->tool;
    for (qint64 frame : {qint64(0), qint64(7), qint64(1) << 40})
        tool.recreateCanvasObjects(QPoint(3, 2), frame, true);
    for (double zoom : {0.25, 4.0, 1.0}) {
        theLabelWorkbench->view.setWorldMatrix(QTransform::fromScale(zoom, zoom));
        for (int index : tool.indexes())
            tool.getScObject(index)->adjustScale(theLabelWorkbench->view.worldMatrix());
    }
    if (!tool.indexes().isEmpty())
        tool.retype(tool.indexes().first());
    tool.slotCurrentResChangedByCameraInKernel(QSize(64, 48), QSize(640, 480));
    tool.clear(theLabelWorkbench->stack);
    return 0;
}
