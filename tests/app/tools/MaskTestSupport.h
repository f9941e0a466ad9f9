#pragma once

// The mask tool as the program runs it: one tool per process, registered for the mask type, on a
// tool bar beside a pointer tool, attached to a shown image view and an undo stack. The kernel
// registers a type once per process, so every test shares this one workbench; reset() gives each
// test a clean one.

#include "ViewTestSupport.h"
#include "VnCanvasImage.h"
#include "VnImage.h"
#include "VnScManipMask.h"
#include "VnScMask.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QPolygon>
#include <QString>
#include <QToolBar>
#include <QUndoStack>

#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

class VnKernelObjectData;
class VnKernelObjectDataDescr;
class VnSFKernelData;

inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}

namespace MaskTest {

constexpr int kType = VnScManipMask::MaskObjectType;

VnSFKernelData* kd();
const VnKernelObjectDataDescr* descr();
// A point or polygon as text, so that a failure shows it.
std::string text(const QPoint& aPoint);
std::string text(const QPolygon& aPolygon);

class TestMaskTool : public VnScManipMask
{
public:
    using VnScManipMask::VnScManipMask;
    QMap<int, VnScObject*>& items() { return theScObjects; }
};

struct Workbench
{
    Workbench();
    ~Workbench();
    // Clean state: no objects, commands or calibrations; a 120 x 90 main image with its whole
    // region; masks shown, not inverted; frame 0; the mask tool current and idle.
    void reset();

    QToolBar bar;
    TestMaskTool tool{&bar, nullptr}; // first, so that it holds the mask type
    MyQCanvas canvas{120, 90};
    QUndoStack stack;
    VnScEditor view;
    ViewTest::TestPointerTool pointer{&bar};
    QColor gridColor{10, 200, 30};
    // The raw image under the masks, as the document shows it.
    VnCanvasImage* imageItem = nullptr;
    // What the pipeline delivered, in order: frame number and image.
    std::vector<std::pair<qint64, std::unique_ptr<VnImage>>> processed;
};

Workbench& bench();

class MaskFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Mouse events on the view's viewport (zoom 1, no scroll: viewport = canvas points).
    void press(const QPoint& aPoint, Qt::MouseButton aButton = Qt::LeftButton,
               Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    void release(const QPoint& aPoint, Qt::MouseButton aButton = Qt::LeftButton,
                 Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    void move(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    void click(const QPoint& aPoint, Qt::MouseButton aButton = Qt::LeftButton,
               Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    void leaveView();
    void keyRelease(Qt::Key aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    // Clicks anAnchors in turn and ends the mask with a right click.
    void drawMask(const QList<QPoint>& anAnchors);

    // A mask object put in by a command on the workbench's stack (the tool makes its item from the
    // kernel's signal): anOutline relative to aPos, one straight node a point.
    void createMask(int anIndex, const QPoint& aPos, const QPolygon& anOutline, bool aClosed = true,
                    const QColor& aColor = Qt::red);
    // Switches object anIndex's animation on and gives "pos" and "pts" these key frames.
    void animate(int anIndex, const QList<std::tuple<qint64, QPoint, QPolygon>>& aKeys);
    QVariant value(int anIndex, const char* aName) const;
    VnKernelObjectData* object(int anIndex) const;
    VnScMask* item(int anIndex) const { return tool.getMask(anIndex); }
    // Pushes a marker frame and waits for it: the frames delivered before it since the last call
    // (every frame pushed earlier arrives earlier). Their images stay in w.processed.
    QList<qint64> framesBefore(qint64 aMarker);
    // The anchors of an item's nodes.
    static QPolygon anchors(const VnScMask* anItem);

    Workbench& w = bench();
    Qt::MouseButtons theHeld; // pressed and not yet released
    TestMaskTool& tool = w.tool;
    VnScEditor& view = w.view;
    QUndoStack& stack = w.stack;
};

// Three straight nodes a point: the stored outline of a polygon.
QPolygon straight(const QPolygon& aCorners);
// The corners of a square of side 2 x aHalf around (0, 0), clockwise from the top left.
QPolygon square(int aHalf);

} // namespace MaskTest
