// Operations that put several pictures together: finding a picture's place in another and the
// ramps that blend the seams between tiles.
#include "RastrelDetail.h"
#include "VnRastrel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

using namespace rastrel;

namespace {

// Below this sum of squared deviations a window is flat: one pixel differing by one grey level
// from the rest already gives at least 0.5 in any window of two pixels or more.
constexpr double kFlatWindow = 0.25;

// How many of the best windows are tested for flatness alone before every window is.
constexpr int kWindowsTriedAlone = 4;

// The flatness test, on a window's exact sums. Eight-bit pixels keep every sum an integer well
// within a double's 53 bits, so the whole-image tables and a window's own sums agree to the bit.
bool isFlatSums(double aSum, double aSquares, double aCount)
{
    return aSquares - aSum * aSum / aCount < kFlatWindow;
}

bool isFlatWindow(const cv::Mat& anImage, QPoint anAt, cv::Size aSize)
{
    std::uint64_t sum = 0, squares = 0;
    for (int y = anAt.y(); y < anAt.y() + aSize.height; ++y) {
        const uchar* row = anImage.ptr<uchar>(y) + anAt.x();
        for (int x = 0; x < aSize.width; ++x) {
            sum += row[x];
            squares += unsigned(row[x]) * unsigned(row[x]);
        }
    }
    return isFlatSums(double(sum), double(squares), double(aSize.width) * double(aSize.height));
}

// Sets the score of every flat window to 0, from sum tables of the whole image.
void zeroFlatWindows(const cv::Mat& anImage, cv::Size aSize, cv::Mat& aScores)
{
    cv::Mat sums, squares;
    cv::integral(anImage, sums, squares, CV_64F, CV_64F);
    const int tw = aSize.width, th = aSize.height;
    const double n = double(tw) * double(th);
    for (int y = 0; y < aScores.rows; ++y) {
        float* row = aScores.ptr<float>(y);
        for (int x = 0; x < aScores.cols; ++x) {
            const double s = sums.at<double>(y + th, x + tw) - sums.at<double>(y, x + tw) - sums.at<double>(y + th, x) +
                             sums.at<double>(y, x);
            const double q = squares.at<double>(y + th, x + tw) - squares.at<double>(y, x + tw) -
                             squares.at<double>(y + th, x) + squares.at<double>(y, x);
            if (isFlatSums(s, q, n))
                row[x] = 0.0f;
        }
    }
}

// The highest score and its first position in rows from the top.
float firstBest(const cv::Mat& aScores, QPoint& anAt)
{
    float best = -2.0f;
    anAt = QPoint(0, 0);
    for (int y = 0; y < aScores.rows; ++y) {
        const float* row = aScores.ptr<float>(y);
        for (int x = 0; x < aScores.cols; ++x)
            if (row[x] > best) {
                best = row[x];
                anAt = QPoint(x, y);
            }
    }
    return best;
}

// Ramp progress of position i along a side of n pixels: 0 at the first, 1 at the last.
double rampProgress(int anIndex, int aCount)
{
    return aCount > 1 ? double(anIndex) / double(aCount - 1) : 0.5;
}

uchar rampValue(uchar aFrom, uchar aTo, double aProgress)
{
    return uchar(std::lround(double(aFrom) + (double(aTo) - double(aFrom)) * aProgress));
}

} // namespace

