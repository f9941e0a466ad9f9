/*
 * Implements the chain editor's three ways of changing the chain: drops from the library, drags of
 * a page by its tab, and the right-click menu. A library drag inserts a zero-height QLabel
 * placeholder tab at the position indexAtPos computes from a snapshot of the real tabs, and the
 * drop hands that position to the manipulator with the dragged title. A page drag hides the page
 * and its tab and runs a drag carrying the filter's title; the drop timer then moves or removes
 * the filter using the index dropEvent recorded. While the placeholder exists, the currentChanged
 * connection is cut so that the bold tab follows the placeholder.
 */
#include "SfGuiFilterPipe.h"

#include "SfDragRunner.h"
#include "SfGuiImageFilter.h"
#include "VnAppError.h"
#include "VnFilterManipulator.h"
#include "VnImage.h"
#include "VnImageFilter.h"
#include "VnImageFilterPipe.h"
#include "VnPrompt.h"
#include "VnSFKernelData.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QUndoStack>

namespace {
const QString PLAIN_TEXT = QStringLiteral("text/plain");
} // namespace

SfGuiFilterPipe::SfGuiFilterPipe(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags)
    : QToolBox(aParent, aFlags)
{
    if (aName)
        setObjectName(QLatin1String(aName));
    setAcceptDrops(true);
    // The frame shows where filters go, also while the chain is empty.
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The timers come from the clock, so the clock is set before any drag event can start one.
    setClock(VnViewClock::createSystem());
    // This connection is cut in dragEnterEvent and restored in dropPlaceholder.
    connect(this, &QToolBox::currentChanged, this, &SfGuiFilterPipe::slotCurrentChanged);
}

SfGuiFilterPipe::~SfGuiFilterPipe()
{
    // The timers go before the clock that made them.
    theLeaveTimer.reset();
    theDropTimer.reset();
}

void SfGuiFilterPipe::setClock(std::shared_ptr<VnViewClock> aClock)
{
    // Reset before theClock is reassigned, so no timer outlives the clock that made it.
    theLeaveTimer.reset();
    theDropTimer.reset();
    theClock = std::move(aClock);
    // The lambdas capture this; the timers are members reset in the destructor, so they go no
    // later than the editor.
    theLeaveTimer = theClock->createTimer([this] { slotDragLeaveTimout(); });
    theDropTimer = theClock->createTimer([this] { slotDragDropTimeout(); });
}

// --- room to drop on ----------------------------------------------------------------------------

QSize SfGuiFilterPipe::minimumSizeHint() const
{
    // Three tabs high: the placeholder a drag shows and room around it to aim.
    const int tab = fontMetrics().height() + 2 * style()->pixelMetric(QStyle::PM_ButtonMargin);
    const QSize own = QToolBox::minimumSizeHint();
    // With a 16-pixel font, a 6-pixel button margin and a 1-pixel frame: tab = 16 + 12 = 28, so
    // the height is at least 3 * 28 + 2 = 86.
    return QSize(own.width(), qMax(own.height(), 3 * tab + 2 * frameWidth()));
}

QSize SfGuiFilterPipe::sizeHint() const
{
    return QToolBox::sizeHint().expandedTo(minimumSizeHint());
}

void SfGuiFilterPipe::paintEvent(QPaintEvent* anEvent)
{
    QToolBox::paintEvent(anEvent);
    if (count() > 0)
        return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(contentsRect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
                     tr("Drag filters from the library here"));
}

// --- tab buttons --------------------------------------------------------------------------------

QList<QWidget*> SfGuiFilterPipe::collectTabButtons() const
{
    // In the order of the tool box's layout, which is top to bottom; the buttons' geometry only
    // catches up when the layout next runs, so a tab inserted a moment ago still sits at the top.
    QList<QWidget*> buttons;
    const QLayout* column = layout();
    for (int i = 0; column && i < column->count(); ++i) {
        QWidget* item = column->itemAt(i)->widget();
        // Only direct children of the editor whose class is exactly QToolBoxButton count; pages
        // and other layout items are skipped.
        if (item && item->parent() == this && qstrcmp(item->metaObject()->className(), "QToolBoxButton") == 0)
            buttons.append(item);
    }
    return buttons;
}

