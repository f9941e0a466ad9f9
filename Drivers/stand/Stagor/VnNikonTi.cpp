/*
 * Keeps one shared stand holder for the stand devices: getInstance creates it on its first call
 * and counts users, and releaseInstance counts down and destroys it at zero. Construction creates
 * the stand object, lists the microscopes, selects and puts online the one whose index is read
 * from the settings file, then starts the command thread with that index and waits for it. The
 * drive and shutter queries each walk from the holder's stand object to a drive or shutter and on
 * to its parameters, stopping at the first status other than Ok and returning it. Each query
 * returns Failed when there is no stand object.
 */
#include "VnNikonTi.h"

#include "VnCameraSettingsFile.h"

#include <climits>

VnNikonTi* VnNikonTi::theInstance = nullptr;
int VnNikonTi::theUseCount = 0;

VnNikonTi* VnNikonTi::getInstance()
{
    // A new holder starts its count at zero, which the increment below turns into one.
    if (!theInstance) {
        theUseCount = 0;
        theInstance = new VnNikonTi();
    }
    ++theUseCount;
    return theInstance;
}

void VnNikonTi::releaseInstance()
{
    // The count never drops below zero; a release with the count already zero still reaches the
    // deletion, which does nothing on a null holder.
    if (theUseCount > 0)
        --theUseCount;
    if (theUseCount == 0) {
        delete theInstance;
        theInstance = nullptr;
    }
}

VnNikonTi::VnNikonTi()
{
    // Both a failing status and a null object count as failure; theStand is reset so that every
    // query's null check sees it.
    if (VnStandObject::create(theStand) != VnStandStatus::Ok || !theStand) {
        theStand.reset();
        theError.setError(VnAppError::CatGeneral, 114, 1, nullptr, QStringLiteral("VnNikonTi::ctor()"),
                          QStringLiteral("NikonTi"), QStringLiteral("Failed to create NikonTi object."));
        // Returning here leaves theCommandThread null, so devices must not assume a thread exists.
        return;
    }
    std::shared_ptr<VnStandDeviceList> list;
    int count = 0;
    int status = theStand->getDeviceList(list);
    if (status == VnStandStatus::Ok)
        status = list->getCount(count);
    if (status != VnStandStatus::Ok) {
        VnAppError::logError(
            QStringLiteral("Cannot list the Nikon Ti microscopes: %1.").arg(VnStandStatus::text(status)));
        // A failed listing is treated as no microscopes: none is selected, but the command thread
        // is still started.
        count = 0;
    }
    VnAppError::logError(QStringLiteral("Found: ") + QString::number(count) + QStringLiteral(" Nikon Ti microscopes"));
    if (count >= 1) {
        readDeviceId(QStringLiteral("NikonTi"));
        VnStandDeviceEntry entry;
        std::shared_ptr<VnStandSystem> system;
        // An index above INT_MAX cannot be passed as an int, so it is treated as a missing entry;
        // for example 3000000000 ends in the logged selection error.
        status = theDeviceId <= quint32(INT_MAX) ? list->getItem(int(theDeviceId), entry) : VnStandStatus::NoEntry;
        // Each step runs only after the previous one succeeded, and the first failing status is
        // logged with the index.
        if (status == VnStandStatus::Ok)
            status = theStand->putSelectedDevice(entry);
        if (status == VnStandStatus::Ok)
            status = theStand->getSystem(system);
        if (status == VnStandStatus::Ok)
            status = system->putOnline(1);
        if (status != VnStandStatus::Ok)
            VnAppError::logError(QStringLiteral("Cannot select Nikon Ti microscope %1: %2.")
                                     .arg(theDeviceId)
                                     .arg(VnStandStatus::text(status)));
    }
    // The thread is given the same index as the selection above.
    theCommandThread = std::make_unique<VnNTiCommandThread>(theDeviceId);
    theCommandThread->start(QThread::InheritPriority);
    // A device may queue its first command (the shutters' opening) right after it was made.
    theCommandThread->waitUntilStarted(5000);
}

VnNikonTi::~VnNikonTi()
{
    // The thread stops (and is joined) before its stand goes.
    if (theCommandThread)
        theCommandThread->stop();
    // Resetting the thread before the stand keeps the documented order of stopping the thread
    // first.
    theCommandThread.reset();
    theStand.reset();
}

