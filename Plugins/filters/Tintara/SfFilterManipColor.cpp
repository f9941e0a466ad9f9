/*
 * Links the colour correction filter to its VnGuiColorAdjust panel: it creates the image filter
 * and the panel, writes the panel's state into keyframe values and shows stored values on it
 * again. Lightness and saturation gamma travel as positions on colour lines, converted both ways
 * by gammaOfPosition() and positionOfGamma(), and the white balance target travels as its red,
 * green and blue.
 */
#include "SfFilterManipColor.h"

#include "SfFilterValues.h"
#include "SfGuiImageFilter.h"
#include "SfImageFilterColor.h"
#include "TintaraFilters.h"
#include "VnGuiColorAdjust.h"
#include "VnKernelObjectDataDescr.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

using namespace Tintara;

namespace {

// The line position that stands for gamma 1 in both conversions.
constexpr int kNeutral = 32767;

} // namespace

SfFilterManipColor::SfFilterManipColor(QObject* aParent)
    : SfFilterManipBase(filterDescr(ColorCorrectionFilterType), aParent)
{
}

VnImageFilter* SfFilterManipColor::createImageFilter(int aFilterIndex)
{
    return new SfImageFilterColor(aFilterIndex);
}

QWidget* SfFilterManipColor::createFilterGui(SfGuiImageFilter* aPanel)
{
    // The panel finds its own image filter through its page when it needs it: an image filter
    // handed over here could belong to another filter, after undo or a preset.
    auto* controls = new VnGuiColorAdjust(aPanel);
    controls->setScEditor(theScEditor);
    // The controls are a child of aPanel, and each change they report goes to aPanel's slot.
    connect(controls, &VnGuiColorAdjust::signalColorAdjust, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    return controls;
}

double SfFilterManipColor::gammaOfPosition(int aPosition)
{
    // Zero and below map to the smallest gamma, 0.001, not to 0.
    if (aPosition <= 0)
        return 0.001;
    if (aPosition < kNeutral)
        return double(aPosition) / kNeutral;
    // Above the neutral position the slope is twice as steep: 49151 gives about 2.0, and 65535
    // gives about 3.0.
    return 2.0 * (aPosition - kNeutral) / kNeutral + 1.0;
}

int SfFilterManipColor::positionOfGamma(double aGamma)
{
    double position = 0.0;
    // Example: gamma 2 gives 32767 + 16383.5 = 49150.5, truncated to 49150, and gamma 0.5 gives
    // 16383. Gamma 0.001 or less gives 0, which gammaOfPosition() turns back into 0.001.
    if (aGamma > 1.0)
        position = kNeutral + (aGamma - 1.0) * 0.5 * kNeutral;
    else if (aGamma > 0.001)
        position = aGamma * kNeutral;
    // Stored values may be anything; the line's range is all there is.
    return int(std::clamp(position, 0.0, 65535.0));
}

void SfFilterManipColor::writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                                       VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<VnGuiColorAdjust*>(aControls);
    // Any other widget writes nothing.
    if (!controls)
        return;
    // Check states are stored as 0 or 1.
    aDescr.setValue(aValues, QStringLiteral("AutoC"), int(controls->theTbAutoContrast->isChecked()));
    aDescr.setValue(aValues, QStringLiteral("AutoS"), int(controls->theTbAutoSaturation->isChecked()));
    // Only the value of the gamma line's colour and the saturation of the saturation line's colour
    // are stored; their other components are not.
    aDescr.setValue(aValues, QStringLiteral("VGamma"), gammaOfPosition(controls->theCLGamma->getColor().value()));
    aDescr.setValue(aValues, QStringLiteral("SGamma"),
                    gammaOfPosition(controls->theCLSaturation->getColor().saturation()));
    const QtwColor& target = controls->theCLHueAdjust->getColor();
    aDescr.setValue(aValues, QStringLiteral("TargR"), target.red());
    aDescr.setValue(aValues, QStringLiteral("TargG"), target.green());
    aDescr.setValue(aValues, QStringLiteral("TargB"), target.blue());
}

void SfFilterManipColor::showValues(QWidget* aControls, const VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<VnGuiColorAdjust*>(aControls);
    if (!controls)
        return;
    showValue(controls->theTbAutoContrast, SfFilterValues::at(aValues, ColorAutoC).toInt() != 0);
    showValue(controls->theTbAutoSaturation, SfFilterValues::at(aValues, ColorAutoS).toInt() != 0);

    // Each line keeps its current colour with one component replaced, so the other components it
    // shows stay as they were.
    QtwColor gamma = controls->theCLGamma->getColor();
    gamma.setValue(positionOfGamma(SfFilterValues::at(aValues, ColorVGamma).toDouble()));
    QtwColor saturation = controls->theCLSaturation->getColor();
    saturation.setSaturation(positionOfGamma(SfFilterValues::at(aValues, ColorSGamma).toDouble()));
    QtwColor target;
    target.setRgb(SfFilterValues::roundedInt(SfFilterValues::at(aValues, ColorTargR)),
                  SfFilterValues::roundedInt(SfFilterValues::at(aValues, ColorTargG)),
                  SfFilterValues::roundedInt(SfFilterValues::at(aValues, ColorTargB)));
    // The target's hue at full saturation and value serves both the button and the hue line's
    // right bound.
    const QtwColor pure(target.hue(), 65535, 65535);

    // Until the function returns, these four widgets emit no signals while the stored values are
    // shown.
    const QSignalBlocker blockGamma(controls->theCLGamma);
    const QSignalBlocker blockSaturation(controls->theCLSaturation);
    const QSignalBlocker blockHue(controls->theCLHueAdjust);
    const QSignalBlocker blockButton(controls->theCCBRightColor);
    controls->theCLGamma->slotColor(gamma);
    controls->theCLSaturation->slotColor(saturation);
    controls->theCCBRightColor->slotColor(pure);
    // The right bound is set before the colour, so slotColor(target) comes last and decides what
    // the hue line holds.
    controls->theCLHueAdjust->slotRightBoundColor(pure);
    controls->theCLHueAdjust->slotColor(target);
}
