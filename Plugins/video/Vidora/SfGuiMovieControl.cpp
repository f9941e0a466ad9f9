/*
 * Drives a clip player as the kernel's media source, from loading a file through each frame the
 * player delivers. A load request for a clip or a metadata file closes any active clip, then opens
 * and activates the new one. It prepares the kernel around the clip, reads the metadata's objects
 * when there are any, and pushes frame 0. The player reports each finished frame through
 * signalMovieStopped; slotMovieStopped puts it into the kernel's main image, records frames at
 * rest as frame-change commands and emits the kernel's frame signals. Two flags keep the
 * directions apart: theLoading marks kernel signals the panel caused itself, and theFramePending
 * marks a player report that answers a frame change made elsewhere.
 */
#include "SfGuiMovieControl.h"

#include "MyQCanvas.h"
#include "VnAppSettings.h"
#include "VnClipMetadata.h"
#include "VnImage.h"
#include "VnMovie.h"
#include "VnMovieDShow.h"
#include "VnPhotoEditor.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"
#include "VnScEditor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsSimpleTextItem>
#include <QIcon>
#include <QMainWindow>
#include <QProgressDialog>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QUndoStack>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// Lower-case suffixes, compared with the lower-cased suffix of a requested file and appended under
// "Video" in the extension map.
const QStringList CLIP_EXTENSIONS = {QStringLiteral("avi"), QStringLiteral("mpg"), QStringLiteral("mkv"),
                                     QStringLiteral("mov")};
// A file with this suffix is read as a metadata document that names its clip, instead of being
// opened as a clip.
const QString METADATA_EXTENSION = QStringLiteral("tdmx");

// Two resource files per button, one for each mode: "Stop" uses ":/Stop.svg" when enabled and
// ":/Stop_d.svg" when disabled.
QIcon buttonIcon(const QString& aName)
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/") + aName + QStringLiteral(".svg"), QSize(), QIcon::Normal);
    icon.addFile(QStringLiteral(":/") + aName + QStringLiteral("_d.svg"), QSize(), QIcon::Disabled);
    return icon;
}

// Builds a hidden bold 16-point Courier item at depth aZ and adds it to the canvas;
// slotTbTCodeToggled shows or hides it.
QGraphicsSimpleTextItem* makeTimeCodeItem(MyQCanvas* aCanvas, qreal aZ, const QColor& aColor)
{
    auto* item = new QGraphicsSimpleTextItem();
    QFont font(QStringLiteral("Courier"), 16);
    font.setBold(true);
    item->setFont(font);
    item->setBrush(aColor);
    item->setZValue(aZ);
    item->setVisible(false);
    aCanvas->addItem(item);
    return item;
}

// Right- and bottom-aligned at (aX, aY): the item's lower right corner sits there.
void placeAt(QGraphicsSimpleTextItem* anItem, qreal aX, qreal aY)
{
    // A 120x20 item placed at (630, 470) gets its position at (510, 450).
    const QRectF bounds = anItem->boundingRect();
    anItem->setPos(aX - bounds.width(), aY - bounds.height());
}

// Writes to the error log only while debug messages are switched on in the application settings.
void log(const QString& aText)
{
    if (VnAppSettings::theDebugMessages)
        VnAppError::logError(aText);
}

// Processing events after each step lets the dialog repaint during a load that runs on this
// thread; other queued slots can also run at that point.
void setProgress(QProgressDialog& aDialog, int aValue)
{
    aDialog.setValue(aValue);
    QCoreApplication::processEvents();
}
} // namespace

