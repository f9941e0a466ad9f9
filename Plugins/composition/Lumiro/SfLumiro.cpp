/*
 * Plug-in entry for the HDRI feature: it offers one feature key and no view tool, and for that key
 * it builds the dialog and a menu action that shows it.
 */
#include "SfLumiro.h"

#include "SfGuiHDRIDialog.h"
#include "SfGuiMainWindow.h"
#include "SfToolsMenu.h"

#include <QAction>

namespace {
const QString hdriFeature = QStringLiteral("HDRIPreparation");
}

QStringList SfLumiro::featureList() const
{
    return {hdriFeature};
}

bool SfLumiro::createManipulator(const QString&, VnScManipulator**, QObject*)
{
    return false;
}

bool SfLumiro::addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack*,
                           VnPhotoEditor*, VnScEditor*)
{
    if (aFeature != hdriFeature || !aToolsMenu)
        return false;
    auto* action = new QAction(tr("HDRI Preparation..."), aMainWindow);
    // Each accepted call makes a new dialog; the action's trigger only shows it, so its list
    // survives between showings.
    auto* dialog = new SfGuiHDRIDialog(aMainWindow);
    dialog->setObjectName(QStringLiteral("HDRI Preparation"));
    dialog->setModal(false);
    connect(action, &QAction::triggered, dialog, &QWidget::show);
    SfToolsMenu::addAction(aMainWindow, aToolsMenu, action);
    return true;
}
