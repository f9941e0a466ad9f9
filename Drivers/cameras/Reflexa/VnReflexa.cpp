/*
 * Builds the plug-in's one driver and hands it over only when its construction reported no error;
 * otherwise it is deleted and the error text is returned.
 */
#include "VnReflexa.h"

#include "VnCnEDDevice.h"

QStringList VnReflexa::keys()
{
    return {QStringLiteral("Canon EOS Camera Device Driver (ED)")};
}

bool VnReflexa::create(VnPhotoDeviceDriver*& aDriver, QString& anError)
{
    auto* driver = new VnCnEDDevice();
    if (driver->isError(anError)) {
        delete driver;
        aDriver = nullptr;
        return false;
    }
    aDriver = driver;
    return true;
}
