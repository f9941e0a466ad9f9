/*
 * Creates the annotation tools on request from the plug-in loader: the key "Ellipse" gives an
 * ellipse tool and "Label" gives the label tool. The constructor calls MarkelResources::init(),
 * and addFeatures adds nothing.
 */
#include "VnMarkel.h"

#include "MarkelResources.h"
#include "VnScManipArrow.h"
#include "VnScManipElipse.h"

VnMarkel::VnMarkel()
{
    MarkelResources::init();
}

QStringList VnMarkel::featureList() const
{
    return QStringList{QStringLiteral("Ellipse"), QStringLiteral("Label")};
}

bool VnMarkel::createManipulator(const QString& aFeature, VnScManipulator** aManipulator, QObject* aParent)
{
    VnScManipulator* tool = nullptr;
    if (aFeature == QLatin1String("Ellipse"))
        tool = new VnScManipElipse(aParent);
    else if (aFeature == QLatin1String("Label"))
        tool = new VnScManipArrow(aParent);
    // A null out-pointer is allowed: the tool is still made, and only the return value reports it.
    if (aManipulator)
        *aManipulator = tool;
    return tool != nullptr;
}

bool VnMarkel::addFeatures(const QString&, SfGuiMainWindow*, QMenu**, QUndoStack*, VnPhotoEditor*, VnScEditor*)
{
    return false;
}
