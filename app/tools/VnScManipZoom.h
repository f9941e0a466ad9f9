#pragma once

#include "SfBuiltinTools.h"
#include "SfRubberBand.h"
#include "VnScManipulator.h"

#include <QCursor>
#include <QPoint>
#include <QPointF>

// The zoom: changes the image view's scale. A left click doubles it about the clicked point, a left
// click with Alt held halves it, a left drag draws a band whose area then fills the view, a right
// click fits the image into the window; "+", "-", "/" and "0" zoom in, out, to 1:1 and to fit.
// Doubling and halving run in four equal steps with the anchor kept in its place on the screen,
// as far as the view can scroll. The scale stays at or below 32 (a step past it is refused whole)
// and at or above the scale at which the image is as large as the view's minimum size.
//
// The slot names run against their effect, and the window's buttons are wired to match:
// zoomIn() halves the scale (the image gets smaller), zoomOut() doubles it.
//
// The view makes the zoom current while the space bar is held. GUI thread only.
class VnScManipZoom : public VnScManipulator
{
    Q_OBJECT

public:
    static constexpr double kUpperLimit = 32.0;

    VnScManipZoom(QToolBar* aToolBar, QObject* aParent);
    ~VnScManipZoom() override;

    // The tool's entry in the program's built-in tools: the window's "Zoom in image" button calls
    // zoomOut(), "Zoom out image" zoomIn(), "Fit image in window" zoomFit() and "Show image in
    // full size" zoom11().
    static SfToolEntry toolEntry();

    int getSwitchModifier() override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void keyPressEvent(QKeyEvent* anEvent) override;
    void keyReleaseEvent(QKeyEvent* anEvent) override;

    bool isZoomOutMode() const { return theZoomOutMode; }
    // The rubber band (canvas coordinates), active while one is drawn.
    const SfRubberBand& band() const { return theBand; }

public slots:
    // Half the scale about aPos (canvas); (0, 0) stands for the view's centre.
    void zoomIn(QPoint aPos);
    void zoomIn() { zoomIn(QPoint(0, 0)); }
    // With a band, the band's area fills the view; else twice the scale about aPos, (0, 0) standing
    // for the view's centre.
    void zoomOut(QPoint aPos);
    void zoomOut() { zoomOut(QPoint(0, 0)); }
    // Scale 1 at once, aPos kept in its place ((0, 0): the canvas origin).
    void zoom11(QPoint aPos);
    void zoom11() { zoom11(QPoint(0, 0)); }
    void zoomFit();

private:
    // The canvas point kept in place by a zoom and where in the viewport it stays.
    struct Anchor
    {
        QPoint theCanvas;
        QPoint theViewport;
    };
    // aPos and its place in the viewport; for (0, 0) the canvas point at the viewport's centre.
    Anchor anchorAt(const QPoint& aPos, bool aCentreForOrigin) const;
    // One scale: matrix, the view's size limit, and the scroll position that keeps the anchor.
    void applyScale(double aScale, const Anchor& anAnchor);
    // From the current scale to aTarget in four equal steps, repainting between them.
    void animateTo(double aTarget, const Anchor& anAnchor);

    bool theZoomOutMode = false;
    bool theLeftPressed = false;
    SfRubberBand theBand;
    QCursor theUnzoomCursor;
};
