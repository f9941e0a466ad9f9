/*
 * Registers the DS-U3 driver under one key and creates a VnDs3Device for it.
 */
#include "VnUlmit.h"

#include "VnDs3Device.h"

QStringList VnUlmit::keys()
{
    return {QStringLiteral("DSU3 Device Driver")};
}

bool VnUlmit::create(VnPhotoDeviceDriver*& aDriver, QString& anError)
{
    return VnMicroscopeCameraDriver::createDriver<VnDs3Device>(aDriver, anError);
}
