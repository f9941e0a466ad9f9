#pragma once

#include "VnStandSimulation.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// The motorised stand object: the microscope stand's own programming interface, here our own
// layer over a simulated stand (microscope 0 is the device world's stand). It is made of roles:
// the stand, its system and device list, its accessories (filter wheel, drives, shutters), and
// the parameter objects and value lists they answer with.
//
// Every call answers a status: VnStandStatus::Ok or a negative failure. A stand object belongs to
// the thread that created it (its session): calls from any other thread fail with WrongThread, so
// each thread that drives the stand creates a stand object of its own. Objects a call hands out
// keep the session alive. Faults for tests come from the device world: before each call the
// object asks for the fault "stand.<call>" (the call names are in README.md).
namespace VnStandStatus {
enum : int
{
    Ok = 0,
    Failed = -1,       // the call failed (an injected fault)
    WrongThread = -2,  // the object belongs to another thread's session
    NotMounted = -3,   // the accessory is not mounted
    NoEntry = -4,      // no such device-list or value-list entry, or no such shutter
    NotSupported = -5, // the accessory has no such property
    BadValue = -6      // a value the property cannot take
};
QString text(int aStatus);
} // namespace VnStandStatus

struct VnStandSession;

// An entry of the device list: the microscope it selects.
struct VnStandDeviceEntry
{
    int microscope = -1;
};

// A value list (the speeds a drive offers). Entries count from 1.
class VnStandValueList
{
public:
    VnStandValueList(std::shared_ptr<VnStandSession> aSession, QList<int> aValues);
    int getItem(int anIndex, int& aValue) const;
    int getCount(int& aCount) const;

private:
    std::shared_ptr<VnStandSession> theSession;
    const QList<int> theValues;
};

// A parameter object: a value with its bounds, read anew on every call.
class VnStandParameter
{
public:
    enum Kind
    {
        Position,     // a drive's position; bounds: its travel
        LowerLimit,   // a drive's lower travel limit
        UpperLimit,   // a drive's upper travel limit
        Resolution,   // nanometres per count
        Speed,        // a drive's speed; bounds and value list: its speeds
        ShutterState, // non-zero while the shutter is open
    };
    VnStandParameter(std::shared_ptr<VnStandSession> aSession, Kind aKind, int aUnit);

    int getValue(int& aValue) const;
    int getLowerBound(int& aValue) const;
    int getUpperBound(int& aValue) const;
    int getValueList(std::shared_ptr<VnStandValueList>& aList) const;

private:
    int getBound(const char* aCall, bool anUpper, int& aValue) const;

    std::shared_ptr<VnStandSession> theSession;
    const Kind theKind;
    const int theUnit; // the axis, or the shutter id
};

// An accessory: the filter wheel, a drive or a shutter. Each answers only the properties it has
// (NotSupported for the others), and every property but the mounted flag fails with NotMounted
// while it is not mounted.
class VnStandAccessory
{
public:
    virtual ~VnStandAccessory();

    int getMounted(bool& aMounted) const;
    // Filter wheel: the position in place, a new position, the lowest and highest position.
    int getPosition(int& aPosition) const;
    int putPosition(int aPosition);
    int getLowestPosition(int& aPosition) const;
    int getHighestPosition(int& aPosition) const;
    // Drives: the travel limits in counts and the resolution, as parameter objects.
    int getLowerLimit(std::shared_ptr<VnStandParameter>& aParameter) const;
    int getUpperLimit(std::shared_ptr<VnStandParameter>& aParameter) const;
    int getResolution(std::shared_ptr<VnStandParameter>& aParameter) const;

protected:
    enum Kind
    {
        FilterWheel,
        Drive,
        Shutter
    };
    VnStandAccessory(std::shared_ptr<VnStandSession> aSession, Kind aKind, int aUnit);
    // The call prologue: the session's thread, the injected fault, the kind and the mounting.
    int enter(const char* aCall, Kind aKind) const;
    bool isMounted() const;

    std::shared_ptr<VnStandSession> theSession;
    const Kind theKind;
    const int theUnit; // the axis of a drive, the stand id of a shutter
    friend class VnStandObject;
};

// A drive of the X, Y or Z axis.
class VnStandDrive : public VnStandAccessory
{
public:
    VnStandDrive(std::shared_ptr<VnStandSession> aSession, VnStandAxis anAxis);

    int getPositionParameter(std::shared_ptr<VnStandParameter>& aParameter) const;
    // Sends the drive towards a position in counts (held within its travel).
    int putTarget(int aCounts);
    int getSpeedParameter(std::shared_ptr<VnStandParameter>& aParameter) const;
    // Speed 1 is the full speed; n moves at 1/n of it. Any positive speed is taken.
    int putSpeed(int aSpeed);
};

// A shutter (stand ids 0, 1 and 2).
class VnStandShutter : public VnStandAccessory
{
public:
    VnStandShutter(std::shared_ptr<VnStandSession> aSession, int anId);

    int open();
    int close();
    // Its value follows a command once the shutter's delay has passed.
    int getStateParameter(std::shared_ptr<VnStandParameter>& aParameter) const;
};

// The stand's system object.
class VnStandSystem
{
public:
    explicit VnStandSystem(std::shared_ptr<VnStandSession> aSession);

    // Brings the selected microscope online (the driver puts 1 once it has selected one).
    int putOnline(int aValue);
    // Waits aMilliseconds on the stand's clock; on a stepped world clock the wait moves the clock
    // on by that much instead, so a stepped stand runs at once and exactly. anOut is always 0.
    int wait(int aMilliseconds, int& anOut);
    // The stand's clock, microseconds.
    int getTime(qint64& aMicroseconds) const;

private:
    std::shared_ptr<VnStandSession> theSession;
};

// The list of microscopes the stand object found.
class VnStandDeviceList
{
public:
    explicit VnStandDeviceList(std::shared_ptr<VnStandSession> aSession);

    int getCount(int& aCount) const;
    int getItem(int anIndex, VnStandDeviceEntry& anEntry) const;

private:
    std::shared_ptr<VnStandSession> theSession;
};

// The stand object of one session (thread).
class VnStandObject
{
public:
    // Opens a session on the calling thread: creates the stand object.
    static int create(std::unique_ptr<VnStandObject>& anObject);
    ~VnStandObject();
    VnStandObject(const VnStandObject&) = delete;
    VnStandObject& operator=(const VnStandObject&) = delete;

    int getSystem(std::shared_ptr<VnStandSystem>& aSystem) const;
    int getDeviceList(std::shared_ptr<VnStandDeviceList>& aList) const;
    // Selects the microscope that every accessory of this object drives from now on. Until a
    // microscope is selected, the object drives the demonstration stand (microscope 0).
    int putSelectedDevice(const VnStandDeviceEntry& anEntry);
    int getFilterWheel(std::shared_ptr<VnStandAccessory>& aWheel) const;
    int getDrive(VnStandAxis anAxis, std::shared_ptr<VnStandDrive>& aDrive) const;
    int getShutter(int anId, std::shared_ptr<VnStandShutter>& aShutter) const;

private:
    explicit VnStandObject(std::shared_ptr<VnStandSession> aSession);

    std::shared_ptr<VnStandSession> theSession;
};
