#include "VnRastrel.h"

#include <opencv2/core.hpp>

#include <cmath>
#include <new>

int VnRastrel::dft(const double* anIn, double* anOut, int aCount) const
{
    if (!anIn || !anOut)
        return failed(StsNullImage, "dft()");
    if (aCount <= 0)
        return failed(StsBadArgument, "dft()");
    const int bins = aCount / 2 + aCount % 2;
    try {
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