// Without a player or clock given, the VnMovieDShow instance and the system clock are used; the
// canvas is always the photo editor's.
SfGuiMovieControl::SfGuiMovieControl(QMainWindow* aMainWindow, QWidget* aParent, VnMovie* aMovie,
                                     std::shared_ptr<VnViewClock> aClock)
    : QWidget(aParent), theMainWindow(aMainWindow), theMovie(aMovie ? aMovie : VnMovieDShow::getInstance()),
      theCanvas(VnPhotoEditor::getInstance()->getCanvas()),
      theClock(aClock ? std::move(aClock) : VnViewClock::createSystem())
{
    setupUi(this);
    // A 0..0 range before any clip is active, so the slider and spin box can only show frame 0.
    setFrameRange(0);
    // Every frame the player finishes comes back through this signal, whether from a step, a seek
    // or playback, with aPlayout marking playback frames.
    connect(theMovie, &VnMovie::signalMovieStopped, this, &SfGuiMovieControl::slotMovieStopped);
    connect(theCanvas, &MyQCanvas::resized, this, &SfGuiMovieControl::slotCanvasResized);
    connect(theTBPlay, &QToolButton::clicked, this, &SfGuiMovieControl::slotPlay);
    connect(theTBStop, &QToolButton::clicked, this, &SfGuiMovieControl::slotStop);
    connect(theTBStepFwd, &QToolButton::clicked, this, &SfGuiMovieControl::slotStepFwd);
    connect(theTBStepBack, &QToolButton::clicked, this, &SfGuiMovieControl::slotStepBack);
    connect(theTBStart, &QToolButton::clicked, this, &SfGuiMovieControl::slotGotoStart);
    connect(theTBEnd, &QToolButton::clicked, this, &SfGuiMovieControl::slotGotoEnd);
    connect(theSlFramePos, &QSlider::sliderPressed, this, &SfGuiMovieControl::slotFrameSliderPressed);
    connect(theSlFramePos, &QSlider::sliderMoved, this, &SfGuiMovieControl::slotFrameSliderMoved);
    // valueChanged also covers keyboard, wheel and page clicks, which do not emit sliderMoved;
    // while dragging with tracking on, both signals fire.
    connect(theSlFramePos, &QSlider::valueChanged, this, &SfGuiMovieControl::slotFrameSliderMoved);
    connect(theSlFramePos, &QSlider::sliderReleased, this, &SfGuiMovieControl::slotFrameSliderReleased);
    connect(theSbFrame, &QSpinBox::valueChanged, this, &SfGuiMovieControl::slotSbChangedFrame);
    connect(theTbTCode, &QToolButton::toggled, this, &SfGuiMovieControl::slotTbTCodeToggled);
    theTBStart->setIcon(buttonIcon(QStringLiteral("FFLeft")));
    theTBStepBack->setIcon(buttonIcon(QStringLiteral("StepLeft")));
    theTBStop->setIcon(buttonIcon(QStringLiteral("Stop")));
    theTBPlay->setIcon(buttonIcon(QStringLiteral("CPlay")));
    theTBStepFwd->setIcon(buttonIcon(QStringLiteral("StepRight")));
    theTBEnd->setIcon(buttonIcon(QStringLiteral("FFRight")));
}

// The panel deletes these three itself; each may be null when no clip is active or no metadata
// load is running, and delete ignores null.
SfGuiMovieControl::~SfGuiMovieControl()
{
    delete theTimeCodeText;
    delete theTimeCodeHalo;
    delete theProgressDialog;
}

// Until this runs the panel has no undo stack, so pushFrameChange applies frame changes directly;
// a press in the canvas editor stops playback through slotStop.
void SfGuiMovieControl::connectToKernel(QUndoStack* anUndoStack)
{
    theSignalCenter = VnSFSignalCenter::getInstance();
    theUndoStack = anUndoStack;
    connect(theSignalCenter, &VnSFSignalCenter::signalGetLoadExtensions, this,
            &SfGuiMovieControl::slotGetLoadExtensions);
    connect(theSignalCenter, &VnSFSignalCenter::signalNewMediaReady, this,
            &SfGuiMovieControl::slotNewMediaReadyInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalMediaLoadRequest, this, &SfGuiMovieControl::slotMediaLoadRequest);
    connect(theSignalCenter, &VnSFSignalCenter::signalFrameChanged, this, &SfGuiMovieControl::slotFrameChangedInKernel);
    connect(theSignalCenter, &VnSFSignalCenter::signalCanvasEditorPressed, this, &SfGuiMovieControl::slotStop);
    connect(theSignalCenter, &VnSFSignalCenter::signalProcessedFrameReady, this,
            &SfGuiMovieControl::slotProcessedFrameReadyInKernel);
}

