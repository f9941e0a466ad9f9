#pragma once

#include "VnImage.h"
#include "VnSCSequence.h"

#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QString>

#include <atomic>
#include <vector>

// The image processing object, one per process, used from any thread (it holds no state
// but the log hook).
//
// Conventions of every operation:
// - The result is an int status: 0 (StsOk) for success, a negative Status otherwise. An
//   operation that fails has not written outside the buffers it was given; what it wrote
//   inside them is unspecified.
// - Each image is seen through its region of interest: coordinates are relative to the
//   region's top-left corner and sizes are the region's. Where two images meet, their regions
//   must have the same size unless the operation says otherwise.
// - A null output image (or the input itself) means in place.
// - Colour operations read channels 0, 1, 2 as red, green, blue (the pipeline's order); a
//   fourth channel (alpha) is carried along unchanged unless the operation says otherwise.
class VnRastrel
{
public:
    enum Status
    {
        StsOk = 0,
        StsNullImage = -1,       // no image, no pixels, or an empty region of interest
        StsSizeMismatch = -2,    // regions of interest of different sizes
        StsChannelMismatch = -3, // a channel count the operation does not take
        StsBadArgument = -4,     // an argument out of its range
        StsUnsupported = -5,     // a kind or method this library does not offer
        StsNoMemory = -6,
        StsFailure = -7 // the backing library refused
    };

    // Scale types of resize.
    enum ScaleType
    {
        ScaleSmooth = 0,  // area averaging when shrinking to half or less, else bilinear
        ScaleNearest = 1, // nearest neighbour
        ScaleQuality = 2  // area averaging when shrinking, bicubic when enlarging
    };

    // Directions of mirror.
    enum MirrorDirection
    {
        MirrorLeftRight = 0,  // columns exchanged
        MirrorUpsideDown = 1, // rows exchanged: the vertical flip of bottom-up bitmaps
        MirrorBoth = 2
    };

    // Kinds of alphaCombine. The overlay is laid over the image by the overlay's alpha and the
    // image keeps its own alpha, which is "over" for an opaque image and "atop" for any.
    enum AlphaType
    {
        AlphaOver = 0,
        AlphaAtop = 3
    };

    // Match methods of findPattern.
    enum MatchMethod
    {
        MatchSquareDiffNormed = 0, // normalised square difference, scores 0 (same) .. 1
        MatchCrossNormed = 1,      // normalised cross-correlation, scores 0 .. 1 (same)
        MatchZeroMeanNormed = 2    // zero-mean normalised cross-correlation, scores -1 .. 1
    };

    // Sides of findStitchPoint: the band of the current tile that overlaps the previous one.
    enum StitchSide
    {
        StitchTop = 1,  // the current tile lies below the previous one
        StitchLeft = 4, // it lies to the right
        StitchRight = 8 // it lies to the left
    };

    // Directions of paintGradient.
    enum GradientDirection
    {
        GradientDown = 0,  // along y, from the top edge
        GradientRight = 1, // along x, from the left edge
        GradientCorner = 2 // from a corner: the smaller progress of the two edge ramps
    };

    // The singleton. A non-null aLog receives a line for every failed operation.
    static VnRastrel* getInstance(void (*aLog)(const QString&) = nullptr);

    VnRastrel(const VnRastrel&) = delete;
    VnRastrel& operator=(const VnRastrel&) = delete;

    // --- Copies and channels -------------------------------------------------------------

    // aSource's region into aTarget's region (same size and channel count).
    int copy(const VnImage* aSource, VnImage* aTarget) const;
    // One channel of aSource's region into one channel of aTarget's region.
    int copyChannel(const VnImage* aSource, int aSourceChannel, VnImage* aTarget, int aTargetChannel) const;
    // Draws aSource's region into aTarget's region with its top-left corner at (aX, aY);
    // parts outside are not drawn. A 4-channel source is blended by its alpha (into 3 or 4
    // channels); otherwise the channel counts must match.
    int copyTo(const VnImage* aSource, VnImage* aTarget, int aX, int aY) const;
    // In place: 1, 3 or 4 channels to aChannelNum of them. Adding colour channels repeats the
    // grey value; an added alpha is 255; dropping colour uses the grey weights of RGBtoYUV.
    // In place the whole image is converted and keeps its region of interest.
    int convertChannelNum(VnImage* anImage, int aChannelNum, VnImage* aTarget = nullptr) const;
    // Exchanges channels 0 and 2 (3 or 4 channels).
    int swapRB(VnImage* anImage, VnImage* aTarget = nullptr) const;
    // One channel to three equal ones (in place: the whole image). A 3-channel image is
    // already there: left as it is in place, copied otherwise.
    int grayToRGB(VnImage* anImage, VnImage* aTarget = nullptr) const;

