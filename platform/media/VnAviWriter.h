#pragma once

#include "VnAppError.h"
#include "VnVideoCompressor.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class VnPushSource;

// Writes the frames of a VnPushSource into an AVI file on a thread of its own: uncompressed
// (bottom-up 24- or 32-bit bitmaps, the AVI's own raw form, stored as pushed) or through the
// chosen video compressor. Each frame becomes the next sample of the stream at the source's frame
// rate, whatever the moment it was pushed.
//
// Life of a recording, all on the controlling thread:
//   build()  checks that the file can be written and the compressor opened; the source's format
//            may still be 0 x 0 (a recording armed before any frame was seen is checked this way);
//   run()    starts taking frames; refused while the format is 0 x 0;
//   stop()   ends the stream, writes every frame pushed before, completes the file and returns
//            only then (no waiting for the writer is needed afterwards).
// A writer is used for one file; destroying a running writer stops it first.
//
// The frames go into a file of their own beside the target ("<name>.tavrel-" and six
// letters, as every checked write names its own), which takes the target's place only once it is complete and on the disk.
// Until then the clip that was there stays as it was: a recording that fails (a full disk, a
// recording without a frame) leaves it untouched and its own file is removed. A file of that
// pattern left by a recording that never ended is removed by the next recording to the target.
class VnAviWriter
{
public:
    VnAviWriter();
    VnAviWriter(const VnAviWriter&) = delete;
    VnAviWriter& operator=(const VnAviWriter&) = delete;
    ~VnAviWriter();

    bool build(const QString& aFile, VnPushSource* aSource, const VnVideoCompressor& aCompressor, VnAppError& anError);
    bool run(VnAppError& anError);
    // False (with the record) when the recording failed on the way, when no frame was written, or
    // when the complete file could not take the target's place; the target is then as before.
    bool stop(VnAppError& anError);
    bool isRunning() const { return theThread.joinable(); }
    // True once the recording cannot succeed any more (writing failed, or every frame so far was
    // refused for its size); stop() then gives the reason. Safe from any thread while it runs.
    bool hasFailed() const;

    // Why aCompressor does not open for frames of aWidth x aHeight at aFramesPerSecond as a
    // recording would open it; empty when it opens. Nothing is logged: the answer is the caller's.
    static QString encoderRefusal(const VnVideoCompressor& aCompressor, int aWidth, int aHeight,
                                  double aFramesPerSecond, int aBitsPerPixel);
    // The recording chain in words (source format, compressor, file), for the debug file that
    // shows how a recording was set up.
    QString describe() const;
    // Writes describe() into aPath; false when the file cannot be written.
    bool writeDescription(const QString& aPath) const;

    // Frames written so far (safe from any thread).
    qint64 framesWritten() const { return theFramesWritten.load(); }

private:
    struct Output;
    void writeLoop();
    static bool fail(VnAppError& anError, const QString& anOperation, const QString& aMessage, int aStatus = -1);

    QString theFile;
    VnPushSource* theSource = nullptr;
    VnVideoCompressor theCompressor;
    std::unique_ptr<Output> theOutput;
    QString thePartialFile; // where the running recording writes
    std::thread theThread;
    std::atomic<qint64> theFramesWritten{0};
    std::atomic<bool> theWriteFailed{false};
    VnAppError theWriteError; // set by the thread, read after joining it
};
