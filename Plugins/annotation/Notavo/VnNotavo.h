#pragma once

#include "VnScManipulatorPluginInterface.h"

#include <QObject>

// The annotation and measurement plug-in: one view tool per feature key, made with the main
// window as parent. It holds no state; the loader keeps its one instance to the end of the process.
class VnNotavo : public QObject, public VnScManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnScManipulatorPluginInterface_iid)
    Q_INTERFACES(VnScManipulatorPluginInterface)

public:
    // The keys in the order the main window builds the tools, and so their buttons.
    QStringList featureList() const override;
    // The tool of aFeature, not yet set up; false with a null tool for a key without one.
    bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) override;
    // The plug-in adds nothing to the main window this way: the measurement window docks itself.
    bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack* anUndoStack,
                     VnPhotoEditor* aPhotoEditor, VnScEditor* anEditor) override;
};
