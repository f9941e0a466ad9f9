#pragma once
// What the tests of the composition threads share: waiting on the event loop for a thread's
// results, and stopping a thread the way its owner dialog does.
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>

namespace CompositionTest {

// Runs the event loop until aDone holds, or a generous limit passes (false: the test fails).
inline bool waitFor(const std::function<bool()>& aDone)
{
    QDeadlineTimer limit(20000);
    while (!aDone()) {
        if (limit.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::yieldCurrentThread();
    }
    return true;
}

// Calls the thread's stopMaker() until the thread has ended, then delivers what it posted last.
template <typename Maker> void stopAndJoin(Maker& aMaker, QObject& aReceiver)
{
    while (!aMaker.wait(1)) {
        aMaker.stopMaker();
        QCoreApplication::processEvents();
    }
    VnThreadHandOff::received(&aMaker);
    QCoreApplication::sendPostedEvents(&aReceiver);
}

} // namespace CompositionTest