    // --- Painting ------------------------------------------------------------------------

    // Fills the region with aValue, one byte per channel (alpha included).
    int fillColor(VnImage* anImage, const uchar* aValue) const;
    // Fills the polygon (region coordinates, edges included, clipped to the region) with
    // aValue, one byte per channel.
    int paintPolygon(VnImage* anImage, const QPolygon& aPolygon, const uchar* aValue) const;
    // aTarget = anImage with anOverlay's colour laid over it by anOverlay's channel 3:
    // (image * (255 - a) + overlay * a) / 255 rounded, so 0 keeps the image and 255 gives the
    // overlay. anOverlay has 4 channels, anImage 3 or 4 (its alpha is kept), aTarget as many
    // as anImage.
    int alphaCombine(VnImage* anImage, const VnImage* anOverlay, int aType, VnImage* aTarget = nullptr) const;

    // --- Geometry ------------------------------------------------------------------------

    // Scales aSource's region into aTarget's region, whatever the aspect ratio (ScaleType).
    int resize(const VnImage* aSource, VnImage* aTarget, int aScaleType) const;
    // Flips the region (MirrorDirection).
    int mirror(VnImage* anImage, int aDirection, VnImage* aTarget = nullptr) const;

    // --- Values and colour -----------------------------------------------------------------

    // 255 - value in every colour channel.
    int invert(VnImage* anImage, VnImage* aTarget = nullptr) const;
    // Smallest and largest value of channels 0 .. 2 of the region. aMin and aMax hold three
    // entries; a grey image fills all three with its one channel.
    int minMax(const VnImage* anImage, int* aMin, int* aMax) const;
    // Stretches channel c from aLow[c] .. aHigh[c] to 0 .. 255, clamping outside (three
    // entries each). A channel with aHigh[c] <= aLow[c] is left as it is.
    int contrast(VnImage* anImage, const int* aLow, const int* aHigh, VnImage* aTarget = nullptr) const;
    // Each channel c times aFactors[c] / 255, rounded to nearest and saturated at 255 (so 255
    // keeps a channel and 0 clears it). A fourth channel takes aFactors[3] only with aWithAlpha and
    // is carried along otherwise.
    int mulC(VnImage* anImage, const uint* aFactors, bool aWithAlpha, VnImage* aTarget = nullptr) const;
    // aFirst + aSecond in every channel (a fourth one too), saturated at 255; the sum replaces
    // aFirst when aTarget is null.
    int add(VnImage* aFirst, const VnImage* aSecond, VnImage* aTarget = nullptr) const;
    // Y'UV with analogue-video weights, in bytes: Y = 0.299 R + 0.587 G + 0.114 B,
    // U = 0.492 (B - Y) + 128, V = 0.877 (R - Y) + 128, saturated; YUVtoRGB is the inverse.
    int RGBtoYUV(VnImage* anImage, VnImage* aTarget = nullptr) const;
    int YUVtoRGB(VnImage* anImage, VnImage* aTarget = nullptr) const;
    // CIE L*u*v* (sRGB, D65) of one colour in bytes: L = L* x 255 / 100,
    // U = (u* + 134) x 255 / 354, V = (v* + 140) x 255 / 262, rounded. White is (255, 97, 136).
    int calcLUV(int aRed, int aGreen, int aBlue, uchar& anL, uchar& aU, uchar& aV) const;

    // --- L*u*v* of images, colour twist, gamma curves (VnRastrelColour.cpp) -------------------

