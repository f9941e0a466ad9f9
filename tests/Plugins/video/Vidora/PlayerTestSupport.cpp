/*
 * Supplies the player tests with media and fakes. Clips are written on first request into one
 * temporary directory shared by the process. Recorder collects the movie's stop reports, and the
 * wait helpers pump events until a condition holds. RecordingClock only logs deadlines and never
 * sleeps. ScriptedMovie logs each call as text, answers with a code set per call name, and keeps
 * an active/playing/position state that seeks and steps change. Each position change is reported
 * through a queued signal, so a test must deliver posted events before reading a Recorder.
 */
#include "PlayerTestSupport.h"

#include "VnImage.h"

#include "VnAppError.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace PlayerTest {

namespace {
QTemporaryDir& clipDir()
{
    // Static, so the directory lasts for the process and each clip file is written at most once.
    static QTemporaryDir dir;
    return dir;
}

const QHash<QString, ClipFixtures::Clip>& kinds()
{
    // Keys are the file names that clip() and clipSpec() accept; entries giving only a codec leave
    // the other Clip fields at their defaults.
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
    // An existing file is reused, so a write failure is reported once, by the test that first asks
    // for the clip.
    if (!QFile::exists(path)) {
        const QString failure = ClipFixtures::write(path, clipSpec(aKind));
        EXPECT_TRUE(failure.isEmpty()) << aKind.toStdString() << ": " << failure.toStdString();
    }
    return path;
}

const ClipFixtures::Clip& clipSpec(const QString& aKind)
{
    // aKind must be a key of the table; the result is dereferenced without a check.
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
    // A directory whose name looks like a video file.
    QDir().mkpath(path);
    return path;
}

Recorder::Recorder(VnMovie* aMovie)
{
    // The recorder takes ownership of the image and deletes it. theShown stays -1 and theRed false
    // when no image comes with the report. The hook sees each report before it is stored.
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
    // Returns the reports and leaves the recorder empty for the next step.
    return std::exchange(theReports, {});
}

QList<qint64> Recorder::restFrames() const
{
    QList<qint64> frames;
    for (const Report& report : theReports) {
        // Only rest reports count; playout reports are skipped.
        if (!report.thePlayout)
            frames.append(report.theFrame);
    }
    return frames;
}

void deliver(VnMovie* aMovie)
{
    QCoreApplication::sendPostedEvents(aMovie);
}

bool waitUntil(const std::function<bool()>& aDone, int aTimeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!aDone()) {
        if (elapsed.hasExpired(aTimeoutMs))
            return false;
        // Waits for events at most 20 ms per round, so the timeout is checked about that often.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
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
    // Does not sleep. The time jumps forward to the deadline and never goes back: with now at 100
    // and a deadline of 40, now stays 100.
    theNow = std::max(theNow, aDeadlineUs);
}

std::vector<qint64> RecordingClock::deadlines()
{
    std::lock_guard lock(theMutex);
    return theDeadlines;
}

int ScriptedMovie::record(const QString& aCall)
{
    theCalls.append(aCall);
    // The code is looked up by the text before '(': "goToFrame(5)" uses the code set for
    // "goToFrame", and 0 if none is set.
    return theCodes.value(aCall.section(QLatin1Char('('), 0, 0), 0);
}

QStringList ScriptedMovie::takeCalls()
{
    return std::exchange(theCalls, {});
}

VnAppError ScriptedMovie::getLastError()
{
    return theError;
}

void ScriptedMovie::postReport(qint64 aFrame)
{
    // With theReports off, position changes happen silently.
    if (theReports)
        QMetaObject::invokeMethod(
            this, [this, aFrame] { emit signalMovieStopped(aFrame, false, nullptr); }, Qt::QueuedConnection);
}

int ScriptedMovie::setMovieFile(const QString& aFile, bool anActivate)
{
    theError.reset();
    int code =
        record(QStringLiteral("setMovieFile(%1,%2)").arg(QFileInfo(aFile).fileName(), anActivate ? "true" : "false"));
    // A scripted success still fails with code 6 when the path is not a regular file, for example
    // folder().
    if (code == 0 && !QFileInfo(aFile).isFile())
        code = 6;
    if (code != 0) {
        theError.setError(VnAppError::CatGeneral, 100, code, nullptr, "setMovieFile()", "MovieDShow",
                          VnMovie::errorText(code));
        return code;
    }
    theMediaInfo = std::make_unique<VnMediaInfo>(QSize(8, 6), theFrames, theFps, 24, aFile, VnMediaInfo::PF_RGB2);
    theMovieFile = QFileInfo(aFile).absoluteFilePath();
    theMovieName = QFileInfo(aFile).fileName();
    return anActivate ? activateMovie() : 0;
}

int ScriptedMovie::getImageFrame(qint64 aFrame, VnImage* anImage)
{
    std::unique_ptr<VnImage> frame(frameImage(aFrame));
    *anImage = *frame;
    return record(QStringLiteral("getImageFrame(%1)").arg(aFrame));
}

int ScriptedMovie::getCurrentImageFrame(VnImage* anImage)
{
    std::unique_ptr<VnImage> frame(frameImage(thePosition));
    // Copies the current frame's pixels without logging the call.
    anImage->setImage(frame->getWidth(), frame->getHeight(), 3, frame->getData(), 4);
    return 0;
}

int ScriptedMovie::getFrameFromTime(qint64 aMilliseconds, qint64* aFrame)
{
    *aFrame = qint64(aMilliseconds * theFps / 1000.0 + 0.5);
    return 0;
}

int ScriptedMovie::getTimeFromFrame(qint64 aFrame, double* aMilliseconds)
{
    *aMilliseconds = aFrame * 1000.0 / theFps;
    return 0;
}

int ScriptedMovie::activateMovie()
{
    const int code = record(QStringLiteral("activateMovie()"));
    if (code != 0)
        return code;
    theIsActive = true;
    thePosition = 0;
    thePlaying = false;
    // Each successful activation rewinds to frame 0 and reports it as a rest frame.
    postReport(0);
    return 0;
}

int ScriptedMovie::deactivateMovie()
{
    theIsActive = false;
    thePlaying = false;
    return record(QStringLiteral("deactivateMovie()"));
}

int ScriptedMovie::playFwd()
{
    const int code = record(QStringLiteral("playFwd()"));
    if (code != 0 || !theIsActive)
        return code != 0 ? code : int(VnMovie::MovieInactive);
    thePlaying = true;
    // No frame has been delivered for this playback yet.
    theLastPlayout = -1;
    return 0;
}

int ScriptedMovie::stop()
{
    const int code = record(QStringLiteral("stop()"));
    if (code != 0 || !theIsActive)
        return code != 0 ? code : int(VnMovie::MovieInactive);
    // Stopping while idle gives no report.
    if (!thePlaying)
        return 0;
    thePlaying = false;
    // The position moves to the last delivered playout frame, and a rest report is posted only
    // when that changes it.
    if (theLastPlayout >= 0 && theLastPlayout != thePosition) {
        thePosition = theLastPlayout;
        postReport(thePosition);
    }
    return 0;
}

int ScriptedMovie::seek(const QString& aName, qint64 aFrame)
{
    const int code = record(aName);
    if (code != 0)
        return code;
    if (!theIsActive)
        return VnMovie::MovieInactive;
    // An idle movie already at the frame gives no report; a playing one stops and reports even at
    // the same frame.
    if (!thePlaying && aFrame == thePosition)
        return 0;
    thePlaying = false;
    thePosition = aFrame;
    postReport(aFrame);
    return 0;
}

int ScriptedMovie::stepFwd()
{
    // Steps are clamped to the clip, so stepping at the last frame is an idle no-op.
    return seek(QStringLiteral("stepFwd()"), std::min<qint64>(thePosition + 1, theFrames - 1));
}

int ScriptedMovie::stepBack()
{
    return seek(QStringLiteral("stepBack()"), std::max<qint64>(thePosition - 1, 0));
}

int ScriptedMovie::goToStart()
{
    return seek(QStringLiteral("goToStart()"), 0);
}

int ScriptedMovie::goToEnd()
{
    return seek(QStringLiteral("goToEnd()"), theFrames - 1);
}

int ScriptedMovie::goToFrame(qint64 aFrame)
{
    return seek(QStringLiteral("goToFrame(%1)").arg(aFrame), aFrame);
}

void ScriptedMovie::deliver(qint64 aFrame)
{
    // Remembered so that stop() can settle on this frame; the receiver gets ownership of the
    // image.
    theLastPlayout = aFrame;
    emit signalMovieStopped(aFrame, true, frameImage(aFrame));
}

VnImage* ScriptedMovie::frameImage(qint64 aFrame, const QSize& aSize)
{
    auto* image = new VnImage(aSize.width(), aSize.height(), 3, nullptr, 4);
    // The grey level encodes the frame, and the first pixel is then overwritten with a fixed
    // marker that frameShown checks.
    image->fillColor(int(aFrame * 10 % 256), int(aFrame * 10 % 256), int(aFrame * 10 % 256), true);
    uchar* first = image->getData();
    first[0] = 0;
    first[1] = 0;
    first[2] = 255;
    return image;
}

int ScriptedMovie::frameShown(const VnImage& anImage)
{
    if (anImage.isNull() || anImage.getChannelNum() != 3 || anImage.getWidth() < 2)
        return -1;
    const uchar* first = anImage.getData();
    if (first[0] != 0 || first[1] != 0 || first[2] != 255)
        return -1;
    // Reads the second pixel's first byte: frame 7 is filled with 70, and 70 / 10 gives 7 back.
    return anImage.getData()[3] / 10;
}

} // namespace PlayerTest
