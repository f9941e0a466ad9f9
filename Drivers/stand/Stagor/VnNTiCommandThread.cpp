#include "VnNTiCommandThread.h"

#include "ShutterMoveFinishedEvent.h"
#include "VnStandObject.h"
#include "VnThreadHandOff.h"
#include "XYMoveFinishedEvent.h"
#include "XYPositionEvent.h"
#include "ZMoveFinishedEvent.h"
#include "ZPositionEvent.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace {
const QString SOURCE = QStringLiteral("NikonTi");

constexpr qint64 Step = 9000;             // counts per step of a move
constexpr qint64 Arrived = 5;             // an axis within 4 counts of its target has arrived
constexpr int FastSpeed = 1;              // the drive's speed while it travels
constexpr int FineSpeed = 6;              // and for the last step onto the target
constexpr int WaitMs = 200;               // the stand's wait between two position reads
constexpr qint64 PositionWaitUs = 600000; // how long one step waits for its axis
constexpr qint64 ShutterWaitUs = 1000000; // how long a shutter has to report its new state
// The pause between two reads of a shutter's state: the stand's wait, so that a stepped stand
// clock moves on and no core spins.
constexpr int ShutterPollMs = 20;
// Counts the thread works with never come near this; it keeps hostile doubles in range.
constexpr double CountLimit = 2e9;

// A stand call that failed: what it was and the stand's status.
struct CallFailed
{
    QString what;
    int status;
};

void check(int aStatus, const char* aWhat)
{
    if (aStatus != VnStandStatus::Ok)
        throw CallFailed{QLatin1String(aWhat), aStatus};
}

// Counts are whole: a double is cut towards zero (a NaN counts as 0).
qint64 truncated(double aValue)
{
    if (std::isnan(aValue))
        return 0;
    return qint64(std::trunc(std::clamp(aValue, -CountLimit, CountLimit)));
}

qint64 sign(qint64 aValue)
{
    return aValue > 0 ? 1 : aValue < 0 ? -1 : 0;
}

const char* operationOf(qint32 aType)
{
    switch (aType) {
    case VnNTiCommand::MoveToXY:
    case VnNTiCommand::MoveRelXY:
        return "moveXY";
    case VnNTiCommand::SpeedXY:
        return "speedXY";
    case VnNTiCommand::MoveToZ:
    case VnNTiCommand::MoveRelZ:
        return "moveZ";
    case VnNTiCommand::SpeedZ:
        return "speedZ";
    default:
        return "shutter";
    }
}
} // namespace

// The thread's own stand object with what a run keeps of it.
struct VnNTiCommandThread::Execution
{
    struct Axis
    {
        Axis(VnStandAxis anId, const char* aName) : id(anId), name(aName) {}

        VnStandAxis id;
        const char* name;
        std::shared_ptr<VnStandDrive> drive;
        std::shared_ptr<VnStandParameter> position;
        qint64 min = 0;
        qint64 max = 0;
        int status = VnStandStatus::Failed; // Ok once the drive's limits and position are known
        qint64 last = 0;                    // the position read last
    };

    std::unique_ptr<VnStandObject> stand;
    std::shared_ptr<VnStandSystem> system;
    Axis axes[3] = {Axis(VnStandAxis::X, "X drive"), Axis(VnStandAxis::Y, "Y drive"), Axis(VnStandAxis::Z, "Z drive")};
    bool shutterState = false; // the state a shutter reported last

    Axis& x() { return axes[0]; }
    Axis& y() { return axes[1]; }
    Axis& z() { return axes[2]; }

    // Once per run: a drive that is not there fails only the commands that need it.
    void setUp(Axis& anAxis)
    {
        std::shared_ptr<VnStandParameter> lower;
        std::shared_ptr<VnStandParameter> upper;
        int low = 0;
        int high = 0;
        int status = stand->getDrive(anAxis.id, anAxis.drive);
        if (status == VnStandStatus::Ok)
            status = anAxis.drive->getLowerLimit(lower);
        if (status == VnStandStatus::Ok)
            status = lower->getValue(low);
        if (status == VnStandStatus::Ok)
            status = anAxis.drive->getUpperLimit(upper);
        if (status == VnStandStatus::Ok)
            status = upper->getValue(high);
        if (status == VnStandStatus::Ok)
            status = anAxis.drive->getPositionParameter(anAxis.position);
        if (status == VnStandStatus::Ok && low > high)
            status = VnStandStatus::BadValue; // limits the wrong way round: the axis is not driven
        anAxis.min = low;
        anAxis.max = high;
        anAxis.status = status;
    }

