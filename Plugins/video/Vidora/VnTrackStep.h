#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class VnImage;
class VnRastrel;

// What one tracked frame does to the boxes, apart from the clip and the canvas: cutting the grey
// pattern out of a processed frame, finding it again inside the search box of the next one, and
// moving both boxes after it. Boxes are in image pixels with inclusive corners; a box may reach
// past the frame (the user drags it there, a run pushes it there), so every read is clipped to
// the frame first.
namespace VnTrackStep {

// How colour is read as grey: as the luminance only for exactly three channels (other counts
// give their channel 0), or for three channels and more.
enum LumaFrom
{
    LumaOfThree,
    LumaOfThreeOrMore
};

// aBox clipped to a frame of aFrame's size (empty when they do not meet).
QRect clipToFrame(const QRect& aBox, const QSize& aFrame);

// A one-channel grey copy of aBox of aFrame, clipped to aFrame; aCrop is made anew at the clipped
// size. aFrame's region of interest is set to the whole frame afterwards. Returns the clipped
// box (empty, and aCrop untouched, when nothing of aBox lies on the frame or a conversion fails).
QRect cropGrey(const VnRastrel& aLib, VnImage& aFrame, const QRect& aBox, LumaFrom aLuma, VnImage& aCrop);

// How far a score of findPattern's aMethod is from a perfect match, in per cent: the score read on
// 0 .. 1 (clamped), 0 best for method 0 and 1 best for the others.
double mismatchPercent(int aMethod, float aScore);

// aBox moved by aDelta, but no further than keeps its left and top edges at or above 0 and its
// right and bottom edges at or below aLimit's width and height.
QRect moveWithin(const QRect& aBox, const QPoint& aDelta, const QSize& aLimit);

struct PatternResult
{
    bool found = false;      // false: the run ends at this frame
    double mismatch = 100.0; // per cent, when a match was found
    QRect search;            // the boxes after the step (unchanged when not found)
    QRect pattern;
};

// Finds aPattern (one channel) inside aSearch of aFrame and moves the boxes after it: the pattern
// box by the displacement of the match, the search box by as much of it as keeps it within
// aLimit. Not found when the clipped search box is smaller than the pattern, the search fails,
// the mismatch is above aTolerance per cent, or the match is pressed against an edge of the frame
// that cut the search box (the object is leaving the frame).
PatternResult trackPattern(const VnRastrel& aLib, VnImage& aFrame, const VnImage& aPattern, const QRect& aSearch,
                           const QRect& aPatternBox, int aMethod, int aTolerance, const QSize& aLimit);

} // namespace VnTrackStep
