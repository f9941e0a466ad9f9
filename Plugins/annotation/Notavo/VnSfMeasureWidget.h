#pragma once

#include "ui_VnSfMeasureWidgetData.h"

#include <QPoint>
#include <QWidget>

class QContextMenuEvent;

// The contents of the "Measurements" dock: statistics tabs above, the objects table below and the
// export button. A right click into the table's cells asks for the menu of its current row.
class VnSfMeasureWidget : public QWidget, public Ui_VnSfMeasureWidgetData
{
    Q_OBJECT

public:
    explicit VnSfMeasureWidget(QWidget* aParent = nullptr, const char* aName = nullptr,
                               Qt::WindowFlags aFlags = Qt::WindowFlags());

    // The dock asks the main window for no more than the tables need to show a row each: the
    // rest of the window's height belongs to the image, and the tables scroll.
    QSize sizeHint() const override { return minimumSizeHint(); }

signals:
    // aRow is the table's current row, not the row under the mouse.
    void signalContextMenu(QPoint aGlobalPos, int aRow);

protected:
    void contextMenuEvent(QContextMenuEvent* anEvent) override;
};