    qint64 read(Axis& anAxis)
    {
        if (anAxis.status != VnStandStatus::Ok)
            throw CallFailed{QLatin1String(anAxis.name), anAxis.status};
        int value = 0;
        check(anAxis.position->getValue(value), "position");
        anAxis.last = value;
        return value;
    }

    void speed(Axis& anAxis, int aSpeed)
    {
        if (anAxis.status != VnStandStatus::Ok)
            throw CallFailed{QLatin1String(anAxis.name), anAxis.status};
        check(anAxis.drive->putSpeed(aSpeed), "speed");
    }

    qint64 now()
    {
        qint64 us = 0;
        check(system->getTime(us), "clock");
        return us;
    }

    void wait(int aMilliseconds)
    {
        int out = 0;
        check(system->wait(aMilliseconds, out), "wait");
    }

    // Drives one axis towards aTarget until it is there or the step's time is up; the position
    // read last.
    qint64 positionWait(Axis& anAxis, qint64 aTarget)
    {
        const qint64 start = now();
        qint64 p = read(anAxis);
        while (std::abs(p - aTarget) >= Arrived && now() - start < PositionWaitUs) {
            check(anAxis.drive->putTarget(int(aTarget)), "target");
            wait(WaitMs);
            p = read(anAxis);
        }
        return p;
    }
};

VnNTiCommandThread::VnNTiCommandThread(quint32 aDeviceId) : QThread(nullptr), theDeviceId(aDeviceId), theSemaphore(0)
{
}

VnNTiCommandThread::~VnNTiCommandThread()
{
    stop();
}

bool VnNTiCommandThread::addCommand(const VnNTiCommand& aCommand)
{
    std::lock_guard lock(theMutex);
    if (theCommands.size() >= MaxCommands || !theRunning)
        return false;
    if (!theCommands.isEmpty() && theCommands.first().type == aCommand.type && aCommand.type != VnNTiCommand::Shutter) {
        VnNTiCommand& newest = theCommands.first();
        if (aCommand.type == VnNTiCommand::MoveRelXY || aCommand.type == VnNTiCommand::MoveRelZ) {
            newest.a += aCommand.a;
            newest.b += aCommand.b;
        } else {
            newest.a = aCommand.a;
            newest.b = aCommand.b;
        }
        return true;
    }
    theCommands.prepend(aCommand);
    theSemaphore.release(1);
    return true;
}

VnNTiCommand VnNTiCommandThread::takeCommand()
{
    theSemaphore.acquire(1);
    std::lock_guard lock(theMutex);
    return theCommands.isEmpty() ? VnNTiCommand() : theCommands.takeLast();
}

VnNTiCommand VnNTiCommandThread::peekCommand() const
{
    std::lock_guard lock(theMutex);
    return theCommands.isEmpty() ? VnNTiCommand() : theCommands.last();
}

QList<VnNTiCommand> VnNTiCommandThread::queuedCommands() const
{
    std::lock_guard lock(theMutex);
    return theCommands;
}

bool VnNTiCommandThread::isQueueEmpty() const
{
    std::lock_guard lock(theMutex);
    return theCommands.isEmpty();
}

bool VnNTiCommandThread::mayContinue() const
{
    return !theStopRequested && isQueueEmpty();
}

void VnNTiCommandThread::setXYReceiver(QObject* aDevice)
{
    std::lock_guard lock(theReceiverLock);
    theReceivers[XYReceiver] = aDevice;
}

void VnNTiCommandThread::setZReceiver(QObject* aDevice)
{
    std::lock_guard lock(theReceiverLock);
    theReceivers[ZReceiver] = aDevice;
}

void VnNTiCommandThread::setShutterReceiver(QObject* aDevice)
{
    std::lock_guard lock(theReceiverLock);
    theReceivers[ShutterReceiver] = aDevice;
}

