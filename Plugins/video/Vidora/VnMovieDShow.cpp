#include "VnMovieDShow.h"

#include "FrameData.h"
#include "VnAppSettings.h"
#include "VnClipReader.h"
#include "VnThreadHandOff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

extern "C" {
#include <libavutil/error.h>
}

namespace {
// The error sources of the clip player's records: the player, and the media layer under it.
const QString SOURCE = QStringLiteral("MovieDShow");
const QString MEDIA_SOURCE = QStringLiteral("DirectShow 9");
// The cause number of a file without a video stream ("invalid media type"), which callers know.
constexpr int kNoVideoStream = int(0x80040200u);
constexpr int kMaxCauseText = 160;
// Frames posted and not yet taken: enough to keep the GUI thread busy, few enough to bound memory.
constexpr int kMaxInFlight = 2;

QEvent::Type restEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

QEvent::Type endEventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// A delivered frame: the kernel's frame event (time in milliseconds) with the run it belongs to.
class ClipFrameEvent : public FrameTransferEvent
{
public:
    ClipFrameEvent(FrameData* aData, quint64 aGeneration) : FrameTransferEvent(aData), theGeneration(aGeneration) {}
    const quint64 theGeneration;
};

// The clip has come to rest at theFrame (posted by the GUI thread to itself).
class RestEvent : public QEvent
{
public:
    RestEvent(qint64 aFrame, quint64 aGeneration)
        : QEvent(restEventType()), theFrame(aFrame), theGeneration(aGeneration)
    {
    }
    const qint64 theFrame;
    const quint64 theGeneration;
};

// A decode thread has ended by itself; theLastFrame is the last frame it decoded (-1: none).
class EndEvent : public QEvent
{
public:
    EndEvent(qint64 aLastFrame, quint64 aGeneration)
        : QEvent(endEventType()), theLastFrame(aLastFrame), theGeneration(aGeneration)
    {
    }
    ~EndEvent() override { VnThreadHandOff::received(this); }
    const qint64 theLastFrame;
    const quint64 theGeneration;
};

QString label(const char* anOperation)
{
    return QString::fromLatin1(anOperation);
}
} // namespace

struct VnMovieDShow::Run
{
    quint64 theGeneration;
    qint64 theFrom;
    int theDirection; // 1 forward, -1 backward
    double theRate;   // speed, above 0
    double theFps;
    qint64 theLastFrame;
    VnClipReader* theReader;
};

VnMovieDShow* VnMovieDShow::theInstance = nullptr;

VnMovieDShow* VnMovieDShow::getInstance()
{
    if (!theInstance) {
        theInstance = new VnMovieDShow();
        // The decode thread posts to the application's event queue: it ends before the queue goes.
        qAddPostRoutine(&VnMovieDShow::stopInstance);
    }
    return theInstance;
}

void VnMovieDShow::stopInstance()
{
    if (theInstance)
        theInstance->stopPlayback();
}

VnMovieDShow::VnMovieDShow(std::shared_ptr<VnClipClock> aClock, QObject* aParent)
    : VnMovie(aParent), theClock(aClock ? std::move(aClock) : VnClipClock::createSystem())
{
}

VnMovieDShow::~VnMovieDShow()
{
    stopPlayback();
    if (theInstance == this)
        theInstance = nullptr;
}

// --- errors ----------------------------------------------------------------------------------------

void VnMovieDShow::resetErrors()
{
    theError.reset();
    theDShowError.reset();
}

int VnMovieDShow::fail(int aCode, const QString& anOperation)
{
    theError.setError(VnAppError::CatGeneral, 100, aCode, nullptr, anOperation, SOURCE, errorText(aCode));
    return aCode;
}