int SfGuiFilterPipe::indexAtPos(const QPoint& aPos) const
{
    // A pointer exactly on a middle counts that tab as above it.
    int count = 0;
    for (const QPointer<QWidget>& button : theTabButtons) {
        // Tabs 20 pixels high at y 0 and 20 have their middles at 10 and 30; a pointer at y 25
        // passes one middle and gives index 1, between the two.
        if (button && button->y() + button->height() / 2 <= aPos.y())
            ++count;
    }
    return count;
}

void SfGuiFilterPipe::installButtonFilters()
{
    for (const QPointer<QWidget>& button : std::as_const(theTabButtons)) {
        if (button)
            button->installEventFilter(this);
    }
}

void SfGuiFilterPipe::removeButtonFilters()
{
    for (const QPointer<QWidget>& button : std::as_const(theTabButtons)) {
        if (button)
            button->removeEventFilter(this);
    }
}

void SfGuiFilterPipe::setTabWeight(QWidget* aButton, int aWeight)
{
    QFont font = aButton->font();
    font.setWeight(QFont::Weight(aWeight));
    aButton->setFont(font);
}

void SfGuiFilterPipe::setSpacingZero()
{
    if (layout())
        layout()->setSpacing(0);
}

void SfGuiFilterPipe::itemInserted(int anIndex)
{
    QToolBox::itemInserted(anIndex);
    setSpacingZero();
    // While theTrackButtons is false (the placeholder going in or out), the snapshot taken at drag
    // enter stays as it is, so the placeholder's tab never joins theTabButtons, gets no event
    // filter and is not counted by indexAtPos.
    if (!theTrackButtons)
        return;
    // Filters come off the previous list first, so a button that is no longer listed stops
    // reporting presses to the editor.
    removeButtonFilters();
    const QList<QWidget*> buttons = collectTabButtons();
    theTabButtons = QList<QPointer<QWidget>>(buttons.cbegin(), buttons.cend());
    installButtonFilters();
}

void SfGuiFilterPipe::itemRemoved(int anIndex)
{
    QToolBox::itemRemoved(anIndex);
    if (!theTrackButtons)
        return;
    const QList<QWidget*> buttons = collectTabButtons();
    theTabButtons = QList<QPointer<QWidget>>(buttons.cbegin(), buttons.cend());
    installButtonFilters();
}

void SfGuiFilterPipe::slotCurrentChanged(int anIndex)
{
    const QList<QWidget*> buttons = collectTabButtons();
    for (QWidget* button : buttons)
        setTabWeight(button, QFont::Normal);
    // A negative index, as for an emptied tool box, leaves every tab normal.
    if (anIndex >= 0 && anIndex < buttons.size())
        setTabWeight(buttons[anIndex], QFont::Bold);
}

// --- drags of library entries -------------------------------------------------------------------

bool SfGuiFilterPipe::isImageEmpty()
{
    const VnImage* image = VnSFKernelData::getInstance()->getImage();
    return !image || image->isNull();
}

VnFilterManipulator* SfGuiFilterPipe::manipulatorForDrag(const QMimeData* aData)
{
    if (!aData || !aData->hasFormat(PLAIN_TEXT))
        return nullptr;
    const QString title = aData->text();
    // The first manipulator with an equal title wins; a title that no manipulator has makes the
    // drag unacceptable.
    for (VnFilterManipulator* manipulator : VnSFKernelData::getInstance()->getFilterManipulatorList()) {
        if (manipulator->getFilterTitle() == title)
            return manipulator;
    }
    return nullptr;
}

void SfGuiFilterPipe::removePlaceholderPage()
{
    const int index = thePlaceholder ? indexOf(thePlaceholder) : -1;
    if (index < 0)
        return;
    // Tracking is off around removeItem, so itemRemoved leaves the drag's tab snapshot alone.
    theTrackButtons = false;
    removeItem(index);
    theTrackButtons = true;
}

void SfGuiFilterPipe::dropPlaceholder()
{
    if (!thePlaceholder)
        return;
    removePlaceholderPage();
    // removeItem only takes the label out of the tool box; it is deleted here.
    delete thePlaceholder;
    thePlaceholder = nullptr;
    // Paired with the disconnect in dragEnterEvent: both run only at the edges of one
    // placeholder's life, so the slot is connected once at a time.
    connect(this, &QToolBox::currentChanged, this, &SfGuiFilterPipe::slotCurrentChanged);
    // The drag took the bold off the current tab.
    slotCurrentChanged(currentIndex());
}