    // Every pixel's L*u*v* bytes, exactly as calcLUV gives them for the pixel's colour.
    int RGBtoLUV(VnImage* anImage, VnImage* aTarget = nullptr) const;
    // The colour of L*u*v* bytes in calcLUV's scaling, colours outside sRGB clipped per channel;
    // calcLUV's colours come back within 2 per channel.
    int calcRGB(int anL, int aU, int aV, uchar& aRed, uchar& aGreen, uchar& aBlue) const;
    // Every pixel as calcRGB gives it for the pixel's L*u*v* bytes.
    int LUVtoRGB(VnImage* anImage, VnImage* aTarget = nullptr) const;
    // Every pixel's colour with its u* and v* bytes moved by aU and aV, saturated: the bytes of
    // RGBtoLUV, a colorTwist adding (0, aU, aV) and LUVtoRGB one after the other, in one walk over
    // the image.
    int shiftLUV(VnImage* anImage, int aU, int aV, VnImage* aTarget = nullptr) const;
    // Channels 0 .. 2 become aTwist times (c0, c1, c2, 1), in single precision, rounded and
    // saturated.
    int colorTwist(VnImage* anImage, const float aTwist[3][4], VnImage* aTarget = nullptr) const;
    // The gamma curve 255 (v / 255)^(1 / aGamma), rounded, in every colour channel: a gamma above 1
    // brightens, 1 leaves every value exactly. A gamma that is not a number above 0 is refused.
    int lut(VnImage* anImage, double aGamma, VnImage* aTarget = nullptr) const;
    // The same with a gamma of its own for each of channels 0, 1 and 2 (three entries).
    int lut3(VnImage* anImage, const double* aGammas, VnImage* aTarget = nullptr) const;
    // The smallest and largest value of channel aChannel in the region, each with the first
    // position (row by row) where it occurs, relative to the region's top-left corner.
    int findMinMax(const VnImage* anImage, int aChannel, int& aMin, int& aMax, QPoint& aMinPos, QPoint& aMaxPos) const;

    // --- Grey and HLS, neighbourhood filters, morphology ---------------------------------------
    // Windows are aSize x aSize squares on their pixel: an odd size is centred, an even size n
    // reaches n / 2 pixels left and up and n / 2 - 1 right and down. Windows wider than
    // kMaxWindow are refused (StsBadArgument): the panels offer far less, and the sums of such
    // windows would overflow. Filters and morphology work on every channel, a fourth one too.

    static constexpr int kMaxWindow = 2047;

    // The grey value of a 3- or 4-channel image: exactly the Y of RGBtoYUV (0.299 R + 0.587 G +
    // 0.114 B, rounded); alpha is dropped. aTarget has one channel; in place the whole image
    // becomes a one-channel image and keeps its region of interest. A grey image is refused.
    int RGBtoGrayscale(VnImage* anImage, VnImage* aTarget = nullptr) const;
    // Hue, lightness and saturation in channels 0, 1, 2 of a 3- or 4-channel image (alpha carried
    // along), in bytes and rounded: H = hue x 256 / 360 (a full turn is 256: red 0, green 85,
    // blue 171; at most 255), L = (max + min) / 2, S = (max - min) / (max + min) below the middle
    // lightness, else (max - min) / (2 - max - min), scaled to 255. HLStoRGB is the inverse to
    // within the 8-bit hue's rounding (a few units per channel).
    int RGBtoHLS(VnImage* anImage, VnImage* aTarget = nullptr) const;
    int HLStoRGB(VnImage* anImage, VnImage* aTarget = nullptr) const;
    // Hue, saturation and value in channels 0, 1, 2 of a 3- or 4-channel image (alpha carried
    // along), in bytes and rounded: H = hue x 256 / 360 (a full turn is 256: red 0, green 85, blue
    // 171; at most 255), S = (max - min) / max scaled to 255, V = max.
    int RGBtoHSV(VnImage* anImage, VnImage* aTarget = nullptr) const;
    // The largest value within the window, from pixels inside the region only; aSize <= 1
    // changes nothing.
    int maxFilter(VnImage* anImage, int aSize, VnImage* aTarget = nullptr) const;
    // The window's mean with borders replicated, rounded to nearest (halves up); aSize <= 1
    // changes nothing.
    int blur(VnImage* anImage, int aSize, VnImage* aTarget = nullptr) const;
    // |aCount| passes of a 3 x 3 maximum (aCount < 0: dilation) or minimum (aCount > 0:
    // erosion), from pixels inside the region only; 0 changes nothing.
    int dilate_erode(VnImage* anImage, int aCount, VnImage* aTarget = nullptr) const;
    // Opening: aCount 3 x 3 erosions, then aCount dilations; close: the dilations first.
    // aCount <= 0 changes nothing.
    int open(VnImage* anImage, int aCount, VnImage* aTarget = nullptr) const;
    int close(VnImage* anImage, int aCount, VnImage* aTarget = nullptr) const;
    // Of a grey image: 255 where a pixel exceeds the window's mean (borders replicated, rounded
    // to nearest) by more than aMin, else 0. An even aSize or one below 3 becomes the next odd
    // size of at least 3.
    int adaptTreshold(VnImage* anImage, VnImage* aTarget, int aSize, double aMin) const;
    // Per colour channel c (the one channel of a grey image: entry 0): 255 where
    // aLow[c] <= value <= aHigh[c], both inclusive, else 0; three entries each, a fourth channel
    // (alpha) carried along. A channel whose high bound lies below its low one becomes all 0.
    int treshold(VnImage* anImage, const int* aLow, const int* aHigh, VnImage* aTarget = nullptr) const;
    // Per colour channel, Otsu's level of the region's values: 255 above it, 0 at or below. aLevels
    // (three entries, may be null) receives the levels, a grey image's in all three.
    int tresholdAuto(VnImage* anImage, int* aLevels, VnImage* aTarget = nullptr) const;
    // Bitwise or / and of two images of one region size and channel count, every channel. The
    // result replaces aSecond when aTarget is null.
    int orLgc(const VnImage* aFirst, VnImage* aSecond, VnImage* aTarget = nullptr) const;
    int andLgc(const VnImage* aFirst, VnImage* aSecond, VnImage* aTarget = nullptr) const;

