#pragma once

#include "VnScManipulatorPluginInterface.h"

#include <QObject>

// The high-dynamic-range plug-in: no view tool; "HDRI Preparation..." in the main window's "Tools"
// menu shows the HDRI dialog, which lives (with its threads) as long as the main window.
class SfLumiro : public QObject, public VnScManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnScManipulatorPluginInterface_iid)
    Q_INTERFACES(VnScManipulatorPluginInterface)

public:
    QStringList featureList() const override;
    // Lumiro has no view tool: false for every key, aManipulator untouched.
    bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) override;
    // For "HDRIPreparation": the dialog (a child of the main window, not modal) and its menu
    // entry; the "Tools" menu is made at the menu bar's fourth place when there is none yet.
    bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack* anUndoStack,
                     VnPhotoEditor* aPhotoEditor, VnScEditor* anEditor) override;
};