void VnNTiCommandThread::clearReceiver(QObject* aDevice)
{
    std::lock_guard lock(theReceiverLock);
    for (QObject*& receiver : theReceivers)
        if (receiver == aDevice)
            receiver = nullptr;
}

void VnNTiCommandThread::post(Receiver aReceiver, QEvent* anEvent)
{
    // Posting under the lock that clearing takes: once a device has cleared itself, nothing more
    // is posted to it (what is already posted dies with it).
    std::lock_guard lock(theReceiverLock);
    if (QObject* receiver = theReceivers[aReceiver])
        VnThreadHandOff::post(receiver, anEvent);
    else
        delete anEvent;
}

void VnNTiCommandThread::requestStop()
{
    theStopRequested = true;
    theSemaphore.release(1);
}

void VnNTiCommandThread::stop()
{
    theStopRequested = true;
    // One permit at a time until run has returned: each wakes a thread waiting for a command,
    // whether or not it had started taking them.
    do {
        theSemaphore.release(1);
    } while (!wait(QDeadlineTimer(20)));
    VnThreadHandOff::received(this);
}

VnAppError VnNTiCommandThread::getLastError() const
{
    std::lock_guard lock(theErrorLock);
    return theError;
}

void VnNTiCommandThread::recordError(const QString& anOperation, const QString& aMessage)
{
    std::lock_guard lock(theErrorLock);
    theError.setError(VnAppError::CatGeneral, 114, 1, nullptr,
                      QStringLiteral("VnNTiCommandThread::") + anOperation + QStringLiteral("()"), SOURCE, aMessage);
}

bool VnNTiCommandThread::open(Execution& anExecution)
{
    int status = VnStandObject::create(anExecution.stand);
    if (status == VnStandStatus::Ok)
        status = anExecution.stand->getSystem(anExecution.system);
    if (status != VnStandStatus::Ok) {
        // Without a stand object of its own the thread takes no command at all.
        recordError(QStringLiteral("run"),
                    QStringLiteral("Cannot open the stand: %1; no command is taken.").arg(VnStandStatus::text(status)));
        return false;
    }
    // The microscope the holder selected, not the first of the list.
    std::shared_ptr<VnStandDeviceList> list;
    int count = 0;
    status = anExecution.stand->getDeviceList(list);
    if (status == VnStandStatus::Ok)
        status = list->getCount(count);
    if (status == VnStandStatus::Ok && count > 0) {
        VnStandDeviceEntry entry;
        status = list->getItem(int(std::min<quint32>(theDeviceId, quint32(INT_MAX))), entry);
        if (status == VnStandStatus::Ok)
            status = anExecution.stand->putSelectedDevice(entry);
    }
    if (status != VnStandStatus::Ok)
        recordError(
            QStringLiteral("run"),
            QStringLiteral("Cannot select microscope %1: %2.").arg(theDeviceId).arg(VnStandStatus::text(status)));
    return true;
}

bool VnNTiCommandThread::waitUntilStarted(int aTimeoutMs)
{
    std::unique_lock lock(theStartLock);
    return theStartChanged.wait_for(lock, std::chrono::milliseconds(aTimeoutMs), [this] { return theStarted; });
}

void VnNTiCommandThread::announceStart()
{
    std::lock_guard lock(theStartLock);
    theStarted = true;
    theStartChanged.notify_all();
}

void VnNTiCommandThread::run()
{
    {
        Execution execution;
        const bool opened = open(execution);
        if (opened) {
            for (Execution::Axis& axis : execution.axes)
                execution.setUp(axis);
            theRunning = true;
        }
        announceStart();
        if (opened) {
            while (!theStopRequested) {
                const VnNTiCommand command = takeCommand();
                if (theStopRequested)
                    break;
                execute(execution, command);
            }
            std::lock_guard lock(theMutex);
            theRunning = false;
            theCommands.clear();
            theSemaphore.tryAcquire(theSemaphore.available());
        }
    } // the stand object and everything taken from it are released here
    VnThreadHandOff::handedOff(this);
}

