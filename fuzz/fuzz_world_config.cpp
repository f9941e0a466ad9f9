// The device world's configuration file (named by TAVREL_DEVICE_WORLD) as damaged or hostile JSON.
#include "VnDeviceWorld.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    VnWorldConfig config;
    VnAppError error;
    if (VnDeviceWorld::parseConfig(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize)), config, error)) {
        // What parses must also render: one small frame of every camera it lists.
        VnDeviceWorld& world = VnDeviceWorld::instance();
        VnAppError ignored;
        world.configure(QByteArray(reinterpret_cast<const char*>(aData), qsizetype(aSize)), ignored);
        for (auto it = config.cameras.begin(); it != config.cameras.end(); ++it) {
            for (const auto& camera : world.knownCameras(it.key())) {
                VnRenderRequest request;
                request.roi = QRect(0, 0, std::min(8, camera->getConfig().sensorWidth),
                                    std::min(8, camera->getConfig().sensorHeight));
                uchar frame[8 * 8 * 3 * 2];
                camera->render(request, 0, frame, sizeof(frame), ignored);
            }
        }
        world.reset();
    }
    return 0;
}
