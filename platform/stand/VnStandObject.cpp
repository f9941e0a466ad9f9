/*
 * Simulates the stand's object model. A root object made by create() hands out the system, the
 * device list, drives, shutters, the filter wheel, parameters and value lists. Each is a thin view
 * holding the same shared session. The session records the creating thread, the simulated
 * microscopes taken from VnStandSimulation, and the selected microscope. Every call first passes
 * the session's enter(), which refuses other threads and checks the device world for a fault named
 * "stand.<call>". Calls that act on a microscope read the selection at call time, so
 * putSelectedDevice redirects every view already handed out. Out-parameters are written only when
 * the call returns Ok.
 */
#include "VnStandObject.h"

#include "VnDeviceWorld.h"

#include <thread>

// What every object of one stand object shares: the thread it belongs to, the microscopes it
// drives and the one selected.
struct VnStandSession
{
    // Captured when the session is constructed, which is inside create() on the calling thread.
    std::thread::id owner = std::this_thread::get_id();
    std::shared_ptr<VnStandMicroscopes> microscopes;
    int selected = 0; // only the owner thread reads or writes it

    // Returns Ok (0) so that callers can test the status directly. The thread is checked first, so
    // a call from another thread never reaches the fault check. Example: getValue asks for the
    // fault "stand.value".
    int enter(const char* aCall) const
    {
        if (std::this_thread::get_id() != owner)
            return VnStandStatus::WrongThread;
        if (VnDeviceWorld::instance().takeFault(QStringLiteral("stand.") + QLatin1String(aCall)))
            return VnStandStatus::Failed;
        return VnStandStatus::Ok;
    }
};

namespace {
// A fault that stays on a drive or shutter: it takes commands and does nothing.
bool stuck(const char* aName)
{
    // The name is prefixed like the faults of enter(), but the caller still returns Ok. The
    // command therefore looks accepted while the simulated state stays unchanged.
    return VnDeviceWorld::instance().takeFault(QStringLiteral("stand.") + QLatin1String(aName));
}

const char* stickFault(VnStandAxis anAxis)
{
    // Any axis other than X and Y maps to the Z fault.
    return anAxis == VnStandAxis::X ? "xSticks" : anAxis == VnStandAxis::Y ? "ySticks" : "zSticks";
}
} // namespace

QString VnStandStatus::text(int aStatus)
{
    switch (aStatus) {
    case Ok:
        return QStringLiteral("done");
    case Failed:
        return QStringLiteral("the stand reported a failure");
    case WrongThread:
        return QStringLiteral("the stand object belongs to another thread");
    case NotMounted:
        return QStringLiteral("the accessory is not mounted");
    case NoEntry:
        return QStringLiteral("no such entry");
    case NotSupported:
        return QStringLiteral("the accessory has no such property");
    case BadValue:
        return QStringLiteral("a value out of range");
    default:
        // Unknown codes are shown by number, for example 42 as "status 42".
        return QStringLiteral("status %1").arg(aStatus);
    }
}

// --- Value list ----------------------------------------------------------------------------------

VnStandValueList::VnStandValueList(std::shared_ptr<VnStandSession> aSession, QList<int> aValues)
    : theSession(std::move(aSession)), theValues(std::move(aValues))
{
}

int VnStandValueList::getItem(int anIndex, int& aValue) const
{
    if (const int status = theSession->enter("listItem"))
        return status;
    // Value list indexes are 1-based: for {4, 8, 16}, index 1 gives 4 and index 3 gives 16, while
    // 0 and 4 give NoEntry. Device list indexes are 0-based.
    if (anIndex < 1 || anIndex > theValues.size())
        return VnStandStatus::NoEntry;
    aValue = theValues[anIndex - 1];
    return VnStandStatus::Ok;
}

int VnStandValueList::getCount(int& aCount) const
{
    if (const int status = theSession->enter("listCount"))
        return status;
    aCount = int(theValues.size());
    return VnStandStatus::Ok;
}

