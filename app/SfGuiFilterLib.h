#pragma once

#include "ui_SfGuiFilterLibData.h"

#include <QPoint>
#include <QTreeWidget>
#include <QWidget>

class QMouseEvent;

// The list of the filter library: one entry per filter type, with the filter's picture and title,
// in ascending order of the titles. Dragging an entry (left button, 20 pixels) carries its title
// as plain text to the filter chain editor, which creates the filter where it is dropped.
class SfGuiFilterListView : public QTreeWidget
{
    Q_OBJECT

public:
    SfGuiFilterListView(QWidget* aParent, const char* aName = nullptr, Qt::WindowFlags aFlags = {});

    // The press distance that starts a drag; fixed, so that a shaky hand at the microscope does not
    // drag a filter where the platform's small distance would.
    static constexpr int kDragDistance = 20;

protected:
    void mousePressEvent(QMouseEvent* anEvent) override;
    void mouseMoveEvent(QMouseEvent* anEvent) override;
    void mouseReleaseEvent(QMouseEvent* anEvent) override;

private:
    QPoint thePressPos;      // of the last left press, in the list's viewport
    bool thePressed = false; // a left press is armed for a drag
};

// The filter library panel of the "Image filters" dock. Plug-in loading fills theFilterList.
class SfGuiFilterLib : public QWidget, public Ui_SfGuiFilterLibData
{
    Q_OBJECT

public:
    SfGuiFilterLib(QWidget* aParent, const char* aName = nullptr, Qt::WindowFlags aFlags = {});

    SfGuiFilterListView* theFilterList; // a child of the panel
};
