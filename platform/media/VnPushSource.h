#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>

// The source end of a recording: a producer (a camera's live-view thread, an export loop) pushes
// finished frames into it and a VnAviWriter takes them out on its own thread, so the producer
// never waits for the encoder.
//
// A frame is an uncompressed bottom-up image of the set format (rows from the last to the first,
// each padded to a multiple of 4 bytes; bytes blue, green, red, and a fourth byte at 32 bits per
// pixel), in a buffer from allocBuffer(). The source holds at most the set number of frames:
// when the writer falls behind, pushFrame refuses at once instead of blocking the producer.
//
// Thread-safe: the producer, the writer's thread and the controlling (GUI) thread may call it at
// the same time.
class VnPushSource
{
public:
    // pushFrame's answers; only Accepted hands the buffer over.
    enum PushResult
    {
        Accepted = 0,
        NotRunning = 1, // no writer is taking frames (not yet running, or stopped)
        WrongSize = 2,  // the buffer is not one frame of the set format
        QueueFull = 3,  // the writer is behind; the frame is not taken
        Ended = 4       // the end of the stream was pushed or the writer failed
    };

    VnPushSource() = default;
    VnPushSource(const VnPushSource&) = delete;
    VnPushSource& operator=(const VnPushSource&) = delete;
    ~VnPushSource();

    // The buffer pair of pushed frames: a buffer the source accepts is freed by it with
    // freeBuffer; a refused one stays with the caller, who frees it the same way.
    static uchar* allocBuffer(qsizetype aSize);
    static void freeBuffer(uchar* aBuffer);

    // The slowest rate a clip can carry: the AVI writer's time base is a fraction of at most
    // 100000 over 1, so one frame in 100000 seconds (about 28 hours).
    static constexpr double kMinFramesPerSecond = 1.0 / 100000;

    // Fixes the format before the writer is built: the frame size (0 x 0 while unknown: a writer
    // can be built but not run), frames per second (kMinFramesPerSecond to 1000; fractional rates
    // allowed, time stamps follow it, not the moment of each push), 24 or 32 bits per pixel, and how many frames may
    // wait (at least 1; callers hold fewer frames of larger sizes). 0 on success, -1 for values out of range (nothing
    // changes then). Refused (-1) while a writer is running.
    int setFormat(int aWidth, int aHeight, double aFramesPerSecond, int aBitsPerPixel, int aQueueLength);

    // Hands over one frame of exactly frameSize() bytes (PushResult). (nullptr, 0) ends the
    // stream: the writer writes what is queued and completes the file.
    int pushFrame(uchar* aBuffer, int aSize);

    // Producers that must not lose a frame (exports, faster than real time) wait for room first:
    // true once a frame fits, false after aTimeoutMs or when the stream has ended.
    bool waitForRoom(int aTimeoutMs);

    int getWidth() const;
    int getHeight() const;
    double getFramesPerSecond() const;
    int getBitsPerPixel() const;
    int getQueueLength() const;
    // Bytes per frame of the set format: padded row size x height.
    int frameSize() const;
    static int rowSize(int aWidth, int aBitsPerPixel) { return (aWidth * (aBitsPerPixel / 8) + 3) & ~3; }

    // --- The writer's side ---------------------------------------------------------------------
    // Opens the source for frames (drops any left from before).
    void start();
    // The oldest frame, waiting while none is queued; nullptr once the stream has ended and
    // every frame was taken. The caller frees what it takes with freeBuffer.
    uchar* takeFrame();
    // Refuses further frames (a failed writer): takeFrame still hands out what is queued.
    void fail();
    // Closes the source: frames still queued are freed.
    void close();
    // Frames waiting now.
    int queued() const;
    // Frames refused since start() because their size was not that of the set format: a producer
    // whose frames do not fit records nothing, which its writer reports.
    int refusedForSize() const;

private:
    void clear();

    mutable std::mutex theLock;
    std::condition_variable theChanged;
    std::deque<uchar*> theFrames;
    int theWidth = 0;
    int theHeight = 0;
    double theFramesPerSecond = 25.0;
    int theBitsPerPixel = 24;
    int theQueueLength = 10;
    bool theRunning = false;
    bool theEnded = false;
    int theRefusedForSize = 0;
};
