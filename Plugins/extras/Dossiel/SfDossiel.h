#pragma once

#include "VnScManipulatorPluginInterface.h"

#include <QObject>

// The report plug-in: no view tool; "Reports..." in the main window's "Tools" menu runs the report
// selector. The plug-in object lives to the end of the process.
class SfDossiel : public QObject, public VnScManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnScManipulatorPluginInterface_iid)
    Q_INTERFACES(VnScManipulatorPluginInterface)

public:
    QStringList featureList() const override;
    // Dossiel has no view tool: false for every key, aManipulator untouched.
    bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) override;
    // For "Report": the report selector (a child of the main window) and its menu entry; the
    // "Tools" menu is made at the menu bar's fourth place when there is none yet.
    bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack* anUndoStack,
                     VnPhotoEditor* aPhotoEditor, VnScEditor* anEditor) override;
};
