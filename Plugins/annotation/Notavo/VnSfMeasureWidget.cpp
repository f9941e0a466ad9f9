/*
 * Sets up the measurement dock's widgets from the generated form, and turns a right click on the
 * table's cells into a signal carrying the click's screen position and the table's current row.
 */
#include "VnSfMeasureWidget.h"

#include "NotavoResources.h"

#include <QContextMenuEvent>

VnSfMeasureWidget::VnSfMeasureWidget(QWidget* aParent, const char* aName, Qt::WindowFlags aFlags)
    : QWidget(aParent, aFlags)
{
    NotavoResources::init();
    if (aName)
        setObjectName(QString::fromLatin1(aName));
    setupUi(this);
}

void VnSfMeasureWidget::contextMenuEvent(QContextMenuEvent* anEvent)
{
    QWidget* cells = theTable->viewport();
    const QPoint local = cells->mapFromGlobal(anEvent->globalPos());
    if (!cells->rect().contains(local) || theTable->rowCount() < 1) {
        anEvent->ignore();
        return;
    }
    anEvent->accept();
    emit signalContextMenu(anEvent->globalPos(), theTable->currentRow());
}
