// Stored ellipse and rectangle objects, as an image's metadata packet holds them, read by the
// ellipse tool: every element of the input goes to the tool through the kernel, and what loads is
// measured, animated through frames and scaled as a camera change would.
#include "MyQCanvas.h"
#include "VnAppError.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScManipElipse.h"
#include "VnScObject.h"

#include <QApplication>
#include <QDomDocument>
#include <QToolBar>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>

namespace {

class FuzzTool : public VnScManipElipse
{
public:
    // Removes every object, as a new document does.
    void clear(QUndoStack& aStack)
    {
        aStack.clear();
        for (VnScObject* item : std::as_const(theScObjects))
            delete item;
        theScObjects.clear();
        theKernelData->clearObjects(false);
    }
    QList<int> indexes() const { return theScObjects.keys(); }
};

struct Workbench
{
    Workbench()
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
    FuzzTool tool;
};

Workbench* theWorkbench = nullptr;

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
    static char name[] = "markel_ellipse_xml";
    static char* argv[] = {name, nullptr};
    // Both live to the end of the process, as in the program.
    new QApplication(argc, argv);
    theWorkbench = new Workbench;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QDomDocument document;
    if (!document.setContent(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize))))
        return 0;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    FuzzTool& tool = theWorkbench->tool;
    const QDomElement root = document.documentElement();
    kd->createObjectDataFromXML(VnScManipElipse::EllipseObjectType, root, nullptr);
    for (QDomElement element = root.firstChildElement(); !element.isNull(); element = element.nextSiblingElement())
        kd->createObjectDataFromXML(VnScManipElipse::EllipseObjectType, element, nullptr);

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
