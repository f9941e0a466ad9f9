/*
 * Keeps one marker of a plot control in step with its position and lets the mouse drag it. hitTest
 * starts a drag when a point lies within the tolerance of the marker, dragTo moves the marker and
 * emits its new position, and endDrag ends the drag; dragTo and endDrag do nothing until hitTest
 * has started one.
 */
#include "VnPlotMarker.h"

#include "VnAxContainer.h"
#include "VnPlotControl.h"

#include <cmath>

// theIndex is the marker count read before CreateMarker runs, and every later call addresses the
// marker by it.
VnPlotMarker::VnPlotMarker(QObject* aParent, VnAxContainer* aControl, MarkerType aType, QColor aColor)
    : QObject(aParent), theIndex(aControl->control()->CountMarker()), theType(aType), theControl(aControl),
      theColor(aColor)
{
    VnPlotControl* control = theControl->control();
    control->CreateMarker();
    control->SetTypeMarker(theIndex, int(theType));
    control->SetWidthMarker(theIndex, 1);
    control->SetMarkerColor(theIndex, VnPlotControl::colorRef(theColor), theColorParam);
    control->ShowMarker(theIndex, theVisible);
}

void VnPlotMarker::setPosition(double anX, double aY)
{
    theX = anX;
    theY = aY;
    theControl->control()->SetMarkerXPosition(theIndex, theX);
    theControl->control()->SetMarkerYPosition(theIndex, theY);
}

bool VnPlotMarker::hitTest(double anX, double aY, double aDx, double aDy)
{
    if (!theVisible)
        return false;
    const bool inX = theX - aDx <= anX && anX <= theX + aDx;
    const bool inY = theY - aDy <= aY && aY <= theY + aDy;
    // Once set, the drag flag stays until endDrag. A vertical line needs only anX within aDx: with
    // theX 5 and aDx 0.5, anX 5.3 hits.
    switch (theType) {
    case VerticalLine:
        theDragging = theDragging || inX;
        break;
    case HorizontalLine:
        theDragging = theDragging || inY;
        break;
    case Cross:
        theDragging = theDragging || (inX && inY);
        break;
    }
    return theDragging;
}

bool VnPlotMarker::dragTo(double anX, double aY)
{
    if (!theVisible || !theDragging)
        return false;
    theY = aY;
    theControl->control()->SetMarkerYPosition(theIndex, theY);
    // A vertical line reports only when its snapped x changes; other markers report every move.
    const double x = theStep == 0.0 ? anX : snapToStep(anX);
    if (x != theX) {
        theX = x;
        theControl->control()->SetMarkerXPosition(theIndex, theX);
        emit signalPositionChanged(theX, theY);
    } else if (theType != VerticalLine) {
        emit signalPositionChanged(theX, theY);
    }
    return true;
}

bool VnPlotMarker::endDrag()
{
    if (!theVisible || !theDragging)
        return false;
    theDragging = false;
    return true;
}

double VnPlotMarker::snapToStep(double anX) const
{
    if (theStep == 0.0 || !std::isfinite(anX))
        return anX;
    const double lower = std::floor(anX / theStep) * theStep;
    const double upper = std::ceil(anX / theStep) * theStep;
    // Ties go to the lower step: with step 0.5, anX 1.25 gives 1.0 and anX 1.3 gives 1.5.
    return anX - lower <= upper - anX ? lower : upper;
}
