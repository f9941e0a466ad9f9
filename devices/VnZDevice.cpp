/*
 * Only the protected constructor is defined; subclasses implement every drive operation.
 */
#include "VnZDevice.h"

VnZDevice::VnZDevice() = default;
