#pragma once

#include "VnFilterManipulatorPluginInterface.h"

#include <QObject>

// Sievra, the plug-in of the basic filters: channel separation, blur and enhance, adaptive
// threshold, dilation and erosion, opening and closing, deconvolution and object separation.
class SfFilterPluginBasic : public QObject, public VnFilterManipulatorPluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VnFilterManipulatorPluginInterface_iid)
    Q_INTERFACES(VnFilterManipulatorPluginInterface)

public:
    QStringList featureList() const override;
    bool createManipulator(const QString& aName, VnFilterManipulator** aManipulator, QObject* aParent) override;
};