    // --- Statistics --------------------------------------------------------------------------

    // Counts the values of a grey image's region into aBinNum (1 .. 256) bins of aCounts (value
    // v goes to bin v x aBinNum / 256) and puts the mean value into aMean (may be null), only
    // where aMask (grey, same region size) is not 0; a null mask counts everything. Every
    // pixel is counted: aSampleHint, the caller's idea of the work, does not thin the count,
    // since a histogram that skips pixels hides the few saturated ones.
    int createHistogram(uint* aCounts, double* aMean, const VnImage* anImage, const VnImage* aMask, int aSampleHint,
                        int aBinNum) const;
    // The same inside anOutline (its points with its origin, in region coordinates, edges
    // included).
    int createHistogram(uint* aCounts, double* aMean, const VnImage* anImage, const VnSCSequence& anOutline,
                        int aSampleHint, int aBinNum) const;
    // The mean of every channel of the region inside anOutline (as createHistogram takes it), in
    // one pass: aMeans receives getChannelNum() values, each 0 when no pixel lies inside.
    int meanInOutline(double* aMeans, const VnImage* anImage, const VnSCSequence& anOutline) const;

    // --- Signals -------------------------------------------------------------------------

    // The magnitude spectrum of a real signal of aCount samples: anOut receives the first
    // aCount / 2 + aCount % 2 bins (aCount halved, rounded up), |X_k| with
    // X_k = sum over n of x_n e^(-2 pi i k n / aCount), unscaled: a constant signal c gives
    // anOut[0] = aCount * |c|, and a cosine of amplitude a at bin k (0 < k < aCount / 2) gives
    // aCount * a / 2 there. anIn and anOut may be the same buffer.
    int dft(const double* anIn, double* anOut, int aCount) const;

    // --- Composition ---------------------------------------------------------------------

