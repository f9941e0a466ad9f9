/*
 * Builds the channel separation form and gives each channel button its "Channel" code as its group
 * id, so a stored code finds its button through theChannelGroup->button().
 */
#include "SfGuiChannelSep.h"

#include "SievraFilters.h"

SfGuiChannelSep::SfGuiChannelSep(QWidget* aParent) : QWidget(aParent)
{
    setupUi(this);
    theChannelGroup->setId(theRBRed, Sievra::ChannelRed);
    theChannelGroup->setId(theRBGreen, Sievra::ChannelGreen);
    theChannelGroup->setId(theRBBlue, Sievra::ChannelBlue);
    theChannelGroup->setId(theRBHue, Sievra::ChannelHue);
    theChannelGroup->setId(theRBLightness, Sievra::ChannelLightness);
    theChannelGroup->setId(theRBSaturation, Sievra::ChannelSaturation);
}
