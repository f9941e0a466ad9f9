// Pictures and AVI recording of the camera control panel.
#include "SfGuiDeviceControler.h"

#include "VnAppError.h"
#include "VnAppSettings.h"
#include "VnImage.h"
#include "VnMainWidget.h"
#include "VnPhotoDevice.h"
#include "VnPhotoEditor.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnSFSignalCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QStatusBar>

namespace {
// aDigits (decimal, leading zeros allowed) plus one, without leading zeros and of any length.
QString incrementedNumber(const QString& aDigits)
{
    // The digits are handled as text, so a number of any length can be incremented. For "0099",
    // the loop turns the trailing 9s into 0s, giving "0000" with at = 1. That digit becomes '1',
    // giving "0100", and stripping the leading zeros yields "100".
    QString number = aDigits;
    int at = int(number.size()) - 1;
    while (at >= 0 && number.at(at) == QLatin1Char('9')) {
        number[at] = QLatin1Char('0');
        --at;
    }
    // When at is below zero, every digit was a 9: "99" has become "00" and gets a leading '1',
    // giving "100".
    if (at < 0)
        number.prepend(QLatin1Char('1'));
    else
        number[at] = QChar(number.at(at).unicode() + 1);
    // Leading zeros are removed, but at least one digit always stays, so the result is never
    // empty.
    while (number.size() > 1 && number.startsWith(QLatin1Char('0')))
        number.remove(0, 1);
    return number;
}
} // namespace

// --- pictures ---------------------------------------------------------------------------------------

void SfGuiDeviceControler::slotTakePicture()
{
    // Without a device the button does nothing.
    if (!theCurrentDevice)
        return;

    // When capture settings are checked, the shutter button of a video device starts or stops a
    // recording instead of taking a picture. A running recording ends by switching live view off,
    // which finishes the recording and opens the clip.
    if (theCurrentDevice->isVideoDevice() && theGbCapSettings->isChecked()) {
        if (theCurrentDevice->isRecording()) {
            slotLiveVideoToggled(false);
            // The button is unchecked without signals because live view has already been switched
            // off on the line above.
            setCheckedQuietly(theTbPlay, false);
        } else if (theCurrentDevice->startVideoRecording()) {
            // The active icon is added to the shared theRecordIcon so the capture button shows
            // that recording is under way.
            theRecordIcon.addFile(QStringLiteral(":/Record_a.svg"), QSize(), QIcon::Normal);
            theTbCaptureVideo->setIcon(theRecordIcon);
        } else {
            // Nothing on screen would change: the user must hear that the click did not record.
            const QString why = theCurrentDevice->getRecordingError();
            VnPrompt::get()->message(QMessageBox::Warning, this, tr("Recording failed"),
                                     tr("Cannot start the recording.") +
                                         (why.isEmpty() ? QString() : QLatin1Char('\n') + why));
        }
        return;
    }

    // Asks before a new picture replaces an unsaved image. Any answer other than Yes, including
    // closing the box, cancels the capture.
    if (!VnSFKernelData::getInstance()->isSavedState() &&
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Warning"),
                                 tr("Current image hasn't been saved. Capture new anyway?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;

    // The flag keeps a second click from setting the wait cursor twice while a picture is still
    // awaited; finishPicture undoes it exactly once.
    if (!theWaitingForPicture) {
        setWaitCursor(true);
        theWaitingForPicture = true;
    }
    // A still camera stops its live preview before shooting; slotTransferComplete restarts it if
    // the live choice is still checked.
    if (theRbLive->isChecked() && !theCurrentDevice->isVideoDevice())
        slotLiveVideoToggled(false);
    if (theMainStatusBar)
        theMainStatusBar->showMessage(tr("Shutter release..."));
    // Unlike setCheckedQuietly, this change lets the play button emit its signals.
    if (theCurrentDevice && theCurrentDevice->isVideoDevice())
        theTbPlay->setChecked(false);
    // If takePicture fails at once, the completion path still runs with no image and a known
    // format. That shows the "Take picture failed" warning and resets the cursor, status bar and
    // progress bar.
    if (theCurrentDevice && !theCurrentDevice->takePicture(theChBStore->isChecked()))
        slotTransferComplete(nullptr, true);
}

void SfGuiDeviceControler::slotShutterReleaseReady()
{
    // The bar goes to 30 at shutter release, from 30 to 70 during transfer, and to 90 and then 100
    // when the picture is handed over.
    if (theMainProgressBar)
        theMainProgressBar->setValue(30);
}

void SfGuiDeviceControler::slotTransferProgress(int aProgress)
{
    if (!theMainProgressBar)
        return;
    // Transfer progress is scaled onto 30..70 of the bar: 50 gives 50 * 0.4 + 30 = 50, and 100
    // gives 70.
    theMainProgressBar->setValue(int(aProgress * 0.4 + 30));
    if (theMainStatusBar)
        theMainStatusBar->showMessage(tr("Image transfer..."));
}

void SfGuiDeviceControler::slotTransferComplete(VnImage* anImage, bool aFormatKnown)
{
    if (anImage && aFormatKnown) {
        if (theMainStatusBar)
            theMainStatusBar->showMessage(tr("Image decode..."));
        // The device zoom is counted in tenths (the slider's minimum of 10 means x1), so 25 gives
        // a factor of 2.5. Without a device the factor is 1.
        const double zoom = theCurrentDevice ? theCurrentDevice->getZoom() / 10.0 : 1.0;
        // The document takes the picture over; without one, nobody would free it.
        if (thePhotoEditor)
            thePhotoEditor->setCapturedPhoto(anImage, zoom, tr("Captured from ") + theCurrentDeviceName);
        else
            delete anImage;
        if (theMainProgressBar) {
            theMainProgressBar->setValue(90);
            theMainProgressBar->setValue(100);
        }
    } else if (aFormatKnown) {
        // The format was known but no image arrived, so the camera delivered nothing readable.
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Take picture failed"),
                                 tr("Take picture failed. Cannot read image."));
    } else {
        // An image of unknown format cannot be shown, so it is freed here.
        delete anImage;
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Decode failed"),
                                 tr("Image format unsupported. Cannot decode image."));
    }

    // Restarts the still camera's live preview that slotTakePicture paused, if the live choice is
    // still checked.
    if (theCurrentDevice && !theCurrentDevice->isVideoDevice() && theRbLive->isChecked())
        slotLiveVideoToggled(true);
    // Runs on every outcome, so the wait cursor, status message and progress bar are reset after
    // both success and failure.
    finishPicture();
}

