/*
 * Connects the object separation filter to its form. The type buttons and the detail slider report
 * user changes to the panel. writeControls turns the form into the "Type" and "Det" values, and
 * showValues puts stored values back on the form. The image work is done by SfImageFilterDistance.
 */
#include "SfFilterManipDistance.h"

#include "SfFilterValues.h"
#include "SfGuiDistance.h"
#include "SfGuiImageFilter.h"
#include "SfImageFilterDistance.h"
#include "SievraFilters.h"
#include "VnKernelObjectDataDescr.h"

using namespace Sievra;

SfFilterManipDistance::SfFilterManipDistance(QObject* aParent)
    : SfFilterManipBase(filterDescr(ObjectSeparationFilterType), aParent)
{
}

VnImageFilter* SfFilterManipDistance::createImageFilter(int aFilterIndex)
{
    return new SfImageFilterDistance(aFilterIndex);
}

QWidget* SfFilterManipDistance::createFilterGui(SfGuiImageFilter* aPanel)
{
    auto* controls = new SfGuiDistance(aPanel);
    // The default is checked before the connections exist, so it is never reported as a change;
    // idClicked fires only on user clicks anyway.
    controls->theRbFilled->setChecked(true);
    connect(controls->theTypeGroup, &QButtonGroup::idClicked, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    connect(controls->theSlDetails, &QSlider::valueChanged, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    return controls;
}

void SfFilterManipDistance::writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                                          VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<SfGuiDistance*>(aControls);
    if (!controls)
        return;
    // Only a checked "Borders only" writes the borders code; anything else, even no button
    // checked, writes the filled code.
    aDescr.setValue(aValues, QStringLiteral("Type"),
                    int(controls->theRbBorders->isChecked() ? TypeBorders : TypeFilled));
    aDescr.setValue(aValues, QStringLiteral("Det"), controls->theSlDetails->value());
}

void SfFilterManipDistance::showValues(QWidget* aControls, const VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<SfGuiDistance*>(aControls);
    if (!controls)
        return;
    // Another code (from a damaged document) leaves the buttons as they are.
    const int type = SfFilterValues::at(aValues, DistanceType).toInt();
    if (type == TypeBorders)
        showValue(controls->theRbBorders, true);
    else if (type == TypeFilled)
        showValue(controls->theRbFilled, true);
    showValue(controls->theSlDetails, SfFilterValues::at(aValues, DistanceDetails).toInt());
}
