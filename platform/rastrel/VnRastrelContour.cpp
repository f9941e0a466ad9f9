// The contour searches of VnRastrel.
#include "VnRastrel.h"

#include "RastrelDetail.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using rastrel::guarded;
using rastrel::hasPixels;
using rastrel::roiMat;

namespace {

using Outline = std::vector<cv::Point>;

// The size is the diagonal of the bounding box, and an aMaxSize of zero or less sets no upper
// limit. For example, a 30 x 40 box has a diagonal of 50, so it passes with aMinSize 50 and
// aMaxSize 0.
bool sizeFits(const cv::Rect& aBox, int aMinSize, int aMaxSize)
{
    const double size = std::hypot(double(aBox.width), double(aBox.height));
    return size >= aMinSize && (aMaxSize <= 0 || size <= aMaxSize);
}

// The contour as a sequence whose origin is its bounding box' corner in image coordinates.
VnSCSequence toSequence(const Outline& anOutline, const QPoint& aRoiOrigin)
{
    // Points are stored relative to the bounding box corner. Adding the region origin to that
    // corner then places the sequence in image coordinates rather than region coordinates.
    const cv::Rect box = cv::boundingRect(anOutline);
    VnSCSequence sequence(int(anOutline.size()), 8);
    for (int i = 0; i < int(anOutline.size()); ++i)
        sequence.putPoint(i, anOutline[size_t(i)].x - box.x, anOutline[size_t(i)].y - box.y);
    sequence.setOrigin(aRoiOrigin + QPoint(box.x, box.y));
    return sequence;
}

// Outlines of the objects of a grey region, filtered by size, in reading order.
std::vector<Outline> traceObjects(const cv::Mat& aGrey, int aMinSize, int aMaxSize, bool aDarkObjects, bool aWithHoles)
{
    cv::Mat objects;
    // Values above 127 become objects, or, for dark objects, values of 127 and below do. RETR_LIST
    // also returns hole outlines as separate contours, while RETR_EXTERNAL keeps outer outlines
    // only.
    cv::threshold(aGrey, objects, 127, 255, aDarkObjects ? cv::THRESH_BINARY_INV : cv::THRESH_BINARY);
    std::vector<Outline> found;
    cv::findContours(objects, found, aWithHoles ? cv::RETR_LIST : cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    std::vector<std::pair<cv::Rect, Outline>> kept;
    for (Outline& outline : found) {
        const cv::Rect box = cv::boundingRect(outline);
        if (sizeFits(box, aMinSize, aMaxSize))
            kept.emplace_back(box, std::move(outline));
    }
    // Sorting is by the top edge of the box, then its left edge. For example, boxes at (5, 10) and
    // (2, 10) come out as (2, 10) first. Equal corners keep the order findContours gave them.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& aFirst, const auto& aSecond) {
        return aFirst.first.y != aSecond.first.y ? aFirst.first.y < aSecond.first.y : aFirst.first.x < aSecond.first.x;
    });
    std::vector<Outline> result;
    result.reserve(kept.size());
    for (auto& entry : kept)
        result.push_back(std::move(entry.second));
    return result;
}

} // namespace

int VnRastrel::findContourSeq(QList<VnSCSequence>& aContours, const VnImage* anImage, int aMinSize, int aMaxSize,
                              bool aDarkObjects, bool aWithHoles) const
{
    // The list is cleared before any check, so every failure leaves it empty.
    aContours.clear();
    if (!hasPixels(anImage))
        return failed(StsNullImage, "findContourSeq()");
    if (anImage->getChannelNum() != 1)
        return failed(StsChannelMismatch, "findContourSeq()");
    // Each outline becomes a sequence in the sorted reading order of traceObjects.
    return failed(guarded([&] {
                      const QPoint origin = anImage->getQRoi().topLeft();
                      for (const Outline& outline :
                           traceObjects(roiMat(*anImage), aMinSize, aMaxSize, aDarkObjects, aWithHoles))
                          aContours.append(toSequence(outline, origin));
                      return int(StsOk);
                  }),
                  "findContourSeq()");
}

