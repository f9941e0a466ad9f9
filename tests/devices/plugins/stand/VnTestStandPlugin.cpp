/*
 * Builds the four devices of a scripted test stand (an XY stage, a Z drive, a filter wheel and a
 * shutter set) and the controls the tests drive them by. Every creator goes through one template
 * that records the requested kind and makes a device only when that kind is available. Motion and
 * shutter commands change the device's state at once; then a Mover thread posts events back to the
 * device, whose customEvent turns them into the signals listeners see. Settings and the log of
 * motion commands live in one process-wide script, so the shutter count must be set before the
 * shutter device is made.
 */
#include "VnTestStandPlugin.h"
#include "VnThreadHandOff.h"

#include "ShutterMoveFinishedEvent.h"
#include "VnFilterDevice.h"
#include "VnShutterDevice.h"
#include "VnXYDevice.h"
#include "VnZDevice.h"
#include "XYMoveFinishedEvent.h"
#include "XYPositionEvent.h"
#include "ZMoveFinishedEvent.h"
#include "ZPositionEvent.h"

#include <QCoreApplication>
#include <QPointF>

#include <thread>
#include <utility>
#include <vector>

namespace {
// Every stand device reports this driver name, which also matches the plug-in's default key.
const QString DRIVER = QStringLiteral("TestStand");

// One move at a time on a thread of the device's own, which reports by posted events.
class Mover
{
public:
    // Both a new start and destruction wait for the running job, so a thread is never left
    // unjoined.
    ~Mover() { wait(); }
    template <typename Job> void start(Job aJob)
    {
        // Joining the previous job first keeps at most one job per device running, so the events
        // of one move are all posted before the next move's.
        wait();
        theThread = std::thread(aJob);
    }
    void wait()
    {
        if (theThread.joinable())
            theThread.join();
    }

private:
    std::thread theThread;
};

// What the tests script for the devices and what the devices were asked.
struct TestStandScript
{
    // Read only when a shutter device is constructed; a later change affects only shutter devices
    // made afterwards.
    int shutterCount = 2;
    // When set, every command that goes through note() is still logged but fails without moving
    // anything.
    bool refuses = false;
    QStringList moves;