void VnNikonTi::readDeviceId(const QString& aModel)
{
    // The settings come from the default camera settings file, under its "Nikon_Instruments"
    // element.
    const VnCameraSettingsFile file(VnCameraSettingsFile::defaultPath(), QStringLiteral("Nikon_Instruments"));
    // The attribute list gives DeviceId a default of "0".
    file.read(aModel, {{QStringLiteral("DeviceId"), QStringLiteral("0")}}, [this](const VnSettingsAttributes& aData) {
        bool ok = false;
        const QString text = aData.value(0).second;
        // Parsed in base 10: "2" gives 2, while "-1", "+2" or "abc" give 0.
        const uint id = text.toUInt(&ok, 10);
        // Signs are not part of an unsigned number, whatever the parser forgives.
        theDeviceId = ok && !text.contains(QLatin1Char('+')) && !text.contains(QLatin1Char('-')) ? id : 0;
    });
}

int VnNikonTi::driveMounted(VnStandAxis anAxis, bool& aMounted) const
{
    if (!theStand)
        return VnStandStatus::Failed;
    std::shared_ptr<VnStandDrive> drive;
    // The drive is looked up by axis, and its mounted flag is read only when that lookup
    // succeeded.
    int status = theStand->getDrive(anAxis, drive);
    if (status == VnStandStatus::Ok)
        status = drive->getMounted(aMounted);
    return status;
}

int VnNikonTi::driveRange(VnStandAxis anAxis, int& aMin, int& aMax) const
{
    if (!theStand)
        return VnStandStatus::Failed;
    std::shared_ptr<VnStandDrive> drive;
    std::shared_ptr<VnStandParameter> position;
    int status = theStand->getDrive(anAxis, drive);
    if (status == VnStandStatus::Ok)
        status = drive->getPositionParameter(position);
    if (status == VnStandStatus::Ok)
        status = position->getLowerBound(aMin);
    if (status == VnStandStatus::Ok)
        status = position->getUpperBound(aMax);
    return status;
}

int VnNikonTi::driveSpeeds(VnStandAxis anAxis, int& aFirst, int& aLast) const
{
    if (!theStand)
        return VnStandStatus::Failed;
    std::shared_ptr<VnStandDrive> drive;
    std::shared_ptr<VnStandParameter> speed;
    std::shared_ptr<VnStandValueList> list;
    int count = 0;
    int status = theStand->getDrive(anAxis, drive);
    if (status == VnStandStatus::Ok)
        status = drive->getSpeedParameter(speed);
    if (status == VnStandStatus::Ok)
        status = speed->getValueList(list);
    if (status == VnStandStatus::Ok)
        status = list->getCount(count);
    if (status == VnStandStatus::Ok)
        status = list->getItem(1, aFirst);
    if (status == VnStandStatus::Ok)
        status = list->getItem(count, aLast);
    return status;
}

int VnNikonTi::driveResolution(VnStandAxis anAxis, int& aResolution) const
{
    if (!theStand)
        return VnStandStatus::Failed;
    std::shared_ptr<VnStandDrive> drive;
    std::shared_ptr<VnStandParameter> resolution;
    int status = theStand->getDrive(anAxis, drive);
    if (status == VnStandStatus::Ok)
        status = drive->getResolution(resolution);
    // The value is in nanometres per count, which the Z device turns into counts per micrometre.
    if (status == VnStandStatus::Ok)
        status = resolution->getValue(aResolution);
    return status;
}

int VnNikonTi::filterWheel(std::shared_ptr<VnStandAccessory>& aWheel) const
{
    // The cast gives both branches the same int type.
    return theStand ? theStand->getFilterWheel(aWheel) : int(VnStandStatus::Failed);
}

int VnNikonTi::shutterMounted(int anId, bool& aMounted) const
{
    if (!theStand)
        return VnStandStatus::Failed;
    std::shared_ptr<VnStandShutter> shutter;
    int status = theStand->getShutter(anId, shutter);
    if (status == VnStandStatus::Ok)
        status = shutter->getMounted(aMounted);
    return status;
}
