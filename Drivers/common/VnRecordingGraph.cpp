/*
 * Records a camera driver's live view into an AVI file. setRenderFile proves the file and
 * compressor with a build that it takes down at once, and then marks the object armed. start
 * builds the writer again, runs it and sets the driver's shared recording flag, so the live-view
 * thread begins pushing frames into theSource. stopWithLiveView sends end-of-stream, stops the
 * writer and takes the graph down. Messages from failed builds, runs or writes stay in theFailure
 * for getFailure.
 */
#include "VnRecordingGraph.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnAviWriter.h"
#include "VnImage.h"

#include <QDir>

#include <cstring>

VnRecordingGraph::VnRecordingGraph(VnRecordingRules aRules, const std::atomic<bool>& aPreviewBusy,
                                   std::atomic<bool>& aRecording, std::function<double()> anInterval,
                                   const std::atomic<bool>& aDebug)
    : theRules(std::move(aRules)), thePreviewBusy(aPreviewBusy), theRecording(aRecording),
      theInterval(std::move(anInterval)), theDebug(aDebug)
{
}

VnRecordingGraph::~VnRecordingGraph()
{
    // Ends any running recording so that its file is completed; the error object is dropped with
    // the destructor.
    VnAppError error;
    stopWithLiveView(error);
}

int VnRecordingGraph::queueLengthForWidth(int aWidth)
{
    // Example: a 1920-pixel frame passes the first test, fails it, and stops at the 2000 limit,
    // giving 6.
    if (aWidth <= 1000)
        return 10;
    if (aWidth <= 2000)
        return 6;
    if (aWidth <= 2500)
        return 4;
    return 2;
}

void VnRecordingGraph::pushBottomUp(VnPushSource* aSource, const VnImage& anImage)
{
    // The buffer holds height rows of step bytes each.
    const int step = anImage.getStep();
    const int size = step * anImage.getHeight();
    uchar* buffer = VnPushSource::allocBuffer(size);
    if (!buffer)
        return;
    const uchar* rows = anImage.getData();
    // Row y lands in row height-1-y: with height 3, row 0 goes to row 2 and row 2 to row 0.
    for (int y = 0; y < anImage.getHeight(); ++y)
        std::memcpy(buffer + qsizetype(anImage.getHeight() - 1 - y) * step, rows + qsizetype(y) * step, size_t(step));
    // Only a buffer the source accepts leaves this function's hands. A null source still costs one
    // allocation, which is freed here.
    if (!aSource || aSource->pushFrame(buffer, size) != VnPushSource::Accepted)
        VnPushSource::freeBuffer(buffer);
}

bool VnRecordingGraph::setRenderFile(const QString& aFile, const VnVideoCompressor& aCompressor, VnAppError& anError)
{
    // A running recording keeps its file: preparing another one now would take it down.
    if (theRecording)
        return false;
    theArmed = false;
    // Unpreparing is part of ending a recording: its failure stays to be told.
    if (aFile.isEmpty()) {
        teardown();
        return true;
    }
    theFailure.clear();
    theCompressor = aCompressor;
    const bool built = build(aFile, anError);
    // The test build is not kept: start builds again from theRenderFile.
    teardown();
    if (!built)
        return false;
    theRenderFile = aFile;
    theArmed = true;
    return true;
}

bool VnRecordingGraph::start(VnAppError& anError)
{
    if (!theArmed || theRecording)
        return false;
    theFailure.clear();
    // When the build fails, run is never called. Either failure leaves the recording flag false.
    if (!build(theRenderFile, anError) || !theWriter->run(anError)) {
        theFailure = anError.getMessage();
        teardown();
        return false;
    }
    theRecording = true;
    return true;
}

QString VnRecordingGraph::getFailure() const
{
    // A writer that failed while running, with no message kept, still yields a text built from the
    // file name.
    if (theRecording && theWriter && theWriter->hasFailed() && theFailure.isEmpty())
        return QStringLiteral("The recording of '%1' cannot be completed.").arg(theRenderFile);
    return theFailure;
}

bool VnRecordingGraph::stopWithLiveView(VnAppError& anError)
{
    bool written = true;
    if (theRecording && theWriter) {
        // The end of the stream: the writer writes what waits and completes the file before
        // returning, so nothing needs to wait for it afterwards.
        theSource.pushFrame(nullptr, 0);
        written = theWriter->stop(anError);
        if (!written)
            theFailure = anError.getMessage();
    }
    teardown();
    // Runs even when nothing was recording, so the destructor's call is harmless on an idle graph.
    theRecording = false;
    if (!theRules.armingSurvivesLiveView)
        theArmed = false;
    return written;
}

bool VnRecordingGraph::build(const QString& aFile, VnAppError& anError)
{
    teardown();
    // Without a format function, the default record is used: 0 x 0 at 25 frames per second, with a
    // queue of 10.
    const VnRecordingFormat format = theRules.format ? theRules.format() : VnRecordingFormat();
    // A nonzero result from setFormat means the source refuses the format.
    if (theSource.setFormat(format.width, format.height, format.framesPerSecond, 24, format.queueLength) != 0) {
        anError.setError(VnAppError::CatGeneral, 0, -1, nullptr, QStringLiteral("buildGraph()"),
                         QStringLiteral("recording"),
                         QStringLiteral("The recording format %1 x %2 at %3 frames per second is not possible.")
                             .arg(format.width)
                             .arg(format.height)
                             .arg(format.framesPerSecond));
        return false;
    }
    theWriter = std::make_unique<VnAviWriter>();
    // A failed build leaves theWriter set; both callers tear it down afterwards.
    if (!theWriter->build(aFile, &theSource, theCompressor, anError))
        return false;
    if (theDebug && !theRules.graphFileName.isEmpty())
        theWriter->writeDescription(QDir(VnAppSettings::theAppSettingsPath).filePath(theRules.graphFileName));
    return true;
}

void VnRecordingGraph::teardown()
{
    theWriter.reset();
}
