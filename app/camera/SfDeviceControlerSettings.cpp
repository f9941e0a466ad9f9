// Device settings of the camera control panel: the mode lists, the resolution, the optical zoom,
// the battery and the device's property dialogs. Every list shows what the device reports back,
// not what the user chose.
#include "SfGuiDeviceControler.h"

#include "VnPhotoDevice.h"
#include "VnPrompt.h"
#include "VnScEditor.h"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>

namespace {
// The text shown when a device reports -1, or a code that no entry has.
const QString NO_VALUE = QStringLiteral("-");

// The entries of aModes in their order; aCurrent is selected (the last entry of that code when
// several have it), "-" is added and selected for -1, and nothing is selected for a code that no
// entry has.
void fillModeBoxes(const QList<QComboBox*>& aBoxes, const QMap<QString, int>& aModes, int aCurrent)
{
    // row counts entries in the map's key order, so the boxes list the texts sorted, and a
    // selected row is an index into that order.
    int selected = -1;
    int row = 0;
    for (auto entry = aModes.constBegin(); entry != aModes.constEnd(); ++entry, ++row) {
        for (QComboBox* box : aBoxes)
            box->addItem(entry.key());
        // Later matches overwrite earlier ones, so when two entries share the code, the later one
        // is selected.
        if (entry.value() == aCurrent)
            selected = row;
    }
    // For -1, "-" is appended after all entries and selected: with three entries it lands at row
    // 3.
    if (aCurrent == -1) {
        for (QComboBox* box : aBoxes)
            box->addItem(NO_VALUE);
        selected = row;
    }
    // selected stays -1 for a code no entry has, which leaves every box without a current item.
    for (QComboBox* box : aBoxes)
        box->setCurrentIndex(selected);
}
} // namespace

// --- lists ------------------------------------------------------------------------------------------

void SfGuiDeviceControler::clearDeviceLists()
{
    // The boxes and their maps are cleared together, so a lookup by text never finds an entry left
    // over from an earlier device.
    for (QComboBox* box : {theCbResolution, theCbVideoRes, theCbFlashMode, theCbFocusMode, theCbISO, theCbQuality})
        box->clear();
    theResolutionTypes.clear();
    theFlashModes.clear();
    theFocusModes.clear();
    theISOValues.clear();
    theQualityModes.clear();
}

void SfGuiDeviceControler::fillDeviceLists()
{
    // Each map goes from shown text to device code. The boxes are filled from these maps, and the
    // selection slots look codes up in them.
    theResolutionTypes = theCurrentDevice->getResolutionTypes();
    theFlashModes = theCurrentDevice->getFlashModes();
    theFocusModes = theCurrentDevice->getFocusModes();
    theISOValues = theCurrentDevice->getISOValues();
    theQualityModes = theCurrentDevice->getQualityModes();
    const int resolution = theCurrentDevice->getResolution();
    const int flash = theCurrentDevice->getFlashMode();
    const int focus = theCurrentDevice->getFocusMode();
    const int iso = theCurrentDevice->getISO();
    const int quality = theCurrentDevice->getQualityMode();

    // The still and video resolution boxes share one list, and both are filled from it.
    fillModeBoxes({theCbResolution, theCbVideoRes}, theResolutionTypes, resolution);
    fillModeBoxes({theCbFlashMode}, theFlashModes, flash);
    fillModeBoxes({theCbFocusMode}, theFocusModes, focus);
    fillModeBoxes({theCbISO}, theISOValues, iso);
    fillModeBoxes({theCbQuality}, theQualityModes, quality);

    // Showing the device's zoom is not a request to zoom.
    const bool blocked = theSlZoom->blockSignals(true);
    // The zoom range runs from 10 (x1) to the device maximum, with ticks at a tenth of the span: a
    // maximum of 40 gives ticks every 3.
    const int maximum = theCurrentDevice->getZoomRange();
    theSlZoom->setRange(10, maximum);
    theSlZoom->setTickInterval((maximum - 10) / 10);
    const int zoom = theCurrentDevice->getZoom();
    // A negative zoom is shown as 1, which lies below the minimum of 10, so the slider clamps it
    // to 10.
    theSlZoom->setValue(zoom < 0 ? 1 : zoom);
    // Restores the earlier blocking state rather than unblocking outright, so a caller that had
    // blocked signals keeps them blocked.
    theSlZoom->blockSignals(blocked);
}

// Finds the text for aCode by scanning values in key order. It returns "-" when no entry has the
// code; with aLast it returns the last matching text, otherwise the first.
QString SfGuiDeviceControler::modeText(const QMap<QString, int>& aModes, int aCode, bool aLast)
{
    QString text = NO_VALUE;
    for (auto entry = aModes.constBegin(); entry != aModes.constEnd(); ++entry) {
        if (entry.value() != aCode)
            continue;
        text = entry.key();
        if (!aLast)
            break;
    }
    return text;
}