    // Notes a motion command; whether the stand takes it.
    bool note(const QString& aCommand)
    {
        // The command is logged before the refusal applies, so a refused move still shows in
        // takeMoves().
        moves.append(aCommand);
        return !refuses;
    }
};

TestStandScript& standScript()
{
    // Function-local static: one script is shared by every stand plug-in and device in the
    // process, and it keeps its state from one test to the next until the tests change it.
    static TestStandScript script;
    return script;
}

// What every device of the test stand answers alike.
template <typename Device> class TestAccessory : public Device
{
public:
    explicit TestAccessory(const QString& aDeviceName)
    {
        // The base is a template parameter, so its protected name fields can only be reached
        // through this->.
        this->theDriverName = DRIVER;
        this->theDeviceName = aDeviceName;
    }
    // Refresh does nothing, activation always succeeds and no flags are set, alike for each kind
    // of stand device.
    void refreshDevice() override {}
    bool activateDevice(bool) override { return true; }
    int getDeviceFlags() override { return 0; }
};

class TestXYDevice : public TestAccessory<VnXYDevice>
{
public:
    TestXYDevice() : TestAccessory(QStringLiteral("XY Stage")) {}
    void getXYRange(double& aXMin, double& aXMax, double& aYMin, double& aYMax) override
    {
        // The stage reports -1000 to 1000 on both axes and speeds of 0 to 10; moveTo() below does
        // not check targets against these limits.
        aXMin = aYMin = -1000.0;
        aXMax = aYMax = 1000.0;
    }
    void getXYSpeedRange(double& aXMin, double& aXMax, double& aYMin, double& aYMax) override
    {
        aXMin = aYMin = 0.0;
        aXMax = aYMax = 10.0;
    }
    void getXYPosition(double& aX, double& aY) override
    {
        aX = thePosition.x();
        aY = thePosition.y();
    }
    bool moveToXY(double aX, double aY) override
    {
        // The && makes a refused command leave the position untouched and start no job.
        return standScript().note(QStringLiteral("moveToXY %1 %2").arg(aX).arg(aY)) && moveTo(aX, aY);
    }
    bool moveRelXY(double aDx, double aDy) override
    {
        // The offset is added to the position the last move already set, even while that move's
        // events are still pending.
        return standScript().note(QStringLiteral("moveRelXY %1 %2").arg(aDx).arg(aDy)) &&
               moveTo(thePosition.x() + aDx, thePosition.y() + aDy);
    }
    // Continuous moves are logged but never taken, whatever the refusal setting.
    bool moveX(double aSpeed) override
    {
        standScript().note(QStringLiteral("moveX %1").arg(aSpeed));
        return false;
    }
    bool moveY(double aSpeed) override
    {
        standScript().note(QStringLiteral("moveY %1").arg(aSpeed));
        return false;
    }
    bool moveXY(double aXSpeed, double aYSpeed) override
    {
        standScript().note(QStringLiteral("moveXY %1 %2").arg(aXSpeed).arg(aYSpeed));
        return false;
    }
    // Reset moves to the origin without going through note(), so it is neither logged nor refused.
    bool resetDevice() override { return moveTo(0.0, 0.0); }

protected:
    bool moveTo(double aX, double aY)
    {
        const QPointF from = thePosition;
        // The new position holds before any event is posted, so getXYPosition() reports the target
        // at once.
        thePosition = QPointF(aX, aY);
        theMover.start([this, from, aX, aY] {
            // Each move posts its halfway point, then its end: from (0, 0) to (10, 20) that is (5,
            // 10), then (10, 20).
            VnThreadHandOff::post(this, new XYPositionEvent((from.x() + aX) / 2, (from.y() + aY) / 2));
            VnThreadHandOff::post(this, new XYMoveFinishedEvent(aX, aY));
        });
        return true;
    }
    void customEvent(QEvent* anEvent) override
    {
        // Positions come in stage axes; listeners work in camera axes.
        const QTransform toCamera = theCompensationMatrix.inverted();
        if (anEvent->type() == XYPositionEvent::EventType) {
            const auto* event = static_cast<XYPositionEvent*>(anEvent);
            const QPointF p = toCamera.map(QPointF(event->x, event->y));
            emit signalXYPosition(p.x(), p.y());
        } else if (anEvent->type() == XYMoveFinishedEvent::EventType) {
            const auto* event = static_cast<XYMoveFinishedEvent*>(anEvent);
            const QPointF p = toCamera.map(QPointF(event->x, event->y));
            emit signalXYMoveFinished(p.x(), p.y());
        }
    }

private:
    QPointF thePosition;
    // Declared last so it is destroyed first: its join ends the job, which posts to this, before
    // the position and the base go.
    Mover theMover;
};

class TestZDevice : public TestAccessory<VnZDevice>
{
public:
    TestZDevice() : TestAccessory(QStringLiteral("Z Drive")) {}
    void getZRange(double& aMin, double& aMax) override
    {
        aMin = 0.0;
        aMax = 100.0;
    }
    void getZSpeedRange(double& aMin, double& aMax) override
    {
        aMin = 0.0;
        aMax = 1.0;
    }
    void getZPosition(double& aZ) override { aZ = theZ; }
    bool moveToZ(double aZ) override { return standScript().note(QStringLiteral("moveToZ %1").arg(aZ)) && moveTo(aZ); }
    bool moveRelZ(double aDz) override
    {
        return standScript().note(QStringLiteral("moveRelZ %1").arg(aDz)) && moveTo(theZ + aDz);
    }
    bool moveZ(double aSpeed) override
    {
        standScript().note(QStringLiteral("moveZ %1").arg(aSpeed));
        return false;
    }
    bool resetDevice() override { return moveTo(0.0); }

protected:
    bool moveTo(double aZ)
    {
        const double from = theZ;
        theZ = aZ;
        theMover.start([this, from, aZ] {
            // As for the stage: a move from 0 to 40 posts 20, then 40.
            VnThreadHandOff::post(this, new ZPositionEvent((from + aZ) / 2));
            VnThreadHandOff::post(this, new ZMoveFinishedEvent(aZ));
        });
        return true;
    }
    void customEvent(QEvent* anEvent) override
    {
        if (anEvent->type() == ZPositionEvent::EventType)
            emit signalZPosition(static_cast<ZPositionEvent*>(anEvent)->z);
        else if (anEvent->type() == ZMoveFinishedEvent::EventType)
            emit signalZMoveFinished(static_cast<ZMoveFinishedEvent*>(anEvent)->z);
    }

private:
    double theZ = 0.0;
    Mover theMover;
};

class TestFilterDevice : public TestAccessory<VnFilterDevice>
{
public:
    TestFilterDevice() : TestAccessory(QStringLiteral("Filter Wheel")) {}
    bool getNumOfFilterWheels(int& aCount) override
    {
        aCount = 1;
        return true;
    }
    bool getNumOfFilters(int aWheel, int& aCount) override
    {
        // One wheel of six filters; the count is written even for another wheel, but false then
        // tells the caller it is not valid.
        aCount = 6;
        return aWheel == 0;
    }
    bool setFilter(int aWheel, int aFilter) override
    {
        // Only wheel 0 and filters 0 to 5 are accepted; a refused call keeps the current filter.
        if (aWheel != 0 || aFilter < 0 || aFilter >= 6)
            return false;
        theFilter = aFilter;
        return true;
    }
    bool getFilter(int aWheel, int& aFilter) override
    {
        aFilter = theFilter;
        return aWheel == 0;
    }

private:
    int theFilter = 0;
};

class TestShutterDevice : public TestAccessory<VnShutterDevice>
{
public:
    // One shutter per the script's count at construction, each starting closed.
    TestShutterDevice() : TestAccessory(QStringLiteral("Shutters")), theOpen(standScript().shutterCount, false) {}
    bool getNumOfShutters(int& aCount) override
    {
        aCount = int(theOpen.size());
        return true;
    }
    bool openShutter(int aShutter) override { return move(aShutter, true); }
    bool closeShutter(int aShutter) override { return move(aShutter, false); }
    bool getOpenClose(int aShutter, bool& anOpen) override
    {
        if (aShutter < 0 || aShutter >= int(theOpen.size()))
            return false;
        anOpen = theOpen[aShutter];
        return true;
    }

protected:
    void customEvent(QEvent* anEvent) override
    {
        if (anEvent->type() != ShutterMoveFinishedEvent::EventType)
            return;
        const auto* event = static_cast<ShutterMoveFinishedEvent*>(anEvent);
        emit signalMoveFinished(event->shutter, event->open);
    }

private:
    bool move(int aShutter, bool anOpen)
    {
        if (aShutter < 0 || aShutter >= int(theOpen.size()))
            return false;
        // The state changes at once and the finish event follows from the mover thread; a bad
        // index returns false before either happens.
        theOpen[aShutter] = anOpen;
        theMover.start(
            [this, aShutter, anOpen] { VnThreadHandOff::post(this, new ShutterMoveFinishedEvent(aShutter, anOpen)); });
        return true;
    }

