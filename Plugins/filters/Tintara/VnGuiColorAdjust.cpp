/*
 * Runs the colour correction panel: gamma and saturation lines, a hue line with a right-bound
 * colour button, auto switches, an automatic white balance, a reset and an eyedropper. User
 * changes end in signalColorAdjust. The eyedropper is a start/end pair. Starting it stops the
 * pipeline in front of this panel's filter and silently resets the controls. Pointer presses and
 * moves then set the hue line with its signals blocked. The release unchecks the eye button, which
 * ends the mode and emits once.
 */
#include "VnGuiColorAdjust.h"

#include "SfFilterTypes.h"
#include "VnImage.h"
#include "VnPixelOrder.h"
#include "VnRastrel.h"
#include "VnSFKernelData.h"

#include <QIcon>
#include <QMouseEvent>
#include <QSignalBlocker>

namespace {

// The midpoint of the 0 .. 65535 scale, where resetControls puts the gamma line's value and the
// saturation line's saturation.
constexpr int kAdjustNeutral = 32767;

} // namespace

VnGuiColorAdjust::VnGuiColorAdjust(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags)
    : QWidget(aParent, aFlags), theKernelData(VnSFKernelData::getInstance())
{
    setupUi(this);
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    // Each line shows one component; the other components of these starting colours are what the
    // reset later keeps.
    theCLGamma->slotShowComponent(QtwColorPicker::Value);
    theCLGamma->slotColor(QColor(128, 128, 128));
    theCLSaturation->slotShowComponent(QtwColorPicker::Saturation);
    theCLSaturation->slotColor(QColor(255, 187, 127));
    theCLHueAdjust->slotShowComponent(QtwColorPicker::MidSaturation);
    theCCBRightColor->slotShowComponent(QtwColorComponentButton::Hue);
    theCCBRightColor->setText(tr("H"));
    // Tab focus only, so a click on a line does not take focus.
    for (QWidget* line : {static_cast<QWidget*>(theCLGamma), static_cast<QWidget*>(theCLSaturation),
                          static_cast<QWidget*>(theCLHueAdjust)})
        line->setFocusPolicy(Qt::TabFocus);

    connect(theCCBRightColor, &QtwColorComponentButton::signalColorChanged, this,
            &VnGuiColorAdjust::slotRightColorChanged);
    for (QtwColorLine* line : {theCLGamma, theCLSaturation, theCLHueAdjust})
        connect(line, &QtwColorPicker::signalColorChanged, this, &VnGuiColorAdjust::signalColorAdjust);
    for (QToolButton* button : {theTbAutoContrast, theTbAutoSaturation})
        connect(button, &QToolButton::toggled, this, &VnGuiColorAdjust::signalColorAdjust);
    connect(theTbAutoWB, &QToolButton::clicked, this, &VnGuiColorAdjust::slotWBAdjust);
    connect(thePbReset, &QPushButton::clicked, this, &VnGuiColorAdjust::slotResetAdjust);
    connect(theTbSrcEye, &QToolButton::toggled, this, &VnGuiColorAdjust::slotSourceEyeToggled);

    resetControls(true);
    theTbAutoContrast->setIcon(QIcon(QStringLiteral(":/AutoContrast.svg")));
    theTbAutoSaturation->setIcon(QIcon(QStringLiteral(":/AutoSatur.svg")));
    theTbAutoWB->setIcon(QIcon(QStringLiteral(":/AutoWB.svg")));
    theTbSrcEye->setIcon(QIcon(QStringLiteral(":/Eyedrop.svg")));
}

VnGuiColorAdjust::~VnGuiColorAdjust()
{
    // The pipeline, the view's cursor and its viewport must not be left in eyedropper mode by a
    // panel that is gone.
    if (theEyedropperOn) {
        // No signal leaves the panel while it is being destroyed.
        const QSignalBlocker block(this);
        endEyedropper();
    }
}

void VnGuiColorAdjust::resetControls(bool anEmitChange)
{
    const QtwColor white(0, 0, 65535);
    theCCBRightColor->slotColor(white);
    theCLHueAdjust->slotColor(white);
    theCLHueAdjust->slotStartColor(white);
    theCLHueAdjust->slotRightBoundColor(white);

    // Only value or saturation changes, so each line keeps its other components; its start colour
    // and its colour then match at the neutral point.
    QtwColor gamma = theCLGamma->getColor();
    gamma.setValue(kAdjustNeutral);
    theCLGamma->slotStartColor(gamma);
    theCLGamma->slotColor(gamma);
    QtwColor saturation = theCLSaturation->getColor();
    saturation.setSaturation(kAdjustNeutral);
    theCLSaturation->slotStartColor(saturation);
    theCLSaturation->slotColor(saturation);

    theTbAutoContrast->setChecked(false);
    theTbAutoSaturation->setChecked(false);
    if (anEmitChange)
        emit signalColorAdjust();
}

void VnGuiColorAdjust::slotResetAdjust()
{
    resetControls(true);
}