void SfGuiDeviceControler::showModeText(const QList<QComboBox*>& aBoxes, const QString& aText)
{
    // Only the first box is checked; all boxes are expected to hold the same items, as
    // fillModeBoxes gives them. aBoxes must not be empty.
    const bool missing = aBoxes.first()->findText(aText) < 0;
    for (QComboBox* box : aBoxes) {
        if (missing)
            box->addItem(aText);
        // After a missing text is added, findText finds it, so every box shows exactly aText.
        box->setCurrentIndex(box->findText(aText));
    }
}

// Sends the chosen code if the text is known, then reads back what the device really uses and
// corrects the box when that differs.
void SfGuiDeviceControler::selectMode(QComboBox* aBox, const QMap<QString, int>& aModes, const QString& aChosen,
                                      bool (VnPhotoDevice::*aSet)(int), int (VnPhotoDevice::*aGet)())
{
    if (!theCurrentDevice)
        return;
    // A text without an entry, such as "-", is not sent to the device.
    if (aModes.contains(aChosen))
        (theCurrentDevice->*aSet)(aModes.value(aChosen));
    const QString used = modeText(aModes, (theCurrentDevice->*aGet)());
    // A choice the device refused or changed is replaced by the mode it actually uses; "-" is
    // added if the device reports a code no entry has.
    if (used != aChosen)
        showModeText({aBox}, used);
}

void SfGuiDeviceControler::slotFlashModeSelected(const QString& aMode)
{
    selectMode(theCbFlashMode, theFlashModes, aMode, &VnPhotoDevice::setFlashMode, &VnPhotoDevice::getFlashMode);
}

void SfGuiDeviceControler::slotFocusModeSelected(const QString& aMode)
{
    selectMode(theCbFocusMode, theFocusModes, aMode, &VnPhotoDevice::setFocusMode, &VnPhotoDevice::getFocusMode);
}

void SfGuiDeviceControler::slotISOSelected(const QString& aISO)
{
    selectMode(theCbISO, theISOValues, aISO, &VnPhotoDevice::setISO, &VnPhotoDevice::getISO);
}

void SfGuiDeviceControler::slotQualitySelected(const QString& aMode)
{
    // This check matters because verifyResolution dereferences theCurrentDevice without checking
    // it.
    if (!theCurrentDevice)
        return;
    selectMode(theCbQuality, theQualityModes, aMode, &VnPhotoDevice::setQualityMode, &VnPhotoDevice::getQualityMode);
    // A quality can bring a resolution of its own.
    verifyResolution();
}

void SfGuiDeviceControler::verifyResolution()
{
    // Both resolution boxes are corrected when the device's resolution no longer matches the shown
    // text.
    const QString used = modeText(theResolutionTypes, theCurrentDevice->getResolution());
    if (used != theCbResolution->currentText())
        showModeText({theCbResolution, theCbVideoRes}, used);
}

void SfGuiDeviceControler::verifyQuality()
{
    const QString used = modeText(theQualityModes, theCurrentDevice->getQualityMode());
    if (used != theCbQuality->currentText())
        showModeText({theCbQuality}, used);
}

void SfGuiDeviceControler::slotResolutionSelected(const QString& aResolution)
{
    if (!theCurrentDevice)
        return;
    // Only a known text sets a resolution, but the boxes are brought in line with the device below
    // in any case.
    if (theResolutionTypes.contains(aResolution)) {
        const int code = theResolutionTypes.value(aResolution);
        if (theCurrentDevice->isVideoDevice()) {
            // A running live view restarts at the new size; the panel's own live state (the
            // saved image) stays, and the first frame of the new size announces the change.
            const QSize before = theCurrentDevice->getImageSize();
            const bool live = theTbPlay->isChecked();
            // A running live view is stopped and restarted around the size change.
            if (live)
                theCurrentDevice->setLiveVideo(false, this, theScEditor);
            theCurrentDevice->setResolution(code);
            if (live) {
                theCurrentDevice->setLiveVideo(true, this, theScEditor);
                // playoutLiveFrame announces the change once a frame of thePendingNewSize arrives.
                thePendingOldSize = before;
                thePendingNewSize = theCurrentDevice->getImageSize();
            }
        } else {
            theCurrentDevice->setResolution(code);
        }
    }
    // Both lists show the resolution the device really uses.
    showModeText({theCbResolution, theCbVideoRes}, modeText(theResolutionTypes, theCurrentDevice->getResolution()));
    // A resolution can bring a quality of its own.
    verifyQuality();
    offerCompressors();
}

// --- zoom ---------------------------------------------------------------------------------------------

