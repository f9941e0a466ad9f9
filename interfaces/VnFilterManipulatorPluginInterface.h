#pragma once

#include <QString>
#include <QStringList>
#include <QtPlugin>

class QObject;
class VnFilterManipulator;

// What the root object of a filter plug-in provides: one filter manipulator per key. The main
// window creates them at start-up and keeps them, as its children, to the end of the process.
class VnFilterManipulatorPluginInterface
{
public:
    virtual ~VnFilterManipulatorPluginInterface() = default;

    // The plug-in's filter keys.
    virtual QStringList featureList() const = 0;
    // Creates the key's filter manipulator with aParent as parent, stores it through
    // aManipulator and returns true; otherwise returns false.
    virtual bool createManipulator(const QString& aFeature, VnFilterManipulator** aManipulator, QObject* aParent) = 0;
};

#define VnFilterManipulatorPluginInterface_iid "com.Tavrel.plugin.FilterManipulatorPluginInterface/1.0"
Q_DECLARE_INTERFACE(VnFilterManipulatorPluginInterface, VnFilterManipulatorPluginInterface_iid)