// --- Parameter -----------------------------------------------------------------------------------

VnStandParameter::VnStandParameter(std::shared_ptr<VnStandSession> aSession, Kind aKind, int aUnit)
    : theSession(std::move(aSession)), theKind(aKind), theUnit(aUnit)
{
}

int VnStandParameter::getValue(int& aValue) const
{
    if (const int status = theSession->enter("value"))
        return status;
    VnStandMicroscopes& microscopes = *theSession->microscopes;
    // theUnit is the axis number for drive kinds and the shutter id for ShutterState. Position,
    // speed and shutter state are read from the selected microscope; limits and resolution are the
    // same for every microscope.
    const auto axis = VnStandAxis(theUnit);
    switch (theKind) {
    case Position:
        aValue = microscopes.position(theSession->selected, axis);
        break;
    case LowerLimit:
        aValue = microscopes.lowerLimit(axis);
        break;
    case UpperLimit:
        aValue = microscopes.upperLimit(axis);
        break;
    case Resolution:
        aValue = microscopes.resolution(axis);
        break;
    case Speed:
        aValue = microscopes.speed(theSession->selected, axis);
        break;
    case ShutterState:
        aValue = microscopes.shutterOpen(theSession->selected, theUnit) ? 1 : 0;
        break;
    }
    return VnStandStatus::Ok;
}

int VnStandParameter::getLowerBound(int& aValue) const
{
    return getBound("lowerBound", false, aValue);
}

int VnStandParameter::getUpperBound(int& aValue) const
{
    return getBound("upperBound", true, aValue);
}

// Position bounds are the travel limits. Speed bounds are the first and last entries of the speed
// list, which are the lowest and highest only when the list ascends. Limit and resolution
// parameters have no bounds.
int VnStandParameter::getBound(const char* aCall, bool anUpper, int& aValue) const
{
    if (const int status = theSession->enter(aCall))
        return status;
    VnStandMicroscopes& microscopes = *theSession->microscopes;
    const auto axis = VnStandAxis(theUnit);
    switch (theKind) {
    case Position:
        aValue = anUpper ? microscopes.upperLimit(axis) : microscopes.lowerLimit(axis);
        return VnStandStatus::Ok;
    case Speed:
        aValue = anUpper ? microscopes.speeds(axis).last() : microscopes.speeds(axis).first();
        return VnStandStatus::Ok;
    case ShutterState:
        aValue = anUpper ? 1 : 0;
        return VnStandStatus::Ok;
    default:
        return VnStandStatus::NotSupported;
    }
}

int VnStandParameter::getValueList(std::shared_ptr<VnStandValueList>& aList) const
{
    // The session check runs before the kind check, so a "stand.valueList" fault fires even for a
    // parameter without a list.
    if (const int status = theSession->enter("valueList"))
        return status;
    if (theKind != Speed)
        return VnStandStatus::NotSupported;
    aList = std::make_shared<VnStandValueList>(theSession, theSession->microscopes->speeds(VnStandAxis(theUnit)));
    return VnStandStatus::Ok;
}

// --- Accessories ---------------------------------------------------------------------------------

VnStandAccessory::VnStandAccessory(std::shared_ptr<VnStandSession> aSession, Kind aKind, int aUnit)
    : theSession(std::move(aSession)), theKind(aKind), theUnit(aUnit)
{
}

VnStandAccessory::~VnStandAccessory() = default;

// The drive's mounting comes from the microscopes, the others from the configuration. Shutter ids
// index shutterMounted, and getShutter keeps them within 0 to 2.
bool VnStandAccessory::isMounted() const
{
    const VnStandConfig& config = theSession->microscopes->config();
    switch (theKind) {
    case FilterWheel:
        return config.filterWheelMounted;
    case Drive:
        return theSession->microscopes->mounted(VnStandAxis(theUnit));
    case Shutter:
        return config.shutterMounted[theUnit];
    }
    return false;
}

