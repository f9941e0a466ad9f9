#pragma once

#include "VnAppError.h"
#include "VnClipClock.h"
#include "VnImage.h"
#include "VnMovie.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class VnClipReader;

// The clip player of the system, over the media layer's clip reader (FFmpeg).
//
// Two readers: the detector describes the clip and reads single frames without activation; the
// player reader serves the activated clip. At rest the player reader sits just behind the frame at
// which the clip rests (held decoded in the rest image), so a step forward decodes one frame.
//
// Threads: playing starts one decode thread, which reads frames with the player reader, waits for
// each frame's moment on the clock and posts it to the player as a FrameTransferEvent. It never
// touches the player's records or the kernel; it reads the busy flag and the stop request, both
// atomic, and holds at most two frames in flight. Every stop, seek or new play bumps a generation
// number carried by every posted event, so frames and reports posted before it are dropped on
// arrival. Reports of rest are posted too: the signal is never emitted inside an operation.
class VnMovieDShow : public VnMovie
{
    Q_OBJECT

public:
    // The player of the process: made on first use, never deleted; its decode thread is stopped
    // when the application object goes.
    static VnMovieDShow* getInstance();

    // aClock paces playback (the system clock when null).
    explicit VnMovieDShow(std::shared_ptr<VnClipClock> aClock = nullptr, QObject* aParent = nullptr);
    ~VnMovieDShow() override;

    int setMovieFile(const QString& aFile, bool anActivate) override;
    int getImageFrame(qint64 aFrame, VnImage* anImage) override;
    int getCurrentImageFrame(VnImage* anImage) override;
    int getFrameFromTime(qint64 aMilliseconds, qint64* aFrame) override;
    int getTimeFromFrame(qint64 aFrame, double* aMilliseconds) override;
    int activateMovie() override;
    int deactivateMovie() override;
    int playFwd() override;
    int playBack() override;
    int stop() override;
    int stepFwd() override;
    int stepBack() override;
    int fastFwd(double aRate) override;
    int fastBack(double aRate) override;
    int goToStart() override;
    int goToEnd() override;
    int goToFrame(qint64 aFrame) override;
    int goToTime(qint64 aMilliseconds) override;
    bool isError(int aCode) override;
    VnAppError getLastError() override;
    int changeOutputSize(int aWidth, int aHeight) override;
    bool isPlaying() const override { return thePlaying; }

protected:
    void customEvent(QEvent* anEvent) override;

    // Fills theError with aCode for the operation anOperation ("name()") and returns aCode.
    int fail(int aCode, const QString& anOperation);
    // A failure of the media layer: its record becomes theDShowError, theError gets code 1.
    int failInMedia(const VnAppError& aCause, const QString& anOperation);
    void resetErrors();

    VnAppError theError;
    VnAppError theDShowError; // the media layer's record of the last operation's failure

private:
    struct Run; // what one decode thread plays

    int determineMedia(const QString& aPath);
    // Decodes frame aFrame as the frame at rest and posts the report of rest.
    int restAt(qint64 aFrame, const QString& anOperation);
    // Seeks to a frame (clamped to the clip) unless the clip rests there already.
    int seekTo(qint64 aFrame, const QString& anOperation);
    // Plays forward (aDirection 1) or backward (-1) at aRate times the clip's rate.
    int playAtRate(int aDirection, double aRate, const QString& anOperation);
    void startPlayback(qint64 aFrom, int aDirection, double aRate);
    // Stops and joins the decode thread; frames in flight are dropped. No report.
    void stopPlayback();
    void finishPlayback(qint64 aLastFrame);
    void playbackLoop(const Run& aRun);
    qint64 lastFrame() const;
    static void stopInstance();

    static VnMovieDShow* theInstance;

    std::shared_ptr<VnClipClock> theClock;
    std::unique_ptr<VnClipReader> theDetector;
    std::unique_ptr<VnClipReader> thePlayer;
    VnImage theRestImage; // the frame at which the clip rests
    bool theRestValid = false;
    bool theIsPaused = true;
    bool theNotifyOnPause = false;

    // Playback: the GUI thread's view.
    bool thePlaying = false;
    quint64 theGeneration = 0;
    qint64 theLastDelivered = -1; // the last frame emitted since playing started
    std::thread theThread;

    // Shared with the decode thread.
    std::atomic<bool> theIsBusy{false};      // the GUI thread is emitting a delivered frame
    std::atomic<bool> theStopRequest{false}; // the decode thread is to end
    std::mutex theSlotLock;
    std::condition_variable theSlotFreed;
    int theInFlight = 0; // frames posted and not yet arrived (guarded by theSlotLock)
};
