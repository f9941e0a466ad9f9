/*
 * Plug-in that offers one key and builds a VnDPixDevice, giving it out only when its construction
 * reported no error.
 */
#include "VnQuorel.h"

#include "VnDPixDevice.h"

QStringList VnQuorel::keys()
{
    return {QStringLiteral("DeltaPix Device Driver")};
}

bool VnQuorel::create(VnPhotoDeviceDriver*& aDriver, QString& anError)
{
    auto* driver = new VnDPixDevice();
    if (driver->isError(anError)) {
        delete driver;
        aDriver = nullptr;
        return false;
    }
    aDriver = driver;
    return true;
}
