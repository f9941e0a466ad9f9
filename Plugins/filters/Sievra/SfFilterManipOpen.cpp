/*
 * Ties the shared one-slider morphology manipulator to the opening and closing filter: its
 * descriptor, its image filter and its form, whose slider theSlOpen carries the signed count.
 */
#include "SfFilterManipOpen.h"

#include "SfGuiOpen.h"
#include "SfImageFilterOpen.h"
#include "SievraFilters.h"

SfFilterManipOpen::SfFilterManipOpen(QObject* aParent)
    : SfFilterManipMorph(Sievra::filterDescr(OpenCloseFilterType), aParent)
{
}

VnImageFilter* SfFilterManipOpen::createImageFilter(int aFilterIndex)
{
    return new SfImageFilterOpen(aFilterIndex);
}

QWidget* SfFilterManipOpen::makeControls(QWidget* aPanel)
{
    return new SfGuiOpen(aPanel);
}

QSlider* SfFilterManipOpen::sliderOf(QWidget* aControls)
{
    auto* controls = qobject_cast<SfGuiOpen*>(aControls);
    return controls ? controls->theSlOpen : nullptr;
}