int VnRastrel::findPattern(const VnImage* anImage, const VnImage* aPattern, int aMethod, QPoint& aPosition,
                           float& aScore) const
{
    if (aMethod != MatchSquareDiffNormed && aMethod != MatchCrossNormed && aMethod != MatchZeroMeanNormed)
        return failed(StsUnsupported, "findPattern()");
    if (!hasPixels(anImage) || !hasPixels(aPattern))
        return failed(StsNullImage, "findPattern()");
    if (anImage->getChannelNum() != 1 || aPattern->getChannelNum() != 1)
        return failed(StsChannelMismatch, "findPattern()");
    const QSize area = anImage->getRoiSize(), pattern = aPattern->getRoiSize();
    if (pattern.width() > area.width() || pattern.height() > area.height())
        return failed(StsSizeMismatch, "findPattern()");
    if (aMethod != MatchZeroMeanNormed)
        return failed(guarded([&] {
                          const cv::Mat image = roiMat(*anImage);
                          const cv::Mat templ = roiMat(*aPattern);
                          const bool lowIsBest = aMethod == MatchSquareDiffNormed;
                          cv::Mat scores;
                          cv::matchTemplate(image, templ, scores,
                                            lowIsBest ? cv::TM_SQDIFF_NORMED : cv::TM_CCORR_NORMED);
                          // Both scales run 0 .. 1; rounding noise may step past an end, and a
                          // window or pattern of zeros gives no number at all, which counts as
                          // the worst match.
                          const float worst = lowIsBest ? 1.0f : 0.0f;
                          float best = lowIsBest ? 2.0f : -1.0f;
                          QPoint bestAt(0, 0);
                          for (int y = 0; y < scores.rows; ++y) {
                              const float* row = scores.ptr<float>(y);
                              for (int x = 0; x < scores.cols; ++x) {
                                  const float value = std::isfinite(row[x]) ? std::clamp(row[x], 0.0f, 1.0f) : worst;
                                  if (lowIsBest ? value < best : value > best) {
                                      best = value;
                                      bestAt = QPoint(x, y);
                                  }
                              }
                          }
                          aPosition = bestAt;
                          aScore = best;
                          return int(StsOk);
                      }),
                      "findPattern()");
    return failed(guarded([&] {
                      const cv::Mat image = roiMat(*anImage);
                      const cv::Mat templ = roiMat(*aPattern);
                      cv::Scalar mean, deviation;
                      cv::meanStdDev(templ, mean, deviation);
                      if (deviation[0] * deviation[0] * double(templ.total()) < kFlatWindow) {
                          aPosition = QPoint(0, 0);
                          aScore = 0.0f;
                          return int(StsOk);
                      }
                      cv::Mat scores;
                      cv::matchTemplate(image, templ, scores, cv::TM_CCOEFF_NORMED);
                      for (int y = 0; y < scores.rows; ++y) {
                          float* row = scores.ptr<float>(y);
                          for (int x = 0; x < scores.cols; ++x)
                              row[x] = std::isfinite(row[x]) ? std::clamp(row[x], -1.0f, 1.0f) : 0.0f;
                      }
                      // OpenCV answers a flat window with +-1 or values of rounding noise: such a
                      // window matches no shape, so it scores 0. Only the windows that would win
                      // need that test; the first few best ones are tested alone, and only when
                      // they all prove flat, or nothing scores above 0, does every window get it.
                      QPoint bestAt;
                      float best = firstBest(scores, bestAt);
                      for (int tried = 0; tried < kWindowsTriedAlone && best > 0.0f; ++tried) {
                          if (!isFlatWindow(image, bestAt, templ.size())) {
                              aPosition = bestAt;
                              aScore = best;
                              return int(StsOk);
                          }
                          scores.at<float>(bestAt.y(), bestAt.x()) = 0.0f;
                          best = firstBest(scores, bestAt);
                      }
                      zeroFlatWindows(image, templ.size(), scores);
                      best = firstBest(scores, bestAt);
                      aPosition = bestAt;
                      aScore = best;
                      return int(StsOk);
                  }),
                  "findPattern()");
}

