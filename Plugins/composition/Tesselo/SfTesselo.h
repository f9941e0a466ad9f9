#pragma once

#include "VnScManipulatorPluginInterface.h"

#include "SfGuiMosaicDialog.h"

#include <QObject>
#include <QPointer>

// The mosaic plug-in: no view tool; "Mosaic..." in the main window's "Tools" menu shows the
// mosaic dialog, made once and kept to the end of the process.
class SfTesselo : public QObject, public VnScManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnScManipulatorPluginInterface_iid)
    Q_INTERFACES(VnScManipulatorPluginInterface)

public:
    QStringList featureList() const override;
    // Tesselo has no view tool: false for every key, aManipulator untouched.
    bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) override;
    // For "Mosaic": the dialog (a child of the main window) and its menu entry.
    bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack* anUndoStack,
                     VnPhotoEditor* aPhotoEditor, VnScEditor* anEditor) override;

    SfGuiMosaicDialog* dialog() const { return theDialog; }

private:
    QPointer<SfGuiMosaicDialog> theDialog; // the main window's child
};
