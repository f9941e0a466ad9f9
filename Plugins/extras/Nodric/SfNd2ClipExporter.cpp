/*
 * Converts the pictures of an open ND2 file into an uncompressed AVI clip. prepareExport() must
 * come first: it reads the first and last pictures to derive the frame rate and keeps the file,
 * size, attributes and metadata. Without it, doExport() finds no file and returns false.
 * doExport() builds a push source feeding an AVI writer, then reads, converts and pushes each
 * picture in turn. copyFrame() reorders channels and rows as the writer needs them. A modal
 * progress dialog counts the frames, and its Cancel sets a flag checked before each picture. The
 * source and writer are torn down at the end of every export and again in the destructor.
 */
#include "SfNd2ClipExporter.h"

#include "SfNd2PictureConverter.h"
#include "VnAppError.h"
#include "VnAviWriter.h"
#include "VnImage.h"
#include "VnPushSource.h"
#include "VnVideoCompressor.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QThread>

#include <cmath>
#include <cstring>

namespace {

// The place name recorded with every error this exporter notes.
const QString nd2ExporterPlace = QStringLiteral("Nd2ClipExporter");

// Failures inside the export stay with the exporter (the caller learns of them by a false result);
// the record still reaches the error log like every other.
void nd2ExporterNote(const QString& anOperation, const QString& aMessage)
{
    VnAppError error;
    error.setError(VnAppError::CatGeneral, 0, -1, nullptr, anOperation, nd2ExporterPlace, aMessage);
}

} // namespace

SfNd2ClipExporter::SfNd2ClipExporter(QObject* aParent, const char* aName)
    : QObject(aParent), thePause([](int aMilliseconds) { QThread::msleep(ulong(aMilliseconds)); })
{
    if (aName)
        setObjectName(QString::fromLatin1(aName));
}

SfNd2ClipExporter::~SfNd2ClipExporter()
{
    // Cleans up after an export left unfinished: the dialog is deleted and a still-running writer
    // is stopped before release.
    delete theProgress;
    destroyGraph();
}

void SfNd2ClipExporter::setPause(Pause aPause)
{
    thePause = std::move(aPause);
}

bool SfNd2ClipExporter::prepareExport(LimFile* aFile, const LimAttributes& anAttributes,
                                      const LimMetadataDesc& aMetadata, const QString& aPath)
{
    // The picture buffer is sized from the attributes and is needed only for the two reads below,
    // so it is destroyed before any early return.
    if (!aFile || anAttributes.theSequenceCount == 0)
        return false;
    LimPicture picture;
    if (SfNd2PictureConverter::initPicture(&picture, anAttributes) != LIM_OK)
        return false;
    theStartFrame = 0;
    theEndFrame = qint64(anAttributes.theSequenceCount) - 1;
    LimLocalMetadata first;
    LimLocalMetadata last;
    const bool read = Lim_FileGetImageData(aFile, uint32_t(theStartFrame), &picture, &first) == LIM_OK &&
                      Lim_FileGetImageData(aFile, uint32_t(theEndFrame), &picture, &last) == LIM_OK;
    Lim_DestroyPicture(&picture);
    if (!read)
        return false;
    // Picture intervals per second; times that do not increase (equal, reversed, not numbers)
    // say nothing of the rate, and the clip plays at the common 25.
    const double span = last.theTimeMSec - first.theTimeMSec;
    // There are count minus 1 intervals between first and last. For 11 pictures taken at 0 and
    // 2000 ms, that is 10 × 1000 / 2000 = 5 fps.
    const double fps = span > 0.0 ? double(theEndFrame - theStartFrame) * 1000.0 / span : 0.0;
    // The isfinite test also catches NaN times, which fail every comparison.
    theFps = std::isfinite(fps) && fps > 0.0 ? fps : 25.0;

    theFile = aFile;
    theFilePath = aPath;
    theWidth = int(anAttributes.theWidth);
    theHeight = int(anAttributes.theHeight);
    theAttributes = anAttributes;
    theMetadata = aMetadata;
    return true;
}

bool SfNd2ClipExporter::createGraph()
{
    // Any source or writer left from an earlier export is stopped and dropped first.
    destroyGraph();
    theSource = std::make_unique<VnPushSource>();
    theWriter = std::make_unique<VnAviWriter>();
    return true;
}

bool SfNd2ClipExporter::buildGraph()
{
    if (!theSource || !theWriter)
        return false;
    VnAppError error;
    // No compressor: the clip is stored uncompressed.
    if (!theWriter->build(theFilePath, theSource.get(), VnVideoCompressor(), error))
        return false;
    // A nonzero result means the source refused the format; the writer is left built, and
    // destroyGraph() tears it down.
    if (theSource->setFormat(theWidth, theHeight, theFps, 24, 10) != 0) {
        nd2ExporterNote(QStringLiteral("buildGraph()"),
                        QStringLiteral("The clip format %1 x %2 at %3 fps cannot be written.")
                            .arg(theWidth)
                            .arg(theHeight)
                            .arg(theFps));
        return false;
    }
    return true;
}

void SfNd2ClipExporter::destroyGraph()
{
    // Stop is attempted only for a writer that is running; otherwise it is just released.
    if (theWriter && theWriter->isRunning()) {
        VnAppError error;
        theWriter->stop(error);
    }
    theWriter.reset();
    theSource.reset();
}

