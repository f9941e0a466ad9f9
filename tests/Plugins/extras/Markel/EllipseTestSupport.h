#pragma once

// The ellipse and rectangle tool as the program runs it: one tool per process, registered for its
// object type, on a tool bar beside two other tools, attached to a shown image view and an undo
// stack. The kernel registers a type once per process, so every test shares this one workbench;
// reset() gives each test a clean one.

#include "MarkelWorkbench.h"
#include "ViewTestSupport.h"
#include "VnScElipse.h"
#include "VnScManipElipse.h"

#include <QColor>
#include <QPoint>
#include <QStringList>
#include <QToolBar>
#include <QUndoStack>

#include <gtest/gtest.h>

class VnKernelObjectData;
class VnKernelObjectDataDescr;
class VnSFKernelData;

namespace EllipseTest {

constexpr int kType = VnScManipElipse::EllipseObjectType;

VnSFKernelData* kd();
// The descriptor of the tool's type.
const VnKernelObjectDataDescr* descr();
// A point as "(x,y)", so that a failure shows it.
QString text(const QPoint& aPoint);

class TestEllipseTool : public VnScManipElipse
{
public:
    using VnScManipElipse::VnScManipElipse;
    QMap<int, VnScObject*>& items() { return theScObjects; }
    VnScElipse* item(int anIndex) const { return dynamic_cast<VnScElipse*>(theScObjects.value(anIndex, nullptr)); }
    VnScElipse* drawnObject() const { return theDrawnObject; }
    QPoint origin() const { return viewOrigin(); }
};

struct Workbench : MarkelWorkbench<TestEllipseTool>
{
    ~Workbench();
    // Clean state: no objects, commands or calibrations; a 640 x 480 main image with its whole
    // region of interest; zoom 1; frame 0; the ellipse button checked.
    void reset();
};

// The workbench, made before the first test and removed after the last.
Workbench& bench();

// Base of the tests: a reset workbench and the helpers to drive it.
class EllipseFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A drag with the left button through the view, in canvas points (zoom 1, no scroll), the
    // modifiers held throughout.
    void drag(const QPoint& aFrom, const QPoint& aTo, Qt::KeyboardModifiers aModifiers = Qt::NoModifier,
              const QList<QPoint>& aVia = {});
    // A stored object of the tool's type at anIndex, with these default values, put in by a
    // command on the workbench's stack (the tool makes its item from the kernel's signal).
    void createObject(int anIndex, const QPoint& aPos, const QPoint& anEnd, double anExtent, int aShape = 0,
                      const QString& aValueName = QString());
    // Switches object anIndex's animation on and gives "pos" the key frames aKeys.
    void animate(int anIndex, const QList<QPair<qint64, QPoint>>& aKeys);
    // Value aName of object anIndex at the current frame.
    QVariant value(int anIndex, const char* aName) const;
    VnKernelObjectData* object(int anIndex) const;
    // The error texts logged since the test began.
    QStringList takeLog();

    Workbench& w = bench();
    TestEllipseTool& tool = w.tool;
    VnScEditor& view = w.view;
    QUndoStack& stack = w.stack;
};

// A contour: the polygon aPoints, relative to anOrigin.
VnSCSequence contour(const QPoint& anOrigin, const QPolygon& aPoints);
// An ellipse outline with full axes aWidth and aHeight, turned by aDegrees, centred at aCentre
// of a box whose corner is anOrigin.
VnSCSequence ellipseContour(const QPoint& anOrigin, const QPoint& aCentre, double aWidth, double aHeight,
                            double aDegrees = 0.0);

} // namespace EllipseTest