namespace {

// A grey view of an image's region: itself when it has one channel, else a grey copy in aStore.
const VnImage* greyOf(const VnRastrel& aLib, const VnImage* anImage, VnImage& aStore, int& aStatus)
{
    aStatus = VnRastrel::StsOk;
    if (anImage->getChannelNum() == 1)
        return anImage;
    const QSize size = anImage->getRoiSize();
    VnImage region(size.width(), size.height(), anImage->getChannelNum(), nullptr, 4);
    if ((aStatus = aLib.copy(anImage, &region)) != VnRastrel::StsOk)
        return nullptr;
    aStore.setImage(size.width(), size.height(), 1, nullptr, 4);
    aStatus = aLib.convertChannelNum(&region, 1, &aStore);
    return aStatus == VnRastrel::StsOk ? &aStore : nullptr;
}

} // namespace

int VnRastrel::findStitchPoint(const VnImage* aPrevious, const VnImage* aCurrent, int aSide, int anOverlapPercent,
                               QPoint& aPoint) const
{
    if (const int status = checkPair(aPrevious, aCurrent, true))
        return failed(status, "findStitchPoint()");
    if ((aSide != StitchTop && aSide != StitchLeft && aSide != StitchRight) || anOverlapPercent < 1 ||
        anOverlapPercent > 99)
        return failed(StsBadArgument, "findStitchPoint()");
    const QSize size = aPrevious->getRoiSize();
    const bool vertical = aSide == StitchTop;
    const int along = vertical ? size.height() : size.width(); // the side the overlap is measured on
    const int across = vertical ? size.width() : size.height();
    const int nominal = std::clamp(int(std::lround(along * anOverlapPercent / 100.0)), 1, along);
    const int margin = std::max(2, nominal / 3);
    const int bandLength = nominal - margin; // the overlap is at least this much: the template's depth
    const int bandWidth = across - 2 * margin;
    if (bandLength < 1 || bandWidth < 1)
        return failed(StsBadArgument, "findStitchPoint()");
    const int searchDepth = std::min(along, nominal + margin);

    int status = StsOk;
    VnImage previousGrey, currentGrey;
    const VnImage* previous = greyOf(*this, aPrevious, previousGrey, status);
    if (!previous)
        return failed(status, "findStitchPoint()");
    const VnImage* current = greyOf(*this, aCurrent, currentGrey, status);
    if (!current)
        return failed(status, "findStitchPoint()");

    // The band of the current tile that surely overlaps, short of the margin across, and the band
    // of the previous tile it may lie in (in region coordinates of each).
    QRect pattern, searched;
    switch (aSide) {
    case StitchLeft:
        pattern = QRect(0, margin, bandLength, bandWidth);
        searched = QRect(along - searchDepth, 0, searchDepth, across);
        break;
    case StitchRight:
        pattern = QRect(along - bandLength, margin, bandLength, bandWidth);
        searched = QRect(0, 0, searchDepth, across);
        break;
    default:
        pattern = QRect(margin, 0, bandWidth, bandLength);
        searched = QRect(0, along - searchDepth, across, searchDepth);
        break;
    }
    VnImage currentBand = *current, previousBand = *previous;
    const QPoint currentOrigin = current->getQRoi().topLeft(), previousOrigin = previous->getQRoi().topLeft();
    currentBand.setQRoi(pattern.translated(currentOrigin));
    previousBand.setQRoi(searched.translated(previousOrigin));
    QPoint found;
    float score = 0.0f;
    if ((status = findPattern(&previousBand, &currentBand, MatchZeroMeanNormed, found, score)) != StsOk)
        return failed(status, "findStitchPoint()");
    // The pattern's corner found in the previous tile, less where the pattern sits in the current.
    aPoint = searched.topLeft() + found - pattern.topLeft();
    return StsOk;
}

