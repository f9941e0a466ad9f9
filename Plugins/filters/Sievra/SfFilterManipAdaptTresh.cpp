#include "SfFilterManipAdaptTresh.h"

#include "SfFilterValues.h"
#include "SfGuiAdaptTreshold.h"
#include "SfGuiImageFilter.h"
#include "SfImageFilterAdaptTresh.h"
#include "SievraFilters.h"
#include "VnKernelObjectDataDescr.h"

#include <algorithm>
#include <climits>
#include <cmath>

using namespace Sievra;

SfFilterManipAdaptTresh::SfFilterManipAdaptTresh(QObject* aParent)
    : SfFilterManipBase(filterDescr(AdaptiveThresholdFilterType), aParent)
{
}

VnImageFilter* SfFilterManipAdaptTresh::createImageFilter(int aFilterIndex)
{
    return new SfImageFilterAdaptTresh(aFilterIndex);
}

QWidget* SfFilterManipAdaptTresh::createFilterGui(SfGuiImageFilter* aPanel)
{
    auto* controls = new SfGuiAdaptTreshold(aPanel);
    connect(controls->theSlSize, &QSlider::valueChanged, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    connect(controls->theSlMin, &QSlider::valueChanged, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    return controls;
}

void SfFilterManipAdaptTresh::writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                                            VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<SfGuiAdaptTreshold*>(aControls);
    if (!controls)
        return;
    // Both values whichever slider moved: an odd size from 11 to 101, a minimum in tenths.
    aDescr.setValue(aValues, QStringLiteral("Size"), 2 * controls->theSlSize->value() + 1);
    aDescr.setValue(aValues, QStringLiteral("Min"), controls->theSlMin->value() / 10.0);
}

void SfFilterManipAdaptTresh::showValues(QWidget* aControls, const VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<SfGuiAdaptTreshold*>(aControls);
    if (!controls)
        return;
    // Truncated toward zero; the sliders clamp what lies outside their range (a new filter's
    // size of 5 shows as the smallest position).
    // In 64 bits: a stored size may be the smallest int, which one less would overflow.
    const qint64 size = (SfFilterValues::at(aValues, AdaptSize).toLongLong() - 1) / 2;
    showValue(controls->theSlSize, int(std::clamp<qint64>(size, INT_MIN, INT_MAX)));
    const double minimum = SfFilterValues::at(aValues, AdaptMin).toDouble() * 10.0;
    showValue(controls->theSlMin, std::isfinite(minimum) ? int(std::clamp(minimum, -1.0e6, 1.0e6)) : 0);
}