void SfGuiDeviceControler::deleteZoomTexts()
{
    // The loop uses references so every slot is reset to null after deletion; deleting a null slot
    // does nothing.
    for (QGraphicsSimpleTextItem*& text : theZoomTexts) {
        delete text;
        text = nullptr;
    }
}

void SfGuiDeviceControler::showZoomTexts()
{
    // The zoom is stored in tenths: 25 is shown as "Zoom: x2.5".
    const QString text = QStringLiteral("Zoom: x") + QString::number(theCurrentDevice->getZoom() / 10.0, 'g', 6);
    for (QGraphicsSimpleTextItem* item : theZoomTexts) {
        if (item)
            item->setText(text);
    }
}

void SfGuiDeviceControler::slotZoomSliderPressed()
{
    if (!theCurrentDevice || !thePreviewCanvas)
        return;
    deleteZoomTexts();
    // Two copies of the text are drawn: the second is white, one pixel right and down, and stacked
    // above the first as its shadow.
    theZoomTexts[0] = thePreviewCanvas->addSimpleText(QString());
    theZoomTexts[0]->setPos(5, 220);
    theZoomTexts[0]->setZValue(0);
    theZoomTexts[1] = thePreviewCanvas->addSimpleText(QString());
    theZoomTexts[1]->setBrush(QColor(QStringLiteral("white")));
    theZoomTexts[1]->setPos(6, 221);
    theZoomTexts[1]->setZValue(1);
    showZoomTexts();
    updatePreviewCanvas();
}

void SfGuiDeviceControler::slotZoomChanged(int aZoom)
{
    if (!theCurrentDevice || !theZoomTimer)
        return;
    // Only a value the slider rests on for 300 ms reaches the camera.
    thePendingZoom = aZoom;
    // Each move stores the value and restarts the timer, so only the last value reaches
    // slotZoomTimerElapsed.
    theZoomTimer->start(300);
}

void SfGuiDeviceControler::slotZoomTimerElapsed()
{
    if (!theCurrentDevice)
        return;
    // thePendingZoom holds the last value the slider moved to.
    theCurrentDevice->setZoom(thePendingZoom);
    showZoomTexts();
}

void SfGuiDeviceControler::slotZoomSliderReleased()
{
    deleteZoomTexts();
    updatePreviewCanvas();
}

// --- battery --------------------------------------------------------------------------------------------

void SfGuiDeviceControler::startBatteryTimer(bool on)
{
    // Switching off stops polling and greys the battery bar out.
    if (!on) {
        if (theBatteryTimer)
            theBatteryTimer->stop();
        thePrBBattery->setEnabled(false);
        return;
    }
    // The battery is polled every 20 s, and read once right away so the bar is filled without
    // waiting.
    if (theBatteryTimer)
        theBatteryTimer->start(20000);
    thePrBBattery->setEnabled(true);
    slotBatteryTimerElapsed();
}

void SfGuiDeviceControler::slotBatteryTimerElapsed()
{
    if (!theCurrentDevice)
        return;
    const int level = theCurrentDevice->getBatteryStatus();
    // A negative level means the device reports no battery state.
    if (level < 0) {
        thePrBBattery->setEnabled(false);
        return;
    }
    thePrBBattery->setEnabled(true);
    // 25 or below uses the low palette: 25 shows as low, 26 as normal.
    thePrBBattery->setPalette(level > 25 ? theBatteryPalette : theLowBatteryPalette);
    thePrBBattery->setValue(level);
}

// --- property dialogs -----------------------------------------------------------------------------------

void SfGuiDeviceControler::slotFilterPropClicked()
{
    if (theCurrentDevice && !theCurrentDevice->execFilterPropertyDialog(this))
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Filter settings failed"),
                                 tr("The device does not provide filter settings."));
}

void SfGuiDeviceControler::slotCrossbPropClicked()
{
    if (theCurrentDevice && !theCurrentDevice->execCrossbarPropertyDialog(this))
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Input settings failed"),
                                 tr("The device does not provide input settings."));
}

void SfGuiDeviceControler::slotCapturePropClicked()
{
    if (!theCurrentDevice)
        return;
    // The size before the dialog becomes the old size that the next frames announce.
    const QSize before = theCurrentDevice->getImageSize();
    if (!theCurrentDevice->execCapturePropertyDialog(this)) {
        VnPrompt::get()->message(QMessageBox::Warning, this, tr("Output settings failed"),
                                 tr("The device does not provide output settings."));
        return;
    }
    // The user may have changed the output format in the dialog.
    showModeText({theCbVideoRes}, modeText(theResolutionTypes, theCurrentDevice->getResolution(), true));
    thePendingOldSize = before;
    thePendingNewSize = theCurrentDevice->getImageSize();
    offerCompressors();
}