void VnGuiColorAdjust::slotRightColorChanged(const QtwColor& aColor)
{
    theCLHueAdjust->slotRightBoundColor(aColor);
    // The start colour takes the new hue but keeps its own saturation and value.
    QtwColor start = theCLHueAdjust->getStartColor();
    start.setHue(aColor.hue());
    theCLHueAdjust->slotStartColor(start);
    emit signalColorAdjust();
}

void VnGuiColorAdjust::slotWBAdjust()
{
    VnImage* image = theKernelData->getImage();
    if (!image || image->isNull())
        return;
    VnRastrel* rastrel = VnRastrel::getInstance();
    // The region as the pipeline sees it: red first. The brightest point is found in its lightness.
    std::unique_ptr<VnImage> copy = VnPixelOrder::pipelineCopy(image);
    int low = 0, high = 0;
    QPoint lowAt, highAt;
    if (!copy || rastrel->RGBtoHLS(copy.get(), nullptr) != VnRastrel::StsOk ||
        rastrel->findMinMax(copy.get(), 1, low, high, lowAt, highAt) != VnRastrel::StsOk)
        return;
    // Found in the region: the image's own pixel lies at the region's origin plus that.
    const QPoint at = highAt + image->getQRoi().topLeft();
    uchar blue = 0, green = 0, red = 0;
    if (!image->getDataAt(at.x(), at.y(), blue, green, red, 0))
        return;
    uchar l = 0, u = 0, v = 0;
    rastrel->calcLUV(red, green, blue, l, u, v);
    // The brightest colour with its chroma mirrored around white's (U 97, V 8 in bytes).
    const uchar mirroredU = uchar(194 - u);
    const uchar mirroredV = uchar(16 - v);
    uchar r = 0, g = 0, b = 0;
    rastrel->calcRGB(l, mirroredU, mirroredV, r, g, b);
    QtwColor color;
    color.setRgb(r, g, b);
    // Full value, so the bound is as bright as the scale allows, whatever the brightest pixel's
    // lightness.
    color.setValue(65535);
    theCLHueAdjust->slotRightBoundColor(color);
    theCLHueAdjust->slotColor(color);
    theCCBRightColor->slotColor(color);
    emit signalColorAdjust();
}

VnImageFilter* VnGuiColorAdjust::ownImageFilter() const
{
    return TintaraEyedropper::ownImageFilter(this, ColorCorrectionFilterType);
}

void VnGuiColorAdjust::slotSourceEyeToggled(bool anOn)
{
    // The flag keeps repeated toggles from starting or ending the mode twice; only the end emits,
    // so the sampled colour reaches the filter once.
    if (anOn && !theEyedropperOn)
        startEyedropper();
    else if (!anOn && theEyedropperOn) {
        endEyedropper();
        emit signalColorAdjust();
    }
}

void VnGuiColorAdjust::startEyedropper()
{
    theEyedropperOn = true;
    // The view then shows frames as they enter this filter, so sampling sees colours before this
    // correction; resetControls(false) sets neutral controls without emitting.
    TintaraEyedropper::stopInFrontOf(ownImageFilter());
    theEyedropper.watch(theScEditor, this);
    resetControls(false);
}

void VnGuiColorAdjust::endEyedropper()
{
    // The flag drops first, so the destructor, which checks it, cannot end the mode again.
    theEyedropperOn = false;
    TintaraEyedropper::runWholeChain();
    theEyedropper.unwatch(this);
}

bool VnGuiColorAdjust::eventFilter(QObject* anObject, QEvent* anEvent)
{
    if (!theEyedropper.isWatched(anObject))
        return QWidget::eventFilter(anObject, anEvent);
    switch (anEvent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
        // Press and move are consumed, so the editor does not act on them while sampling.
        sampleAt(static_cast<QMouseEvent*>(anEvent)->position());
        return true;
    case QEvent::MouseButtonRelease:
        if (!theTbSrcEye->isChecked())
            return false;
        // Unchecking fires the button's toggled signal, which ends the mode and emits the change.
        theTbSrcEye->setChecked(false);
        return true;
    default:
        return false;
    }
}

void VnGuiColorAdjust::sampleAt(const QPointF& aPos)
{
    QColor color;
    if (!theTbSrcEye->isChecked() || !TintaraEyedropper::sampleAt(theScEditor, aPos, color))
        return;
    // Example: for a sampled dull orange, the start colour is the sample itself and the right
    // bound is its hue at full saturation and value.
    const QColor pure = QColor::fromHsv(color.hsvHue(), 255, 255);
    // Blocked so that pointer moves do not emit; the change goes out once, when the mode ends.
    const QSignalBlocker blockLine(theCLHueAdjust);
    const QSignalBlocker blockButton(theCCBRightColor);
    theCLHueAdjust->slotStartColor(color);
    theCLHueAdjust->slotRightBoundColor(pure);
    theCCBRightColor->slotColor(pure);
}
