// Tintara's colour correction on values as stored documents and presets may hold them (any int,
// any double, NaN and infinities included) and on small frames of any shape and region: the filter
// must pass the frame on, changed or not, and never read or write outside it.
//
// Input: width, height, channels (1 byte each), region (4 bytes), "Enabled" (1 byte), then each
// further value in descriptor order (Int: 4 bytes, Double: 8), then pixels, repeated to fill the
// frame.
#include "FuzzFilterFrame.h"
#include "FuzzSupport.h"
#include "SfFilterManipColor.h"
#include "SfFilterTypes.h"
#include "TintaraFilters.h"
#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QApplication>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The application lives to the end of the process: the panels the kernel makes for each object
    // keep Qt's font caches, which must not be torn down after the application.
    FuzzSupport::startApplication();
    // The type is registered as the manipulator registers it; the filter only reads the object.
    (new SfFilterManipColor(qApp))->initManipulator(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    FuzzBytes in(aData, aSize);
    const FuzzFrameShape shape = takeFrameShape(in);

    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(ColorCorrectionFilterType);
    const SfFilterDescr& row = Tintara::filterDescr(ColorCorrectionFilterType);
    VnParamKeyframeVector values = descr->createKeyframeVector();
    descr->setValue(values, "Enabled", int(in.take<uint8_t>() % 2));
    for (int i = 1; i < row.theParams.size(); ++i) {
        const SfFilterParam& param = row.theParams[i];
        const QVariant value =
            param.theType == QMetaType::Int ? QVariant(in.take<int32_t>()) : QVariant(in.take<double>());
        descr->setValue(values, param.theName, value);
    }
    CmdCreateObject(ColorCorrectionFilterType, 1, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)).redo();

    VnImage* frame = takeFrame(in, shape);

    std::unique_ptr<VnImageFilter> filter(kd->getFilterManipulator(ColorCorrectionFilterType)->createImageFilter(1));
    std::unique_ptr<VnImage> out(filter->processImage(frame, 0));
    if (!out || out->isNull() || out.get() != frame)
        std::abort();
    CmdRemoveObject(ColorCorrectionFilterType, 1).redo();
    return 0;
}