void SfGuiFilterPipe::dragEnterEvent(QDragEnterEvent* anEvent)
{
    // Each entry forgets the last drop position; only a drop during this entry sets it again.
    theDropIndex = -1;
    if (thePlaceholder) {
        // Back within the leave time: the placeholder is still where it was.
        theDragging = true;
        anEvent->accept();
        return;
    }
    // A page drag carries its filter's title as well, so it passes this check just as a library
    // entry does.
    if (isImageEmpty() || !manipulatorForDrag(anEvent->mimeData())) {
        anEvent->ignore();
        return;
    }
    // While the placeholder comes and goes, its tab must not take the bold of the current page.
    disconnect(this, &QToolBox::currentChanged, this, &SfGuiFilterPipe::slotCurrentChanged);
    theDragging = true;
    thePlaceholder = new QLabel(this);
    // Zero height and hidden until the first move puts it into the tool box, so only its tab
    // shows.
    thePlaceholder->setFixedHeight(0);
    thePlaceholder->hide();
    const QList<QWidget*> buttons = collectTabButtons();
    // A snapshot of the real tabs, taken before the placeholder has a tab of its own.
    theTabButtons = QList<QPointer<QWidget>>(buttons.cbegin(), buttons.cend());
    for (QWidget* button : buttons)
        setTabWeight(button, QFont::Normal);
    anEvent->accept();
}

void SfGuiFilterPipe::dragMoveEvent(QDragMoveEvent* anEvent)
{
    VnFilterManipulator* manipulator = manipulatorForDrag(anEvent->mimeData());
    if (isImageEmpty() || !manipulator || !thePlaceholder) {
        anEvent->ignore();
        return;
    }
    theDragging = true;
    // Restarted on every move while theDragging is true, which makes its timeout do nothing; it
    // counts only after the last dragLeaveEvent.
    theLeaveTimer->start(kDragTimeMs);
    const int index = indexAtPos(anEvent->position().toPoint());
    // Same slot as last time: the placeholder stays, sparing a remove and an insert on every pixel
    // of movement.
    if (index == theLastIndex) {
        anEvent->accept();
        return;
    }
    removePlaceholderPage();
    theTrackButtons = false;
    // indexAtPos counts only the snapshot's tabs, so once the placeholder is removed the index is
    // a position among the real pages: with pages A and B and the pointer below A's middle, index
    // 1 puts it between them.
    insertItem(index, thePlaceholder, manipulator->getFilterIconSet(), manipulator->getFilterTitle());
    theTrackButtons = true;
    const QList<QWidget*> buttons = collectTabButtons();
    // In layout order the new tab is already buttons[index] before its geometry updates; it alone
    // turns bold, since slotCurrentChanged is disconnected.
    if (index < buttons.size())
        setTabWeight(buttons[index], QFont::Bold);
    theLastIndex = index;
    setSpacingZero();
    anEvent->accept();
}

void SfGuiFilterPipe::dragLeaveEvent(QDragLeaveEvent*)
{
    theDragging = false;
    // If no dragEnterEvent sets theDragging again within kDragTimeMs, the timeout removes the
    // placeholder.
    theLeaveTimer->start(kDragTimeMs);
}

void SfGuiFilterPipe::slotDragLeaveTimout()
{
    if (theDragging)
        return;
    theLastIndex = -1;
    dropPlaceholder();
}

void SfGuiFilterPipe::dropEvent(QDropEvent* anEvent)
{
    VnFilterManipulator* manipulator = manipulatorForDrag(anEvent->mimeData());
    if (isImageEmpty() || !manipulator) {
        anEvent->ignore();
        return;
    }
    if (!thePlaceholder)
        return;
    theDragging = false;
    theLeaveTimer->stop();
    // The new filter goes where the placeholder stood, so the pages below it keep their places.
    int index = indexOf(thePlaceholder);
    if (index < 0) {
        // Dropped before any move placed the placeholder: the pointer says where.
        index = indexAtPos(anEvent->position().toPoint());
    }
    dropPlaceholder();
    theLastIndex = -1;
    // Set only by startPageDrag in this editor; it tells a page's own drag apart from a library
    // drag with the same title.
    if (theDraggedPage) {
        // The move is made after the drag has ended (slotDragDropTimeout).
        theDropIndex = index;
        anEvent->accept();
        return;
    }
    manipulator->createFilter(index);
    setSpacingZero();
    anEvent->accept();
}

