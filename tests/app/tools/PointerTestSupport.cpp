/*
 * Gives pointer-tool tests scripted parts: DragObject is a canvas item that counts presses and
 * releases, moves by drags and selects its corners inside a band. FlagTool makes kernel objects
 * paired with DragObjects, writes a moved item's position back to the kernel when the view reports
 * the change, and logs edit and action requests. PointerPrompt answers a context menu from a
 * "Top/Sub" path while recording the menu as text, and PointerFixture shows a 400 x 300 view with
 * the pointer current and sends it mouse, key and menu events.
 */
#include "PointerTestSupport.h"

#include "VnKernelObjectData.h"
#include "VnKernelObjectDataDescr.h"
#include "VnSFKernelCommands.h"
#include "VnSFKernelData.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

namespace PointerTest {

// Each name is read as UTF-8.
QStringList names(std::initializer_list<const char*> aNames)
{
    QStringList list;
    for (const char* name : aNames)
        list << QString::fromUtf8(name);
    return list;
}

// --- DragObject -------------------------------------------------------------------------------------

void DragObject::mousePressOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    const bool left = anEvent->button() == Qt::LeftButton;
    // Any button other than left counts as the right one; a press outside the rect or for a button
    // the object does not take is left unaccepted.
    if (!(left ? theTakesLeft : theTakesRight) || !theRect.contains(aPoint))
        return;
    ++thePresses;
    theDragFrom = aPoint;
    anEvent->accept();
}

void DragObject::mouseMoveOnObject(QMouseEvent* anEvent, const QPoint& aPoint)
{
    // Moves by the step since the last point: a press at (10,10) then a move to (13,12) shifts the
    // rect by (3,2), and the next move is measured from (13,12).
    moveObjectBy(aPoint - theDragFrom);
    theDragFrom = aPoint;
    anEvent->accept();
}

void DragObject::mouseReleaseOnObject(QMouseEvent*, const QPoint&)
{
    // As the real items do: the release ends the change.
    ++theReleases;
    // Clearing the flag makes a release end the change.
    theChanged = false;
}

void DragObject::moveObjectBy(const QPoint& aDelta)
{
    setRect(theRect.translated(aDelta));
    theChanged = true;
}

void DragObject::selectNodes(const QPoint& aTopLeft, const QSize& aSize)
{
    const QRect band(aTopLeft, aSize);
    theSelectedNodes.clear();
    // Corner indices run 0 top left, 1 top right, 2 bottom right, 3 bottom left; for a rect at
    // (10,10) of size 20 x 20 and a band at (0,0) of size 15 x 40, the selection is {0, 3}.
    const QPoint corners[] = {theRect.topLeft(), theRect.topRight(), theRect.bottomRight(), theRect.bottomLeft()};
    for (int i = 0; i < 4; ++i) {
        if (band.contains(corners[i]))
            theSelectedNodes << i;
    }
}

// --- FlagTool ---------------------------------------------------------------------------------------

FlagTool::FlagTool(int aType, QToolBar* aToolBar, int aFlags) : RecordingTool(aType, aToolBar, 0, aFlags)
{
    theAccept = false;
}

void FlagTool::setScEditor(VnScEditor* anEditor)
{
    RecordingTool::setScEditor(anEditor);
    // From then on, each change the view reports is committed to the kernel through commit().
    connect(anEditor, &VnScEditor::signalCanvasObjectChanged, this, &FlagTool::commit);
}

DragObject* FlagTool::add(int anIndex, const QRect& aRect, bool aVisible)
{
    // The kernel object gets the rect's top left as its position before the item is made.
    putKernelObject(anIndex, Qt::red, aVisible, aRect.topLeft());
    auto* object = new DragObject(theObjectType, this, theScEditor->getCanvas(), theScEditor, aRect);
    // The index follows the '/', which is the part PointerFixture::select reads back.
    object->setName(QStringLiteral("%1/%2").arg(theObjectType).arg(anIndex));
    object->setColor(Qt::red);
    object->setVisible(aVisible);
    theScObjects.insert(anIndex, object);
    return object;
}

DragObject* FlagTool::item(int anIndex) const
{
    // Gives null for an index with no item.
    return static_cast<DragObject*>(theScObjects.value(anIndex, nullptr));
}

