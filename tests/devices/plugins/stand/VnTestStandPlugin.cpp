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

namespace {
const QString DRIVER = QStringLiteral("TestStand");

// One move at a time on a thread of the device's own, which reports by posted events.
class Mover
{
public:
    ~Mover() { wait(); }
    template <typename Job> void start(Job aJob)
    {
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

class TestXYDevice : public VnXYDevice
{
public:
    TestXYDevice()
    {
        theDriverName = DRIVER;
        theDeviceName = QStringLiteral("XY Stage");
    }
    void refreshDevice() override {}
    bool activateDevice(bool) override { return true; }
    int getDeviceFlags() override { return 0; }
    void getXYRange(double& aXMin, double& aXMax, double& aYMin, double& aYMax) override
    {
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
        const QPointF from = thePosition;
        thePosition = QPointF(aX, aY);
        theMover.start([this, from, aX, aY] {
            VnThreadHandOff::post(this, new XYPositionEvent((from.x() + aX) / 2, (from.y() + aY) / 2));
            VnThreadHandOff::post(this, new XYMoveFinishedEvent(aX, aY));
        });
        return true;
    }
    bool moveRelXY(double aDx, double aDy) override { return moveToXY(thePosition.x() + aDx, thePosition.y() + aDy); }
    bool moveX(double) override { return false; }
    bool moveY(double) override { return false; }
    bool moveXY(double, double) override { return false; }
    bool resetDevice() override { return moveToXY(0.0, 0.0); }

protected:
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
    Mover theMover;
};

class TestZDevice : public VnZDevice
{
public:
    TestZDevice()
    {
        theDriverName = DRIVER;
        theDeviceName = QStringLiteral("Z Drive");
    }
    void refreshDevice() override {}
    bool activateDevice(bool) override { return true; }
    int getDeviceFlags() override { return 0; }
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
    bool moveToZ(double aZ) override
    {
        const double from = theZ;
        theZ = aZ;
        theMover.start([this, from, aZ] {
            VnThreadHandOff::post(this, new ZPositionEvent((from + aZ) / 2));
            VnThreadHandOff::post(this, new ZMoveFinishedEvent(aZ));
        });
        return true;
    }
    bool moveRelZ(double aDz) override { return moveToZ(theZ + aDz); }
    bool moveZ(double) override { return false; }
    bool resetDevice() override { return moveToZ(0.0); }

protected:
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

class TestFilterDevice : public VnFilterDevice
{
public:
    TestFilterDevice()
    {
        theDriverName = DRIVER;
        theDeviceName = QStringLiteral("Filter Wheel");
    }
    void refreshDevice() override {}
    bool activateDevice(bool) override { return true; }
    int getDeviceFlags() override { return 0; }
    bool getNumOfFilterWheels(int& aCount) override
    {
        aCount = 1;
        return true;
    }
    bool getNumOfFilters(int aWheel, int& aCount) override
    {
        aCount = 6;
        return aWheel == 0;
    }
    bool setFilter(int aWheel, int aFilter) override
    {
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

class TestShutterDevice : public VnShutterDevice
{
public:
    TestShutterDevice()
    {
        theDriverName = DRIVER;
        theDeviceName = QStringLiteral("Shutters");
    }
    void refreshDevice() override {}
    bool activateDevice(bool) override { return true; }
    int getDeviceFlags() override { return 0; }
    bool getNumOfShutters(int& aCount) override
    {
        aCount = 2;
        return true;
    }
    bool openShutter(int aShutter) override { return move(aShutter, true); }
    bool closeShutter(int aShutter) override { return move(aShutter, false); }
    bool getOpenClose(int aShutter, bool& anOpen) override
    {
        if (aShutter < 0 || aShutter > 1)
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
        if (aShutter < 0 || aShutter > 1)
            return false;
        theOpen[aShutter] = anOpen;
        theMover.start([this, aShutter, anOpen] {
            VnThreadHandOff::post(this, new ShutterMoveFinishedEvent(aShutter, anOpen));
        });
        return true;
    }

    bool theOpen[2] = {false, false};
    Mover theMover;
};
} // namespace

bool VnTestStandPlugin::take(const QString& aKind)
{
    theOrder.append(aKind);
    return theAvailable.contains(aKind);
}

bool VnTestStandPlugin::createXYDevice(VnXYDevice*& aDevice, QString&)
{
    if (!take(QStringLiteral("XY")))
        return false;
    aDevice = new TestXYDevice();
    return true;
}

bool VnTestStandPlugin::createZDevice(VnZDevice*& aDevice, QString&)
{
    if (!take(QStringLiteral("Z")))
        return false;
    aDevice = new TestZDevice();
    return true;
}

bool VnTestStandPlugin::createShutterDevice(VnShutterDevice*& aDevice, QString&)
{
    if (!take(QStringLiteral("Shutter")))
        return false;
    aDevice = new TestShutterDevice();
    return true;
}

bool VnTestStandPlugin::createFilterDevice(VnFilterDevice*& aDevice, QString&)
{
    if (!take(QStringLiteral("Filter")))
        return false;
    aDevice = new TestFilterDevice();
    return true;
}
