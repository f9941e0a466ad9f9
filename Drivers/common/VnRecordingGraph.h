#pragma once

#include "VnLiveViewThread.h"
#include "VnPushSource.h"
#include "VnVideoCompressor.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class VnAppError;
class VnAviWriter;
class VnImage;

// The format of a recording: frame size, frames per second and how many frames may wait in the
// source (fewer for larger frames).
struct VnRecordingFormat
{
    int width = 0;
    int height = 0;
    double framesPerSecond = 25.0;
    int queueLength = 10;
};

// Where the camera drivers' recordings differ.
struct VnRecordingRules
{
    // The file in the settings folder that describes each recording set up while debug messages
    // are on ("Ds3Capture.grf").
    QString graphFileName;
    // Whether a prepared file stays prepared after live view stops (else the next recording needs
    // a new setRenderFile).
    bool armingSurvivesLiveView = false;
    // The source's format, asked at every build: frame size, rate and queue length by the
    // driver's own rules.
    std::function<VnRecordingFormat()> format;
};

// AVI recording of a camera driver's live view: the render file is prepared (setRenderFile, which
// tests that the file and the compressor can be used), a recording is started while live view
// runs (start) and ends with live view (stopWithLiveView), the file then being complete.
//
// It is also what the live-view thread reads of the driver (VnLiveViewDriver): whether the
// receiver is busy, whether a recording is prepared or runs, the recording interval and the
// source into which the thread pushes frames. The flags are the driver's own atomics, given at
// construction. GUI thread, except the VnLiveViewDriver reads.
class VnRecordingGraph : public VnLiveViewDriver
{
public:
    // aPreviewBusy and aRecording are the driver's flags (they must outlive this object);
    // anInterval gives the recording interval in milliseconds; aDebug switches the description
    // file on.
    VnRecordingGraph(VnRecordingRules aRules, const std::atomic<bool>& aPreviewBusy, std::atomic<bool>& aRecording,
                     std::function<double()> anInterval, const std::atomic<bool>& aDebug);
    ~VnRecordingGraph() override;
    VnRecordingGraph(const VnRecordingGraph&) = delete;
    VnRecordingGraph& operator=(const VnRecordingGraph&) = delete;

    // Prepares recording into aFile (a null compressor: uncompressed frames) after a test build;
    // false, unprepared, when the build fails. An empty name unprepares and gives true. Refused
    // (false, nothing changed) while a recording runs.
    bool setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor, VnAppError& anError);
    // Builds and runs the recording into the prepared file; false when none is prepared or the
    // build or run fails (the frame size is still unknown, for one).
    bool start(VnAppError& anError);
    // Ends a running recording (every frame pushed is written, the file completed) and takes the
    // graph down; unprepares unless the rules keep it. False when writing failed on the way.
    bool stopWithLiveView(VnAppError& anError);

    const QString& getRenderFile() const { return theRenderFile; }
    // Why the last recording could not start or failed, for the user; empty while nothing went
    // wrong. A running recording that can no longer succeed (its writing failed, or its frames do
    // not fit) says so at once: it is best stopped, after which the reason stands here.
    // Preparing a file (not an empty name) or starting a recording clears it.
    QString getFailure() const;

    // Pushes a copy of a live frame into a running recording: recordings take bottom-up rows, so
    // the rows are copied from the last one up. A frame the source does not take is freed.
    static void pushBottomUp(VnPushSource* aSource, const VnImage& anImage);

    // Queue length by frame width: 10 up to 1000 pixels, 6 up to 2000, 4 up to 2500, else 2.
    static int queueLengthForWidth(int aWidth);

    // VnLiveViewDriver
    bool isPreviewProcessing() const override { return thePreviewBusy.load(); }
    bool isRecordingArmed() const override { return theArmed.load(); }
    bool isRecording() const override { return theRecording.load(); }
    double getRecordingInterval() const override { return theInterval(); }
    VnPushSource* getPushSource() const override { return &theSource; }

private:
    bool build(const QString& aFile, VnAppError& anError);
    void teardown();

    VnRecordingRules theRules;
    const std::atomic<bool>& thePreviewBusy;
    std::atomic<bool>& theRecording;
    std::function<double()> theInterval;
    const std::atomic<bool>& theDebug;

    std::atomic<bool> theArmed{false};
    QString theFailure;
    QString theRenderFile;
    VnVideoCompressor theCompressor;
    mutable VnPushSource theSource; // thread-safe; the live-view thread pushes into it
    std::unique_ptr<VnAviWriter> theWriter;
};
