#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

class QObject;
class VnImage;
class VnPushSource;

// What the live-view thread reads of the camera driver that owns it, from its own thread: the
// driver keeps these values in atomics (or behind its own lock).
class VnLiveViewDriver
{
public:
    virtual ~VnLiveViewDriver() = default;
    // The receiver is still busy with the previous frame: live frames are dropped meanwhile.
    virtual bool isPreviewProcessing() const = 0;
    // A recording file was prepared (armed) / a recording runs.
    virtual bool isRecordingArmed() const = 0;
    virtual bool isRecording() const = 0;
    // Milliseconds between recorded frames (40.0 records 25 frames a second).
    virtual double getRecordingInterval() const = 0;
    // The running recording's source; only asked while isRecording().
    virtual VnPushSource* getPushSource() const = 0;
};

// Decouples a camera library's delivery threads from the GUI. The driver offers each converted
// live frame (putFrame, any thread); the thread takes them oldest first, measures the frame rate,
// pushes frames into a running recording at the recording interval, and posts the others as
// PreviewReadyEvents to the receiver that switched live view on, dropping frames while that
// receiver is busy. At most MaxQueued frames wait, so a slow GUI costs frames, never memory.
//
// Frame numbers: the upper 32 bits hold the milliseconds since the previous frame, the lower
// 32 bits the count since live view (re)started; the first frame after a start is number 0.
//
// Life: start() (QThread) runs the loop; pause()/resume() refuse and accept frames; stopLiveView()
// pauses and returns once every queued frame and the one in hand are through, so that no event
// of a stopped live view arrives later; requestStop() ends the loop, and the destructor stops and
// joins the thread. A finished thread can be started again.
class VnLiveViewThread : public QThread
{
public:
    static constexpr int MaxQueued = 10;

    // aFpsReport starts the debug line logged when 100 frames were recorded
    // ("Ds3 average FPS after 100 frames is: ").
    VnLiveViewThread(VnLiveViewDriver* aDriver, const QString& aFpsReport);
    ~VnLiveViewThread() override;

    // Offers a frame; the queue takes over the image. False, with the image left to the caller,
    // while the thread does not run, is paused or has MaxQueued frames waiting. A null image
    // wakes the thread and is otherwise ignored.
    bool putFrame(VnImage* anImage, qint64 aFrameNumber);
    // Sets paused and drops every queued frame.
    void clearQueue();

    void setReceiver(QObject* aReceiver);
    void setPaused(bool aPaused);
    bool isPaused() const { return thePaused.load(); }
    // The loop runs and is not paused: putFrame takes frames (while fewer than MaxQueued wait).
    bool isTakingFrames() const { return theRunning && !thePaused; }
    // Pauses, then waits until the queue is empty and the frame the thread holds is finished
    // (or the thread does not run). Afterwards no preview event of this live view is posted.
    void stopLiveView();
    // Ends the loop at its next frame without waiting (the driver's "stop"): unpauses, sets the
    // stop request and wakes the thread.
    void requestStop();
    // requestStop() and joins the thread.
    void stopAndWait();

    // Last measured frames per second (0 until 20 frames of a live view have arrived).
    float getFps() const { return theFps.load(); }
    // Size of the last frame seen while a recording was armed but not running: the size the
    // recording will have.
    int getFrameWidth() const { return theFrameWidth.load(); }
    int getFrameHeight() const { return theFrameHeight.load(); }
    // The rate a recording is written at: 1000 / the recording interval, lowered to the measured
    // live rate when that is smaller. While no rate was measured yet (0) the interval's rate
    // stands: a file of 0 frames per second cannot be played.
    double getRecordingFrameRate(double aRecordingInterval) const;

    // Frames waiting now.
    int queued() const;

protected:
    void run() override;

private:
    VnImage* takeFrame(qint64& aFrameNumber);
    void handleFrame(VnImage* anImage, qint64 aFrameNumber);
    void finishFrame();

    VnLiveViewDriver* theDriver;
    QString theFpsReport;

    mutable std::mutex theLock;
    std::condition_variable theQueueChanged;
    std::deque<std::pair<VnImage*, qint64>> theQueue; // newest at the front
    bool theFrameInHand = false;

    std::atomic<bool> theRunning{false};
    std::atomic<bool> thePaused{true};
    std::atomic<bool> theStopRequested{false};
    std::atomic<QObject*> theReceiver{nullptr};
    std::atomic<float> theFps{0.0f};
    std::atomic<int> theFrameWidth{0};
    std::atomic<int> theFrameHeight{0};

    // Statistics of the run loop (its thread only).
    qint64 theFrameTotal = 0;
    qint64 theMsTotal = 0;
    double theElapsedSum = 0.0;
    double theRecordedSum = 0.0;
    qint64 thePushedCount = 0;
    bool theWasRecording = false;
};