void VnNTiCommandThread::execute(Execution& anExecution, const VnNTiCommand& aCommand)
{
    try {
        switch (aCommand.type) {
        case VnNTiCommand::MoveToXY:
        case VnNTiCommand::MoveRelXY:
            moveXY(anExecution, aCommand);
            break;
        case VnNTiCommand::SpeedXY:
            speedXY(anExecution, aCommand);
            break;
        case VnNTiCommand::MoveToZ:
        case VnNTiCommand::MoveRelZ:
            moveZ(anExecution, aCommand);
            break;
        case VnNTiCommand::SpeedZ:
            speedZ(anExecution, aCommand);
            break;
        case VnNTiCommand::Shutter:
            shutter(anExecution, aCommand);
            break;
        default:
            break;
        }
    } catch (const CallFailed& failure) {
        // The command ends where the stand was last seen; the thread goes on with the next one.
        recordError(
            QLatin1String(operationOf(aCommand.type)),
            QStringLiteral("The stand failed (%1): %2.").arg(failure.what, VnStandStatus::text(failure.status)));
        switch (aCommand.type) {
        case VnNTiCommand::MoveToXY:
        case VnNTiCommand::MoveRelXY:
        case VnNTiCommand::SpeedXY:
            post(XYReceiver, new XYMoveFinishedEvent(double(anExecution.x().last), double(anExecution.y().last)));
            break;
        case VnNTiCommand::MoveToZ:
        case VnNTiCommand::MoveRelZ:
        case VnNTiCommand::SpeedZ:
            post(ZReceiver, new ZMoveFinishedEvent(double(anExecution.z().last)));
            break;
        default:
            post(ShutterReceiver, new ShutterMoveFinishedEvent(int(truncated(aCommand.a)), anExecution.shutterState));
            break;
        }
    }
}

// A move of the same kind waiting next goes on from where this one ended: only the last of them
// reports arrival, at the position the stage shows now.
void VnNTiCommandThread::reportXYEnd(Execution& e, qint32 aType)
{
    if (peekCommand().type == aType)
        return;
    const qint64 endX = e.read(e.x());
    const qint64 endY = e.read(e.y());
    post(XYReceiver, new XYMoveFinishedEvent(double(endX), double(endY)));
}

void VnNTiCommandThread::reportZEnd(Execution& e, qint32 aType)
{
    if (peekCommand().type == aType)
        return;
    post(ZReceiver, new ZMoveFinishedEvent(double(e.read(e.z()))));
}

void VnNTiCommandThread::moveXY(Execution& e, const VnNTiCommand& aCommand)
{
    Execution::Axis& x = e.x();
    Execution::Axis& y = e.y();
    qint64 cx = e.read(x);
    qint64 cy = e.read(y);
    qint64 tx = truncated(aCommand.a);
    qint64 ty = truncated(aCommand.b);
    if (aCommand.type == VnNTiCommand::MoveRelXY) {
        tx += cx;
        ty += cy;
    }
    tx = std::max(std::min(tx, x.max), x.min);
    ty = std::max(std::min(ty, y.max), y.min);
    const qint64 sx = Step * sign(tx - cx);
    const qint64 sy = Step * sign(ty - cy);
    e.speed(x, FastSpeed);
    e.speed(y, FastSpeed);
    bool movingX = true;
    bool movingY = true;
    while (mayContinue() && (movingX || movingY)) {
        if (movingX)
            cx += sx;
        if (movingY)
            cy += sy;
        // Past the target (or on it): the last step goes onto it at the fine speed.
        if ((sx > 0 && cx >= tx) || (sx <= 0 && cx <= tx)) {
            e.speed(x, FineSpeed);
            cx = tx;
        }
        if ((sy > 0 && cy >= ty) || (sy <= 0 && cy <= ty)) {
            e.speed(y, FineSpeed);
            cy = ty;
        }
        if (movingX)
            cx = e.positionWait(x, cx);
        if (movingY)
            cy = e.positionWait(y, cy);
        post(XYReceiver, new XYPositionEvent(double(cx), double(cy)));
        if (std::abs(cx - tx) < Arrived)
            movingX = false;
        if (std::abs(cy - ty) < Arrived)
            movingY = false;
    }
    reportXYEnd(e, aCommand.type);
}

