#pragma once

#include "VnViewClock.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QToolBox>

#include <memory>

class QLabel;
class QMimeData;
class QUndoStack;
class SfGuiImageFilter;
class VnFilterManipulator;

// The filter chain editor: one page per filter of the kernel's chain, top to bottom in chain
// order; each page is the filter's panel. The filter manipulators insert, move and remove the
// pages; the editor adds what the user does with the chain as a whole:
// - a filter library entry dropped between two tabs creates that filter there; while the drag is
//   over the editor an empty page (the placeholder) with the filter's picture and title marks the
//   place;
// - a page dragged by its tab moves the filter; dropped outside the editor it removes it;
// - the right-click menu appends, inserts above or below the current page, removes the current
//   filter or all of them;
// - the current page's tab is bold.
// Every change goes through the manipulators' undo commands. GUI thread only.
class SfGuiFilterPipe : public QToolBox
{
    Q_OBJECT

public:
    SfGuiFilterPipe(QWidget* aParent, const char* aName = nullptr, Qt::WindowFlags aFlags = {});
    ~SfGuiFilterPipe() override;

    // The clock of the leave and drop timers; the system clock until replaced. Replacing it
    // cancels running timers.
    void setClock(std::shared_ptr<VnViewClock> aClock);

    // The tab buttons, top to bottom, one per page (hidden ones too). They are the toolkit's
    // private widgets (class "QToolBoxButton"); this is the one place that finds them.
    QList<QWidget*> collectTabButtons() const;
    // Where a drop at aPos (the editor's coordinates) goes: the number of tabs whose middle is at
    // or above the pointer.
    int indexAtPos(const QPoint& aPos) const;

    // The main window's undo stack (set by the filter chain control): "Remove all filters" is
    // one step on it.
    QUndoStack* theUndoStack = nullptr;

    // A tab dragged this far (Manhattan length) starts a page drag.
    static constexpr int kDragDistance = 20;
    // How long a drag may stay away before its placeholder goes, and how long after a page drag
    // the move is made (outside the drag's own event loop).
    static constexpr int kDragTimeMs = 250;

    // Identifiers of the right-click menu's entries: an append entry is the filter type id, an
    // insert entry adds its offset to it.
    enum MenuId
    {
        MenuRemoveCurrent = 1,
        MenuRemoveAll = 2,
        MenuInsertAbove = 10000,
        MenuInsertBelow = 20000
    };

public slots:
    void slotDragLeaveTimout();
    void slotDragDropTimeout();
    void slotCurrentChanged(int anIndex);

    // However the docks share the window, an empty chain keeps room to drop a filter on.
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;
    void paintEvent(QPaintEvent* anEvent) override;
    void contextMenuEvent(QContextMenuEvent* anEvent) override;
    void dragEnterEvent(QDragEnterEvent* anEvent) override;
    void dragMoveEvent(QDragMoveEvent* anEvent) override;
    void dragLeaveEvent(QDragLeaveEvent* anEvent) override;
    void dropEvent(QDropEvent* anEvent) override;
    void itemInserted(int anIndex) override;
    void itemRemoved(int anIndex) override;

private:
    // The manipulator whose title the drag carries as plain text; null when none does.
    static VnFilterManipulator* manipulatorForDrag(const QMimeData* aData);
    // Nothing can be added to the chain while the kernel holds no image.
    static bool isImageEmpty();
    void installButtonFilters();
    void removeButtonFilters();
    // Starts the drag of the page whose tab is aButton.
    void startPageDrag(QWidget* aButton);
    // Takes the placeholder's page out of the tool box (nothing when it is not in it).
    void removePlaceholderPage();
    // Removes and deletes the placeholder and follows the current page again.
    void dropPlaceholder();
    void setSpacingZero();
    static void setTabWeight(QWidget* aButton, int aWeight);

    bool theDragging = false;
    QLabel* thePlaceholder = nullptr; // a child while it exists
    QList<QPointer<QWidget>> theTabButtons;
    QPointer<SfGuiImageFilter> theDraggedPage;
    QPointer<QWidget> theDraggedButton; // the dragged page's tab, hidden with it
    int theLastIndex = -1;
    bool theTabPressed = false;
    QPoint thePressPos;
    bool theTrackButtons = true;
    int theDropIndex = -1;

    std::shared_ptr<VnViewClock> theClock;
    std::unique_ptr<VnViewClock::Timer> theLeaveTimer;
    std::unique_ptr<VnViewClock::Timer> theDropTimer;
};
