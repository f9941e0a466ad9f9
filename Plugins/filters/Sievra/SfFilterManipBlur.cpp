/*
 * Builds the blur filter's controls and copies their state to and from the filter's keyframe
 * values. writeControls stores the slider and checkbox under the names Blur and Enhance.
 * showValues reads them back through BlurSize and BlurEnhance.
 */
#include "SfFilterManipBlur.h"

#include "SfFilterValues.h"
#include "SfGuiBlur.h"
#include "SfGuiImageFilter.h"
#include "SfImageFilterBlur.h"
#include "SievraFilters.h"
#include "VnKernelObjectDataDescr.h"

using namespace Sievra;

SfFilterManipBlur::SfFilterManipBlur(QObject* aParent) : SfFilterManipBase(filterDescr(BlurFilterType), aParent)
{
}

VnImageFilter* SfFilterManipBlur::createImageFilter(int aFilterIndex)
{
    return new SfImageFilterBlur(aFilterIndex);
}

QWidget* SfFilterManipBlur::createFilterGui(SfGuiImageFilter* aPanel)
{
    auto* controls = new SfGuiBlur(aPanel);
    // The slider tracks: every size passed while dragging is shown at once.
    connect(controls->theSlBlur, &QSlider::valueChanged, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    // Toggling the checkbox goes through the same panel slot as a slider move, so both values are
    // written again.
    connect(controls->theChbMaxFilter, &QCheckBox::toggled, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    return controls;
}

void SfFilterManipBlur::writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                                      VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<SfGuiBlur*>(aControls);
    // Controls of another type leave the values untouched.
    if (!controls)
        return;
    aDescr.setValue(aValues, QStringLiteral("Blur"), controls->theSlBlur->value());
    aDescr.setValue(aValues, QStringLiteral("Enhance"), controls->theChbMaxFilter->isChecked());
}

void SfFilterManipBlur::showValues(QWidget* aControls, const VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<SfGuiBlur*>(aControls);
    if (!controls)
        return;
    // The stored size is shown as an int, whatever type the value holds.
    showValue(controls->theSlBlur, SfFilterValues::at(aValues, BlurSize).toInt());
    showValue(controls->theChbMaxFilter, SfFilterValues::at(aValues, BlurEnhance).toBool());
}
