/*
 * Turns mouse and key events on the image view into scale changes of the editor's world matrix.
 * Each zoom picks a target scale and an anchor through anchorAt. animateTo then reaches the target
 * in four calls to applyScale. Each call sets the matrix, fixes the view to the scaled contents
 * and scrolls so that the anchor's canvas point returns to its viewport place. A left drag fills
 * theBand, which the next zoomOut uses as the area to fill the view. Holding Alt turns a left
 * click into halving and swaps the cursor until Alt is released.
 */
#include "VnScManipZoom.h"

#include "MyQCanvas.h"
#include "VnScEditor.h"
#include "VnViewGeometry.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The modifiers held before a key event: the toolkit reports the state after it, which for the
// release of a modifier key lacks that key.
Qt::KeyboardModifiers zoomStateBefore(const QKeyEvent* anEvent)
{
    Qt::KeyboardModifiers own = Qt::NoModifier;
    switch (anEvent->key()) {
    case Qt::Key_Shift:
        own = Qt::ShiftModifier;
        break;
    case Qt::Key_Control:
        own = Qt::ControlModifier;
        break;
    case Qt::Key_Alt:
        own = Qt::AltModifier;
        break;
    case Qt::Key_Meta:
        own = Qt::MetaModifier;
        break;
    default:
        break;
    }
    // On a release the key is already gone from modifiers(), so it is added back; on a press it is
    // masked out. Example: releasing Alt alone reports no modifiers, and the result is
    // AltModifier, which keyReleaseEvent needs in order to leave halving mode.
    return anEvent->type() == QEvent::KeyRelease ? anEvent->modifiers() | own : anEvent->modifiers() & ~own;
}

} // namespace

VnScManipZoom::VnScManipZoom(QToolBar* aToolBar, QObject* aParent) : VnScManipulator(aToolBar, aParent)
{
    if (theToolButton) {
        theToolButton->setIcon(QIcon(QStringLiteral(":/Zoom.svg")));
        theToolButton->setToolTip(tr("Zoom tool"));
        theToolButton->setWhatsThis(tr("Tool for zoom in/zoom out the image view"));
    }
    // Both cursors share the hot spot (12, 13), so swapping them on Alt does not move the point a
    // click lands on.
    theCursor = QCursor(QPixmap(QStringLiteral(":/ZoomCursor.png")), 12, 13);
    theUnzoomCursor = QCursor(QPixmap(QStringLiteral(":/UnzoomCursor.png")), 12, 13);
}

VnScManipZoom::~VnScManipZoom() = default;

int VnScManipZoom::getSwitchModifier()
{
    return Qt::Key_Space;
}

// --- mouse ------------------------------------------------------------------------------------------

void VnScManipZoom::mousePressEvent(QMouseEvent* anEvent)
{
    // Only a left press is accepted; presses of other buttons fall through to other handlers.
    theLeftPressed = anEvent->button() == Qt::LeftButton;
    anEvent->setAccepted(theLeftPressed);
}

void VnScManipZoom::mouseReleaseEvent(QMouseEvent* anEvent)
{
    if (anEvent->button() == Qt::LeftButton) {
        // With Alt held, zoomIn halves the scale; a plain click goes to zoomOut, which doubles it
        // or, if a band was drawn since the press, fills the view with the band's area.
        if (theZoomOutMode)
            zoomIn(anEvent->pos());
        else
            zoomOut(anEvent->pos());
        anEvent->accept();
    } else if (anEvent->button() == Qt::RightButton) {
        // A right click fits the image whether or not Alt is held.
        zoomFit();
        anEvent->accept();
    } else {
        anEvent->ignore();
    }
}

void VnScManipZoom::mouseMoveEvent(QMouseEvent* anEvent)
{
    // Every move after a left press draws the band, until a press of another button.
    if (!theLeftPressed || !theScEditor) {
        anEvent->ignore();
        return;
    }
    const QPoint pos = anEvent->pos();
    // The first corner stays where the band started, and the width and height follow the pointer,
    // so they turn negative when dragging up or left; zoomOut takes the smaller corner.
    if (theBand.isActive())
        theBand.setRect(theBand.x(), theBand.y(), pos.x() - theBand.x(), pos.y() - theBand.y());
    else
        theBand.start(theScEditor->getCanvas(), pos);
    anEvent->accept();
}