// The order decides the status: session problems first, then a call made on the wrong kind of
// accessory (NotSupported, even if unmounted), then NotMounted.
int VnStandAccessory::enter(const char* aCall, Kind aKind) const
{
    if (const int status = theSession->enter(aCall))
        return status;
    if (aKind != theKind)
        return VnStandStatus::NotSupported;
    return isMounted() ? VnStandStatus::Ok : VnStandStatus::NotMounted;
}

// Uses only the session's checks, so it answers for unmounted accessories too.
int VnStandAccessory::getMounted(bool& aMounted) const
{
    if (const int status = theSession->enter("mounted"))
        return status;
    aMounted = isMounted();
    return VnStandStatus::Ok;
}

int VnStandAccessory::getPosition(int& aPosition) const
{
    if (const int status = enter("position", FilterWheel))
        return status;
    // The filter position belongs to the selected microscope.
    aPosition = theSession->microscopes->filter(theSession->selected);
    return VnStandStatus::Ok;
}

int VnStandAccessory::putPosition(int aPosition)
{
    if (const int status = enter("putPosition", FilterWheel))
        return status;
    theSession->microscopes->setFilter(theSession->selected, aPosition);
    return VnStandStatus::Ok;
}

int VnStandAccessory::getLowestPosition(int& aPosition) const
{
    if (const int status = enter("lowest", FilterWheel))
        return status;
    // The lowest filter position is fixed at 1, and the highest is the microscopes' filter count.
    aPosition = 1;
    return VnStandStatus::Ok;
}

int VnStandAccessory::getHighestPosition(int& aPosition) const
{
    if (const int status = enter("highest", FilterWheel))
        return status;
    aPosition = theSession->microscopes->filterCount();
    return VnStandStatus::Ok;
}

// Parameters keep only the kind and the unit, and read their values when they are queried, not
// when they are made.
int VnStandAccessory::getLowerLimit(std::shared_ptr<VnStandParameter>& aParameter) const
{
    if (const int status = enter("lowerLimit", Drive))
        return status;
    aParameter = std::make_shared<VnStandParameter>(theSession, VnStandParameter::LowerLimit, theUnit);
    return VnStandStatus::Ok;
}

int VnStandAccessory::getUpperLimit(std::shared_ptr<VnStandParameter>& aParameter) const
{
    if (const int status = enter("upperLimit", Drive))
        return status;
    aParameter = std::make_shared<VnStandParameter>(theSession, VnStandParameter::UpperLimit, theUnit);
    return VnStandStatus::Ok;
}

int VnStandAccessory::getResolution(std::shared_ptr<VnStandParameter>& aParameter) const
{
    if (const int status = enter("resolution", Drive))
        return status;
    aParameter = std::make_shared<VnStandParameter>(theSession, VnStandParameter::Resolution, theUnit);
    return VnStandStatus::Ok;
}

VnStandDrive::VnStandDrive(std::shared_ptr<VnStandSession> aSession, VnStandAxis anAxis)
    : VnStandAccessory(std::move(aSession), Drive, int(anAxis))
{
}

int VnStandDrive::getPositionParameter(std::shared_ptr<VnStandParameter>& aParameter) const
{
    if (const int status = enter("positionParameter", Drive))
        return status;
    aParameter = std::make_shared<VnStandParameter>(theSession, VnStandParameter::Position, theUnit);
    return VnStandStatus::Ok;
}

int VnStandDrive::putTarget(int aCounts)
{
    if (const int status = enter("target", Drive))
        return status;
    const auto axis = VnStandAxis(theUnit);
    // The target is recorded before the stick fault is checked. A stuck drive therefore still
    // shows the command in the record while its position stays.
    VnStandSimulation::instance().note(theSession->selected, axis, "target", aCounts);
    if (!stuck(stickFault(axis)))
        theSession->microscopes->moveTo(theSession->selected, axis, aCounts);
    return VnStandStatus::Ok;
}

