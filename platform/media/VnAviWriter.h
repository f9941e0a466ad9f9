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
//   run()    creates the file and starts taking frames; refused while the format is 0 x 0;
//   stop()   ends the stream, writes every frame pushed before, completes the file and returns
//            only then (no waiting for the writer is needed afterwards).
// A writer is used for one file; destroying a running writer stops it first.
class VnAviWriter
{
public:
    VnAviWriter();
    VnAviWriter(const VnAviWriter&) = delete;
    VnAviWriter& operator=(const VnAviWriter&) = delete;
    ~VnAviWriter();

    bool build(const QString& aFile, VnPushSource* aSource, const VnVideoCompressor& aCompressor, VnAppError& anError);
    bool run(VnAppError& anError);
    // False (with the record) when writing failed on the way; the file then holds what was
    // written before the failure, properly closed where the file system allowed.
    bool stop(VnAppError& anError);
    bool isRunning() const { return theThread.joinable(); }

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
    bool fail(VnAppError& anError, const QString& anOperation, const QString& aMessage, int aStatus = -1);

    QString theFile;
    VnPushSource* theSource = nullptr;
    VnVideoCompressor theCompressor;
    std::unique_ptr<Output> theOutput;
    std::thread theThread;
    std::atomic<qint64> theFramesWritten{0};
    VnAppError theWriteError; // set by the thread, read after joining it
};
