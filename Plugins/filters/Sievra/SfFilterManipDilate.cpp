/*
 * Ties the shared one-slider morphology manipulator to the dilation and erosion filter: its
 * descriptor, its image filter and its form. The base class does the rest through makeControls and
 * sliderOf.
 */
#include "SfFilterManipDilate.h"

#include "SfGuiDilate.h"
#include "SfImageFilterDilate.h"
#include "SievraFilters.h"

SfFilterManipDilate::SfFilterManipDilate(QObject* aParent)
    : SfFilterManipMorph(Sievra::filterDescr(DilateErodeFilterType), aParent)
{
}

VnImageFilter* SfFilterManipDilate::createImageFilter(int aFilterIndex)
{
    return new SfImageFilterDilate(aFilterIndex);
}

QWidget* SfFilterManipDilate::makeControls(QWidget* aPanel)
{
    return new SfGuiDilate(aPanel);
}

QSlider* SfFilterManipDilate::sliderOf(QWidget* aControls)
{
    auto* controls = qobject_cast<SfGuiDilate*>(aControls);
    return controls ? controls->theSlDilate : nullptr;
}
