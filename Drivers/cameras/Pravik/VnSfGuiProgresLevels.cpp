/*
 * A non-modal, stay-on-top dialog that edits the open ProgRes camera's settings record, which the
 * driver singleton holds: exposure, auto-exposure target, gain, gamma, saturation, auto contrast
 * and red/green/blue gains, plus an eyedropper that sets white balance from a picked pixel.
 * updateFromDevice copies the record as a backup and fills the widgets with their signals blocked,
 * so showing a value never writes it back. Each widget's slot converts its position and writes the
 * record at once, and Cancel restores the backup into camera and record. The eyedropper filters
 * the canvas view's viewport until a pixel is picked, the button is released, or the dialog hides
 * or is destroyed.
 */
#include "VnSfGuiProgresLevels.h"

#include "VnImage.h"
#include "VnProgresDevice.h"
#include "VnSFKernelData.h"

#include <QGraphicsView>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>

#include <cmath>

namespace {
// Sets a widget without emitting its signals, so a display update never reaches the slots that
// write the record; an equal value is left untouched.
template <typename Widget> void progresSetQuietly(Widget* aWidget, int aValue)
{
    const QSignalBlocker blocker(aWidget);
    if (aWidget->value() != aValue)
        aWidget->setValue(aValue);
}

// Gamma on the slider: tenths up to 1.0, whole steps above (2 is 0.2, 10 is 1.0, 11 is 2, 14 is 5).
int progresGammaPosition(double aGamma)
{
    return int(aGamma <= 1.0 ? aGamma * 10.0 : aGamma + 9.0);
}

// Inverse of the position mapping: 10 gives 1.0, 11 gives 2.0. Going the other way int()
// truncates, so a gamma of 1.5 lands on position 10.
double progresGammaValue(int aPosition)
{
    return aPosition > 10 ? double(aPosition - 9) : aPosition * 0.1;
}
} // namespace

