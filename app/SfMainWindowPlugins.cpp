// Plug-in loading of the main window: the filter plug-ins in "Filters", the view-tool plug-ins in
// "Manipulators" and "Plugins".
#include "SfGuiMainWindow.h"

#include "VnAppError.h"
#include "VnFilterManipulator.h"
#include "VnFilterManipulatorPluginInterface.h"
#include "VnScManipulator.h"
#include "VnScManipulatorPluginInterface.h"

#include <QDebug>
#include <QDir>
#include <QPluginLoader>
#include <QTreeWidget>

namespace {
// The root objects of the "*.so" files in aFolder under the program folder, in case-insensitive
// name order, that provide Interface; each is handed to aUse. A missing folder holds nothing. A
// file that is no plug-in of this program leaves one error record (logged) for anOperation.
template <class Interface, class Use>
void walkPluginFolder(const QString& aFolder, const QString& anOperation, Use aUse)
{
    QDir dir(SfGuiMainWindow::programFolder());
    if (!dir.cd(aFolder))
        return;
    dir.setNameFilters({QStringLiteral("*.so")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    for (const QString& name : dir.entryList()) {
        // The loader goes with the file; the library itself is never unloaded.
        QPluginLoader loader(dir.absoluteFilePath(name));
        QObject* root = loader.instance();
        if (!root) {
            qDebug() << loader.errorString();
            VnAppError error(VnAppError::CatGeneral, 0, -1, nullptr, anOperation, QStringLiteral("SfGuiMainWindow"),
                             loader.errorString());
            continue;
        }
        if (auto* plugin = qobject_cast<Interface*>(root))
            aUse(plugin);
    }
}
} // namespace

void SfGuiMainWindow::loadPluginFilterManipulators()
{
    walkPluginFolder<VnFilterManipulatorPluginInterface>(
        QStringLiteral("Filters"), QStringLiteral("loadPluginFilterManipulators()"),
        [this](VnFilterManipulatorPluginInterface* aPlugin) {
            const QStringList keys = aPlugin->featureList();
            for (const QString& key : keys) {
                VnFilterManipulator* manipulator = nullptr;
                if (!aPlugin->createManipulator(key, &manipulator, this) || !manipulator)
                    continue;
                manipulator->initManipulator(theFilterChainEditor);
                manipulator->setUndoStack(theUndoStack);
                if (!manipulator->isRegistered()) {
                    // The kernel refused its filter type.
                    delete manipulator;
                    continue;
                }
                manipulator->setScEditor(theScEditor);
                const QPixmap picture = manipulator->getFilterIconSet().pixmap(QSize(kLargeIconSize, kLargeIconSize),
                                                                               QIcon::Normal, QIcon::Off);
                auto* item = new QTreeWidgetItem(theFilterLibraryList, {manipulator->getFilterTitle()});
                item->setIcon(0, QIcon(picture));
                item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
            }
        });
}

void SfGuiMainWindow::loadPluginCanvasManipulators()
{
    loadViewToolPlugins(QStringLiteral("Manipulators"), QStringLiteral("loadPluginCanvasManipulators()"));
}

void SfGuiMainWindow::loadPluginManipulators()
{
    loadViewToolPlugins(QStringLiteral("Plugins"), QStringLiteral("loadPluginManipulators()"));
}

void SfGuiMainWindow::loadViewToolPlugins(const QString& aFolder, const QString& aLoaderName)
{
    walkPluginFolder<VnScManipulatorPluginInterface>(
        aFolder, aLoaderName, [this](VnScManipulatorPluginInterface* aPlugin) {
            const QStringList keys = aPlugin->featureList();
            VnScManipulator* tool = nullptr;
            for (const QString& key : keys) {
                // Empty for every key: a plug-in that answers true without storing a tool would
                // otherwise hand back the previous key's tool, which would be set up twice.
                tool = nullptr;
                if (aPlugin->createManipulator(key, &tool, this) && tool) {
                    if (tool->isRegistered()) {
                        tool->initManipulator(theAnnotationToolBar);
                        tool->setUndoStack(theUndoStack);
                        tool->setScEditor(theScEditor);
                    } else {
                        delete tool;
                    }
                }
                aPlugin->addFeatures(key, this, &theToolMenu, theUndoStack, thePhotoEditor, theScEditor);
            }
        });
}
