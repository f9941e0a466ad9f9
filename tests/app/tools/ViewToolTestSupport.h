#pragma once

// The viewport tool as the program runs it: one tool per process, registered for the viewport
// type, on a tool bar beside the mask tool and a pointer tool, attached to a shown image view over a
// 640 x 480 image and an undo stack. The kernel registers a type once per process, so every test
// shares this one workbench; reset() gives each test a clean one.

#include "ViewTestSupport.h"
#include "VnScManipMask.h"
#include "VnScManipPointer.h"
#include "VnScManipView.h"
#include "VnScView.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QToolBar>
#include <QUndoStack>

#include <tuple>

#include <gtest/gtest.h>

class VnKernelObjectData;
class VnKernelObjectDataDescr;
class VnSFKernelData;

namespace ViewToolTest {

constexpr int kType = VnScManipView::ViewObjectType;
constexpr int kImageWidth = 640;
constexpr int kImageHeight = 480;

VnSFKernelData* kd();
const VnKernelObjectDataDescr* descr();

class TestViewTool : public VnScManipView
{
public:
    using VnScManipView::VnScManipView;
    QMap<int, VnScObject*>& items() { return theScObjects; }
};

struct Workbench
{
    Workbench();
    ~Workbench();
    // Clean state: no objects, commands or calibrations; the 640 x 480 main image with its whole
    // region; frame 0; no current view; the viewport tool current and idle.
    void reset();

    QToolBar bar;
    TestViewTool tool{&bar, nullptr}; // first, so that they hold their types
    VnScManipMask mask{&bar, nullptr};
    MyQCanvas canvas{kImageWidth, kImageHeight};
    QUndoStack stack;
    VnScEditor view;
    ViewTest::TestPointerTool pointer{&bar};
    // The program's own pointer, for the gestures that reach the viewports through it.
    VnScManipPointer objectPointer{&bar, nullptr};
    QColor gridColor{10, 200, 30};
};

Workbench& bench();

class ViewToolFixture : public ::testing::Test
{
protected:
    void SetUp() override;

    // Mouse events on the view's viewport (zoom 1, no scroll: viewport = canvas points).
    void press(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    void move(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    void release(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);

    // A viewport put in by a command on the workbench's stack (the tool makes its item from the
    // kernel's signal).
    void createViewport(int anIndex, const QPoint& aPos, int aWidth, int aHeight, bool aVisible = true);
    // Switches object anIndex's animation on and gives "pos" these key frames.
    void animate(int anIndex, const QList<std::tuple<qint64, QPoint>>& aKeys);
    // A mask of a 10 x 10 square around aPos (image coordinates) under index 1.
    void createMask(const QPoint& aPos);
    // Where the mask's item is drawn: the centre of its anchors, canvas coordinates.
    QPoint maskCentre() const;
    // The values of viewport anIndex as stored: pos, width, height.
    std::tuple<QPoint, int, int> stored(int anIndex) const;
    QRect region() const;
    void makeCurrent(int anIndex) { tool.actionOnScObject(item(anIndex), QPoint(), 0); }
    VnScView* item(int anIndex) const { return tool.getView(anIndex); }
    VnKernelObjectData* object(int anIndex) const;

    Workbench& w = bench();
    TestViewTool& tool = w.tool;
    VnScEditor& view = w.view;
    QUndoStack& stack = w.stack;
    Qt::MouseButtons theHeld;
};

} // namespace ViewToolTest
