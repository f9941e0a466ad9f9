#pragma once

#include "VnScManipulatorPluginInterface.h"

#include <QObject>

// The basic annotation plug-in: the ellipse and rectangle tool ("Ellipse") and the label tool
// ("Label"), each made with the main window as parent. It adds no menus, docks or panels and holds
// no state; the loader keeps its one instance to the end of the process.
class VnMarkel : public QObject, public VnScManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnScManipulatorPluginInterface_iid)
    Q_INTERFACES(VnScManipulatorPluginInterface)

public:
    // Registers the tools' icons and cursors.
    VnMarkel();

    QStringList featureList() const override;
    // The tool of aFeature (the key compared exactly), not yet set up; false with a null tool for
    // any other key.
    bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) override;
    // Nothing to add: false for every key.
    bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack* anUndoStack,
                     VnPhotoEditor* aPhotoEditor, VnScEditor* anEditor) override;
};
