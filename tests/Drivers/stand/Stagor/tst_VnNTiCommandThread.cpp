// The stand's command thread on the simulated stand, with the world's clock stepped by the
// stand's own waits: queueing and merging, stepped moves and their reports, interruptions,
// shutters, failures and the stop.
#include "StagorTestSupport.h"

#include "ShutterMoveFinishedEvent.h"
#include "VnNTiCommandThread.h"
#include "XYMoveFinishedEvent.h"
#include "XYPositionEvent.h"
#include "ZMoveFinishedEvent.h"
#include "ZPositionEvent.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <memory>

using namespace StagorTest;

bool operator==(const VnNTiCommand& aLeft, const VnNTiCommand& aRight)
{
    return aLeft.type == aRight.type && aLeft.a == aRight.a && aLeft.b == aRight.b;
}

std::ostream& operator<<(std::ostream& aStream, const VnNTiCommand& aCommand)
{
    return aStream << "{" << aCommand.type << ", " << aCommand.a << ", " << aCommand.b << "}";
}

namespace {
constexpr int XYPos = XYPositionEvent::EventType;
constexpr int XYDone = XYMoveFinishedEvent::EventType;
constexpr int ZPos = ZPositionEvent::EventType;
constexpr int ZDone = ZMoveFinishedEvent::EventType;
constexpr int ShutterDone = ShutterMoveFinishedEvent::EventType;

// Travel of ±10000 X counts, ±5000 Y counts (100 nm per count) and ±4000 Z counts (25 nm).
const QByteArray SmallTravel =
    R"("properties": {"xLimits": [-1000, 1000], "yLimits": [-500, 500], "zLimits": [-100, 100]})";

VnNTiCommand command(qint32 aType, double anA = 0.0, double aB = 0.0)
{
    return {aType, anA, aB};
}

class CommandThread : public StandWorld
{
protected:
    // A running thread whose events all go to theEvents.
    std::unique_ptr<VnNTiCommandThread> startThread(quint32 aDeviceId = 0, bool aMustAccept = true)
    {
        auto thread = std::make_unique<VnNTiCommandThread>(aDeviceId);
        thread->setXYReceiver(&theEvents);
        thread->setZReceiver(&theEvents);
        thread->setShutterReceiver(&theEvents);
        thread->start();
        EXPECT_TRUE(thread->waitUntilStarted(10000));
        EXPECT_EQ(thread->isAccepting(), aMustAccept);
        return thread;
    }
    // The stage's position in counts at 100 nm (X, Y) and 25 nm (Z) per count.
    QPointF xyCounts() { return worldStand().getXY() * 10.0; }
    double zCounts() { return worldStand().getZ() * 40.0; }

    EventRecorder theEvents;
};

TEST_F(CommandThread, MovesEndOnTheirTargetWithinTheTravel)
{
    configure(SmallTravel);
    struct Case
    {
        const char* name;
        VnNTiCommand command;
        double endX, endY, endZ;
    } cases[] = {
        {"absolute XY", command(VnNTiCommand::MoveToXY, 7000, -3000), 7000, -3000, 0},
        {"absolute XY beyond the travel", command(VnNTiCommand::MoveToXY, 250000, -99999), 10000, -5000, 0},
        {"relative XY, cut to whole counts", command(VnNTiCommand::MoveRelXY, -2500.7, 1200.9), 7500, -3800, 0},
        {"absolute Z beyond the travel", command(VnNTiCommand::MoveToZ, -1e7), 7500, -3800, -4000},
        {"relative Z", command(VnNTiCommand::MoveRelZ, 1234.5), 7500, -3800, -2766},
    };
    auto thread = startThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theEvents.events.clear();
        const bool xy = c.command.type <= VnNTiCommand::SpeedXY;
        ASSERT_TRUE(thread->addCommand(c.command));
        ASSERT_TRUE(theEvents.waitFor(xy ? XYDone : ZDone));
        const QList<Posted> positions = theEvents.only(xy ? XYPos : ZPos);
        ASSERT_FALSE(positions.isEmpty());
        if (xy) {
            EXPECT_EQ(theEvents.only(XYDone), QList<Posted>({{XYDone, c.endX, c.endY}}));
            EXPECT_EQ(positions.last(), (Posted{XYPos, c.endX, c.endY}));
        } else {
            EXPECT_EQ(theEvents.only(ZDone), QList<Posted>({{ZDone, c.endZ, 0.0}}));
            EXPECT_EQ(positions.last(), (Posted{ZPos, c.endZ, 0.0}));
        }
        // Arrived means within 4 counts: the stage may still be creeping onto the target.
        EXPECT_NEAR(xyCounts().x(), c.endX, 4.0);
        EXPECT_NEAR(xyCounts().y(), c.endY, 4.0);
        EXPECT_NEAR(zCounts(), c.endZ, 4.0);
    }
}

