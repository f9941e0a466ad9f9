/*
 * Only the protected constructor is defined; every shutter operation is left to subclasses.
 */
#include "VnShutterDevice.h"

VnShutterDevice::VnShutterDevice() = default;