// --- keys -------------------------------------------------------------------------------------------

void VnScManipZoom::keyPressEvent(QKeyEvent* anEvent)
{
    const Qt::KeyboardModifiers state = anEvent->modifiers();
    // With Ctrl alone held nothing zooms: Ctrl with "+" would otherwise reach the key switch
    // below.
    if (state == Qt::ControlModifier) {
        anEvent->accept();
        return;
    }
    // Alt alone enters halving mode; the flag stays set until keyReleaseEvent sees Alt released.
    if (state == Qt::AltModifier) {
        theZoomOutMode = true;
        if (theScEditor)
            theScEditor->viewport()->setCursor(theUnzoomCursor);
        anEvent->accept();
        return;
    }
    switch (anEvent->key()) {
    // Key shortcuts anchor at (0, 0), which zoomIn and zoomOut turn into the viewport's centre but
    // zoom11 keeps as the canvas origin.
    case Qt::Key_Slash:
        zoom11(QPoint(0, 0));
        break;
    case Qt::Key_Plus:
        zoomOut(QPoint(0, 0));
        break;
    case Qt::Key_Minus:
        zoomIn(QPoint(0, 0));
        break;
    case Qt::Key_0:
        zoomFit();
        break;
    default:
        // Other keys return before the accept below.
        return;
    }
    anEvent->accept();
}

void VnScManipZoom::keyReleaseEvent(QKeyEvent* anEvent)
{
    // Using the state before the release, releasing Alt alone gives AltModifier here, which a
    // plain modifiers() check would miss.
    const Qt::KeyboardModifiers state = zoomStateBefore(anEvent);
    if (state == Qt::ControlModifier) {
        anEvent->accept();
    } else if (state == Qt::AltModifier) {
        theZoomOutMode = false;
        if (theScEditor)
            theScEditor->viewport()->setCursor(theCursor);
        anEvent->accept();
    }
}

// --- zooming ----------------------------------------------------------------------------------------

VnScManipZoom::Anchor VnScManipZoom::anchorAt(const QPoint& aPos, bool aCentreForOrigin) const
{
    // The scroll offset converts between contents coordinates (the canvas mapped by the matrix)
    // and viewport coordinates.
    const QPoint scroll(theScEditor->contentsX(), theScEditor->contentsY());
    Anchor anchor;
    if (aPos == QPoint(0, 0) && aCentreForOrigin) {
        const QRect area = theScEditor->viewport()->rect();
        // Example: an 800x600 viewport rect has right 799 and bottom 599, so its centre is (399,
        // 299); the inverse matrix maps that point plus the scroll back to the canvas point under
        // it.
        anchor.theViewport = QPoint((area.left() + area.right()) / 2, (area.top() + area.bottom()) / 2);
        anchor.theCanvas = VnViewGeometry::map(theScEditor->inverseWorldMatrix(), anchor.theViewport + scroll);
    } else {
        anchor.theCanvas = aPos;
        // Otherwise aPos is a canvas point, and its viewport place is its scaled position minus
        // the scroll.
        anchor.theViewport = VnViewGeometry::map(theScEditor->worldMatrix(), aPos) - scroll;
    }
    return anchor;
}

void VnScManipZoom::applyScale(double aScale, const Anchor& anAnchor)
{
    // If setWorldMatrix returns false, the size and scroll position stay as they were.
    if (!theScEditor->setWorldMatrix(QTransform::fromScale(aScale, aScale)))
        return;
    // The view is fixed to the new contents size before the scroll position is computed from the
    // new matrix.
    theScEditor->setFixedSize(theScEditor->contentsWidth(), theScEditor->contentsHeight());
    const QPoint pos = VnViewGeometry::map(theScEditor->worldMatrix(), anAnchor.theCanvas) - anAnchor.theViewport;
    // The scroll position is the anchor's new contents position minus its viewport place, clamped
    // at 0. Example: anchor canvas (100, 50) at viewport (40, 30), scale 2: contents (200, 100),
    // scroll (160, 70). Near the origin the clamp lets the anchor drift.
    theScEditor->setContentsPos(std::max(0, pos.x()), std::max(0, pos.y()));
}