int VnMovieDShow::failInMedia(const VnAppError& aCause, const QString& anOperation)
{
    int code = aCause.getSubCode();
    QString operation = aCause.getOperation();
    if (code == AVERROR_STREAM_NOT_FOUND) {
        code = kNoVideoStream;
        operation = anOperation;
    }
    // Every failure of the media layer is a negative number; a record without one still fails.
    if (code >= 0)
        code = AVERROR_UNKNOWN;
    theDShowError.setError(VnAppError::CatGeneral, 101, code, nullptr, operation, MEDIA_SOURCE,
                           aCause.getMessage().left(kMaxCauseText));
    return fail(GraphError, anOperation);
}

bool VnMovieDShow::isError(int aCode)
{
    if (aCode == GraphError)
        return theDShowError.getSubCode() < 0;
    return aCode != MovieOk;
}

VnAppError VnMovieDShow::getLastError()
{
    VnAppError result = theError;
    const int cause = theDShowError.getSubCode();
    if (cause < 0)
        result.setCause(&theDShowError);
    else if (cause > 0)
        result.setError(VnAppError::CatClip, 100, GraphStatus, &theDShowError, theError.getOperation(), SOURCE,
                        errorText(GraphStatus));
    return result;
}

// --- the clip --------------------------------------------------------------------------------------

int VnMovieDShow::setMovieFile(const QString& aFile, bool anActivate)
{
    resetErrors();
    const QFileInfo file(aFile);
    if (!file.exists() || !file.isFile())
        return fail(FileNotFound, label("setMovieFile()"));
    const QString path = QDir::toNativeSeparators(file.absoluteFilePath());
    int code = determineMedia(path);
    if (code != MovieOk)
        return code;
    // Only a clip that could be described becomes the player's clip.
    theMovieFile = path;
    theMovieName = file.fileName();
    if (theIsActive) {
        code = deactivateMovie();
        if (code != MovieOk)
            return code;
    }
    if (anActivate)
        code = activateMovie();
    return code;
}

int VnMovieDShow::determineMedia(const QString& aPath)
{
    auto detector = std::make_unique<VnClipReader>();
    VnAppError error;
    if (!detector->open(aPath, error))
        return failInMedia(error, label("determineMedia()"));
    const VnClipReader::Info& info = detector->info();
    // Frames always arrive as 24-bit pixels, whatever the clip stores.
    theMediaInfo = std::make_unique<VnMediaInfo>(info.theFrameSize, info.theFrameCount, info.theFps, 24, aPath,
                                                 VnMediaInfo::PF_RGB2);
    theDetector = std::move(detector);
    return MovieOk;
}

qint64 VnMovieDShow::lastFrame() const
{
    return theMediaInfo ? std::max<qint64>(theMediaInfo->getFrameCount() - 1, 0) : 0;
}

int VnMovieDShow::activateMovie()
{
    resetErrors();
    const QString operation = label("activateMovie()");
    if (theIsActive)
        deactivateMovie();
    if (!theMediaInfo || theMovieFile.isEmpty())
        return fail(FileNotFound, operation);
    auto reader = std::make_unique<VnClipReader>();
    VnAppError error;
    qint64 first = -1;
    if (!reader->open(theMovieFile, error) || !reader->readFrame(theRestImage, first, error))
        return failInMedia(error, operation);
    theMediaInfo->setBPP(24);
    theMediaInfo->setFrameCount(reader->info().theFrameCount);
    if (VnAppSettings::theDebugMessages) {
        // What the playback reads, in one line (in place of a saved graph).
        const VnClipReader::Info& info = reader->info();
        VnAppError::logError(QStringLiteral("Clip stream: %1, %2 %3x%4, %5 fps, %6 frames")
                                 .arg(info.theFormatName, info.theCodecName)
                                 .arg(info.theFrameSize.width())
                                 .arg(info.theFrameSize.height())
                                 .arg(info.theFps, 0, 'g', 6)
                                 .arg(info.theFrameCount));
    }
    thePlayer = std::move(reader);
    theRestValid = true;
    theIsActive = true;
    theIsPaused = true;
    theNotifyOnPause = true;
    thePosition = first;
    // The clip rests at its first frame; like every report of rest, this one is posted.
    ++theGeneration;
    QCoreApplication::postEvent(this, new RestEvent(thePosition, theGeneration));
    return MovieOk;
}

