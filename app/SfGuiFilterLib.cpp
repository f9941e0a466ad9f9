#include "SfGuiFilterLib.h"

#include "SfDragRunner.h"
#include "SfGuiMainWindow.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>

SfGuiFilterListView::SfGuiFilterListView(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags)
    : QTreeWidget(aParent)
{
    if (aName)
        setObjectName(QLatin1String(aName));
    if (aFlags)
        setWindowFlags(aFlags);
    setAllColumnsShowFocus(true);
    setRootIsDecorated(false);
    // The filters' pictures at the size plug-in loading renders them.
    setIconSize(QSize(SfGuiMainWindow::kLargeIconSize, SfGuiMainWindow::kLargeIconSize));
    // Entries show in title order, whatever the order in which the plug-ins were loaded.
    setSortingEnabled(true);
    sortByColumn(0, Qt::AscendingOrder);
}

void SfGuiFilterListView::mousePressEvent(QMouseEvent* anEvent)
{
    if (anEvent->button() == Qt::LeftButton) {
        thePressed = true;
        thePressPos = anEvent->position().toPoint();
    }
    // The list's own handling makes the entry under the pointer current.
    QTreeWidget::mousePressEvent(anEvent);
}

void SfGuiFilterListView::mouseMoveEvent(QMouseEvent* anEvent)
{
    if (!thePressed || (anEvent->position().toPoint() - thePressPos).manhattanLength() < kDragDistance) {
        anEvent->ignore();
        return;
    }
    QTreeWidgetItem* item = currentItem();
    if (!item) {
        anEvent->ignore();
        return;
    }
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(item->text(0));
    drag->setMimeData(data);
    const QIcon icon = item->icon(0);
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(icon.availableSizes().value(0, iconSize())));
    SfDragRunner::get()->exec(drag, Qt::CopyAction);
    anEvent->accept();
    thePressed = false;
}

void SfGuiFilterListView::mouseReleaseEvent(QMouseEvent* anEvent)
{
    // Not handed on: a release ends a possible drag and does nothing else.
    thePressed = false;
    anEvent->accept();
}

SfGuiFilterLib::SfGuiFilterLib(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags) : QWidget(aParent, aFlags)
{
    if (aName)
        setObjectName(QLatin1String(aName));
    theFilterList = new SfGuiFilterListView(this);
    setupUi(this);
    delete theDummy;
    theDummy = nullptr;
    theFilterList->setColumnCount(1);
    theFilterList->setHeaderLabels({tr("Filter type")});
    theFilterList->header()->setStretchLastSection(true);
    QPalette palette = theFilterList->palette();
    palette.setColor(QPalette::Base, QColor(188, 204, 208));
    theFilterList->setPalette(palette);
    gridLayout->addWidget(theFilterList, 0, 0);
}
