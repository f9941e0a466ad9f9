#include "SfDossiel.h"

#include "SfGuiMainWindow.h"
#include "SfGuiReportSelector.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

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
    auto* action = new QAction(QStringLiteral("Reports..."), this);
    auto* selector = new SfGuiReportSelector(aMainWindow, "report selector", true);
    selector->setPhotoEditor(aPhotoEditor);
    connect(action, &QAction::triggered, selector, &SfGuiReportSelector::exec);
    if (!*aToolsMenu) {
        auto* menu = new QMenu(tr("Tools"), aMainWindow);
        *aToolsMenu = menu;
        QMenuBar* bar = aMainWindow->menuBar();
        const QList<QAction*> places = bar->actions();
        bar->insertMenu(places.size() > 3 ? places.at(3) : nullptr, menu);
    }
    (*aToolsMenu)->addAction(action);
    return true;
}