void SfGuiDeviceControler::finishPicture()
{
    // theWaitingForPicture pairs this reset with the single setWaitCursor(true) in
    // slotTakePicture.
    if (theWaitingForPicture) {
        theWaitingForPicture = false;
        setWaitCursor(false);
    }
    if (theMainStatusBar)
        theMainStatusBar->clearMessage();
    if (theMainProgressBar)
        theMainProgressBar->reset();
}

// --- recording ----------------------------------------------------------------------------------------

void SfGuiDeviceControler::slotAviFileSelect()
{
    // The dialog opens at the last chosen AVI file. Cancelling it returns an empty name and leaves
    // everything unchanged.
    QString name = VnPrompt::get()->saveFileName(this, tr("Select capture file"), VnAppSettings::theLastAviFile,
                                                 QStringLiteral("*.avi"));
    if (name.isEmpty())
        return;
    name = QDir::toNativeSeparators(name);
    // A name typed without an extension gets ".avi"; a name with any other suffix keeps that
    // suffix.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".avi");
    theLeCapFile->setText(name);
    // The name is remembered as the starting point of the next file dialog.
    VnAppSettings::theLastAviFile = name;
}

void SfGuiDeviceControler::resetAviCapture()
{
    // Turns the capture group off without its signals and sets the file controls back to their
    // state when nothing is being captured.
    setCheckedQuietly(theGbCapSettings, false);
    enableCaptureFileControls();
}

