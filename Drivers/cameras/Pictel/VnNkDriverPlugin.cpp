/*
 * Offers this driver under one key and builds it, handing it out only when its construction
 * reported no error.
 */
#include "VnNkDriverPlugin.h"

#include "VnNkDevice.h"

QStringList VnNkDriverPlugin::keys()
{
    return {QStringLiteral("Nikon PTP Camera Device Driver")};
}

bool VnNkDriverPlugin::create(VnPhotoDeviceDriver*& aDriver, QString& anError)
{
    auto* driver = new VnNkDevice();
    if (driver->isError(anError)) {
        delete driver;
        aDriver = nullptr;
        return false;
    }
    aDriver = driver;
    return true;
}