int VnMovieDShow::deactivateMovie()
{
    resetErrors();
    if (!theIsActive)
        return fail(MovieInactive, label("deactivateMovie()"));
    stopPlayback();
    ++theGeneration;
    thePlayer.reset();
    theRestImage.reset();
    theRestValid = false;
    theIsActive = false;
    return MovieOk;
}

// --- frames ----------------------------------------------------------------------------------------

int VnMovieDShow::getImageFrame(qint64 aFrame, VnImage* anImage)
{
    resetErrors();
    const QString operation = label("getImageFrame()");
    if (!theDetector)
        return fail(MovieInactive, operation);
    if (!anImage)
        return fail(WrongImageBuffer, operation);
    VnAppError error;
    qint64 got = -1;
    if (!theDetector->readFrameAt(aFrame, *anImage, got, error))
        return failInMedia(error, operation);
    return MovieOk;
}

int VnMovieDShow::getCurrentImageFrame(VnImage* anImage)
{
    resetErrors();
    const QString operation = label("getCurrentImageFrame()");
    if (!theIsActive)
        return fail(MovieInactive, operation);
    if (!anImage || !theRestValid)
        return fail(WrongImageBuffer, operation);
    // Same size: the pixels are copied into the image's buffer and its region of interest stays.
    if (!anImage->setImage(theRestImage.getWidth(), theRestImage.getHeight(), theRestImage.getChannelNum(),
                           theRestImage.getData(), 4))
        return fail(OutOfMemory, operation);
    return MovieOk;
}

int VnMovieDShow::getFrameFromTime(qint64 aMilliseconds, qint64* aFrame)
{
    resetErrors();
    if (!theIsActive)
        return fail(MovieInactive, label("getFrameFromTime()"));
    // Rounded to the nearest frame: a frame's time, truncated to whole milliseconds, finds its frame.
    if (aFrame)
        *aFrame = std::llround(double(aMilliseconds) * theMediaInfo->getFps() / 1000.0);
    return MovieOk;
}

int VnMovieDShow::getTimeFromFrame(qint64 aFrame, double* aMilliseconds)
{
    resetErrors();
    if (!theIsActive)
        return fail(MovieInactive, label("getTimeFromFrame()"));
    if (aMilliseconds)
        *aMilliseconds = double(aFrame) * 1000.0 / theMediaInfo->getFps();
    return MovieOk;
}

int VnMovieDShow::restAt(qint64 aFrame, const QString& anOperation)
{
    VnAppError error;
    qint64 got = -1;
    theRestValid = false;
    if (!thePlayer->readFrameAt(aFrame, theRestImage, got, error))
        return failInMedia(error, anOperation);
    theRestValid = true;
    // Past the last frame that can be decoded the clip rests on that frame.
    thePosition = got;
    theIsPaused = true;
    theNotifyOnPause = true;
    QCoreApplication::postEvent(this, new RestEvent(thePosition, theGeneration));
    return MovieOk;
}

// --- seeking ---------------------------------------------------------------------------------------

int VnMovieDShow::seekTo(qint64 aFrame, const QString& anOperation)
{
    resetErrors();
    if (!theIsActive)
        return fail(MovieInactive, anOperation);
    const qint64 target = std::clamp<qint64>(aFrame, 0, lastFrame());
    const bool wasPlaying = thePlaying;
    stopPlayback();
    // A clip at rest on the frame has nothing to report; one that was playing comes to rest there.
    if (!wasPlaying && target == thePosition)
        return MovieOk;
    ++theGeneration;
    return restAt(target, anOperation);
}

int VnMovieDShow::goToFrame(qint64 aFrame)
{
    return seekTo(aFrame, label("goToFrame()"));
}

int VnMovieDShow::goToStart()
{
    return seekTo(0, label("goToStart()"));
}

