/*
 * Implements the pointer tool's handling of mouse, key and context-menu events on the scene
 * editor's canvas. A press is offered to the unlocked objects near the point, front-most first and
 * animation paths last. The object that takes it becomes current or changes the selection; a press
 * that no object takes starts a rubber band. Moves then resize the band, drag the current object
 * alone, or shift every unlocked selected object. The release either ends the band, selecting
 * whole objects or one object's nodes, or announces each changed object inside one undo macro.
 * theLastPos and theBandOrigin carry the press point to the moves, and whether theBand is active
 * decides what a move and a release do. Context menus build their entries from the flags that
 * every selected object's tool shares, then pass the picked number to actOnSelection.
 */
#include "VnScManipPointer.h"

#include "MyQCanvas.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"
#include "VnScEditor.h"
#include "VnScObject.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QSet>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <functional>

namespace {

// Object flags that open menu entries.
constexpr int kPointerFlagProperties = 1;
constexpr int kPointerFlagColor = 4;
constexpr int kPointerFlagHide = 8;
constexpr int kPointerFlagDelete = 16;
constexpr int kPointerFlagActions = 32;
constexpr int kPointerFlagValue = 64;
// These bits are tested against the AND of the flags of every selected object's tool (see
// objectMenu), so an entry appears only when all of those tools grant it.
constexpr int kPointerFlagAnimations = 128;
// Half the side of the square a click catches objects in, canvas pixels.
constexpr int kPointerCatch = 4;
// Animation paths are never caught by a band: they follow the objects they animate.
constexpr int kPointerPathType = 1200;

// Returns the item as a VnScObject, or null for a null item, for an item whose type() is 1025 or
// lower, or for an item the cast rejects; the type test skips the cast for plain canvas items.
VnScObject* pointerObjectOf(QGraphicsItem* anItem)
{
    if (!anItem || anItem->type() <= 1025)
        return nullptr;
    return dynamic_cast<VnScObject*>(anItem);
}

// The result number rides on the action as its data and is read back with toInt() once the menu
// closes; no picked action is turned into -1 by the callers.
QAction* pointerAddEntry(QMenu* aMenu, const QString& aText, int aResult)
{
    QAction* action = aMenu->addAction(aText);
    action->setData(aResult);
    return action;
}

} // namespace

// The base constructor may leave no button, hence the test; the cursor's hot spot is placed at
// pixel (11, 8) of its image.
VnScManipPointer::VnScManipPointer(QToolBar* aToolBar, QObject* aParent) : VnScManipulator(aToolBar, aParent)
{
    if (theToolButton) {
        theToolButton->setIcon(QIcon(QStringLiteral(":/Ptr.svg")));
        theToolButton->setToolTip(tr("Object manipulation tool"));
        theToolButton->setWhatsThis(tr("Object manipulation tool"));
    }
    theCursor = QCursor(QPixmap(QStringLiteral(":/PtrCursor.png")), 11, 8);
}

VnScManipPointer::~VnScManipPointer() = default;

// The entry carries only a factory; each call of create builds a new pointer tool for the given
// tool bar and parent.
SfToolEntry VnScManipPointer::toolEntry()
{
    SfToolEntry entry;
    entry.create = [](QToolBar* aToolBar, QObject* aParent) -> VnScManipulator* {
        return new VnScManipPointer(aToolBar, aParent);
    };
    return entry;
}

int VnScManipPointer::getSwitchModifier()
{
    return Qt::Key_Control;
}

// Asks the canvas for the items colliding with a small square about the point and keeps only scene
// objects. Animation paths are collected apart and appended, so callers that stop at the first
// path after a hit never skip a real object.
QList<VnScObject*> VnScManipPointer::objectsAround(const QPoint& aPoint) const
{
    QList<VnScObject*> objects;
    MyQCanvas* canvas = theScEditor ? theScEditor->getCanvas() : nullptr;
    if (!canvas)
        return objects;
    // For a point at (100, 50) the square runs from (96, 46) to (104, 54).
    const QRect square(aPoint - QPoint(kPointerCatch, kPointerCatch), aPoint + QPoint(kPointerCatch, kPointerCatch));
    QList<VnScObject*> paths;
    for (QGraphicsItem* item : canvas->collisions(square)) {
        if (VnScObject* object = pointerObjectOf(item))
            (isAnimationPath(object) ? paths : objects) << object;
    }
    // Both lists keep the canvas's order, so the result is the non-path objects followed by the
    // paths.
    return objects + paths;
}

