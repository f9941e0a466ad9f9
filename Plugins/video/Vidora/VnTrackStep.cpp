#include "VnTrackStep.h"

#include "VnImage.h"
#include "VnRastrel.h"

#include <algorithm>

namespace VnTrackStep {

QRect clipToFrame(const QRect& aBox, const QSize& aFrame)
{
    return aBox.normalized().intersected(QRect(QPoint(0, 0), aFrame));
}

QRect cropGrey(const VnRastrel& aLib, VnImage& aFrame, const QRect& aBox, LumaFrom aLuma, VnImage& aCrop)
{
    const QRect region = clipToFrame(aBox, QSize(aFrame.getWidth(), aFrame.getHeight()));
    if (region.isEmpty() || !aFrame.getData())
        return QRect();
    const int channels = aFrame.getChannelNum();
    const bool luma = channels == 3 || (aLuma == LumaOfThreeOrMore && channels > 3);
    aFrame.setQRoi(region);
    VnImage grey(region.width(), region.height(), 1, nullptr, 4);
    // The luminance, as the composite video signal weighs the colours (the Y of RGBtoYUV), made
    // straight from the region without a colour copy.
    const int status = luma ? aLib.convertChannelNum(&aFrame, 1, &grey) : aLib.copyChannel(&aFrame, 0, &grey, 0);
    aFrame.setQRoi(QRect(0, 0, aFrame.getWidth(), aFrame.getHeight()));
    if (status != VnRastrel::StsOk)
        return QRect();
    aCrop = std::move(grey);
    return region;
}

double mismatchPercent(int aMethod, float aScore)
{
    const double score = std::clamp(double(aScore), 0.0, 1.0);
    return aMethod == VnRastrel::MatchSquareDiffNormed ? score * 100.0 : (1.0 - score) * 100.0;
}

QRect moveWithin(const QRect& aBox, const QPoint& aDelta, const QSize& aLimit)
{
    // A box already past an edge is not pulled back, only kept from going further.
    const int dx = std::clamp(aDelta.x(), std::min(0, -aBox.left()), std::max(0, aLimit.width() - aBox.right()));
    const int dy = std::clamp(aDelta.y(), std::min(0, -aBox.top()), std::max(0, aLimit.height() - aBox.bottom()));
    return aBox.translated(dx, dy);
}

PatternResult trackPattern(const VnRastrel& aLib, VnImage& aFrame, const VnImage& aPattern, const QRect& aSearch,
                           const QRect& aPatternBox, int aMethod, int aTolerance, const QSize& aLimit)
{
    PatternResult result;
    result.search = aSearch;
    result.pattern = aPatternBox;
    VnImage crop;
    const QRect region = cropGrey(aLib, aFrame, aSearch, LumaOfThreeOrMore, crop);
    const QSize pattern = aPattern.getRoiSize();
    // A pattern that no longer fits the part of the search box left on the frame is lost.
    if (region.isEmpty() || pattern.isEmpty() || pattern.width() > region.width() || pattern.height() > region.height())
        return result;
    QPoint at(0, 0);
    float score = 0.0f;
    if (aLib.findPattern(&crop, &aPattern, aMethod, at, score) != VnRastrel::StsOk)
        return result;
    result.mismatch = mismatchPercent(aMethod, score);
    if (aTolerance < result.mismatch)
        return result;
    const QPoint delta = region.topLeft() + at - aPatternBox.topLeft();
    const QRect moved = aPatternBox.translated(delta);
    // A match pressed against a side where the frame cut the search box may only be the part of
    // the object still inside: the object is leaving the frame, and following it would write key
    // frames that stay at the edge.
    const bool pressed = (moved.left() <= region.left() && aSearch.left() < region.left()) ||
                         (moved.right() >= region.right() && aSearch.right() > region.right()) ||
                         (moved.top() <= region.top() && aSearch.top() < region.top()) ||
                         (moved.bottom() >= region.bottom() && aSearch.bottom() > region.bottom());
    if (pressed)
        return result;
    result.found = true;
    result.pattern = moved;
    result.search = moveWithin(aSearch, delta, aLimit);
    return result;
}

} // namespace VnTrackStep