    // The best place of aPattern's region inside anImage's region (both one channel, the pattern
    // no larger): aPosition receives the match's top-left corner relative to anImage's region,
    // aScore the match value there on aMethod's scale (MatchMethod). With the zero-mean
    // correlation a flat pattern, or a flat window of the image, carries no shape to compare and
    // scores 0. With the square difference the lowest score is best, with the two correlations
    // the highest; ties go to the first position in rows from the top.
    int findPattern(const VnImage* anImage, const VnImage* aPattern, int aMethod, QPoint& aPosition,
                    float& aScore) const;
    // Where aCurrent's top-left corner lies in aPrevious's coordinates when aCurrent overlaps
    // aPrevious on aSide (StitchSide) by about anOverlapPercent of its width (sides 4 and 8) or
    // height (side 1). Both regions have one size; colour is compared as grey. The overlap is
    // searched within the nominal one plus a margin of a third of it (at least 2 pixels), and
    // across by the same margin, by the correlation of findPattern on the overlapping bands.
    int findStitchPoint(const VnImage* aPrevious, const VnImage* aCurrent, int aSide, int anOverlapPercent,
                        QPoint& aPoint) const;
    // The camera response the exposures are read through: a value v of 0 .. 255 records the
    // relative radiance E x t (t the exposure's time factor) as v = 255 (E t)^(1 / 2.2), clipped.
    static constexpr float kResponseGamma = 2.2f;
    // Merges three 3-channel exposures of one scene (regions of one size, any order) into
    // radiance: they are ranked by mean value and read as times 1/4, 1 and 4 through the response,
    // each value weighted by its distance from the clipped ends. A value clipped in all three
    // takes the darkest exposure's reading when it is bright, the brightest's when it is dark.
    // aRadiance receives w x h x 3 floats, channels interleaved, in the middle exposure's scale.
    int mergeRadiance(const VnImage* aFirst, const VnImage* aSecond, const VnImage* aThird,
                      std::vector<float>& aRadiance) const;
    // A new 3-channel image of aFirst's region size, owned by the caller: the merged radiance
    // times 2^anExposure, through the global tone curve Y / (1 + Y) on the channels' mean (the
    // channels keep their ratios), gamma 1 / aGamma, and the distance of each channel from the
    // pixel's mean scaled by aSaturation / 4 (4 keeps the colour). Null when an exposure is
    // missing, not of 3 channels, or not of aFirst's size, or aGamma is not positive.
    VnImage* applyToneMapping(const VnImage* aFirst, const VnImage* aSecond, const VnImage* aThird, float aSaturation,
                              float aGamma, float anExposure) const;
    // Paints a ramp from aFrom to aTo over the region, into every channel (GradientDirection).
    // Along a side of n pixels the value at i is aFrom + (aTo - aFrom) * i / (n - 1), rounded, so
    // the two edges hold aFrom and aTo exactly (one pixel holds the middle value). With aFromRight
    // ramps along x start at the right edge. The corner ramp starts at the top-left corner (the
    // top-right with aFromRight) and takes the smaller progress of its two edge ramps: it meets
    // bands ramped along x and y on its inner sides without a step. aSecondDirection is accepted for callers that name
    // the corner's other side; the corner is fully given by aFromRight.
    int paintGradient(VnImage* anImage, uchar aFrom, uchar aTo, int aDirection, bool aFromRight,
                      int aSecondDirection) const;

    // --- Contours ------------------------------------------------------------------------
    // Contours are traced around objects of a grey image: pixels of 128 or more (below 128 with
    // aDarkObjects). The size of a contour is the diagonal of its bounding box, sqrt(w^2 + h^2);
    // only contours with aMinSize <= size <= aMaxSize are kept (aMaxSize <= 0: no upper bound),
    // which drops specks and the frame of the whole image. A contour's origin is the top-left
    // corner of its bounding box in image coordinates (region origin included).

    // Every outer contour of the region (with aWithHoles, hole outlines too), top to bottom,
    // then left to right. aContours is cleared first.
    int findContourSeq(QList<VnSCSequence>& aContours, const VnImage* anImage, int aMinSize, int aMaxSize,
                       bool aDarkObjects, bool aWithHoles) const;
    // The contour of the region most like aReference in shape and area; aScore 0 is a perfect
    // match, 1 the worst (the larger of the Hu-moment distance d / (1 + d), aMethod 0, 1 or 2
    // for OpenCV's I1, I2, I3, and the relative area difference). aFound stays empty and
    // aScore 1 when no contour qualifies.
    int findContour(const VnImage* anImage, const VnSCSequence* aReference, int aMethod, int aMinSize, int aMaxSize,
                    VnSCSequence& aFound, float& aScore) const;
    // The outline of the 4-connected area around aSeed (region coordinates) whose pixels lie
    // within aLower[c] below and aUpper[c] above the seed's value in each colour channel
    // (with aFloating, of the neighbour's value instead); null tolerances are 0. aContour is
    // cleared first and stays empty when the area's size is out of bounds.
    int findFloodFillSeq(VnSCSequence& aContour, const VnImage* anImage, const QPoint& aSeed, int aMinSize,
                         int aMaxSize, const int* aLower, const int* aUpper, bool aFloating) const;

    // A polygon along a Bezier outline stored as three points per node (control point before,
    // anchor, control point after): aDivisions straight pieces per segment, starting at the
    // first anchor; with aClosed the segment back to the first anchor is included, so the
    // polygon then ends where it starts. Points are rounded half up.
    static QPolygon divideBezierCurve(const QPolygon& aPoints, int aDivisions, bool aClosed);

private:
    VnRastrel() = default;
    // Logs a failure through the hook and gives aStatus back.
    int failed(int aStatus, const char* anOperation) const;

    std::atomic<void (*)(const QString&)> theLog{nullptr};
};
