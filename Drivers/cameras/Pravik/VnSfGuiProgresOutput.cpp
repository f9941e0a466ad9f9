/*
 * Builds the output dialog around the driver's shared record and mode list. setPreviewImage fills
 * the resolution and field lists and the interval and rate ranges, then calls updateFromCamera to
 * show the record's choices. slotPreparePreviewPixmap redraws the sensor picture and the field
 * rectangle whenever resolution or field changes. apply turns the chosen field index and the
 * dragged rectangle back into sensor coordinates in the record. The interval and frame-rate spin
 * boxes follow each other, and each slot blocks the other box's signals so they do not echo back
 * and forth.
 */
#include "VnSfGuiProgresOutput.h"

#include "VnProgresDevice.h"
#include "VnSfGuiProgresPreview.h"

#include <QPixmap>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr int ProgresPreviewWidth = 160;
constexpr int ProgresPreviewHeight = 120;

// Rounds up to the next multiple of 4 by adding 3 and clearing the low two bits, e.g. 463 becomes
// 466 & ~3 = 464; multiples of 4 stay as they are.
int progresRoundUp4(int aValue)
{
    return (aValue + 3) & ~3;
}
} // namespace

VnSfGuiProgresOutput::VnSfGuiProgresOutput(MexCameraId aCameraId, QWidget* aParent)
    : QDialog(aParent), theCameraId(aCameraId), thePreview(new VnSfGuiProgresPreview(this)),
      theDriver(VnProgresDevice::getInstance())
{
    setupUi(this);
    // The designer's placeholder is swapped for the live preview widget at the same position in
    // the layout.
    theVlPreview->removeWidget(thePlDummy);
    delete thePlDummy;
    thePlDummy = nullptr;
    theVlPreview->insertWidget(0, thePreview);
    thePreview->setMinimumSize(ProgresPreviewWidth, ProgresPreviewHeight);

    connect(thePbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(theCbResolution, &QComboBox::activated, this, &VnSfGuiProgresOutput::slotPreparePreviewPixmap);
    connect(theCbField, &QComboBox::activated, this, &VnSfGuiProgresOutput::slotPreparePreviewPixmap);
    // Tone mapping applies only to 16-bit pictures, so its box is enabled exactly while the 16-bit
    // button is checked.
    connect(theRb16Bit, &QRadioButton::toggled, theChBToneMap, &QWidget::setEnabled);
    connect(theSbInterval, &QSpinBox::valueChanged, this, &VnSfGuiProgresOutput::slotIntervalChanged);
    connect(theSbFps, &QSpinBox::valueChanged, this, &VnSfGuiProgresOutput::slotFpsChanged);
}

int VnSfGuiProgresOutput::codeAt(int aPosition) const
{
    // Out-of-range positions, including the -1 of an empty or unselected combo box, give -1, which
    // apply and slotPreparePreviewPixmap treat as no mode.
    return aPosition >= 0 && aPosition < theCodes.size() ? theCodes[aPosition] : -1;
}

void VnSfGuiProgresOutput::setPreviewImage(const QImage& anImage)
{
    const MexCameraTypeInfo& info = theDriver->typeInfo();
    // The combo box is filled in the order of the driver's mode codes, and each code's name comes
    // from the camera type table; a code without an entry in that table adds no item.
    theCodes = theDriver->modeCodes();
    {
        const QSignalBlocker blocker(theCbResolution);
        theCbResolution->clear();
        for (int code : std::as_const(theCodes))
            for (int i = 0; i < std::clamp(info.modeCount, 0, MexMaxModes); ++i)
                if (info.modes[i].code == code) {
                    int length = 0;
                    // Mode names are fixed-size character arrays that need not end in a zero, so
                    // the length is counted up to MexNameLength at most.
                    while (length < MexNameLength && info.modes[i].name[length] != 0)
                        ++length;
                    theCbResolution->addItem(QString::fromUtf8(info.modes[i].name, length));
                    break;
                }
    }
    thePreviewImage = anImage;
    {
        const QSignalBlocker blocker(theCbField);
        theCbField->clear();
        theCbField->addItems(
            {QStringLiteral("Full"), QStringLiteral("1/2"), QStringLiteral("1/3"), QStringLiteral("1/4")});
    }
    const quint32 exposure = theDriver->settings().getExposure();
    if (exposure > 0) {
        // No interval shorter than the exposure, no rate faster than it allows; an interval of
        // 0 would record at no rate at all.
        theSbInterval->setMinimum(std::max(1, int(exposure / 1000)));
        // This call is not signal-blocked, so slotIntervalChanged runs too. The interval is also
        // clamped to the new minimum, e.g. an exposure of 100000 µs gives a minimum of 100 ms, so
        // 40 becomes 100 and the rate becomes 10 fps.
        theSbInterval->setValue(40);
        theSbFps->setValue(1000 / theSbInterval->value());
        theSbFps->setMaximum(int(1000000 / exposure));
    } else {
        theSbInterval->setValue(40);
        theSbFps->setValue(1000 / theSbInterval->value());
    }
    updateFromCamera();
    slotPreparePreviewPixmap();
}

void VnSfGuiProgresOutput::updateFromCamera()
{
    const ProgresSettings& record = theDriver->settings();
    const int width = theDriver->typeInfo().sensorWidth;
    {
        const QSignalBlocker blockerResolution(theCbResolution);
        const QSignalBlocker blockerField(theCbField);
        // indexOf gives -1 for a mode missing from the list, which leaves the resolution box
        // without a selection.
        theCbResolution->setCurrentIndex(int(theCodes.indexOf(record.mode)));
        if (record.mode == 1) {
            const int read = record.regionRight - record.regionLeft + 1;
            if (read > 0) {
                // The field is recognised by how many times the read width fits the sensor, e.g.
                // 2592 / 864 = 3 selects index 2 ("1/3"). A ratio more than 0.5 away from 1 to 4
                // leaves the field index as it was.
                const double ratio = double(width) / read;
                for (int k = 1; k <= 4; ++k)
                    if (std::abs(ratio - k) < 0.5) {
                        theCbField->setCurrentIndex(k - 1);
                        break;
                    }
            }
        } else {
            theCbField->setCurrentIndex(0);
        }
        theCbField->setEnabled(record.mode == 1);
    }
    {
        const QSignalBlocker blocker8(theRb8Bit);
        const QSignalBlocker blocker16(theRb16Bit);
        const bool eight = record.snapshotFormat != ProgresSettings::FullDepth;
        theRb8Bit->setChecked(eight);
        theRb16Bit->setChecked(!eight);
        theChBToneMap->setEnabled(!eight);
    }
    theChBToneMap->setChecked(record.postProcessing & ProgresSettings::ToneMapping);
    // Kept so that slotPreparePreviewPixmap can place the field rectangle where the record last
    // put it.
    theRegionLeft = record.regionLeft;
    theRegionTop = record.regionTop;
    // Not signal-blocked, so the frame-rate box follows through slotIntervalChanged.
    theSbInterval->setValue(int(record.recordingInterval.load()));
}

void VnSfGuiProgresOutput::slotFpsChanged(int aFps)
{
    if (aFps < 0)
        return;
    const QSignalBlocker blocker(theSbInterval);
    // A rate of 0 maps to a one-second interval; otherwise the division is integer, e.g. 25 fps
    // gives 40 ms and 30 fps gives 33 ms.
    theSbInterval->setValue(aFps == 0 ? 1000 : 1000 / aFps);
}

void VnSfGuiProgresOutput::slotIntervalChanged(int anInterval)
{
    // Guards the division below against 0.
    if (anInterval <= 0)
        return;
    const QSignalBlocker blocker(theSbFps);
    theSbFps->setValue(1000 / anInterval);
}

QSize VnSfGuiProgresOutput::queryImageSize(int aMode) const
{
    MexAcqParams params;
    // The parameter block is zeroed and tagged with its kind and size before use, then asks for
    // the whole sensor.
    std::memset(static_cast<void*>(&params), 0, sizeof(params));
    params.kind = MexAcqParamsKind;
    params.size = MexAcqParamsSize;
    params.mode = aMode;
    params.right = theDriver->typeInfo().sensorWidth;
    params.bottom = theDriver->typeInfo().sensorHeight;
    MexAcqInfo info;
    if (mexGetAcquisitionInfo(theCameraId, &params, &info) != MexOk)
        return QSize(-1, -1);
    return QSize(info.width, info.height);
}

void VnSfGuiProgresOutput::slotPreparePreviewPixmap()
{
    const int code = codeAt(theCbResolution->currentIndex());
    {
        const QSignalBlocker blocker(theCbField);
        // Only the first mode reads a part of the sensor.
        if (code != 1) {
            theCbField->setCurrentIndex(0);
            theCbField->setEnabled(false);
        } else {
            theCbField->setEnabled(true);
        }
    }
    const QSize size = queryImageSize(code);
    // When the camera cannot report the mode's size, the old pixmap and rectangle stay as they
    // are.
    if (size.width() < 1 || size.height() < 1)
        return;
    const MexCameraTypeInfo& info = theDriver->typeInfo();
    // E.g. a mode delivering 1296 pixels across a 2592-wide sensor gives c = 0.5, so the image is
    // scaled to 80 x 60 and shown at 160 x 120.
    const double c = double(size.width()) / info.sensorWidth;
    // The picture as coarse as the chosen mode makes it; the label stretches it back.
    const QSize coarse(int(c * ProgresPreviewWidth), int(c * ProgresPreviewHeight));
    thePreview->setPixmap(
        thePreviewImage.isNull() || coarse.isEmpty()
            ? QPixmap()
            : QPixmap::fromImage(thePreviewImage.scaled(coarse, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    const int k = theCbField->currentIndex() + 1;
    // Sensor coordinates are scaled down to the 160 x 120 preview in 64-bit arithmetic, e.g. left
    // 864 on a 2592-wide sensor gives 864 * 160 / 2592 = 53. The rectangle is 1/k of the preview,
    // so at k = 3 its right edge is 53 + 53 - 1 = 105.
    const int left = int(qint64(theRegionLeft) * ProgresPreviewWidth / info.sensorWidth);
    const int top = int(qint64(theRegionTop) * ProgresPreviewHeight / info.sensorHeight);
    thePreview->setRect(
        QRect(QPoint(left, top), QPoint(left + ProgresPreviewWidth / k - 1, top + ProgresPreviewHeight / k - 1)),
        VnSfGuiFieldPreview::DragBoth);
}

void VnSfGuiProgresOutput::apply()
{
    ProgresSettings& record = theDriver->settings();
    const int width = theDriver->typeInfo().sensorWidth;
    const int height = theDriver->typeInfo().sensorHeight;
    const int k = theCbField->currentIndex() + 1;
    // Any partial field forces mode 1, whatever the resolution box shows.
    if (k > 1) {
        record.mode = 1;
        const QRect rect = thePreview->getRect();
        const int fieldWidth = progresRoundUp4(width / k);
        const int fieldHeight = progresRoundUp4(height / k);
        // Rounding the field up may carry it past the sensor's edge: it is moved back inside.
        record.regionLeft =
            std::clamp(int(double(width) / ProgresPreviewWidth * rect.left()), 0, std::max(0, width - fieldWidth));
        record.regionTop =
            std::clamp(int(double(height) / ProgresPreviewHeight * rect.top()), 0, std::max(0, height - fieldHeight));
        record.regionRight = record.regionLeft + fieldWidth;
        record.regionBottom = record.regionTop + fieldHeight;
    } else {
        const int code = codeAt(theCbResolution->currentIndex());
        // With no valid selection, codeAt gives -1 and the record's mode is kept.
        if (code > 0)
            record.mode = code;
        record.regionLeft = 0;
        record.regionTop = 0;
        record.regionRight = width;
        record.regionBottom = height;
    }
    const int flags = record.postProcessing;
    // Only the tone-mapping bit changes; the other post-processing flags are left as they were.
    record.postProcessing =
        theChBToneMap->isChecked() ? flags | ProgresSettings::ToneMapping : flags & ~ProgresSettings::ToneMapping;
    record.snapshotFormat = theRb8Bit->isChecked() ? ProgresSettings::EightBits : ProgresSettings::FullDepth;
    record.recordingInterval = double(theSbInterval->value());
}
