#pragma once
// What the tests of the composition threads share: stand-in files, waiting on the event loop for a
// thread's results, and stopping a thread the way its owner dialog does.
#include "VnImage.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <functional>

namespace CompositionTest {

// A level in 3 .. 252 that follows a stand-in file's first letter, so that files tell apart.
inline int standInLevel(const QString& aPath)
{
    return (QFileInfo(aPath).fileName().at(0).unicode() * 37) % 250 + 3;
}

// The start of a stand-in load: counts it in aLoads and, for a file whose name starts "held",
// raises aHolding and waits on aHeld until the test lets it go, so a load can be held in progress
// without timing.
inline void enterLoad(const QString& aPath, std::atomic<int>& aLoads, std::atomic<bool>& aHolding, QSemaphore& aHeld)
{
    ++aLoads;
    if (QFileInfo(aPath).fileName().startsWith(QLatin1String("held"))) {
        aHolding = true;
        aHeld.acquire();
    }
}

// Loads a stand-in file: a name ending "WxH" is a W x H picture of one colour (blue, green, red
// in memory); any other name does not load (null). The caller owns the picture.
inline VnImage* standInImage(const QString& aPath, int aBlue, int aGreen, int aRed)
{
    const QRegularExpressionMatch m = QRegularExpression("(\\d+)x(\\d+)$").match(QFileInfo(aPath).fileName());
    if (!m.hasMatch())
        return nullptr;
    auto* image = new VnImage(m.captured(1).toInt(), m.captured(2).toInt(), 3, nullptr, 4);
    for (int y = 0; y < image->getHeight(); ++y) {
        uchar* pixel = image->getData() + qsizetype(y) * image->getStep();
        for (int x = 0; x < image->getWidth(); ++x, pixel += 3) {
            pixel[0] = uchar(aBlue);
            pixel[1] = uchar(aGreen);
            pixel[2] = uchar(aRed);
        }
    }
    return image;
}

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