void VnNTiCommandThread::speedXY(Execution& e, const VnNTiCommand& aCommand)
{
    Execution::Axis& x = e.x();
    Execution::Axis& y = e.y();
    const qint64 sx = truncated(aCommand.a * 1000.0);
    const qint64 sy = truncated(aCommand.b * 1000.0);
    qint64 cx = e.read(x);
    qint64 cy = e.read(y);
    const bool runX = std::abs(aCommand.a) >= 1.0;
    const bool runY = std::abs(aCommand.b) >= 1.0;
    if (runX)
        e.speed(x, FastSpeed);
    if (runY)
        e.speed(y, FastSpeed);
    const auto atLimit = [](qint64 aPosition, const Execution::Axis& anAxis) {
        return std::abs(aPosition - anAxis.min) < Arrived || std::abs(aPosition - anAxis.max) < Arrived;
    };
    while (mayContinue() && (runX || runY)) {
        cx = std::clamp(cx + sx, x.min, x.max);
        cy = std::clamp(cy + sy, y.min, y.max);
        if (sx != 0)
            cx = e.positionWait(x, cx);
        if (sy != 0)
            cy = e.positionWait(y, cy);
        post(XYReceiver, new XYPositionEvent(double(cx), double(cy)));
        if (atLimit(cx, x) || atLimit(cy, y))
            break;
    }
    reportXYEnd(e, aCommand.type);
}

void VnNTiCommandThread::moveZ(Execution& e, const VnNTiCommand& aCommand)
{
    Execution::Axis& z = e.z();
    qint64 cz = e.read(z);
    qint64 tz = truncated(aCommand.a);
    if (aCommand.type == VnNTiCommand::MoveRelZ)
        tz += cz;
    tz = std::max(std::min(tz, z.max), z.min);
    const qint64 sz = Step * sign(tz - cz);
    e.speed(z, FastSpeed);
    bool moving = true;
    while (mayContinue() && moving) {
        cz += sz;
        if ((sz > 0 && cz >= tz) || (sz <= 0 && cz <= tz)) {
            e.speed(z, FineSpeed);
            cz = tz;
        }
        const qint64 p = e.positionWait(z, cz);
        cz = p;
        post(ZReceiver, new ZPositionEvent(double(p)));
        if (std::abs(p - tz) < Arrived)
            moving = false;
    }
    reportZEnd(e, aCommand.type);
}

void VnNTiCommandThread::speedZ(Execution& e, const VnNTiCommand& aCommand)
{
    Execution::Axis& z = e.z();
    const qint64 sz = truncated(aCommand.a * 1000.0);
    qint64 cz = e.read(z);
    const bool run = std::abs(aCommand.a) >= 1.0;
    if (run)
        e.speed(z, FastSpeed);
    while (mayContinue() && run) {
        cz = std::clamp(cz + sz, z.min, z.max);
        if (sz != 0)
            cz = e.positionWait(z, cz);
        post(ZReceiver, new ZPositionEvent(double(cz)));
        if (std::abs(cz - z.min) < Arrived || std::abs(cz - z.max) < Arrived)
            break;
    }
    reportZEnd(e, aCommand.type);
}

void VnNTiCommandThread::shutter(Execution& e, const VnNTiCommand& aCommand)
{
    const qint64 id = truncated(aCommand.a);
    const bool open = aCommand.b < 1.0;
    const bool known = id >= 0 && id <= 2;
    std::shared_ptr<VnStandShutter> unit;
    std::shared_ptr<VnStandParameter> state;
    e.shutterState = false;
    if (known) {
        check(e.stand->getShutter(int(id), unit), "shutter");
        check(unit->getStateParameter(state), "shutter state");
        check(open ? unit->open() : unit->close(), open ? "open" : "close");
    }
    e.wait(WaitMs);
    const qint64 start = e.now();
    for (;;) {
        if (known) {
            int value = 0;
            check(state->getValue(value), "shutter state");
            e.shutterState = value != 0;
        }
        if (e.shutterState == open || e.now() - start > ShutterWaitUs)
            break;
        e.wait(ShutterPollMs);
    }
    post(ShutterReceiver, new ShutterMoveFinishedEvent(int(id), e.shutterState));
}
