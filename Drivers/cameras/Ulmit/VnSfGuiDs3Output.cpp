/*
 * Lets the user pick the DS-U3 output format, region, bit depth, tone mapping and recording pace,
 * and writes them back in apply. setPreviewImage has to come first: it fills the three format
 * boxes from the driver's format lists, bounds the interval and rate boxes by the shutter, loads
 * the camera's state through updateFromCamera and draws the preview. A user change to a format box
 * passes through formatChanged, which keeps the combination one the camera supports and then
 * redraws. The interval and rate boxes mirror each other under signal blockers. The region read in
 * updateFromCamera places the rectangle that updatePreview draws, and apply maps the dragged
 * rectangle back to sensor pixels.
 */
#include "VnSfGuiDs3Output.h"

#include "VnDs3Device.h"
#include "VnSfGuiDs3Preview.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {
// Size of the preview picture in pixels; the region rectangle lives in these coordinates and is
// scaled to or from the sensor's in updatePreview and apply.
constexpr int PreviewWidth = 160;
constexpr int PreviewHeight = 120;

// Replaces a box's items with the names in key order, so item i stands for the i-th position; the
// blocker keeps the clearing and adding from reaching any slot.
void fill(QComboBox* aBox, const QMap<int, QString>& aNames)
{
    const QSignalBlocker blocker(aBox);
    aBox->clear();
    for (const QString& name : aNames) // positions in order
        aBox->addItem(name);
}

// Moves a box's selection without emitting, so selections made by code do not run formatChanged.
void select(QComboBox* aBox, int aPosition)
{
    const QSignalBlocker blocker(aBox);
    aBox->setCurrentIndex(aPosition);
}
} // namespace

