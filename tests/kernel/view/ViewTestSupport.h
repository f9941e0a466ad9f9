#pragma once

// Test-only pieces for the image view: a clock advanced by hand, a rectangle object, a tool that
// records what the view routes to it, and minimal pointer and zoom tools that do what the kernel
// relies on of the real ones (the real tools are the main program's).

#include "MyQCanvas.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScManipulator.h"
#include "VnScObject.h"
#include "VnViewClock.h"

#include <QPoint>
#include <QRect>
#include <QStringList>
#include <QToolButton>
#include <QUndoStack>

#include <functional>
#include <list>
#include <memory>

#include <gtest/gtest.h>

class QToolBar;

namespace ViewTest {

// Object types of the test tools; each has the descriptor vis, col, dispv, pos, size.
constexpr int kTypeA = 1300;
constexpr int kTypeB = 1301;
constexpr int kTypeC = 1302;
constexpr int kPathType = 1200; // animation paths go first when everything is deleted

// Registers the test types (and the kernel fixtures' types) once per process.
void registerTypes();

// A view without frame or scroll bars, so that its viewport is all of it, and a canvas for it; the
// test types are registered and the kernel is reset.
class PlainView : public ::testing::Test
{
protected:
    void SetUp() override;

    MyQCanvas canvas{10, 10};
    VnScEditor view;
};

// A clock that only moves when told to.
class ManualClock : public VnViewClock
{
public:
    std::unique_ptr<Timer> createTimer(std::function<void()> anAction) override;
    void advance(int aMs);
    qint64 now() const override { return theNow; }

private:
    struct Entry
    {
        std::function<void()> theAction;
        qint64 theDue = -1; // -1: stopped
    };
    class ManualTimer;
    qint64 theNow = 0;
    std::list<Entry> theEntries;
};

// A filled rectangle of one colour; its outline is the rectangle.
class RectObject : public VnScObject
{
public:
    RectObject(int aType, VnScManipulator* aTool, MyQCanvas* aCanvas, VnScEditor* aView, const QRect& aRect,
               const QColor& aFill = Qt::red);
    ~RectObject() override;
    int rtti() const override { return theType; }
    QPolygon areaPoints() const override;
    bool isPointOnObject(const QPoint& aPoint, int* aNode, int) override;
    void mousePressOnObject(QMouseEvent*, const QPoint&) override {}
    void mouseReleaseOnObject(QMouseEvent*, const QPoint&) override {}
    void mouseMoveOnObject(QMouseEvent*, const QPoint&) override {}
    bool isBeingChanged() override { return false; }
    void setVisible(bool aVisible) override
    {
        ++theVisibleCalls;
        VnScObject::setVisible(aVisible);
    }
    void adjustScale(const QTransform& aMatrix) override { theLastScale = aMatrix.m11(); }
    void setRect(const QRect& aRect);

    int theType;
    QRect theRect;
    QColor theFill;
    int theVisibleCalls = 0;
    int theDraws = 0;
    double theLastScale = 0.0;
    static inline int theLive = 0;

protected:
    void drawShape(QPainter& aPainter) override;
};

// One routed event as a tool saw it.
struct Routed
{
    int theType;
    QPoint thePos;
    int theKey = 0;
};

// A tool of one object type that records the events it gets and accepts them when told to. It
// connects the base's kernel slots as a real tool does.
class RecordingTool : public VnScManipulator
{
public:
    RecordingTool(int aType, QToolBar* aToolBar, int aSwitchKey = 0, int aFlags = 157);
    // A tool as plug-ins make them: no button until initManipulator().
    RecordingTool(int aType, QObject* aParent);

    int getSwitchModifier() override { return theSwitchKey; }
    int getScObjectFlags(VnScObject*) override { return theFlags; }
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* anEvent) override;
    void contextMenuEvent(QContextMenuEvent* anEvent) override;
    void mouseLeaveEvent(QEvent*) override { theEvents.push_back({-1, QPoint()}); }
    void keyPressEvent(QKeyEvent* anEvent) override;
    void keyReleaseEvent(QKeyEvent* anEvent) override;
    void removeScObject(VnScObject* anObject) override;
    QVariant getValue(const QString& aName, const VnScObject*, QString& aUnit) override;
    QList<QVariant> getValues(const QStringList& aNames, const VnKernelObjectData*, QStringList& aUnits) override;
    using VnScManipulator::getValues;
    void recreateCanvasObjects(QPoint anOffset, qint64 aFrame, bool aForce) override;
    int createObjectFromContour(const VnSCSequence& aContour, QString aName) override;
    void modifyObjectFromContour(const VnSCSequence& aContour, int anIndex) override;

    // A kernel object with these values and a shown RectObject for it, under anIndex; the kernel
    // object is put in by a command on a stack of its own, so the tool's stack stays empty.
    RectObject* addObject(int anIndex, const QRect& aRect, const QColor& aColor = Qt::red, bool aVisible = true,
                          const QPoint& aPos = QPoint());
    // The kernel object of addObject() alone, for tools whose items are of another kind.
    void putKernelObject(int anIndex, const QColor& aColor = Qt::red, bool aVisible = true,
                         const QPoint& aPos = QPoint());
    QMap<int, VnScObject*>& objects() { return theScObjects; }
    bool blocked() const { return slotsBlocked(); }
    VnSCSequence contourAt(QPoint aPoint, int* aLower, int* aUpper)
    {
        return createContourSequence(aPoint, aLower, aUpper);
    }
    bool initialKeyframes(int anIndex)
    {
        return createInitialKeyframes(anIndex, theKernelData->getObject(theObjectType, anIndex));
    }

    int theSwitchKey;
    int theFlags;
    bool theAccept = true;
    bool theAcceptKeys = false;
    std::vector<Routed> theEvents;
    QStringList theRemoved; // object names in removal order
    // What getValue / getValues answer: the value and the unit.
    QVariant theValue;
    QString theUnit;
    QPoint theRecreateOffset{-1, -1};
    int theRecreates = 0;
    QList<VnSCSequence> theCreatedFrom;
    QList<int> theModified;

private:
    void connectKernel();
    void record(QEvent* anEvent, const QPoint& aPos);
    QUndoStack theSetupStack;
};

// The pointer tool as far as the kernel relies on it: Control switches to it, and its object menu
// offers what the AND of the selected objects' flags allows.
class TestPointerTool : public RecordingTool
{
public:
    explicit TestPointerTool(QToolBar* aToolBar) : RecordingTool(kTypeA, aToolBar, Qt::Key_Control) {}
    // The entries the object menu would offer now, with "(disabled)" after a disabled one.
    QStringList menuEntries();
};

// The zoom tool as far as the kernel relies on it: Space switches to it; its zoom steps go through
// the view's matrix, size and fit operations.
class TestZoomTool : public RecordingTool
{
public:
    explicit TestZoomTool(QToolBar* aToolBar) : RecordingTool(kTypeB, aToolBar, Qt::Key_Space) {}
    // Halves the scale ("-" button), keeping aPoint (canvas) or the visible centre in place.
    void zoomIn(QPoint aPoint = QPoint(0, 0));
    // Doubles it ("+" button); nothing when that would pass 32.
    void zoomOut(QPoint aPoint = QPoint(0, 0));
    void zoomFit() { theScEditor->fitToMainWindow(); }
    void zoom11(QPoint aPoint = QPoint(0, 0));

private:
    void zoomTo(double aScale, QPoint aPoint);
};

} // namespace ViewTest