int VnStandDrive::getSpeedParameter(std::shared_ptr<VnStandParameter>& aParameter) const
{
    if (const int status = enter("speedParameter", Drive))
        return status;
    aParameter = std::make_shared<VnStandParameter>(theSession, VnStandParameter::Speed, theUnit);
    return VnStandStatus::Ok;
}

int VnStandDrive::putSpeed(int aSpeed)
{
    if (const int status = enter("speed", Drive))
        return status;
    // Only speeds below 1 are refused here. A refused speed is neither recorded nor applied.
    if (aSpeed < 1)
        return VnStandStatus::BadValue;
    const auto axis = VnStandAxis(theUnit);
    VnStandSimulation::instance().note(theSession->selected, axis, "speed", aSpeed);
    theSession->microscopes->setSpeed(theSession->selected, axis, aSpeed);
    return VnStandStatus::Ok;
}

VnStandShutter::VnStandShutter(std::shared_ptr<VnStandSession> aSession, int anId)
    : VnStandAccessory(std::move(aSession), Shutter, anId)
{
}

int VnStandShutter::open()
{
    if (const int status = enter("open", Shutter))
        return status;
    // Open and close share the one "shutterSilent" fault. While it holds, the state parameter
    // keeps reporting the old position.
    if (!stuck("shutterSilent"))
        theSession->microscopes->setShutter(theSession->selected, theUnit, true);
    return VnStandStatus::Ok;
}

int VnStandShutter::close()
{
    if (const int status = enter("close", Shutter))
        return status;
    if (!stuck("shutterSilent"))
        theSession->microscopes->setShutter(theSession->selected, theUnit, false);
    return VnStandStatus::Ok;
}

int VnStandShutter::getStateParameter(std::shared_ptr<VnStandParameter>& aParameter) const
{
    if (const int status = enter("stateParameter", Shutter))
        return status;
    aParameter = std::make_shared<VnStandParameter>(theSession, VnStandParameter::ShutterState, theUnit);
    return VnStandStatus::Ok;
}

// --- System and device list ----------------------------------------------------------------------

VnStandSystem::VnStandSystem(std::shared_ptr<VnStandSession> aSession) : theSession(std::move(aSession))
{
}

int VnStandSystem::putOnline(int aValue)
{
    if (const int status = theSession->enter("online"))
        return status;
    // Applies to the selected microscope only.
    theSession->microscopes->setOnline(theSession->selected, aValue);
    return VnStandStatus::Ok;
}

int VnStandSystem::wait(int aMilliseconds, int& anOut)
{
    if (const int status = theSession->enter("wait"))
        return status;
    anOut = 0;
    // The wait hook runs before the clock moves. Negative waits count as zero. Example: 250 ms
    // becomes 250000 µs, which a stepped clock advances at once, while any other clock mode blocks
    // until that time is reached.
    VnStandSimulation::instance().runWaitHook(aMilliseconds);
    VnWorldClock& clock = VnDeviceWorld::instance().clock();
    const qint64 us = qint64(std::max(0, aMilliseconds)) * 1000;
    if (clock.getMode() == VnWorldClock::Stepped)
        clock.advance(us);
    else
        clock.waitUntil(clock.nowUs() + us);
    return VnStandStatus::Ok;
}

int VnStandSystem::getTime(qint64& aMicroseconds) const
{
    if (const int status = theSession->enter("time"))
        return status;
    // Reads the world clock, so stepped waits show up here at once.
    aMicroseconds = VnDeviceWorld::instance().clock().nowUs();
    return VnStandStatus::Ok;
}

VnStandDeviceList::VnStandDeviceList(std::shared_ptr<VnStandSession> aSession) : theSession(std::move(aSession))
{
}

int VnStandDeviceList::getCount(int& aCount) const
{
    if (const int status = theSession->enter("count"))
        return status;
    aCount = theSession->microscopes->listed();
    return VnStandStatus::Ok;
}