    std::vector<bool> theOpen;
    Mover theMover;
};
} // namespace

template <typename Made, typename Device> bool VnTestStandPlugin::create(const QString& aKind, Device*& aDevice)
{
    // The kind is recorded before the availability check, so creationOrder() also lists kinds that
    // were refused.
    theOrder.append(aKind);
    if (!theAvailable.contains(aKind))
        return false;
    // The device goes to the caller and is tracked through a QPointer entry; on refusal aDevice is
    // left as it was.
    aDevice = new Made();
    theDevices.append(aDevice);
    return true;
}

// No creator writes the error text; only the returned bool reports a refusal.
bool VnTestStandPlugin::createXYDevice(VnXYDevice*& aDevice, QString&)
{
    return create<TestXYDevice>(QStringLiteral("XY"), aDevice);
}

bool VnTestStandPlugin::createZDevice(VnZDevice*& aDevice, QString&)
{
    return create<TestZDevice>(QStringLiteral("Z"), aDevice);
}

bool VnTestStandPlugin::createShutterDevice(VnShutterDevice*& aDevice, QString&)
{
    return create<TestShutterDevice>(QStringLiteral("Shutter"), aDevice);
}

bool VnTestStandPlugin::createFilterDevice(VnFilterDevice*& aDevice, QString&)
{
    return create<TestFilterDevice>(QStringLiteral("Filter"), aDevice);
}

void VnTestStandPlugin::setShutterCount(int aCount)
{
    standScript().shutterCount = aCount;
}

void VnTestStandPlugin::setRefusesMoves(bool aRefuses)
{
    standScript().refuses = aRefuses;
}

QStringList VnTestStandPlugin::takeMoves()
{
    // Hands back every command logged since the last call and leaves the log empty.
    return std::exchange(standScript().moves, {});
}
