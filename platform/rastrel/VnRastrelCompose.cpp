// Operations that put several pictures together: finding a picture's place in another and the
// ramps that blend the seams between tiles.
#include "RastrelDetail.h"
#include "VnRastrel.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

using namespace rastrel;

namespace {

// Below this sum of squared deviations a window is flat: one pixel differing by one grey level
// from the rest already gives at least 0.5 in any window of two pixels or more.
constexpr double kFlatWindow = 0.25;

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
    if (aMethod != MatchZeroMeanNormed)
        return failed(StsUnsupported, "findPattern()");
    if (!hasPixels(anImage) || !hasPixels(aPattern))
        return failed(StsNullImage, "findPattern()");
    if (anImage->getChannelNum() != 1 || aPattern->getChannelNum() != 1)
        return failed(StsChannelMismatch, "findPattern()");
    const QSize area = anImage->getRoiSize(), pattern = aPattern->getRoiSize();
    if (pattern.width() > area.width() || pattern.height() > area.height())
        return failed(StsSizeMismatch, "findPattern()");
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
                      // OpenCV answers a flat window with +-1 or values of rounding noise: such a
                      // window matches no shape, so it scores 0.
                      cv::Mat sums, squares;
                      cv::integral(image, sums, squares, CV_64F, CV_64F);
                      const int tw = templ.cols, th = templ.rows;
                      const double n = double(tw) * double(th);
                      float best = -2.0f;
                      QPoint bestAt(0, 0);
                      for (int y = 0; y < scores.rows; ++y) {
                          float* row = scores.ptr<float>(y);
                          for (int x = 0; x < scores.cols; ++x) {
                              const double s = sums.at<double>(y + th, x + tw) - sums.at<double>(y, x + tw) -
                                               sums.at<double>(y + th, x) + sums.at<double>(y, x);
                              const double q = squares.at<double>(y + th, x + tw) - squares.at<double>(y, x + tw) -
                                               squares.at<double>(y + th, x) + squares.at<double>(y, x);
                              float value = row[x];
                              if (q - s * s / n < kFlatWindow || !std::isfinite(value))
                                  value = 0.0f;
                              value = std::clamp(value, -1.0f, 1.0f);
                              if (value > best) {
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