// --- drags of pages -----------------------------------------------------------------------------

bool SfGuiFilterPipe::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    // The buttons still get every event: a press on a tab also makes its page current.
    switch (anEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto* event = static_cast<QMouseEvent*>(anEvent);
        if (event->button() == Qt::LeftButton) {
            theTabPressed = true;
            thePressPos = event->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* event = static_cast<QMouseEvent*>(anEvent);
        // Both points are in the watched tab's coordinates; theTabPressed keeps a move that
        // follows a press somewhere else from starting a drag.
        if (theTabPressed && aWatched->isWidgetType() &&
            (event->position().toPoint() - thePressPos).manhattanLength() >= kDragDistance)
            startPageDrag(static_cast<QWidget*>(aWatched));
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(anEvent)->button() == Qt::LeftButton)
            theTabPressed = false;
        break;
    default:
        break;
    }
    return false;
}

void SfGuiFilterPipe::startPageDrag(QWidget* aButton)
{
    theTabPressed = false;
    int position = -1;
    // A button missing from the snapshot leaves position at -1; widget(-1) is null, so no drag
    // starts.
    for (int i = 0; i < theTabButtons.size(); ++i) {
        if (theTabButtons[i] == aButton)
            position = i;
    }
    auto* page = qobject_cast<SfGuiImageFilter*>(widget(position));
    VnFilterManipulator* manipulator = page ? page->getManipulator() : nullptr;
    if (!manipulator)
        return;
    theDraggedPage = page;
    theDraggedButton = aButton;
    // Hidden, not removed: the page stays in the chain and in the tool box until the drop timeout
    // decides what happens to it.
    aButton->hide();
    page->hide();

    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(manipulator->getFilterTitle());
    drag->setMimeData(data);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    drag->setPixmap(manipulator->getFilterIconSet().pixmap(side, side));
    SfDragRunner::get()->exec(drag, Qt::CopyAction);
    // The drag took the release; the tab must not come back looking pressed.
    if (auto* button = qobject_cast<QAbstractButton*>(theDraggedButton.data()))
        button->setDown(false);
    // The drop's outcome is read only when this timer fires, with theDropIndex as dropEvent left
    // it.
    theDropTimer->start(kDragTimeMs);
}

void SfGuiFilterPipe::slotDragDropTimeout()
{
    if (!theDraggedPage) {
        // No page drag, or the page went meanwhile (an undo) and its tab with it.
        theDraggedButton = nullptr;
        return;
    }
    if (thePlaceholder && !theDragging) {
        // The drag left the editor and its placeholder is still there (timers of the same length
        // need not expire in order): it goes first, or the page's index would be off by one.
        theLeaveTimer->stop();
        slotDragLeaveTimout();
    }
    SfGuiImageFilter* page = theDraggedPage;
    QPointer<QWidget> button = theDraggedButton;
    VnFilterManipulator* manipulator = page->getManipulator();
    // Copied and cleared before the manipulator runs, so nothing it triggers sees a page drag
    // still in progress.
    const int dropIndex = theDropIndex;
    theDraggedPage = nullptr;
    theDraggedButton = nullptr;

    if (dropIndex < 0) {
        // Dropped outside the editor or cancelled.
        manipulator->removeFilter(page);
        return;
    }
    // The page still sits at its old index, so a drop right under its own tab finds it above: with
    // pages A, B and C, dragging B and a dropIndex of 2 give above = B, and nothing moves.
    QWidget* above = dropIndex > 0 ? widget(dropIndex - 1) : nullptr;
    page->show();
    if (above == page) {
        // Dropped right below its own tab: the chain stays as it is.
        if (button)
            button->show();
        setCurrentIndex(indexOf(page));
    } else {
        // moveFilter gets the page that sits above the drop point, or null for a drop at the top.
        manipulator->moveFilter(page, qobject_cast<SfGuiImageFilter*>(above));
    }
    setSpacingZero();
}

// --- right-click menu ---------------------------------------------------------------------------

