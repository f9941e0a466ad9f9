#pragma once

#include "VnScManipulatorPluginInterface.h"

#include <QObject>

// The extended-focus plug-in: no view tool; "Extended Focus..." in the main window's "Tools" menu
// shows the extended focus dialog, which is made once and kept with the main window.
class SfFocara : public QObject, public VnScManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnScManipulatorPluginInterface_iid)
    Q_INTERFACES(VnScManipulatorPluginInterface)

public:
    QStringList featureList() const override;
    // Focara has no view tool: false for every key, aManipulator untouched.
    bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) override;
    // For "ExtendedFocus": the dialog (a child of the main window) and its menu entry; the "Tools"
    // menu is made at the menu bar's fourth place when there is none yet.
    bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack* anUndoStack,
                     VnPhotoEditor* aPhotoEditor, VnScEditor* anEditor) override;
};
