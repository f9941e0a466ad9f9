#include "PlayerTestSupport.h"

#include "VnImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace PlayerTest {

namespace {
QTemporaryDir& clipDir()
{
    static QTemporaryDir dir;
    return dir;
}

const QHash<QString, ClipFixtures::Clip>& kinds()
{
    static const QHash<QString, ClipFixtures::Clip> all = {
        {"intra.avi", {"mpeg4"}},
        {"intra.mpg", {"mpeg1video"}},
        {"intra.mov", {"mjpeg", 64, 48, 20, 30000, 1001}},
        {"intra.mkv", {"ffv1"}},
        {"gop.avi", {"mpeg4", 64, 48, 20, 25, 1, 12}},
        {"gop.mpg", {"mpeg1video", 64, 48, 20, 25, 1, 12}},
        {"gop.mov", {"mpeg4", 64, 48, 20, 30000, 1001, 12}},
        {"gop.mkv", {"mpeg4", 64, 48, 20, 25, 1, 12, 2}},
    };
    return all;
}
} // namespace

QString clip(const QString& aKind)
{
    const QString path = QDir(clipDir().path()).filePath(aKind);
    if (!QFile::exists(path)) {
        const QString failure = ClipFixtures::write(path, clipSpec(aKind));
        EXPECT_TRUE(failure.isEmpty()) << aKind.toStdString() << ": " << failure.toStdString();
    }
    return path;
}

const ClipFixtures::Clip& clipSpec(const QString& aKind)
{
    return *kinds().find(aKind);
}

QString soundOnlyFile()
{
    const QString path = QDir(clipDir().path()).filePath("sound.mkv");
    if (!QFile::exists(path)) {
        EXPECT_TRUE(ClipFixtures::writeAudioOnly(path).isEmpty());
    }
    return path;
}

QString folder()
{
    const QString path = QDir(clipDir().path()).filePath("folder.avi");
    QDir().mkpath(path);
    return path;
}

Recorder::Recorder(VnMovie* aMovie)
{
    connect(aMovie, &VnMovie::signalMovieStopped, this, [this](Int64 aFrame, bool aPlayout, VnImage* anImage) {
        Report report{aFrame, aPlayout, -1, false};
        if (anImage) {
            report.theShown = ClipFixtures::frameOf(*anImage);
            report.theRed = ClipFixtures::isRedAt(*anImage, 2, 2);
            delete anImage;
        }
        if (theHook)
            theHook(report);
        theReports.append(report);
    });
}

QList<Report> Recorder::take()
{
    return std::exchange(theReports, {});
}

QList<qint64> Recorder::restFrames() const
{
    QList<qint64> frames;
    for (const Report& report : theReports) {
        if (!report.thePlayout)
            frames.append(report.theFrame);
    }
    return frames;
}

void deliver(VnMovie* aMovie)
{
    QCoreApplication::sendPostedEvents(aMovie);
}

bool waitForRest(Recorder& aRecorder, int aTimeoutMs)
{
    return QTest::qWaitFor([&] { return !aRecorder.restFrames().isEmpty(); }, aTimeoutMs);
}

qint64 RecordingClock::nowUs()
{
    std::lock_guard lock(theMutex);
    return theNow;
}

void RecordingClock::waitUntilUs(qint64 aDeadlineUs, const std::atomic<bool>&)
{
    std::lock_guard lock(theMutex);
    theDeadlines.push_back(aDeadlineUs);
    theNow = std::max(theNow, aDeadlineUs);
}

std::vector<qint64> RecordingClock::deadlines()
{
    std::lock_guard lock(theMutex);
    return theDeadlines;
}

} // namespace PlayerTest
