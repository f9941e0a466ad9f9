#include "VnUlmit.h"

#include "VnDs3Device.h"

QStringList VnUlmit::keys()
{
    return {QStringLiteral("DSU3 Device Driver")};
}

bool VnUlmit::create(VnPhotoDeviceDriver*& aDriver, QString& anError)
{
    VnDs3Device* driver = VnDs3Device::getInstance();
    if (driver->isError(anError)) {
        delete driver;
        aDriver = nullptr;
        return false;
    }
    aDriver = driver;
    return true;
}
