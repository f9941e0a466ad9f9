/*
 * Connects the channel separation filter to its form. Clicks on a channel button or on "Invert"
 * are reported to the panel. writeControls turns the checked button into a "Channel" code and the
 * check box into "Invert". showValues checks the button whose group id equals the stored code.
 * SfGuiChannelSep sets those ids, so both directions use the same codes.
 */
#include "SfFilterManipSep.h"

#include "SfFilterValues.h"
#include "SfGuiChannelSep.h"
#include "SfGuiImageFilter.h"
#include "SfImageFilterSep.h"
#include "SievraFilters.h"
#include "VnKernelObjectDataDescr.h"

#include <QSignalBlocker>

using namespace Sievra;

SfFilterManipSep::SfFilterManipSep(QObject* aParent)
    : SfFilterManipBase(filterDescr(ChannelSeparationFilterType), aParent)
{
}

VnImageFilter* SfFilterManipSep::createImageFilter(int aFilterIndex)
{
    return new SfImageFilterSep(aFilterIndex);
}

QWidget* SfFilterManipSep::createFilterGui(SfGuiImageFilter* aPanel)
{
    auto* controls = new SfGuiChannelSep(aPanel);
    connect(controls->theChannelGroup, &QButtonGroup::idClicked, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    // clicked fires only on user clicks, not when showValues sets the box, so showing stored
    // values reports no change.
    connect(controls->theChBInvert, &QAbstractButton::clicked, aPanel, &SfGuiImageFilter::slotGuiControlsChanged);
    return controls;
}

void SfFilterManipSep::writeControls(QWidget* aControls, const VnKernelObjectDataDescr& aDescr,
                                     VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<SfGuiChannelSep*>(aControls);
    if (!controls)
        return;
    const std::pair<QAbstractButton*, int> buttons[] = {
        {controls->theRBRed, ChannelRed},
        {controls->theRBGreen, ChannelGreen},
        {controls->theRBBlue, ChannelBlue},
        {controls->theRBHue, ChannelHue},
        {controls->theRBSaturation, ChannelSaturation},
        {controls->theRBLightness, ChannelLightness},
    };
    int channel = ChannelNone;
    // The first checked button in this order wins; with none checked, ChannelNone is written.
    for (const auto& [button, code] : buttons) {
        if (button->isChecked()) {
            channel = code;
            break;
        }
    }
    aDescr.setValue(aValues, QStringLiteral("Channel"), channel);
    aDescr.setValue(aValues, QStringLiteral("Invert"), controls->theChBInvert->isChecked());
}

void SfFilterManipSep::showValues(QWidget* aControls, const VnParamKeyframeVector& aValues)
{
    auto* controls = qobject_cast<SfGuiChannelSep*>(aControls);
    if (!controls)
        return;
    // Another code (none, or a damaged one) leaves the buttons as they are.
    if (QAbstractButton* button = controls->theChannelGroup->button(SfFilterValues::at(aValues, SepChannel).toInt())) {
        // The group's signals are held while the stored channel is checked, so the group emits
        // nothing for a change that did not come from the user.
        const QSignalBlocker group(controls->theChannelGroup);
        showValue(button, true);
    }
    showValue(controls->theChBInvert, SfFilterValues::at(aValues, SepInvert).toBool());
}
