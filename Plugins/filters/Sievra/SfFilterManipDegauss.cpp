/*
 * Builds the deconvolution filter's controls, a threshold slider and a two-button method group,
 * and moves their state to and from the filter's keyframe values. writeControls stores the amount
 * and then, only if that succeeded, the method code. showValues sets the slider and checks the
 * button that matches the stored code.
 */
#include "SfFilterManipDegauss.h"

#include "SfFilterValues.h"
#include "SfGuiDegauss.h"
#include "SfGuiImageFilter.h"
#include "SfImageFilterDegauss.h"
#include "SievraFilters.h"
#include "VnKernelObjectDataDescr.h"

using namespace Sievra;

SfFilterManipDegauss::SfFilterManipDegauss(QObject* aParent)
    : SfFilterManipBase(filterDescr(DeconvolutionFilterType), aParent)
{
}

VnImageFilter* SfFilterManipDegauss::createImageFilter(int aFilterIndex)
{
    return new SfImageFilterDegauss(aFilterIndex);
}

QWidget* SfFilterManipDegauss::createFilterGui(SfGuiImageFilter* aPanel)
{
    auto* controls = new SfGuiDegauss(aPanel);
    connect(controls->theSlThresh, &QSlider::valueChanged, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    // idClicked fires on clicks, not when showValues checks a button, so showing values sends no
    // change back to the panel.
    connect(controls->theMethodGroup, &QButtonGroup::idClicked, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    return controls;
}

void SfFilterManipDegauss::writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                                         VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<SfGuiDegauss*>(aControls);
    if (!controls)
        return;
    // The method travels with the amount: a vector that refused the amount carries neither.
    if (aDescr.setValue(aValues, QStringLiteral("Threshold"), controls->theSlThresh->value()))
        aDescr.setValue(aValues, QStringLiteral("Method"),
                        int(controls->theRBMethodFFT->isChecked() ? MethodFFT : MethodLR));
}

void SfFilterManipDegauss::showValues(QWidget* aControls, const VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<SfGuiDegauss*>(aControls);
    if (!controls)
        return;
    showValue(controls->theSlThresh, SfFilterValues::at(aValues, DegaussAmount).toInt());
    // The group is exclusive: checking one button unchecks the other. Any code but 0 shows as LR.
    const bool fft = SfFilterValues::at(aValues, DegaussMethod).toInt() == MethodFFT;
    // The cast gives both arms of the conditional one pointer type.
    showValue(fft ? static_cast<QAbstractButton*>(controls->theRBMethodFFT) : controls->theRBMethodLR, true);
}
