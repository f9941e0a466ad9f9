#include "SfImageFilterDegauss.h"

#include "SfFilterValues.h"
#include "SievraFilters.h"
#include "VnImage.h"
#include "VnRastrel.h"

#include <algorithm>
#include <cmath>

using namespace Sievra;

namespace {

// The blur the frames are taken to carry: 1 2 1 / 2 4 2 / 1 2 1 over 16.
const float kDegaussFFTKernel[9] = {1.0f / 16, 1.0f / 8, 1.0f / 16, //
                                    1.0f / 8,  1.0f / 4, 1.0f / 8,  //
                                    1.0f / 16, 1.0f / 8, 1.0f / 16};

// The wider blur of the iterations: the weights 63.5, 26, 6 / 26, 15.5, 3.5 / 6, 3.5, 1 (centre
// first, by distance from it in rows and columns) over 285.5.
constexpr float kDegaussA = 0.22241682f, kDegaussB = 0.0910683f, kDegaussC = 0.021015761f;
constexpr float kDegaussD = 0.05429072f, kDegaussE = 0.012259195f, kDegaussF = 0.003502627f;
const float kDegaussLRKernel[25] = {kDegaussF, kDegaussE, kDegaussC, kDegaussE, kDegaussF, //
                                    kDegaussE, kDegaussD, kDegaussB, kDegaussD, kDegaussE, //
                                    kDegaussC, kDegaussB, kDegaussA, kDegaussB, kDegaussC, //
                                    kDegaussE, kDegaussD, kDegaussB, kDegaussD, kDegaussE, //
                                    kDegaussF, kDegaussE, kDegaussC, kDegaussE, kDegaussF};

constexpr float kDegaussLRThreshold = 0.0001f;
// The panel's range; stored values beyond it (a damaged document) count as its nearest end, so a
// frame never waits for billions of iterations.
constexpr int kDegaussMinAmount = 1;
constexpr int kDegaussMaxAmount = 15;

} // namespace

SfImageFilterDegauss::SfImageFilterDegauss(int aFilterIndex) : SfImageFilterBase(DeconvolutionFilterType, aFilterIndex)
{
}

SfImageFilterDegauss::~SfImageFilterDegauss() = default;

int SfImageFilterDegauss::fftOrder(int aWidth)
{
    const int t = int(std::log(double(std::max(aWidth, 1))) / std::log(2.0) + 1.0);
    return std::max(10, t);
}

float SfImageFilterDegauss::fftThreshold(int anAmount)
{
    return float(1.0 / (double(anAmount) * 5.0));
}

SfImageFilterDegauss::Kept SfImageFilterDegauss::kept() const
{
    const QMutexLocker lock(&theLock);
    Kept kept;
    kept.theStateBuilds = theStateBuilds;
    kept.thePlaneAllocations = thePlaneAllocations;
    if (theFFT) {
        kept.theOrder = theFFT->order();
        kept.theThreshold = theFFT->threshold();
    }
    return kept;
}

VnImage* SfImageFilterDegauss::process(VnImage* anImage, const VnParamKeyframeVector& aValues)
{
    const int channels = anImage->getChannelNum();
    const QRect region = anImage->getQRoi();
    // Only the two methods the panel offers deconvolve; a frame with another stored code passes.
    const int method = SfFilterValues::at(aValues, DegaussMethod).toInt();
    if (channels == 2 || region.isEmpty() || anImage->isNull() || (method != MethodFFT && method != MethodLR))
        return anImage;
    const int amount =
        std::clamp(SfFilterValues::at(aValues, DegaussAmount).toInt(), kDegaussMinAmount, kDegaussMaxAmount);
    VnRastrel* r = rastrel();

    // A grey frame seen whole is deconvolved as it is; otherwise the luminance of its region goes
    // through a grey image of the region's size.
    if (channels == 1 && anImage->isRoiWhole()) {
        deconvolve(*anImage, amount, method);
        return anImage;
    }
    VnImage grey(region.width(), region.height(), 1, nullptr, 4);
    if (grey.isNull())
        return anImage;
    if (channels == 1) {
        if (r->copy(anImage, &grey) == VnRastrel::StsOk && deconvolve(grey, amount, method))
            r->copy(&grey, anImage);
        return anImage;
    }
    if (r->RGBtoYUV(anImage) != VnRastrel::StsOk)
        return anImage;
    if (r->copyChannel(anImage, 0, &grey, 0) == VnRastrel::StsOk && deconvolve(grey, amount, method))
        r->copyChannel(&grey, 0, anImage, 0);
    r->YUVtoRGB(anImage);
    return anImage;
}

bool SfImageFilterDegauss::deconvolve(VnImage& aGrey, int anAmount, int aMethod)
{
    const QSize size(aGrey.getWidth(), aGrey.getHeight());
    const QMutexLocker lock(&theLock);
    if (float(anAmount) != theKeptAmount || aMethod != theKeptMethod || size != theKeptSize) {
        theKeptAmount = float(anAmount);
        theKeptMethod = aMethod;
        theLR.reset();
        theFFT.reset();
        if (aMethod == MethodLR)
            theLR = VnKit::DeconvLR::create(kDegaussLRKernel, 5, size + QSize(5, 5), kDegaussLRThreshold);
        else
            theFFT = VnKit::DeconvFFT::create(kDegaussFFTKernel, 3, fftOrder(size.width()), fftThreshold(anAmount));
        ++theStateBuilds;
    }
    if (size != theKeptSize) {
        theKeptSize = size;
        theSource = VnKit::Plane32f();
        theResult = VnKit::Plane32f();
    }
    if (theSource.isNull()) {
        theSource = VnKit::Plane32f(size.width(), size.height());
        ++thePlaneAllocations;
    }
    if (theResult.isNull()) {
        theResult = VnKit::Plane32f(size.width(), size.height());
        ++thePlaneAllocations;
    }
    if (theSource.isNull() || theResult.isNull() || (!theLR && !theFFT)) {
        // Out of memory: the next frame tries again from the start.
        theKeptSize = QSize(0, 0);
        return false;
    }
    if (!aGrey.getBufferCopy32f(theSource.data(), 0.0f, 255.0f, theSource.step()))
        return false;
    const int status =
        theFFT
            ? theFFT->apply(theSource.data(), theSource.step(), theResult.data(), theResult.step(), size)
            : theLR->apply(theSource.data(), theSource.step(), theResult.data(), theResult.step(), size, 2 * anAmount);
    if (status != VnRastrel::StsOk)
        return false;
    return aGrey.setImage32f(size.width(), size.height(), 1, theResult.data(), 0.0f, 255.0f, theResult.step());
}