void SfGuiDeviceControler::slotAviCaptureToggled(bool aToggled)
{
    if (!theCurrentDevice)
        return;

    // The name stays empty when capture is switched off, and that empty name is what setRenderFile
    // receives below.
    QString file;
    if (aToggled) {
        file = theLeCapFile->text();
        if (file.isEmpty()) {
            VnPrompt::get()->message(QMessageBox::Warning, this, tr("Invalid file"), tr("Invalid AVI file name."));
            resetAviCapture();
            return;
        }
        const QFileInfo info(file);
        // An existing file is refused outright if it is the media currently open. Paths are
        // compared as absolute paths, so different spellings of the same path match. Any other
        // existing file needs the user's consent to be overwritten.
        if (info.exists()) {
            const QString open = VnSFKernelData::getInstance()->getMediaInfo().getMediaFilePath();
            if (!open.isEmpty() && info.absoluteFilePath() == QFileInfo(open).absoluteFilePath()) {
                VnPrompt::get()->message(QMessageBox::Warning, this, tr("File exists"),
                                         tr("The destination capture file exists and is currently open.\nCannot "
                                            "record to an open file. Select another capture file."));
                resetAviCapture();
                return;
            }
            if (VnPrompt::get()->message(QMessageBox::Warning, this, tr("File exists"),
                                         tr("The capture file already exists. Overwrite?"),
                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
                resetAviCapture();
                return;
            }
        }
    }

    setWaitCursor(true);
    // The compressor is looked up by the combo box text. A name missing from theCompressors yields
    // a default-constructed VnVideoCompressor.
    const VnVideoCompressor compressor = theCompressors.value(theCbCapComp->currentText());
    // On success, the file and compressor labels stay enabled, while the file button, compressor
    // list, output properties and video resolution stay locked for as long as capture is on.
    if (theCurrentDevice->setRenderFile(file, compressor)) {
        theTbCaptureVideo->setIcon(theRecordIcon);
        theTlCapFile->setEnabled(true);
        theLeCapFile->setEnabled(true);
        theTlCapComp->setEnabled(true);
        for (QWidget* control :
             std::initializer_list<QWidget*>{thePbCapFile, theCbCapComp, thePbOutputProp, theCbVideoRes})
            control->setEnabled(!aToggled);
    } else {
        // If the device rejects the file or compressor, the capture checkbox is rolled back.
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Invalid compressor"),
                                 tr("Cannot use selected compressor. Media type can be incompatible."));
        resetAviCapture();
    }
    setWaitCursor(false);
}

void SfGuiDeviceControler::endFailedRecording()
{
    // This runs queued from playoutLiveFrame, so the recording may already be over by then. Only a
    // recording still running is stopped, by ending live view, which also finishes it.
    if (theCurrentDevice && theCurrentDevice->isVideoDevice() && theCurrentDevice->isRecording()) {
        slotLiveVideoToggled(false);
        setCheckedQuietly(theTbPlay, false);
    }
}

void SfGuiDeviceControler::finishRecording()
{
    // A failed recording left the capture file as it was: there is no new clip to open.
    const QString failure = theCurrentDevice ? theCurrentDevice->getRecordingError() : QString();
    if (!failure.isEmpty()) {
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Recording failed"),
                                 tr("The recording could not be completed; the capture file was not changed.") +
                                     QLatin1Char('\n') + failure);
        return;
    }
    // The clip is the file named in the capture field, which is the file just recorded.
    const QFileInfo clip(theLeCapFile->text());
    VnAppError error;
    bool handled = false;
    VnSFSignalCenter* center = VnSFSignalCenter::getInstance();
    // Opening the clip announces new media, which must not end live view a second time.
    disconnect(center, &VnSFSignalCenter::signalNewMediaReady, this, &SfGuiDeviceControler::slotNewMediaReadyInKernel);
    center->emitSignalMediaLoadRequest(clip.absoluteFilePath(), true, handled, error);
    // Reconnected right after the request, so that later new media ends a video device's live view
    // again.
    connect(center, &VnSFSignalCenter::signalNewMediaReady, this, &SfGuiDeviceControler::slotNewMediaReadyInKernel);

    // Nobody opened the clip unless somebody said so: then the image shown before live view
    // comes back as after any live view, and the capture file keeps its name.
    if (!handled || error.isError())
        return;
    // The window title names the clip that has just been opened.
    if (QWidget* main = VnMainWidget::get())
        main->setWindowTitle(QStringLiteral("Tavrel [") + clip.fileName() + QLatin1Char(']'));
    // The opened clip replaces the image shown before live view, so the saved copy is dropped and
    // restoreSavedImage later finds nothing to hand back.
    theSavedImage.reset();
    // The next recording goes to a fresh name, so this clip is not overwritten.
    incrementCaptureFileName();
}

void SfGuiDeviceControler::incrementCaptureFileName()
{
    // Splits the base name into a trailing run of digits and the text before it. "clip09.avi"
    // gives "clip" and "09", which becomes "clip10". "take.avi" has no digits and becomes "take1".
    const QFileInfo file(theLeCapFile->text());
    const QString base = file.completeBaseName();
    qsizetype digits = base.size();
    // When the loop ends, digits is the index of the first trailing digit, or the size of the base
    // name if there are none.
    while (digits > 0 && base.at(digits - 1) >= QLatin1Char('0') && base.at(digits - 1) <= QLatin1Char('9'))
        --digits;
    const QString number = base.mid(digits);
    const QString next = number.isEmpty() ? base + QLatin1Char('1') : base.left(digits) + incrementedNumber(number);
    // The new name is built from the absolute path with '/' separators and always ends in ".avi",
    // whatever the old suffix was.
    const QString name = file.absolutePath() + QLatin1Char('/') + next + QStringLiteral(".avi");
    theLeCapFile->setText(name);
    VnAppSettings::theLastAviFile = name;
}
