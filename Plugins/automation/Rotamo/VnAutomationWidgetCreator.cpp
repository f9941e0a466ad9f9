#include "VnAutomationWidgetCreator.h"

#include "VnGuiAutomation.h"

#include <QEvent>

VnAutomationWidgetCreator::VnAutomationWidgetCreator(QWidget* aMainWindow, VnScEditor* anEditor,
                                                     QUndoStack* anUndoStack)
    : QObject(aMainWindow), theEditor(anEditor), theUndoStack(anUndoStack)
{
    setObjectName(QStringLiteral("automation creator"));
}

VnAutomationWidgetCreator::~VnAutomationWidgetCreator() = default;

VnGuiAutomation* VnAutomationWidgetCreator::panel() const
{
    return thePanel;
}

void VnAutomationWidgetCreator::slotCreateWidgets()
{
    if (thePanel)
        return;
    thePanel = new VnGuiAutomation(qobject_cast<QWidget*>(parent()), theEditor, theUndoStack, Qt::Window);
    thePanel->show();
    thePanel->installEventFilter(this);
}

bool VnAutomationWidgetCreator::eventFilter(QObject* aWatched, QEvent* anEvent)
{
    if (!thePanel || aWatched != thePanel || anEvent->type() != QEvent::Close)
        return false;
    VnGuiAutomation* closing = thePanel;
    closing->removeEventFilter(this);
    thePanel = nullptr;
    // The panel is still in the middle of its own close: it goes once that has returned. It lets
    // its devices go at once, so a panel opened meanwhile finds them free.
    closing->hide();
    closing->deleteLater();
    return true;
}
