#pragma once

#include <QObject>
#include <QPointer>

class QUndoStack;
class QWidget;
class VnGuiAutomation;
class VnScEditor;

// Behind the "Automation..." entry: opens the one automation panel and lets it go when the user
// closes it, so that the next opening starts from a fresh panel.
class VnAutomationWidgetCreator : public QObject
{
    Q_OBJECT

public:
    // aMainWindow parents this creator and every panel it opens.
    VnAutomationWidgetCreator(QWidget* aMainWindow, VnScEditor* anEditor, QUndoStack* anUndoStack);
    ~VnAutomationWidgetCreator() override;

    VnGuiAutomation* panel() const;

public slots:
    // Opens the panel unless one is open (an open panel is not even raised).
    void slotCreateWidgets();

protected:
    bool eventFilter(QObject* aWatched, QEvent* anEvent) override;

private:
    VnScEditor* theEditor;
    QUndoStack* theUndoStack;
    // A child of the main window while open; null while no panel exists.
    QPointer<VnGuiAutomation> thePanel;
};
