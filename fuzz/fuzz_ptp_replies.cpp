// Replies of a PTP camera as a damaged or hostile camera might send them to the Pictel driver. The
// first byte chooses the reply, the rest are its bytes: 0 the pending event list, 1 the device
// information the driver probes, 2 to 4 a property description (flash modes, focal lengths, image
// sizes) answered to the driver's own requests, 5 an image-size value, 6 an object's information,
// 7 the picture of a live-view reply.
#include "FuzzSupport.h"
#include "NkReplies.h"
#include "NkThreads.h"
#include "VnDeviceWorld.h"
#include "VnNkDevice.h"
#include "VnPtpSimulation.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {
VnNkDevice* fuzzDriver = nullptr;
const QString FuzzCamera = QStringLiteral("COOLPIX P6000");
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::startApplication();
    VnAppError error;
    VnDeviceWorld::instance().configure(R"({"clock": "stepped", "noise": 0})", error);
    fuzzDriver = new VnNkDevice(); // kept to process end, as the program keeps its drivers
    fuzzDriver->enumeratePhotoDevices();
    fuzzDriver->activateDevice(0, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1)
        return 0;
    // The reply lives in a buffer of exactly its size, so that a read past it is caught.
    const std::vector<uchar> reply(aData + 1, aData + aSize);
    const int size = int(reply.size());
    const QByteArray bytes(reinterpret_cast<const char*>(reply.data()), size);
    switch (aData[0] % 8) {
    case 0: {
        NkReplies::CameraEvent list[NkReplies::MaxEvents];
        const int count = NkReplies::readEvents(reply.data(), size, list);
        quint32 parameter = 0;
        NkReplies::findEvent(list, count, 0x4002, parameter);
        break;
    }
    case 1:
        NkReplies::namesNikon(reply.data(), size);
        break;
    case 2:
        VnPtpSimulation::setDescription(FuzzCamera, 0x500C, bytes);
        fuzzDriver->getFlashModes(0);
        break;
    case 3:
        VnPtpSimulation::setDescription(FuzzCamera, 0x5008, bytes);
        fuzzDriver->getZoomRange(0);
        fuzzDriver->getZoom(0);
        fuzzDriver->setZoom(0, 20);
        break;
    case 4:
        VnPtpSimulation::setDescription(FuzzCamera, 0x5003, bytes);
        fuzzDriver->getResolutionTypes(0);
        fuzzDriver->setResolution(0, 1);
        break;
    case 5:
        VnPtpSimulation::setValue(FuzzCamera, 0x5003, bytes);
        fuzzDriver->getResolution(0);
        NkReplies::resolutionText(reply.data(), size);
        break;
    case 7:
        NkPreviewThread::livePicture(bytes);
        break;
    default: {
        int form = 0;
        QString problem;
        NkReplies::readDescription(reply.data(), size, form, problem);
        NkReplies::objectSize(reply.data(), size);
        break;
    }
    }
    return 0;
}
