/*
 * Builds one VnDs2Device per request; a driver that reports an error right after construction is
 * deleted, and its text is returned.
 */
#include "VnDs2DriverPlugin.h"

#include "VnDs2Device.h"

QStringList VnDs2DriverPlugin::keys()
{
    return {QStringLiteral("DSU2 Device Driver")};
}

bool VnDs2DriverPlugin::create(VnPhotoDeviceDriver*& aDriver, QString& anError)
{
    auto* driver = new VnDs2Device();
    if (driver->isError(anError)) {
        delete driver;
        aDriver = nullptr;
        return false;
    }
    aDriver = driver;
    return true;
}
