// Tintara's colour threshold on values as stored documents and presets may hold them (any int for
// the model, sizes and bounds, either truth value, any colour, invalid ones included) and on small
// frames of any shape and region: the filter must pass the frame on, changed or not, and never
// read or write outside it.
//
// Input: width, height, channels (1 byte each), region (4 bytes), "Enabled" (1 byte), then each
// further value in descriptor order (Int: 4 bytes; Bool: 1; QColor: red, green, blue, alpha, an
// alpha of 127 giving an invalid colour), then pixels, repeated to fill the frame.
#include "FuzzFilterFrame.h"
#include "FuzzSupport.h"
#include "SfFilterManipColorSelect.h"
#include "SfFilterTypes.h"
#include "TintaraFilters.h"
#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QApplication>
#include <QColor>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QVariant thresholdFuzzValue(FuzzBytes& anIn, int aType)
{
    if (aType == QMetaType::Bool)
        return QVariant(bool(anIn.take<uint8_t>() & 1));
    if (aType == QMetaType::QColor) {
        const uint8_t r = anIn.take<uint8_t>(), g = anIn.take<uint8_t>(), b = anIn.take<uint8_t>();
        const uint8_t a = anIn.take<uint8_t>();
        return QVariant(a == 127 ? QColor() : QColor(r, g, b, a));
    }
    return QVariant(anIn.take<int32_t>());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The application lives to the end of the process: the panels the kernel makes for each object
    // keep Qt's font caches, which must not be torn down after the application.
    FuzzSupport::startApplication();
    // The type is registered as the manipulator registers it; the filter only reads the object.
    (new SfFilterManipColorSelect(qApp))->initManipulator(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    FuzzBytes in(aData, aSize);
    const FuzzFrameShape shape = takeFrameShape(in);

    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(ColorThresholdFilterType);
    const SfFilterDescr& row = Tintara::filterDescr(ColorThresholdFilterType);
    VnParamKeyframeVector values = descr->createKeyframeVector();
    descr->setValue(values, "Enabled", int(in.take<uint8_t>() % 2));
    for (int i = 1; i < row.theParams.size(); ++i)
        descr->setValue(values, row.theParams[i].theName, thresholdFuzzValue(in, row.theParams[i].theType));
    CmdCreateObject(ColorThresholdFilterType, 1, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)).redo();

    VnImage* frame = takeFrame(in, shape);

    std::unique_ptr<VnImageFilter> filter(kd->getFilterManipulator(ColorThresholdFilterType)->createImageFilter(1));
    std::unique_ptr<VnImage> out(filter->processImage(frame, 0));
    if (!out || out->isNull() || out.get() != frame || out->getWidth() != shape.theWidth ||
        out->getHeight() != shape.theHeight)
        std::abort();
    CmdRemoveObject(ColorThresholdFilterType, 1).redo();
    return 0;
}
