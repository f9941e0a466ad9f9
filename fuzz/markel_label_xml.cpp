// Stored arrows and labels, as an image's metadata packet holds them, read by the label tool:
// every element of the input goes to the tool through the kernel, and what loads is placed at
// several frames and zooms, retyped and scaled as a camera change would.
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnSFKernelData.h"
#include "VnScArrow.h"
#include "VnScEditor.h"
#include "VnScManipArrow.h"
#include "VnScObject.h"

#include <QApplication>
#include <QDomDocument>
#include <QToolBar>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>

namespace {

class LabelFuzzTool : public VnScManipArrow
{
public:
    // Removes every object, as a new document does.
    void clear(QUndoStack& aStack)
    {
        aStack.clear();
        for (VnScObject* item : std::as_const(theScObjects))
            delete item;
        theScObjects.clear();
        theEditedLabel = nullptr;
        theEditedIndex = -1;
        theKernelData->clearObjects(false);
    }
    QList<int> indexes() const { return theScObjects.keys(); }
    // The press that opens a label's text for retyping, without a mouse.
    void retype(int anIndex)
    {
        theEditedIndex = anIndex;
        theEditedLabel = dynamic_cast<VnScArrow*>(theScObjects.value(anIndex, nullptr));
        slotEditBoxFinished(QStringLiteral("retyped\ntext"));
    }
};

struct LabelWorkbench
{
    LabelWorkbench()
    {
        VnSFKernelData::getInstance()->setImage(new VnImage(64, 48, 3));
        view.setCanvas(&canvas);
        tool.initManipulator(&bar);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
    }
    MyQCanvas canvas{64, 48};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    LabelFuzzTool tool;
};

LabelWorkbench* theLabelWorkbench = nullptr;

} // namespace

// The toolkit's font set-up leaves a few blocks of fontconfig's own until the process ends; they
// are not the reader's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "markel_label_xml";
    static char* argv[] = {name, nullptr};
    // Both live to the end of the process, as in the program.
    new QApplication(argc, argv);
    theLabelWorkbench = new LabelWorkbench;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize))))
        return 0;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    LabelFuzzTool& tool = theLabelWorkbench->tool;
    const QDomElement root = document.documentElement();
    kd->createObjectDataFromXML(VnScManipArrow::ArrowObjectType, root, nullptr);
    for (QDomElement element = root.firstChildElement(); !element.isNull(); element = element.nextSiblingElement())
        kd->createObjectDataFromXML(VnScManipArrow::ArrowObjectType, element, nullptr);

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
