// Sievra's filters on values as stored documents and presets may hold them (any int, any double,
// NaN and infinities included) and on small frames of any shape and region: every filter must
// pass a frame on, changed or not, and never read or write outside it.
//
// Input: filter (1 byte), width, height, channels (1 byte each), region (4 bytes), "Enabled"
// (1 byte), then each further value of the filter in descriptor order (Int: 4 bytes, Bool: 1,
// Double: 8), then pixels, repeated to fill the frame.
#include "SfFilterManipBase.h"
#include "SfFilterTypes.h"
#include "SievraFilters.h"
#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace {

const int kChannels[] = {1, 3, 4};
const int kTypes[] = {ChannelSeparationFilterType, BlurFilterType,      AdaptiveThresholdFilterType,
                      DilateErodeFilterType,       OpenCloseFilterType, DeconvolutionFilterType,
                      ObjectSeparationFilterType};
constexpr int kTypeCount = int(sizeof(kTypes) / sizeof(kTypes[0]));

class Bytes
{
public:
    Bytes(const uint8_t* aData, size_t aSize) : theData(aData), theSize(aSize) {}
    template <typename T> T take()
    {
        T value{};
        const size_t n = std::min(sizeof(T), theSize - thePos);
        std::memcpy(&value, theData + thePos, n);
        thePos += n;
        return value;
    }
    const uint8_t* rest() const { return theData + thePos; }
    size_t restSize() const { return theSize - thePos; }

private:
    const uint8_t* theData;
    size_t theSize;
    size_t thePos = 0;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication app(*argc, *argv);
    // The types are registered as the manipulators register them, without their panels: the
    // filters only read the kernel objects.
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    for (const SfFilterFeature& feature : Sievra::features()) {
        if (!feature.theCreate)
            continue;
        auto* manipulator = static_cast<SfFilterManipBase*>(feature.theCreate(&app));
        kd->registerFilterType(manipulator, manipulator->getFilterType());
        kd->registerDataDescriptor(SfFilterManipBase::makeDataDescr(manipulator->getDescr()),
                                   manipulator->getFilterType());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    Bytes in(aData, aSize);
    const int type = kTypes[in.take<uint8_t>() % kTypeCount];
    const int width = 1 + in.take<uint8_t>() % 24;
    const int height = 1 + in.take<uint8_t>() % 24;
    const int channels = kChannels[in.take<uint8_t>() % 3];
    const QRect region(in.take<uint8_t>() % width, in.take<uint8_t>() % height, in.take<uint8_t>() % (width + 1),
                       in.take<uint8_t>() % (height + 1));

    VnSFKernelData* kd = VnSFKernelData::getInstance();
    const VnKernelObjectDataDescr* descr = kd->getDataDescriptor(type);
    const SfFilterDescr& row = Sievra::filterDescr(type);
    VnParamKeyframeVector values = descr->createKeyframeVector();
    descr->setValue(values, "Enabled", int(in.take<uint8_t>() % 2));
    for (int i = 1; i < row.theParams.size(); ++i) {
        const SfFilterParam& param = row.theParams[i];
        QVariant value;
        if (param.theType == QMetaType::Int)
            value = in.take<int32_t>();
        else if (param.theType == QMetaType::Bool)
            value = bool(in.take<uint8_t>() & 1);
        else
            value = in.take<double>();
        descr->setValue(values, param.theName, value);
    }
    CmdCreateObject(type, 1, new VnKernelObjectData(values, descr->getKeyframeTypes(), 0)).redo();

    auto* frame = new VnImage(width, height, channels, nullptr, 4);
    uint8_t* pixels = frame->getData();
    const size_t bytes = size_t(frame->getStep()) * size_t(height);
    for (size_t i = 0; i < bytes; ++i)
        pixels[i] = in.restSize() ? in.rest()[i % in.restSize()] : uint8_t(i);
    frame->setQRoi(region);

    // One filter of each type for the whole run, as the chain keeps it from frame to frame: the
    // deconvolution and the object separation keep states and buffers that frames of other sizes
    // and values must rebuild.
    static std::map<int, std::unique_ptr<VnImageFilter>> filters;
    std::unique_ptr<VnImageFilter>& filter = filters[type];
    if (!filter)
        filter.reset(kd->getFilterManipulator(type)->createImageFilter(1));
    std::unique_ptr<VnImage> out(filter->processImage(frame, 0));
    if (!out || out->isNull())
        std::abort();
    CmdRemoveObject(type, 1).redo();
    return 0;
}
