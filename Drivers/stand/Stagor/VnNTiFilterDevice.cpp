/*
 * Runs the filter wheel's calls synchronously on the caller's thread through the holder's stand
 * object. Each call resets the error record, asks the holder for the wheel accessory anew and
 * turns a non-Ok status into an error naming the call. The filter count comes from the wheel's
 * lowest and highest positions, and setFilter checks a filter against that count before it writes
 * the position.
 */
#include "VnNTiFilterDevice.h"

#include <algorithm>
#include <climits>

namespace {
const QString ONE_WHEEL = QStringLiteral("Only one filter wheel present");
}

VnNTiFilterDevice::VnNTiFilterDevice()
    : VnNTiAccessory(QStringLiteral("Exc. Filter Wheel"), QStringLiteral("VnNTiFilterDevice::ctor()"))
{
    if (isError())
        return;
    std::shared_ptr<VnStandAccessory> wheel;
    bool mounted = false;
    int status = theNikonTi->filterWheel(wheel);
    if (status == VnStandStatus::Ok)
        status = wheel->getMounted(mounted);
    // A failed lookup or mount query counts as no wheel, so the plug-in drops the device.
    if (status != VnStandStatus::Ok || !mounted)
        fail(QStringLiteral("VnNTiFilterDevice::ctor()"), QStringLiteral("Filter wheel not present"));
}

bool VnNTiFilterDevice::failed(int aStatus, const QString& aWhere)
{
    fail(aWhere, QStringLiteral("The filter wheel failed: %1.").arg(VnStandStatus::text(aStatus)));
    return false;
}

// Nothing is bound: the wheel is never driven through the command thread.
bool VnNTiFilterDevice::activateDevice(bool)
{
    theError.reset();
    return true;
}

bool VnNTiFilterDevice::getNumOfFilterWheels(int& aCount)
{
    theError.reset();
    aCount = 1;
    return true;
}

bool VnNTiFilterDevice::getNumOfFilters(int aWheel, int& aCount)
{
    theError.reset();
    const QString where = QStringLiteral("VnNTiFilterDevice::getNumOfFilters");
    if (aWheel > 0) {
        fail(where, ONE_WHEEL);
        return false;
    }
    std::shared_ptr<VnStandAccessory> wheel;
    int lower = 0;
    int upper = 0;
    int status = theNikonTi->filterWheel(wheel);
    if (status == VnStandStatus::Ok)
        status = wheel->getLowestPosition(lower);
    if (status == VnStandStatus::Ok)
        status = wheel->getHighestPosition(upper);
    if (status != VnStandStatus::Ok)
        return failed(status, where);
    // An empty position range gives 0 filters and false while theError stays clear.
    if (lower > upper) {
        aCount = 0;
        return false;
    }
    // Computed in 64 bits so that a range spanning all of int cannot overflow; positions 1 to 6
    // give 6.
    aCount = int(std::min<qint64>(qint64(upper) - lower + 1, INT_MAX));
    return true;
}

bool VnNTiFilterDevice::setFilter(int aWheel, int aFilter)
{
    theError.reset();
    const QString where = QStringLiteral("VnNTiFilterDevice::setFilter");
    if (aWheel > 0) {
        fail(where, ONE_WHEEL);
        return false;
    }
    int count = 0;
    // Fills theError itself when the count cannot be read.
    if (!getNumOfFilters(0, count))
        return false;
    if (aFilter < 0 || aFilter > count) {
        fail(where, QStringLiteral("Wrong filter number"));
        return false;
    }
    std::shared_ptr<VnStandAccessory> wheel;
    int status = theNikonTi->filterWheel(wheel);
    // The number goes to the wheel as given, not offset by the lowest position.
    if (status == VnStandStatus::Ok)
        status = wheel->putPosition(aFilter);
    return status == VnStandStatus::Ok || failed(status, where);
}

bool VnNTiFilterDevice::getFilter(int aWheel, int& aFilter)
{
    theError.reset();
    const QString where = QStringLiteral("VnNTiFilterDevice::getFilter");
    if (aWheel >= 1) {
        fail(where, ONE_WHEEL);
        return false;
    }
    std::shared_ptr<VnStandAccessory> wheel;
    int status = theNikonTi->filterWheel(wheel);
    if (status == VnStandStatus::Ok)
        status = wheel->getPosition(aFilter);
    return status == VnStandStatus::Ok || failed(status, where);
}