void VnScManipZoom::animateTo(double aTarget, const Anchor& anAnchor)
{
    // m11 is the horizontal scale; this tool only sets uniform scales, so it stands for both axes.
    const double start = theScEditor->worldMatrix().m11();
    // The steps are equal in scale, not in ratio: from 1 to 2 they are 1.25, 1.5, 1.75 and 2.
    const double step = (aTarget - start) / 4.0;
    for (int k = 1; k <= 4; ++k) {
        // Only a view that scrolls needs a repaint between steps to look animated.
        const bool scrolls = theScEditor->contentsWidth() > theScEditor->visibleWidth() ||
                             theScEditor->contentsHeight() > theScEditor->visibleHeight();
        applyScale(start + k * step, anAnchor);
        // The document's frame handlers refuse to run again while they run, so letting the
        // pending events through here is safe.
        if (scrolls)
            QCoreApplication::processEvents();
    }
}

void VnScManipZoom::zoomIn(QPoint aPos)
{
    MyQCanvas* canvas = theScEditor ? theScEditor->getCanvas() : nullptr;
    if (!canvas)
        return;
    const Anchor anchor = anchorAt(aPos, true);
    const double current = theScEditor->worldMatrix().m11();
    // Halving is bounded below so the image never shrinks under the view's minimum size. Example:
    // minimum 400x300, canvas 1600x900: lowest = max(0.25, 0.333) = 0.333, so halving 0.5 gives
    // 0.333, not 0.25.
    double target = 0.5 * current;
    // An empty canvas skips the bound, which would otherwise divide by zero.
    if (canvas->width() > 0 && canvas->height() > 0) {
        const double lowest = std::max(double(theScEditor->minimumWidth()) / canvas->width(),
                                       double(theScEditor->minimumHeight()) / canvas->height());
        target = std::max(target, lowest);
    }
    // Any leftover band is dropped so that a later zoomOut does not take it for an area zoom.
    theBand.clear();
    animateTo(target, anchor);
}

void VnScManipZoom::zoomOut(QPoint aPos)
{
    MyQCanvas* canvas = theScEditor ? theScEditor->getCanvas() : nullptr;
    if (!canvas)
        return;
    const double current = theScEditor->worldMatrix().m11();
    Anchor anchor;
    double target = 2.0 * current;
    if (theBand.isActive()) {
        // The band's corner nearest the origin goes to the viewport's top left corner.
        const int left = std::min(theBand.x(), theBand.x() + theBand.width());
        const int top = std::min(theBand.y(), theBand.y() + theBand.height());
        anchor.theCanvas = QPoint(left, top);
        anchor.theViewport = QPoint(0, 0);
        // This is the band's size in screen pixels at the current scale; the factor fits its
        // relatively larger side into the view. Example: view 800x600, band 200x100 on screen:
        // factor min(4, 6) = 4.
        const QRect onScreen = theScEditor->worldMatrix().mapRect(theBand.rect());
        const double width = std::abs(onScreen.width());
        const double height = std::abs(onScreen.height());
        // An empty band needs an endless scale, which the upper limit refuses.
        const double factor = std::min(width > 0 ? theScEditor->width() / width : HUGE_VAL,
                                       height > 0 ? theScEditor->height() / height : HUGE_VAL);
        target = factor * current;
        // The band is cleared before the limit check, so a refused area zoom still drops it.
        theBand.clear();
    } else {
        anchor = anchorAt(aPos, true);
    }
    // A step past the limit is refused whole rather than cut short.
    if (!(target <= kUpperLimit))
        return;
    animateTo(target, anchor);
}

void VnScManipZoom::zoom11(QPoint aPos)
{
    if (!theScEditor || !theScEditor->getCanvas())
        return;
    // With aCentreForOrigin false, (0, 0) means the canvas origin itself. Scale 1 is set in one
    // step, with no animation.
    applyScale(1.0, anchorAt(aPos, false));
}

void VnScManipZoom::zoomFit()
{
    if (theScEditor)
        theScEditor->fitToMainWindow();
}