int VnRastrel::findContour(const VnImage* anImage, const VnSCSequence* aReference, int aMethod, int aMinSize,
                           int aMaxSize, VnSCSequence& aFound, float& aScore) const
{
    aFound.clear();
    // A score of 1 is the worst possible one, and it stays as the result when no candidate
    // survives the size filter.
    aScore = 1.0f;
    if (!hasPixels(anImage))
        return failed(StsNullImage, "findContour()");
    if (!aReference || aReference->isEmpty())
        return failed(StsBadArgument, "findContour()");
    if (anImage->getChannelNum() != 1)
        return failed(StsChannelMismatch, "findContour()");
    // Only the three Hu-moment comparisons of OpenCV are accepted, as methods 0, 1 and 2.
    int method = 0;
    switch (aMethod) {
    case 0:
        method = cv::CONTOURS_MATCH_I1;
        break;
    case 1:
        method = cv::CONTOURS_MATCH_I2;
        break;
    case 2:
        method = cv::CONTOURS_MATCH_I3;
        break;
    default:
        return failed(StsUnsupported, "findContour()");
    }
    return failed(guarded([&] {
                      const Outline reference = rastrel::cvPoints(aReference->getPointArray(false));
                      const double referenceArea = aReference->calculateArea();
                      double best = std::numeric_limits<double>::max();
                      const Outline* bestOutline = nullptr;
                      const std::vector<Outline> candidates =
                          traceObjects(roiMat(*anImage), aMinSize, aMaxSize, false, false);
                      for (const Outline& candidate : candidates) {
                          const double area = cv::contourArea(candidate);
                          const double larger = std::max(area, referenceArea);
                          // The relative area difference lies in [0, 1]. For example, an area of
                          // 80 against a reference of 100 gives 20 / 100 = 0.2.
                          const double areaDistance = larger > 0.0 ? std::abs(area - referenceArea) / larger : 0.0;
                          double shapeDistance = 1.0;
                          // When either area is zero the moments cannot be compared: equal (both
                          // zero) areas count as a perfect shape match, and any other case scores
                          // 1.
                          if (area > 0.0 && referenceArea > 0.0) {
                              const double d = cv::matchShapes(reference, candidate, method, 0.0);
                              // The mapping d / (1 + d) squeezes [0, infinity) into [0, 1), so d =
                              // 1 gives 0.5. A non-finite distance counts as the worst value, 1.
                              shapeDistance = std::isfinite(d) ? d / (1.0 + d) : 1.0;
                          } else if (area == referenceArea) {
                              shapeDistance = 0.0;
                          }
                          // A candidate is only as good as the worse of its shape and area
                          // distances. The strict comparison keeps the earliest candidate in
                          // reading order on a tie.
                          const double score = std::max(shapeDistance, areaDistance);
                          if (score < best) {
                              best = score;
                              bestOutline = &candidate;
                          }
                      }
                      // bestOutline points into candidates, which lives only inside this lambda,
                      // so the sequence must be built here.
                      if (bestOutline) {
                          aFound = toSequence(*bestOutline, anImage->getQRoi().topLeft());
                          aScore = float(best);
                      }
                      return int(StsOk);
                  }),
                  "findContour()");
}

int VnRastrel::findFloodFillSeq(VnSCSequence& aContour, const VnImage* anImage, const QPoint& aSeed, int aMinSize,
                                int aMaxSize, const int* aLower, const int* aUpper, bool aFloating) const
{
    aContour.clear();
    if (!hasPixels(anImage))
        return failed(StsNullImage, "findFloodFillSeq()");
    const QSize size = anImage->getRoiSize();
    // The seed is given in region coordinates, not image coordinates.
    if (aSeed.x() < 0 || aSeed.y() < 0 || aSeed.x() >= size.width() || aSeed.y() >= size.height())
        return failed(StsBadArgument, "findFloodFillSeq()");
    return failed(
        guarded([&] {
            cv::Mat pixels = roiMat(*anImage);
            // OpenCV fills one or three channels; alpha plays no part in the colour.
            if (pixels.channels() == 4) {
                cv::Mat colour;
                cv::cvtColor(pixels, colour, cv::COLOR_RGBA2RGB);
                pixels = colour;
            }
            cv::Scalar lower, upper;
            // A null bound means a tolerance of 0, and negative tolerances are raised to 0. Only
            // the first three channels take part.
            for (int c = 0; c < std::min(pixels.channels(), 3); ++c) {
                lower[c] = aLower ? std::max(aLower[c], 0) : 0;
                upper[c] = aUpper ? std::max(aUpper[c], 0) : 0;
            }
            // floodFill needs a mask one pixel wider on every side than the image.
            cv::Mat mask = cv::Mat::zeros(pixels.rows + 2, pixels.cols + 2, CV_8UC1);
            // The flags select 4-connectivity and fill only the mask, leaving the pixels
            // unchanged, with the value 255. Fixed range compares each pixel with the seed, while
            // floating mode compares it with its filled neighbour.
            const int flags = 4 | cv::FLOODFILL_MASK_ONLY | (255 << 8) | (aFloating ? 0 : cv::FLOODFILL_FIXED_RANGE);
            cv::floodFill(pixels, mask, cv::Point(aSeed.x(), aSeed.y()), cv::Scalar(), nullptr, lower, upper, flags);
            std::vector<Outline> found;
            // The inner view drops the mask border, so the outline's coordinates match the
            // region's.
            cv::findContours(mask(cv::Rect(1, 1, pixels.cols, pixels.rows)), found, cv::RETR_EXTERNAL,
                             cv::CHAIN_APPROX_SIMPLE);
            if (found.empty())
                return int(StsOk);
            // The filled area is connected, so it has one outer outline.
            const Outline& outline = found.front();
            // An area outside the size limits leaves aContour empty, yet the status is still
            // StsOk.
            if (sizeFits(cv::boundingRect(outline), aMinSize, aMaxSize))
                aContour = toSequence(outline, anImage->getQRoi().topLeft());
            return int(StsOk);
        }),
        "findFloodFillSeq()");
}
