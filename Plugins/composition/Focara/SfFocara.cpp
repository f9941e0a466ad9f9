/*
 * Offers one feature, "ExtendedFocus". For that key it adds an "Extended Focus..." action to the
 * tools menu that shows a modeless dialog made once per main window; createManipulator declines
 * every key.
 */
#include "SfFocara.h"

#include "SfGuiEDFDialog.h"
#include "SfGuiMainWindow.h"
#include "SfToolsMenu.h"

#include <QAction>

namespace {
const QString kFocaraFeature = QStringLiteral("ExtendedFocus");
}

QStringList SfFocara::featureList() const
{
    return {kFocaraFeature};
}

bool SfFocara::createManipulator(const QString&, VnScManipulator**, QObject*)
{
    return false;
}

bool SfFocara::addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack*,
                           VnPhotoEditor*, VnScEditor*)
{
    // Any other key, or a null menu pointer, leaves the main window untouched.
    if (aFeature != kFocaraFeature || !aToolsMenu)
        return false;
    auto* action = new QAction(tr("Extended Focus..."), aMainWindow);
    auto* dialog = new SfGuiEDFDialog(aMainWindow, "Extended Focus", false);
    connect(action, &QAction::triggered, dialog, &QWidget::show);
    SfToolsMenu::addAction(aMainWindow, aToolsMenu, action);
    return true;
}
