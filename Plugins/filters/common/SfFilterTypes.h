#pragma once

// The filter type ids of the filter plug-ins: each is the object type of its filters' kernel
// objects, stored in documents and presets, so the numbers never change. 2004 is not used; 2008
// is the kernel's own mask filter.
enum SfFilterType
{
    ColorCorrectionFilterType = 2001,
    ChannelSeparationFilterType = 2002,
    BlurFilterType = 2003,
    AdaptiveThresholdFilterType = 2005,
    OpenCloseFilterType = 2006,
    DilateErodeFilterType = 2007,
    ColorThresholdFilterType = 2009,
    DeconvolutionFilterType = 2010,
    ObjectSeparationFilterType = 2011
};
