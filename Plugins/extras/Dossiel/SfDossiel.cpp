/*
 * Plugs the report feature into the main window. "Report" is the only feature and no view tool is
 * made. Adding the feature puts a "Reports..." action into the Tools menu that runs the report
 * selector, which is bound to the photo editor.
 */
#include "SfDossiel.h"

#include "SfGuiMainWindow.h"
#include "SfGuiReportSelector.h"
#include "SfToolsMenu.h"

#include <QAction>

namespace {
const QString reportFeature = QStringLiteral("Report");
}

QStringList SfDossiel::featureList() const
{
    return {reportFeature};
}

bool SfDossiel::createManipulator(const QString&, VnScManipulator**, QObject*)
{
    return false;
}

bool SfDossiel::addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack*,
                            VnPhotoEditor* aPhotoEditor, VnScEditor*)
{
    if (aFeature != reportFeature || !aToolsMenu)
        return false;
    // The action belongs to the plug-in object, which lives to the end of the process, not to the
    // window.
    auto* action = new QAction(QStringLiteral("Reports..."), this);
    // Each call for "Report" makes a new selector as the main window's child. The action runs it
    // through exec.
    auto* selector = new SfGuiReportSelector(aMainWindow, "report selector", true);
    selector->setPhotoEditor(aPhotoEditor);
    connect(action, &QAction::triggered, selector, &SfGuiReportSelector::exec);
    SfToolsMenu::addAction(aMainWindow, aToolsMenu, action);
    return true;
}