VnSfGuiProgresLevels::VnSfGuiProgresLevels(MexCameraId aCameraId, QWidget* aCanvasView)
    : QDialog(nullptr, Qt::WindowStaysOnTopHint), theCameraId(aCameraId),
      theCanvasView(qobject_cast<QGraphicsView*>(aCanvasView))
{
    setupUi(this);
    setModal(false);
    // The rough slider counts 100 ms steps (0 to 2 s), wheel and spin box whole milliseconds;
    // without tracking the slider reports only on release.
    theSlExposure->setRange(0, 20);
    theSlExposure->setSingleStep(1);
    theSlExposure->setTracking(false);
    theTwExposure->setRange(1, 2000);
    theTwExposure->setMouseWheelRevert(false);
    theSbExposure->setRange(1, 2000);
    theSbExposure->setSingleStep(10);
    // Target in tenths (0 to 1.0), gain and colour gains in hundredths (1.00 to 8.00), saturation
    // in tenths (-1.0 to 1.0).
    theSlTarget->setRange(0, 10);
    theSlTarget->setTracking(false);
    theSlGain->setRange(100, 800);
    theSlGamma->setRange(2, 14);
    theSlSaturation->setRange(-10, 10);
    for (QSlider* slider : {theSlRGain, theSlGGain, theSlBGain}) {
        slider->setRange(100, 800);
        slider->setSingleStep(10);
        slider->setPageStep(100);
    }

    connect(theChBAutoExp, &QCheckBox::toggled, this, &VnSfGuiProgresLevels::slotAutoExposureToggled);
    connect(theSlExposure, &QSlider::valueChanged, this, &VnSfGuiProgresLevels::slotRoughExposureChanged);
    connect(theTwExposure, &QtwThumbWheel::valueChanged, this, &VnSfGuiProgresLevels::slotExposureChanged);
    connect(theSbExposure, &QSpinBox::valueChanged, this, &VnSfGuiProgresLevels::slotExposureChanged);
    connect(theSlTarget, &QSlider::valueChanged, this, &VnSfGuiProgresLevels::slotTargetChanged);
    connect(theSlGain, &QSlider::valueChanged, this, &VnSfGuiProgresLevels::slotGainChanged);
    connect(theSlGamma, &QSlider::valueChanged, this, &VnSfGuiProgresLevels::slotGammaChanged);
    connect(theSlSaturation, &QSlider::valueChanged, this, &VnSfGuiProgresLevels::slotSaturationChanged);
    for (QSlider* slider : {theSlRGain, theSlGGain, theSlBGain})
        connect(slider, &QSlider::valueChanged, this, &VnSfGuiProgresLevels::slotRGBGainChanged);
    connect(theChBAutoC, &QCheckBox::toggled, this, &VnSfGuiProgresLevels::slotAutoContrastToggled);
    connect(thePBAutoWB, &QPushButton::clicked, this, &VnSfGuiProgresLevels::slotAutoWBClicked);
    connect(thePBAutoWB, &QPushButton::toggled, this, &VnSfGuiProgresLevels::slotAutoWBToggled);
    connect(thePbReset, &QPushButton::clicked, this, &VnSfGuiProgresLevels::slotResetClicked);
    connect(thePbOk, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel goes to the reject override, which rolls the record back; OK keeps the edits already
    // written.
    connect(thePbCancel, &QPushButton::clicked, this, &VnSfGuiProgresLevels::reject);
    thePBAutoWB->setIcon(QIcon(QStringLiteral(":/Eyedrop.svg")));

    updateFromDevice();
}

VnSfGuiProgresLevels::~VnSfGuiProgresLevels()
{
    // The view outlives the dialog: it gets its cursor and its events back.
    if (theFilterInstalled)
        slotAutoWBToggled(false);
}

// Every edit goes straight into the driver singleton's record; the dialog's only copy is the
// backup.
ProgresSettings& VnSfGuiProgresLevels::record()
{
    return VnProgresDevice::getInstance()->settings();
}

QWidget* VnSfGuiProgresLevels::viewport() const
{
    // Null when the canvas is not a QGraphicsView, and then the eyedropper does nothing.
    return theCanvasView ? theCanvasView->viewport() : nullptr;
}

void VnSfGuiProgresLevels::updateFromDevice()
{
    // The copy that Cancel restores.
    theBackup = record();
    const bool colour = VnProgresDevice::getInstance()->typeInfo().colour != 0;
    // Saturation and colour gains are disabled for a camera whose type info reports no colour.
    for (QSlider* slider : {theSlSaturation, theSlRGain, theSlGGain, theSlBGain})
        slider->setEnabled(colour);
    setValues(record());
}

void VnSfGuiProgresLevels::setValues(const ProgresSettings& aSettings)
{
    const bool autoExposure = aSettings.autoExposure;
    {
        const QSignalBlocker blocker(theChBAutoExp);
        theChBAutoExp->setChecked(autoExposure);
    }
    // Exposure and gain come from the driver's record through its getters, the rest from
    // aSettings; both callers pass that record.
    showExposure(record().getExposure());
    for (QWidget* widget : {static_cast<QWidget*>(theSlExposure), static_cast<QWidget*>(theTwExposure),
                            static_cast<QWidget*>(theSbExposure)})
        widget->setEnabled(!autoExposure);
    // Target 0.7 shows as 7, saturation -0.3 as -3, gain 2.5 as 250; int() truncates.
    progresSetQuietly(theSlTarget, int(aSettings.targetBrightness * 10.0));
    theSlTarget->setEnabled(autoExposure);
    progresSetQuietly(theSlGamma, progresGammaPosition(aSettings.gamma));
    progresSetQuietly(theSlSaturation, int(aSettings.saturation * 10.0));
    progresSetQuietly(theSlGain, int(record().getGain() * 100.0));
    showWhiteBalance();
    const QSignalBlocker blocker(theChBAutoC);
    theChBAutoC->setChecked(aSettings.postProcessing & ProgresSettings::AutoContrast);
}

void VnSfGuiProgresLevels::showExposure(quint32 aMicroseconds)
{
    // Microseconds: 350000 shows as slider 3, wheel and spin box 350.
    progresSetQuietly(theSlExposure, int(aMicroseconds / 100000));
    progresSetQuietly(theTwExposure, int(aMicroseconds / 1000));
    progresSetQuietly(theSbExposure, int(aMicroseconds / 1000));
}

void VnSfGuiProgresLevels::showWhiteBalance()
{
    double red = 1.0;
    double green = 1.0;
    double blue = 1.0;
    record().getWhiteBalance(red, green, blue);
    progresSetQuietly(theSlRGain, int(red * 100.0));
    progresSetQuietly(theSlGGain, int(green * 100.0));
    progresSetQuietly(theSlBGain, int(blue * 100.0));
}

void VnSfGuiProgresLevels::slotExposureChanged(int aMs)
{
    // Wheel and spin box call this with milliseconds; all three widgets stay in step, and the
    // record gets microseconds (350 ms becomes 350000).
    progresSetQuietly(theSlExposure, aMs / 100);
    progresSetQuietly(theTwExposure, aMs);
    progresSetQuietly(theSbExposure, aMs);
    record().setExposure(quint32(aMs) * 1000);
}

void VnSfGuiProgresLevels::slotRoughExposureChanged(int aValue)
{
    // Position 5 means 500 ms; position 0 becomes 1 ms, the spin box minimum.
    slotExposureChanged(aValue == 0 ? 1 : aValue * 100);
}

void VnSfGuiProgresLevels::slotAutoExposureToggled(bool on)
{
    record().setAutoExposure(on);
    // Leaving auto exposure shows the exposure the record now reports.
    if (!on)
        showExposure(record().getExposure());
    for (QWidget* widget : {static_cast<QWidget*>(theSlExposure), static_cast<QWidget*>(theTwExposure),
                            static_cast<QWidget*>(theSbExposure)})
        widget->setEnabled(!on);
    theSlTarget->setEnabled(on);
}

void VnSfGuiProgresLevels::slotTargetChanged(int aValue)
{
    record().setTarget(aValue / 10.0);
}

void VnSfGuiProgresLevels::slotAutoContrastToggled(bool on)
{
    const int flags = record().postProcessing;
    record().postProcessing = on ? flags | ProgresSettings::AutoContrast : flags & ~ProgresSettings::AutoContrast;
}

void VnSfGuiProgresLevels::slotGammaChanged(int aValue)
{
    record().setGamma(progresGammaValue(aValue));
}

void VnSfGuiProgresLevels::slotSaturationChanged(int aValue)
{
    record().setSaturation(aValue / 10.0);
}

void VnSfGuiProgresLevels::slotGainChanged(int aValue)
{
    record().setGain(aValue / 100.0);
}

void VnSfGuiProgresLevels::slotAutoWBClicked()
{
    // The eyedropper works through the button's toggled signal.
}

void VnSfGuiProgresLevels::slotRGBGainChanged()
{
    // Any one slider's change writes all three gains: 120, 100, 80 give 1.2, 1.0, 0.8.
    record().setWhiteBalance(theSlRGain->value() / 100.0, theSlGGain->value() / 100.0, theSlBGain->value() / 100.0);
}

void VnSfGuiProgresLevels::slotResetClicked()
{
    // Target brightness is left as it is.
    record().setGamma(1.0);
    record().setSaturation(0.0);
    {
        // Unchecked quietly and the handler run directly, so record and widget states follow even
        // when the box was already unchecked.
        const QSignalBlocker blocker(theChBAutoExp);
        theChBAutoExp->setChecked(false);
    }
    slotAutoExposureToggled(false);
    // 20 ms, stored as 20000 µs.
    slotExposureChanged(20);
    record().postProcessing = record().postProcessing & ~ProgresSettings::AutoContrast;
    record().setGain(1.0);
    for (QSlider* slider : {theSlRGain, theSlGGain, theSlBGain})
        progresSetQuietly(slider, 100);
    // The three sliders were set quietly, so their record write happens here once: 1.0 for each
    // colour.
    slotRGBGainChanged();
    setValues(record());
}

void VnSfGuiProgresLevels::reject()
{
    // Camera first, then the record, undoing the edits since the last updateFromDevice.
    theBackup.applyToCamera();
    record() = theBackup;
    QDialog::reject();
}

void VnSfGuiProgresLevels::hideEvent(QHideEvent* anEvent)
{
    // A hidden dialog keeps no hold on the view.
    if (thePBAutoWB->isChecked())
        thePBAutoWB->setChecked(false);
    QDialog::hideEvent(anEvent);
}

void VnSfGuiProgresLevels::slotAutoWBToggled(bool on)
{
    QWidget* view = viewport();
    if (!view)
        return;
    if (on) {
        // A second install would save the eyedropper as the cursor to restore.
        if (theFilterInstalled)
            return;
        const QCursor eyedropper(QPixmap(QStringLiteral(":/EyedropCursor.png")), 7, 24);
        theSavedCursor = view->cursor();
        view->setCursor(eyedropper);
        // From here every event of the viewport, painting included, goes to eventFilter and is
        // swallowed.
        view->installEventFilter(this);
        theFilterInstalled = true;
        return;
    }
    if (!theFilterInstalled)
        return;
    view->removeEventFilter(this);
    view->setCursor(theSavedCursor);
    theFilterInstalled = false;
    view->update(); // what it did not paint meanwhile
}

bool VnSfGuiProgresLevels::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    if (!theFilterInstalled || aWatched != viewport())
        return false;
    // Presses, moves and paints never reach the view while the eyedropper is on.
    if (anEvent->type() != QEvent::MouseButtonRelease)
        return true;
    if (!pick(static_cast<QMouseEvent*>(anEvent)->position().toPoint()))
        return true; // beside the image: nothing to balance on, the eyedropper stays
    // A successful pick ends the eyedropper: the button is unchecked without its signal and the
    // filter removed directly.
    if (thePBAutoWB->isChecked()) {
        {
            const QSignalBlocker blocker(thePBAutoWB);
            thePBAutoWB->setChecked(false);
        }
        slotAutoWBToggled(false);
    }
    return true;
}