// A relative move of nothing still sets the drives' speeds (travel, then the fine approach),
// reports its one position and its arrival.
TEST_F(CommandThread, RelativeMoveOfNothingReportsOnce)
{
    configure();
    VnStandSimulation::instance().setJournal(true);
    auto thread = startThread();
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveRelXY, 0.0, 0.0)));
    ASSERT_TRUE(theEvents.waitFor(XYDone));
    EXPECT_EQ(theEvents.events, QList<Posted>({{XYPos, 0, 0}, {XYDone, 0, 0}}));
    EXPECT_EQ(VnStandSimulation::instance().takeJournal(),
              QStringList({"0:X.speed=1", "0:Y.speed=1", "0:X.speed=6", "0:Y.speed=6"}));
}

// Commands queued while one is carried out: one entry per run of one type, relative moves added
// up, the others replaced; shutter commands each keep their entry; ten entries at most.
TEST_F(CommandThread, QueueMergesConsecutiveCommandsOfOneType)
{
    const VnNTiCommand relXY = command(VnNTiCommand::MoveRelXY, 100, 0);
    // Ten entries of alternating types fill the queue; nothing more goes in, not even a merge.
    QList<VnNTiCommand> ten;
    for (int i = 0; i < VnNTiCommandThread::MaxCommands; ++i)
        ten.prepend(command(i % 2 ? VnNTiCommand::MoveToXY : VnNTiCommand::MoveToZ, i));
    QList<VnNTiCommand> tenThenMore(ten.crbegin(), ten.crend());
    tenThenMore << command(VnNTiCommand::MoveRelXY, 1) << command(VnNTiCommand::MoveToXY, 10);
    QList<bool> tenAccepted(VnNTiCommandThread::MaxCommands, true);
    tenAccepted << false << false;
    struct Case
    {
        const char* name;
        QList<VnNTiCommand> queued;
        QList<bool> accepted;
        QList<VnNTiCommand> queue; // newest first
    } cases[] = {
        {"relative XY moves add up",
         {relXY, relXY, command(VnNTiCommand::MoveRelXY, -50, 20)},
         {true, true, true},
         {command(VnNTiCommand::MoveRelXY, 150, 20)}},
        {"relative Z moves add up",
         {command(VnNTiCommand::MoveRelZ, 5), command(VnNTiCommand::MoveRelZ, -7.5)},
         {true, true},
         {command(VnNTiCommand::MoveRelZ, -2.5)}},
        {"absolute and speed moves keep the newer values",
         {command(VnNTiCommand::MoveToXY, 1, 2), command(VnNTiCommand::MoveToXY, 3, 4),
          command(VnNTiCommand::SpeedZ, 2), command(VnNTiCommand::SpeedZ, 0)},
         {true, true, true, true},
         {command(VnNTiCommand::SpeedZ, 0), command(VnNTiCommand::MoveToXY, 3, 4)}},
        {"only the newest entry takes a merge",
         {relXY, command(VnNTiCommand::MoveToZ, 9), relXY},
         {true, true, true},
         {relXY, command(VnNTiCommand::MoveToZ, 9), relXY}},
        {"shutter commands never merge",
         {command(VnNTiCommand::Shutter, 0, 0), command(VnNTiCommand::Shutter, 1, 0),
          command(VnNTiCommand::Shutter, 0, 1)},
         {true, true, true},
         {command(VnNTiCommand::Shutter, 0, 1), command(VnNTiCommand::Shutter, 1, 0),
          command(VnNTiCommand::Shutter, 0, 0)}},
        {"an eleventh entry", tenThenMore, tenAccepted, ten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure();
        auto thread = startThread();
        WaitGate gate;
        gate.close();
        ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToZ, 1000)));
        ASSERT_TRUE(gate.waitHeld());
        QList<bool> accepted;
        for (const VnNTiCommand& queued : c.queued)
            accepted.append(thread->addCommand(queued));
        EXPECT_EQ(accepted, c.accepted);
        EXPECT_EQ(thread->queuedCommands(), c.queue);
        EXPECT_EQ(thread->peekCommand(), c.queue.last());
        thread->requestStop();
        gate.release();
        thread->stop();
    }
}