// The generated form holds a placeholder in the preview layout; it is taken out and freed, and the
// real preview takes its place at the top. The pointer is nulled so the form's member does not
// dangle.
VnSfGuiDs3Output::VnSfGuiDs3Output(VnDs3Device* aDriver, QWidget* aParent)
    : QDialog(aParent), thePreview(new VnSfGuiDs3Preview(this)), theDriver(aDriver)
{
    setupUi(this);
    theVlPreview->removeWidget(thePlDummy);
    delete thePlDummy;
    thePlDummy = nullptr;
    theVlPreview->insertWidget(0, thePreview);

    // Tone mapping can be ticked only while 16 bits is chosen.
    connect(theRb16Bit, &QRadioButton::toggled, theChBToneMap, &QWidget::setEnabled);
    // activated is emitted only for the user's choices, so selections made by code never reach
    // these slots.
    connect(theCbResolution, &QComboBox::activated, this, &VnSfGuiDs3Output::slotResChanged);
    connect(theCbSize, &QComboBox::activated, this, &VnSfGuiDs3Output::slotSizeChanged);
    connect(theCbScale, &QComboBox::activated, this, &VnSfGuiDs3Output::slotScaleChanged);
    connect(theSbInterval, &QSpinBox::valueChanged, this, &VnSfGuiDs3Output::slotIntervalChanged);
    connect(theSbFps, &QSpinBox::valueChanged, this, &VnSfGuiDs3Output::slotFpsChanged);
    connect(thePbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(thePbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The camera type number as Ds3Camera reports it; 0 when the call leaves the value unwritten.
int VnSfGuiDs3Output::cameraType() const
{
    int type = 0;
    Ds3Camera::get(u"CameraType", type);
    return type;
}

void VnSfGuiDs3Output::setPreviewImage(const QImage& anImage)
{
    const Ds3FormatLists& formats = theDriver->formats();
    fill(theCbResolution, formats.getResolutionNames());
    fill(theCbSize, formats.getSizingNames());
    fill(theCbScale, formats.getScalingNames());
    thePreviewImage = anImage;
    // No interval shorter than the exposure, no rate faster than it allows (a camera that
    // reports no exposure limits neither).
    const int shutter = theDriver->settings().getShutter();
    // Example: a shutter of 500 gives an interval minimum of 5 and a rate maximum of 200; a
    // shutter of 50000 would give 0 and 2, so both limits are held at 1 or more.
    if (shutter > 0) {
        theSbInterval->setMinimum(std::max(1, shutter / 100));
        theSbFps->setMaximum(std::max(1, 100000 / shutter));
    }
    // valueChanged is emitted only on a change, so the rate is also set by hand: 40 gives 1000 /
    // 40 = 25. updateFromCamera then replaces the interval with the record's.
    theSbInterval->setValue(40);
    {
        const QSignalBlocker blocker(theSbFps);
        theSbFps->setValue(1000 / theSbInterval->value());
    }
    // The camera's state is loaded before drawing, since updatePreview reads the selected boxes
    // and the region.
    updateFromCamera();
    updatePreview();
}

// The format boxes are moved only when the camera's format code decodes; otherwise they keep their
// previous selection.
void VnSfGuiDs3Output::updateFromCamera()
{
    int format = 0;
    Ds3Camera::get(u"Format", format);
    Ds3FormatLists::Decoded decoded;
    if (VnDs3Device::decodeFormat(format, decoded)) {
        const Ds3FormatLists& formats = theDriver->formats();
        select(theCbResolution, formats.getResolutionPosition(decoded.resolution));
        select(theCbSize, formats.getSizingPosition(decoded.sizing));
        select(theCbScale, formats.getScalingPosition(decoded.scaling));
    }
    Ds3Settings& record = theDriver->settings();
    const int mode = record.getCaptureColorMode();
    const bool eight = mode == SniCamGray8 || mode == SniCamColor8;
    {
        // Both radios are blocked, so the toggled connection does not fire and the tone-mapping
        // box is enabled by hand below.
        const QSignalBlocker blocker8(theRb8Bit);
        const QSignalBlocker blocker16(theRb16Bit);
        (eight ? theRb8Bit : theRb16Bit)->setChecked(true);
    }
    theChBToneMap->setEnabled(!eight);
    theChBToneMap->setChecked(record.postProcessing & Ds3Settings::ToneMapping);
    // Kept for updatePreview, which places the rectangle from these sensor coordinates.
    Ds3Camera::get(u"RoiLeft", theRoiLeft);
    Ds3Camera::get(u"RoiTop", theRoiTop);
    // Not blocked: slotIntervalChanged sets the rate to match.
    theSbInterval->setValue(int(record.recordingInterval.load()));
}

void VnSfGuiDs3Output::updatePreview()
{
    // Nothing is drawn for an unknown camera type or for a resolution without a positive size.
    const Ds3CameraType* type = Ds3FormatLists::cameraType(cameraType());
    if (!type)
        return;
    const QSize size = theDriver->formats().getResolutionSizeAt(theCbResolution->currentIndex());
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // Example: an 800-pixel-wide resolution on a 1600-pixel sensor gives e = 0.5, so the picture
    // is scaled to 80 x 60, or to 160 x 120 with the half-size region, where b = 2.
    const bool half = theDriver->formats().getSizingAt(theCbSize->currentIndex()) == Ds3FormatLists::SizingRoiHalf;
    const double b = half ? 2.0 : 1.0;
    const double e = double(size.width()) / type->sensor.width();
    // The picture as coarse as the chosen resolution makes it; the label stretches it back.
    thePreview->setPixmap(QPixmap::fromImage(thePreviewImage.scaled(
        int(b * e * PreviewWidth), int(b * e * PreviewHeight), Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    const double m = half ? 0.5 : 1.0;
    // The region's corner goes from sensor to preview pixels, e.g. left 400 on a 1600-pixel sensor
    // gives 400 * 160 / 1600 = 40; the rectangle covers half the preview in each direction with
    // the half-size region, and all of it otherwise.
    const QRect rect(theRoiLeft * PreviewWidth / type->sensor.width(),
                     theRoiTop * PreviewHeight / type->sensor.height(), int(PreviewWidth * m), int(PreviewHeight * m));
    thePreview->setRect(rect, VnSfGuiFieldPreview::DragBoth);
}

void VnSfGuiDs3Output::apply()
{
    const Ds3FormatLists& formats = theDriver->formats();
    const int sizing = formats.getSizingAt(theCbSize->currentIndex());
    // The format code is the sum of the three parts' codes, the same sum that formatChanged looks
    // up in the supported list.
    const int format = formats.getResolutionAt(theCbResolution->currentIndex()) + sizing +
                       formats.getScalingAt(theCbScale->currentIndex());
    Ds3Camera::set(u"Format", format); // flushed with the region below
    theDriver->setCurrentFormat(format);

    const Ds3CameraType* type = Ds3FormatLists::cameraType(cameraType());
    Ds3Settings& record = theDriver->settings();
    int left = 0;
    int top = 0;
    // Only the half-size region has a position; for any other sizing, or an unknown camera type,
    // the region goes to 0, 0. Example: preview left 40 on a 1600-pixel sensor gives 40 * 1600 /
    // 160 = 400.
    if (sizing == Ds3FormatLists::SizingRoiHalf && type) {
        const QRect rect = thePreview->getRect();
        left = int(rect.left() * double(type->sensor.width()) / PreviewWidth);
        top = int(rect.top() * double(type->sensor.height()) / PreviewHeight);
    }
    record.setRoi(left, top);
    const int flags = record.postProcessing;
    // Only the tone-mapping bit changes; the other post-processing flags are kept.
    record.postProcessing =
        theChBToneMap->isChecked() ? flags | Ds3Settings::ToneMapping : flags & ~Ds3Settings::ToneMapping;
    const int deep = type ? type->deepMode : 0;
    // 8 bits picks the colour or grey 8-bit mode by the record's colour flag; 16 bits picks the
    // camera type's deep mode, or 0 for an unknown type.
    record.setCaptureColorMode(theRb8Bit->isChecked() ? (record.colourCamera ? SniCamColor8 : SniCamGray8) : deep);
    record.recordingInterval = double(theSbInterval->value());
}

void VnSfGuiDs3Output::slotResChanged(int)
{
    formatChanged(ResolutionPart);
}

void VnSfGuiDs3Output::slotSizeChanged(int)
{
    formatChanged(SizingPart);
}

void VnSfGuiDs3Output::slotScaleChanged(int)
{
    formatChanged(ScalingPart);
}

// When the three boxes name an unsupported format, the first supported code whose changed part
// equals the new choice sets all three boxes; when none matches, the boxes stay as the user left
// them. The preview is redrawn either way.
void VnSfGuiDs3Output::formatChanged(Part aChanged)
{
    const Ds3FormatLists& formats = theDriver->formats();
    const int resolution = formats.getResolutionAt(theCbResolution->currentIndex());
    const int sizing = formats.getSizingAt(theCbSize->currentIndex());
    const int scaling = formats.getScalingAt(theCbScale->currentIndex());
    const QList<int>& supported = formats.getSupported();
    if (!supported.contains(resolution + sizing + scaling)) {
        for (int code : supported) {
            int r = 0;
            int s = 0;
            int c = 0;
            Ds3FormatLists::splitFormat(code, r, s, c);
            const bool matches = aChanged == ResolutionPart ? r == resolution
                                 : aChanged == SizingPart   ? s == sizing
                                                            : c == scaling;
            if (!matches)
                continue;
            select(theCbResolution, formats.getResolutionPosition(r));
            select(theCbSize, formats.getSizingPosition(s));
            select(theCbScale, formats.getScalingPosition(c));
            break;
        }
    }
    updatePreview();
}

// Zero or negative intervals are ignored, which keeps the division defined. Example: 70 ms sets
// the rate to 14; the blocker keeps that from setting the interval back to 1000 / 14 = 71.
void VnSfGuiDs3Output::slotIntervalChanged(int aMs)
{
    if (aMs <= 0)
        return;
    const QSignalBlocker blocker(theSbFps);
    theSbFps->setValue(1000 / aMs);
}

// A rate of 0 reads as one frame per 1000 ms; otherwise, for example, 25 gives 40.
void VnSfGuiDs3Output::slotFpsChanged(int aFps)
{
    if (aFps < 0)
        return;
    const QSignalBlocker blocker(theSbInterval);
    theSbInterval->setValue(aFps == 0 ? 1000 : 1000 / aFps);
}