void SfGuiMovieControl::setScEditor(VnScEditor* anEditor)
{
    theScEditor = anEditor;
}

QString SfGuiMovieControl::findClipPath(const QDomDocument& aDocument, const QString& aFolder) const
{
    return VnClipMetadata::findClipPath(aDocument, aFolder);
}

// The loader receives theProgressDialog, which is non-null only during a metadata load in
// slotMediaLoadRequest.
void SfGuiMovieControl::loadMetadataDocument(const QDomDocument& aDocument)
{
    VnClipMetadata::load(aDocument, theUndoStack, theProgressDialog);
}

// --- media -----------------------------------------------------------------------------------------

void SfGuiMovieControl::slotGetLoadExtensions(QMap<QString, QStringList>& aMap)
{
    // += keeps the extensions other handlers put under the same "Video" key, while the metadata
    // entry is replaced outright.
    aMap[tr("Video")] += CLIP_EXTENSIONS;
    aMap[tr("Video metadata")] = QStringList{METADATA_EXTENSION};
}

void SfGuiMovieControl::slotMediaLoadRequest(const QString& aMovieFile, bool anActivate, bool& isHandled,
                                             VnAppError& anErr)
{
    // Another handler has already taken the file: the request and its error record are left alone.
    if (isHandled)
        return;
    // The suffix is compared case-insensitively: "Clip.AVI" gives "avi".
    const QString extension = QFileInfo(aMovieFile).suffix().toLower();
    const bool metadataFile = extension == METADATA_EXTENSION;
    // A file that is not ours keeps the error record: the document may have filled it with why it
    // could not load the image.
    if (!metadataFile && !CLIP_EXTENSIONS.contains(extension))
        return;
    // From here the request is the panel's, so the error record describes only this load.
    anErr.reset();
    QProgressDialog progress(tr("Loading file"), tr("Cancel"), 0, 100);
    progress.show();
    QCoreApplication::processEvents();
    // The request is claimed before anything is read, so a failure below still ends it here and is
    // reported through anErr.
    isHandled = true;

    QDomDocument document(QStringLiteral("Tavrel_doc"));
    QString metadataText;
    // A clip opens as it is; for a metadata file, the path is replaced below by the clip the
    // document names, looked up from the metadata file's folder.
    QString clipPath = aMovieFile;
    if (metadataFile) {
        const VnClipMetadata::ReadResult read = VnClipMetadata::readFile(aMovieFile, metadataText, document);
        // Each read result other than Read fails the load; any result other than TooLarge or
        // NameTooLong is reported as an open error.
        if (read != VnClipMetadata::Read) {
            anErr.setError(VnAppError::CatGeneral, 0, -1, nullptr, QStringLiteral("slotMediaLoadRequest()"),
                           QStringLiteral("SfGuiMoveControl"),
                           read == VnClipMetadata::TooLarge      ? QStringLiteral("File too large.")
                           : read == VnClipMetadata::NameTooLong ? QStringLiteral("Calibration name or unit too long.")
                                                                 : QStringLiteral("File open error."));
            return;
        }
        clipPath = findClipPath(document, QFileInfo(aMovieFile).path());
        setProgress(progress, 30);
    }
    // The active clip is closed first, which removes its time-code items, resets the frame range
    // and unchecks the time-code switch.
    if (theMovie->isActive())
        closeClip();
    const int code = theMovie->setMovieFile(clipPath, false);
    // Either an error code or a missing media description fails the load with the player's last
    // error; the previous clip stays closed.
    if (theMovie->isError(code) || !theMovie->getMediaInfo()) {
        anErr = theMovie->getLastError();
        return;
    }
    setProgress(progress, 50);
    log(QStringLiteral("Clip loaded: ") + clipPath);
    // The panel is enabled as soon as the clip opens, even when it is not activated.
    setEnabled(true);
    // Without activation the clip is only opened: the kernel's filters, state and frame are left
    // untouched.
    if (!anActivate)
        return;

    // theLoading stays true until this method returns, so slotNewMediaReadyInKernel,
    // slotFrameChangedInKernel and slotProcessedFrameReadyInKernel ignore the signals this load
    // causes.
    QScopedValueRollback loading(theLoading, true);
    // A copy of the player's description, which is both announced and given to the kernel.
    const VnMediaInfo info(*theMovie->getMediaInfo());
    VnPhotoEditor* editor = VnPhotoEditor::getInstance();
    VnSFKernelData* kd = VnSFKernelData::getInstance();
    // Filters are cleared only when a metadata document was read; opening a plain clip keeps the
    // current ones.
    if (!metadataText.isEmpty())
        editor->clearFilters();
    editor->makeCleanState();
    setProgress(progress, 75);
    bool cleanedUp = false;
    // Other listeners may clean up for the new media; the panel's own slot skips this signal
    // because theLoading is set.
    VnSFSignalCenter::getInstance()->emitSignalNewMediaReady(info, cleanedUp);
    setProgress(progress, 90);
    kd->setMediaInfo(info);
    setProgress(progress, 100);
    progress.hide();

    if (!metadataText.isEmpty()) {
        theProgressDialog = new QProgressDialog(QString(), tr("Cancel"), 0, 100);
        // Shown by the panel's own delay only, not by the dialog's built-in one.
        theProgressDialog->setMinimumDuration(INT_MAX);
        theProgressDialog->hide();
        // Fires after kProgressDelayMs, 5 s, and shows the dialog only if the load is still
        // running; it can fire only while events are being processed.
        theDelayTimer = theClock->createTimer([this] { slotDelayTimeout(); });
        theDelayTimer->start(kProgressDelayMs);
        // Filter-pipe signals are disconnected only while the document's objects are read, and
        // reconnected before the clip is activated.
        editor->connectFilterPipeSignals(false);
        loadMetadataDocument(document);
        editor->connectFilterPipeSignals(true);
        theProgressDialog->setLabelText(tr("Initializing..."));
        theProgressDialog->setRange(0, 100);
        setProgress(*theProgressDialog, 50);
    }
    activateClip();
    // The state right after a load is marked as saved.
    kd->setSavedState(true);
    // Set before the push, so the player's next report of rest is applied as the clip's first
    // frame without recording a second frame change.
    theFramePending = true;
    pushFrameChange(0);
    QCoreApplication::processEvents();
    VnSFSignalCenter::getInstance()->emitSignalMediaLoaded();
    if (theScEditor)
        theScEditor->fitToMainWindow();
    // Places the time-code items for the canvas size that the fit left.
    slotCanvasResized();
    // Only a metadata load creates the dialog. Here it is run to 100, its timer is dropped, and it
    // is deleted and nulled, so a later slotDelayTimeout does nothing.
    if (theProgressDialog) {
        setProgress(*theProgressDialog, 80);
        setProgress(*theProgressDialog, 100);
        theDelayTimer.reset();
        delete std::exchange(theProgressDialog, nullptr);
    }
}

