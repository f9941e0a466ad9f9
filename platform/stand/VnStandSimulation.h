#pragma once

#include "VnStandConfig.h"

#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class VnDeviceWorld;
class VnWorldStand;

// The axes of the stand's drives.
enum class VnStandAxis
{
    X = 0,
    Y = 1,
    Z = 2
};

// The microscopes behind the simulated stand object, as one world configuration made them.
// Microscope 0 is the device world's own stand, so a simulated camera sees what it does; the
// others are stands of their own on the world's clock. Thread-safe: the stand objects of several
// threads drive the same microscopes.
class VnStandMicroscopes
{
public:
    VnStandMicroscopes(VnDeviceWorld& aWorld, const VnStandConfig& aConfig, quint64 aGeneration);
    ~VnStandMicroscopes();
    VnStandMicroscopes(const VnStandMicroscopes&) = delete;
    VnStandMicroscopes& operator=(const VnStandMicroscopes&) = delete;

    const VnStandConfig& config() const { return theConfig; }
    quint64 generation() const { return theGeneration; }
    // The microscopes of the device list (there is always microscope 0 to drive: a stand object
    // whose list is empty drives the demonstration stand, which is the world's).
    int listed() const { return theConfig.microscopes; }
    VnWorldStand& stand(int aMicroscope);

    int resolution(VnStandAxis anAxis) const;
    bool mounted(VnStandAxis anAxis) const;
    // Counts of a drive from micrometres and back; a resolution of 0 counts in nanometres.
    int toCounts(VnStandAxis anAxis, double aMicrometres) const;
    double toMicrometres(VnStandAxis anAxis, int aCounts) const;
    // Travel limits in counts.
    int lowerLimit(VnStandAxis anAxis) const;
    int upperLimit(VnStandAxis anAxis) const;
    const QList<int>& speeds(VnStandAxis anAxis) const;

    int position(int aMicroscope, VnStandAxis anAxis);
    // Starts the drive towards aCounts (clamped to its travel) at its current speed.
    void moveTo(int aMicroscope, VnStandAxis anAxis, int aCounts);
    int speed(int aMicroscope, VnStandAxis anAxis);
    void setSpeed(int aMicroscope, VnStandAxis anAxis, int aSpeed);

    int filter(int aMicroscope);
    void setFilter(int aMicroscope, int aPosition);
    int filterCount() const;

    // The state a shutter reports: the commanded one once the shutter delay has passed.
    bool shutterOpen(int aMicroscope, int aShutter);
    void setShutter(int aMicroscope, int aShutter, bool anOpen);

    int online(int aMicroscope);
    void setOnline(int aMicroscope, int aValue);

private:
    struct Shutter
    {
        bool commanded = true;
        bool before = true;
        qint64 changeUs = 0;
    };
    struct State
    {
        int speed[3] = {1, 1, 1};
        int filter = 1;
        Shutter shutters[3];
        int online = 0;
    };
    int index(int aMicroscope) const;

    VnDeviceWorld& theWorld;
    const VnStandConfig theConfig;
    const quint64 theGeneration;
    int theFilterCount = 1;
    std::vector<std::unique_ptr<VnWorldStand>> theOwnStands; // microscopes 1 ...
    std::mutex theLock;
    std::vector<State> theStates;
};

// The simulated stand object's side that no driver sees: the microscopes of the current world
// configuration, and the seams the tests use.
class VnStandSimulation
{
public:
    static VnStandSimulation& instance();

    // The microscopes of the world as it is configured now; made anew after the world was
    // configured again (a configuration that cannot be read is logged, the defaults stay).
    std::shared_ptr<VnStandMicroscopes> microscopes();

    // --- Seams for tests ---------------------------------------------------------------------
    // Runs on the waiting thread at the start of every wait operation, before the clock moves:
    // a test holds a command thread there to queue commands at a known point.
    using WaitHook = std::function<void(int aMilliseconds)>;
    void setWaitHook(WaitHook aHook);
    void runWaitHook(int aMilliseconds);
    // Stand objects created since the process began (one per thread that opened a session).
    int sessionsOpened() const;
    void noteSessionOpened();
    // While on, every target and speed put to a drive is noted as "<microscope>:<axis>.target=<n>"
    // or "<microscope>:<axis>.speed=<n>" (axis X, Y or Z).
    void setJournal(bool anOn);
    void note(int aMicroscope, VnStandAxis anAxis, const char* aWhat, int aValue);
    QStringList takeJournal();

private:
    VnStandSimulation() = default;

    mutable std::mutex theLock;
    std::shared_ptr<VnStandMicroscopes> theMicroscopes;
    WaitHook theWaitHook;
    int theSessions = 0;
    bool theJournalOn = false;
    QStringList theJournal;
};