int VnStandDeviceList::getItem(int anIndex, VnStandDeviceEntry& anEntry) const
{
    if (const int status = theSession->enter("item"))
        return status;
    // The index must lie within the number of listed microscopes, which may be 0. Example: with 2
    // listed, 0 and 1 pass and 2 gives NoEntry. An entry holds only the index.
    if (anIndex < 0 || anIndex >= theSession->microscopes->listed())
        return VnStandStatus::NoEntry;
    anEntry.microscope = anIndex;
    return VnStandStatus::Ok;
}

// --- Stand object --------------------------------------------------------------------------------

VnStandObject::VnStandObject(std::shared_ptr<VnStandSession> aSession) : theSession(std::move(aSession))
{
}

VnStandObject::~VnStandObject() = default;

int VnStandObject::create(std::unique_ptr<VnStandObject>& anObject)
{
    // The fault is checked before any session exists. Each successful create makes its own
    // session, with microscope 0 selected and owned by the calling thread. noteSessionOpened runs
    // only after success.
    if (VnDeviceWorld::instance().takeFault(QStringLiteral("stand.create")))
        return VnStandStatus::Failed;
    auto session = std::make_shared<VnStandSession>();
    session->microscopes = VnStandSimulation::instance().microscopes();
    anObject.reset(new VnStandObject(std::move(session)));
    VnStandSimulation::instance().noteSessionOpened();
    return VnStandStatus::Ok;
}

int VnStandObject::getSystem(std::shared_ptr<VnStandSystem>& aSystem) const
{
    if (const int status = theSession->enter("system"))
        return status;
    aSystem = std::make_shared<VnStandSystem>(theSession);
    return VnStandStatus::Ok;
}

int VnStandObject::getDeviceList(std::shared_ptr<VnStandDeviceList>& aList) const
{
    if (const int status = theSession->enter("deviceList"))
        return status;
    aList = std::make_shared<VnStandDeviceList>(theSession);
    return VnStandStatus::Ok;
}

int VnStandObject::putSelectedDevice(const VnStandDeviceEntry& anEntry)
{
    if (const int status = theSession->enter("select"))
        return status;
    // Checked against the listed count at the time of the call. The new selection applies to every
    // view of this session.
    if (anEntry.microscope < 0 || anEntry.microscope >= theSession->microscopes->listed())
        return VnStandStatus::NoEntry;
    theSession->selected = anEntry.microscope;
    return VnStandStatus::Ok;
}

int VnStandObject::getFilterWheel(std::shared_ptr<VnStandAccessory>& aWheel) const
{
    if (const int status = theSession->enter("filterWheel"))
        return status;
    // The accessory roles are one class; the wheel is the accessory of the wheel kind.
    struct Wheel : VnStandAccessory
    {
        explicit Wheel(std::shared_ptr<VnStandSession> aSession) : VnStandAccessory(std::move(aSession), FilterWheel, 0)
        {
        }
    };
    // The unit 0 is unused for the wheel. As with drives, mounting is checked only when the
    // wheel's own calls run.
    aWheel = std::make_shared<Wheel>(theSession);
    return VnStandStatus::Ok;
}

int VnStandObject::getDrive(VnStandAxis anAxis, std::shared_ptr<VnStandDrive>& aDrive) const
{
    if (const int status = theSession->enter("drive"))
        return status;
    // Any axis is accepted here. A drive on an unmounted axis is still made, and its calls then
    // return NotMounted.
    aDrive = std::make_shared<VnStandDrive>(theSession, anAxis);
    return VnStandStatus::Ok;
}

int VnStandObject::getShutter(int anId, std::shared_ptr<VnStandShutter>& aShutter) const
{
    if (const int status = theSession->enter("shutter"))
        return status;
    // Restricted to 0 to 2 because shutter ids index the three shutterMounted flags.
    if (anId < 0 || anId > 2)
        return VnStandStatus::NoEntry;
    aShutter = std::make_shared<VnStandShutter>(theSession, anId);
    return VnStandStatus::Ok;
}
