/*
 * Backs the simulated stand object with state for each microscope. VnStandSimulation::microscopes
 * builds a VnStandMicroscopes for the device world's current generation and builds it again
 * whenever that generation changes. Microscope 0 maps onto the world's own stand, later ones onto
 * stands created here on the world clock, and an out-of-range microscope number falls back to 0.
 * Drive positions are converted between micrometres and counts through each axis's resolution,
 * while speed, filter, shutter and online state sit in a mutex-guarded State per microscope. The
 * singleton also keeps the wait hook, the session counter and a bounded journal of drive commands.
 */
#include "VnStandSimulation.h"

#include "VnDeviceWorld.h"
#include "VnWorldStand.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Caps the journal: once it holds this many notes, further notes are dropped silently until
// setJournal or takeJournal empties it.
constexpr int JournalLimit = 100000;

// Gives the axis's slot in State::speed and in the journal's axis names, which relies on X, Y and
// Z being 0, 1 and 2.
int axisIndex(VnStandAxis anAxis)
{
    return int(anAxis);
}
} // namespace

VnStandMicroscopes::VnStandMicroscopes(VnDeviceWorld& aWorld, const VnStandConfig& aConfig, quint64 aGeneration)
    : theWorld(aWorld), theConfig(aConfig), theGeneration(aGeneration)
{
    const VnWorldStandConfig worldStand = aWorld.getConfig().stand;
    theFilterCount = worldStand.filterCount;
    // Microscope 0 is the world's stand, so only microscopes 1 and up get a stand of their own,
    // each configured like the world's stand; with three microscopes configured, two stands are
    // created here.
    for (int i = 1; i < aConfig.microscopes; ++i) {
        auto stand = std::make_unique<VnWorldStand>(aWorld.clock());
        stand->configure(worldStand);
        theOwnStands.push_back(std::move(stand));
    }
    // At least one State is kept even when the configuration lists no microscopes, so index()
    // always has microscope 0 to fall back to.
    theStates.resize(size_t(std::max(1, aConfig.microscopes)));
    for (size_t i = 0; i < theStates.size(); ++i) {
        // Seeds the recorded filter and shutter states from each stand, so reads before any
        // command match the stand; stand shutter s is the world's shutter s + 1, and setting both
        // commanded and before makes the delay logic report the same state either way.
        VnWorldStand& here = stand(int(i));
        theStates[i].filter = here.getFilter();
        for (int s = 0; s < 3; ++s)
            theStates[i].shutters[s].commanded = theStates[i].shutters[s].before = here.isShutterOpen(s + 1);
    }
}

VnStandMicroscopes::~VnStandMicroscopes() = default;

int VnStandMicroscopes::index(int aMicroscope) const
{
    // Any out-of-range number, negative or past the states, becomes 0, so calls for an unknown
    // microscope drive the demonstration stand instead of failing.
    return aMicroscope >= 0 && aMicroscope < int(theStates.size()) ? aMicroscope : 0;
}

VnWorldStand& VnStandMicroscopes::stand(int aMicroscope)
{
    const int i = index(aMicroscope);
    // Index 0 is the world's stand; index i is theOwnStands[i - 1], whose size is one less than
    // theStates whenever microscopes is 1 or more.
    return i == 0 ? theWorld.stand() : *theOwnStands[size_t(i - 1)];
}

int VnStandMicroscopes::resolution(VnStandAxis anAxis) const
{
    return anAxis == VnStandAxis::Z ? theConfig.zResolution : theConfig.xyResolution;
}

bool VnStandMicroscopes::mounted(VnStandAxis anAxis) const
{
    switch (anAxis) {
    case VnStandAxis::X:
        return theConfig.xMounted;
    case VnStandAxis::Y:
        return theConfig.yMounted;
    case VnStandAxis::Z:
        return theConfig.zMounted;
    }
    return false;
}

int VnStandMicroscopes::toCounts(VnStandAxis anAxis, double aMicrometres) const
{
    // A resolution below 1 counts as 1 nanometre per count. Example: 12.5 micrometres at
    // resolution 50 is round(12500 / 50) = 250 counts.
    const int r = std::max(1, resolution(anAxis));
    const double counts = std::round(aMicrometres * 1000.0 / r);
    // The result is clamped to one inside the int range before the cast, so very large micrometre
    // values cannot overflow it.
    return int(std::clamp(counts, double(INT_MIN + 1), double(INT_MAX - 1)));
}