void SfGuiMovieControl::activateClip()
{
    // A player already in error is not activated; the items are not created and the frame range
    // stays at 0.
    if (theMovie->getLastError().isError())
        return;
    // Created once per active clip and deleted by closeClip; the halo's depth, 1000, keeps it just
    // under the text at 1001.
    if (!theTimeCodeHalo)
        theTimeCodeHalo = makeTimeCodeItem(theCanvas, 1000, Qt::white);
    if (!theTimeCodeText)
        theTimeCodeText = makeTimeCodeItem(theCanvas, 1001, Qt::black);
    const VnMediaInfo* info = theMovie->getMediaInfo();
    // The canvas takes the clip's frame size before the player is activated.
    theCanvas->resize(info->getFrameSize().width(), info->getFrameSize().height());
    theMovie->activateMovie();
    // The slider range then becomes the frame count minus one, clamped: 250 frames give 0..249,
    // and a count of 0 gives 0 rather than -1.
    log(QStringLiteral("Clip activated: ") + theMovie->getMovieFile());
    // The description as the activation left it: the frame count may have been corrected.
    setFrameRange(int(std::clamp<qint64>(theMovie->getMediaInfo()->getFrameCount() - 1, 0, INT_MAX)));
}

void SfGuiMovieControl::closeClip()
{
    theMovie->deactivateMovie();
    delete std::exchange(theTimeCodeText, nullptr);
    delete std::exchange(theTimeCodeHalo, nullptr);
    setFrameRange(0);
    // Unchecking the switch runs slotTbTCodeToggled, which, with the items gone, only repaints the
    // canvas.
    theTbTCode->setChecked(false);
}

