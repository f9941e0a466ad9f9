/*
 * Offers one driver key and builds that driver, handing it out only when its isError reports no
 * error after construction.
 */
#include "VnShotra.h"

#include "VnCnPSDevice.h"

QStringList VnShotra::keys()
{
    return {QStringLiteral("Canon Digital Camera Device Driver (PSR)")};
}

bool VnShotra::create(VnPhotoDeviceDriver*& aDriver, QString& anError)
{
    auto* driver = new VnCnPSDevice();
    if (driver->isError(anError)) {
        delete driver;
        aDriver = nullptr;
        return false;
    }
    aDriver = driver;
    return true;
}