double VnStandMicroscopes::toMicrometres(VnStandAxis anAxis, int aCounts) const
{
    // Reverses toCounts with the same floor of 1: 250 counts at resolution 50 gives 12.5
    // micrometres.
    return double(aCounts) * std::max(1, resolution(anAxis)) / 1000.0;
}

int VnStandMicroscopes::lowerLimit(VnStandAxis anAxis) const
{
    // Each limits array holds the lower travel in [0] and the upper in [1], in micrometres, and is
    // converted to counts on every call.
    const double* limits = anAxis == VnStandAxis::X   ? theConfig.xLimits
                           : anAxis == VnStandAxis::Y ? theConfig.yLimits
                                                      : theConfig.zLimits;
    return toCounts(anAxis, limits[0]);
}

int VnStandMicroscopes::upperLimit(VnStandAxis anAxis) const
{
    const double* limits = anAxis == VnStandAxis::X   ? theConfig.xLimits
                           : anAxis == VnStandAxis::Y ? theConfig.yLimits
                                                      : theConfig.zLimits;
    return toCounts(anAxis, limits[1]);
}

const QList<int>& VnStandMicroscopes::speeds(VnStandAxis anAxis) const
{
    return anAxis == VnStandAxis::Z ? theConfig.zSpeeds : theConfig.xySpeeds;
}

int VnStandMicroscopes::position(int aMicroscope, VnStandAxis anAxis)
{
    VnWorldStand& here = stand(aMicroscope);
    const double micrometres = anAxis == VnStandAxis::X   ? here.getXY().x()
                               : anAxis == VnStandAxis::Y ? here.getXY().y()
                                                          : here.getZ();
    return toCounts(anAxis, micrometres);
}

void VnStandMicroscopes::moveTo(int aMicroscope, VnStandAxis anAxis, int aCounts)
{
    // An out-of-range target stops at the travel limit: on a travel of -1000..1000 counts, a
    // target of 5000 moves to 1000.
    const int target = std::clamp(aCounts, lowerLimit(anAxis), upperLimit(anAxis));
    // Speed 1 is the drive's full speed; higher numbers divide it (the fine approach).
    const double factor = 1.0 / std::max(1, speed(aMicroscope, anAxis));
    VnWorldStand& here = stand(aMicroscope);
    const double micrometres = toMicrometres(anAxis, target);
    switch (anAxis) {
    case VnStandAxis::X:
        here.moveX(micrometres, factor);
        break;
    case VnStandAxis::Y:
        here.moveY(micrometres, factor);
        break;
    case VnStandAxis::Z:
        here.moveZ(micrometres, factor);
        break;
    }
}

int VnStandMicroscopes::speed(int aMicroscope, VnStandAxis anAxis)
{
    // Speed, filter and online state are read and written under theLock because the stand objects
    // of several threads share these microscopes.
    std::lock_guard lock(theLock);
    return theStates[size_t(index(aMicroscope))].speed[axisIndex(anAxis)];
}

void VnStandMicroscopes::setSpeed(int aMicroscope, VnStandAxis anAxis, int aSpeed)
{
    std::lock_guard lock(theLock);
    theStates[size_t(index(aMicroscope))].speed[axisIndex(anAxis)] = aSpeed;
}

int VnStandMicroscopes::filter(int aMicroscope)
{
    std::lock_guard lock(theLock);
    return theStates[size_t(index(aMicroscope))].filter;
}

void VnStandMicroscopes::setFilter(int aMicroscope, int aPosition)
{
    {
        std::lock_guard lock(theLock);
        // The recorded number is what filter() reports back, even when the wheel has no position
        // for it; the stand call runs after the lock is released.
        theStates[size_t(index(aMicroscope))].filter = aPosition;
    }
    // The wheel takes any number it is given; only its real positions change the light.
    stand(aMicroscope).setFilter(aPosition);
}

int VnStandMicroscopes::filterCount() const
{
    return theFilterCount;
}

bool VnStandMicroscopes::shutterOpen(int aMicroscope, int aShutter)
{
    const qint64 now = theWorld.clock().nowUs();
    std::lock_guard lock(theLock);
    // Shutter numbers are clamped to 0..2, so any other number reads the nearest end shutter;
    // before changeUs the previous state is reported.
    const Shutter& shutter = theStates[size_t(index(aMicroscope))].shutters[std::clamp(aShutter, 0, 2)];
    return now >= shutter.changeUs ? shutter.commanded : shutter.before;
}