int VnRastrel::paintGradient(VnImage* anImage, uchar aFrom, uchar aTo, int aDirection, bool aFromRight, int) const
{
    if (!hasPixels(anImage))
        return failed(StsNullImage, "paintGradient()");
    if (aDirection != GradientDown && aDirection != GradientRight && aDirection != GradientCorner)
        return failed(StsBadArgument, "paintGradient()");
    cv::Mat pixels = roiMat(*anImage);
    const int w = pixels.cols, h = pixels.rows, channels = pixels.channels();
    for (int y = 0; y < h; ++y) {
        uchar* row = pixels.ptr<uchar>(y);
        const double down = rampProgress(y, h);
        for (int x = 0; x < w; ++x) {
            const double across = rampProgress(aFromRight ? w - 1 - x : x, w);
            double progress = across;
            if (aDirection == GradientDown)
                progress = down;
            else if (aDirection == GradientCorner)
                progress = std::min(across, down);
            std::fill_n(row + x * channels, channels, rampValue(aFrom, aTo, progress));
        }
    }
    return StsOk;
}

namespace {

constexpr int kClipLow = 2, kClipHigh = 253;    // values at or beyond these carry no reading
const float kHdrTimes[3] = {0.25f, 1.0f, 4.0f}; // of the darkest, middle and brightest exposure

// Per value and exposure: the weight of its reading (its distance from the clipped ends), the
// weighted radiance E = (E t) / t it reads, and the radiance read from a clipped value.
struct HdrResponseTables
{
    float weight[256];
    float weighted[3][256];
    float radiance[3][256];
    HdrResponseTables()
    {
        for (int v = 0; v < 256; ++v) {
            const float linear = std::pow(float(v) / 255.0f, VnRastrel::kResponseGamma);
            weight[v] = (v <= kClipLow || v >= kClipHigh) ? 0.0f : float(std::min(v, 255 - v)) / 127.5f;
            for (int k = 0; k < 3; ++k) {
                radiance[k][v] = linear / kHdrTimes[k];
                weighted[k][v] = weight[v] * radiance[k][v];
            }
        }
    }
};

const HdrResponseTables& hdrResponseTables()
{
    static const HdrResponseTables tables;
    return tables;
}

bool isExposure(const VnImage* anImage, QSize aSize)
{
    return hasPixels(anImage) && anImage->getChannelNum() == 3 && anImage->getRoiSize() == aSize;
}

double meanValue(const VnImage& anImage)
{
    const cv::Scalar mean = cv::mean(roiMat(anImage));
    return mean[0] + mean[1] + mean[2];
}

// The three exposures as planes, darkest first, so that the result does not depend on the
// callers' order. Checks them first: StsOk, or the status to answer.
int hdrRankExposures(const VnImage* aFirst, const VnImage* aSecond, const VnImage* aThird, cv::Mat aRanked[3])
{
    if (!hasPixels(aFirst))
        return VnRastrel::StsNullImage;
    const QSize size = aFirst->getRoiSize();
    if (!isExposure(aFirst, size) || !isExposure(aSecond, size) || !isExposure(aThird, size))
        return VnRastrel::StsSizeMismatch;
    const VnImage* ranked[3] = {aFirst, aSecond, aThird};
    double means[3] = {meanValue(*aFirst), meanValue(*aSecond), meanValue(*aThird)};
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (means[j] < means[i]) {
                std::swap(means[i], means[j]);
                std::swap(ranked[i], ranked[j]);
            }
    for (int k = 0; k < 3; ++k)
        aRanked[k] = roiMat(*ranked[k]);
    return VnRastrel::StsOk;
}

// Merges row y of the ranked planes into aCount radiance values (3 per pixel).
void hdrMergeRow(const cv::Mat aRanked[3], int y, int aCount, float* aRadiance)
{
    const HdrResponseTables& tables = hdrResponseTables();
    const uchar* dark = aRanked[0].ptr<uchar>(y);
    const uchar* middle = aRanked[1].ptr<uchar>(y);
    const uchar* bright = aRanked[2].ptr<uchar>(y);
    for (int i = 0; i < aCount; ++i) {
        const uchar d = dark[i], m = middle[i], b = bright[i];
        const float weights = tables.weight[d] + tables.weight[m] + tables.weight[b];
        if (weights > 0.0f)
            aRadiance[i] = (tables.weighted[0][d] + tables.weighted[1][m] + tables.weighted[2][b]) / weights;
        else if (d >= kClipHigh) // bright even in the darkest
            aRadiance[i] = tables.radiance[0][d];
        else // dark even in the brightest, or no reading anywhere
            aRadiance[i] = tables.radiance[2][b];
    }
}

} // namespace