TEST_F(CommandThread, RelativeMovesQueuedDuringACommandRunAsOne)
{
    configure();
    auto thread = startThread();
    WaitGate gate;
    gate.close();
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToZ, 400)));
    ASSERT_TRUE(gate.waitHeld());
    for (const auto& [dx, dy] : {std::pair{100, 0}, {100, 0}, {-50, 20}})
        ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveRelXY, dx, dy)));
    gate.release();
    ASSERT_TRUE(theEvents.waitFor(XYDone));
    ASSERT_TRUE(theEvents.waitFor(ZDone));
    EXPECT_EQ(theEvents.only(XYDone), QList<Posted>({{XYDone, 150, 20}}));
    EXPECT_EQ(theEvents.only(ZDone), QList<Posted>({{ZDone, 400, 0}}));
}

// A new command ends a running move after its current step. A move of the same type then goes on
// from where the stage is and only it reports arrival; any other command lets the move report
// where it ended first.
TEST_F(CommandThread, NewCommandCutsARunningMoveShort)
{
    struct Case
    {
        const char* name;
        VnNTiCommand next;
        int firstFinished; // finished events of the first move
    } cases[] = {
        {"same type", command(VnNTiCommand::MoveToXY, 0, 2000), 0},
        {"another type", command(VnNTiCommand::MoveToZ, 400), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configure();
        theEvents.events.clear();
        auto thread = startThread();
        WaitGate gate;
        gate.close();
        ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToXY, 45000, 0)));
        ASSERT_TRUE(gate.waitHeld());
        ASSERT_TRUE(thread->addCommand(c.next));
        gate.release();
        const bool xy = c.next.type == VnNTiCommand::MoveToXY;
        ASSERT_TRUE(theEvents.waitFor(xy ? XYDone : ZDone));
        // The first move made one step of at most 9000 counts towards 45000.
        const QList<Posted> positions = theEvents.only(XYPos);
        ASSERT_FALSE(positions.isEmpty());
        EXPECT_GT(positions.first().a, 0.0);
        EXPECT_LE(positions.first().a, 9000.0);
        if (xy) {
            EXPECT_EQ(theEvents.only(XYDone), QList<Posted>({{XYDone, 0, 2000}}));
        } else {
            const QList<Posted> finished = theEvents.only(XYDone);
            ASSERT_EQ(finished.size(), c.firstFinished);
            EXPECT_EQ(finished.first(), (Posted{XYDone, positions.first().a, 0}));
            EXPECT_LT(theEvents.events.indexOf(finished.first()), theEvents.events.indexOf(Posted{ZDone, 400, 0}));
        }
    }
}

// Speed moves step 1000 counts per unit of speed until a travel limit, any new command, or at
// once when no speed reaches 1.
TEST_F(CommandThread, SpeedMovesRunToTheTravelLimit)
{
    configure(SmallTravel);
    VnStandSimulation::instance().setJournal(true);
    struct Case
    {
        const char* name;
        VnNTiCommand command;
        QList<Posted> events;
    } cases[] = {
        {"below 1.0 is no motion", command(VnNTiCommand::SpeedXY, 0.4, 0.0), {{XYDone, 0, 0}}},
        {"X at 3.0 to the upper limit",
         command(VnNTiCommand::SpeedXY, 3.0, 0.0),
         {{XYPos, 3000, 0}, {XYPos, 6000, 0}, {XYPos, 9000, 0}, {XYPos, 10000, 0}, {XYDone, 10000, 0}}},
        {"Z at -1.5 to the lower limit",
         command(VnNTiCommand::SpeedZ, -1.5),
         {{ZPos, -1500, 0}, {ZPos, -3000, 0}, {ZPos, -4000, 0}, {ZDone, -4000, 0}}},
    };
    auto thread = startThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theEvents.events.clear();
        ASSERT_TRUE(thread->addCommand(c.command));
        ASSERT_TRUE(theEvents.waitFor(c.events.last().type));
        EXPECT_EQ(theEvents.events, c.events);
    }
    // Only the moving axes had their speed set.
    EXPECT_EQ(VnStandSimulation::instance().takeJournal().filter(QStringLiteral("speed")),
              QStringList({"0:X.speed=1", "0:Z.speed=1"}));
}

