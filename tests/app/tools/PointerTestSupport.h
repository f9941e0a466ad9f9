#pragma once

// The pointer and zoom tools as the window sets them up: on one tool bar beside two tools of test
// types whose objects take presses, drags and bands, attached to a shown image view and an undo
// stack, with menus and colour questions answered by a script.

#include "KernelFixtures.h"
#include "ViewTestSupport.h"
#include "VnScManipPointer.h"
#include "VnScManipZoom.h"

#include <QColor>
#include <QContextMenuEvent>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QToolBar>
#include <QUndoStack>

#include <initializer_list>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

inline void PrintTo(const QString& aText, std::ostream* aStream)
{
    *aStream << '"' << aText.toStdString() << '"';
}

namespace PointerTest {

QStringList names(std::initializer_list<const char*> aNames);

// A rectangle that takes a press inside it, follows a drag, moves whole, is caught by a band that
// holds it and has a node at each corner. It remembers every scale the view gave it.
class DragObject : public ViewTest::RectObject
{
public:
    using RectObject::RectObject;
    void mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void mouseReleaseOnObject(QMouseEvent* anEvent, const QPoint& aPoint) override;
    void moveObjectBy(const QPoint& aDelta) override;
    bool isBeingChanged() override { return theChanged; }
    bool isRectContainsObject(const QRect& aRect) override { return aRect.contains(theRect); }
    void selectNodes(const QPoint& aTopLeft, const QSize& aSize) override;
    QList<int> getSelectedNodes() const override { return theSelectedNodes; }
    void adjustScale(const QTransform& aMatrix) override { theScales.push_back(aMatrix.m11()); }

    bool theTakesLeft = true;
    bool theTakesRight = true;
    bool theChanged = false;
    int thePresses = 0;
    int theReleases = 0;
    QPoint theDragFrom;
    QList<int> theSelectedNodes;
    std::vector<double> theScales;
};

// A tool of one test type with the flags, value names and own actions a test gives it. It answers
// a changed object as real tools do: a "Change object" command with the object's new corner as
// "pos". What it is asked to do is logged ("edit 1300/1", "action 1300/1 -15").
class FlagTool : public ViewTest::RecordingTool
{
public:
    FlagTool(int aType, QToolBar* aToolBar, int aFlags);
    void setScEditor(VnScEditor* anEditor) override;
    DragObject* add(int anIndex, const QRect& aRect, bool aVisible = true);
    DragObject* item(int anIndex) const;
    QList<QPair<QString, int>> getCustomActions() override { return theActions; }
    void editScObject(VnScObject* anObject, QPoint aGlobalPos) override;
    void actionOnScObject(VnScObject* anObject, QPoint aGlobalPos, int anAction) override;
    void setValueNames(const QStringList& aNames) { theValueNames = aNames; }
    // The kernel's "pos" of an object, at the current frame.
    QPoint kernelPos(int anIndex) const;
    QVariant kernelValue(int anIndex, const char* aName) const;

    QList<QPair<QString, int>> theActions;
    QStringList theLog;
    QPoint theLastGlobal;

private:
    void commit(VnScObject* anObject);
};

// Menus: every menu shown is recorded one line an entry: "Set color", "Lock [ ]" (checkable,
// "[x]" checked), "Hide (off)" (disabled), "-" (separator), "Animations>[On [x], Clear, ...]"
// (submenu); theChoice picks an entry by text ("Animations/Copy"); none: closed without a choice.
// Pop-up colours answer theColor (invalid: closed without a pick).
class PointerPrompt : public KernelFixtures::ScriptedPrompt
{
public:
    QAction* menu(QMenu* aMenu, const QPoint& aGlobalPos) override;
    QColor popupColor(const QColor& anInitial, const QPoint& aGlobalPos, QWidget* aParent) override;

    QString theChoice;
    QList<QStringList> theMenus;
    QPoint theMenuAt;
    QColor theColor;
    int theColorQuestions = 0;
};

// The view (400 x 300 viewport, no frame or scroll bars) over a 400 x 300 canvas at zoom 1, so
// viewport points are canvas points; the pointer current.
class PointerFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Mouse events on the viewport; moves carry the buttons held.
    void press(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier,
               Qt::MouseButton aButton = Qt::LeftButton);
    void move(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    void release(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier,
                 Qt::MouseButton aButton = Qt::LeftButton);
    void click(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers = Qt::NoModifier,
               Qt::MouseButton aButton = Qt::LeftButton);
    void doubleClick(const QPoint& aPoint);
    // A context menu at aPoint; true when the view took it.
    bool contextMenu(const QPoint& aPoint, QContextMenuEvent::Reason aReason = QContextMenuEvent::Mouse);
    // A key press as the view sees it before the application's shortcuts, or a release; true when
    // a tool took it.
    bool key(bool aPress, int aKey, Qt::KeyboardModifiers aModifiers = Qt::NoModifier);
    bool waitForCurrent(VnScManipulator* aTool);
    // Selects toolA's objects of these names ("1300/2"), the first current.
    void select(const QStringList& aNames);
    // The selection and the current object by name ("1300/1"); the current one is "-" when none.
    QStringList selection() const;
    QString current() const;

    MyQCanvas canvas{400, 300};
    QToolBar bar;
    QUndoStack stack;
    VnScEditor view;
    VnScManipPointer pointer{&bar, nullptr};
    VnScManipZoom zoom{&bar, nullptr};
    FlagTool toolA{ViewTest::kTypeA, &bar, 157};
    FlagTool toolB{ViewTest::kTypeB, &bar, 157};
    // Animation paths: a band never catches them.
    FlagTool paths{ViewTest::kPathType, &bar, 157};
    PointerPrompt prompt;
    Qt::MouseButtons theHeld;
};

} // namespace PointerTest