void VnStandMicroscopes::setShutter(int aMicroscope, int aShutter, bool anOpen)
{
    const qint64 now = theWorld.clock().nowUs();
    {
        std::lock_guard lock(theLock);
        Shutter& shutter = theStates[size_t(index(aMicroscope))].shutters[std::clamp(aShutter, 0, 2)];
        // Before recording a new command, the state showing at this moment becomes before. Example
        // with a 50 ms delay: close at t, then open again at t + 10 ms; before stays open, so the
        // shutter reports open the whole time.
        shutter.before = now >= shutter.changeUs ? shutter.commanded : shutter.before;
        shutter.commanded = anOpen;
        // Each command restarts the delay: changeUs becomes now plus shutterDelayMs in
        // microseconds.
        shutter.changeUs = now + qint64(theConfig.shutterDelayMs) * 1000;
    }
    // Stand shutter n is the world's shutter n + 1.
    stand(aMicroscope).setShutter(aShutter + 1, anOpen);
}

int VnStandMicroscopes::online(int aMicroscope)
{
    std::lock_guard lock(theLock);
    return theStates[size_t(index(aMicroscope))].online;
}

void VnStandMicroscopes::setOnline(int aMicroscope, int aValue)
{
    std::lock_guard lock(theLock);
    theStates[size_t(index(aMicroscope))].online = aValue;
}

VnStandSimulation& VnStandSimulation::instance()
{
    static VnStandSimulation* simulation = new VnStandSimulation(); // lives to the end of the process
    return *simulation;
}

std::shared_ptr<VnStandMicroscopes> VnStandSimulation::microscopes()
{
    VnDeviceWorld& world = VnDeviceWorld::instance();
    // The generation is read before theLock is taken. A changed generation discards all speed,
    // filter, shutter and online state, while holders of the old shared_ptr keep the old
    // microscopes alive.
    const quint64 generation = world.getGeneration();
    std::lock_guard lock(theLock);
    if (!theMicroscopes || theMicroscopes->generation() != generation) {
        const VnWorldStandConfig stand = world.getConfig().stand;
        VnStandConfig config;
        VnAppError error;
        if (!VnStandConfig::read(stand.properties, stand.shutterCount, config, error))
            VnAppError::logError(error.errMsg(true, false));
        theMicroscopes = std::make_shared<VnStandMicroscopes>(world, config, generation);
    }
    return theMicroscopes;
}

void VnStandSimulation::setWaitHook(WaitHook aHook)
{
    std::lock_guard lock(theLock);
    theWaitHook = std::move(aHook);
}

void VnStandSimulation::runWaitHook(int aMilliseconds)
{
    // The hook is copied under the lock and called outside it, so a hook that blocks its thread or
    // calls setWaitHook cannot deadlock on theLock.
    WaitHook hook;
    {
        std::lock_guard lock(theLock);
        hook = theWaitHook;
    }
    if (hook)
        hook(aMilliseconds);
}

int VnStandSimulation::sessionsOpened() const
{
    std::lock_guard lock(theLock);
    return theSessions;
}

void VnStandSimulation::noteSessionOpened()
{
    std::lock_guard lock(theLock);
    ++theSessions;
}

void VnStandSimulation::setJournal(bool anOn)
{
    std::lock_guard lock(theLock);
    theJournalOn = anOn;
    // Switching the journal on or off always empties it.
    theJournal.clear();
}

void VnStandSimulation::note(int aMicroscope, VnStandAxis anAxis, const char* aWhat, int aValue)
{
    std::lock_guard lock(theLock);
    if (!theJournalOn || theJournal.size() >= JournalLimit)
        return;
    static const char* const Axes[] = {"X", "Y", "Z"};
    // Example: microscope 1, axis Y, what "target", value 250 gives "1:Y.target=250".
    theJournal.append(QStringLiteral("%1:%2.%3=%4")
                          .arg(aMicroscope)
                          .arg(QLatin1String(Axes[axisIndex(anAxis)]), QLatin1String(aWhat))
                          .arg(aValue));
}

QStringList VnStandSimulation::takeJournal()
{
    std::lock_guard lock(theLock);
    QStringList journal;
    // The swap hands back the notes and leaves the journal empty in one locked step, with its on
    // or off setting unchanged.
    journal.swap(theJournal);
    return journal;
}