void SfGuiMovieControl::setFrameRange(int aMaximum)
{
    // A range that shrinks below the shown value is no request to seek.
    const QSignalBlocker sliderBlock(theSlFramePos);
    const QSignalBlocker spinBlock(theSbFrame);
    theSlFramePos->setRange(0, aMaximum);
    theSbFrame->setRange(0, aMaximum);
}

// Media loaded by another handler closes the active clip and tells the sender through aCleanedUp;
// the panel stays enabled only if the new media is a clip.
void SfGuiMovieControl::slotNewMediaReadyInKernel(const VnMediaInfo& anInfo, bool& aCleanedUp)
{
    if (theLoading)
        return;
    if (theMovie->isActive()) {
        closeClip();
        aCleanedUp = true;
    }
    setEnabled(anInfo.isMovie());
}

// --- play controls ---------------------------------------------------------------------------------

void SfGuiMovieControl::slotPlay()
{
    // Without a media description there is nothing to play.
    const VnMediaInfo* info = theMovie->getMediaInfo();
    if (!info)
        return;
    // At the last frame, for example 99 of a 100-frame clip, play rewinds first; position 0 is
    // excluded, so a one-frame clip plays without rewinding.
    if (theMovie->getPosition() >= info->getFrameCount() - 1 && theMovie->getPosition() != 0) {
        // Back to the first frame before playing again. A rewind that fails, or whose report does
        // not come in time, leaves the clip where it is.
        bool rested = false;
        // Connected before goToStart, so a report sent from inside goToStart is still caught;
        // playback frames (aPlayout true) are ignored.
        const QMetaObject::Connection watch =
            connect(theMovie, &VnMovie::signalMovieStopped, this, [&rested](Int64, bool aPlayout, VnImage*) {
                if (!aPlayout)
                    rested = true;
            });
        const int code = theMovie->goToStart();
        // waitForRest is entered only when goToStart returned no error code.
        const bool back = !theMovie->isError(code) && waitForRest(rested);
        disconnect(watch);
        // Even after a report of rest, playback starts only if the player actually sits at frame
        // 0.
        if (!back || theMovie->getPosition() != 0)
            return;
    }
    VnSFSignalCenter::getInstance()->emitSignalPlayoutStarted(Int64(VnSFKernelData::getInstance()->getCurrentFrame()));
    theMovie->playFwd();
}

bool SfGuiMovieControl::waitForRest(bool& aRested)
{
    // A report already caught by the caller's connection needs no loop.
    if (aRested)
        return true;
    // A nested event loop: other events, user input included, are processed while waiting.
    QEventLoop loop;
    bool timedOut = false;
    // This connection only ends the loop. aRested is set by the caller's connection, which Qt
    // invokes first because it was connected earlier.
    const QMetaObject::Connection quit =
        connect(theMovie, &VnMovie::signalMovieStopped, &loop, [&loop](Int64, bool aPlayout, VnImage*) {
            if (!aPlayout)
                loop.quit();
        });
    // Ends the loop after kRewindTimeoutMs, 3 s; the unique_ptr destroys the timer when the method
    // returns.
    const std::unique_ptr<VnViewClock::Timer> timer = theClock->createTimer([&] {
        timedOut = true;
        loop.quit();
    });
    timer->start(kRewindTimeoutMs);
    loop.exec();
    disconnect(quit);
    // A time-out gives false even if a report also arrived before the loop ended.
    return aRested && !timedOut;
}

void SfGuiMovieControl::slotStop()
{
    theMovie->stop();
}

void SfGuiMovieControl::slotStepFwd()
{
    theMovie->stepFwd();
}

void SfGuiMovieControl::slotStepBack()
{
    theMovie->stepBack();
}

void SfGuiMovieControl::slotGotoStart()
{
    theMovie->goToStart();
}

