// Stored angles, dimensions and counters, as an image's metadata packet holds them: every element
// of the input goes to each of the three tools through the kernel, and what loads is measured,
// listed in the measurement window, placed at other frames and scaled as a camera change would.
#include "FuzzToolBench.h"
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScManipAngle.h"
#include "VnScManipCounter.h"
#include "VnScManipDim.h"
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

struct MarksFuzzBench
{
    MarksFuzzBench()
    {
        VnSFKernelData::getInstance()->setImage(new VnImage(64, 48, 3));
        view.setCanvas(&canvas);
        for (VnScManipulator* tool : tools()) {
            tool->initManipulator(&bar);
            tool->setUndoStack(&stack);
            tool->setScEditor(&view);
        }
        measure.initManipulator(&bar);
        measure.setScEditor(&view);
        VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
    }
    QList<VnScManipulator*> tools() { return {&angle, &dimension, &counter}; }
    // Removes every object, as a new document does: the kernel announces each removal.
    void clear()
    {
        stack.clear();
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
        QList<QPair<int, int>> objects;
        for (VnScManipulator* tool : tools()) {
            for (int index : kd->getObjectsOfType(tool->getObjectType()).keys())
                objects << qMakePair(tool->getObjectType(), index);
        }
        for (const auto& object : std::as_const(objects))
            center->emitSignalObjectBeforeRemove(object.first, object.second);
        kd->clearObjects(false);
        for (const auto& object : std::as_const(objects))
            center->emitSignalObjectRemoved(object.first, object.second);
    }

    MyQCanvas canvas{64, 48};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    QMainWindow window;
    VnScManipAngle angle{nullptr};
    VnScManipDim dimension{nullptr};
    VnScManipCounter counter{nullptr};
    VnScManipMeasure measure{&window};
};

MarksFuzzBench* theMarksBench = nullptr;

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
    FuzzToolBench::startApplication("notavo_marks_xml");
    theMarksBench = new MarksFuzzBench;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QDomDocument document;
    if (!FuzzToolBench::parse(aData, aSize, document))
        return 0;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    for (VnScManipulator* tool : theMarksBench->tools())
        FuzzToolBench::readObjects(document.documentElement(), tool->getObjectType());
    for (VnScManipulator* tool : theMarksBench->tools()) {
        const QStringList names = tool->getValueNames();
        for (int index : kd->getObjectsOfType(tool->getObjectType()).keys()) {
            QStringList units;
            tool->getValues(names, index, units);
            QString unit;
            for (const QString& name : names)
                tool->getValue(name, tool->getScObject(index), unit);
        }
    }
    for (qint64 frame : {qint64(0), qint64(7), qint64(1) << 40}) {
        for (VnScManipulator* tool : theMarksBench->tools())
            tool->recreateCanvasObjects(QPoint(3, 2), frame, true);
        theMarksBench->measure.slotFrameReadyStopInKernel(frame);
    }
    VnSFSignalCenter::getInstance()->emitSignalCurentResChangedByCamera(QSize(64, 48), QSize(640, 480));
    theMarksBench->measure.slotAfterCalibrationChangedInKernel(QString(), VnCalibData());
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    theMarksBench->measure.writeText(text);
    theMarksBench->clear();
    return 0;
}
