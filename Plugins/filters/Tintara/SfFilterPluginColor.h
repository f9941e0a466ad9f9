#pragma once

#include "VnFilterManipulatorPluginInterface.h"

#include <QObject>

// Tintara, the plug-in of the colour filters: colour correction and colour threshold.
class SfFilterPluginColor : public QObject, public VnFilterManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnFilterManipulatorPluginInterface_iid)
    Q_INTERFACES(VnFilterManipulatorPluginInterface)

public:
    QStringList featureList() const override;
    bool createManipulator(const QString& aName, VnFilterManipulator** aManipulator, QObject* aParent) override;
};
