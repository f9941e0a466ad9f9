#include "VnPravik.h"

#include "VnProgresDevice.h"

QStringList VnPravik::keys()
{
    return {QStringLiteral("Jenoptik ProGres Device Driver")};
}

bool VnPravik::create(VnPhotoDeviceDriver*& aDriver, QString& anError)
{
    VnProgresDevice* driver = VnProgresDevice::getInstance();
    if (driver->isError(anError)) {
        delete driver;
        aDriver = nullptr;
        return false;
    }
    aDriver = driver;
    return true;
}
