/*
 * Runs the output settings dialog for a U2Controller. The constructor swaps the form's placeholder
 * label for a field preview, reads the camera's lists and values into the controls through
 * updateFromCamera and fillCombo, and then enables only the controls that the chosen exposure mode
 * allows. Each combo box keeps a map from shown text to controller value, and valueOf turns the
 * current text back into that value, or -1. slotPreparePreviewPixmap combines scan mode,
 * resolution and field into a scaled snapshot and a draggable field rectangle. apply writes the
 * enabled controls and the rectangle's offset back under the controller's lock.
 */
#include "VnSfGuiDs2Output.h"

#include "Ds2Parameters.h"
#include "VnSfGuiDS2Preview.h"

#include <QPixmap>

VnSfGuiDs2Output::VnSfGuiDs2Output(U2Controller* aController, QWidget* aParent)
    : QDialog(aParent), theController(aController)
{
    setupUi(this);
    // The preview is created inside the display group box, so it already has the placeholder's
    // parent when the layout swap happens.
    thePreview = new VnSfGuiDS2Preview(theGbDisplay);
    thePreview->setMinimumSize(160, 120);
    thePreview->setScaledContents(true);
    // replaceWidget hands back the layout item that held the placeholder; the item and then the
    // placeholder are deleted, and the pointer is cleared so the form no longer names a freed
    // label.
    delete theDisplayLayout->replaceWidget(thePlDummy, thePreview);
    delete thePlDummy;
    thePlDummy = nullptr;
    connect(thePbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The lists are filled before the mode check, which reads theExposureModes to decide what to
    // disable.
    updateFromCamera();
    slotCheckMode();
    // The boxes are wired through activated, which Qt emits on a user's choice and not on the
    // setCurrentIndex calls made while they are filled.
    connect(theCbResolution, &QComboBox::activated, this, &VnSfGuiDs2Output::slotPreparePreviewPixmap);
    connect(theCbField, &QComboBox::activated, this, &VnSfGuiDs2Output::slotPreparePreviewPixmap);
    connect(theCbScanMode, &QComboBox::activated, this, &VnSfGuiDs2Output::slotPreparePreviewPixmap);
    connect(theCbMode, &QComboBox::activated, this, &VnSfGuiDs2Output::slotCheckMode);
}

VnSfGuiDs2Output::~VnSfGuiDs2Output() = default;

void VnSfGuiDs2Output::updateFromCamera()
{
    // Without a controller every control keeps the form's state and every map stays empty.
    if (!theController)
        return;
    std::shared_ptr<U2Capture> capture;
    std::shared_ptr<U2Exposure> exposure;
    // A refused interface request drops any pointer it may have left, so the controls of that
    // interface are skipped below.
    if (u2Failed(theController->capture(capture)))
        capture.reset();
    if (u2Failed(theController->exposure(exposure)))
        exposure.reset();
    if (capture)
        fillCombo([&capture](U2ParameterPtr& p) { return capture->resolution(p); }, theCbResolution, theResolutions);
    // The scan mode list comes from the controller itself, so it is filled even when the capture
    // interface is refused.
    fillCombo([this](U2ParameterPtr& p) { return theController->scanMode(p); }, theCbScanMode, theScanModes);
    if (capture)
        fillCombo([&capture](U2ParameterPtr& p) { return capture->field(p); }, theCbField, theFields);
    if (exposure) {
        fillCombo([&exposure](U2ParameterPtr& p) { return exposure->time(p); }, theCbTime, theExposureTimes);
        fillCombo([&exposure](U2ParameterPtr& p) { return exposure->mode(p); }, theCbMode, theExposureModes);
        // A refused gain or bias read leaves its spin box as it was; a value that is read is
        // clamped by the spin box to its range.
        qint32 value = 0;
        if (!u2Failed(Ds2Parameters::readValue([&exposure](U2ParameterPtr& p) { return exposure->gain(p); }, value)))
            theSbGain->setValue(value);
        if (!u2Failed(Ds2Parameters::readValue([&exposure](U2ParameterPtr& p) { return exposure->bias(p); }, value)))
            theSbBias->setValue(value);
    }
    if (capture) {
        // The offsets are kept in sensor pixels; slotPreparePreviewPixmap scales them to the 160
        // by 120 preview.
        qint32 value = 0;
        if (!u2Failed(
                Ds2Parameters::readValue([&capture](U2ParameterPtr& p) { return capture->fieldOffsetX(p); }, value)))
            theFieldOffsetX = value;
        if (!u2Failed(
                Ds2Parameters::readValue([&capture](U2ParameterPtr& p) { return capture->fieldOffsetY(p); }, value)))
            theFieldOffsetY = value;
    }
}

void VnSfGuiDs2Output::fillCombo(const std::function<U2Status(U2ParameterPtr&)>& aGetter, QComboBox* aCombo,
                                 QMap<QString, int>& anEntries)
{
    U2ParameterPtr parameter;
    std::shared_ptr<U2ValueList> list;
    qint32 count = 0;
    // When the list cannot be opened, the combo box and its map keep their previous contents.
    if (u2Failed(Ds2Parameters::openList(aGetter, parameter, list, count)))
        return;
    QStringList texts;
    QMap<QString, int> entries;
    QString current;
    // Entries are numbered from 1, and at most MaxEntries are looked at however large the count
    // is.
    for (qint32 p = 1; p <= Ds2Parameters::MaxEntries; ++p) {
        // The count is asked anew for every entry.
        if (u2Failed(list->count(count)))
            return;
        if (p > count)
            break;
        U2Entry entry;
        // Negative values are dropped so that the -1 from valueOf can only mean that no entry is
        // chosen.
        if (u2Failed(list->entry(p, entry)) || entry.value < 0)
            continue;
        // Entries whose text starts with a blank or a mark are not offered.
        if (entry.text.isEmpty() || !entry.text.at(0).isLetterOrNumber())
            continue;
        qint32 value = 0;
        // A text whose value equals the parameter's current value becomes the selection; with
        // several matches the last one wins.
        if (!u2Failed(parameter->currentValue(value)) && value == entry.value)
            current = entry.text;
        // A repeated text is shown once, but insert overwrites its value, so the later entry's
        // value is the one apply writes.
        if (!entries.contains(entry.text))
            texts.append(entry.text);
        entries.insert(entry.text, entry.value);
    }
    // The combo and the map are replaced only here, so a refused count in the loop leaves both as
    // they were.
    anEntries = entries;
    aCombo->clear();
    aCombo->addItems(texts);
    // With no match the selection stays where addItems leaves it, on the first item.
    if (!current.isEmpty())
        aCombo->setCurrentIndex(aCombo->findText(current));
}

int VnSfGuiDs2Output::valueOf(const QComboBox* aCombo, const QMap<QString, int>& anEntries)
{
    return anEntries.value(aCombo->currentText(), -1);
}

void VnSfGuiDs2Output::slotCheckMode()
{
    // Every control is enabled first, so switching to another mode undoes the previous mode's
    // disabling.
    for (QWidget* control : std::initializer_list<QWidget*>{theCbResolution, theCbScanMode, theCbField, theCbTime,
                                                            theCbMode, theSbGain, theSbBias})
        control->setEnabled(true);
    // Mode 0 or 3 disables time and gain, 1 only gain, 2 only bias; -1 (no mode chosen) or any
    // other value leaves all enabled. apply skips the disabled controls.
    switch (valueOf(theCbMode, theExposureModes)) {
    case 0:
    case 3:
        theCbTime->setEnabled(false);
        theSbGain->setEnabled(false);
        break;
    case 1:
        theSbGain->setEnabled(false);
        break;
    case 2:
        theSbBias->setEnabled(false);
        break;
    default:
        break;
    }
}

void VnSfGuiDs2Output::setPreviewImage(const QImage& anImage, int aSensorWidth, int aSensorHeight)
{
    theSensorWidth = aSensorWidth;
    theSensorHeight = aSensorHeight;
    // Flipped once here, so each repaint scales the already flipped copy.
    thePreviewImage = anImage.mirrored(false, true);
    slotPreparePreviewPixmap();
}

void VnSfGuiDs2Output::slotPreparePreviewPixmap()
{
    const int scanMode = valueOf(theCbScanMode, theScanModes);
    const int resolution = valueOf(theCbResolution, theResolutions);
    const int field = valueOf(theCbField, theFields);
    // a and b are the scan mode's factors and r the resolution's; for example scan mode 3 gives a
    // = b = 0.5 and resolution 54 gives r = 0.125. Values not listed, -1 included, keep 1.0.
    double a = 1.0;
    double b = 1.0;
    switch (scanMode) {
    case 1:
    case 2:
    case 5:
    case 6:
    case 7:
        a = 0.5;
        break;
    case 3:
    case 8:
        a = 0.5;
        b = 0.5;
        break;
    default:
        break;
    }
    double r = 1.0;
    switch (resolution) {
    case 65:
    case 513:
    case 514:
        r = 0.5;
        break;
    case 52:
    case 515:
    case 517:
        r = 0.25;
        break;
    case 54:
        r = 0.125;
        break;
    default:
        break;
    }
    const double f = field;
    // q starts as r and is halved only for scan mode 3 on a sensor 1600 pixels wide.
    double q = r;
    bool valid = true;
    if (theSensorWidth == 1600) {
        // The narrow resolutions belong to the line scan modes and these to them.
        const bool narrow = resolution == 514 || resolution == 517;
        const bool lines = scanMode == 3 || scanMode == 5;
        // Valid only when both hold or neither does: resolution 514 with scan mode 5 passes, 514
        // with scan mode 0 fails.
        valid = narrow == lines;
        if (scanMode == 3)
            q = r * 0.5;
    }
    // A field below 1 divides nothing: no field is chosen.
    if (field < 1 || q / (a * b) > 1.0 || f * q > a)
        valid = false;
    // An invalid combination clears the picture and leaves the field rectangle where it was.
    if (!valid) {
        thePreview->setPixmap(QPixmap());
        return;
    }
    // For scan mode 0, resolution 65, field 2: width = int(0.5*160/1*2) = 160 and height = 120,
    // the full preview size.
    const int width = int(r * 160.0 / b * f);
    const int height = int(r * 120.0 / b * f);
    // Before setPreviewImage has supplied a snapshot the picture stays empty, but the rectangle is
    // still set below.
    if (!thePreviewImage.isNull())
        thePreview->setPixmap(
            QPixmap::fromImage(thePreviewImage.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    else
        thePreview->setPixmap(QPixmap());

    int x = 0;
    int y = 0;
    // Field 1 covers the whole picture, so its rectangle stays at the origin. Otherwise the
    // offsets are mapped from sensor pixels to the preview, e.g. 800 on a sensor 1600 pixels wide
    // gives x = 80.
    if (field != 1) {
        if (theSensorWidth > 0)
            x = int(qint64(theFieldOffsetX) * 160 / theSensorWidth);
        if (theSensorHeight > 0)
            y = int(qint64(theFieldOffsetY) * 120 / theSensorHeight);
    }
    if (scanMode == 3) {
        // In scan mode 3 the rectangle is a band 30 pixels high for field 4 and 60 otherwise,
        // centred vertically and dragged only sideways.
        const int rectHeight = field == 4 ? 30 : 60;
        thePreview->setRect(QRect(x, (120 - rectHeight) / 2, 160 / field, rectHeight),
                            VnSfGuiFieldPreview::DragHorizontal);
    } else {
        // Field 2, for example, gives an 80 by 60 rectangle at the scaled offset.
        thePreview->setRect(QRect(x, y, 160 / field, 120 / field), VnSfGuiFieldPreview::DragBoth);
    }
}

void VnSfGuiDs2Output::apply()
{
    if (!theController)
        return;
    // Without the lock another client is changing the camera: nothing is written.
    if (u2Failed(theController->lock(0.0)))
        return;
    std::shared_ptr<U2Capture> capture;
    std::shared_ptr<U2Exposure> exposure;
    // Both interfaces are required; on any refusal the lock is released before returning.
    if (u2Failed(theController->capture(capture)) || !capture || u2Failed(theController->exposure(exposure)) ||
        !exposure) {
        theController->unlock();
        return;
    }
    struct Choice
    {
        QComboBox* combo;
        const QMap<QString, int>* entries;
        std::function<U2Status(qint32)> set;
    };
    // Written in this order: resolution, scan mode, field, exposure mode, exposure time.
    const Choice choices[] = {
        {theCbResolution, &theResolutions, [&capture](qint32 v) { return capture->setResolution(v); }},
        {theCbScanMode, &theScanModes, [this](qint32 v) { return theController->setScanMode(v); }},
        {theCbField, &theFields, [&capture](qint32 v) { return capture->setField(v); }},
        {theCbMode, &theExposureModes, [&exposure](qint32 v) { return exposure->setMode(v); }},
        {theCbTime, &theExposureTimes, [&exposure](qint32 v) { return exposure->setTime(v); }}};
    // Returns false at the first refused write, leaving the later settings unwritten; the lock is
    // released afterwards either way.
    const auto write = [&]() -> bool {
        for (const Choice& choice : choices) {
            if (choice.combo->testAttribute(Qt::WA_Disabled))
                continue;
            const int value = valueOf(choice.combo, *choice.entries);
            // An empty box has no choice to write.
            if (value >= 0 && u2Failed(choice.set(value)))
                return false;
        }
        if (!theSbGain->testAttribute(Qt::WA_Disabled) && u2Failed(exposure->setGain(theSbGain->value())))
            return false;
        if (theSbBias->isEnabled() && u2Failed(exposure->setBias(theSbBias->value())))
            return false;
        const QRect rect = thePreview->getRect();
        // The rectangle's left edge is mapped back to sensor pixels, e.g. 80 on a sensor 1600
        // pixels wide gives 800.
        const int x = int(theSensorWidth * rect.left() / 160.0);
        // In scan mode 3 the band moves only sideways, so the vertical offset written is 0.
        const int y = valueOf(theCbScanMode, theScanModes) == 3 ? 0 : int(theSensorHeight * rect.top() / 120.0);
        // The Y offset is written only when the X offset was accepted.
        return !u2Failed(capture->setFieldOffsetX(x)) && !u2Failed(capture->setFieldOffsetY(y));
    };
    write();
    theController->unlock();
}