int VnMovieDShow::goToEnd()
{
    return seekTo(lastFrame(), label("goToEnd()"));
}

int VnMovieDShow::goToTime(qint64 aMilliseconds)
{
    qint64 frame = 0;
    if (getFrameFromTime(aMilliseconds, &frame) != MovieOk)
        return fail(MovieInactive, label("goToTime()"));
    return seekTo(frame, label("goToTime()"));
}

int VnMovieDShow::stepFwd()
{
    resetErrors();
    if (!theIsActive)
        return fail(MovieInactive, label("stepFwd()"));
    if (thePlaying || thePosition >= lastFrame())
        return MovieOk;
    ++theGeneration;
    return restAt(thePosition + 1, label("stepFwd()"));
}

int VnMovieDShow::stepBack()
{
    resetErrors();
    if (!theIsActive)
        return fail(MovieInactive, label("stepBack()"));
    if (thePlaying || thePosition <= 0)
        return MovieOk;
    ++theGeneration;
    return restAt(thePosition - 1, label("stepBack()"));
}

int VnMovieDShow::changeOutputSize(int, int)
{
    // Frames are delivered at the clip's size; the view scales them.
    resetErrors();
    return MovieOk;
}

// --- playing ---------------------------------------------------------------------------------------

int VnMovieDShow::playFwd()
{
    resetErrors();
    if (!theIsActive)
        return fail(MovieInactive, label("playFwd()"));
    if (thePlaying || thePosition >= lastFrame())
        return MovieOk;
    startPlayback(thePosition + 1, 1, 1.0);
    return MovieOk;
}

int VnMovieDShow::playBack()
{
    resetErrors();
    if (!theIsActive)
        return fail(MovieInactive, label("playBack()"));
    if (thePlaying || thePosition <= 0)
        return MovieOk;
    startPlayback(thePosition - 1, -1, 1.0);
    return MovieOk;
}

int VnMovieDShow::fastFwd(double aRate)
{
    return playAtRate(1, aRate, label("fastFwd()"));
}

int VnMovieDShow::fastBack(double aRate)
{
    return playAtRate(-1, aRate, label("fastBack()"));
}

int VnMovieDShow::playAtRate(int aDirection, double aRate, const QString& anOperation)
{
    resetErrors();
    if (!theIsActive)
        return fail(MovieInactive, anOperation);
    if (aDirection > 0 ? thePosition >= lastFrame() : thePosition <= 0)
        return MovieOk;
    if (aRate == 0.0)
        return stop();
    if (!std::isfinite(aRate))
        return MovieOk;
    // A new rate while playing goes on from the frame shown last.
    const qint64 from = (thePlaying && theLastDelivered >= 0 ? theLastDelivered : thePosition) + aDirection;
    stopPlayback();
    startPlayback(std::clamp<qint64>(from, 0, lastFrame()), aDirection, std::abs(aRate));
    return MovieOk;
}

int VnMovieDShow::stop()
{
    resetErrors();
    if (!theIsActive)
        return fail(MovieInactive, label("stop()"));
    theNotifyOnPause = true;
    if (!thePlaying)
        return MovieOk;
    stopPlayback();
    // The clip rests at the frame shown last; a stop before any frame arrived changes nothing.
    if (theLastDelivered < 0 || theLastDelivered == thePosition)
        return MovieOk;
    return restAt(theLastDelivered, label("stop()"));
}

void VnMovieDShow::startPlayback(qint64 aFrom, int aDirection, double aRate)
{
    ++theGeneration;
    theStopRequest = false;
    thePlaying = true;
    theIsPaused = false;
    theNotifyOnPause = false;
    theLastDelivered = -1;
    const Run run{theGeneration, aFrom, aDirection, aRate, theMediaInfo->getFps(), lastFrame(), thePlayer.get()};
    theThread = std::thread([this, run] { playbackLoop(run); });
}

