#pragma once

#include "VnAppError.h"
#include "VnDeviceWorld.h"
#include "VnStandSimulation.h"

#include <QByteArray>
#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>

// Readable failures.
inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}
inline void PrintTo(const QPointF& aPoint, std::ostream* aStream)
{
    *aStream << "(" << aPoint.x() << ", " << aPoint.y() << ")";
}

namespace StagorTest {

// The world every case starts from: a stepped clock (the stand's waits move it, so moves run at
// once and exactly), stage and focus at 0, no sensor noise; aStand adds to the world's "stand"
// (its "properties" are the stand object's). The world, the stand's seams and the log are reset
// afterwards.
class StandWorld : public ::testing::Test
{
protected:
    void TearDown() override;
    // aStand: the inside of the world's "stand" object, e.g. R"("properties": {"microscopes": 3})".
    void configure(const QByteArray& aStand = QByteArray());
    VnWorldStand& worldStand() { return VnDeviceWorld::instance().stand(); }
};

// Holds the thread that runs the stand's next wait operation until the test lets it go, so that
// commands can be queued while a command is being carried out.
class WaitGate
{
public:
    WaitGate();
    ~WaitGate();
    // From now on the next wait of any thread stops at the gate; queue the command after this.
    void close();
    // True once a thread is held at the gate (false after 10 s).
    bool waitHeld();
    void release();

private:
    // Shared with the stand's hook: a thread let go at the gate's end may still be waking up after
    // the gate is gone, and must find its state.
    struct State
    {
        std::mutex theLock;
        std::condition_variable theChanged;
        bool theClosed = false;
        bool theHeld = false;
        void arrive();
    };
    std::shared_ptr<State> theState = std::make_shared<State>();
};

// What a device or the thread posted, in the order it arrived (GUI thread).
struct Posted
{
    int type;
    double a;
    double b;
    bool operator==(const Posted&) const = default;
};
std::ostream& operator<<(std::ostream& aStream, const Posted& aPosted);

class EventRecorder : public QObject
{
public:
    QList<Posted> events;
    int count(int aType) const;
    // Delivers posted events until aCount events of aType have arrived (false after 10 s).
    bool waitFor(int aType, int aCount = 1);
    QList<Posted> only(int aType) const;

protected:
    void customEvent(QEvent* anEvent) override;
};

// Lines the error log received meanwhile, from any thread.
class LogLines
{
public:
    LogLines();
    ~LogLines();
    QStringList lines() const;
    // Lines that hold aText.
    int count(const QString& aText) const;
};

// Delivers posted events until aCondition holds (false after 10 s).
template <typename Condition> bool eventually(Condition aCondition)
{
    return QTest::qWaitFor(aCondition, 10000);
}

} // namespace StagorTest
