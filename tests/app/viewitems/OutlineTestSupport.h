#pragma once

// Pieces for the tests of node-edited outlines: outlines built from anchors, a tool that owns
// masks and paths and hands them the view's mouse events as the pointer tool does, and a view
// that shows them.

#include "ViewTestSupport.h"
#include "VnScAnimPath.h"
#include "VnScMask.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QToolBar>
#include <QVector>

#include <initializer_list>

#include <gtest/gtest.h>

namespace OutlineTest {

// Straight nodes: each control point on its anchor.
QPolygon straight(std::initializer_list<QPoint> anAnchors);
// The anchors of an outline, in node order.
QPolygon anchors(const VnScNodeOutline& anOutline);
// aCount default states with the nodes of aSelected selected (indices past aCount are left out).
QVector<NodeState> states(int aCount, std::initializer_list<int> aSelected = {});

// The item drawn by itself into a white image of aSize, at zoom aZoom (the item's scale is
// adjusted to it first).
QImage render(VnScNodeOutline& anItem, const QSize& aSize, double aZoom = 1.0);

// Owns its items. A press goes to the first item that claims it, which then gets the moves and the
// release, as the pointer tool does; the tool records what the item said.
class OutlineTool : public VnScManipulator
{
public:
    explicit OutlineTool(QToolBar* aToolBar) : VnScManipulator(aToolBar, nullptr) {}
    ~OutlineTool() override;

    // The item on the view's canvas, shown, under the next index.
    VnScMask* addMask(const QPolygon& aPoints, const QVector<NodeState>& aStates, bool aClosed = true);
    // As the animation path tool sets a path up: dotted, no control handles, open.
    VnScAnimPath* addPath(const QPolygon& aPoints, const QVector<NodeState>& aStates);

    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;

    VnScNodeOutline* theTarget = nullptr;
    QList<bool> theMovesClaimed;
    bool theChangedAtRelease = false;

private:
    template <class Item> Item* add(Item* anItem, const QPolygon& aPoints, const QVector<NodeState>& aStates);
};

// A 400 x 300 view (no frame, no scroll bars) at zoom 1 on a 200 x 150 canvas, with the outline
// tool current.
class OutlineView : public ViewTest::PlainView
{
protected:
    void SetUp() override;

    // The view at aZoom, scrolled to the origin; the items follow it.
    void setZoom(double aZoom);
    QPoint toViewport(const QPoint& aCanvasPoint) const;
    void press(const QPoint& aCanvasPoint, Qt::MouseButton aButton = Qt::LeftButton,
               Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    void moveTo(const QPoint& aCanvasPoint);
    void release(const QPoint& aCanvasPoint, Qt::MouseButton aButton = Qt::LeftButton);
    // Press, one move and release with the left button.
    void drag(const QPoint& aFrom, const QPoint& aTo, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);

    QToolBar bar;
    OutlineTool tool{&bar};
};

} // namespace OutlineTest