bool VnSfGuiProgresLevels::pick(const QPoint& aViewportPoint)
{
    // Only reached through the filter, which runs only with a view, so theCanvasView is set here.
    const VnImage* image = VnSFKernelData::getInstance()->getImage();
    if (!image || image->isNull())
        return false;
    // The view shows the image's region of interest from the canvas origin: a point of the canvas
    // lies that far from the region's corner (the whole image's when the region is empty).
    const QPointF canvas = theCanvasView->mapToScene(aViewportPoint);
    const QRect roi = image->getQRoi();
    const QRect shown = roi.isEmpty() ? QRect(0, 0, image->getWidth(), image->getHeight()) : roi;
    // Region at (100, 50), scene point (10.6, 3.2) floors to (10, 3) and picks image pixel (110,
    // 53).
    const QPoint point(int(std::floor(canvas.x())) + shown.left(), int(std::floor(canvas.y())) + shown.top());
    if (!shown.contains(point))
        return false;
    uchar c1 = 0;
    uchar c2 = 0;
    uchar c3 = 0;
    if (!image->getDataAt(point.x(), point.y(), c1, c2, c3, 5))
        return false;
    // The image holds blue, green, red: the camera is given red, green, blue.
    mexSetImageWhiteBalance(theCameraId, c3 / 255.0, c2 / 255.0, c1 / 255.0);
    // The sliders are refreshed quietly from the record's white balance.
    showWhiteBalance();
    return true;
}
