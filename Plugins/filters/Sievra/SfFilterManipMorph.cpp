/*
 * Implements the one-slider morphology filters once. The subclass supplies the form and names its
 * slider; this class reports slider moves to the panel and carries the signed count between the
 * slider and the "Dilate" value.
 */
#include "SfFilterManipMorph.h"

#include "SfFilterValues.h"
#include "SfGuiImageFilter.h"
#include "SievraFilters.h"
#include "VnKernelObjectDataDescr.h"

#include <QSlider>

QWidget* SfFilterManipMorph::createFilterGui(SfGuiImageFilter* aPanel)
{
    QWidget* controls = makeControls(aPanel);
    connect(sliderOf(controls), &QSlider::valueChanged, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    return controls;
}

void SfFilterManipMorph::writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                                       VnParamKeyframeVector& aValues)
{
    // A form of the wrong type yields no slider, and then nothing is written.
    if (QSlider* slider = sliderOf(aControls))
        aDescr.setValue(aValues, QStringLiteral("Dilate"), slider->value());
}

void SfFilterManipMorph::showValues(QWidget* aControls, const VnParamKeyframeVector& aValues)
{
    if (QSlider* slider = sliderOf(aControls))
        showValue(slider, SfFilterValues::at(aValues, Sievra::MorphCount).toInt());
}