void VnMovieDShow::stopPlayback()
{
    if (!thePlaying)
        return;
    {
        std::lock_guard lock(theSlotLock);
        theStopRequest = true;
    }
    theSlotFreed.notify_all();
    theClock->wake();
    theThread.join();
    thePlaying = false;
    theIsPaused = true;
    // What the thread posted and has not arrived yet belongs to a run that is over.
    ++theGeneration;
}

void VnMovieDShow::finishPlayback(qint64 aLastFrame)
{
    if (thePlaying) {
        theThread.join();
        thePlaying = false;
    }
    ++theGeneration;
    theIsPaused = true;
    theNotifyOnPause = true;
    // The clip rests at the last frame the thread reached, even when it was not shown in time.
    if (aLastFrame >= 0 && aLastFrame != thePosition)
        restAt(aLastFrame, label("playFwd()"));
}

void VnMovieDShow::playbackLoop(const Run& aRun)
{
    VnClipReader* reader = aRun.theReader;
    VnAppError error; // the thread's own: it writes no record of the player
    const bool forward = aRun.theDirection > 0;
    const bool paced = theClock->paces();
    const double interval = 1e6 / (aRun.theFps * aRun.theRate);
    const qint64 start = theClock->nowUs();
    qint64 last = -1;
    qint64 next = aRun.theFrom;
    if (forward && !reader->seek(next, error))
        next = -1;
    for (qint64 shown = 1; next >= 0 && !theStopRequest.load(); ++shown) {
        auto image = std::make_unique<VnImage>();
        qint64 number = -1;
        const bool read =
            forward ? reader->readFrame(*image, number, error) : reader->readFrameAt(next, *image, number, error);
        if (!read)
            break;
        last = number;
        const bool final = forward ? number >= aRun.theLastFrame : number <= 0;
        next = final ? -1 : number + aRun.theDirection;
        const qint64 due = start + qint64(double(shown) * interval);
        if (paced) {
            theClock->waitUntilUs(due, theStopRequest);
            if (theStopRequest.load())
                break;
            // Keeping time counts more than showing every frame: a frame more than one interval
            // late, or one that arrives while the previous one is still being shown, is left out.
            const bool late = theClock->nowUs() > due + qint64(interval);
            if (!final && (late || theIsBusy.load()))
                continue;
        }
        {
            std::unique_lock lock(theSlotLock);
            theSlotFreed.wait(lock, [this] { return theInFlight < kMaxInFlight || theStopRequest.load(); });
            if (theStopRequest.load())
                break;
            ++theInFlight;
        }
        const qint64 milliseconds = std::llround(double(number) * 1000.0 / aRun.theFps);
        VnThreadHandOff::post(this,
                              new ClipFrameEvent(new FrameData(image.release(), milliseconds, 0), aRun.theGeneration));
    }
    VnThreadHandOff::post(this, new EndEvent(last, aRun.theGeneration));
}

void VnMovieDShow::customEvent(QEvent* anEvent)
{
    VnThreadHandOff::received(anEvent);
    if (auto* frame = dynamic_cast<ClipFrameEvent*>(anEvent)) {
        {
            std::lock_guard lock(theSlotLock);
            --theInFlight;
        }
        theSlotFreed.notify_all();
        // Posted before a stop or seek: dropped (the event frees the image).
        if (frame->theGeneration != theGeneration || !frame->data())
            return;
        qint64 number = -1;
        if (isError(getFrameFromTime(frame->data()->theFrame, &number)))
            return;
        theLastDelivered = number;
        theIsBusy = true;
        emit signalMovieStopped(number, true, frame->takeImage());
        theIsBusy = false;
    } else if (anEvent->type() == restEventType()) {
        const auto* rest = static_cast<RestEvent*>(anEvent);
        if (rest->theGeneration == theGeneration)
            emit signalMovieStopped(rest->theFrame, false, nullptr);
    } else if (anEvent->type() == endEventType()) {
        const auto* end = static_cast<EndEvent*>(anEvent);
        if (end->theGeneration == theGeneration)
            finishPlayback(end->theLastFrame);
    }
}
