#pragma once

#include <QPointF>

class VnScRegion;

// What the pencil does with a finished free-hand stroke, a region whose nodes are plain points:
// smooth it into a few cubic Bezier segments, or recognise an ellipse, a rounded rectangle or a
// rectangle in it. Both rebuild the region's nodes through its own operations and enable its
// control points again; neither keeps any state between calls.
namespace SplineOptymize {

// Thins the nodes (a node goes when its neighbours' anchors lie within aThinning, Manhattan), fits
// cubic Bezier segments to the remaining anchors so that no anchor lies further than
// sqrt(anError) from the curve, and rebuilds the region from them as smooth nodes. The number of
// segments; 0 or less when the outline was left as thinned (too few nodes, or no fit, which is
// reported on standard output).
int optymizeSpline(VnScRegion* aRegion, float anError, float aThinning);

// Flattens the region into plain points and, when the stroke comes back to its start, replaces it
// by the shape it resembles at its own orientation: 1 ellipse, 2 rectangle, 3 rounded rectangle;
// 0 when it is not closed or resembles none (the flattened outline stays).
int recognizeShape(VnScRegion* aRegion);

// The least-squares fit behind optymizeSpline, open for measuring it: fits at most aMaxSegments
// segments (four points each, written to anOut, which holds 4 * aMaxSegments points) to aCount
// points. aFirstTangent (0,0) leaves the start direction free. The segment count, or -1 when the
// arguments are unusable or the fit needs more segments than allowed.
int fitCubicSegments(QPointF* anOut, const QPointF* aData, int aCount, const QPointF& aFirstTangent, double anError,
                     int aMaxSegments);

} // namespace SplineOptymize