TEST_F(CommandThread, SpeedZeroStopsASpeedMove)
{
    configure(SmallTravel);
    auto thread = startThread();
    WaitGate gate;
    gate.close();
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::SpeedXY, 1.0, 0.0)));
    ASSERT_TRUE(gate.waitHeld());
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::SpeedXY, 0.0, 0.0)));
    gate.release();
    ASSERT_TRUE(theEvents.waitFor(XYDone));
    EXPECT_EQ(theEvents.events, QList<Posted>({{XYPos, 1000, 0}, {XYDone, 1000, 0}}));
}

// A shutter command waits 200 ms, then reads the shutter's state until it shows the command or a
// second has passed, and reports the state it read last.
TEST_F(CommandThread, ShutterReportsTheStateItReached)
{
    configure(R"("shutterCount": 3, "properties": {"shutterDelay": 50})");
    struct Case
    {
        const char* name;
        VnNTiCommand command;
        bool silent;
        Posted finished;
        qint64 minUs, maxUs; // world time from the command to the report
    } cases[] = {
        {"close", command(VnNTiCommand::Shutter, 0, 1.0), false, {ShutterDone, 0, 0}, 200000, 200000},
        {"open", command(VnNTiCommand::Shutter, 2, 0.0), false, {ShutterDone, 2, 1}, 200000, 200000},
        {"close a shutter that never reports",
         command(VnNTiCommand::Shutter, 1, 1.0),
         true,
         {ShutterDone, 1, 1},
         1200000,
         1240000},
        {"an id the stand lacks", command(VnNTiCommand::Shutter, 5, 1.0), false, {ShutterDone, 5, 0}, 200000, 200000},
    };
    auto thread = startThread();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        theEvents.events.clear();
        if (c.silent)
            VnDeviceWorld::instance().injectFault(QStringLiteral("stand.shutterSilent"), -1);
        const qint64 start = VnDeviceWorld::instance().clock().nowUs();
        ASSERT_TRUE(thread->addCommand(c.command));
        ASSERT_TRUE(theEvents.waitFor(ShutterDone));
        const qint64 took = VnDeviceWorld::instance().clock().nowUs() - start;
        VnDeviceWorld::instance().clearFaults();
        EXPECT_EQ(theEvents.events, QList<Posted>({c.finished}));
        EXPECT_GE(took, c.minUs);
        EXPECT_LE(took, c.maxUs);
        if (!c.silent && c.finished.a <= 2) {
            EXPECT_EQ(worldStand().isShutterOpen(int(c.finished.a) + 1), c.finished.b != 0);
        }
    }
}

// The stand's failures: a call failing inside a command ends that command where the stand was
// last seen, is recorded, and the next command runs; a drive that sticks keeps its move going
// until another command comes; without a stand object of its own the thread takes nothing.
TEST_F(CommandThread, StandFailuresEndTheCommandNotTheThread)
{
    configure(R"("properties": {"mounted": {"z": false}})");
    LogLines log;
    auto thread = startThread();

    SCOPED_TRACE("a failing call");
    VnDeviceWorld::instance().injectFault(QStringLiteral("stand.target"));
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToXY, 5000, 0)));
    ASSERT_TRUE(theEvents.waitFor(XYDone));
    EXPECT_EQ(theEvents.events, QList<Posted>({{XYDone, 0, 0}}));
    EXPECT_EQ(thread->getLastError().getOperation(), QStringLiteral("VnNTiCommandThread::moveXY()"));
    EXPECT_TRUE(thread->getLastError().getMessage().contains(QStringLiteral("target")));
    EXPECT_EQ(log.count(QStringLiteral("VnNTiCommandThread::moveXY()")), 1) << log.lines().join('\n').toStdString();
    theEvents.events.clear();
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToXY, 5000, 0)));
    ASSERT_TRUE(theEvents.waitFor(XYDone));
    EXPECT_EQ(theEvents.only(XYDone), QList<Posted>({{XYDone, 5000, 0}}));

    SCOPED_TRACE("a drive that is not mounted");
    theEvents.events.clear();
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveRelZ, 100)));
    ASSERT_TRUE(theEvents.waitFor(ZDone));
    EXPECT_EQ(theEvents.events, QList<Posted>({{ZDone, 0, 0}}));
    EXPECT_TRUE(thread->getLastError().getMessage().contains(QStringLiteral("Z drive")));

    SCOPED_TRACE("a drive that sticks");
    theEvents.events.clear();
    VnDeviceWorld::instance().injectFault(QStringLiteral("stand.ySticks"), -1);
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToXY, 5000, 3000)));
    ASSERT_TRUE(theEvents.waitFor(XYPos, 5));
    EXPECT_EQ(theEvents.count(XYDone), 0);
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::Shutter, 0, 0.0)));
    ASSERT_TRUE(theEvents.waitFor(ShutterDone));
    EXPECT_EQ(theEvents.only(XYDone), QList<Posted>({{XYDone, 5000, 0}}));
    VnDeviceWorld::instance().clearFaults();
    thread->stop();

    SCOPED_TRACE("no stand object of its own");
    VnDeviceWorld::instance().injectFault(QStringLiteral("stand.create"));
    auto lonely = startThread(0, false);
    ASSERT_TRUE(lonely->wait(QDeadlineTimer(10000)));
    EXPECT_FALSE(lonely->isAccepting());
    EXPECT_FALSE(lonely->addCommand(command(VnNTiCommand::MoveToXY, 1, 1)));
    EXPECT_TRUE(lonely->getLastError().getMessage().startsWith(QStringLiteral("Cannot open the stand")));
    lonely.reset();
}

