// FFT and Lucy-Richardson deconvolution of float planes, over OpenCV's DFT and filter2D.
#include "VnKit.h"

#include "RastrelDetail.h"
#include "VnKitDetail.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace VnKit {

namespace {

// Larger transforms are refused: three planes of them would not fit a desktop's memory.
constexpr qint64 kDeconvMaxTransformPixels = qint64(1) << 26;
constexpr int kDeconvMaxKernel = 15;

// Only the region takes part: OpenCV must not read the parent plane around a region.
constexpr int kDeconvBorder = cv::BORDER_REPLICATE | cv::BORDER_ISOLATED;

bool deconvKernelValid(const float* aKernel, int aKernelSize)
{
    return aKernel && aKernelSize >= 1 && aKernelSize <= kDeconvMaxKernel && aKernelSize % 2 == 1;
}

int deconvPow2Above(int aValue)
{
    int length = 1;
    while (length < aValue)
        length <<= 1;
    return length;
}

cv::Mat deconvPlane(const float* aPlane, int aStep, const QSize& aRegion)
{
    return cv::Mat(aRegion.height(), aRegion.width(), CV_32F, const_cast<float*>(aPlane), std::size_t(aStep));
}

} // namespace

// The transform-sized planes: the padded frame, its spectrum, and the spectrum that divides by the
// kernel's (in OpenCV's packed layout of real transforms).
struct DeconvFFT::Work
{
    QSize theTransform;
    cv::Mat thePadded;
    cv::Mat theSpectrum;
    cv::Mat theInverse;
};

std::unique_ptr<DeconvFFT> DeconvFFT::create(const float* aKernel, int aKernelSize, int anOrder, float aThreshold)
{
    if (!deconvKernelValid(aKernel, aKernelSize) || anOrder < 1 || anOrder > 16 || !(aThreshold > 0.0f) ||
        !std::isfinite(aThreshold))
        return nullptr;
    std::unique_ptr<DeconvFFT> state(new (std::nothrow) DeconvFFT);
    if (!state)
        return nullptr;
    state->theKernel.reset(new (std::nothrow) float[std::size_t(aKernelSize * aKernelSize)]);
    if (!state->theKernel)
        return nullptr;
    std::copy(aKernel, aKernel + aKernelSize * aKernelSize, state->theKernel.get());
    state->theKernelSize = aKernelSize;
    state->theOrder = anOrder;
    state->theThreshold = aThreshold;
    return state;
}

DeconvFFT::~DeconvFFT() = default;

QSize DeconvFFT::transformSize(const QSize& aRegion) const
{
    // A margin of a kernel width on both ends keeps the wrap-around of the transform away from the
    // region: what lies beyond the margin is mirrored frame.
    const auto side = [this](int aLength) {
        const int needed = aLength + 2 * theKernelSize;
        const int given = 1 << theOrder;
        return needed <= given ? given : deconvPow2Above(needed);
    };
    return QSize(side(aRegion.width()), side(aRegion.height()));
}