void FlagTool::editScObject(VnScObject* anObject, QPoint aGlobalPos)
{
    // Log lines take the form "edit <name>" and "action <name> <number>", and the last global
    // position is kept for the tests.
    theLog << QStringLiteral("edit ") + anObject->getName();
    theLastGlobal = aGlobalPos;
}

void FlagTool::actionOnScObject(VnScObject* anObject, QPoint aGlobalPos, int anAction)
{
    theLog << QStringLiteral("action %1 %2").arg(anObject->getName()).arg(anAction);
    theLastGlobal = aGlobalPos;
}

void FlagTool::commit(VnScObject* anObject)
{
    const int index = getObjectIdx(anObject);
    // Objects the tool does not hold give a negative index and are ignored.
    if (index < 0)
        return;
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(theObjectType);
    VnParamKeyframeVector values = descr->createKeyframeVector();
    // Only "pos" is set, to the item's current top left.
    descr->setValue(values, QStringLiteral("pos"), static_cast<DragObject*>(anObject)->theRect.topLeft());
    pushBlocked(new CmdChangeObject(theObjectType, index, values, false));
}

QVariant FlagTool::kernelValue(int anIndex, const char* aName) const
{
    const VnKernelObjectData* data = theKernelData->getObject(theObjectType, anIndex);
    const VnKernelObjectDataDescr* descr = theKernelData->getDataDescriptor(theObjectType);
    // Gives a null QVariant when the object or the descriptor is missing.
    if (!data || !descr)
        return QVariant();
    // Reads from getKeyframesAt(0).
    return descr->getValue(data->getKeyframesAt(0), QLatin1String(aName));
}

QPoint FlagTool::kernelPos(int anIndex) const
{
    // A missing value turns into (0,0).
    return kernelValue(anIndex, "pos").toPoint();
}

// --- PointerPrompt ----------------------------------------------------------------------------------

namespace {
QString pointerEntryLine(QAction* anAction)
{
    // For example, a checked but disabled "Lock" gives "Lock [x] (off)".
    if (anAction->isSeparator())
        return QStringLiteral("-");
    QString line = anAction->text();
    if (anAction->isCheckable())
        line += anAction->isChecked() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]");
    if (!anAction->isEnabled())
        line += QStringLiteral(" (off)");
    return line;
}
} // namespace

QAction* PointerPrompt::menu(QMenu* aMenu, const QPoint& aGlobalPos)
{
    theMenuAt = aGlobalPos;
    QStringList lines;
    QAction* chosen = nullptr;
    // The choice splits at its first '/': "Color/Red" gives "Color" and "Red", "A/B/C" gives "A"
    // and "B/C", and a choice with no '/' leaves sub empty.
    const QString top = theChoice.section(QLatin1Char('/'), 0, 0);
    const QString sub = theChoice.section(QLatin1Char('/'), 1);
    for (QAction* action : aMenu->actions()) {
        if (QMenu* submenu = action->menu()) {
            QStringList entries;
            for (QAction* entry : submenu->actions()) {
                entries << pointerEntryLine(entry);
                // A submenu entry matches only when its parent's text is top, its own text is sub
                // and it is enabled; a later match replaces an earlier one.
                if (action->text() == top && entry->text() == sub && entry->isEnabled())
                    chosen = entry;
            }
            // A submenu is recorded as "Name>[entry, entry]".
            lines << action->text() + QStringLiteral(">[") + entries.join(QStringLiteral(", ")) + QLatin1Char(']');
        } else {
            lines << pointerEntryLine(action);
            // A top-level action is chosen only when no sub part was given.
            if (!action->isSeparator() && action->text() == top && sub.isEmpty() && action->isEnabled())
                chosen = action;
        }
    }
    theMenus << lines;
    // Every menu shown is recorded, and null comes back when nothing matches.
    return chosen;
}

QColor PointerPrompt::popupColor(const QColor&, const QPoint&, QWidget*)
{
    // The question is counted and the preset colour returned, whatever is asked.
    ++theColorQuestions;
    return theColor;
}

// --- PointerFixture ---------------------------------------------------------------------------------