void SfNd2ClipExporter::slotCancelExport()
{
    theCancelled = true;
}

void SfNd2ClipExporter::copyFrame(const VnImage& aFrame, uchar* aBuffer, int aRowSize)
{
    const int width = aFrame.getWidth();
    const int height = aFrame.getHeight();
    // Each pixel's first and third bytes are swapped, and row y lands at row height-1-y: with
    // height 3, picture row 0 becomes buffer row 2. The bytes past width × 3 are zeroed, so
    // aRowSize must be at least that.
    const int packed = width * 3;
    for (int y = 0; y < height; ++y) {
        const uchar* in = aFrame.getData() + qsizetype(y) * aFrame.getStep();
        uchar* out = aBuffer + qsizetype(height - 1 - y) * aRowSize;
        for (int x = 0; x < packed; x += 3) {
            out[x] = in[x + 2];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x];
        }
        std::memset(out + packed, 0, size_t(aRowSize - packed));
    }
}

bool SfNd2ClipExporter::pushPicture(const VnImage& aFrame)
{
    if (aFrame.getWidth() != theWidth || aFrame.getHeight() != theHeight || aFrame.getChannelNum() != 3) {
        nd2ExporterNote(QStringLiteral("doExport()"), QStringLiteral("getBufferCopy() returned false"));
        return false;
    }
    const int size = theSource->frameSize();
    // The buffer is freed here only when the source does not accept it.
    uchar* buffer = VnPushSource::allocBuffer(size);
    if (!buffer)
        return false;
    copyFrame(aFrame, buffer, VnPushSource::rowSize(theWidth, 24));
    // The writer holds a few frames; an export must lose none, so it waits for room rather than
    // dropping a frame the writer is still behind on.
    if (!theSource->waitForRoom(kRoomWaitMs) || theSource->pushFrame(buffer, size) != VnPushSource::Accepted) {
        VnPushSource::freeBuffer(buffer);
        nd2ExporterNote(QStringLiteral("doExport()"), QStringLiteral("The clip writer took no more frames."));
        return false;
    }
    return true;
}

bool SfNd2ClipExporter::doExport()
{
    // A failure in any setup step still destroys whatever part of the graph was made.
    if (!theFile || !createGraph() || !buildGraph()) {
        destroyGraph();
        return false;
    }
    const qint64 count = theEndFrame - theStartFrame + 1;
    const QString total = QString::number(count);
    theProgress = new QProgressDialog(tr("Frame ") + QStringLiteral("1") + tr(" of ") + total, tr("Cancel"), 0,
                                      int(count), nullptr);
    theProgress->setWindowTitle(tr("Export"));
    // While the export runs, the file and the exporter are in use: nothing else of the program
    // may start (another load, closing the window).
    theProgress->setWindowModality(Qt::ApplicationModal);
    theProgress->setAutoReset(false);
    theProgress->setAutoClose(false);
    theProgress->setMinimumDuration(0);
    theProgress->setValue(0);
    connect(theProgress, &QProgressDialog::canceled, this, &SfNd2ClipExporter::slotCancelExport);
    theProgress->show();

    VnAppError error;
    // If the writer does not run or the picture cannot be set up, the loop never runs. The stream
    // is then neither ended nor stopped, and the result stays false.
    bool running = theWriter->run(error);
    LimPicture picture;
    running = running && SfNd2PictureConverter::initPicture(&picture, theAttributes) == LIM_OK;
    VnImage image;
    VnImage frame(theWidth, theHeight, 3, nullptr, 4);

    theCancelled = false;
    bool result = false;
    // k advances only after a picture is pushed, and result becomes true only when the last one
    // has gone in. Any break leaves it false.
    for (qint64 k = theStartFrame; running && k <= theEndFrame;) {
        if (theCancelled)
            break;
        if (Lim_FileGetImageData(theFile, uint32_t(k), &picture, nullptr) != LIM_OK)
            break;
        if (!SfNd2PictureConverter::convertPicture(picture, theAttributes.theBitsSignificant, &image) ||
            !SfNd2PictureConverter::toThreeChannels(&image, theMetadata, &frame))
            break;
        if (!pushPicture(frame))
            break;
        const qint64 done = k - theStartFrame + 1;
        theProgress->setLabelText(tr("Frame ") + QString::number(done) + tr(" of ") + total);
        theProgress->setValue(int(done));
        ++k;
        if (k > theEndFrame)
            result = true;
        // Processing events lets a Cancel click reach slotCancelExport(); the flag is seen at the
        // top of the next pass.
        QCoreApplication::processEvents();
        thePause(kFramePauseMs);
    }
    Lim_DestroyPicture(&picture);
    theProgress->setValue(int(count));

    if (running) {
        // A null frame ends the stream, and the pause gives the writer time to take what it holds
        // before it is stopped.
        theSource->pushFrame(nullptr, 0);
        thePause(kEndPauseMs);
        // A clip the writer could not complete is no success, however many frames went in.
        if (!theWriter->stop(error))
            result = false;
    }
    delete theProgress;
    theProgress = nullptr;
    destroyGraph();
    return result;
}
