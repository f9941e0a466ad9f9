#pragma once

#include <QString>
#include <QStringList>
#include <QtPlugin>

class QMenu;
class QObject;
class QUndoStack;
class SfGuiMainWindow;
class VnPhotoEditor;
class VnScEditor;
class VnScManipulator;

// What the root object of a view-tool plug-in provides. The main window asks for the keys once,
// then for every key in turn: createManipulator, and whatever that gave, addFeatures. Plug-in
// objects and libraries stay loaded to the end of the process.
class VnScManipulatorPluginInterface
{
public:
    virtual ~VnScManipulatorPluginInterface() = default;

    // The plug-in's feature keys, in the order in which the main window treats them.
    virtual QStringList featureList() const = 0;
    // For a key that is a view tool: creates the tool with aParent (the main window) as parent,
    // stores it through aManipulator and returns true; otherwise returns false. The caller does not
    // reset the pointer between keys, so true must come with a pointer.
    virtual bool createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent) = 0;
    // Adds what the key needs to the main window: menu entries, docks, widgets in the central grid
    // (SfGuiMainWindow::gridLayout), connections. aToolsMenu points to the window's "Tools" menu
    // pointer; a plug-in creates that menu in the menu bar when it is still null. The result is
    // not used.
    virtual bool addFeatures(const QString& aFeature, SfGuiMainWindow* aMainWindow, QMenu** aToolsMenu,
                             QUndoStack* anUndoStack, VnPhotoEditor* aPhotoEditor, VnScEditor* anEditor) = 0;
};

#define VnScManipulatorPluginInterface_iid "com.Tavrel.plugin.ScManipulatorPluginInterface/1.0"
Q_DECLARE_INTERFACE(VnScManipulatorPluginInterface, VnScManipulatorPluginInterface_iid)