void SfGuiFilterPipe::contextMenuEvent(QContextMenuEvent* anEvent)
{
    // A right click on a tab makes its page current first, so that the menu acts on that page.
    // Only tabs get the click: a check box or slider of a page must not change under a right click.
    if (count() > 0) {
        QWidget* child = childAt(anEvent->pos());
        if (child && collectTabButtons().contains(child)) {
            const QPoint at = child->mapFrom(this, anEvent->pos());
            const QPoint global = child->mapToGlobal(at);
            // A synthetic left press and release click the tab as the user would; the editor's
            // event filter sees them too and ends with theTabPressed false.
            QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(child, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(child, &release);
        }
    }

    VnSFKernelData* kernel = VnSFKernelData::getInstance();
    // Read after the synthetic click, so current is the page whose tab was right-clicked.
    auto* current = qobject_cast<SfGuiImageFilter*>(widget(currentIndex()));
    const QList<VnFilterManipulator*> manipulators = kernel->getFilterManipulatorList();

    QMenu menu(this);
    QMenu* append = menu.addMenu(tr("Filter append"));
    QMenu* above = menu.addMenu(tr("Filter insert above"));
    QMenu* below = menu.addMenu(tr("Filter insert below"));
    menu.addSeparator();
    QAction* removeCurrent = menu.addAction(tr("Remove current filter"));
    removeCurrent->setData(int(MenuRemoveCurrent));
    QAction* removeAll = menu.addAction(tr("Remove all filters"));
    removeAll->setData(int(MenuRemoveAll));
    const struct
    {
        QMenu* theMenu;
        int theOffset;
    } submenus[] = {{append, 0}, {above, MenuInsertAbove}, {below, MenuInsertBelow}};
    for (const auto& submenu : submenus) {
        for (VnFilterManipulator* manipulator : manipulators)
            submenu.theMenu->addAction(manipulator->getFilterTitle())
                ->setData(manipulator->getFilterType() + submenu.theOffset);
    }

    const bool image = !isImageEmpty();
    append->menuAction()->setEnabled(image);
    for (QAction* action : {above->menuAction(), below->menuAction(), removeCurrent, removeAll})
        action->setEnabled(image && current);

    QAction* chosen = VnPrompt::get()->menu(&menu, anEvent->globalPos());
    // Nothing chosen gives -1, which falls through as an append of type -1; only a manipulator
    // that the kernel returns for that type creates anything.
    const int id = chosen ? chosen->data().toInt() : -1;
    VnImageFilterPipe* pipe = kernel->getImageFilterPipe();

    if (id == MenuRemoveCurrent) {
        // The page's index in the tool box is taken as its filter's position in the pipe.
        const VnImageFilter* filter = current ? pipe->getFilter(indexOf(current)) : nullptr;
        VnFilterManipulator* manipulator = kernel->getFilterManipulator(filter ? filter->getFilterType() : -1);
        if (manipulator && current)
            manipulator->removeFilter(current);
        return;
    }
    if (id == MenuRemoveAll) {
        theUndoStack->beginMacro(tr("Remove filters"));
        const int pages = count();
        for (int i = 0; i < pages; ++i) {
            // Each removal takes the top page away, so widget(0) is the next page as long as every
            // removal takes its page out; count() is read once, before the loop.
            if (auto* page = qobject_cast<SfGuiImageFilter*>(widget(0)); page && page->getManipulator())
                page->getManipulator()->removeFilter(page);
        }
        const int left = pipe->getFilterCount();
        // Filters the pages did not account for are reported, then taken out of the pipe itself,
        // each one from position 0.
        if (left != 0) {
            const VnAppError error(VnAppError::CatGeneral, 0, -1, nullptr, QStringLiteral("contextMenuEvent()"),
                                   QStringLiteral("SfGuiFilterPipe"), QStringLiteral("Not all filters removed!!!"));
            error.errMsg(true, true);
            for (int i = 0; i < left; ++i)
                pipe->removeFilter(pipe->getFilter(0));
        }
        theUndoStack->endMacro();
        return;
    }
    int type = id;
    int position = count();
    // Checked from the largest offset down: 22101 is over 20000, so it means type 2101 inserted
    // below the current page, at currentIndex() + 1.
    if (id > MenuInsertBelow) {
        type = id - MenuInsertBelow;
        position = currentIndex() + 1;
    } else if (id > MenuInsertAbove) {
        type = id - MenuInsertAbove;
        position = currentIndex();
    }
    if (VnFilterManipulator* manipulator = kernel->getFilterManipulator(type))
        manipulator->createFilter(position);
    setSpacingZero();
}
