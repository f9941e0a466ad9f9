/*
 * Corrects one frame in place from its keyframed values. A grey frame gets only the lightness
 * stretch and gamma. A colour frame first has its chroma shifted so that white moves to the
 * target. It then goes through HLS, and back to RGB, only when a gamma or a switch asks for it.
 */
#include "SfImageFilterColor.h"

#include "QtwColor.h"
#include "SfFilterValues.h"
#include "TintaraFilters.h"
#include "VnImage.h"
#include "VnRastrel.h"

using namespace Tintara;

namespace {

// Gammas this close to 1 change no byte worth a pass over the frame.
bool colorGammaDue(double aGamma)
{
    // For example, a gamma of 1.0005 is skipped and 0.99 is applied.
    return aGamma < 0.999 || aGamma > 1.001;
}

} // namespace

SfImageFilterColor::SfImageFilterColor(int aFilterIndex) : SfImageFilterBase(ColorCorrectionFilterType, aFilterIndex)
{
}

VnImage* SfImageFilterColor::process(VnImage* anImage, const VnParamKeyframeVector& aValues)
{
    VnRastrel* r = rastrel();
    const double vGamma = SfFilterValues::at(aValues, ColorVGamma).toDouble();
    const double sGamma = SfFilterValues::at(aValues, ColorSGamma).toDouble();
    const bool autoC = SfFilterValues::at(aValues, ColorAutoC).toInt() != 0;
    const bool autoS = SfFilterValues::at(aValues, ColorAutoS).toInt() != 0;
    int mins[3], maxs[3];

    if (anImage->getChannelNum() == 1) {
        if (autoC) {
            // If the range can't be measured, the stretch is skipped but the curve still runs.
            if (r->minMax(anImage, mins, maxs) == VnRastrel::StsOk)
                r->contrast(anImage, mins, maxs, nullptr);
            r->lut(anImage, vGamma, nullptr);
        } else if (vGamma <= 0.999 || vGamma >= 1.001) {
            r->lut(anImage, vGamma, nullptr);
        }
        return anImage;
    }

    // The target passes through hue, saturation and value, as the panel shows it.
    QtwColor target;
    target.setRgb(SfFilterValues::roundedInt(SfFilterValues::at(aValues, ColorTargR)),
                  SfFilterValues::roundedInt(SfFilterValues::at(aValues, ColorTargG)),
                  SfFilterValues::roundedInt(SfFilterValues::at(aValues, ColorTargB)));
    uchar l, u, v, whiteL, whiteU, whiteV;
    // QtwColor channels are 16-bit, so shifting by 8 gives bytes: the default target of 65535
    // becomes 255.
    r->calcLUV(target.red() >> 8, target.green() >> 8, target.blue() >> 8, l, u, v);
    r->calcLUV(255, 255, 255, whiteL, whiteU, whiteV);
    // The target's chroma offset from white; the default white target gives 0 and 0, so no shift
    // pass runs.
    const int dU = int(u) - int(whiteU);
    const int dV = int(v) - int(whiteV);
    if (dU != 0 || dV != 0) {
        r->shiftLUV(anImage, dU, dV, nullptr);
    }

    const bool gammaDue = colorGammaDue(vGamma) || colorGammaDue(sGamma);
    if (gammaDue || autoC || autoS) {
        r->RGBtoHLS(anImage, nullptr);
        if (autoC || autoS) {
            if (r->minMax(anImage, mins, maxs) == VnRastrel::StsOk) {
                // Hue is never stretched; a switch that is off keeps its channel's range.
                mins[0] = 0, maxs[0] = 255;
                if (!autoC)
                    mins[1] = 0, maxs[1] = 255;
                if (!autoS)
                    mins[2] = 0, maxs[2] = 255;
                r->contrast(anImage, mins, maxs, nullptr);
            }
        }
        if (gammaDue) {
            // Hue keeps a gamma of 1, so it passes unchanged.
            const double gammas[3] = {1.0, vGamma, sGamma};
            r->lut3(anImage, gammas, nullptr);
        }
        r->HLStoRGB(anImage, nullptr);
    }
    return anImage;
}
