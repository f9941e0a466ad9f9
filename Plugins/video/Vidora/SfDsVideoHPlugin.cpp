#include "SfDsVideoHPlugin.h"

#include "SfGuiMainWindow.h"
#include "SfGuiMovieControl.h"
#include "SfGuiTrack.h"
#include "SfToolsMenu.h"
#include "VnGuiPlot.h"
#include "VnScManipTracker.h"

#include <QAction>
#include <QDockWidget>
#include <QGridLayout>

namespace {

const QString kVideoHandlerFeature = QStringLiteral("DsShowVideoHandler");
const QString kTrackerFeature = QStringLiteral("ObjectTracker");

// Where the clip player panel sits in the main window's central grid: under the image view,
// across the ruler, view and button columns.
constexpr int kPanelRow = 3;
constexpr int kPanelColumn = 1;
constexpr int kPanelColumnSpan = 3;

} // namespace

QStringList SfDsVideoHPlugin::featureList() const
{
    return {kVideoHandlerFeature, kTrackerFeature};
}

bool SfDsVideoHPlugin::createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent)
{
    if (aFeature != kTrackerFeature)
        return false;
    theTracker = new VnScManipTracker(aParent);
    if (aManipulator)
        *aManipulator = theTracker;
    return true;
}

bool SfDsVideoHPlugin::addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu,
                                   QUndoStack* anUndoStack, VnPhotoEditor*, VnScEditor* anEditor)
{
    if (!aMainWindow)
        return false;
    if (aFeature == kVideoHandlerFeature) {
        addVideoHandler(aMainWindow, anUndoStack, anEditor);
        return true;
    }
    if (aFeature == kTrackerFeature)
        return addObjectTracker(aMainWindow, aToolsMenu);
    return false;
}

void SfDsVideoHPlugin::addVideoHandler(SfGuiMainWindow* aMainWindow, QUndoStack* anUndoStack, VnScEditor* anEditor)
{
    auto* panel = new SfGuiMovieControl(aMainWindow, aMainWindow->centralWidget());
    aMainWindow->gridLayout->addWidget(panel, kPanelRow, kPanelColumn, 1, kPanelColumnSpan);
    panel->connectToKernel(anUndoStack);
    panel->setScEditor(anEditor);

    auto* dock = new QDockWidget(tr("Animation graph"), aMainWindow);
    dock->setObjectName(tr("Animation graph"));
    dock->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    dock->setGeometry(337, 455, 577, 351);
    auto* graph = new VnGuiPlot(dock);
    if (!graph->isControlReady()) {
        // The graph has warned; the window goes without it.
        delete dock;
        return;
    }
    graph->attachToView(anEditor, anUndoStack);
    dock->setWidget(graph);
    dock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    aMainWindow->addDockWidget(Qt::BottomDockWidgetArea, dock);
    // Closed until the user opens it (View > Windows; the stored layout keeps that): the graph
    // has something to show only for a clip's animated objects, and open from the start it takes
    // the image's height.
    dock->hide();
}

bool SfDsVideoHPlugin::addObjectTracker(SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu)
{
    // Without the window's menu pointer there is nowhere to put the entry.
    if (!aToolsMenu)
        return false;
    auto* action = new QAction(tr("Tracking..."), aMainWindow);
    auto* panel = new SfGuiTrack(aMainWindow, Qt::Tool);
    connect(action, &QAction::triggered, panel, &QWidget::show);
    SfToolsMenu::addAction(aMainWindow, aToolsMenu, action);
    if (!theTracker)
        return false;
    theTracker->setTrackPanel(action, panel);
    return true;
}
