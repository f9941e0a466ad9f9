#pragma once

#include "VnAppError.h"

#include <QList>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

class QEvent;

// One command for the stand's thread. Positions and offsets are stage counts, speeds are
// thousands of counts per step; the thread truncates both to whole numbers.
struct VnNTiCommand
{
    enum Type : qint32
    {
        None = 0,
        MoveToXY = 1,  // a, b: X and Y target
        MoveRelXY = 2, // a, b: X and Y offset
        SpeedXY = 3,   // a, b: X and Y speed
        MoveToZ = 4,   // a: Z target
        MoveRelZ = 5,  // a: Z offset
        SpeedZ = 6,    // a: Z speed
        Shutter = 7    // a: stand shutter id (0, 1, 2); b: 0.0 opens, 1.0 closes
    };
    qint32 type = None;
    double a = 0.0;
    double b = 0.0;
};

// The stand driver's one worker thread. The XY stage, the Z drive and the shutters queue their
// commands here and return at once; the thread runs them one by one against a stand object of
// its own (a stand object belongs to its thread), drives the axes in steps, and reports positions,
// arrivals and shutter states as events posted to the devices, which emit their signals on the GUI
// thread. A newly queued command cuts a running move short at its next step.
//
// The queue holds at most ten commands. Consecutive commands of one type share an entry (relative
// moves add up, absolute and speed moves keep the newer values); shutter commands never share one,
// so every accepted shutter command is carried out. Time limits run on the stand's clock.
class VnNTiCommandThread : public QThread
{
    Q_OBJECT

public:
    static constexpr int MaxCommands = 10;

    // aDeviceId: the microscope of the stand object's device list that the thread drives.
    explicit VnNTiCommandThread(quint32 aDeviceId = 0);
    // Stops the thread first when it still runs: no thread is deleted while running.
    ~VnNTiCommandThread() override;

    // GUI thread. False when the queue is full or the thread does not run (not yet, no longer,
    // or without a stand object of its own).
    bool addCommand(const VnNTiCommand& aCommand);
    // The thread's own: blocks until a command or a stop permit is there ({None} for a stop).
    VnNTiCommand takeCommand();
    // The command takeCommand would return next, or {None}.
    VnNTiCommand peekCommand() const;
    // The queue, newest first.
    QList<VnNTiCommand> queuedCommands() const;
    // True while the thread takes commands.
    bool isAccepting() const { return theRunning.load(); }
    // Waits until the started thread takes commands or has given up for want of a stand object
    // (false when neither happened within aTimeoutMs), so that the first command after the start
    // is not refused.
    bool waitUntilStarted(int aTimeoutMs);

    // The devices that receive the events; set on activation, cleared by a device that goes
    // away. Clearing waits for a post under way, so no event reaches a device once it is cleared.
    void setXYReceiver(QObject* aDevice);
    void setZReceiver(QObject* aDevice);
    void setShutterReceiver(QObject* aDevice);
    // Clears every receiver that is aDevice.
    void clearReceiver(QObject* aDevice);

    // The stop protocol: requestStop asks the thread to end (a running move ends after its
    // current step and reports as usual); stop also waits until run has returned.
    void requestStop();
    void stop();

    // The last failure of a stand call (each is also logged); the thread goes on after one.
    VnAppError getLastError() const;

protected:
    void run() override;

private:
    struct Execution;
    enum Receiver
    {
        XYReceiver,
        ZReceiver,
        ShutterReceiver
    };

    bool open(Execution& anExecution);
    void execute(Execution& anExecution, const VnNTiCommand& aCommand);
    void moveXY(Execution& anExecution, const VnNTiCommand& aCommand);
    void speedXY(Execution& anExecution, const VnNTiCommand& aCommand);
    void moveZ(Execution& anExecution, const VnNTiCommand& aCommand);
    void speedZ(Execution& anExecution, const VnNTiCommand& aCommand);
    void shutter(Execution& anExecution, const VnNTiCommand& aCommand);
    // The end of a move of aType: its finished event, unless a move of that type is next.
    void reportXYEnd(Execution& anExecution, qint32 aType);
    void reportZEnd(Execution& anExecution, qint32 aType);
    bool isQueueEmpty() const;
    // A move's steps go on while nothing is queued and no stop is asked for.
    bool mayContinue() const;
    void post(Receiver aReceiver, QEvent* anEvent);
    void recordError(const QString& anOperation, const QString& aMessage);

    void announceStart();

    const quint32 theDeviceId;
    std::mutex theStartLock;
    std::condition_variable theStartChanged;
    bool theStarted = false;
    std::atomic<bool> theRunning{false};
    std::atomic<bool> theStopRequested{false};
    mutable std::mutex theMutex;     // the queue
    QSemaphore theSemaphore;         // queued entries plus stop permits
    QList<VnNTiCommand> theCommands; // newest first

    std::mutex theReceiverLock;
    QObject* theReceivers[3] = {nullptr, nullptr, nullptr};

    mutable std::mutex theErrorLock;
    VnAppError theError;
};
