#pragma once

#include "VnScManipTracker.h"
#include "VnScManipulatorPluginInterface.h"

#include <QObject>
#include <QPointer>

// Vidora's plug-in object. "DsShowVideoHandler" puts the clip player panel under the image view and
// the "Animation graph" dock at the bottom of the main window; "ObjectTracker" makes the tracking
// tool, and the "Tracking..." entry of the "Tools" menu that opens the tracking panel. One instance
// per process, kept by the loader to the end; everything it adds is a child of the main window.
class SfDsVideoHPlugin : public QObject, public VnScManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnScManipulatorPluginInterface_iid)
    Q_INTERFACES(VnScManipulatorPluginInterface)

public:
    QStringList featureList() const override;
    // "ObjectTracker" makes the tracking tool (true); every other key is no view tool (false, the
    // pointer left untouched).
    bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) override;
    // The panel and the graph dock for "DsShowVideoHandler" (true, with or without the graph); the
    // menu entry and the tracking panel for "ObjectTracker" (false when no tracking tool was made).
    bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu, QUndoStack* anUndoStack,
                     VnPhotoEditor* aPhotoEditor, VnScEditor* anEditor) override;

    VnScManipTracker* getTracker() const { return theTracker; }

private:
    void addVideoHandler(SfGuiMainWindow* aMainWindow, QUndoStack* anUndoStack, VnScEditor* anEditor);
    bool addObjectTracker(SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu);

    // Guarded: the main window deletes a tool that reports itself unregistered.
    QPointer<VnScManipTracker> theTracker;
};
