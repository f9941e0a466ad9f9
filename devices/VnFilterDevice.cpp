/*
 * Only the defaulted constructor of the abstract filter-wheel device lives here.
 */
#include "VnFilterDevice.h"

VnFilterDevice::VnFilterDevice() = default;