void PointerFixture::SetUp()
{
    ViewTest::registerTypes();
    KernelFixtures::resetKernel();
    // The clipboard key frames are static and would carry over from an earlier test.
    VnScManipulator::theClipboardKeyframes.clear();
    view.setFrameStyle(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setMaximumAllowedSize(QSize(400, 300));
    view.setCanvas(&canvas);
    view.setUndoStack(&stack);
    // With no frame or scroll bars and the same 400 x 300 size, viewport points are canvas points,
    // as the assertion below checks.
    view.resize(400, 300);
    // As the main window does: the pointer first, made current.
    for (VnScManipulator* tool : {static_cast<VnScManipulator*>(&pointer), static_cast<VnScManipulator*>(&zoom),
                                  static_cast<VnScManipulator*>(&toolA), static_cast<VnScManipulator*>(&toolB),
                                  static_cast<VnScManipulator*>(&paths)}) {
        tool->setUndoStack(&stack);
        tool->setScEditor(&view);
    }
    // Clicking the pointer's button is what makes it the current tool.
    pointer.getToolButton()->click();
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_EQ(view.viewport()->size(), QSize(400, 300));
    ASSERT_EQ(view.getManipulator(), &pointer);
}

void PointerFixture::TearDown()
{
    stack.clear();
}

void PointerFixture::press(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers, Qt::MouseButton aButton)
{
    QTest::mousePress(view.viewport(), aButton, aModifiers, aPoint);
    // The order of arguments here is modifiers before button, unlike in the mask fixture.
    theHeld |= aButton;
}

void PointerFixture::move(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers)
{
    // Sent directly: the test library's moves carry neither buttons nor modifiers.
    QMouseEvent event(QEvent::MouseMove, QPointF(aPoint), QPointF(view.viewport()->mapToGlobal(aPoint)), Qt::NoButton,
                      theHeld, aModifiers);
    QApplication::sendEvent(view.viewport(), &event);
}

void PointerFixture::release(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers, Qt::MouseButton aButton)
{
    QTest::mouseRelease(view.viewport(), aButton, aModifiers, aPoint);
    theHeld &= ~Qt::MouseButtons(aButton);
}

void PointerFixture::click(const QPoint& aPoint, Qt::KeyboardModifiers aModifiers, Qt::MouseButton aButton)
{
    press(aPoint, aModifiers, aButton);
    release(aPoint, aModifiers, aButton);
}

void PointerFixture::doubleClick(const QPoint& aPoint)
{

    // Only the double-click event is sent, with no press and release pair around it.
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(aPoint), QPointF(view.viewport()->mapToGlobal(aPoint)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
}

bool PointerFixture::contextMenu(const QPoint& aPoint, QContextMenuEvent::Reason aReason)
{
    QContextMenuEvent event(aReason, aPoint, view.viewport()->mapToGlobal(aPoint));
    QApplication::sendEvent(view.viewport(), &event);
    // Whether the view accepted the menu request.
    return event.isAccepted();
}

bool PointerFixture::key(bool aPress, int aKey, Qt::KeyboardModifiers aModifiers)
{
    // A press goes out as ShortcutOverride, not KeyPress, so the result tells whether the view
    // claims the key; a release goes out as a plain KeyRelease.
    QKeyEvent event(aPress ? QEvent::ShortcutOverride : QEvent::KeyRelease, aKey, aModifiers);
    QApplication::sendEvent(&view, &event);
    return event.isAccepted();
}

bool PointerFixture::waitForCurrent(VnScManipulator* aTool)
{
    // Polls for up to 2 s while events are processed, so a switch made in a later event is still
    // seen.
    return QTest::qWaitFor([&] { return view.getManipulator() == aTool; }, 2000);
}

void PointerFixture::select(const QStringList& aNames)
{
    view.clearSelection();
    QList<VnScObject*> objects;
    for (const QString& name : aNames)
        objects << toolA.item(name.section(QLatin1Char('/'), 1).toInt());
    if (objects.isEmpty())
        return;
    // The first object is made current alone, each object is then added, and the first is set once
    // more so that it ends up current.
    view.setCurrentTrack(objects.first(), false);
    for (VnScObject* object : objects)
        view.setCurrentTrack(object, true);
    view.setCurrentTrack(objects.first(), true);
}

QStringList PointerFixture::selection() const
{
    QStringList names;
    for (VnScObject* object : view.getSelectedTracks())
        names << object->getName();
    return names;
}

QString PointerFixture::current() const
{
    // Gives "-" when there is no current track.
    return view.getCurrentTrack() ? view.getCurrentTrack()->getName() : QStringLiteral("-");
}

} // namespace PointerTest