// The thread drives the microscope the holder configured, not the first one of the list.
TEST_F(CommandThread, DrivesTheConfiguredMicroscope)
{
    struct Case
    {
        int microscopes;
        quint32 deviceId;
        int driven;
        bool selectionFails;
    } cases[] = {{3, 2, 2, false}, {3, 0, 0, false}, {1, 4, 0, true}, {0, 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.microscopes << " microscopes, id " << c.deviceId);
        configure(QByteArray(R"("properties": {"microscopes": )") + QByteArray::number(c.microscopes) + "}");
        VnStandSimulation::instance().setJournal(true);
        theEvents.events.clear();
        auto thread = startThread(c.deviceId);
        ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToXY, 3000, 0)));
        ASSERT_TRUE(theEvents.waitFor(XYDone));
        const QStringList journal = VnStandSimulation::instance().takeJournal();
        ASSERT_FALSE(journal.isEmpty());
        EXPECT_EQ(journal.filter(QStringLiteral("%1:").arg(c.driven)).size(), journal.size());
        auto microscopes = VnStandSimulation::instance().microscopes();
        for (int i = 0; i < std::max(1, c.microscopes); ++i)
            EXPECT_EQ(microscopes->stand(i).getXY(), i == c.driven ? QPointF(300, 0) : QPointF(0, 0)) << i;
        EXPECT_EQ(thread->getLastError().isError(), c.selectionFails);
    }
}

// A stop lets the command under way end and report as usual; what is queued is dropped, and the
// thread takes nothing more.
TEST_F(CommandThread, StopDropsQueuedCommands)
{
    configure();
    auto thread = startThread();
    WaitGate gate;
    gate.close();
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToXY, 45000, 0)));
    ASSERT_TRUE(gate.waitHeld());
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToZ, 400)));
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::Shutter, 0, 1)));
    thread->requestStop();
    gate.release();
    thread->stop();
    EXPECT_TRUE(thread->isFinished());
    EXPECT_FALSE(thread->isAccepting());
    EXPECT_FALSE(thread->addCommand(command(VnNTiCommand::MoveToZ, 400)));
    EXPECT_TRUE(thread->queuedCommands().isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(theEvents.count(XYDone), 1);
    EXPECT_EQ(theEvents.count(ZPos) + theEvents.count(ZDone) + theEvents.count(ShutterDone), 0);
    EXPECT_DOUBLE_EQ(zCounts(), 0.0);
}

// A receiver cleared (a device let go or destroyed) gets nothing more, even from the move under
// way; the thread goes on for the others.
TEST_F(CommandThread, ClearedReceiverGetsNothing)
{
    configure();
    auto gone = std::make_unique<EventRecorder>();
    auto thread = startThread();
    thread->setXYReceiver(gone.get());
    WaitGate gate;
    gate.close();
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToXY, 45000, 0)));
    ASSERT_TRUE(gate.waitHeld());
    thread->clearReceiver(gone.get());
    gone.reset();
    ASSERT_TRUE(thread->addCommand(command(VnNTiCommand::MoveToZ, 400)));
    gate.release();
    ASSERT_TRUE(theEvents.waitFor(ZDone));
    EXPECT_EQ(theEvents.count(XYPos) + theEvents.count(XYDone), 0);
}
} // namespace
