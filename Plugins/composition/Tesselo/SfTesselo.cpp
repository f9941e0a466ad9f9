/*
 * Plugs the mosaic feature into the main window. "Mosaic" is the only feature and no view tool is
 * ever made. Adding the feature puts a "Mosaic..." action into the Tools menu that shows the
 * dialog.
 */
#include "SfTesselo.h"

#include "SfGuiMainWindow.h"
#include "SfGuiMosaicDialog.h"
#include "SfToolsMenu.h"

#include <QAction>

namespace {
const QString mosaicFeature = QStringLiteral("Mosaic");
}

QStringList SfTesselo::featureList() const
{
    return {mosaicFeature};
}

bool SfTesselo::createManipulator(const QString&, VnScManipulator**, QObject*)
{
    return false;
}

bool SfTesselo::addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack*,
                            VnPhotoEditor*, VnScEditor*)
{
    if (aFeature != mosaicFeature || !aToolsMenu)
        return false;
    auto* action = new QAction(QCoreApplication::translate("QObject", "Mosaic..."), aMainWindow);
    // The QPointer is null on the first call, or again once the dialog is gone, and only then is a
    // dialog made; later calls reuse it.
    if (!theDialog)
        theDialog = new SfGuiMosaicDialog(aMainWindow, "Mosaic", false);
    connect(action, &QAction::triggered, theDialog.data(), &SfGuiMosaicDialog::show);
    SfToolsMenu::addAction(aMainWindow, aToolsMenu, action);
    return true;
}
