#pragma once

#include "VnScManipulatorPluginInterface.h"

#include <QObject>

// The automation plug-in: no view tool, only the "Automation..." entry of the "Tools" menu, which
// opens the "Device Automation" panel.
class VnRotamo : public QObject, public VnScManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnScManipulatorPluginInterface_iid)
    Q_INTERFACES(VnScManipulatorPluginInterface)

public:
    QStringList featureList() const override;
    // Rotamo has no view tool: false for every key, aManipulator untouched.
    bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) override;
    // For "Automation": the menu entry and its creator, both children of the main window; the
    // "Tools" menu is made at the menu bar's fourth place when there is none yet.
    bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack* anUndoStack,
                     VnPhotoEditor* aPhotoEditor, VnScEditor* anEditor) override;
};
