/*
 * Plug-in entry point: names its single driver key and builds that driver through the shared
 * camera-driver factory.
 */
#include "VnPravik.h"

#include "VnProgresDevice.h"

QStringList VnPravik::keys()
{
    return {QStringLiteral("Jenoptik ProGres Device Driver")};
}

bool VnPravik::create(VnPhotoDeviceDriver*& aDriver, QString& anError)
{
    return VnMicroscopeCameraDriver::createDriver<VnProgresDevice>(aDriver, anError);
}