void SfGuiMovieControl::slotGotoEnd()
{
    theMovie->goToEnd();
}

// Grabbing the slider stops playback, so dragging seeks a clip at rest.
void SfGuiMovieControl::slotFrameSliderPressed()
{
    theMovie->stop();
}

void SfGuiMovieControl::slotFrameSliderMoved(int aFrame)
{
    theMovie->goToFrame(aFrame);
}

void SfGuiMovieControl::slotFrameSliderReleased()
{
}

void SfGuiMovieControl::slotSbChangedFrame(int aFrame)
{
    theMovie->goToFrame(aFrame);
}

// Before a clip is active the items do not exist and only the canvas is repainted.
void SfGuiMovieControl::slotTbTCodeToggled(bool on)
{
    if (theTimeCodeText && theTimeCodeHalo) {
        theTimeCodeText->setVisible(on);
        theTimeCodeHalo->setVisible(on);
    }
    theCanvas->update();
}

// --- frames ----------------------------------------------------------------------------------------

void SfGuiMovieControl::slotMovieStopped(Int64 aFrame, bool aPlayout, VnImage* anImage)
{
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    // Answers a frame change made elsewhere, or a load's first frame: it is applied and announced
    // as a stop, with no frame change recorded and the slider and time code not updated.
    if (theFramePending) {
        theFramePending = false;
        applyFrameImage(aFrame, anImage);
        center->emitSignalFrameArrived(aFrame);
        center->emitSignalFrameReadyStop(aFrame);
        return;
    }
    // Only the frame at which the clip comes to rest is recorded, not every frame it plays.
    if (!aPlayout)
        pushFrameChange(aFrame);
    // Stored before any signal, so listeners of the frame signals find the new frame in the main
    // image.
    applyFrameImage(aFrame, anImage);
    // In segmented preview the position is shown later, by slotProcessedFrameReadyInKernel, once
    // the processed frame is ready.
    if (VnSFKernelData::getInstance()->getPreviewStyle() != PreviewSegmented)
        showFramePosition(aFrame);
    center->emitSignalFrameArrived(aFrame);
    if (aPlayout)
        center->emitSignalFrameReadyPlayout(aFrame);
    else
        center->emitSignalFrameReadyStop(aFrame);
}

void SfGuiMovieControl::pushFrameChange(qint64 aFrame)
{
    // The command's redo announces the change; the panel made it and ignores that.
    QScopedValueRollback loading(theLoading, true);
    auto* command = new CmdChangeFrame(aFrame);
    // With no undo stack, or one already deleted (the QPointer then reads null), the command's
    // redo runs once and the command is discarded.
    if (theUndoStack) {
        theUndoStack->push(command);
    } else {
        command->redo();
        delete command;
    }
}

void SfGuiMovieControl::applyFrameImage(qint64 aFrame, VnImage* anImage)
{
    // Owned from the start, so every return below frees the delivered image.
    std::unique_ptr<VnImage> delivered(anImage);
    VnImage* main = VnSFKernelData::getInstance()->getImage();
    // Without a main image in the kernel the frame is dropped.
    if (!main)
        return;
    // For clips whose getBPP is 8, the frame is read from the player into the main image by
    // number, and the delivered copy is discarded.
    if (theMovie->getMediaInfo() && theMovie->getMediaInfo()->getBPP() == 8) {
        theMovie->getImageFrame(aFrame, main);
        return;
    }
    // When nothing was delivered, the player's current frame is copied in.
    if (!delivered) {
        theMovie->getCurrentImageFrame(main);
        return;
    }
    // Images without three channels are converted to RGB; a failed conversion leaves the previous
    // main image in place.
    if (delivered->getChannelNum() != 3 && delivered->convertToRGB().isError())
        return;
    // The frame's pixels become the main image's; a viewport's region of interest stays.
    const QRect region = main->getQRoi();
    // The old region is restored only when width and height both match, since it may not fit a
    // frame of another size.
    const bool sameSize = main->getWidth() == delivered->getWidth() && main->getHeight() == delivered->getHeight();
    *main = std::move(*delivered);
    if (sameSize)
        main->setQRoi(region);
}

