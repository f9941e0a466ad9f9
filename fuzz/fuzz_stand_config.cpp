// The simulated stand's part of the device world's configuration file ("stand"/"properties") as
// damaged or hostile JSON: what reads must also drive, to the ends of its travel.
#include "VnDeviceWorld.h"
#include "VnStandObject.h"

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const QByteArray json(reinterpret_cast<const char*>(aData), qsizetype(aSize));
    VnWorldConfig world;
    VnAppError error;
    // Input that is not a valid world configuration ends the run here, before the shared world is
    // configured.
    if (!VnDeviceWorld::parseConfig(json, world, error))
        return 0;
    VnStandConfig config;
    // The stand's properties and shutter count must also read into a stand configuration;
    // otherwise the run stops without configuring the world.
    if (!VnStandConfig::read(world.stand.properties, world.stand.shutterCount, config, error))
        return 0;
    // Only input that passed both reads configures the shared world, and the stand created next is
    // built from it.
    VnDeviceWorld::instance().configure(json, error);
    std::unique_ptr<VnStandObject> stand;
    if (VnStandObject::create(stand) == VnStandStatus::Ok) {
        std::shared_ptr<VnStandDeviceList> list;
        int count = 0;
        VnStandDeviceEntry entry;
        // Selects the last device of the list at index count - 1; with an empty list that index is
        // -1, and getItem decides what follows.
        if (stand->getDeviceList(list) == VnStandStatus::Ok && list->getCount(count) == VnStandStatus::Ok &&
            list->getItem(count - 1, entry) == VnStandStatus::Ok)
            stand->putSelectedDevice(entry);
        for (const VnStandAxis axis : {VnStandAxis::X, VnStandAxis::Y, VnStandAxis::Z}) {
            std::shared_ptr<VnStandDrive> drive;
            std::shared_ptr<VnStandParameter> parameter;
            std::shared_ptr<VnStandValueList> speeds;
            int value = 0;
            if (stand->getDrive(axis, drive) != VnStandStatus::Ok)
                continue;
            // The largest speed and targets at both ends of the int range drive the axis to the
            // ends of its travel.
            drive->putSpeed(INT_MAX);
            drive->putTarget(INT_MIN);
            drive->putTarget(INT_MAX);
            if (drive->getPositionParameter(parameter) == VnStandStatus::Ok) {
                parameter->getValue(value);
                parameter->getLowerBound(value);
                parameter->getUpperBound(value);
            }
            if (drive->getSpeedParameter(parameter) == VnStandStatus::Ok &&
                parameter->getValueList(speeds) == VnStandStatus::Ok && speeds->getCount(count) == VnStandStatus::Ok)
                speeds->getItem(count, value);
        }
        for (int id = 0; id < 3; ++id) {
            std::shared_ptr<VnStandShutter> shutter;
            if (stand->getShutter(id, shutter) == VnStandStatus::Ok)
                shutter->close();
        }
    }
    // The world instance outlives each run, so it is reset before the next input.
    VnDeviceWorld::instance().reset();
    return 0;
}
