// Stored regions, as an image's metadata packet holds them: what loads is measured (sizes, the
// lightness and saturation of a colour or a grey image inside it, the motion over its key frames),
// listed in the measurement window at other frames, and its outline made into a region again as a
// contour, and searched for contours under a band over it.
//
// Input: the XML of one object or of several under one root; an odd length measures on a grey
// image, an even one on a colour image.
#include "FuzzToolBench.h"
#include "MyQCanvas.h"
#include "VnImage.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnRastrel.h"
#include "VnSCSequence.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"
#include "VnScManipAutoCreate.h"
#include "VnScManipMeasure.h"
#include "VnScManipRegion.h"

#include <QDomDocument>
#include <QMainWindow>
#include <QToolBar>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>

namespace {

// A picture with some of everything: a ramp in each channel.
VnImage* regionValuesFuzzImage(int aChannels)
{
    auto* image = new VnImage(64, 48, aChannels);
    for (int y = 0; y < image->getHeight(); ++y) {
        uchar* row = image->getData() + qsizetype(y) * image->getStep();
        for (int x = 0; x < image->getWidth() * aChannels; ++x)
            row[x] = uchar((x * 7 + y * 13) & 0xFF);
    }
    return image;
}

struct RegionValuesFuzzBench
{
    RegionValuesFuzzBench()
    {
        view.setCanvas(&canvas);
        region.initManipulator(&bar);
        region.setUndoStack(&stack);
        region.setScEditor(&view);
        measure.initManipulator(&bar);
        measure.setScEditor(&view);
        VnSFSignalCenter::getInstance()->emitSignalManipulatorsLoaded();
    }
    // Removes every object, as a new document does: the kernel announces each removal.
    void clear()
    {
        stack.clear();
        VnSFKernelData* kd = VnSFKernelData::getInstance();
        VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
        const QList<int> indexes = kd->getObjectsOfType(VnScManipRegion::RegionObjectType).keys();
        for (int index : indexes)
            center->emitSignalObjectBeforeRemove(VnScManipRegion::RegionObjectType, index);
        kd->clearObjects(false);
        for (int index : indexes)
            center->emitSignalObjectRemoved(VnScManipRegion::RegionObjectType, index);
    }

    MyQCanvas canvas{64, 48};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    QMainWindow window;
    VnScManipRegion region{nullptr};
    VnScManipMeasure measure{&window};
};

RegionValuesFuzzBench* theRegionValuesBench = nullptr;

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
    FuzzToolBench::startApplication("region_values_xml");
    theRegionValuesBench = new RegionValuesFuzzBench;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    QDomDocument document;
    if (!FuzzToolBench::parse(aData, aSize, document))
        return 0;
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    kd->setImage(regionValuesFuzzImage(aSize % 2 ? 1 : 3));
    VnScManipRegion& tool = theRegionValuesBench->region;
    const int type = VnScManipRegion::RegionObjectType;
    FuzzToolBench::readObjects(document.documentElement(), type);

    const QStringList names = tool.getValueNames() << QStringLiteral("Nonsense");
    const QList<int> indexes = kd->getObjectsOfType(type).keys();
    for (int index : indexes) {
        QStringList units;
        tool.getValues(names, index, units);
        QString unit;
        for (const QString& name : tool.getAnimatedValueNames())
            tool.getAnimation(name, index, unit);
    }
    for (qint64 frame : {qint64(0), qint64(7), qint64(1) << 40})
        theRegionValuesBench->measure.slotFrameReadyStopInKernel(frame);

    // Each outline as the contour of a new region, then reshaping the first one, and the contours
    // under a band over its box.
    const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(type);
    for (int index : indexes) {
        const VnKernelObjectData* data = kd->getObject(type, index);
        if (!data || !descr)
            continue;
        const VnParamKeyframeVector values = data->getKeyframesAt(0);
        const QPolygon outline =
            VnRastrel::divideBezierCurve(descr->getValue(values, QStringLiteral("pts")).value<QPolygon>(), 2, true)
                .translated(descr->getValue(values, QStringLiteral("pos")).toPoint());
        VnSCSequence contour;
        for (const QPoint& p : outline)
            contour.putPoint(contour.getPointNum(), p.x(), p.y());
        const int made = tool.createObjectFromContour(contour, QString());
        tool.modifyObjectFromContour(contour, indexes.first());
        tool.createKeyframesFromContour(tool.getScObject(made), contour, 3);
        VnScManipAutoCreate::findContours(kd->getImage(), outline.boundingRect());
    }
    theRegionValuesBench->clear();
    return 0;
}
