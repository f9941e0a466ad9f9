#pragma once

#include "SfBuiltinTools.h"
#include "SfRubberBand.h"
#include "VnScManipulator.h"

#include <QList>
#include <QPoint>
#include <QRect>

// The pointer: the tool the user holds most of the time. It picks the objects of every tool (a
// click on the current object where several overlap picks the next one below it), drags them,
// selects several objects or the nodes of one object with a rubber band, opens an object's
// properties on a double click, and offers the menus that act on the selection (colour, displayed
// value, animation, lock, hide, delete, properties, the owning tool's own actions) or on the whole
// view. It owns no objects and no kernel type: every change goes through the owning tool of each
// object, the view and the undo stack.
//
// It is current after start-up, and the view makes it current while Control is held over another
// tool. GUI thread only.
class VnScManipPointer : public VnScManipulator
{
    Q_OBJECT

public:
    // Menu results: the number of the chosen entry; own actions of a tool come as 14 + number.
    enum MenuResult : int
    {
        SetColor = 0,
        HideObjects = 1,
        Lock = 2,
        DeleteObjects = 3,
        ShowAll = 4,
        HideAll = 5,
        DeleteAll = 6,
        Properties = 7,
        Animations = 8,
        AnimationOn = 9,
        AnimationClear = 10,
        AnimationHide = 11,
        AnimationCopy = 12,
        AnimationPaste = 13,
        FirstCustomAction = 14,
        DisplayValue = 100,
        FirstValueName = 101
    };

    VnScManipPointer(QToolBar* aToolBar, QObject* aParent);
    ~VnScManipPointer() override;

    // The tool's entry in the program's built-in tools.
    static SfToolEntry toolEntry();

    int getSwitchModifier() override;
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void contextMenuEvent(QContextMenuEvent* anEvent) override;
    void mouseDoubleClickEvent(QMouseEvent* anEvent) override;
    void keyPressEvent(QKeyEvent* anEvent) override;
    void keyReleaseEvent(QKeyEvent* anEvent) override;

    // The rubber band (canvas coordinates), active while one is drawn.
    const SfRubberBand& band() const { return theBand; }

private:
    // The objects (items above 1025) meeting the square of +-4 about aPoint, front-most first,
    // animation paths after every other object.
    QList<VnScObject*> objectsAround(const QPoint& aPoint) const;
    static bool isAnimationPath(const VnScObject* anObject);
    // Offers anObject a right-button press at aPoint (aGlobalPos on the screen); true when it takes it.
    static bool takesRightPress(VnScObject* anObject, const QPoint& aPoint, const QPoint& aGlobalPos);
    void startBand(const QPoint& aPoint);
    void endBand(Qt::KeyboardModifiers aModifiers);
    void releaseDrag(QMouseEvent* anEvent);
    void objectMenu(VnScObject* aChosen, QContextMenuEvent* anEvent);
    void viewMenu(QContextMenuEvent* anEvent);
    // What the selection's objects with a tool have in common when the object menu opens.
    struct MenuState
    {
        int theFlags = 0; // the AND of their tools' flags; 0 without any
        bool theAllAnimated = true;
        bool theNoneVisible = true; // no animation path shown
        bool theNoneLocked = true;
    };
    // The object menu's result acted on: for the selection, or for the chosen object with its tool.
    void actOnSelection(int aResult, VnScObject* aChosen, const QList<VnScObject*>& aSelection, const MenuState& aState,
                        const QString& aValueName, QContextMenuEvent* anEvent);

    QPoint theLastPos;
    QPoint theBandOrigin;
    SfRubberBand theBand;
};
