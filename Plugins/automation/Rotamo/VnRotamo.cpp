/*
 * Plug-in entry for the single "Automation" feature: it adds a Tools menu action whose trigger
 * asks a widget creator to build the automation panel, and it offers no manipulator.
 */
#include "VnRotamo.h"

#include "SfGuiMainWindow.h"
#include "SfToolsMenu.h"
#include "VnAutomationWidgetCreator.h"

#include <QAction>
#include <QCoreApplication>

namespace {

const QString rotamoFeature = QStringLiteral("Automation");

} // namespace

QStringList VnRotamo::featureList() const
{
    return {rotamoFeature};
}

bool VnRotamo::createManipulator(const QString&, VnScManipulator**, QObject*)
{
    return false;
}

bool VnRotamo::addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu,
                           QUndoStack* anUndoStack, VnPhotoEditor*, VnScEditor* anEditor)
{
    // Any other feature key, or no menu pointer, adds nothing.
    if (aFeature != rotamoFeature || !aToolsMenu)
        return false;
    auto* action = new QAction(QCoreApplication::translate("QObject", "Automation..."), aMainWindow);
    // Each call makes one creator, parented to the main window, holding the editor and undo stack
    // the panel will use.
    auto* creator = new VnAutomationWidgetCreator(aMainWindow, anEditor, anUndoStack);
    connect(action, &QAction::triggered, creator, &VnAutomationWidgetCreator::slotCreateWidgets);
    SfToolsMenu::addAction(aMainWindow, aToolsMenu, action);
    return true;
}