void SfGuiMovieControl::slotFrameChangedInKernel(Int64 aFrame)
{
    // Changes the panel caused itself, by a load or by its own push, are skipped.
    if (theLoading)
        return;
    if (theMovie->isActive() && !theMovie->isPlaying() && aFrame == theMovie->getPosition()) {
        // The player reports nothing for the frame it already rests on: the change is applied here,
        // or the next frame of a playback would be taken for its report.
        theFramePending = false;
        applyFrameImage(aFrame, nullptr);
        VnSFSignalCenter::getInstance()->emitSignalFrameArrived(aFrame);
        VnSFSignalCenter::getInstance()->emitSignalFrameReadyStop(aFrame);
        return;
    }
    // Set before seeking, so the report the seek causes takes the pending branch in
    // slotMovieStopped, even if it arrives inside goToFrame.
    theFramePending = true;
    const int code = theMovie->goToFrame(aFrame);
    // A seek that failed reports nothing either.
    if (theMovie->isError(code))
        theFramePending = false;
}

void SfGuiMovieControl::slotProcessedFrameReadyInKernel(Int64 aFrame)
{
    // In segmented preview the slider, spin box and time code follow processed frames instead of
    // the player's raw reports.
    if (!theLoading && VnSFKernelData::getInstance()->getPreviewStyle() == PreviewSegmented)
        showFramePosition(aFrame);
}

void SfGuiMovieControl::showFramePosition(qint64 aFrame)
{
    const int frame = int(aFrame);
    {
        // Signals are blocked so that showing a frame does not seek to it again through
        // slotFrameSliderMoved or slotSbChangedFrame.
        const QSignalBlocker sliderBlock(theSlFramePos);
        const QSignalBlocker spinBlock(theSbFrame);
        theSlFramePos->setValue(frame);
        theSbFrame->setValue(frame);
    }
    if (theTimeCodeText && theTimeCodeHalo && theMovie->getMediaInfo()) {
        const QString text = timeCode(frame, theMovie->getMediaInfo()->getFps());
        theTimeCodeText->setText(text);
        theTimeCodeHalo->setText(text);
        // New text can change the items' width, so both are anchored to the corner again.
        slotCanvasResized();
    }
}

QString SfGuiMovieControl::timeCode(qint64 aFrame, double anFps)
{
    // NaN, infinite, zero or negative rates give the placeholder instead of dividing by them.
    if (!std::isfinite(anFps) || anFps <= 0.0)
        return QStringLiteral("--:--:--:--");
    const int frame = int(aFrame);
    // At 25 fps, frame 90061 gives hours 1, rest1 61, minutes 0, rest2 61, seconds 2 and frames
    // 11, so "01:00:02:11".
    const int hours = int(frame / (anFps * 3600.0));
    const int rest1 = int(frame - hours * anFps * 3600.0);
    const int minutes = int(rest1 / (anFps * 60.0));
    const int rest2 = int(rest1 - minutes * anFps * 60.0);
    const int seconds = int(rest2 / anFps);
    const int frames = int(rest2 - seconds * anFps);
    // %02u pads each field to two digits; an hours count past 99 prints in full.
    return QString::asprintf("%02u:%02u:%02u:%02u", unsigned(hours), unsigned(minutes), unsigned(seconds),
                             unsigned(frames));
}

void SfGuiMovieControl::slotDelayTimeout()
{
    // The timer is reset before the dialog is deleted, and the null check covers any other order.
    if (theProgressDialog)
        theProgressDialog->show();
}

void SfGuiMovieControl::slotCanvasResized()
{
    // With no active clip there are no items to place.
    if (!theTimeCodeText || !theTimeCodeHalo)
        return;
    // In the image's lower right corner, the white copy one pixel up and left of the black text.
    placeAt(theTimeCodeHalo, theCanvas->width() - 10, theCanvas->height() - 10);
    // On a 640x480 canvas the halo's corner lands at (630, 470) and the text's at (631, 471).
    placeAt(theTimeCodeText, theCanvas->width() - 9, theCanvas->height() - 9);
    theCanvas->update();
}
