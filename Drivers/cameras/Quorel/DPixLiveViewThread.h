#pragma once

#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

class QObject;
class VnDPixDevice;
class VnImage;
class VnWorldClock;

// The DeltaPix live view: the camera library has no callbacks, so this thread fetches one frame
// after another (DpcamGetBitmap), each once the exposure has passed since the last one, measures
// the rate, hands every frame to a running recording and posts it to the receiver as a
// PreviewReadyEvent, dropping frames while the receiver is busy and, while a recording file is
// prepared, previewing only every fifth.
//
// The thread holds its mutex while it fetches and sleeps on its wait condition while paused;
// frame size and exposure are handed to it only while it sleeps. Waits for the camera's exposure
// are on the device world's clock, so a stepped clock paces it in tests. Control calls come from
// the GUI thread and wait for the thread with a time-out, never for ever.
class DPixLiveViewThread : public QThread
{
public:
    // The longest a control call waits for the thread to reach the state it asked for.
    static constexpr int StateWaitMs = 5000;

    DPixLiveViewThread(QObject* aReceiver, VnDPixDevice* aDriver);
    // Stops the thread and joins it.
    ~DPixLiveViewThread() override;

    void setReceiver(QObject* aReceiver);
    // The camera to fetch from: 0 none, -1 the test device; the model is read from a real one.
    void setCamera(int aHandle);
    // The clock the exposure waits and the rate use (the device world's by default).
    void setClock(VnWorldClock* aClock);

    // The thread runs and sleeps on its wait condition.
    bool isWaiting() const;
    // The thread runs and holds its mutex (it is fetching, or about to).
    bool isLocked() const;

    // Starts the thread, which goes to sleep at once; returns when it sleeps.
    void startThread();
    // Lets the frame in progress finish and puts the thread to sleep; at once when it does not run.
    void pauseThread();
    // Wakes a sleeping thread to fetch frames of this size with this exposure (ms); false when it
    // does not sleep.
    bool resumeThread(int aWidth, int aHeight, float anExposure);
    // Ends the run loop; returns when the thread has ended (or the wait timed out).
    void stopThread();

    // Frames per second since the last wake-up (0 until the first frame).
    float getFps() const { return theFps.load(); }
    int getCameraModel() const { return theModel.load(); }

protected:
    void run() override;

private:
    // One frame into anImage; false when the camera gave none.
    bool fetch(VnImage& anImage, int aHandle, int aFrameCount, int& aResult);
    void handleFrame(VnImage* anImage, qint64 aFrameCount);
    void setWaiting(bool aWaiting);
    // Waits until aDone holds, for at most StateWaitMs.
    template <typename Done> void waitForState(Done aDone);

    VnDPixDevice* theDriver;
    std::atomic<QObject*> theReceiver;
    std::atomic<VnWorldClock*> theClock;

    // Held by the thread except while it sleeps; values handed to it are written under it.
    mutable std::mutex theLock;
    std::condition_variable theWake;
    int theWidth = 0;
    int theHeight = 0;
    float theExposure = 10.0f;
    qint64 theResumeUs = 0;
    int theHandle = 0;

    std::atomic<int> theModel{-1};
    std::atomic<bool> thePause{true};
    std::atomic<bool> theStop{false};
    std::atomic<bool> theBreak{false}; // ends an exposure wait early (pause or stop asked)
    std::atomic<bool> theWaiting{false};
    std::atomic<bool> theInLoop{false};
    std::atomic<float> theFps{0.0f};

    // The GUI thread waits here for the thread to sleep or end.
    std::mutex theStateLock;
    std::condition_variable theStateChanged;

    std::vector<uchar> theBuffer; // the frame as the camera writes it, when the image cannot take it
};