int VnRastrel::mergeRadiance(const VnImage* aFirst, const VnImage* aSecond, const VnImage* aThird,
                             std::vector<float>& aRadiance) const
{
    return failed(guarded([&] {
                      cv::Mat ranked[3];
                      const int status = hdrRankExposures(aFirst, aSecond, aThird, ranked);
                      if (status != StsOk)
                          return status;
                      const int count = ranked[0].cols * 3;
                      aRadiance.resize(size_t(count) * size_t(ranked[0].rows));
                      forRows(ranked[0], [&](int aFirstRow, int anEnd) {
                          for (int y = aFirstRow; y < anEnd; ++y)
                              hdrMergeRow(ranked, y, count, aRadiance.data() + size_t(y) * size_t(count));
                      });
                      return int(StsOk);
                  }),
                  "mergeRadiance()");
}

VnImage* VnRastrel::applyToneMapping(const VnImage* aFirst, const VnImage* aSecond, const VnImage* aThird,
                                     float aSaturation, float aGamma, float anExposure) const
{
    if (!(aGamma > 0.0f) || !std::isfinite(aGamma) || !std::isfinite(anExposure) || !std::isfinite(aSaturation)) {
        failed(StsBadArgument, "applyToneMapping()");
        return nullptr;
    }
    VnImage* result = nullptr;
    const int status = guarded([&] {
        cv::Mat ranked[3];
        const int checked = hdrRankExposures(aFirst, aSecond, aThird, ranked);
        if (checked != StsOk)
            return checked;
        const int w = ranked[0].cols;
        auto image = std::make_unique<VnImage>(w, ranked[0].rows, 3, nullptr, 4);
        if (image->isNull())
            return int(StsNoMemory);
        // Gamma through a table over the tone curve's output, which lies in 0 .. 1.
        constexpr int kSteps = 4096;
        std::vector<float> gamma(kSteps + 1);
        for (int i = 0; i <= kSteps; ++i)
            gamma[size_t(i)] = std::pow(float(i) / kSteps, 1.0f / aGamma);
        const float scale = std::exp2(anExposure);
        const float chroma = aSaturation / 4.0f;
        cv::Mat out = wholeMat(*image);
        // Merged a row at a time: a full-size picture needs no radiance plane of its own.
        forRows(out, [&](int aFirstRow, int anEnd) {
            std::vector<float> radiance(size_t(w) * 3);
            for (int y = aFirstRow; y < anEnd; ++y) {
                hdrMergeRow(ranked, y, w * 3, radiance.data());
                const float* e = radiance.data();
                uchar* row = out.ptr<uchar>(y);
                for (int x = 0; x < w; ++x, e += 3, row += 3) {
                    const float lum = (e[0] + e[1] + e[2]) * scale / 3.0f;
                    const float ratio = lum > 0.0f ? scale / (1.0f + lum) : 0.0f;
                    float d[3];
                    for (int c = 0; c < 3; ++c) {
                        const float mapped = std::clamp(e[c] * ratio, 0.0f, 1.0f);
                        d[c] = gamma[size_t(std::lround(mapped * kSteps))];
                    }
                    const float mean = (d[0] + d[1] + d[2]) / 3.0f;
                    for (int c = 0; c < 3; ++c)
                        row[c] = uchar(std::lround(std::clamp(mean + (d[c] - mean) * chroma, 0.0f, 1.0f) * 255.0f));
                }
            }
        });
        result = image.release();
        return int(StsOk);
    });
    failed(status, "applyToneMapping()");
    return result;
}
