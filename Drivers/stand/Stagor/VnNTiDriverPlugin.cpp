/*
 * Each create call builds one stand device and hands it over only when its constructor left no
 * error; the error text argument is never written.
 */
#include "VnNTiDriverPlugin.h"

#include "VnNTiFilterDevice.h"
#include "VnNTiShutterDevice.h"
#include "VnNTiXYDevice.h"
#include "VnNTiZDevice.h"

namespace {
// The new device goes to the caller (who owns it) only when it works.
template <typename Made, typename Device> bool create(Device*& aDevice)
{
    // Constructors report failure only through the error record, so the check has to follow
    // construction; on failure aDevice keeps whatever it held before.
    auto* device = new Made();
    if (device->isError()) {
        delete device;
        return false;
    }
    aDevice = device;
    return true;
}
} // namespace

QStringList VnNTiDriverPlugin::keys()
{
    return {QStringLiteral("Nikon Ti Device Driver (NTi)")};
}

bool VnNTiDriverPlugin::createXYDevice(VnXYDevice*& aDevice, QString&)
{
    return create<VnNTiXYDevice>(aDevice);
}

bool VnNTiDriverPlugin::createZDevice(VnZDevice*& aDevice, QString&)
{
    return create<VnNTiZDevice>(aDevice);
}

bool VnNTiDriverPlugin::createShutterDevice(VnShutterDevice*& aDevice, QString&)
{
    return create<VnNTiShutterDevice>(aDevice);
}

bool VnNTiDriverPlugin::createFilterDevice(VnFilterDevice*& aDevice, QString&)
{
    return create<VnNTiFilterDevice>(aDevice);
}
