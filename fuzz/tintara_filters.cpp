// Tintara's colour correction on values as stored documents and presets may hold them (any int,
// any double, NaN and infinities included) and on small frames of any shape and region: the filter
// must pass the frame on, changed or not, and never read or write outside it.
//
// Input: width, height, channels (1 byte each), region (4 bytes), "Enabled" (1 byte), then each
// further value in descriptor order (Int: 4 bytes, Double: 8), then pixels, repeated to fill the
// frame.
#include "FuzzBytes.h"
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

namespace {

const int kTintaraChannels[] = {1, 3, 4};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(*argc, *argv);
    // The type is registered as the manipulator registers it; the filter only reads the object.
    (new SfFilterManipColor(&app))->initManipulator(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    FuzzBytes in(aData, aSize);
    const int width = 1 + in.take<uint8_t>() % 24;
    const int height = 1 + in.take<uint8_t>() % 24;
    const int channels = kTintaraChannels[in.take<uint8_t>() % 3];
    const QRect region(in.take<uint8_t>() % width, in.take<uint8_t>() % height, in.take<uint8_t>() % (width + 1),
                       in.take<uint8_t>() % (height + 1));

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

    auto* frame = new VnImage(width, height, channels, nullptr, 4);
    uint8_t* pixels = frame->getData();
    const size_t bytes = size_t(frame->getStep()) * size_t(height);
    for (size_t i = 0; i < bytes; ++i)
        pixels[i] = in.restSize() ? in.rest()[i % in.restSize()] : uint8_t(i);
    frame->setQRoi(region);

    std::unique_ptr<VnImageFilter> filter(kd->getFilterManipulator(ColorCorrectionFilterType)->createImageFilter(1));
    std::unique_ptr<VnImage> out(filter->processImage(frame, 0));
    if (!out || out->isNull() || out.get() != frame)
        std::abort();
    CmdRemoveObject(ColorCorrectionFilterType, 1).redo();
    return 0;
}