int DeconvFFT::apply(const float* aSource, int aSourceStep, float* aTarget, int aTargetStep, const QSize& aRegion)
{
    if (!detail::planeFits(aSource, aSourceStep, aRegion, int(sizeof(float))) ||
        !detail::planeFits(aTarget, aTargetStep, aRegion, int(sizeof(float))))
        return VnRastrel::StsBadArgument;
    const QSize transform = transformSize(aRegion);
    if (qint64(transform.width()) * transform.height() > kDeconvMaxTransformPixels)
        return VnRastrel::StsNoMemory;
    return rastrel::guarded([&] {
        if (!theWork || theWork->theTransform != transform) {
            theWork.reset();
            auto work = std::make_unique<Work>();
            work->theTransform = transform;
            const int rows = transform.height(), columns = transform.width();
            // The kernel centred on the origin, wrapped around: its spectrum then carries no shift.
            cv::Mat kernel = cv::Mat::zeros(rows, columns, CV_32F);
            const int half = theKernelSize / 2;
            for (int i = 0; i < theKernelSize; ++i) {
                for (int j = 0; j < theKernelSize; ++j)
                    kernel.at<float>((i - half + rows) % rows, (j - half + columns) % columns) =
                        theKernel[std::size_t(i * theKernelSize + j)];
            }
            cv::Mat spectrum;
            cv::dft(kernel, spectrum, cv::DFT_COMPLEX_OUTPUT);
            const double threshold = theThreshold;
            for (int y = 0; y < rows; ++y) {
                auto* row = spectrum.ptr<cv::Vec2f>(y);
                for (int x = 0; x < columns; ++x) {
                    const double re = row[x][0], im = row[x][1];
                    const double magnitude = std::hypot(re, im);
                    if (magnitude <= 0.0) {
                        row[x] = cv::Vec2f(float(1.0 / threshold), 0.0f);
                        continue;
                    }
                    // 1 / K with |K| raised to the threshold where it is smaller, the phase kept.
                    const double scale = 1.0 / (magnitude * std::max(magnitude, threshold));
                    row[x] = cv::Vec2f(float(re * scale), float(-im * scale));
                }
            }
            // Into the packed layout that mulSpectrums takes with the frame's real transform.
            cv::Mat spatial;
            cv::idft(spectrum, spatial, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
            cv::dft(spatial, work->theInverse);
            work->thePadded.create(rows, columns, CV_32F);
            work->theSpectrum.create(rows, columns, CV_32F);
            theWork = std::move(work);
        }
        Work& work = *theWork;
        const cv::Mat source = deconvPlane(aSource, aSourceStep, aRegion);
        const int left = (transform.width() - aRegion.width()) / 2;
        const int top = (transform.height() - aRegion.height()) / 2;
        cv::copyMakeBorder(source, work.thePadded, top, transform.height() - aRegion.height() - top, left,
                           transform.width() - aRegion.width() - left, cv::BORDER_REFLECT | cv::BORDER_ISOLATED);
        cv::dft(work.thePadded, work.theSpectrum);
        cv::mulSpectrums(work.theSpectrum, work.theInverse, work.theSpectrum, 0);
        cv::idft(work.theSpectrum, work.thePadded, cv::DFT_SCALE | cv::DFT_REAL_OUTPUT);
        cv::Mat target = deconvPlane(aTarget, aTargetStep, aRegion);
        work.thePadded(cv::Rect(left, top, aRegion.width(), aRegion.height())).copyTo(target);
        return int(VnRastrel::StsOk);
    });
}

// The kernel (and its mirror image for the correlation) and two planes of the largest region.
struct DeconvLR::Work
{
    cv::Mat theKernel;
    cv::Mat theFlipped;
    float theThreshold = 0.0f;
    QSize theMaxRegion;
    cv::Mat theBlurred;
    cv::Mat theCorrection;
};

std::unique_ptr<DeconvLR> DeconvLR::create(const float* aKernel, int aKernelSize, const QSize& aMaxRegion,
                                           float aThreshold)
{
    if (!deconvKernelValid(aKernel, aKernelSize) || !validRegion(aMaxRegion) || !(aThreshold > 0.0f) ||
        !std::isfinite(aThreshold))
        return nullptr;
    std::unique_ptr<DeconvLR> state(new (std::nothrow) DeconvLR);
    if (!state)
        return nullptr;
    const int status = rastrel::guarded([&] {
        auto work = std::make_unique<Work>();
        cv::Mat(aKernelSize, aKernelSize, CV_32F, const_cast<float*>(aKernel)).copyTo(work->theKernel);
        cv::flip(work->theKernel, work->theFlipped, -1);
        work->theThreshold = aThreshold;
        work->theMaxRegion = aMaxRegion;
        work->theBlurred.create(aMaxRegion.height(), aMaxRegion.width(), CV_32F);
        work->theCorrection.create(aMaxRegion.height(), aMaxRegion.width(), CV_32F);
        state->theWork = std::move(work);
        return int(VnRastrel::StsOk);
    });
    return status == VnRastrel::StsOk ? std::move(state) : nullptr;
}

DeconvLR::~DeconvLR() = default;

int DeconvLR::apply(const float* aSource, int aSourceStep, float* aTarget, int aTargetStep, const QSize& aRegion,
                    int anIterations)
{
    if (!detail::planeFits(aSource, aSourceStep, aRegion, int(sizeof(float))) ||
        !detail::planeFits(aTarget, aTargetStep, aRegion, int(sizeof(float))) || anIterations < 0 || aSource == aTarget)
        return VnRastrel::StsBadArgument;
    Work& work = *theWork;
    if (aRegion.width() > work.theMaxRegion.width() || aRegion.height() > work.theMaxRegion.height())
        return VnRastrel::StsSizeMismatch;
    return rastrel::guarded([&] {
        const cv::Mat observed = deconvPlane(aSource, aSourceStep, aRegion);
        cv::Mat estimate = deconvPlane(aTarget, aTargetStep, aRegion);
        observed.copyTo(estimate);
        const cv::Rect region(0, 0, aRegion.width(), aRegion.height());
        cv::Mat blurred = work.theBlurred(region);
        cv::Mat correction = work.theCorrection(region);
        // filter2D correlates: the convolution with K is the correlation with K mirrored.
        for (int i = 0; i < anIterations; ++i) {
            cv::filter2D(estimate, blurred, CV_32F, work.theFlipped, cv::Point(-1, -1), 0.0, kDeconvBorder);
            // observed / max(blurred, threshold) in one pass over the plane.
            const float threshold = work.theThreshold;
            for (int y = 0; y < aRegion.height(); ++y) {
                const float* seen = observed.ptr<float>(y);
                float* ratio = blurred.ptr<float>(y);
                for (int x = 0; x < aRegion.width(); ++x)
                    ratio[x] = seen[x] / std::max(ratio[x], threshold);
            }
            cv::filter2D(blurred, correction, CV_32F, work.theKernel, cv::Point(-1, -1), 0.0, kDeconvBorder);
            cv::multiply(estimate, correction, estimate);
        }
        return int(VnRastrel::StsOk);
    });
}

} // namespace VnKit
