#include "VnRastrel.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <cstdint>
#include <new>

namespace {

// OpenCV's FFT is fast for lengths made of small prime factors; for a length with a large prime
// factor its time grows with that factor times the length (a prime length of 100003
// samples takes minutes). Those lengths go through Bluestein's chirp: the spectrum becomes a
// convolution of chirped samples with a chirp, done by FFTs of a fast length of at least 2N - 1.
// Only the magnitudes are needed, and the chirp that would follow the convolution has magnitude 1.
void chirpMagnitudes(const double* anIn, double* anOut, int aCount, int aBins)
{
    const int length = cv::getOptimalDFTSize(2 * aCount - 1);
    cv::Mat samples = cv::Mat::zeros(1, length, CV_64FC2);
    cv::Mat chirp = cv::Mat::zeros(1, length, CV_64FC2);
    auto* a = samples.ptr<cv::Vec2d>(0);
    auto* b = chirp.ptr<cv::Vec2d>(0);
    const double pi = std::acos(-1.0);
    const std::int64_t period = 2 * std::int64_t(aCount);
    for (int n = 0; n < aCount; ++n) {
        // The chirp's phase pi n^2 / N repeats every 2N in n^2: taken modulo 2N it stays exact
        // for long signals.
        const double phase = pi * double((std::int64_t(n) * n) % period) / double(aCount);
        const double c = std::cos(phase);
        const double s = std::sin(phase);
        a[n] = cv::Vec2d(anIn[n] * c, -anIn[n] * s);
        b[n] = cv::Vec2d(c, s);
        if (n > 0)
            b[length - n] = cv::Vec2d(c, s);
    }
    cv::dft(samples, samples);
    cv::dft(chirp, chirp);
    cv::mulSpectrums(samples, chirp, samples, 0);
    cv::dft(samples, samples, cv::DFT_INVERSE | cv::DFT_SCALE);
    const auto* convolved = samples.ptr<cv::Vec2d>(0);
    for (int k = 0; k < aBins; ++k)
        anOut[k] = std::sqrt(convolved[k][0] * convolved[k][0] + convolved[k][1] * convolved[k][1]);
}

// Whether OpenCV's own FFT is fast for aCount: its time grows with the length times the largest
// prime factor, which for factors this small costs less than the chirp's three transforms of twice
// the length.
bool directIsFast(int aCount)
{
    constexpr int kLargestDirectFactor = 31;
    int rest = aCount;
    for (int factor = 2; factor <= kLargestDirectFactor && rest > 1; ++factor) {
        while (rest % factor == 0)
            rest /= factor;
    }
    return rest == 1;
}

} // namespace

int VnRastrel::dft(const double* anIn, double* anOut, int aCount) const
{
    if (!anIn || !anOut)
        return failed(StsNullImage, "dft()");
    if (aCount <= 0)
        return failed(StsBadArgument, "dft()");
    const int bins = aCount / 2 + aCount % 2;
    try {
        if (!directIsFast(aCount)) {
            chirpMagnitudes(anIn, anOut, aCount, bins);
            return StsOk;
        }
        // OpenCV packs the spectrum of a real row as Re0, Re1, Im1, Re2, Im2, ... (and Re(N/2)
        // last for an even count): the halves we need without a complex output buffer.
        const cv::Mat in(1, aCount, CV_64F, const_cast<double*>(anIn));
        cv::Mat packed;
        cv::dft(in, packed);
        const double* spectrum = packed.ptr<double>(0);
        anOut[0] = std::abs(spectrum[0]);
        for (int k = 1; k < bins; ++k) {
            const double re = spectrum[2 * k - 1];
            const double im = spectrum[2 * k];
            anOut[k] = std::sqrt(re * re + im * im);
        }
    } catch (const std::bad_alloc&) {
        return failed(StsNoMemory, "dft()");
    } catch (const cv::Exception&) {
        return failed(StsFailure, "dft()");
    }
    return StsOk;
}
