// Stored distance objects, as an image's metadata packet holds them, read by the distance tool:
// every element of the input goes to the tool through the kernel, and what loads is measured,
// listed in the measurement window with its statistics, written out as text, placed at other
// frames and scaled as a camera change would.
#include "FuzzToolBench.h"
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScManipDist.h"
#include "VnScManipMeasure.h"
#include "VnScObject.h"

#include <QBuffer>
#include <QDomDocument>
#include <QMainWindow>
#include <QToolBar>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>

namespace {

class NotavoFuzzTool : public VnScManipDist
{
public:
    using VnScManipDist::VnScManipDist;
    // Removes every object, as a new document does.
    void clear(QUndoStack& aStack)
    {
        aStack.clear();
        const QList<int> indexes = theScObjects.keys();
        for (int index : indexes)
            theSignalCenter->emitSignalObjectBeforeRemove(DistanceObjectType, index);
        for (VnScObject* item : std::as_const(theScObjects))
            delete item;
        theScObjects.clear();
        theKernelData->clearObjects(false);
        for (int index : indexes)
            theSignalCenter->emitSignalObjectRemoved(DistanceObjectType, index);
    }
    QList<int> indexes() const { return theScObjects.keys(); }
};

struct NotavoFuzzBench
{
    NotavoFuzzBench()
    {
        VnSFKernelData::getInstance()->setImage(new VnImage(64, 48, 3));
        view.setCanvas(&canvas);
        tool.initManipulator(&bar);
        tool.setUndoStack(&stack);
        tool.setScEditor(&view);
        measure.initManipulator(&bar);
        measure.setScEditor(&view);
        VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
    }
    MyQCanvas canvas{64, 48};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    QMainWindow window;
    NotavoFuzzTool tool{nullptr};
    VnScManipMeasure measure{&window};
};

NotavoFuzzBench* theNotavoBench = nullptr;

} // namespace

// The toolkit's font set-up leaves a few blocks of fontconfig's own until the process ends; they
// are not the reader's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The bench lives to the end of the process, as in the program.
    FuzzToolBench::startApplication("notavo_distance_xml");
    theNotavoBench = new NotavoFuzzBench;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (!FuzzToolBench::readObjects(aData, aSize, VnScManipDist::DistanceObjectType))
        return 0;
    NotavoFuzzTool& tool = theNotavoBench->tool;

    const QStringList names = tool.getValueNames();
    for (int index : tool.indexes()) {
        QStringList units;
        tool.getValues(names, index, units);
        QString unit;
        for (const QString& name : names)
            tool.getValue(name, tool.getScObject(index), unit);
    }
    for (qint64 frame : {qint64(0), qint64(7), qint64(1) << 40}) {
        tool.recreateCanvasObjects(QPoint(3, 2), frame, true);
        theNotavoBench->measure.slotFrameReadyStopInKernel(frame);
    }
    tool.slotCurrentResChangedByCameraInKernel(QSize(64, 48), QSize(640, 480));
    theNotavoBench->measure.slotAfterCalibrationChangedInKernel(QString(), VnCalibData());
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    theNotavoBench->measure.writeText(text);
    tool.clear(theNotavoBench->stack);
    return 0;
}