bool VnScManipPointer::isAnimationPath(const VnScObject* anObject)
{
    return anObject->rtti() == kPointerPathType;
}

// Builds a synthetic right-button press that starts unaccepted; the object accepts it only when it
// claims the point, so the accepted flag afterwards is the answer.
bool VnScManipPointer::takesRightPress(VnScObject* anObject, const QPoint& aPoint, const QPoint& aGlobalPos)
{
    // The toolkit's mouse events share their point with the device, so a new event changes the
    // positions of the one being handled: this one is given the same points.
    QMouseEvent press(QEvent::MouseButtonPress, aPoint, aPoint, aGlobalPos, Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    press.setAccepted(false);
    anObject->mousePressOnObject(&press, aPoint);
    return press.isAccepted();
}

// --- mouse ------------------------------------------------------------------------------------------

void VnScManipPointer::mousePressEvent(QMouseEvent* anEvent)
{
    // The right button belongs to the context menu.
    if (anEvent->button() == Qt::RightButton || !theScEditor) {
        anEvent->ignore();
        return;
    }
    // The press point is stored so that the first move's delta is measured from it.
    const QPoint pos = anEvent->pos();
    theLastPos = pos;
    VnScObject* current = theScEditor->getCurrentTrack();
    VnScObject* chosen = nullptr;
    bool hit = false;
    bool currentHit = false;
    // Each unlocked candidate is offered the real press. The first one that takes it and is not
    // current becomes chosen. Once the current object has taken it, the next object that takes it
    // replaces that choice and ends the search.
    for (VnScObject* object : objectsAround(pos)) {
        if (object->isLocked())
            continue;
        // A path's nodes lie where its object stands at its key frames: where the object takes the
        // press, the press is the object's, or an animated object could only be dragged beside its
        // centre and every drag there would move a key frame instead of making one.
        if (hit && isAnimationPath(object))
            break;
        // Cleared before each offer, because an object claims the press only by accepting the
        // event.
        anEvent->setAccepted(false);
        object->mousePressOnObject(anEvent, pos);
        if (!anEvent->isAccepted())
            continue;
        hit = true;
        // A click on the current object where objects overlap picks the next one below it.
        if (currentHit) {
            chosen = object;
            break;
        }
        if (object == current)
            currentHit = true;
        else if (!chosen)
            chosen = object;
    }
    // Shift is read from the event, not from the keyboard state, so it matches the press itself.
    const bool shift = anEvent->modifiers() & Qt::ShiftModifier;
    // Only a left press that some object took selects or drags; a hit with another button falls
    // through to the band below.
    if (hit && anEvent->button() == Qt::LeftButton) {
        theScEditor->viewport()->setCursor(Qt::SizeAllCursor);
        const QList<VnScObject*>& selection = theScEditor->getSelectedTracks();
        if (chosen) {
            // Inside a selection of several, Shift removes the clicked object, and a plain click
            // makes it current while passing true, so the others stay selected and a drag moves
            // them together.
            if (selection.size() > 1 && selection.contains(chosen)) {
                if (shift)
                    theScEditor->removeFromSelection(chosen);
                else
                    theScEditor->setCurrentTrack(chosen, true);
            } else {
                theScEditor->setCurrentTrack(chosen, shift);
            }
        } else if (shift && current) {
            theScEditor->removeFromSelection(current);
        }
        updateCanvas();
        anEvent->accept();
        return;
    }
    // A press on empty canvas, or with another button, draws a band.
    if (!theScEditor->getSelectedTracks().isEmpty() && current && !shift) {
        QList<VnScObject*> others = theScEditor->getSelectedTracks();
        others.removeAll(current);
        theScEditor->removeFromSelection(others);
    }
    startBand(pos);
    anEvent->accept();
}

// The origin is kept apart from the band because the band's rectangle is rebuilt from it at every
// move.
void VnScManipPointer::startBand(const QPoint& aPoint)
{
    theBandOrigin = aPoint;
    theBand.start(theScEditor->getCanvas(), aPoint);
}

void VnScManipPointer::mouseMoveEvent(QMouseEvent* anEvent)
{
    // Only drags move anything: a right-button drag is the context menu's, and a move without a
    // button (the view tracks the mouse for some tools) is no drag.
    if (anEvent->buttons() == Qt::RightButton || anEvent->buttons() == Qt::NoButton || !theScEditor) {
        anEvent->ignore();
        return;
    }
    const QPoint pos = anEvent->pos();
    // The delta is taken from the previous event, not from the press, so moveObjectBy receives
    // small steps that add up to the whole drag.
    const QPoint delta = pos - theLastPos;
    theLastPos = pos;
    if (theBand.isActive()) {
        // Normalises the corners so the band may be dragged in any direction: origin (50, 40) and
        // mouse (20, 60) give the rectangle from (20, 40) to (50, 60).
        theBand.setRect(QRect(QPoint(std::min(theBandOrigin.x(), pos.x()), std::min(theBandOrigin.y(), pos.y())),
                              QPoint(std::max(theBandOrigin.x(), pos.x()), std::max(theBandOrigin.y(), pos.y()))));
        anEvent->accept();
        return;
    }
    VnScObject* current = theScEditor->getCurrentTrack();
    if (!current) {
        anEvent->ignore();
        return;
    }
    anEvent->accept();
    const QList<VnScObject*> selection = theScEditor->getSelectedTracks();
    QList<VnScObject*> handled;
    // A lone current object handles the move itself, which lets it drag nodes or keyframes.
    // Otherwise every unlocked selected object is shifted by the delta, and a locked current
    // object that is alone in the selection moves nothing.
    if (!current->isLocked() && (selection.isEmpty() || (selection.size() == 1 && selection.first() == current))) {
        current->mouseMoveOnObject(anEvent, pos);
        handled << current;
    } else {
        for (VnScObject* object : selection) {
            if (object->isLocked())
                continue;
            object->moveObjectBy(delta);
            handled << object;
        }
    }
    for (VnScObject* object : handled) {
        // Each moved object's own tool, found through the kernel by the object's rtti, refreshes
        // the value the object displays.
        if (VnScManipulator* owner = theKernelData->getScManipulator(object->rtti()))
            owner->updateDisplayValue(object, owner->getValueNameToDisplay(object), false, true);
    }
    // The current object may ignore the event in mouseMoveOnObject, and then the canvas is not
    // redrawn.
    if (anEvent->isAccepted())
        updateCanvas();
}

void VnScManipPointer::mouseReleaseEvent(QMouseEvent* anEvent)
{
    anEvent->accept();
    if (!theScEditor)
        return;
    // The band's activity, set by the press, tells a band release from the end of a drag.
    if (theBand.isActive())
        endBand(anEvent->modifiers());
    else
        releaseDrag(anEvent);
}

void VnScManipPointer::endBand(Qt::KeyboardModifiers aModifiers)
{
    // Catches only objects lying wholly inside the band, excluding animation paths. Shift with Alt
    // removes them from the selection, Shift alone adds them, and no modifier replaces the
    // selection with them.
    const QRect band = theBand.rect();
    const bool shift = aModifiers & Qt::ShiftModifier;
    const bool alt = aModifiers & Qt::AltModifier;
    VnScObject* current = theScEditor->getCurrentTrack();
    QList<VnScObject*> caught;
    bool currentCaught = false;
    if (MyQCanvas* canvas = theScEditor->getCanvas()) {
        for (QGraphicsItem* item : canvas->collisions(band)) {
            VnScObject* object = pointerObjectOf(item);
            if (!object || object->rtti() == kPointerPathType || !object->isRectContainsObject(band))
                continue;
            caught << object;
            currentCaught = currentCaught || object == current;
        }
    }
    if (!caught.isEmpty()) {
        if (shift && alt) {
            theScEditor->removeFromSelection(caught);
        } else if (shift) {
            theScEditor->addToSelection(caught);
        } else {
            theScEditor->clearSelection();
            theScEditor->addToSelection(caught);
        }
    }
    bool nodesSelected = false;
    // When the band caught nothing and one object is selected and current, the band selects that
    // object's nodes instead; the selection survives only if at least one node was taken.
    if (caught.isEmpty() && theScEditor->getSelectedTracks().size() == 1 && theScEditor->getCurrentTrack()) {
        VnScObject* single = theScEditor->getCurrentTrack();
        single->selectNodes(band.topLeft(), band.size());
        nodesSelected = !single->getSelectedNodes().isEmpty();
    }
    if (caught.isEmpty() && !shift && !nodesSelected)
        theScEditor->clearSelection();
    // A replacing band that missed the current object leaves no current object, so a later
    // single-object move cannot act on an unselected one.
    if (!caught.isEmpty() && !currentCaught && !shift && theScEditor->getCurrentTrack())
        theScEditor->setCurrentTrack(nullptr, true);
    theBand.clear();
    updateCanvas();
}

void VnScManipPointer::releaseDrag(QMouseEvent* anEvent)
{
    // The cursor set to SizeAllCursor by the press is put back before any early return.
    theScEditor->viewport()->setCursor(theCursor);
    // Every changed flag is read before the release: the current object's release clears its own
    // flag, and an object whose change is not announced would lose its move on undo and save.
    QList<VnScObject*> changed;
    for (VnScObject* object : theScEditor->getSelectedTracks()) {
        if (object->isBeingChanged())
            changed << object;
    }
    if (changed.isEmpty())
        return;
    // Groups the current object's release and every announcement into one undo step named "Change
    // objects".
    if (theUndoStack)
        theUndoStack->beginMacro(tr("Change objects"));
    // Only the current object receives the release, even when several objects were moved.
    if (VnScObject* current = theScEditor->getCurrentTrack())
        current->mouseReleaseOnObject(anEvent, anEvent->pos());
    for (VnScObject* object : std::as_const(changed)) {
        // An announcement may take other objects with it.
        if (theScEditor->getSelectedTracks().contains(object))
            theScEditor->emitSignalCanvasObjectChanged(object);
    }
    if (theUndoStack)
        theUndoStack->endMacro();
    anEvent->accept();
}

void VnScManipPointer::mouseDoubleClickEvent(QMouseEvent* anEvent)
{
    // Needs a current object and a canvas; a double click over empty canvas therefore does nothing
    // when nothing is current.
    if (!theScEditor || !theScEditor->getCurrentTrack() || !theScEditor->getCanvas()) {
        anEvent->ignore();
        return;
    }
    const QPoint pos = anEvent->pos();
    const QPoint global = anEvent->globalPosition().toPoint();
    // The first visible object that takes a right press at the point decides; the loop returns
    // after it even when the object has no owning tool.
    for (QGraphicsItem* item : theScEditor->getCanvas()->items()) {
        VnScObject* object = pointerObjectOf(item);
        if (!object || !object->isVisible() || !takesRightPress(object, pos, global))
            continue;
        if (VnScManipulator* owner = object->getParentManipulator()) {
            owner->editScObject(object, global);
            anEvent->accept();
        }
        return;
    }
}

// --- keys -------------------------------------------------------------------------------------------

void VnScManipPointer::keyPressEvent(QKeyEvent* anEvent)
{
    // Marks Control-only combinations and any combination with Alt as accepted, and leaves other
    // keys unaccepted.
    if (anEvent->modifiers() == Qt::ControlModifier || (anEvent->modifiers() & Qt::AltModifier))
        anEvent->accept();
}

void VnScManipPointer::keyReleaseEvent(QKeyEvent* anEvent)
{
    if (anEvent->modifiers() == Qt::ControlModifier || (anEvent->modifiers() & Qt::AltModifier))
        anEvent->accept();
}

// --- menus ------------------------------------------------------------------------------------------

void VnScManipPointer::contextMenuEvent(QContextMenuEvent* anEvent)
{
    // Only menus asked for with the mouse are served, because the object is chosen by the
    // pointer's position.
    if (anEvent->reason() != QContextMenuEvent::Mouse || !theScEditor) {
        anEvent->ignore();
        return;
    }
    const QPoint pos = anEvent->pos();
    VnScObject* current = theScEditor->getCurrentTrack();
    VnScObject* chosen = nullptr;
    // Unlike a press, the current object wins at once when it takes the click, so the menu acts on
    // what the user is editing; otherwise the front-most object that takes it is chosen.
    for (VnScObject* object : objectsAround(pos)) {
        // As for a press: a path is chosen only where no other object takes the click.
        if (chosen && isAnimationPath(object))
            break;
        if (!takesRightPress(object, pos, anEvent->globalPos()))
            continue;
        if (object == current) {
            chosen = object;
            break;
        }
        if (!chosen)
            chosen = object;
    }
    if (chosen)
        objectMenu(chosen, anEvent);
    else
        viewMenu(anEvent);
}

void VnScManipPointer::viewMenu(QContextMenuEvent* anEvent)
{
    QMenu menu(theScEditor);
    pointerAddEntry(&menu, tr("Hide all"), HideAll);
    pointerAddEntry(&menu, tr("Show all"), ShowAll);
    menu.addSeparator();
    pointerAddEntry(&menu, tr("Delete all"), DeleteAll);
    QAction* picked = VnPrompt::get()->menu(&menu, anEvent->globalPos());
    switch (picked ? picked->data().toInt() : -1) {
    case HideAll:
        theScEditor->slotHideAllScItems();
        break;
    case ShowAll:
        theScEditor->slotShowAllScItems();
        break;
    case DeleteAll:
        theScEditor->slotDeleteAllScItems();
        break;
    default:
        break;
    }
    anEvent->accept();
}

void VnScManipPointer::objectMenu(VnScObject* aChosen, QContextMenuEvent* anEvent)
{
    // Makes the chosen object current, passing whether it is already selected, so a right click
    // inside a multi-selection keeps the group.
    theScEditor->setCurrentTrack(aChosen, theScEditor->getSelectedTracks().contains(aChosen));
    updateCanvas();
    VnScManipulator* chosenTool = aChosen->getParentManipulator();
    if (!chosenTool) {
        anEvent->accept();
        return;
    }

    const QList<VnScObject*> selection = theScEditor->getSelectedTracks();
    // Combines every selected object that has a tool into one MenuState, which decides both which
    // entries appear and how they are checked.
    MenuState state;
    bool first = true;
    for (VnScObject* object : selection) {
        VnScManipulator* owner = object->getParentManipulator();
        if (!owner)
            continue;
        // The first owned object sets the flags, and each later one ANDs them in: a viewport's 189
        // with a tool's 5 leaves 5, so only colour and properties stay offered.
        state.theFlags = first ? owner->getScObjectFlags(object) : state.theFlags & owner->getScObjectFlags(object);
        first = false;
        state.theAllAnimated = state.theAllAnimated && owner->isObjectAnimated(object);
        state.theNoneVisible = state.theNoneVisible && !owner->isObjectAnimationVisible(object);
        state.theNoneLocked = state.theNoneLocked && !object->isLocked();
    }
    const int flags = state.theFlags;
    const bool allAnimated = state.theAllAnimated;
    const bool several = selection.size() > 1;
    // Animation entries are offered only when the loaded media is a movie.
    const bool clip = theKernelData->getMediaInfo().isMovie();
    const QString shownValue = chosenTool->getValueNameToDisplay(aChosen);

    QMenu menu(theScEditor);
    if (flags & kPointerFlagColor)
        pointerAddEntry(&menu, tr("Set color"), SetColor);
    // Showing one value name applies to a single object only, so the submenu is hidden for
    // several.
    if ((flags & kPointerFlagValue) && !several) {
        QMenu* values = menu.addMenu(tr("Display value"));
        values->menuAction()->setData(int(DisplayValue));
        const QStringList names = chosenTool->getValueNames();
        for (int i = 0; i < names.size(); ++i) {
            // Each name's result is FirstValueName plus its position; the third name returns 103.
            // The name shown now is checked.
            QAction* entry = pointerAddEntry(values, names[i], FirstValueName + i);
            if (names[i] == shownValue) {
                entry->setCheckable(true);
                entry->setChecked(true);
            }
        }
    }
    if ((flags & kPointerFlagAnimations) && clip) {
        QMenu* animations = menu.addMenu(tr("Animations"));
        animations->menuAction()->setData(int(Animations));
        QAction* on = pointerAddEntry(animations, tr("On"), AnimationOn);
        on->setCheckable(true);
        on->setChecked(allAnimated);
        // Clearing, hiding and copying need every selected object to be animated; pasting needs
        // keyframes on the clipboard.
        pointerAddEntry(animations, tr("Clear"), AnimationClear)->setEnabled(allAnimated);
        QAction* hide = pointerAddEntry(animations, tr("Hide"), AnimationHide);
        hide->setCheckable(true);
        hide->setChecked(state.theNoneVisible);
        hide->setEnabled(allAnimated);
        animations->addSeparator();
        pointerAddEntry(animations, tr("Copy"), AnimationCopy)->setEnabled(allAnimated && !several);
        pointerAddEntry(animations, tr("Paste"), AnimationPaste)->setEnabled(isClipboardKeyframes() && !several);
    }
    QAction* lock = pointerAddEntry(&menu, tr("Lock"), Lock);
    lock->setCheckable(true);
    // Checked when any selected object is locked, matching the Lock action, which then unlocks
    // all.
    lock->setChecked(!state.theNoneLocked);
    if (flags & kPointerFlagHide)
        pointerAddEntry(&menu, tr("Hide"), HideObjects);
    pointerAddEntry(&menu, tr("Show all"), ShowAll);
    if ((flags & kPointerFlagProperties) && !several)
        pointerAddEntry(&menu, tr("Properties"), Properties);
    if (flags & kPointerFlagDelete) {
        menu.addSeparator();
        pointerAddEntry(&menu, tr("Delete"), DeleteObjects);
    }
    if ((flags & kPointerFlagActions) && !several) {
        // A tool's action number n comes back as FirstCustomAction + n, so the viewport tool's
        // action 0 returns 14.
        const QList<QPair<QString, int>> actions = chosenTool->getCustomActions();
        if (!actions.isEmpty())
            menu.addSeparator();
        for (const QPair<QString, int>& action : actions)
            pointerAddEntry(&menu, action.first, FirstCustomAction + action.second);
    }

    QAction* picked = VnPrompt::get()->menu(&menu, anEvent->globalPos());
    // A dismissed menu yields -1 here, which actOnSelection passes on as a custom action.
    const int result = picked ? picked->data().toInt() : -1;
    // Choosing the value already shown shows none.
    const QString valueName = picked && picked->text() != shownValue ? picked->text() : QString();
    // The selection and state captured before the menu opened are passed on, since the menu's
    // actions can change the view's selection.
    actOnSelection(result, aChosen, selection, state, valueName, anEvent);
    anEvent->accept();
}

void VnScManipPointer::actOnSelection(int aResult, VnScObject* aChosen, const QList<VnScObject*>& aSelection,
                                      const MenuState& aState, const QString& aValueName, QContextMenuEvent* anEvent)
{
    // Shared-state actions run on every owned selected object still on the canvas, grouped where
    // they change the document into one undo macro. Properties, copy, paste, value names and
    // custom actions go to the chosen object's tool only.
    const QPoint global = anEvent->globalPos();
    VnScManipulator* chosenTool = aChosen->getParentManipulator();
    // The objects acted on are those of the selection as the menu opened that are still on the
    // canvas (hiding the current object empties the view's selection, the objects stay). A removal
    // may take other objects with it, and a removed object always leaves the selection, so
    // removals look each object up in the selection again before touching it.
    QSet<QGraphicsItem*> onCanvas;
    // An empty set when there is no canvas makes every selection action a no-op.
    if (MyQCanvas* canvas = theScEditor->getCanvas()) {
        const QList<QGraphicsItem*> items = canvas->items(Qt::AscendingOrder);
        onCanvas = QSet<QGraphicsItem*>(items.cbegin(), items.cend());
    }
    // Captures aResult so that only deletions re-check the live selection before each object.
    auto forEachObject = [this, &aSelection, &onCanvas,
                          aResult](const std::function<void(VnScObject*, VnScManipulator*)>& aDo) {
        for (VnScObject* object : aSelection) {
            if (!onCanvas.contains(object))
                continue;
            if (aResult == DeleteObjects && !theScEditor->getSelectedTracks().contains(object))
                continue;
            if (VnScManipulator* owner = object->getParentManipulator())
                aDo(object, owner);
        }
    };
    // Without an undo stack the work still runs, only ungrouped.
    auto inMacro = [this](const QString& aText, const std::function<void()>& aDo) {
        if (theUndoStack)
            theUndoStack->beginMacro(aText);
        aDo();
        if (theUndoStack)
            theUndoStack->endMacro();
    };
    // These are read from the state captured before the menu opened, so each object is compared
    // with what the menu showed.
    const bool allAnimated = aState.theAllAnimated;
    const bool noneVisible = aState.theNoneVisible;
    const bool noneLocked = aState.theNoneLocked;

    switch (aResult) {
    case SetColor: {
        // A cancelled chooser changes nothing and leaves no empty step behind.
        const QColor colour = VnPrompt::get()->popupColor(aChosen->getColor(), global, theScEditor);
        if (!colour.isValid())
            break;
        inMacro(tr("Change objects color"), [&] {
            forEachObject(
                [&](VnScObject* anObject, VnScManipulator* anOwner) { anOwner->setColorScObject(anObject, colour); });
        });
        break;
    }
    case HideObjects:
        inMacro(tr("Hide objects"), [&] {
            forEachObject(
                [](VnScObject* anObject, VnScManipulator* anOwner) { anOwner->showScObject(anObject, false); });
        });
        break;
    case Lock:
        // Locks all when none was locked, else unlocks all; the lock is the view's, not the kernel's.
        forEachObject([&](VnScObject* anObject, VnScManipulator*) { anObject->setLocked(noneLocked); });
        break;
    case DeleteObjects:
        inMacro(tr("Delete objects"), [&] {
            forEachObject([](VnScObject* anObject, VnScManipulator* anOwner) { anOwner->removeScObject(anObject); });
        });
        break;
    case ShowAll:
        theScEditor->slotShowAllScItems();
        break;
    case Properties:
        chosenTool->editScObject(aChosen, global);
        break;
    case AnimationOn:
        inMacro(tr("Switch objects animations"), [&] {
            forEachObject([&](VnScObject* anObject, VnScManipulator* anOwner) {
                // Only objects whose state equals allAnimated are switched: with one of two
                // animated, allAnimated is false, so only the unanimated one is turned on; with
                // both animated, both are turned off.
                if (anOwner->isObjectAnimated(anObject) == allAnimated)
                    anOwner->changeAnimationScObject(anObject, !allAnimated,
                                                     anOwner->isObjectAnimationVisible(anObject), false);
            });
        });
        break;
    case AnimationClear:
        inMacro(tr("Reset objects animations"), [&] {
            forEachObject([](VnScObject* anObject, VnScManipulator* anOwner) {
                // Passes each object's current animated and path-visible states unchanged, with
                // true as the last argument, unlike the other animation calls.
                anOwner->changeAnimationScObject(anObject, anOwner->isObjectAnimated(anObject),
                                                 anOwner->isObjectAnimationVisible(anObject), true);
            });
        });
        break;
    case AnimationHide:
        inMacro(tr("Show/hide objects animations"), [&] {
            forEachObject([&](VnScObject* anObject, VnScManipulator* anOwner) {
                // When no path is shown, every hidden path is shown. Otherwise only the objects
                // whose path is shown are hidden, so all end up the same.
                if (!anOwner->isObjectAnimationVisible(anObject) == noneVisible)
                    anOwner->changeAnimationScObject(anObject, anOwner->isObjectAnimated(anObject), noneVisible, false);
            });
        });
        break;
    case AnimationCopy:
        // Copy and paste use the menu's position in the view, not its global position.
        chosenTool->copyAnimKeyframes(aChosen, anEvent->pos());
        break;
    case AnimationPaste:
        chosenTool->pasteAnimKeyframes(aChosen, anEvent->pos());
        break;
    default:
        // Value results start at 101, above every action and custom number this tool builds;
        // aValueName is empty when the name already shown was picked.
        if (aResult >= FirstValueName)
            chosenTool->setValueNameToDisplay(aChosen, aValueName);
        else
            // A dismissed menu (-1) arrives as -15; tools ignore numbers that are not theirs.
            chosenTool->actionOnScObject(aChosen, global, aResult - FirstCustomAction);
        break;
    }
}
