#pragma once

#include "SfImageFilterBase.h"
#include "VnKit.h"

#include <QMutex>
#include <QSize>

#include <memory>

// The luminance of a frame's region deconvolved in place: an FFT inverse filter (Method 0) or
// 2 x Amount Lucy-Richardson iterations (Method 1). The deconvolution state and the float planes
// are kept between frames, under a lock of the filter's own: frames through one filter are
// deconvolved one after the other, while their colour conversions run side by side.
class SfImageFilterDegauss : public SfImageFilterBase
{
public:
    explicit SfImageFilterDegauss(int aFilterIndex);
    ~SfImageFilterDegauss() override;

    // The FFT order for a plane of aWidth: log2(aWidth) + 1 truncated, at least 10.
    static int fftOrder(int aWidth);
    // The FFT's threshold for an amount: 1 / (5 x Amount).
    static float fftThreshold(int anAmount);

    // What the filter keeps: how often it built a deconvolution state and allocated a plane, and
    // the FFT state's order and threshold (0 without one).
    struct Kept
    {
        int theStateBuilds = 0;
        int thePlaneAllocations = 0;
        int theOrder = 0;
        float theThreshold = 0.0f;
    };
    Kept kept() const;

protected:
    VnImage* process(VnImage* anImage, const VnParamKeyframeVector& aValues) override;

private:
    // Deconvolves aGrey (one channel, its whole size) in place; false leaves it as it was.
    bool deconvolve(VnImage& aGrey, int anAmount, int aMethod);

    mutable QMutex theLock;
    float theKeptAmount = 1.0f;
    int theKeptMethod = 1;
    QSize theKeptSize{0, 0};
    VnKit::Plane32f theSource;
    VnKit::Plane32f theResult;
    std::unique_ptr<VnKit::DeconvLR> theLR;
    std::unique_ptr<VnKit::DeconvFFT> theFFT;
    int theStateBuilds = 0;
    int thePlaneAllocations = 0;
};
