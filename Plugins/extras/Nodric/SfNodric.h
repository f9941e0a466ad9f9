#pragma once

#include "VnScManipulatorPluginInterface.h"

#include <QObject>

// The ND2 plug-in: no view tool; its one feature, "Nd2Reader", lets "Load Image" open ND2
// microscopy files. The plug-in object lives to the end of the process.
class SfNodric : public QObject, public VnScManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnScManipulatorPluginInterface_iid)
    Q_INTERFACES(VnScManipulatorPluginInterface)

public:
    QStringList featureList() const override;
    // Nodric has no view tool: false for every key, aManipulator untouched.
    bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) override;
    // For "Nd2Reader": the reader, a child of the main window; menus and document are not touched.
    bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack* anUndoStack,
                     VnPhotoEditor* aPhotoEditor, VnScEditor* anEditor) override;
};
